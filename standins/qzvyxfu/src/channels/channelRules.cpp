// The rules and frames that every channel creator shares.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "channels/channelRules.h"
#include "channels/customScales.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {
namespace nChannelRules {

using namespace nQZVYXA100;

namespace {

// The terminal configuration's bit of the hardware configuration; 0 for a
// value that is none.
uint32_t terminalBit(int32_t value) {
  // Zero survives no mask, so an unknown value fails the `& offered` test of
  // checkTerminalConfiguration and needs no check of its own.
  switch (value) {
    case nQZVYXA100::kTerminalRSE: return nQZMHWCF100::kTerminalReferencedSingleEnded;
    case nQZVYXA100::kTerminalNRSE: return nQZMHWCF100::kTerminalNonReferencedSingleEnded;
    case nQZVYXA100::kTerminalDifferential: return nQZMHWCF100::kTerminalDifferential;
    case nQZVYXA100::kTerminalPseudoDifferential: return nQZMHWCF100::kTerminalPseudoDifferential;
    default: return 0;
  }
}

}  // namespace

void checkTerminalConfiguration(const tKindRules& rules, const tPhysicalChannel& physical, int32_t value,
                                tStatus2& status) {
  // The default is accepted without asking the device, and analogChannel stores it unresolved in
  // the channel.
  if (value == nQZVYXA100::kTerminalDefault) return;
  // Outputs are referenced to ground; inputs take what the device offers.
  uint32_t offered = rules.kind == kChannelAnalogInput ? physical.device->terminalConfigurations
                                                       : uint32_t(nQZMHWCF100::kTerminalReferencedSingleEnded);
  // Each configuration is one bit of the mask. With referenced single-ended and differential
  // offered, a non-referenced request gives 0 here and is refused, and the report lists the two
  // offered ones.
  if (terminalBit(value) & offered) return;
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
  if (!(minimum < maximum))  // NaN as well
    return tErrorReport()
        .context(physical.name)
        .property(rules.minimumAttribute)
        .number(kReportKeyMinimum, minimum)
        .number(kReportKeyMaximum, maximum)
        .raise(status, kErrorInvalidRange, kFile, __LINE__);
  // A kind other than analog input is measured against the device's output ranges.
  const std::vector<nQZMHWCF100::tRange>& ranges =
      rules.kind == kChannelAnalogInput ? physical.device->analogInputRanges : physical.device->analogOutputRanges;
  // Starting from reversed infinities lets the first range set both limits. A device without
  // ranges keeps them reversed, so no request fits and the channel is refused. Several ranges
  // merge into one span: -5 to 5 and -10 to 10 give -10 to 10.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const nQZMHWCF100::tRange& range : ranges) {
    lowest = std::min(lowest, range.minimum);
    highest = std::max(highest, range.maximum);
  }
  // Brings the device's limits into the channel's units. With -10 to 10 V and a shunt of 250 ohms,
  // the channel may ask for -0.04 to 0.04 A. `volts` must be above zero, or the limits would swap
  // or become infinite; createAnalogChannels calls this only then.
  lowest /= volts;
  highest /= volts;
  if (minimum >= lowest && maximum <= highest) return;
  // When both ends are outside, the minimum is the one named. The limits reported are the divided
  // ones, in the units the caller used.
  tErrorReport()
      .context(physical.name)
      .property(minimum < lowest ? rules.minimumAttribute : rules.maximumAttribute)
      .number(kReportKeyMinimum, lowest)
      .number(kReportKeyMaximum, highest)
      .raise(status, kErrorRangeNotSupported, kFile, __LINE__);
}

namespace {

// Units: the kind's own, or those of a custom scale.
void checkUnitsAndScale(const tKindRules& rules, const tWideString& context, int32_t units, tStatus2& status) {
  if (units != rules.units && units != nQZVYXA100::kUnitsFromCustomScale)
    return tErrorReport()
        .context(context)
        .property(rules.unitsAttribute)
        .offendingValue(rules.unitsAttribute, units)
        .allowedValues(rules.unitsAttribute, {rules.units, nQZVYXA100::kUnitsFromCustomScale})
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
}

}  // namespace

// Null has two meanings: the lookup failed, or no scale was asked for. The creators below call
// this only when the units or a name ask for a scale, so they can take null as a reason to stop. A
// name given with the kind's own units is looked up too, which is how an unknown name gets
// reported.
std::shared_ptr<const tCustomScale> channelScale(tTask* task, const tWideString& context, int32_t units,
                                                 const tWideString& scale, uint32_t scaleAttribute,
                                                 tStatus2& status) {
  if (status.isFatal() || (units != nQZVYXA100::kUnitsFromCustomScale && scale.empty())) return nullptr;
  // Units from a custom scale without a name have nothing to look up. The comma raises the error
  // first and then yields the null to return.
  if (scale.empty())
    return tErrorReport().context(context).property(scaleAttribute).raise(status, kErrorScaleNotFound, kFile,
                                                                          __LINE__),
           nullptr;
  // Declared outside the block because it must outlive the task use, which ends at the closing
  // brace, before the scale is looked up.
  tLocation fallback;
  {
    tTaskUse use(task, status);
    if (!use) return nullptr;
    if (!parseLocation(use.model().location(), fallback, status)) return nullptr;
  }
  std::optional<tCustomScale> found = findCustomScale(scale, fallback, scaleAttribute, status);
  if (!found) return nullptr;
  return std::make_shared<const tCustomScale>(std::move(*found));
}

namespace {

// An analog channel of the kind on a physical channel, before its attributes.
tChannel analogChannel(const tKindRules& rules, const tPhysicalChannel& physical, const tWideString& name,
                       double minimum, double maximum, int32_t terminalConfig, int32_t units,
                       const tWideString& customScaleName, const std::shared_ptr<const tCustomScale>& scale,
                       double preScaledMinimum, double preScaledMaximum) {
  // The fields must be complete here, since addToTask derives the common attributes from them.
  // `minimum` and `maximum` stay in the channel's units; the pre-scaled pair is the same range on
  // the device's side, equal to it when no scale applies.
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
  channel.scale = scale;
  channel.preScaledMinimum = preScaledMinimum;
  channel.preScaledMaximum = preScaledMaximum;
  return channel;
}

// The frame of analog channel creation: each physical channel of the kind,
// on a device that can `measurement` (0: any), with a terminal
// configuration it offers; `check(physical, name, status)` then checks
// what the kind asks of it. All channels are made, with the kind's
// `settings` in their attributes, or none.
void createChannelsOf(const tKindRules& rules, uint32_t measurement, tTask* task, const tWideString& physicalChannel,
                      const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                      int32_t units, const tWideString& customScaleName,
                      const std::function<void(const tPhysicalChannel&, const tWideString&, tStatus2&)>& check,
                      const tChannelSettings& settings, tVector<tWideString>& channelList, tStatus2& status,
                      const std::shared_ptr<const tCustomScale>& scale = nullptr, double preScaledMinimum = 0.0,
                      double preScaledMaximum = 0.0) {
  if (status.isFatal()) return;
  // Comes before any use of the task, as the pointer is the caller's and may belong to no live
  // task.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // The vectors and strings below can throw when memory runs out. A `return` inside leaves just
  // the lambda, so failures travel out in `status`.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, rules.physicalKind, physical, status)) return;
    // All bits of `measurement` must be present: a kind that needs 6 is refused by a device that
    // has 2. With 0 the test cannot fail. The cast drops refuseKind's result, because this lambda
    // returns nothing.
    for (const tPhysicalChannel& p : physical)
      if ((p.device->analogInputMeasurements & measurement) != measurement) return (void)refuseKind(p, status);
    std::vector<tWideString> defaults, names;
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;
    std::vector<tChannel> channels;
    // Stops after the first channel that fails. That channel is still pushed, but the fatal status
    // keeps the whole vector from the task below.
    for (size_t i = 0; i < physical.size() && status.isNotFatal(); ++i) {
      checkTerminalConfiguration(rules, physical[i], terminalConfig, status);
      if (status.isNotFatal()) check(physical[i], names[i], status);
      channels.push_back(
          analogChannel(rules, physical[i], names[i], minimum, maximum, terminalConfig, units, customScaleName, scale,
                        preScaledMinimum, preScaledMaximum));
    }
    // The single point where the task changes, reached once all channels have passed, so a bad
    // third channel does not leave the first two behind.
    if (status.isNotFatal()) addToTask(task, channels, channelList, status, settings, rules.unitsAttribute);
  });
}

}  // namespace

// True only for one of the kind's own units with no scale named. The custom scale's units are
// added to the list so that they pass the enumeration test and are then answered with
// kErrorScaleNotFound rather than as unsupported units. A scale named beside the kind's own units
// gets the same error.
bool checkUnits(const tWideString& context, uint32_t attribute, int32_t units, std::vector<int32_t> allowed,
                const tWideString& scale, tStatus2& status, uint32_t scaleAttribute) {
  allowed.push_back(kUnitsFromCustomScale);
  if (!checkEnumeration(context, attribute, units, std::move(allowed), status)) return false;
  if (scale.empty() && units != kUnitsFromCustomScale) return true;
  return tErrorReport().context(scale.empty() ? context : tWideText(scale)).property(scaleAttribute)
             .raise(status, kErrorScaleNotFound, kFile, __LINE__), false;
}

// Inches are brought to metres before the division by gravity, so 19.6133 m/s² gives 2. Units
// without a case are taken to be g already and come back unchanged, so the caller must have
// checked them.
double inG(int32_t units, double value) {
  switch (units) {
    case kAccelUnitsMetersPerSecondSquared: return value / kStandardGravity;
    case kAccelUnitsInchesPerSecondSquared: return value * kMetersPerInch / kStandardGravity;
    default: return value;
  }
}

// The result is false in all cases, so a caller can refuse and return in one statement.
bool refuseKind(const tPhysicalChannel& physical, tStatus2& status) {
  return tErrorReport().context(physical.name).property(kAttributePhysicalChannel)
             .raise(status, kErrorPhysicalChannelKind, kFile, __LINE__), false;
}

// The physical channels of a list, looked up; each must be of `kind`.
bool physicalChannelsOf(const tWideString& list, nQZMHWCF100::tPhysicalChannelKind kind,
                        std::vector<tPhysicalChannel>& found, tStatus2& status) {
  // The kind is tested before the move, because the refusal still needs the channel's name.
  // `found` is appended to and keeps the channels accepted before a refusal, so its content counts
  // only when the result is true.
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
  // The given text may join several names or numbered ranges, so it is parsed before it is
  // counted.
  tVector<tWideString> parsed;
  parseColonSyntaxStringToVectorW(given, parsed, status);
  if (status.isFatal()) return false;
  if (parsed.empty()) {
    names = defaults;
    return true;
  }
  // The counts must match exactly, as names are paired with physical channels by position: two
  // names for three channels are refused, not filled up with defaults.
  if (parsed.size() != defaults.size())
    return tErrorReport().context(given).property(kAttributeChannelName)
               .number(nQZMDBG100::kReportKeyNameCount, uint64_t(parsed.size()))
               .raise(status, kErrorChannelNameCount, kFile, __LINE__), false;
  names.assign(parsed.begin(), parsed.end());
  return true;
}

// Works in an order that keeps failures from leaving half a result: all attributes are made first,
// then room for the names is reserved, then the channels go into the task together, and the names
// are appended last. Names already in `channelList` stay.
void addToTask(tTask* task, std::vector<tChannel>& channels, tVector<tWideString>& channelList, tStatus2& status,
               const tChannelSettings& settings, uint32_t unitsAttribute,
               const std::vector<tChannelSettings>* perChannel) {
  tTaskUse use(task, status);
  if (!use) return;
  for (size_t i = 0; i < channels.size(); ++i) {
    tChannel& channel = channels[i];
    // Built anew for each channel, since the common settings hold its own name and physical
    // channel. The kind's shared settings follow, then those for this channel alone.
    tChannelSettings all = commonChannelSettings(channel, unitsAttribute);
    all.insert(all.end(), settings.begin(), settings.end());
    // `perChannel` may be null or shorter than `channels`; a channel past its end gets the common
    // and shared settings alone.
    if (perChannel && i < perChannel->size()) all.insert(all.end(), (*perChannel)[i].begin(), (*perChannel)[i].end());
    channel.attributes = makeChannelAttributes(use.model().taskAttributes(), all, status);
    // A failure at a later channel returns before addChannels, so the earlier ones do not reach
    // the task either.
    if (status.isFatal()) return;
  }
  // Room for the names first: once the channels are in the task, their
  // names must reach the list.
  if (!channelList.reserve(channelList.size() + channels.size()))
    return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  use.model().addChannels(channels, status);
  if (status.isFatal()) return;
  // Reads the names back out of `channels`, so addChannels must leave them in place.
  for (const tChannel& channel : channels) channelList.push_back(channel.name);
  if (channelList.allocationFailed()) setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

void createAnalogChannels(const tKindRules& rules, tTask* task, const tWideString& physicalChannel,
                          const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                          int32_t units, double volts, const tWideString& customScaleName,
                          tVector<tWideString>& channelList, tStatus2& status, const tChannelSettings& settings,
                          const std::function<void(const tPhysicalChannel&, tStatus2&)>& deviceCheck) {
  if (status.isFatal()) return;
  // createChannelsOf tests this again, but channelScale below uses the task before that.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // A scaled channel's range is in scaled units; the device sees the range
  // the reverse scale gives.
  std::shared_ptr<const tCustomScale> scale;
  // `low` and `high` are the range on the device's side. They keep the caller's numbers unless a
  // scale replaces them.
  double low = minimum, high = maximum;
  const bool scaled = units == nQZVYXA100::kUnitsFromCustomScale;
  // Kinds whose `units` is 0 take no scale. Foreign units are not looked up here even with a scale
  // named; checkUnitsAndScale refuses them later.
  if (rules.units != 0 && (scaled || (units == rules.units && !customScaleName.empty()))) {
    scale = channelScale(task, channelName.empty() ? physicalChannel : channelName, units, customScaleName,
                         kAttributeCustomScaleName, status);
    if (!scale) return;
    if (!scaled) scale = nullptr;  // known, but the channel's own units apply
  }
  // With a scale that doubles the reading, a range of -10 to 10 becomes -5 to 5 at the device.
  // checkRange then judges -5 to 5, while the channel keeps both pairs.
  if (scale) {
    // An empty or reversed range is the range check's to refuse.
    if (minimum < maximum && !preScaledRange(*scale, minimum, maximum, low, high, status)) return;
  }
  createChannelsOf(
      rules, 0, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units, customScaleName,
      [&](const tPhysicalChannel& p, const tWideString& name, tStatus2& s) {
        if (deviceCheck) deviceCheck(p, s);
        // A kind whose range is not a voltage at the device passes `volts` as 0 to skip this
        // check. Its `deviceCheck` is then the place for a range test.
        if (volts > 0.0) checkRange(rules, p, low, high, volts, s);
        if (rules.units != 0) checkUnitsAndScale(rules, name, units, s);
      },
      settings, channelList, status, scale, low, high);
}

void createSensorChannels(const tKindRules& rules, uint32_t measurement, tTask* task,
                          const tWideString& physicalChannel, const tWideString& channelName, int32_t terminalConfig,
                          double minimum, double maximum, int32_t units, std::vector<int32_t> allowedUnits,
                          const tWideString& customScaleName,
                          const std::function<void(const tPhysicalChannel&, double, double, tStatus2&)>& check,
                          const tChannelSettings& settings, tVector<tWideString>& channelList, tStatus2& status) {
  // Unlike createAnalogChannels, this makes no range check of its own. `check` must judge the
  // range and must not be empty, since it is called without a test.
  if (status.isFatal()) return;
  // A sensor input or output takes a custom scale as a voltage does: units
  // from a custom scale need a known scale, one named with the sensor's own
  // units must be known too, and a scaled range is in scaled units, the
  // sensor's (or output's) range the reverse scale of it, which the kind's
  // check sees. An output's writes go back through the reverse scale.
  std::shared_ptr<const tCustomScale> scale;
  double low = minimum, high = maximum;
  const bool scaled = units == nQZVYXA100::kUnitsFromCustomScale;
  // A named scale is looked up whatever the units are. The live-task test is needed only on this
  // path, because without a scale the task is first touched in createChannelsOf, which tests it.
  if (scaled || !customScaleName.empty()) {
    if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
    scale = channelScale(task, channelName.empty() ? physicalChannel : channelName, units, customScaleName,
                         kAttributeCustomScaleName, status);
    if (!scale) return;
    if (!scaled) scale = nullptr;
  }
  // An empty, reversed or NaN range skips the conversion and reaches the kind's `check` as the
  // caller gave it.
  if (scale && minimum < maximum && !preScaledRange(*scale, minimum, maximum, low, high, status)) return;
  allowedUnits.push_back(nQZVYXA100::kUnitsFromCustomScale);
  createChannelsOf(
      rules, measurement, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      customScaleName,
      [&](const tPhysicalChannel& p, const tWideString& name, tStatus2& s) {
        // Units come first, since the kind's check computes with them and could give a misleading
        // range error for units it does not know. The lambda holds references to locals, which is
        // sound because createChannelsOf calls it before returning.
        checkEnumeration(name, rules.unitsAttribute, units, allowedUnits, s);
        if (s.isNotFatal()) check(p, low, high, s);
      },
      settings, channelList, status, scale, low, high);
}
// `allowed` is taken by value so that it can be moved into the report. An earlier fatal status
// gives false without a new error, which lets callers chain checks.
bool checkEnumeration(const tWideString& context, uint32_t attribute, int32_t value, std::vector<int32_t> allowed,
                      tStatus2& status) {
  if (status.isFatal()) return false;
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return true;
  return tErrorReport()
             .context(context)
             .property(attribute)
             .offendingValue(attribute, value)
             .allowedValues(attribute, std::move(allowed))
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

// NaN is the one value that differs from itself, so the first comparison rejects it.
bool finite(double value) { return value == value && value != std::numeric_limits<double>::infinity() &&
                                   value != -std::numeric_limits<double>::infinity(); }

bool refuseValue(const tWideString& context, uint32_t attribute, double value, tStatus2& status) {
  return tErrorReport().context(context).property(attribute).number(nQZMDBG100::kReportKeyAttributeValue, value)
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

bool checkExcitation(const tPhysicalChannel& physical, int32_t source, double value, bool current, bool noneAllowed,
                     tStatus2& status) {
  if (status.isFatal()) return false;
  const std::vector<double>& offered =
      current ? physical.device->excitationCurrents : physical.device->excitationVoltages;
  // An external source is open to all devices, an internal one just to those that list values of
  // the kind asked for, and none when the caller permits it.
  std::vector<int32_t> sources{kExcitationExternal};
  if (!offered.empty()) sources.push_back(kExcitationInternal);
  if (noneAllowed) sources.push_back(kExcitationNone);
  if (!checkEnumeration(physical.name, kAttributeExcitationSource, source, sources, status)) return false;
  // Without excitation the value has no meaning and is not looked at.
  if (source == kExcitationNone) return true;
  // An external supply is not the device's, so a positive finite value is enough and the offered
  // list plays no part.
  if (source == kExcitationExternal) {
    if (value > 0.0 && finite(value)) return true;
    return refuseValue(physical.name, kAttributeExcitationValue, value, status);
  }
  // An internal value must match an offered one, within a relative 1e-9 that absorbs rounding: for
  // 2.5 a difference of 1e-10 passes and 2.50001 is refused. NaN fails the comparison and is
  // refused as well.
  for (double given : offered)
    if (std::fabs(given - value) <= 1e-9 * given) return true;
  return refuseValue(physical.name, kAttributeExcitationValue, value, status);
}

bool checkSensitivity(const tPhysicalChannel& physical, uint32_t unitsAttribute, int32_t units,
                      std::vector<int32_t> allowedUnits, uint32_t sensitivityAttribute, double sensitivity,
                      tStatus2& status) {
  // An attribute of 0 means that the caller has no units to check here, and `allowedUnits` is then
  // ignored.
  if (unitsAttribute && !checkEnumeration(physical.name, unitsAttribute, units, std::move(allowedUnits), status))
    return false;
  // Needed for the path that skipped the units check, and with it that check's own test of the
  // status.
  if (status.isFatal()) return false;
  // Zero, negative, infinite and NaN sensitivities are all refused, so later code can divide by
  // the value.
  if (sensitivity > 0.0 && finite(sensitivity)) return true;
  return refuseValue(physical.name, sensitivityAttribute, sensitivity, status);
}

// A full bridge needs no completion from the device and is accepted everywhere. A device that
// completes half bridges alone takes full and half, and refuses quarter.
bool checkBridge(const tPhysicalChannel& physical, int32_t bridge, bool noneAllowed, tStatus2& status) {
  std::vector<int32_t> allowed{kBridgeFull};
  if (physical.device->bridgeCompletions & nQZMHWCF100::kCompletesHalfBridge) allowed.push_back(kBridgeHalf);
  if (physical.device->bridgeCompletions & nQZMHWCF100::kCompletesQuarterBridge) allowed.push_back(kBridgeQuarter);
  if (noneAllowed) allowed.push_back(kBridgeNone);
  return checkEnumeration(physical.name, kAttributeBridgeConfiguration, bridge, std::move(allowed), status);
}

// `signal` turns a value in the channel's units into what the device measures. Only the two ends
// are converted, so it must rise or fall steadily between them; a falling one works, as both ends
// are held against both limits.
bool checkSignalRange(const tKindRules& rules, const tPhysicalChannel& physical, double minimum, double maximum,
                      const std::vector<nQZMHWCF100::tRange>& ranges, const std::function<double(double)>& signal,
                      tStatus2& status) {
  if (status.isFatal()) return false;
  if (!(minimum < maximum) || !finite(minimum) || !finite(maximum))
    return tErrorReport().context(physical.name).property(rules.minimumAttribute).number(kReportKeyMinimum, minimum)
               .number(kReportKeyMaximum, maximum).raise(status, kErrorInvalidRange, kFile, __LINE__), false;
  // A device without ranges leaves the limits reversed, and no signal is inside.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const nQZMHWCF100::tRange& range : ranges) {
    lowest = std::min(lowest, range.minimum);
    highest = std::max(highest, range.maximum);
  }
  const double low = signal(minimum), high = signal(maximum);
  // The margin absorbs rounding in `signal`: 0.1 * 3 comes out slightly above 0.3 and still fits a
  // limit of 0.3. A NaN signal is never inside.
  auto inside = [&](double v) { return v >= lowest - 1e-12 && v <= highest + 1e-12; };
  if (inside(low) && inside(high)) return true;
  // At 0.002 V per unit and limits of ±0.025 V, a range of -10 to 20 gives -0.02 and 0.04, so the
  // maximum is named. The limits are reported as signals, not converted back to the channel's
  // units.
  return tErrorReport().context(physical.name)
             .property(inside(low) ? rules.maximumAttribute : rules.minimumAttribute)
             .number(kReportKeyMinimum, lowest).number(kReportKeyMaximum, highest)
             .raise(status, kErrorRangeNotSupported, kFile, __LINE__), false;
}

}  // namespace nChannelRules
}  // namespace nQZMSAI100
