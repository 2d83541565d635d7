// Channel creation: the physical channels, ranges, enumerations, scales and
// names a caller gives are checked against the configured devices, then the
// channels are added to the task all together.
#include <qzvyx/channelApi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/statusCodes.h>

#include "support/callLog.h"
#include "channels/channelAttributes.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using nQZMHWCF100::tPhysicalChannel;

namespace {

// Turns a caller's description of channels into channel records and adds them to a task as one
// batch, so a refused value stops the batch before the task is changed. Public creators log the
// call, then pass limits, settings and a check to shared builders: createChannelsOf for analog
// kinds, createDigitalChannels for lines and ports, while the rosette creator builds its gages
// itself. These builders look names up in the hardware configuration, choose channel names and end
// in addToTask. Checks report through one status, and a fatal status makes later steps return
// early, so the order of checks decides which error the caller sees.
constexpr const char* kFile = "channels";

// What one kind of channel asks of its physical channels and values.
struct tKindRules {
  // Besides being copied into the channel, this selects the side of the device that is compared:
  // checkTerminalConfiguration and checkRange read the input capabilities for kChannelAnalogInput
  // and the output ones for anything else.
  tChannelKind kind;
  // physicalChannelsOf compares each looked-up entry with this and refuses the whole list at the
  // first one that differs, so it has to agree with `kind`.
  nQZMHWCF100::tPhysicalChannelKind physicalKind;
  // The minimum and maximum attributes serve as culprits in error reports. A range refusal blames
  // the minimum when the low end lies outside, even if the high end does too, and the maximum
  // otherwise. MAPICreateAOFuncGenChan puts its offset and amplitude attributes here for that
  // reason.
  uint32_t minimumAttribute;
  uint32_t maximumAttribute;
  // Named in the refusal of a terminal configuration, together with the value asked for and the
  // ones the device would accept.
  uint32_t terminalAttribute;
  // Used twice: refusals of the units name it, and addToTask passes it on so that the channel's
  // units are stored under the attribute that belongs to the kind.
  uint32_t unitsAttribute;
  // A value of 0 tells createAnalogChannels to skip checkUnitsAndScale. Such kinds must have their
  // units checked elsewhere: temperatures in checkTemperatureRange, sensors in checkUnits against
  // a list of several units.
  int32_t units;  // the kind's own units (besides those of a custom scale)
};

// The braces fill tKindRules by position. The minimum, maximum, terminal and units attributes are
// all uint32_t, so two of them swapped would still compile and would show up as wrong attributes
// in reports and in the stored units.
constexpr tKindRules kAIVoltage{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeAIVoltageUnits,
                                nQZVYXA100::kVoltageUnitsVolts};
// Differs from kAIVoltage in the units attribute alone. The RMS range is compared with the same
// input ranges and with the same factor of 1 volt per unit.
constexpr tKindRules kAIVoltageRMS{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                   kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                   kAttributeAIVoltageRMSUnits, nQZVYXA100::kVoltageUnitsVolts};
// Amps are the units here, but the device's ranges are in volts. createCurrentChannels therefore
// passes the shunt's ohms to createAnalogChannels as the factor between the two.
constexpr tKindRules kAICurrent{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeAICurrentUnits,
                                nQZVYXA100::kCurrentUnitsAmps};
constexpr tKindRules kAICurrentRMS{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                   kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                   kAttributeAICurrentRMSUnits, nQZVYXA100::kCurrentUnitsAmps};
// Shared by thermocouples, RTDs and thermistors. The units are 0 because four temperature units
// are possible, and the creators have already tested the units and the range in
// checkTemperatureRange before these rules are used.
constexpr tKindRules kAITemperature{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                     kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                     kAttributeAITemperatureUnits, 0};
// The range is in ohms. MAPICreateAIResistanceChan turns it into volts by passing the excitation
// current as the volts one ohm gives.
constexpr tKindRules kAIResistance{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                   kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeResistanceUnits,
                                   nQZVYXA100::kResistanceUnitsOhms};
// Has units of its own, so checkUnitsAndScale runs for it, although its creator passes 0 volts to
// skip checkRange: hertz cannot be compared with voltage ranges and are checked against the sample
// rate instead.
constexpr tKindRules kAIFrequency{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                  kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeFrequencyUnits,
                                  nQZVYXA100::kFrequencyUnitsHertz};
// The one output entry of this table. Its kind makes checkRange read analogOutputRanges and leaves
// referenced single-ended as the sole terminal configuration besides the default.
constexpr tKindRules kAOVoltage{kChannelAnalogOutput, nQZMHWCF100::kPhysicalAnalogOutput, kAttributeAOMinimum,
                                kAttributeAOMaximum, kAttributeAOTerminalConfiguration, kAttributeAOVoltageUnits,
                                nQZVYXA100::kVoltageUnitsVolts};

// Looks every physical channel of a list up and hands it to `take`, which
// returns false (after raising) to stop; an empty list or an unknown name is
// an error naming it.
template <class Take>
bool lookUpPhysicalChannels(const tWideString& list, tStatus2& status, Take&& take) {
  // The list is expanded by the colon syntax parser first, so the loop below sees single names.
  // Repeated names are not merged here; each occurrence is looked up and handed on again.
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(list, names, status);
  if (status.isFatal()) return false;
  // An empty list would otherwise run the loop zero times and count as success. Refusing it gives
  // callers a rule to rely on: after a successful lookup there is at least one name, which
  // MAPICreateAIRosetteStrainGageChan needs for physical.front(). In the return, the comma
  // operator raises the error first and then yields false.
  if (names.empty())
    return tErrorReport().context(list).property(kAttributePhysicalChannel)
               .raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__), false;
  for (const tWideString& name : names) {
    tPhysicalChannel physical;
    tStatus2 local;
    // The lookup reports into a status of its own. Its code is then raised again on the caller's
    // status with the failing name as context, so the report points at that one name and not at
    // the whole list.
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(name, physical, local))
      return tErrorReport().context(name).property(kAttributePhysicalChannel)
                 .raise(status, local.getCode(), kFile, __LINE__), false;
    // `take` receives the channel as an rvalue and may keep it. Its false ends the walk at once
    // and is passed on, on the understanding that it has already raised the reason.
    if (!take(std::move(physical))) return false;
  }
  return true;
}

// Returns false in every case, so that callbacks which return bool can refuse in one statement.
// Callers in void functions cast the result to void.
bool refuseKind(const tPhysicalChannel& physical, tStatus2& status) {
  return tErrorReport().context(physical.name).property(kAttributePhysicalChannel)
             .raise(status, kErrorPhysicalChannelKind, kFile, __LINE__), false;
}

// The physical channels of a list, looked up; each must be of `kind`.
bool physicalChannelsOf(const tWideString& list, nQZMHWCF100::tPhysicalChannelKind kind,
                        std::vector<tPhysicalChannel>& found, tStatus2& status) {
  // The lambda appends to `found` as it goes, so after a failure `found` may hold the entries that
  // came before the bad one. Callers must look at the returned bool before they use it.
  return lookUpPhysicalChannels(list, status, [&](tPhysicalChannel&& physical) {
    if (physical.kind != kind) return refuseKind(physical, status);
    found.push_back(std::move(physical));
    return true;
  });
}

// The names the channels take: the caller's (one per channel) or, when it
// gives none, those of their physical channels.
bool channelNames(const tWideString& given, const std::vector<tWideString>& defaults,
                  std::vector<tWideString>& names, tStatus2& status) {
  // The caller's text goes through the same colon syntax parser as the physical channel list, so
  // one range expression can name several channels.
  tVector<tWideString> parsed;
  parseColonSyntaxStringToVectorW(given, parsed, status);
  if (status.isFatal()) return false;
  // No names given means the defaults are taken as they are: the physical channel names for analog
  // channels, the line or joined line text for digital ones.
  if (parsed.empty()) {
    names = defaults;
    return true;
  }
  // Names are matched to channels by position, so the counts must agree exactly; nothing is padded
  // or cut. Three physical channels with two names are refused, and the report carries the 2. A
  // port-style digital call has one default and so accepts one name.
  if (parsed.size() != defaults.size())
    return tErrorReport().context(given).property(kAttributeChannelName)
               .number(nQZMDBG100::kReportKeyNameCount, uint64_t(parsed.size()))
               .raise(status, kErrorChannelNameCount, kFile, __LINE__), false;
  // From here names[i] belongs to the i-th entry of `defaults`. Callers index both with the same
  // counter without testing sizes again.
  names.assign(parsed.begin(), parsed.end());
  return true;
}

// The terminal configuration's bit of the hardware configuration; 0 for a
// value that is none.
uint32_t terminalBit(int32_t value) {
  // Translates between two sets of constants: the API's enumeration values and the bits of the
  // hardware configuration's mask. The result is meant to be combined with a mask by &, so an
  // unknown value, which gives 0, matches no device.
  switch (value) {
    case nQZVYXA100::kTerminalRSE: return nQZMHWCF100::kTerminalReferencedSingleEnded;
    case nQZVYXA100::kTerminalNRSE: return nQZMHWCF100::kTerminalNonReferencedSingleEnded;
    case nQZVYXA100::kTerminalDifferential: return nQZMHWCF100::kTerminalDifferential;
    case nQZVYXA100::kTerminalPseudoDifferential: return nQZMHWCF100::kTerminalPseudoDifferential;
    default: return 0;
  }
}

void checkTerminalConfiguration(const tKindRules& rules, const tPhysicalChannel& physical, int32_t value,
                                tStatus2& status) {
  // The default is accepted without asking the device. It has no bit in terminalBit, so without
  // this early return it would fall through to the refusal below.
  if (value == nQZVYXA100::kTerminalDefault) return;
  // Outputs are referenced to ground; inputs take what the device offers.
  uint32_t offered = rules.kind == kChannelAnalogInput ? physical.device->terminalConfigurations
                                                       : uint32_t(nQZMHWCF100::kTerminalReferencedSingleEnded);
  // One shared bit is enough. For example, a device offering single-ended and differential inputs
  // accepts kTerminalDifferential, while kTerminalNRSE gives a bit outside the mask and goes on to
  // the report.
  if (terminalBit(value) & offered) return;
  // The list of alternatives is worked out from the same mask that refused the value, so the
  // report names what this very device would take. The default is not in the list, although it is
  // accepted.
  std::vector<int32_t> allowed;
  for (int32_t candidate : {int32_t(nQZVYXA100::kTerminalRSE), int32_t(nQZVYXA100::kTerminalNRSE),
                            int32_t(nQZVYXA100::kTerminalDifferential),
                            int32_t(nQZVYXA100::kTerminalPseudoDifferential)})
    if (terminalBit(candidate) & offered) allowed.push_back(candidate);
  tErrorReport()
      .context(physical.name)
      .property(rules.terminalAttribute)
      .offendingValue(rules.terminalAttribute, value)
      .allowedValues(rules.terminalAttribute, std::move(allowed))
      .raise(status, kErrorValueNotSupported, kFile, __LINE__);
}

// `volts` is what one unit of the channel's range gives at the device's
// input or output (1 for voltage channels, the shunt's ohms for current).
void checkRange(const tKindRules& rules, const tPhysicalChannel& physical, double minimum, double maximum,
                double volts, tStatus2& status) {
  // Written as a negation because each comparison with NaN is false: `minimum >= maximum` would
  // let NaN through. Equal ends are refused as well, since a range needs some width.
  if (!(minimum < maximum))  // NaN as well
    return tErrorReport()
        .context(physical.name)
        .property(rules.minimumAttribute)
        .number(kReportKeyMinimum, minimum)
        .number(kReportKeyMaximum, maximum)
        .raise(status, kErrorInvalidRange, kFile, __LINE__);
  const std::vector<nQZMHWCF100::tRange>& ranges =
      rules.kind == kChannelAnalogInput ? physical.device->analogInputRanges : physical.device->analogOutputRanges;
  // Starting from plus and minus infinity lets the first range replace both ends. If the device
  // has no ranges, the infinities stay reversed and the test below cannot succeed, so the channel
  // is refused.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const nQZMHWCF100::tRange& range : ranges) {
    // The loop builds the span that covers all ranges, not the best single one. Ranges of 0 to 5
    // and -10 to 10 give -10 to 10.
    lowest = std::min(lowest, range.minimum);
    highest = std::max(highest, range.maximum);
  }
  // Converts the device's volts to the channel's units. With a 250 ohm shunt, a device span of -10
  // to 10 V becomes -0.04 to 0.04 A. `volts` must be positive, which createAnalogChannels ensures:
  // zero would divide by nothing and a negative value would reverse the ends.
  lowest /= volts;
  highest /= volts;
  // The ends may touch the limits exactly. There is no tolerance here, unlike in checkSignalRange.
  if (minimum >= lowest && maximum <= highest) return;
  // The limits reported are the converted ones, so the caller reads them in the units of its own
  // range and not in volts at the device.
  tErrorReport()
      .context(physical.name)
      .property(minimum < lowest ? rules.minimumAttribute : rules.maximumAttribute)
      .number(kReportKeyMinimum, lowest)
      .number(kReportKeyMaximum, highest)
      .raise(status, kErrorRangeNotSupported, kFile, __LINE__);
}

// Units, and the scale they may ask for. The framework holds no custom
// scales yet, so any scale named is unknown.
void checkUnitsAndScale(const tKindRules& rules, const tWideString& context, int32_t units,
                        const tWideString& scale, tStatus2& status) {
  // Compares with a single unit, so this serves kinds that have one. Kinds with several units go
  // through checkUnits. The custom scale value passes this test on purpose, to be answered by the
  // more precise scale error below.
  if (units != rules.units && units != nQZVYXA100::kUnitsFromCustomScale)
    return tErrorReport()
        .context(context)
        .property(rules.unitsAttribute)
        .offendingValue(rules.unitsAttribute, units)
        .allowedValues(rules.unitsAttribute, {rules.units, nQZVYXA100::kUnitsFromCustomScale})
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // Two inputs lead here: a scale name with ordinary units, or custom scale units with no name.
  // The report's context is the scale name in the first case and the channel in the second, where
  // there is no name to show.
  if (!scale.empty() || units == nQZVYXA100::kUnitsFromCustomScale)
    tErrorReport()
        .context(scale.empty() ? context : tWideText(scale))
        .property(kAttributeCustomScaleName)
        .raise(status, kErrorScaleNotFound, kFile, __LINE__);
}

// Gives the channels their attributes (the common ones, the units in
// `unitsAttribute`, and the kind's `settings`), adds them to the task and
// lists their names.
void addToTask(tTask* task, std::vector<tChannel>& channels, tVector<tWideString>& channelList, tStatus2& status,
               const tChannelSettings& settings = {}, uint32_t unitsAttribute = 0) {
  // The live-task test made by the creators lies some steps back, with the hardware checks in
  // between. The task is taken into use here and the result is tested again before its model is
  // touched.
  tTaskUse use(task, status);
  if (!use) return;
  // Attributes are made for all channels before any channel is added, so a failure at the last one
  // still leaves the task as it was.
  for (tChannel& channel : channels) {
    // The common settings come first and the kind's own are appended. The same `settings` go to
    // each channel of the call, so values that differ between channels have to come from the
    // tChannel fields.
    tChannelSettings all = commonChannelSettings(channel, unitsAttribute);
    all.insert(all.end(), settings.begin(), settings.end());
    channel.attributes = makeChannelAttributes(use.model().taskAttributes(), all, status);
    if (status.isFatal()) return;
  }
  // Room for the names first: once the channels are in the task, their
  // names must reach the list.
  if (!channelList.reserve(channelList.size() + channels.size()))
    return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  // This is the step that changes the task. Everything that can refuse the call on account of its
  // arguments should stay above it.
  use.model().addChannels(channels, status);
  if (status.isFatal()) return;
  for (const tChannel& channel : channels) channelList.push_back(channel.name);
  // The vector remembers a failed allocation, so it is asked once after the loop rather than after
  // each push.
  if (channelList.allocationFailed()) setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

// The shunt of a current channel: only external ones, of a positive,
// finite resistance. Its ohms, or 0 after a refusal.
double shuntOhms(const tWideString& context, int32_t location, double value, tStatus2& status) {
  // Skipping on a fatal status keeps the earlier error as the one reported. The 0 returned is not
  // a usable resistance; callers tell it from a real one by the status.
  if (status.isFatal()) return 0.0;
  // The location is tested before the value, so a call with another shunt location is told about
  // the location even if its resistance is also out of bounds.
  if (location != nQZVYXA100::kShuntExternal)
    return tErrorReport()
               .context(context)
               .property(kAttributeShuntResistorLocation)
               .offendingValue(kAttributeShuntResistorLocation, location)
               .allowedValues(kAttributeShuntResistorLocation, {nQZVYXA100::kShuntExternal})
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), 0.0;
  // The value later divides the device's voltage range in checkRange, so it must be above zero and
  // finite. The negated form refuses NaN too.
  if (!(value > 0.0 && value < std::numeric_limits<double>::infinity()))
    return tErrorReport()
               .context(context)
               .property(kAttributeExternalShuntResistorValue)
               .number(nQZMDBG100::kReportKeyAttributeValue, value)
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), 0.0;
  return value;
}

// An analog channel of the kind on a physical channel, before its attributes.
tChannel analogChannel(const tKindRules& rules, const tPhysicalChannel& physical, const tWideString& name,
                       double minimum, double maximum, int32_t terminalConfig, int32_t units,
                       const tWideString& customScaleName) {
  // Copies values without checking them. createChannelsOf calls this even for a physical channel
  // that has just been refused, which does no harm because a fatal status keeps the whole batch
  // from addToTask.
  tChannel channel;
  channel.name = name;
  channel.physicalChannel = physical.name;
  channel.device = physical.device->name;
  channel.kind = rules.kind;
  channel.minimum = minimum;
  channel.maximum = maximum;
  channel.terminalConfiguration = terminalConfig;
  channel.units = units;
  channel.customScale = customScaleName;
  return channel;
}

// Voltage channels give `volts` 1; current channels the shunt's ohms; 0
// for a sensor whose range the caller has checked. Kinds of no units of
// their own (`rules.units` 0) have checked their units too.
// The frame of analog channel creation: each physical channel of the kind,
// on a device that can `measurement` (0: any), with a terminal
// configuration it offers; `check(physical, name, status)` then checks
// what the kind asks of it. All channels are made, with the kind's
// `settings` in their attributes, or none.
void createChannelsOf(const tKindRules& rules, uint32_t measurement, tTask* task, const tWideString& physicalChannel,
                      const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                      int32_t units, const tWideString& customScaleName,
                      const std::function<void(const tPhysicalChannel&, const tWideString&, tStatus2&)>& check,
                      const tChannelSettings& settings, tVector<tWideString>& channelList, tStatus2& status) {
  // Callers rely on this line: several creators run their own checks first and call on without
  // looking at the status, so a refusal there ends quietly here.
  if (status.isFatal()) return;
  // The handle is tested before any name is looked up, so a bad task is reported ahead of a bad
  // physical channel.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // A return inside the lambda leaves the lambda and not the function. That is enough here because
  // nothing follows it; failures travel through `status`.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, rules.physicalKind, physical, status)) return;
    // All devices are asked before the per-channel checks start. The comparison needs every bit of
    // `measurement` to be present, and with 0 it reads 0 != 0, so kinds without special needs pass
    // on any device.
    for (const tPhysicalChannel& p : physical)
      if ((p.device->analogInputMeasurements & measurement) != measurement) return (void)refuseKind(p, status);
    std::vector<tWideString> defaults, names;
    // The defaults are taken in list order, so physical[i], defaults[i] and names[i] describe the
    // same channel in the loop that follows.
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;
    std::vector<tChannel> channels;
    // The status is part of the loop condition, so the first refused channel ends the walk and its
    // error is what the caller gets; later channels are not examined.
    for (size_t i = 0; i < physical.size() && status.isNotFatal(); ++i) {
      checkTerminalConfiguration(rules, physical[i], terminalConfig, status);
      // The kind's check is skipped once the terminal configuration has been refused, which lets
      // checks assume a status that was good when they were called.
      if (status.isNotFatal()) check(physical[i], names[i], status);
      channels.push_back(
          analogChannel(rules, physical[i], names[i], minimum, maximum, terminalConfig, units, customScaleName));
    }
    // The single place where a complete batch is handed over. It needs every channel to have
    // passed, so a list of four with one refused adds none.
    if (status.isNotFatal()) addToTask(task, channels, channelList, status, settings, rules.unitsAttribute);
  });
}

// An excitation: an internal one of the values the device gives (voltages
// or currents), an external one positive, none only where `noneAllowed`.
bool checkExcitation(const tPhysicalChannel& physical, int32_t source, double value, bool current, bool noneAllowed,
                     tStatus2& status);

// `deviceCheck` checks what else the kind asks of each physical channel's
// device (an excitation), first.
void createAnalogChannels(const tKindRules& rules, tTask* task, const tWideString& physicalChannel,
                          const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                          int32_t units, double volts, const tWideString& customScaleName,
                          tVector<tWideString>& channelList, tStatus2& status, const tChannelSettings& settings,
                          const std::function<void(const tPhysicalChannel&, tStatus2&)>& deviceCheck = {}) {
  // Adapts the simpler analog kinds to createChannelsOf: measurement 0 accepts any device of the
  // right physical kind, and the lambda bundles the excitation, range and units checks that each
  // kind may switch off.
  createChannelsOf(
      rules, 0, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units, customScaleName,
      [&](const tPhysicalChannel& p, const tWideString& name, tStatus2& s) {
        if (deviceCheck) deviceCheck(p, s);
        // A factor of 0 switches the range check off. Temperature kinds use that because their
        // limits are in degrees, and frequency because its limit comes from the sample rate.
        if (volts > 0.0) checkRange(rules, p, minimum, maximum, volts, s);
        // The channel's own name is passed as context, not the physical one, so a units refusal
        // names the channel the way the caller does.
        if (rules.units != 0) checkUnitsAndScale(rules, name, units, customScaleName, s);
      },
      settings, channelList, status);
}

// The lines of a list of lines and ports, in order.
bool digitalLinesOf(const tWideString& list, std::vector<tPhysicalChannel>& lines, tStatus2& status) {
  // Lines are taken as they are and ports are replaced by their lines, so later code deals with
  // lines alone. A mixed list keeps its order: the lines of a port appear at the port's place.
  return lookUpPhysicalChannels(list, status, [&](tPhysicalChannel&& physical) {
    if (physical.kind == nQZMHWCF100::kPhysicalLine) {
      lines.push_back(std::move(physical));
      return true;
    }
    if (physical.kind != nQZMHWCF100::kPhysicalPort) return refuseKind(physical, status);
    // Line names are built from the port's name, so a port called dev/port0 with linesPerPort 8
    // yields dev/port0/line0 to dev/port0/line7.
    for (uint32_t line = 0; line < physical.device->linesPerPort; ++line) {
      tPhysicalChannel one;
      tStatus2 ignored;
      nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(
          physical.name + u"/line" + numberText(uint64_t(line)), one, ignored);
      // linesPerPort is a figure for the whole device. A line that this particular port does not
      // have fails its lookup and is left out without an error, which is why a separate status is
      // used.
      if (ignored.isNotFatal()) lines.push_back(std::move(one));
    }
    return true;
  });
}

// One function serves four creators: `kind` selects input or output, and `perLine` selects one
// channel for each line or one channel holding all lines. Both shapes fill the same fields before
// the shared naming and adding steps.
void createDigitalChannels(const char* entryPoint, tChannelKind kind, bool perLine, tTask* task,
                           const tWideString& lineList, const tWideString& channelName,
                           tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("lines", lineList).text("channelName", channelName);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // Picks the entry of the device's subsystem table for the direction. The physical kind of a line
  // does not tell its direction, so this table decides whether the device can be used.
  uint32_t subsystem = kind == kChannelDigitalInput ? nQZMHWCF100::kSubsystemDigitalInput
                                                    : nQZMHWCF100::kSubsystemDigitalOutput;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> lines;
    if (!digitalLinesOf(lineList, lines, status)) return;
    // Each line is tested, not just the first, because a list may span several devices and one of
    // them may lack the direction.
    for (const tPhysicalChannel& line : lines)
      if (!line.device->subsystems[subsystem].present)
        return tErrorReport().context(line.name).property(kAttributePhysicalChannel)
            .raise(status, kErrorPhysicalChannelKind, kFile, __LINE__);
    std::vector<tChannel> channels;
    std::vector<tWideString> defaults;
    // With line grouping, three lines give three channels and up to three names. Without it, the
    // same three lines give one channel, one name and three entries in `lines`.
    if (perLine) {
      for (const tPhysicalChannel& line : lines) {
        tChannel channel;
        channel.physicalChannel = line.name;
        channel.device = line.device->name;
        channel.lines = {line.name};
        channels.push_back(std::move(channel));
      }
    } else {
      tVector<tWideString> lineNames;
      // Pushes are not checked one by one. cpListToStringW asks the vector whether an allocation
      // failed and puts the error in `status`.
      for (const tPhysicalChannel& line : lines) lineNames.push_back(line.name);
      tChannel channel;
      cpListToStringW(lineNames, channel.physicalChannel, status);
      channel.device = lines.front().device->name;
      channel.lines.assign(lineNames.begin(), lineNames.end());
      channels.push_back(std::move(channel));
    }
    for (tChannel& channel : channels) {
      channel.kind = kind;
      // Digital channels have no measuring range, so both ends are set to 0 and no range check is
      // run.
      channel.minimum = channel.maximum = 0.0;
      // Must come after physicalChannel is set in either branch, since the default name is copied
      // from it.
      defaults.push_back(channel.physicalChannel);
    }
    std::vector<tWideString> names;
    if (!channelNames(channelName, defaults, names, status)) return;
    // channelNames has made sure that there are as many names as channels, so the same index is
    // valid in both.
    for (size_t i = 0; i < channels.size(); ++i) channels[i].name = names[i];
    // Called without settings or a units attribute, so addToTask falls back to its defaults and
    // stores what all channels have in common.
    addToTask(task, channels, channelList, status);
  });
}

// The name as a prefix and its last number; false when it ends in no digit.
bool splitLastNumber(const tWideString& name, std::u16string_view& prefix, uint64_t& number, size_t& digits) {
  // Walks back from the end over decimal digits, so for dev1/ai12 the digits are 12 and the prefix
  // is dev1/ai; the 1 inside dev1 is left alone.
  size_t end = name.size(), start = end;
  while (start > 0 && name[start - 1] >= u'0' && name[start - 1] <= u'9') --start;
  digits = end - start;
  // At most nine digits keeps the number far from overflow. Leading zeros are refused because the
  // number could not be written back the same: ai01 would come out as ai1. A lone 0 is allowed.
  if (digits == 0 || digits > 9 || (digits > 1 && name[start] == u'0')) return false;
  number = 0;
  for (size_t i = start; i < end; ++i) number = number * 10 + uint64_t(name[i] - u'0');
  // The prefix is a view into `name` and copies nothing, so the string must outlive it.
  // cpListToStringW satisfies this, as its views point into the vector it is reading.
  prefix = std::u16string_view(name).substr(0, start);
  return true;
}

}  // namespace

// Stores a copy of the text and does nothing on a status that is already fatal, so a failed
// earlier step keeps the previous text.
void tChannelListCache::initializeChannelString(const tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] { _text = text; });
}

// Goes through the task pointer without a test, so the caller must pass a live task. The reference
// points into the task's model and must not be kept longer than the task.
tChannelListCache& getChannelListCache(tTask* task) { return task->model().channelListCache; }

// Joins names into one text in which runs of consecutive numbers after the same prefix are
// shortened. The names ai0, ai1, ai2 and ai5 become "ai0:2, ai5". An empty vector gives an empty
// text.
void cpListToStringW(const tVector<tWideString>& names, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  // A vector that failed to allocate may be missing names. Joining it would give a text that looks
  // complete, so the failure is reported instead.
  if (names.allocationFailed()) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString joined;
    // The loop has no increment of its own: `next` starts one further on and moves past the names
    // a run takes in, and `i` jumps to it at the end. This way each name is consumed once.
    for (size_t i = 0; i < names.size();) {
      std::u16string_view prefix;
      uint64_t first = 0;
      size_t digits = 0;
      size_t next = i + 1;
      if (splitLastNumber(names[i], prefix, first, digits)) {
        uint64_t last = first;
        while (next < names.size()) {
          std::u16string_view nextPrefix;
          uint64_t number = 0;
          size_t nextDigits = 0;
          // A run goes on only while the prefix is the same and the number is exactly one higher.
          // The names ai3, ai3 or ai3, ai2 are therefore written out singly, and the order of the
          // caller's list is kept.
          if (!splitLastNumber(names[next], nextPrefix, number, nextDigits) || nextPrefix != prefix ||
              number != last + 1)
            break;
          last = number;
          ++next;
        }
        if (!joined.empty()) joined += u", ";
        joined += names[i];
        // Only the last number follows the colon; the prefix is not repeated. A run of one name
        // has last equal to first and gets no colon.
        if (last != first) joined += u":" + numberText(last);
      } else {
        if (!joined.empty()) joined += u", ";
        joined += names[i];
      }
      i = next;
    }
    // The text is built in a local and moved out at the end, so `text` keeps its old content if
    // building it is interrupted.
    text = std::move(joined);
  });
}

// The voltage channels of every direction share one shape: logged, then made
// with no excitation or shunt.
namespace {
// Takes the rules and the usage separately because one usage value serves both directions:
// kUsageVoltage goes with kAIVoltage and kAOVoltage alike.
void createVoltageChannels(const char* entryPoint, const tKindRules& kind, int32_t usage, tTask* task,
                           const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Logged before anything is checked, so that refused calls appear in the log too.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).text("customScaleName", customScaleName);
  // Inputs record their usage as a measurement type and outputs as an output type, so the
  // attribute has to follow the direction while the value is passed through.
  uint32_t usageAttribute = kind.kind == kChannelAnalogInput ? kAttributeAIMeasurementType : kAttributeAOOutputType;
  // The factor 1.0 says that one unit of the range is one volt at the device, so checkRange
  // compares the caller's numbers directly with the device's ranges. The task is checked inside,
  // in createChannelsOf.
  createAnalogChannels(kind, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units, 1.0,
                       customScaleName, channelList, status, {enumSetting(usageAttribute, usage)});
}
}  // namespace

void MAPICreateAIVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAIVoltageChan", kAIVoltage, nQZVYXA100::kUsageVoltage, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

void MAPICreateAIVoltageRMSChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                                const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAIVoltageRMSChan", kAIVoltageRMS, nQZVYXA100::kUsageVoltageRMS, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

namespace {

void createCurrentChannels(const char* entryPoint, const tKindRules& rules, int32_t usage, tTask* task,
                           const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tCurrentUnits units,
                           tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // The shunt's location and value are logged as given, before shuntOhms can refuse them.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("shuntLocation", int32_t(shuntLocation))
      .number("externalShuntValue", externalShuntValue).text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  // Tested here as well as in createChannelsOf, because the shunt is checked first and a dead task
  // should be reported ahead of a bad shunt.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // A refusal leaves 0 in `ohms` and a fatal status. The call below may still be made, since
  // createChannelsOf returns on that status before it uses the value.
  double ohms = shuntOhms(physicalChannel, shuntLocation, externalShuntValue, status);
  // The ohms act as volts per amp: with 250 ohms, an upper end of 0.02 A corresponds to 5 V at the
  // input. The shunt's location and value are stored next to the usage, so the channel keeps what
  // its range was checked with.
  createAnalogChannels(rules, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units, ohms,
                       customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, usage),
                        enumSetting(kAttributeShuntResistorLocation, shuntLocation),
                        realSetting(kAttributeExternalShuntResistorValue, externalShuntValue)});
}

}  // namespace

void MAPICreateAICurrentChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tCurrentUnits units,
                             tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createCurrentChannels("MAPICreateAICurrentChan", kAICurrent, nQZVYXA100::kUsageCurrent, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, shuntLocation, externalShuntValue, customScaleName, channelList,
                        status);
}

void MAPICreateAICurrentRMSChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                tCurrentUnits units, tCurrentShuntResistorLocation shuntLocation,
                                double externalShuntValue, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  createCurrentChannels("MAPICreateAICurrentRMSChan", kAICurrentRMS, nQZVYXA100::kUsageCurrentRMS, task, physicalChannel, channelName,
                        terminalConfig, minimum, maximum, units, shuntLocation, externalShuntValue, customScaleName,
                        channelList, status);
}

namespace {

// Degrees Celsius of a temperature in the units given; false for units
// that are no temperature units.
bool toCelsius(int32_t units, double value, double& celsius) {
  // The result goes through `celsius`, which is left untouched for unknown units; the caller must
  // test the return value. As examples, 212 degrees Fahrenheit give (212 - 32) * 5 / 9 = 100, and
  // 273.15 kelvins give 0.
  switch (units) {
    case nQZVYXA100::kTemperatureDegC: celsius = value; return true;
    case nQZVYXA100::kTemperatureDegF: celsius = (value - 32.0) * 5.0 / 9.0; return true;
    case nQZVYXA100::kTemperatureKelvins: celsius = value - 273.15; return true;
    case nQZVYXA100::kTemperatureDegR: celsius = (value - 491.67) * 5.0 / 9.0; return true;
    default: return false;
  }
}

// One row ties a thermocouple type to the temperatures it may be used for. The table built from it
// also defines which types are accepted, so a new type needs nothing but a row.
struct tThermocoupleLimits {
  int32_t type;
  // Kept in degrees Celsius whatever the channel uses; checkTemperatureRange converts the caller's
  // range and not these limits.
  double lowest, highest;  // degrees Celsius
};
// Read twice by checkThermocouple: first through checkTemperatureType for the list of valid types,
// then for the limits of the type found. Type J, for example, admits a range within -210 to 1200
// degrees.
constexpr tThermocoupleLimits kThermocouples[] = {
    {nQZVYXA100::kThermocoupleJ, -210, 1200}, {nQZVYXA100::kThermocoupleK, -270, 1372},
    {nQZVYXA100::kThermocoupleN, -270, 1300}, {nQZVYXA100::kThermocoupleR, -50, 1768},
    {nQZVYXA100::kThermocoupleS, -50, 1768},  {nQZVYXA100::kThermocoupleT, -270, 400},
    {nQZVYXA100::kThermocoupleB, 0, 1820},    {nQZVYXA100::kThermocoupleE, -270, 1000},
};

// The range of a temperature sensor in the units given, against the
// sensor's limits in degrees Celsius; false after a refusal.
bool checkTemperatureRange(const tWideString& context, double minimum, double maximum, int32_t units,
                           double lowest, double highest, tStatus2& status) {
  if (status.isFatal()) return false;
  double low = 0, high = 0;
  // Units are settled first, since a range in unknown units cannot be compared. Custom scale units
  // are refused here as well, because toCelsius does not know them.
  if (!toCelsius(units, minimum, low) || !toCelsius(units, maximum, high))
    return tErrorReport()
               .context(context)
               .property(kAttributeAITemperatureUnits)
               .offendingValue(kAttributeAITemperatureUnits, units)
               .allowedValues(kAttributeAITemperatureUnits,
                              {nQZVYXA100::kTemperatureDegC, nQZVYXA100::kTemperatureDegF,
                               nQZVYXA100::kTemperatureKelvins, nQZVYXA100::kTemperatureDegR})
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
  // Compared in the caller's own units. The conversions in toCelsius all rise with the value, so
  // the order of the ends is the same in Celsius.
  if (!(minimum < maximum))
    return tErrorReport()
               .context(context)
               .property(kAttributeAIMinimum)
               .number(kReportKeyMinimum, minimum)
               .number(kReportKeyMaximum, maximum)
               .raise(status, kErrorInvalidRange, kFile, __LINE__), false;
  // The comparison is made in Celsius. A thermocouple of type T, limited to -270 to 400, accepts
  // 32 to 212 degrees Fahrenheit because that is 0 to 100.
  if (low >= lowest && high <= highest) return true;
  // The numbers reported are the sensor's limits in Celsius, not converted back to the units of
  // the caller.
  return tErrorReport()
             .context(context)
             .property(low < lowest ? kAttributeAIMinimum : kAttributeAIMaximum)
             .number(kReportKeyMinimum, lowest)
             .number(kReportKeyMaximum, highest)
             .raise(status, kErrorRangeNotSupported, kFile, __LINE__), false;
}

// An enumerated value of an attribute, one of `allowed`; false after a refusal.
bool checkEnumeration(const tWideString& context, uint32_t attribute, int32_t value, std::vector<int32_t> allowed,
                      tStatus2& status) {
  // Lets callers line up several checks without testing between them: after the first refusal the
  // others return false and leave its error in place.
  if (status.isFatal()) return false;
  // The list is searched value by value, so enumerations with gaps need no special care. When the
  // value is missing, the same list is moved into the report as the accepted choices.
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return true;
  return tErrorReport()
             .context(context)
             .property(attribute)
             .offendingValue(attribute, value)
             .allowedValues(attribute, std::move(allowed))
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

bool checkTemperatureType(const tWideString& context, int32_t type, tStatus2& status) {
  // The list is derived from kThermocouples, so that a type accepted here is sure to have limits
  // when checkThermocouple looks for them.
  std::vector<int32_t> types;
  for (const tThermocoupleLimits& known : kThermocouples) types.push_back(known.type);
  return checkEnumeration(context, kAttributeThermocoupleType, type, std::move(types), status);
}

// A positive, finite value; false after a refusal.
bool checkPositive(const tWideString& context, uint32_t attribute, double value, tStatus2& status) {
  if (status.isFatal()) return false;
  // Zero is refused along with negative values, infinity and NaN, which fails both comparisons.
  // Callers use this for resistances and coefficients that must be present.
  if (value > 0.0 && value < std::numeric_limits<double>::infinity()) return true;
  return tErrorReport()
             .context(context)
             .property(attribute)
             .number(nQZMDBG100::kReportKeyAttributeValue, value)
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

void checkThermocouple(const tTask* task, const tWideString& context, double minimum, double maximum, int32_t units,
                       int32_t type, int32_t cjcSource, double cjcValue, const tWideString& cjcChannel,
                       tStatus2& status) {
  // The type has to be checked before anything else, because the limits used for the range depend
  // on it.
  if (!checkTemperatureType(context, type, status)) return;
  // The pointer cannot stay null past the loop: the type was accepted against the same table just
  // above, so one row matches.
  const tThermocoupleLimits* limits = nullptr;
  for (const tThermocoupleLimits& known : kThermocouples)
    if (known.type == type) limits = &known;
  if (!checkTemperatureRange(context, minimum, maximum, units, limits->lowest, limits->highest, status)) return;
  // The three branches differ in what must hold: a constant needs a plausible value, a channel
  // needs to exist, and any other source is refused with the two accepted ones listed.
  switch (cjcSource) {
    case nQZVYXA100::kCJCConstant:
      // Both bounds are exclusive, so exactly -273.15 is refused. The value is compared as it
      // stands, without a conversion from the channel's units.
      if (!(cjcValue > -273.15 && cjcValue < 1000.0))  // NaN as well
        tErrorReport()
            .context(context)
            .property(kAttributeCJCValue)
            .number(nQZMDBG100::kReportKeyAttributeValue, cjcValue)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      return;
    case nQZVYXA100::kCJCChannel: {
      // A channel of the task, or an analog input.
      tTaskUse use(task, status);
      if (!use) return;
      const tTaskConfiguration configuration = use.model().configuration();
      // Channels already in the task are tried first, by their channel names, which the hardware
      // configuration need not know. This means a channel meant as the reference has to be created
      // before the thermocouple that uses it.
      for (const tChannel& channel : configuration.channels.channels())
        if (nQZMHWCF100::namesEqual(channel.name, cjcChannel)) return;
      tPhysicalChannel physical;
      tStatus2 local;
      // The empty name is ruled out before the lookup. Otherwise the name must be known to the
      // hardware and also be an analog input; a digital line with that name is refused like an
      // unknown one.
      if (!cjcChannel.empty() &&
          nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(cjcChannel, physical, local) &&
          physical.kind == nQZMHWCF100::kPhysicalAnalogInput)
        return;
      return tErrorReport()
          .context(cjcChannel.empty() ? tWideText(context) : tWideText(cjcChannel))
          .property(kAttributeCJCChannel)
          .raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
    }
    default:  // the simulated devices have no built-in sensor
      checkEnumeration(context, kAttributeCJCSource, cjcSource, {nQZVYXA100::kCJCConstant, nQZVYXA100::kCJCChannel},
                       status);
  }
}

// The check of a resistive sensor's excitation current.
std::function<void(const tPhysicalChannel&, tStatus2&)> currentExcitation(int32_t source, double value) {
  // Captures by value because the returned function is called after this one has ended. The fixed
  // flags ask checkExcitation for a current source and do not accept having none.
  return [=](const tPhysicalChannel& p, tStatus2& s) { checkExcitation(p, source, value, true, false, s); };
}

}  // namespace

void MAPICreateAIThrmcplChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tTemperatureUnits units, tThermocoupleType type,
                             tCJCSource cjcSource, double cjcValue, const tWideString& cjcChannel,
                             tVector<tWideString>& channelList, tStatus2& status) {
  // The reference junction's source, value and channel are all logged, though only the one that
  // the source selects is checked later.
  tCallLogEntry("MAPICreateAIThrmcplChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("thermocoupleType", int32_t(type))
      .number("cjcSource", int32_t(cjcSource)).number("cjcValue", cjcValue).text("cjcChannel", cjcChannel);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // Everything about the sensor that does not depend on the device is settled here, with the whole
  // physical channel list as context. A refusal makes the next call return at once.
  checkThermocouple(task, physicalChannel, minimum, maximum, units, type, cjcSource, cjcValue, cjcChannel, status);
  // The 0.0 skips the voltage range check, since the range was compared with the thermocouple's
  // limits above. The scale name is empty because this creator does not offer a scale.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, u"", channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, nQZVYXA100::kUsageThermocouple),
                        enumSetting(kAttributeThermocoupleType, type), enumSetting(kAttributeCJCSource, cjcSource),
                        realSetting(kAttributeCJCValue, cjcValue), textSetting(kAttributeCJCChannel, cjcChannel)});
}

void MAPICreateAIRTDChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                         double minimum, double maximum, tTemperatureUnits units, tRTDType rtdType,
                         tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                         double excitationValue, double r0, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIRTDChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("rtdType", int32_t(rtdType))
      .number("resistanceConfig", int32_t(resistanceConfig)).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).number("r0", r0);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  using namespace nQZVYXA100;
  const tWideString& at = physicalChannel;
  // The checks are chained without tests in between; each helper does nothing on a fatal status.
  // The first refusal, in the order written, is therefore the one that is reported.
  checkEnumeration(at, kAttributeRTDType, rtdType,
                   {kRTDPt3750, kRTDPt3851, kRTDPt3911, kRTDPt3916, kRTDPt3920, kRTDPt3928, kRTDCustom}, status);
  checkEnumeration(at, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  checkPositive(at, kAttributeRTDR0, r0, status);
  // One span of -200 to 850 degrees Celsius is used for all RTD types, including the custom one,
  // so the type does not influence the range.
  checkTemperatureRange(at, minimum, maximum, units, -200.0, 850.0, status);
  // The excitation depends on what the individual device offers, so it cannot be checked with the
  // values above. It goes along as a function that is run for each physical channel once its
  // device is known.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum,
                       units, 0.0, u"", channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, kUsageRTD), enumSetting(kAttributeRTDType, rtdType),
                        enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
                        enumSetting(kAttributeExcitationSource, excitationSource),
                        realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeRTDR0, r0)},
                       currentExcitation(excitationSource, excitationValue));
}

void MAPICreateAIResistanceChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tResistanceUnits units,
                                tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                double excitationValue, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIResistanceChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  using namespace nQZVYXA100;
  // The configuration belongs to the call as a whole and is checked once. The range and the
  // excitation depend on the device and are left to the call below.
  checkEnumeration(physicalChannel, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  // The excitation current stands in for the volts one ohm gives. At 0.001 A, an input of -10 to
  // 10 V covers -10000 to 10000 ohms. A current that is not positive skips the range check but is
  // caught by the excitation check, which runs first.
  createAnalogChannels(kAIResistance, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
                       excitationValue, customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, kUsageResistance),
                        enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
                        enumSetting(kAttributeExcitationSource, excitationSource),
                        realSetting(kAttributeExcitationValue, excitationValue)},
                       currentExcitation(excitationSource, excitationValue));
}

namespace {

void checkThermistor(const tWideString& at, double minimum, double maximum, int32_t units, int32_t resistanceConfig,
                     int32_t excitationSource, double excitationValue, double a, double b, double c,
                     tStatus2& status) {
  using namespace nQZVYXA100;
  // Shared by the current and the voltage excited thermistor creators, so it holds no check of the
  // excitation itself; that is made per device by the function each creator passes on.
  checkEnumeration(at, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  // The equation 1/T = a + b ln R + c (ln R)^3 gives a temperature only for
  // positive coefficients a and b; c may be 0.
  checkPositive(at, kAttributeThermistorA, a, status);
  // Runs after the check of `a` and reports under an attribute of its own, so the caller learns
  // which coefficient was refused.
  checkPositive(at, kAttributeThermistorB, b, status);
  // checkPositive cannot be used for `c`, because 0 is valid for it. The status has to be tested
  // by hand here, which checkPositive does on its own.
  if (status.isNotFatal() && !(c >= 0.0 && c < std::numeric_limits<double>::infinity()))
    tErrorReport().context(at).property(kAttributeThermistorC).number(nQZMDBG100::kReportKeyAttributeValue, c)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // The last step, so a bad coefficient is reported ahead of a bad range. The thermistor limits
  // are -80 to 150 degrees Celsius.
  checkTemperatureRange(at, minimum, maximum, units, -80.0, 150.0, status);
}

tChannelSettings thermistorSettings(int32_t usage, int32_t resistanceConfig, int32_t excitationSource,
                                    double excitationValue, double a, double b, double c) {
  // Gathers what both thermistor forms store. The usage tells them apart, and the voltage form
  // adds its resistor afterwards.
  return {enumSetting(kAttributeAIMeasurementType, usage),
          enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
          enumSetting(kAttributeExcitationSource, excitationSource),
          realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeThermistorA, a),
          realSetting(kAttributeThermistorB, b), realSetting(kAttributeThermistorC, c)};
}

}  // namespace

void MAPICreateAIThrmstrChanIex(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tTemperatureUnits units,
                                tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                double excitationValue, double a, double b, double c,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIThrmstrChanIex").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("a", a).number("b", b).number("c", c);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // A refusal is carried in `status` into the next call, which then returns without looking up a
  // channel.
  checkThermistor(physicalChannel, minimum, maximum, units, resistanceConfig, excitationSource, excitationValue, a, b,
                  c, status);
  // The range has been checked in degrees, hence the 0.0. The excitation is checked as a current,
  // against the device's excitationCurrents.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum, maximum,
                       units, 0.0, u"", channelList, status,
                       thermistorSettings(nQZVYXA100::kUsageThermistorIex, resistanceConfig, excitationSource,
                                          excitationValue, a, b, c),
                       currentExcitation(excitationSource, excitationValue));
}

void MAPICreateAIThrmstrChanVex(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tTemperatureUnits units,
                                tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                double excitationValue, double a, double b, double c, double r1,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIThrmstrChanVex").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("a", a).number("b", b).number("c", c).number("r1", r1);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  checkThermistor(physicalChannel, minimum, maximum, units, resistanceConfig, excitationSource, excitationValue, a, b,
                  c, status);
  // The reference resistor exists in the voltage excited form alone, so it is checked here and not
  // in checkThermistor. It runs last and is skipped if something was refused before.
  checkPositive(physicalChannel, kAttributeThermistorR1, r1, status);
  tChannelSettings settings = thermistorSettings(nQZVYXA100::kUsageThermistorVex, resistanceConfig, excitationSource,
                                                 excitationValue, a, b, c);
  // Appended before the settings are handed over, since createAnalogChannels copies them into each
  // channel as they are at that time.
  settings.push_back(realSetting(kAttributeThermistorR1, r1));
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, u"", channelList, status, settings,
                       [&](const tPhysicalChannel& p, tStatus2& s) {
                         // Differs from currentExcitation by the first flag: false selects the
                         // device's excitation voltages. The lambda may refer to the parameters
                         // because it runs before this function returns.
                         checkExcitation(p, excitationSource, excitationValue, false, false, s);
                       });
}

void MAPICreateAIFreqVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                 double minimum, double maximum, tFrequencyUnits units, double level,
                                 double hysteresis, const tWideString& customScaleName,
                                 tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIFreqVoltageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("level", level).number("hysteresis", hysteresis)
      .text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // These checks need the devices, so the list is looked up here and once more in
  // createAnalogChannels. A return in the lambda ends only this block; the call after it still
  // runs and stops at the fatal status.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, nQZMHWCF100::kPhysicalAnalogInput, physical, status)) return;
    for (const tPhysicalChannel& p : physical) {
      // The crossing level inside the input's voltage range, the hysteresis
      // not negative, and frequencies the input's rate can tell.
      double lowestLevel = 0.0, highestLevel = 0.0;
      // The span starts at 0 on both sides and not at infinity, so it includes 0 V even on a
      // device whose ranges do not. A device with ranges of 1 to 5 V thus accepts levels from 0 to
      // 5 V.
      for (const nQZMHWCF100::tRange& range : p.device->analogInputRanges) {
        lowestLevel = std::min(lowestLevel, range.minimum);
        highestLevel = std::max(highestLevel, range.maximum);
      }
      if (!(level >= lowestLevel && level <= highestLevel))
        return tErrorReport().context(p.name).property(kAttributeFrequencyLevel)
            .number(kReportKeyMinimum, lowestLevel).number(kReportKeyMaximum, highestLevel)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      // A hysteresis of 0 is valid. Its upper side is bounded by being finite and is not compared
      // with the input's range.
      if (!(hysteresis >= 0.0 && hysteresis < std::numeric_limits<double>::infinity()))
        return tErrorReport().context(p.name).property(kAttributeFrequencyHysteresis)
            .number(nQZMDBG100::kReportKeyAttributeValue, hysteresis)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      // Half the highest sample rate is the largest frequency that sampling can tell apart. An
      // input of 100000 samples per second allows a maximum of 50000 Hz.
      double highest = p.device->subsystems[nQZMHWCF100::kSubsystemAnalogInput].maximumRate / 2.0;
      // Frequencies cannot be negative, so the minimum may be 0 at the least. NaN in either end
      // fails one of the comparisons and is refused.
      if (!(minimum >= 0.0 && minimum < maximum))
        return tErrorReport().context(p.name).property(kAttributeAIMinimum).number(kReportKeyMinimum, minimum)
            .number(kReportKeyMaximum, maximum).raise(status, kErrorInvalidRange, kFile, __LINE__);
      if (maximum > highest)
        return tErrorReport().context(p.name).property(kAttributeAIMaximum).number(kReportKeyMinimum, 0.0)
            .number(kReportKeyMaximum, highest).raise(status, kErrorRangeNotSupported, kFile, __LINE__);
    }
  });
  // The 0.0 switches off checkRange, which would compare hertz with volts. The units and the scale
  // are still checked, because kAIFrequency has units of its own.
  createAnalogChannels(kAIFrequency, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, nQZVYXA100::kUsageFrequencyVoltage),
                        realSetting(kAttributeFrequencyLevel, level),
                        realSetting(kAttributeFrequencyHysteresis, hysteresis)});
}

void MAPICreateAOVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Uses the output rules, so createVoltageChannels stores the usage as an output type and the
  // range is compared with the output ranges.
  createVoltageChannels("MAPICreateAOVoltageChan", kAOVoltage, nQZVYXA100::kUsageVoltage, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

void MAPICreateDILineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  // With true for `perLine`, a port in the list is spread into its lines and each becomes a
  // channel of its own.
  createDigitalChannels("MAPICreateDILineChan", kChannelDigitalInput, true, task, lines, channelName, channelList,
                        status);
}
void MAPICreateDIPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  // With false for `perLine`, the whole list becomes one channel, even if it names several ports
  // or single lines.
  createDigitalChannels("MAPICreateDIPortChan", kChannelDigitalInput, false, task, lines, channelName, channelList,
                        status);
}
void MAPICreateDOLineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  // The direction matters for the device check alone: the same line may be refused as an output if
  // its device has no digital output subsystem.
  createDigitalChannels("MAPICreateDOLineChan", kChannelDigitalOutput, true, task, lines, channelName, channelList,
                        status);
}
void MAPICreateDOPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDOPortChan", kChannelDigitalOutput, false, task, lines, channelName, channelList,
                        status);
}

// --- Sensors ---

namespace {

using namespace nQZVYXA100;

// Units are 0 because these kinds allow several; createSensorChannels checks them against the list
// it is given. Callers keep the result in a local, as their checks refer to it while the channels
// are made.
tKindRules inputRules(uint32_t unitsAttribute) {
  return tKindRules{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum, kAttributeAIMaximum,
                    kAttributeAITerminalConfiguration, unitsAttribute, 0};
}
// The output counterpart. The output attributes matter because range refusals and stored units
// refer to them.
tKindRules outputRules(uint32_t unitsAttribute) {
  return tKindRules{kChannelAnalogOutput, nQZMHWCF100::kPhysicalAnalogOutput, kAttributeAOMinimum, kAttributeAOMaximum,
                    kAttributeAOTerminalConfiguration, unitsAttribute, 0};
}

// A list of numbers as the call log shows it.
tWideString listText(const std::vector<double>& values) {
  tWideString text;
  // The separator is chosen by whether the text is still empty, so there is none in front of the
  // first value. An empty list gives an empty text.
  for (double value : values) text += (text.empty() ? u"" : u", ") + numberText(value);
  return text;
}
tWideString listText(const std::vector<tStrainGageRosetteMeasurementType>& values) {
  tWideString text;
  // The enumeration is read into an int32_t and logged as a number, so values outside the
  // enumeration are shown as they came.
  for (int32_t value : values) text += (text.empty() ? u"" : u", ") + numberText(int64_t(value));
  return text;
}

// NaN is the one value that differs from itself, so the first comparison removes it; the other two
// remove the infinities.
bool finite(double value) { return value == value && value != std::numeric_limits<double>::infinity() &&
                                   value != -std::numeric_limits<double>::infinity(); }

// The counterpart of refuseKind for plain numbers: it raises, then returns false through the comma
// operator. Functions that return void or a number discard that false.
bool refuseValue(const tWideString& context, uint32_t attribute, double value, tStatus2& status) {
  return tErrorReport().context(context).property(attribute).number(nQZMDBG100::kReportKeyAttributeValue, value)
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

// Units of the kind (or of a custom scale), and the scale they may ask for:
// the framework holds no custom scales yet, so any scale named is unknown.
bool checkUnits(const tWideString& context, uint32_t attribute, int32_t units, std::vector<int32_t> allowed,
                const tWideString& scale, tStatus2& status) {
  // The custom scale value is added to the accepted units of each kind. It passes the enumeration
  // check but is then answered with the scale error, which tells the caller more than a units
  // error would.
  allowed.push_back(kUnitsFromCustomScale);
  if (!checkEnumeration(context, attribute, units, std::move(allowed), status)) return false;
  if (scale.empty() && units != kUnitsFromCustomScale) return true;
  return tErrorReport().context(scale.empty() ? context : tWideText(scale)).property(kAttributeCustomScaleName)
             .raise(status, kErrorScaleNotFound, kFile, __LINE__), false;
}

// An excitation: an internal one of the values the device gives (voltages
// or currents), an external one positive, none only where `noneAllowed`.
bool checkExcitation(const tPhysicalChannel& physical, int32_t source, double value, bool current, bool noneAllowed,
                     tStatus2& status) {
  if (status.isFatal()) return false;
  // The flag chooses between currents and voltages of the same device. A device may offer one and
  // not the other, which changes the accepted sources below.
  const std::vector<double>& offered =
      current ? physical.device->excitationCurrents : physical.device->excitationVoltages;
  std::vector<int32_t> sources{kExcitationExternal};
  // The internal source is accepted only on devices that list at least one value. On the others it
  // is refused as a source, before its value is considered.
  if (!offered.empty()) sources.push_back(kExcitationInternal);
  if (noneAllowed) sources.push_back(kExcitationNone);
  if (!checkEnumeration(physical.name, kAttributeExcitationSource, source, sources, status)) return false;
  // Without excitation the value has no meaning and is not looked at, so any number passes.
  if (source == kExcitationNone) return true;
  if (source == kExcitationExternal) {
    // An external supply is not known to the device, so its value needs to be positive and finite
    // and is not compared with a list.
    if (value > 0.0 && finite(value)) return true;
    return refuseValue(physical.name, kAttributeExcitationValue, value, status);
  }
  // The comparison allows one part in a billion, so a value that went through a calculation still
  // matches. For an offered 0.002 A the difference may be up to 2e-12. A value between two offered
  // ones is refused and not rounded.
  for (double given : offered)
    if (std::fabs(given - value) <= 1e-9 * given) return true;
  return refuseValue(physical.name, kAttributeExcitationValue, value, status);
}

// Sensitivity units of the kind (none for a kind whose sensitivity has
// fixed units: `unitsAttribute` 0) and a positive, finite sensitivity.
bool checkSensitivity(const tPhysicalChannel& physical, uint32_t unitsAttribute, int32_t units,
                      std::vector<int32_t> allowedUnits, uint32_t sensitivityAttribute, double sensitivity,
                      tStatus2& status) {
  // Units come before the number, since a sensitivity means nothing without them. Attribute 0
  // skips the test for a microphone, whose units are fixed.
  if (unitsAttribute && !checkEnumeration(physical.name, unitsAttribute, units, std::move(allowedUnits), status))
    return false;
  if (status.isFatal()) return false;
  // Callers multiply the range by this value. Zero would turn any range into 0 V and let it pass,
  // so it must be above zero.
  if (sensitivity > 0.0 && finite(sensitivity)) return true;
  return refuseValue(physical.name, sensitivityAttribute, sensitivity, status);
}

// A bridge configuration the device completes (full ones always).
bool checkBridge(const tPhysicalChannel& physical, int32_t bridge, bool noneAllowed, tStatus2& status) {
  // The list starts with the full bridge and grows by what the device completes. A device without
  // either completion bit accepts kBridgeFull alone, or kBridgeNone too where the caller allows
  // it.
  std::vector<int32_t> allowed{kBridgeFull};
  if (physical.device->bridgeCompletions & nQZMHWCF100::kCompletesHalfBridge) allowed.push_back(kBridgeHalf);
  if (physical.device->bridgeCompletions & nQZMHWCF100::kCompletesQuarterBridge) allowed.push_back(kBridgeQuarter);
  if (noneAllowed) allowed.push_back(kBridgeNone);
  return checkEnumeration(physical.name, kAttributeBridgeConfiguration, bridge, std::move(allowed), status);
}

// The range of a channel, given by what its ends give at the device's input
// or output (`signal`, monotonic): inside the widest of `ranges`.
bool checkSignalRange(const tKindRules& rules, const tPhysicalChannel& physical, double minimum, double maximum,
                      const std::vector<nQZMHWCF100::tRange>& ranges, const std::function<double(double)>& signal,
                      tStatus2& status) {
  if (status.isFatal()) return false;
  // Needs finite ends as well as a rising order. An infinite end would satisfy `minimum < maximum`
  // and then give an infinite signal.
  if (!(minimum < maximum) || !finite(minimum) || !finite(maximum))
    return tErrorReport().context(physical.name).property(rules.minimumAttribute).number(kReportKeyMinimum, minimum)
               .number(kReportKeyMaximum, maximum).raise(status, kErrorInvalidRange, kFile, __LINE__), false;
  // As in checkRange, no ranges at all leave the infinities reversed and refuse the channel. This
  // is also how a device without charge ranges ends up refused.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const nQZMHWCF100::tRange& range : ranges) {
    lowest = std::min(lowest, range.minimum);
    highest = std::max(highest, range.maximum);
  }
  // Only the two ends are converted. That covers the whole range if `signal` rises or falls
  // steadily, so functions that turn in between do not suit this check without care.
  const double low = signal(minimum), high = signal(maximum);
  // The small allowance absorbs rounding in the conversion, so a range that should reach the limit
  // exactly is not refused. It is an absolute amount in the unit of `ranges`.
  auto inside = [&](double v) { return v >= lowest - 1e-12 && v <= highest + 1e-12; };
  if (inside(low) && inside(high)) return true;
  // The limits reported are those of the device in its own unit, volts, amps or coulombs, and not
  // converted back to the units of the channel.
  return tErrorReport().context(physical.name)
             .property(inside(low) ? rules.maximumAttribute : rules.minimumAttribute)
             .number(kReportKeyMinimum, lowest).number(kReportKeyMaximum, highest)
             .raise(status, kErrorRangeNotSupported, kFile, __LINE__), false;
}

// Makes the channels of a sensor kind: each physical channel an input (or
// output) of a device that can `measurement` (0: any), of a valid terminal
// configuration and units; `check` then checks what the kind asks of the
// physical channel, raising. The kind's settings go into its attributes.
void createSensorChannels(const tKindRules& rules, uint32_t measurement, tTask* task,
                          const tWideString& physicalChannel, const tWideString& channelName, int32_t terminalConfig,
                          double minimum, double maximum, int32_t units, std::vector<int32_t> allowedUnits,
                          const tWideString& customScaleName,
                          const std::function<void(const tPhysicalChannel&, tStatus2&)>& check,
                          const tChannelSettings& settings, tVector<tWideString>& channelList, tStatus2& status) {
  // The counterpart of createAnalogChannels for kinds with a list of units and a measuring
  // capability. The lambda holds the values by reference, which is fine because createChannelsOf
  // calls it before it returns.
  createChannelsOf(
      rules, measurement, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      customScaleName,
      [&](const tPhysicalChannel& p, const tWideString& name, tStatus2& s) {
        // Units are settled first because the kind's check converts the range with them. The
        // conversions treat units they do not know as the base unit, so they depend on this line
        // having refused those.
        checkUnits(name, rules.unitsAttribute, units, allowedUnits, customScaleName, s);
        if (s.isNotFatal()) check(p, s);
      },
      settings, channelList, status);
}

constexpr double kStandardGravity = 9.80665;  // m/s^2 in one g
// Exact by definition, like the standard gravity above it. It also serves for millimeters per
// inch, as 0.0254 * 1000 = 25.4.
constexpr double kMetersPerInch = 0.0254;
constexpr double kNewtonsPerPound = 4.4482216152605;
constexpr double kPascalsPerPSI = 6894.757293168;
constexpr double kNewtonMetersPerInchPound = 0.1129848290276167;

// An acceleration in g.
double inG(int32_t units, double value) {
  // Units other than the two metric and inch forms are returned unchanged, which is right for g;
  // unknown ones have been refused before. For example, 19.6133 m/s^2 gives 2 g.
  switch (units) {
    case kAccelUnitsMetersPerSecondSquared: return value / kStandardGravity;
    case kAccelUnitsInchesPerSecondSquared: return value * kMetersPerInch / kStandardGravity;
    default: return value;
  }
}

// Millimeters of a length in meters or inches.
double inMillimeters(int32_t units, double value) {
  // Inches are the tested case and everything else is taken as meters. An inch gives 25.4 and 0.01
  // m gives 10.
  return units == kLengthUnitsInches ? value * kMetersPerInch * 1000.0 : value * 1000.0;
}

}  // namespace

void MAPICreateAIAccel4WireDCVoltageChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                         double minimum, double maximum, tAccelUnits units, double sensitivity,
                                         tAccelSensitivityUnits sensitivityUnits, tExcitationSource excitationSource,
                                         double excitationValue, uint32_t useExcitationForScaling,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status) {
  tCallLogEntry("MAPICreateAIAccel4WireDCVoltageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("sensitivityUnits", int32_t(sensitivityUnits)).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).number("useExcitationForScaling", useExcitationForScaling)
      .text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeAccelUnits);
  // Asks for the bridge capability, because a sensor of this form is powered by a voltage from the
  // device and read like a bridge.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kAccelUnitsG, kAccelUnitsMetersPerSecondSquared, kAccelUnitsInchesPerSecondSquared}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // The sensitivity and then the excitation must be good before the product below is formed.
        // Each helper has raised its reason when it returns false.
        if (!checkSensitivity(p, kAttributeAccelSensitivityUnits, sensitivityUnits, {kAccelMillivoltsPerG, kAccelVoltsPerG}, kAttributeAccelSensitivity, sensitivity, s)) return;
        if (!checkExcitation(p, excitationSource, excitationValue, false, false, s)) return;
        // The sensitivity is per volt of excitation when the excitation scales it.
        double voltsPerG = sensitivity * (sensitivityUnits == kAccelMillivoltsPerG ? 1e-3 : 1.0) *
                           (useExcitationForScaling ? excitationValue : 1.0);
        // Traced with 2 mV/g per volt of excitation, 5 V and scaling switched on: 0.01 V per g. A
        // range up to 50 g then needs 0.5 V at the input.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges,
                         [&](double a) { return inG(units, a) * voltsPerG; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageAccel4WireDCVoltage),
       realSetting(kAttributeAccelSensitivity, sensitivity), enumSetting(kAttributeAccelSensitivityUnits, sensitivityUnits),
       enumSetting(kAttributeExcitationSource, excitationSource), realSetting(kAttributeExcitationValue, excitationValue),
       flagSetting(kAttributeUseExcitationForScaling, useExcitationForScaling ? 1u : 0u)},
      channelList, status);
}

void MAPICreateAIAccelChargeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                 tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                 tAccelUnits units, double sensitivity, tAccelChargeSensitivityUnits sensitivityUnits,
                                 const tWideString& customScaleName, tVector<tWideString>& channelList,
                                 tStatus2& status) {
  tCallLogEntry("MAPICreateAIAccelChargeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("sensitivityUnits", int32_t(sensitivityUnits)).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeAccelUnits);
  // Needs a charge input. Such devices are compared through chargeRanges and not through their
  // voltage ranges.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureCharge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kAccelUnitsG, kAccelUnitsMetersPerSecondSquared, kAccelUnitsInchesPerSecondSquared}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        if (!checkSensitivity(p, kAttributeAccelChargeSensitivityUnits, sensitivityUnits, {kAccelPicoCoulombsPerG, kAccelPicoCoulombsPerMetersPerSecondSquared}, kAttributeAccelSensitivity, sensitivity, s)) return;
        // Brings the sensitivity to coulombs per g. If it is given per m/s^2 it is multiplied by
        // 9.80665, because one g is that many m/s^2: 10 pC per m/s^2 equal about 98 pC per g.
        double coulombsPerG = sensitivity * 1e-12 *
                              (sensitivityUnits == kAccelPicoCoulombsPerG ? 1.0 : kStandardGravity);
        checkSignalRange(rules, p, minimum, maximum, p.device->chargeRanges,
                         [&](double a) { return inG(units, a) * coulombsPerG; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageAccelCharge), realSetting(kAttributeAccelSensitivity, sensitivity),
       enumSetting(kAttributeAccelChargeSensitivityUnits, sensitivityUnits)},
      channelList, status);
}

void MAPICreateAIChargeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                            tTerminalConfiguration terminalConfig, double minimum, double maximum, tChargeUnits units,
                            const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIChargeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeChargeUnits);
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureCharge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kChargeUnitsCoulombs, kChargeUnitsPicoCoulombs}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // The device's charge ranges are in coulombs. A range of 5000 pC is compared as 5e-9.
        double coulombs = units == kChargeUnitsPicoCoulombs ? 1e-12 : 1.0;
        checkSignalRange(rules, p, minimum, maximum, p.device->chargeRanges, [&](double q) { return q * coulombs; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageCharge)}, channelList, status);
}

// --- Bridges ---

namespace {

// The bridge arms a strain gage configuration holds.
int32_t bridgeOfStrainConfiguration(int32_t strainConfig) {
  // The configurations with a half or quarter bridge are listed and all others count as full. The
  // caller has checked the value against the seven known ones, so the default stands for the three
  // full bridges.
  switch (strainConfig) {
    case kStrainHalfBridgeI:
    case kStrainHalfBridgeII: return kBridgeHalf;
    case kStrainQuarterBridgeI:
    case kStrainQuarterBridgeII: return kBridgeQuarter;
    default: return kBridgeFull;
  }
}

// Checks the strain gage settings; the volts one strain gives, or 0 after a refusal.
double strainVoltsPerStrain(const tPhysicalChannel& p, int32_t strainConfig, double leadWireResistance,
                            int32_t excitationSource, double excitationValue, double gageFactor,
                            double nominalGageResistance, double poissonRatio, tStatus2& status) {
  // Besides checking, this computes the factor for the range check. The order matters: the
  // configuration decides the bridge, the bridge must suit the device, and the excitation enters
  // the result.
  if (!checkEnumeration(p.name, kAttributeStrainGageConfiguration, strainConfig,
                        {kStrainFullBridgeI, kStrainFullBridgeII, kStrainFullBridgeIII, kStrainHalfBridgeI,
                         kStrainHalfBridgeII, kStrainQuarterBridgeI, kStrainQuarterBridgeII},
                        status))
    return 0.0;
  int32_t bridge = bridgeOfStrainConfiguration(strainConfig);
  // No bridge at all is not accepted, since each strain configuration needs one. The mapping above
  // has turned the strain configuration into the bridge that checkBridge compares.
  if (!checkBridge(p, bridge, false, status)) {
    // The configuration names the bridge the device cannot complete.
    return 0.0;
  }
  if (!checkExcitation(p, excitationSource, excitationValue, false, false, status)) return 0.0;
  // Each refusal raises and then returns 0.0 through the comma operator. The 0 does not mark the
  // error on its own; callers depend on the fatal status.
  if (!(gageFactor > 0.0 && finite(gageFactor))) return refuseValue(p.name, kAttributeGageFactor, gageFactor, status), 0.0;
  if (!(nominalGageResistance > 0.0 && finite(nominalGageResistance)))
    return refuseValue(p.name, kAttributeBridgeNominalResistance, nominalGageResistance, status), 0.0;
  // Zero is allowed and 0.5 is not. NaN fails the comparison and is refused.
  if (!(poissonRatio >= 0.0 && poissonRatio < 0.5))
    return refuseValue(p.name, kAttributePoissonRatio, poissonRatio, status), 0.0;
  if (!(leadWireResistance >= 0.0 && finite(leadWireResistance)))
    return refuseValue(p.name, kAttributeLeadWireResistance, leadWireResistance, status), 0.0;
  // The more arms of the bridge are active, the larger the output. With a gage factor of 2, a
  // quarter bridge and 2.5 V, one strain gives 2 * 0.25 * 2.5 = 1.25 V, so 0.001 strain gives 1.25
  // mV.
  double arms = bridge == kBridgeFull ? 1.0 : bridge == kBridgeHalf ? 0.5 : 0.25;
  return gageFactor * arms * excitationValue;
}

tChannelSettings strainSettings(int32_t usage, int32_t strainConfig, double leadWireResistance, int32_t excitationSource,
                                double excitationValue, double gageFactor, double nominalGageResistance,
                                double poissonRatio) {
  // Shared by the single gage and the rosette. The values are stored as given; lead wire
  // resistance, nominal resistance and Poisson's ratio are kept here although they do not enter
  // the factor used for the range check.
  return {enumSetting(kAttributeAIMeasurementType, usage),
          enumSetting(kAttributeStrainGageConfiguration, strainConfig),
          realSetting(kAttributeLeadWireResistance, leadWireResistance),
          enumSetting(kAttributeExcitationSource, excitationSource),
          realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeGageFactor, gageFactor),
          realSetting(kAttributeBridgeNominalResistance, nominalGageResistance),
          realSetting(kAttributePoissonRatio, poissonRatio)};
}

}  // namespace

void MAPICreateAIStrainGageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tStrainUnits units, tStrainGageBridgeType strainConfig,
                                double leadWireResistance, double initialBridgeVoltage,
                                tExcitationSource excitationSource, double excitationValue, double gageFactor,
                                double nominalGageResistance, double poissonRatio, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIStrainGageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("strainConfig", int32_t(strainConfig))
      .number("leadWireResistance", leadWireResistance).number("initialBridgeVoltage", initialBridgeVoltage)
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("gageFactor", gageFactor).number("nominalGageResistance", nominalGageResistance)
      .number("poissonRatio", poissonRatio).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeStrainUnits);
  // Built before the checks run, which is harmless: the settings reach a channel only in
  // addToTask, after every check has passed.
  tChannelSettings settings = strainSettings(kUsageStrainGage, strainConfig, leadWireResistance, excitationSource,
                                             excitationValue, gageFactor, nominalGageResistance, poissonRatio);
  settings.push_back(realSetting(kAttributeBridgeInitialVoltage, initialBridgeVoltage));
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      {kStrainUnitsStrain}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // After a refusal this is 0 and the status is fatal. checkSignalRange returns on that
        // status, so the 0 is not used as a factor.
        double volts = strainVoltsPerStrain(p, strainConfig, leadWireResistance, excitationSource, excitationValue,
                                            gageFactor, nominalGageResistance, poissonRatio, s);
        if (!finite(initialBridgeVoltage)) return (void)refuseValue(p.name, kAttributeBridgeInitialVoltage, initialBridgeVoltage, s);
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges,
                         [&](double strain) { return strain * volts; }, s);
      },
      settings, channelList, status);
}

void MAPICreateAIRosetteStrainGageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                       double minimum, double maximum, tStrainGageRosetteType rosetteType,
                                       double gageOrientation,
                                       const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes,
                                       tStrainGageBridgeType strainConfig, double leadWireResistance,
                                       tExcitationSource excitationSource, double excitationValue, double gageFactor,
                                       double nominalGageResistance, double poissonRatio,
                                       iLocalizedStringResourceCallback& callback, tVector<tWideString>& rawChannelList,
                                       tVector<tWideString>& calculatedChannelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIRosetteStrainGageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("rosetteType", int32_t(rosetteType)).number("gageOrientation", gageOrientation)
      .text("measurementTypes", listText(measurementTypes)).number("strainConfig", int32_t(strainConfig))
      .number("leadWireResistance", leadWireResistance).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).number("gageFactor", gageFactor)
      .number("nominalGageResistance", nominalGageResistance).number("poissonRatio", poissonRatio);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // The rosette cannot use createSensorChannels, because its rules span several physical channels
  // and it yields a second list of names. The steps of createChannelsOf are therefore repeated
  // below with the group checks added.
  const tKindRules rules = inputRules(kAttributeStrainUnits);
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, rules.physicalKind, physical, status)) return;
    // The same capability test as in createChannelsOf, run for all channels before any setting is
    // examined.
    for (const tPhysicalChannel& p : physical)
      if (!(p.device->analogInputMeasurements & nQZMHWCF100::kMeasureBridge)) return (void)refuseKind(p, status);
    // Values that concern the whole call are reported at the first physical channel. There is one,
    // because an empty list has been refused by the lookup.
    const tWideString& at = physical.front().name;
    if (!checkEnumeration(at, kAttributeRosetteType, rosetteType, {kRosetteRectangular, kRosetteDelta, kRosetteTee},
                          status))
      return;
    // Channels are grouped by their order in the list: three in a row form a rectangular or delta
    // rosette, two a tee. Six channels make two delta rosettes or three tees, and seven fit
    // neither.
    const size_t gages = rosetteType == kRosetteTee ? 2 : 3;
    if (physical.size() % gages != 0)
      return tErrorReport().context(physicalChannel).property(kAttributePhysicalChannel)
          .number(nQZMDBG100::kReportKeyNameCount, uint64_t(physical.size()))
          .raise(status, kErrorChannelNameCount, kFile, __LINE__);
    if (!finite(gageOrientation)) return (void)refuseValue(at, kAttributeRosetteGageOrientation, gageOrientation, status);
    // Without a measurement type there would be gages but no calculated channel, so an empty list
    // is refused. Each type is then checked singly, and repeated types are not filtered out.
    if (measurementTypes.empty())
      return tErrorReport().context(at).property(kAttributeRosetteMeasurementTypes)
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    for (int32_t type : measurementTypes)
      if (!checkEnumeration(at, kAttributeRosetteMeasurementTypes, type,
                            {kRosettePrincipalStrain1, kRosettePrincipalStrain2, kRosettePrincipalStrainAngle,
                             kRosetteCartesianStrainX, kRosetteCartesianStrainY, kRosetteCartesianShearStrainXY,
                             kRosetteMaxShearStrain, kRosetteMaxShearStrainAngle},
                            status))
        return;
    std::vector<tWideString> defaults, names;
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    // The caller names the gages and not the rosettes, so six gages need six names. The calculated
    // names are derived from these.
    if (!channelNames(channelName, defaults, names, status)) return;

    // The gages.
    std::vector<tChannel> channels;
    for (size_t i = 0; i < physical.size() && status.isNotFatal(); ++i) {
      // The factor is worked out for each gage because the bridge completion and the internal
      // excitations depend on its device, even though the other values are the same.
      double volts = strainVoltsPerStrain(physical[i], strainConfig, leadWireResistance, excitationSource,
                                          excitationValue, gageFactor, nominalGageResistance, poissonRatio, status);
      checkSignalRange(rules, physical[i], minimum, maximum, physical[i].device->analogInputRanges,
                       [&](double strain) { return strain * volts; }, status);
      tChannel channel;
      channel.name = names[i];
      channel.physicalChannel = physical[i].name;
      channel.device = physical[i].device->name;
      channel.minimum = minimum;
      channel.maximum = maximum;
      // Fixed to strain, since this creator has no units parameter. That is also why no units
      // check appears in this function.
      channel.units = kStrainUnitsStrain;
      // Channels are collected even when a check above has failed; the loop condition then ends
      // the walk and the status keeps them from the task.
      channels.push_back(std::move(channel));
    }
    // The calculated channels, one per measurement of each rosette, named
    // after the rosette's first gage and the measurement's localized name
    // (the callback's kinds: 1 the second principal strain, 2 the first,
    // then the types in their order).
    std::vector<tWideString> calculated;
    // Steps from rosette to rosette. With names g0 to g5 and three gages, `first` is 0 and 3, so
    // the calculated names start with g0 and g3. Two measurement types then give four calculated
    // channels.
    for (size_t first = 0; first < names.size() && status.isNotFatal(); first += gages)
      for (int32_t type : measurementTypes) {
        // Relies on the measurement types being numbered in sequence from
        // kRosettePrincipalStrain1.
        int32_t index = type - kRosettePrincipalStrain1;
        // The first two are exchanged: index 0 gives 2 and index 1 gives 1. From there on the kind
        // is one more than the index, so index 2 gives 3.
        int32_t kind = index == 0 ? 2 : index == 1 ? 1 : index + 1;
        tWideString text;
        callback.getLocalizedString(kind, text, status);
        if (status.isFatal()) return;
        // The localized text follows an underscore, so the resulting names depend on what the
        // callback supplies for the user's language.
        calculated.push_back(names[first] + u"_" + text);
      }
    if (status.isFatal()) return;
    tChannelSettings settings = strainSettings(kUsageRosetteStrainGage, strainConfig, leadWireResistance,
                                               excitationSource, excitationValue, gageFactor, nominalGageResistance,
                                               poissonRatio);
    // The rosette's own settings are added to the common strain ones and are stored with each
    // gage, since the gages are the channels that enter the task.
    settings.push_back(enumSetting(kAttributeRosetteType, rosetteType));
    settings.push_back(realSetting(kAttributeRosetteGageOrientation, gageOrientation));
    settings.push_back(integersSetting(kAttributeRosetteMeasurementTypes,
                                       std::vector<int32_t>(measurementTypes.begin(), measurementTypes.end())));
    // Room for the calculated names before the gages go into the task.
    if (!calculatedChannelList.reserve(calculatedChannelList.size() + calculated.size()))
      return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    // The gage names go to the raw list inside this call. The calculated names are added only
    // after it has succeeded, so a failure leaves the calculated list without new names.
    addToTask(task, channels, rawChannelList, status, settings, rules.unitsAttribute);
    if (status.isFatal()) return;
    for (tWideString& name : calculated) calculatedChannelList.push_back(std::move(name));
  });
}

namespace {

// A bridge sensor's scaling, from the physical value (in the physical
// units of the scaling) to the electrical one (in its electrical units).
using tBridgeScaling = std::function<double(double)>;

// The value of the channel's units in the scaling's physical units.
double inPhysicalUnits(int32_t units, int32_t physicalUnits, double value) {
  // Brings a value to the metric unit of its quantity. One switch can serve force, pressure and
  // torque because the three constants have different values; equal ones would not compile as case
  // labels.
  auto base = [](int32_t u, double v) {
    switch (u) {
      case kForceUnitsPounds: return v * kNewtonsPerPound;
      case kPressureUnitsPSI: return v * kPascalsPerPSI;
      case kTorqueUnitsInchPounds: return v * kNewtonMetersPerInchPound;
      default: return v;
    }
  };
  // Going through the metric unit covers all four pairs of units. For 10 pounds and a scaling in
  // newtons, the result is 44.48 / 1; for 44.48 newtons and a scaling in pounds, it is 44.48 /
  // 4.448, about 10.
  return base(units, value) / base(physicalUnits, 1.0);
}

struct tQuantity {
  // Becomes the units attribute of the rules, so the stored units and the refusals of them refer
  // to the right quantity.
  uint32_t unitsAttribute;
  int32_t usage;
  std::vector<int32_t> units;  // the two units of the quantity, which are its physical units too
};
// These are functions and not constants because the structure holds a vector. Their names also
// matter: the macro further down forms them from the quantity's name.
tQuantity quantityForce() { return {kAttributeForceUnits, kUsageForceBridge, {kForceUnitsNewtons, kForceUnitsPounds}}; }
tQuantity quantityPressure() {
  return {kAttributePressureUnits, kUsagePressureBridge, {kPressureUnitsPascals, kPressureUnitsPSI}};
}
tQuantity quantityTorque() {
  return {kAttributeTorqueUnits, kUsageTorqueBridge, {kTorqueUnitsNewtonMeters, kTorqueUnitsInchPounds}};
}

// What every bridge sensor form shares: the device, bridge, excitation and
// resistance checks, the units, and the range through `scaling`.
void createBridgeSensorChannels(const tQuantity& quantity, int32_t scaleType, tTask* task,
                                const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                                double maximum, int32_t units, int32_t bridgeConfig, int32_t excitationSource,
                                double excitationValue, double nominalBridgeResistance, int32_t electricalUnits,
                                int32_t physicalUnits, const tWideString& customScaleName,
                                const std::function<bool(const tWideString&, tStatus2&)>& checkScaling,
                                const tBridgeScaling& scaling, tChannelSettings settings,
                                tVector<tWideString>& channelList, tStatus2& status) {
  // The two-point, table and polynomial forms differ in two functions, `checkScaling` and
  // `scaling`, and in the settings they bring along. Everything else about a bridge sensor is done
  // here once.
  const tKindRules rules = inputRules(quantity.unitsAttribute);
  // The common settings are put in front of those of the form. `settings` is taken by value, so
  // the insertion does not touch the caller's list.
  settings.insert(settings.begin(),
                  {enumSetting(kAttributeAIMeasurementType, quantity.usage),
                   enumSetting(kAttributeBridgeConfiguration, bridgeConfig),
                   enumSetting(kAttributeExcitationSource, excitationSource),
                   realSetting(kAttributeExcitationValue, excitationValue),
                   realSetting(kAttributeBridgeNominalResistance, nominalBridgeResistance),
                   enumSetting(kAttributeBridgeScaleType, scaleType),
                   enumSetting(kAttributeBridgeElectricalUnits, electricalUnits),
                   enumSetting(kAttributeBridgePhysicalUnits, physicalUnits)});
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      quantity.units, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // Bridge and excitation depend on the device and are asked first. The scaling's own check
        // has to come before `scaling` is called below, since an unchecked table or two equal
        // points could not be evaluated.
        if (!checkBridge(p, bridgeConfig, false, s) ||
            !checkExcitation(p, excitationSource, excitationValue, false, false, s))
          return;
        if (!(nominalBridgeResistance > 0.0 && finite(nominalBridgeResistance)))
          return (void)refuseValue(p.name, kAttributeBridgeNominalResistance, nominalBridgeResistance, s);
        if (!checkEnumeration(p.name, kAttributeBridgeElectricalUnits, electricalUnits,
                              {kBridgeElectricalMillivoltsPerVolt, kBridgeElectricalVoltsPerVolt}, s) ||
            !checkEnumeration(p.name, kAttributeBridgePhysicalUnits, physicalUnits, quantity.units, s) ||
            !checkScaling(p.name, s))
          return;
        // Electrical values are per volt of excitation. With 10 V, a reading of 2 mV/V is 2 *
        // 0.001 * 10 = 0.02 V at the input.
        double voltsPerElectrical = (electricalUnits == kBridgeElectricalMillivoltsPerVolt ? 1e-3 : 1.0) * excitationValue;
        // A scaling may fall where the range rises: both ends count.
        double low = scaling(inPhysicalUnits(units, physicalUnits, minimum)) * voltsPerElectrical;
        // Traced for 100 pounds, a scaling in newtons and 2 mV/V at 444.82 N: the units give
        // 444.82, the scaling 2 and the factor at 10 V gives 0.02 V.
        double high = scaling(inPhysicalUnits(units, physicalUnits, maximum)) * voltsPerElectrical;
        // checkSignalRange calls this for the two ends alone. It answers with the smaller signal
        // for the minimum and the larger for the maximum, so a falling scaling is still compared
        // the right way round. It is not meant for values in between.
        std::function<double(double)> signal = [&](double v) { return v == minimum ? std::min(low, high) : std::max(low, high); };
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, signal, s);
      },
      settings, channelList, status);
}

// The electrical value of a physical one in a table, by straight lines
// between its points (and beyond its ends along the nearest line).
double interpolate(const std::vector<double>& physical, const std::vector<double>& electrical, double value) {
  // Finds the segment whose far end is the first point not passed by the value. It stops at the
  // last segment, so values beyond the table extend that line, and values before the first point
  // extend the first one.
  size_t i = 1;
  // The direction is read from the two ends, which is enough because checkTable has made sure that
  // the physical values rise or fall throughout.
  bool rising = physical.back() > physical.front();
  while (i + 1 < physical.size() && (rising ? value > physical[i] : value < physical[i])) ++i;
  double x0 = physical[i - 1], x1 = physical[i];
  // For physical values 0, 10, 30 and electrical 0, 1, 2, the value 20 lies in the second segment:
  // 1 + (20 - 10) * 1 / 20 = 1.5. The divisor cannot be 0, as neighbouring physical values differ.
  return electrical[i - 1] + (value - x0) * (electrical[i] - electrical[i - 1]) / (x1 - x0);
}

bool checkTable(const tWideString& at, const std::vector<double>& electrical, const std::vector<double>& physical,
                tStatus2& status) {
  // Two points are the least that define a line, and both lists must pair up. interpolate indexes
  // them together and reads the second point without testing the size.
  if (electrical.size() < 2 || electrical.size() != physical.size())
    return tErrorReport().context(at).property(electrical.size() < 2 ? kAttributeTableElectricalValues
                                                                      : kAttributeTablePhysicalValues)
               .number(nQZMDBG100::kReportKeyNameCount, uint64_t(physical.size()))
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
  // The first two points set the direction for the rest. If they are equal this is false, and the
  // loop then refuses the second point because it is not smaller.
  bool rising = physical[1] > physical[0];
  for (size_t i = 0; i < physical.size(); ++i) {
    if (!finite(physical[i])) return refuseValue(at, kAttributeTablePhysicalValues, physical[i], status);
    if (!finite(electrical[i])) return refuseValue(at, kAttributeTableElectricalValues, electrical[i], status);
    // Each step must go strictly in the chosen direction. A repeated physical value would make a
    // segment of no width and a division by zero in interpolate. The electrical values may go up
    // and down freely.
    if (i > 0 && (rising ? !(physical[i] > physical[i - 1]) : !(physical[i] < physical[i - 1])))
      return refuseValue(at, kAttributeTablePhysicalValues, physical[i], status);
  }
  return true;
}

double polynomial(const std::vector<double>& coefficients, double x) {
  double y = 0.0;
  // Works from the highest coefficient down, with the constant term first in the list. For 1, 2, 3
  // and x = 2 it computes 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17. The test `i-- > 0` stops the
  // unsigned counter at zero.
  for (size_t i = coefficients.size(); i-- > 0;) y = y * x + coefficients[i];
  return y;
}

bool checkPolynomial(const tWideString& at, const std::vector<double>& forward, const std::vector<double>& reverse,
                     tStatus2& status) {
  // Both directions are held to the same rule, at least one coefficient and all of them finite,
  // although only the reverse polynomial takes part in the range check.
  for (const std::vector<double>* c : {&forward, &reverse}) {
    // The address tells which list is being examined, so the refusal can name the right attribute.
    uint32_t attribute = c == &forward ? kAttributePolynomialForward : kAttributePolynomialReverse;
    if (c->empty())
      return tErrorReport().context(at).property(attribute).raise(status, kErrorValueNotSupported, kFile, __LINE__),
             false;
    for (double v : *c)
      if (!finite(v)) return refuseValue(at, attribute, v, status);
  }
  return true;
}

// Serves the three quantities for a scaling by two points. The scaling runs from physical to
// electrical values, because the check needs the signal that a physical range produces.
void createTwoPoint(const char* entryPoint, const tQuantity& quantity, tTask* task, const tWideString& physicalChannel,
                    const tWideString& channelName, double minimum, double maximum, int32_t units, int32_t bridgeConfig,
                    int32_t excitationSource, double excitationValue, double nominalBridgeResistance,
                    double firstElectrical, double secondElectrical, int32_t electricalUnits, double firstPhysical,
                    double secondPhysical, int32_t physicalUnits, const tWideString& customScaleName,
                    tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("bridgeConfig", bridgeConfig).number("excitationSource", excitationSource)
      .number("excitationValue", excitationValue).number("nominalBridgeResistance", nominalBridgeResistance)
      .number("firstElectricalValue", firstElectrical).number("secondElectricalValue", secondElectrical)
      .number("electricalUnits", electricalUnits).number("firstPhysicalValue", firstPhysical)
      .number("secondPhysicalValue", secondPhysical).number("physicalUnits", physicalUnits)
      .text("customScaleName", customScaleName);
  createBridgeSensorChannels(
      quantity, kBridgeScaleTwoPointLinear, task, physicalChannel, channelName, minimum, maximum, units, bridgeConfig,
      excitationSource, excitationValue, nominalBridgeResistance, electricalUnits, physicalUnits, customScaleName,
      [&](const tWideString& at, tStatus2& s) {
        for (double v : {firstElectrical, secondElectrical})
          if (!finite(v)) return refuseValue(at, kAttributeTwoPointFirstElectrical, v, s);
        // The two physical values must differ, since their difference is the divisor in the
        // scaling below.
        if (!finite(firstPhysical) || !finite(secondPhysical) || firstPhysical == secondPhysical)
          return refuseValue(at, kAttributeTwoPointSecondPhysical, secondPhysical, s);
        return true;
      },
      [&](double p) {
        // The line through both points. With 0 mV/V at 0 and 2 mV/V at 100, a physical value of 50
        // gives 0 + 50 * 2 / 100 = 1 mV/V. The points may be given in either order.
        return firstElectrical + (p - firstPhysical) * (secondElectrical - firstElectrical) / (secondPhysical - firstPhysical);
      },
      {realSetting(kAttributeTwoPointFirstElectrical, firstElectrical),
       realSetting(kAttributeTwoPointSecondElectrical, secondElectrical),
       realSetting(kAttributeTwoPointFirstPhysical, firstPhysical),
       realSetting(kAttributeTwoPointSecondPhysical, secondPhysical)},
      channelList, status);
}

// The form for a table of points. Both lists are logged in full and stored as they are, so a table
// sorted downwards stays that way.
void createTable(const char* entryPoint, const tQuantity& quantity, tTask* task, const tWideString& physicalChannel,
                 const tWideString& channelName, double minimum, double maximum, int32_t units, int32_t bridgeConfig,
                 int32_t excitationSource, double excitationValue, double nominalBridgeResistance,
                 const std::vector<double>& electricalValues, int32_t electricalUnits,
                 const std::vector<double>& physicalValues, int32_t physicalUnits, const tWideString& customScaleName,
                 tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("bridgeConfig", bridgeConfig).number("excitationSource", excitationSource)
      .number("excitationValue", excitationValue).number("nominalBridgeResistance", nominalBridgeResistance)
      .text("electricalValues", listText(electricalValues)).number("electricalUnits", electricalUnits)
      .text("physicalValues", listText(physicalValues)).number("physicalUnits", physicalUnits)
      .text("customScaleName", customScaleName);
  // The electrical and physical lists change places between the helpers: checkTable takes the
  // electrical one first and interpolate the physical one. Both are vectors of double, so the
  // compiler would not notice an exchange.
  createBridgeSensorChannels(
      quantity, kBridgeScaleTable, task, physicalChannel, channelName, minimum, maximum, units, bridgeConfig,
      excitationSource, excitationValue, nominalBridgeResistance, electricalUnits, physicalUnits, customScaleName,
      [&](const tWideString& at, tStatus2& s) { return checkTable(at, electricalValues, physicalValues, s); },
      [&](double p) { return interpolate(physicalValues, electricalValues, p); },
      {realsSetting(kAttributeTableElectricalValues, electricalValues),
       realsSetting(kAttributeTablePhysicalValues, physicalValues)},
      channelList, status);
}

void createPolynomial(const char* entryPoint, const tQuantity& quantity, tTask* task,
                      const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                      double maximum, int32_t units, int32_t bridgeConfig, int32_t excitationSource,
                      double excitationValue, double nominalBridgeResistance, const std::vector<double>& forward,
                      const std::vector<double>& reverse, int32_t electricalUnits, int32_t physicalUnits,
                      const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("bridgeConfig", bridgeConfig).number("excitationSource", excitationSource)
      .number("excitationValue", excitationValue).number("nominalBridgeResistance", nominalBridgeResistance)
      .text("forwardCoefficients", listText(forward)).text("reverseCoefficients", listText(reverse))
      .number("electricalUnits", electricalUnits).number("physicalUnits", physicalUnits)
      .text("customScaleName", customScaleName);
  // The scaling uses `reverse`, which takes physical values to electrical ones. The forward
  // polynomial is checked and stored but not evaluated here, and the two are not compared with
  // each other.
  createBridgeSensorChannels(
      quantity, kBridgeScalePolynomial, task, physicalChannel, channelName, minimum, maximum, units, bridgeConfig,
      excitationSource, excitationValue, nominalBridgeResistance, electricalUnits, physicalUnits, customScaleName,
      [&](const tWideString& at, tStatus2& s) { return checkPolynomial(at, forward, reverse, s); },
      [&](double p) { return polynomial(reverse, p); },
      {realsSetting(kAttributePolynomialForward, forward), realsSetting(kAttributePolynomialReverse, reverse)},
      channelList, status);
}

}  // namespace

// Writes the three creators of one quantity. The name is pasted into the function names and the
// logged entry point, and also into a call such as quantityForce(), so a new quantity needs a
// function of that pattern and a units type.
#define QZVYX_DEFINE_BRIDGE_SENSOR(Quantity, Units)                                                                   \
  void MAPICreateAI##Quantity##BridgeTwoPointLinChan(                                                                 \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, double firstElectricalValue,                          \
      double secondElectricalValue, tBridgeElectricalUnits electricalUnits, double firstPhysicalValue,              \
      double secondPhysicalValue, tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName,           \
      tVector<tWideString>& channelList, tStatus2& status) {                                                        \
    createTwoPoint("MAPICreateAI" #Quantity "BridgeTwoPointLinChan", quantity##Quantity(), task,                   \
                   physicalChannel, channelName, minimum, maximum, units, bridgeConfig, excitationSource,           \
                   excitationValue, nominalBridgeResistance, firstElectricalValue, secondElectricalValue,           \
                   electricalUnits, firstPhysicalValue, secondPhysicalValue, physicalUnits, customScaleName,        \
                   channelList, status);                                                                            \
  }                                                                                                                 \
  void MAPICreateAI##Quantity##BridgeTableChan(                                                                       \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, const std::vector<double>& electricalValues,          \
      tBridgeElectricalUnits electricalUnits, const std::vector<double>& physicalValues,                            \
      tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName, tVector<tWideString>& channelList,    \
      tStatus2& status) {                                                                                           \
    createTable("MAPICreateAI" #Quantity "BridgeTableChan", quantity##Quantity(), task,                            \
                physicalChannel, channelName, minimum, maximum, units, bridgeConfig, excitationSource,              \
                excitationValue, nominalBridgeResistance, electricalValues, electricalUnits, physicalValues,        \
                physicalUnits, customScaleName, channelList, status);                                               \
  }                                                                                                                 \
  void MAPICreateAI##Quantity##BridgePolynomialChan(                                                                  \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, const std::vector<double>& forwardCoefficients,       \
      const std::vector<double>& reverseCoefficients, tBridgeElectricalUnits electricalUnits,                       \
      tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName, tVector<tWideString>& channelList,    \
      tStatus2& status) {                                                                                           \
    createPolynomial("MAPICreateAI" #Quantity "BridgePolynomialChan", quantity##Quantity(), task,                  \
                     physicalChannel, channelName, minimum, maximum, units, bridgeConfig, excitationSource,         \
                     excitationValue, nominalBridgeResistance, forwardCoefficients, reverseCoefficients,            \
                     electricalUnits, physicalUnits, customScaleName, channelList, status);                         \
  }
// Passes the defining macro to the list macro, which expands it for its quantities. The creators
// exist only as macro text, so searching for one of their full names will not find its definition
// here.
QZVYX_BRIDGE_SENSOR_CREATORS(QZVYX_DEFINE_BRIDGE_SENSOR)
#undef QZVYX_DEFINE_BRIDGE_SENSOR

void MAPICreateAIVoltageChanWithExcit(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                      tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                      tVoltageUnits units, tBridgeConfiguration bridgeConfig,
                                      tExcitationSource excitationSource, double excitationValue,
                                      uint32_t useExcitationForScaling, const tWideString& customScaleName,
                                      tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIVoltageChanWithExcit").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("bridgeConfig", int32_t(bridgeConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("useExcitationForScaling", useExcitationForScaling).text("customScaleName", customScaleName);
  // The units are volts, but several checks are those of a bridge, so the rules use the voltage
  // units attribute while the builder is asked for bridge capability.
  const tKindRules rules = inputRules(kAttributeAIVoltageUnits);
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kVoltageUnitsVolts}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // The flag true also accepts kBridgeNone, which the strain and bridge sensor creators
        // refuse: a plain voltage sensor may need excitation without being a bridge.
        if (!checkBridge(p, bridgeConfig, true, s) || !checkExcitation(p, excitationSource, excitationValue, false, false, s))
          return;
        // Scaled by the excitation, the range is in volts per volt of it.
        double volts = useExcitationForScaling ? excitationValue : 1.0;
        // With scaling switched on and 10 V of excitation, a range end of 0.003 means 0.03 V at
        // the input. Without it, the number is taken as volts directly.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, [&](double v) { return v * volts; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageVoltageWithExcit),
       enumSetting(kAttributeBridgeConfiguration, bridgeConfig), enumSetting(kAttributeExcitationSource, excitationSource),
       realSetting(kAttributeExcitationValue, excitationValue),
       flagSetting(kAttributeUseExcitationForScaling, useExcitationForScaling ? 1u : 0u)},
      channelList, status);
}

void MAPICreateAIBridgeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                            double minimum, double maximum, tBridgeUnits units, tBridgeConfiguration bridgeConfig,
                            tExcitationSource excitationSource, double excitationValue, double nominalBridgeResistance,
                            const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIBridgeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("bridgeConfig", int32_t(bridgeConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("nominalBridgeResistance", nominalBridgeResistance).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeBridgeUnits);
  // Returns the bridge's ratio without a physical quantity, so no scaling functions are needed and
  // the range is converted in one multiplication.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      {kBridgeUnitsMillivoltsPerVolt, kBridgeUnitsVoltsPerVolt}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        if (!checkBridge(p, bridgeConfig, false, s) || !checkExcitation(p, excitationSource, excitationValue, false, false, s))
          return;
        if (!(nominalBridgeResistance > 0.0 && finite(nominalBridgeResistance)))
          return (void)refuseValue(p.name, kAttributeBridgeNominalResistance, nominalBridgeResistance, s);
        // For a range end of 2 mV/V and 10 V, the factor is 0.001 * 10 = 0.01 and the signal 0.02
        // V.
        double volts = (units == kBridgeUnitsMillivoltsPerVolt ? 1e-3 : 1.0) * excitationValue;
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, [&](double v) { return v * volts; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageBridge), enumSetting(kAttributeBridgeConfiguration, bridgeConfig),
       enumSetting(kAttributeExcitationSource, excitationSource), realSetting(kAttributeExcitationValue, excitationValue),
       realSetting(kAttributeBridgeNominalResistance, nominalBridgeResistance)},
      channelList, status);
}

// --- Position, vibration, sound and the built-in sensor ---

void MAPICreateAITempBuiltInSensorChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                       tTemperatureUnits units, tVector<tWideString>& channelList, tStatus2& status) {
  // The caller gives no range. The one stored with the channel is chosen below from the units.
  tCallLogEntry("MAPICreateAITempBuiltInSensorChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("units", int32_t(units));
  // The sensor reads from -40 to 125 degrees Celsius, given in the channel's units.
  double minimum = -40.0, maximum = 125.0;
  // The same two temperatures written in each unit: 125 degrees Celsius are 257 Fahrenheit, 398.15
  // kelvins and 716.67 Rankine. Units that are none of the four keep the Celsius numbers and are
  // refused later by checkUnits.
  switch (units) {
    case kTemperatureDegF: minimum = -40.0, maximum = 257.0; break;
    case kTemperatureKelvins: minimum = 233.15, maximum = 398.15; break;
    case kTemperatureDegR: minimum = 419.67, maximum = 716.67; break;
    default: break;
  }
  // The check does nothing: the range is the sensor's own and needs no comparison, and the
  // device's capability is covered by the measurement bit.
  createSensorChannels(
      inputRules(kAttributeAITemperatureUnits), nQZMHWCF100::kMeasureBuiltInTemperature, task, physicalChannel,
      channelName, kTerminalDefault, minimum, maximum, units,
      {kTemperatureDegC, kTemperatureDegF, kTemperatureKelvins, kTemperatureDegR}, u"",
      [](const tPhysicalChannel&, tStatus2&) {},
      {enumSetting(kAttributeAIMeasurementType, kUsageTemperatureBuiltInSensor)}, channelList, status);
}

namespace {

// Differential transformers: AC excited, their range through the
// sensitivity (mV per volt of excitation per unit of `per`).
void createDifferentialTransformer(const char* entryPoint, uint32_t unitsAttribute, uint32_t sensitivityAttribute,
                                   uint32_t sensitivityUnitsAttribute, int32_t usage, std::vector<int32_t> allowedUnits,
                                   std::vector<int32_t> allowedSensitivityUnits,
                                   const std::function<double(double)>& perUnit, tTask* task,
                                   const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                                   double maximum, int32_t units, double sensitivity, int32_t sensitivityUnits,
                                   int32_t excitationSource, double excitationValue, double excitationFrequency,
                                   int32_t wireMode, const tWideString& customScaleName,
                                   tVector<tWideString>& channelList, tStatus2& status) {
  // Serves linear and rotary transformers alike. What differs, the attributes, the accepted units
  // and the conversion `perUnit`, comes in as arguments.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("sensitivity", sensitivity).number("sensitivityUnits", sensitivityUnits)
      .number("excitationSource", excitationSource).number("excitationValue", excitationValue)
      .number("excitationFrequency", excitationFrequency).number("wireMode", wireMode)
      .text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(unitsAttribute);
  // Asks for AC excitation, which is a capability of its own; a device with bridge excitation does
  // not pass on that account.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureACExcitation, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum,
      units, std::move(allowedUnits), customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // Stops at the first failing check, in the order sensitivity, excitation, wire mode. The
        // product below thus works with values that are known to be good.
        if (!checkSensitivity(p, sensitivityUnitsAttribute, sensitivityUnits, allowedSensitivityUnits,
                              sensitivityAttribute, sensitivity, s) ||
            !checkExcitation(p, excitationSource, excitationValue, false, false, s) ||
            !checkEnumeration(p.name, kAttributeACExcitWireMode, wireMode, {kACExcit4Wire, kACExcit5Wire, kACExcit6Wire},
                              s))
          return;
        // The simulated AC excitation runs from 50 Hz to 30 kHz.
        if (!(excitationFrequency >= 50.0 && excitationFrequency <= 30000.0))
          return (void)refuseValue(p.name, kAttributeExcitationFrequency, excitationFrequency, s);
        // With 50 mV per volt per millimeter and 3 V of excitation, each millimeter gives 0.15 V,
        // so a range up to 10 mm needs 1.5 V at the input.
        double voltsPerUnit = sensitivity * 1e-3 * excitationValue;
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges,
                         [&](double v) { return perUnit(v) * voltsPerUnit; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, usage), realSetting(sensitivityAttribute, sensitivity),
       enumSetting(sensitivityUnitsAttribute, sensitivityUnits), enumSetting(kAttributeExcitationSource, excitationSource),
       realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeExcitationFrequency, excitationFrequency),
       enumSetting(kAttributeACExcitWireMode, wireMode)},
      channelList, status);
}

}  // namespace

void MAPICreateAIPosLVDTChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tLengthUnits units, double sensitivity,
                             tLVDTSensitivityUnits sensitivityUnits, tExcitationSource excitationSource,
                             double excitationValue, double excitationFrequency, tACExcitWireMode wireMode,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Millimeters, or thousandths of an inch.
  auto perUnit = [&](double v) {
    // The channel's length unit and the unit inside the sensitivity are independent. Millimeters
    // serve as the common step, so all combinations are covered.
    double mm = inMillimeters(units, v);
    // One inch is 25.4 mm and gives 1000 thousandths. Sensitivity units outside the two accepted
    // ones would be treated as millimeters, but they are refused before this is called.
    return sensitivityUnits == kLVDTMillivoltsPerVoltPerMilliInch ? mm / (kMetersPerInch * 1000.0) * 1000.0 : mm;
  };
  createDifferentialTransformer("MAPICreateAIPosLVDTChan", kAttributeLVDTUnits, kAttributeLVDTSensitivity, kAttributeLVDTSensitivityUnits,
                                kUsagePositionLVDT, {kLengthUnitsMeters, kLengthUnitsInches},
                                {kLVDTMillivoltsPerVoltPerMillimeter, kLVDTMillivoltsPerVoltPerMilliInch}, perUnit, task,
                                physicalChannel, channelName, minimum, maximum, units, sensitivity, sensitivityUnits,
                                excitationSource, excitationValue, excitationFrequency, wireMode, customScaleName,
                                channelList, status);
}

void MAPICreateAIPosRVDTChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tAngleUnits units, double sensitivity,
                             tRVDTSensitivityUnits sensitivityUnits, tExcitationSource excitationSource,
                             double excitationValue, double excitationFrequency, tACExcitWireMode wireMode,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  constexpr double kDegreesPerRadian = 57.29577951308232;
  auto perUnit = [&](double v) {
    // Degrees are the common step here, as millimeters are for the linear form. A range in radians
    // with a sensitivity per radian is converted there and back, which leaves the value unchanged
    // apart from rounding.
    double degrees = units == kAngleUnitsRadians ? v * kDegreesPerRadian : v;
    return sensitivityUnits == kRVDTMillivoltsPerVoltPerRadian ? degrees / kDegreesPerRadian : degrees;
  };
  createDifferentialTransformer("MAPICreateAIPosRVDTChan", kAttributeRVDTUnits, kAttributeRVDTSensitivity, kAttributeRVDTSensitivityUnits,
                                kUsagePositionRVDT, {kAngleUnitsDegrees, kAngleUnitsRadians},
                                {kRVDTMillivoltsPerVoltPerDegree, kRVDTMillivoltsPerVoltPerRadian}, perUnit, task,
                                physicalChannel, channelName, minimum, maximum, units, sensitivity, sensitivityUnits,
                                excitationSource, excitationValue, excitationFrequency, wireMode, customScaleName,
                                channelList, status);
}

void MAPICreateAIPosEddyCurrProxProbeChan(tTask* task, const tWideString& physicalChannel,
                                          const tWideString& channelName, double minimum, double maximum,
                                          tLengthUnits units, double sensitivity,
                                          tEddyCurrentProxProbeSensitivityUnits sensitivityUnits,
                                          const tWideString& customScaleName, tVector<tWideString>& channelList,
                                          tStatus2& status) {
  tCallLogEntry("MAPICreateAIPosEddyCurrProxProbeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("sensitivityUnits", int32_t(sensitivityUnits)).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeEddyUnits);
  // A probe gives a voltage of its own: any analog input reads it.
  createSensorChannels(
      rules, 0, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      {kLengthUnitsMeters, kLengthUnitsInches}, customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // Must pass before `volts` is used, since that function multiplies by the sensitivity and
        // chooses its unit by sensitivityUnits.
        if (!checkSensitivity(p, kAttributeEddySensitivityUnits, sensitivityUnits, {kEddyMillivoltsPerMillimeter, kEddyMillivoltsPerMil}, kAttributeEddySensitivity, sensitivity, s)) return;
        auto volts = [&](double v) {
          double mm = inMillimeters(units, v);
          // With 200 mV per thousandth of an inch, a distance of 1.27 mm is 50 thousandths and
          // gives 10 V.
          double per = sensitivityUnits == kEddyMillivoltsPerMil ? mm / (kMetersPerInch * 1000.0) * 1000.0 : mm;
          return per * sensitivity * 1e-3;
        };
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, volts, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsagePositionEddyCurrentProbe),
       realSetting(kAttributeEddySensitivity, sensitivity), enumSetting(kAttributeEddySensitivityUnits, sensitivityUnits)},
      channelList, status);
}

namespace {

// IEPE sensors: a current excitation the device gives (or none, for a
// sensor powered otherwise), the range through the sensitivity in volts
// per unit of the kind (`volts`).
void createIEPEChannels(const char* entryPoint, uint32_t unitsAttribute, uint32_t sensitivityAttribute, uint32_t sensitivityUnitsAttribute,
                        int32_t usage, std::vector<int32_t> allowedUnits, std::vector<int32_t> allowedSensitivityUnits,
                        const std::function<double(double)>& volts, tTask* task, const tWideString& physicalChannel,
                        const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                        int32_t units, double sensitivity, int32_t sensitivityUnits, int32_t excitationSource,
                        double excitationValue, const tWideString& customScaleName, tVector<tWideString>& channelList,
                        tStatus2& status, const tChannelSettings& extra = {}) {
  // A null entry point means the caller has written the log entry itself.
  // MAPICreateAIMicrophoneChan does so, because its parameters differ from those listed here.
  if (entryPoint)
    tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
        .text("channelName", channelName).number("terminalConfig", terminalConfig).number("minimum", minimum)
        .number("maximum", maximum).number("units", units).number("sensitivity", sensitivity)
        .number("sensitivityUnits", sensitivityUnits).number("excitationSource", excitationSource)
        .number("excitationValue", excitationValue).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(unitsAttribute);
  tChannelSettings settings = extra;
  // The common settings go in front of the extras of the caller.
  settings.insert(settings.begin(), {enumSetting(kAttributeAIMeasurementType, usage),
                            realSetting(sensitivityAttribute, sensitivity),
                            enumSetting(kAttributeExcitationSource, excitationSource),
                            realSetting(kAttributeExcitationValue, excitationValue)});
  // Attribute 0 stands for a sensitivity with fixed units. There is nothing to store then, and
  // checkSensitivity skips the units by the same sign.
  if (sensitivityUnitsAttribute) settings.push_back(enumSetting(sensitivityUnitsAttribute, sensitivityUnits));
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureIEPE, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      std::move(allowedUnits), customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // Sensitivity first, then excitation, then the range, which depends on the sensitivity
        // through `volts`.
        if (!checkSensitivity(p, sensitivityUnitsAttribute, sensitivityUnits, allowedSensitivityUnits,
                              sensitivityAttribute, sensitivity, s))
          return;
        // Of the sensor kinds here, this one uses a current and accepts kExcitationNone. The
        // excitation does not enter the range, as the sensitivity is in plain volts per unit.
        if (!checkExcitation(p, excitationSource, excitationValue, true, true, s)) return;
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, volts, s);
      },
      settings, channelList, status);
}

}  // namespace

void MAPICreateAIAccelChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tAccelUnits units,
                           double sensitivity, tAccelSensitivityUnits sensitivityUnits,
                           tExcitationSource excitationSource, double excitationValue,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Computed before the sensitivity has been checked. A bad value does no harm, because
  // createIEPEChannels refuses it before the function using this factor is called.
  double voltsPerG = sensitivity * (sensitivityUnits == kAccelVoltsPerG ? 1.0 : 1e-3);
  // With 100 mV per g and a range of 49.03325 m/s^2, the value is 5 g and the signal 0.5 V.
  createIEPEChannels("MAPICreateAIAccelChan", kAttributeAccelUnits, kAttributeAccelSensitivity, kAttributeAccelSensitivityUnits, kUsageAccel,
                     {kAccelUnitsG, kAccelUnitsMetersPerSecondSquared, kAccelUnitsInchesPerSecondSquared},
                     {kAccelMillivoltsPerG, kAccelVoltsPerG}, [&](double a) { return inG(units, a) * voltsPerG; }, task,
                     physicalChannel, channelName, terminalConfig, minimum, maximum, units, sensitivity,
                     sensitivityUnits, excitationSource, excitationValue, customScaleName, channelList, status);
}

void MAPICreateAIVelocityIEPEChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                  tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                  tVelocityUnits units, double sensitivity,
                                  tVelocityIEPESensorSensitivityUnits sensitivityUnits,
                                  tExcitationSource excitationSource, double excitationValue,
                                  const tWideString& customScaleName, tVector<tWideString>& channelList,
                                  tStatus2& status) {
  auto volts = [&](double v) {
    // Velocities go through millimeters per second: 1 m/s gives 1000 and 1 inch per second gives
    // 25.4.
    double mmPerSecond = units == kVelocityInchesPerSecond ? v * kMetersPerInch * 1000.0 : v * 1000.0;
    double per = sensitivityUnits == kVelocityMillivoltsPerInchPerSecond ? mmPerSecond / (kMetersPerInch * 1000.0)
                                                                         : mmPerSecond;
    // With 4 mV per mm/s, a range end of 0.5 m/s gives 500 * 4 * 0.001 = 2 V.
    return per * sensitivity * 1e-3;
  };
  createIEPEChannels("MAPICreateAIVelocityIEPEChan", kAttributeVelocityUnits, kAttributeVelocitySensitivity, kAttributeVelocitySensitivityUnits,
                     kUsageVelocityIEPE, {kVelocityMetersPerSecond, kVelocityInchesPerSecond},
                     {kVelocityMillivoltsPerMillimeterPerSecond, kVelocityMillivoltsPerInchPerSecond}, volts, task,
                     physicalChannel, channelName, terminalConfig, minimum, maximum, units, sensitivity,
                     sensitivityUnits, excitationSource, excitationValue, customScaleName, channelList, status);
}

void MAPICreateAIForceIEPEChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                               tTerminalConfiguration terminalConfig, double minimum, double maximum, tForceUnits units,
                               double sensitivity, tForceIEPESensorSensitivityUnits sensitivityUnits,
                               tExcitationSource excitationSource, double excitationValue,
                               const tWideString& customScaleName, tVector<tWideString>& channelList,
                               tStatus2& status) {
  auto volts = [&](double v) {
    // The channel's unit and the sensitivity's unit are chosen separately, so the value goes to
    // newtons first and to pounds only if the sensitivity asks for them.
    double newtons = units == kForceUnitsPounds ? v * kNewtonsPerPound : v;
    double per = sensitivityUnits == kForceIEPEMillivoltsPerPound ? newtons / kNewtonsPerPound : newtons;
    // With 10 mV per pound and a range end of 100 pounds, the conversions cancel and the signal is
    // 1 V.
    return per * sensitivity * 1e-3;
  };
  createIEPEChannels("MAPICreateAIForceIEPEChan", kAttributeForceUnits, kAttributeForceIEPESensitivity, kAttributeForceIEPESensitivityUnits,
                     kUsageForceIEPE, {kForceUnitsNewtons, kForceUnitsPounds},
                     {kForceIEPEMillivoltsPerNewton, kForceIEPEMillivoltsPerPound}, volts, task, physicalChannel,
                     channelName, terminalConfig, minimum, maximum, units, sensitivity, sensitivityUnits,
                     excitationSource, excitationValue, customScaleName, channelList, status);
}

void MAPICreateAIMicrophoneChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                tTerminalConfiguration terminalConfig, tSoundPressureUnits units, double sensitivity,
                                double maxSoundPressureLevel, tExcitationSource excitationSource,
                                double excitationValue, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIMicrophoneChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig))
      .number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("maxSoundPressureLevel", maxSoundPressureLevel).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).text("customScaleName", customScaleName);
  // Needed here because the sound level is checked before the shared builder, whose own test of
  // the status would come too late.
  if (status.isFatal()) return;
  // The peak pressure of the largest level, in pascals (levels are of the
  // RMS pressure against 20 uPa).
  if (!(maxSoundPressureLevel > 0.0 && maxSoundPressureLevel < 300.0)) {
    // A bad level is reported with the physical channel list as context, since no single channel
    // has been looked up yet. The negated test sends NaN here as well.
    tErrorReport().context(physicalChannel).property(kAttributeMaxSoundPressureLevel)
        .number(nQZMDBG100::kReportKeyAttributeValue, maxSoundPressureLevel)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    return;
  }
  // For 120 dB the RMS pressure is 20e-6 * 10^6 = 20 Pa and the peak about 28.28 Pa. The factor
  // sqrt(2) is the ratio of peak to RMS for a sine.
  double peak = 20e-6 * std::pow(10.0, maxSoundPressureLevel / 20.0) * std::sqrt(2.0);
  // The range is symmetric and derived from the level, as the caller gives none. With 50 mV per
  // Pa, 28.28 Pa need about 1.41 V. Null and the zeros say that the log entry is written and that
  // the sensitivity has fixed units.
  createIEPEChannels(nullptr, kAttributeSoundPressureUnits, kAttributeMicrophoneSensitivity, 0, kUsageSoundPressure,
                     {kSoundPressurePascals}, {}, [&](double pa) { return pa * sensitivity * 1e-3; }, task,
                     physicalChannel, channelName, terminalConfig, -peak, peak, units, sensitivity, 0,
                     excitationSource, excitationValue, customScaleName, channelList, status,
                     {realSetting(kAttributeMaxSoundPressureLevel, maxSoundPressureLevel)});
}

// --- Outputs ---

void MAPICreateAOCurrentChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tCurrentUnits units, const tWideString& customScaleName,
                             tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAOCurrentChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).text("customScaleName", customScaleName);
  const tKindRules rules = outputRules(kAttributeAOCurrentUnits);
  createSensorChannels(
      rules, 0, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units, {kCurrentUnitsAmps},
      customScaleName,
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // An output channel does not tell whether its device can source current. A device without
        // current ranges is refused as the wrong kind of channel, and not with a range error.
        if (p.device->analogOutputCurrentRanges.empty()) return (void)refuseKind(p, s);
        // The range is in amps on both sides, so the signal is the value itself.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogOutputCurrentRanges, [](double a) { return a; }, s);
      },
      {enumSetting(kAttributeAOOutputType, kUsageCurrent)}, channelList, status);
}

void MAPICreateAOFuncGenChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tFuncGenType type, double frequency, double amplitude, double offset,
                             tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAOFuncGenChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("type", int32_t(type)).number("frequency", frequency)
      .number("amplitude", amplitude).number("offset", offset);
  const tKindRules rules = outputRules(kAttributeAOVoltageUnits);
  // The range follows from the waveform: an amplitude of 5 around an offset of 2 gives -3 to 7 V.
  // The absolute value keeps the ends in order even for a negative amplitude, which is refused
  // further down with its own error.
  const double low = offset - std::fabs(amplitude), high = offset + std::fabs(amplitude);
  createSensorChannels(
      rules, 0, task, physicalChannel, channelName, kTerminalDefault, low, high, kVoltageUnitsVolts,
      {kVoltageUnitsVolts}, u"",
      [&](const tPhysicalChannel& p, tStatus2& s) {
        // A maximum frequency of 0 marks a device without a function generator. The negated form
        // also treats NaN as having none.
        if (!(p.device->functionGeneratorMaximumFrequency > 0.0)) return (void)refuseKind(p, s);
        if (!checkEnumeration(p.name, kAttributeFuncGenType, type,
                              {kFuncGenSine, kFuncGenTriangle, kFuncGenSquare, kFuncGenSawtooth}, s))
          return;
        // The upper limit is that of the individual device and may be reached exactly, while 0 Hz
        // is refused.
        if (!(frequency > 0.0 && frequency <= p.device->functionGeneratorMaximumFrequency))
          return tErrorReport().context(p.name).property(kAttributeFuncGenFrequency).number(kReportKeyMinimum, 0.0)
              .number(kReportKeyMaximum, p.device->functionGeneratorMaximumFrequency)
              .raise(s, kErrorRangeNotSupported, kFile, __LINE__);
        if (!(amplitude > 0.0 && finite(amplitude))) return (void)refuseValue(p.name, kAttributeFuncGenAmplitude, amplitude, s);
        if (!finite(offset)) return (void)refuseValue(p.name, kAttributeFuncGenOffset, offset, s);
        // The caller gave no range, so an error about the minimum or maximum would refer to values
        // it does not know. These rules replace them: a low end outside is blamed on the offset,
        // and a high end on the amplitude.
        const tKindRules signal{kChannelAnalogOutput, nQZMHWCF100::kPhysicalAnalogOutput, kAttributeFuncGenOffset,
                                kAttributeFuncGenAmplitude, kAttributeAOTerminalConfiguration, 0, 0};
        checkSignalRange(signal, p, low, high, p.device->analogOutputRanges, [](double v) { return v; }, s);
      },
      {enumSetting(kAttributeAOOutputType, kUsageFuncGen), enumSetting(kAttributeFuncGenType, type),
       realSetting(kAttributeFuncGenFrequency, frequency), realSetting(kAttributeFuncGenAmplitude, amplitude),
       realSetting(kAttributeFuncGenOffset, offset)},
      channelList, status);
}

// --- Any kind ---

void MAPICreateChannel(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                       int32_t usageType, tChannelType channelType, tLineGrouping lineGrouping,
                       const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Takes the channel name before the physical channel, the reverse of the other creators. Both
  // are strings, so exchanged arguments compile. Branches that call another public creator write a
  // second log entry through it.
  tCallLogEntry("MAPICreateChannel").task("task", task).text("channelName", channelName)
      .text("physicalChannel", physicalChannel).number("usageType", usageType)
      .number("channelType", int32_t(channelType)).number("lineGrouping", int32_t(lineGrouping))
      .text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  // Used when the channel type is known but the usage is not offered for it. The attribute differs
  // by direction, so the caller passes it.
  auto refuseUsage = [&](uint32_t attribute) {
    tErrorReport().context(physicalChannel).property(attribute).offendingValue(attribute, usageType)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  };
  // The kinds that need nothing but a physical channel, at the widest range
  // of the simulated devices.
  auto voltage = [&](const tKindRules& rules, uint32_t usageAttribute) {
    // Goes straight to createAnalogChannels, so no second log entry is written. If a scale is
    // named, the units become the custom scale value, and the call is answered by the scale error
    // in checkUnitsAndScale.
    createAnalogChannels(rules, task, physicalChannel, channelName, kTerminalDefault, -10.0, 10.0,
                         customScaleName.empty() ? kVoltageUnitsVolts : kUnitsFromCustomScale, 1.0, customScaleName,
                         channelList, status, {enumSetting(usageAttribute, kUsageVoltage)});
  };
  switch (channelType) {
    case kChannelTypeAI:
      // `return` on a void call ends the switch branch in one statement. Usages that need more
      // than a physical channel, such as a shunt or an excitation, are not offered here.
      if (usageType == kUsageVoltage) return voltage(kAIVoltage, kAttributeAIMeasurementType);
      if (usageType == kUsageTemperatureBuiltInSensor)
        return MAPICreateAITempBuiltInSensorChan(task, physicalChannel, channelName, kTemperatureDegC, channelList,
                                                 status);
      return refuseUsage(kAttributeAIMeasurementType);
    case kChannelTypeAO:
      if (usageType == kUsageVoltage) return voltage(kAOVoltage, kAttributeAOOutputType);
      // The current output gets a range of 0 to 0.02 A. The device's current ranges still have to
      // cover it, as the called creator checks them.
      if (usageType == kUsageCurrent)
        return MAPICreateAOCurrentChan(task, physicalChannel, channelName, 0.0, 0.02,
                                       customScaleName.empty() ? kCurrentUnitsAmps : tCurrentUnits(kUnitsFromCustomScale),
                                       customScaleName, channelList, status);
      return refuseUsage(kAttributeAOOutputType);
    case kChannelTypeDI:
    case kChannelTypeDO: {
      // Digital channels have no scale: one named cannot be theirs.
      if (!customScaleName.empty())
        return tErrorReport().context(customScaleName).property(kAttributeCustomScaleName)
            .raise(status, kErrorScaleNotFound, kFile, __LINE__);
      // From here on inputs and outputs differ only in the function called. The creators share one
      // signature, so the conditional can pick between them before the call.
      bool input = channelType == kChannelTypeDI;
      if (lineGrouping == kLineGroupingPerLine)
        return (input ? MAPICreateDILineChan : MAPICreateDOLineChan)(task, physicalChannel, channelName, channelList,
                                                                     status);
      // Any grouping other than kLineGroupingPerLine ends here and makes one channel for all
      // lines; an unknown value is not refused.
      return (input ? MAPICreateDIPortChan : MAPICreateDOPortChan)(task, physicalChannel, channelName, channelList,
                                                                   status);
    }
    default:
      // Counter and power channels are made by creators of their own.
      tErrorReport().context(physicalChannel).property(kAttributeChannelType)
          .offendingValue(kAttributeChannelType, channelType)
          .allowedValues(kAttributeChannelType, {kChannelTypeAI, kChannelTypeAO, kChannelTypeDI, kChannelTypeDO})
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  }
}

}  // namespace nQZMSAI100
