// Channel creation: the physical channels, ranges, enumerations, scales and
// names a caller gives are checked against the configured devices, then the
// channels are added to the task all together.
#include <qzvyx/channelApi.h>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/statusCodes.h>

#include "callLog.h"
#include "channelAttributes.h"
#include "taskModel.h"
#include "taskRegistry.h"

namespace nQZMSAI100 {

using nQZMHWCF100::tPhysicalChannel;

namespace {

constexpr const char* kFile = "channels";

// What one kind of channel asks of its physical channels and values.
struct tKindRules {
  // Stored in the channel, and it also decides whether the device's input or output limits apply.
  // `physicalKind` below is what the looked-up physical channels must be.
  tChannelKind kind;
  nQZMHWCF100::tPhysicalChannelKind physicalKind;
  // The attribute identifiers name the property at fault in error reports; `unitsAttribute` is
  // also handed on when the channel's common settings are made.
  uint32_t minimumAttribute;
  uint32_t maximumAttribute;
  uint32_t terminalAttribute;
  uint32_t unitsAttribute;
  // A value of 0 makes createAnalogChannels skip checkUnitsAndScale, so a caller using such rules
  // has to check the units itself.
  int32_t units;  // the kind's own units (besides those of a custom scale)
};

constexpr tKindRules kAIVoltage{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeAIVoltageUnits,
                                nQZVYXA100::kVoltageUnitsVolts};
// Differs from kAIVoltage only in the attribute that holds the units; the limits and terminal
// rules are the same.
constexpr tKindRules kAIVoltageRMS{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                   kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                   kAttributeAIVoltageRMSUnits, nQZVYXA100::kVoltageUnitsVolts};
constexpr tKindRules kAICurrent{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeAICurrentUnits,
                                nQZVYXA100::kCurrentUnitsAmps};
constexpr tKindRules kAICurrentRMS{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                   kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                   kAttributeAICurrentRMSUnits, nQZVYXA100::kCurrentUnitsAmps};
// Units are 0 because temperature has several units of its own; checkTemperatureRange accepts or
// refuses them instead.
constexpr tKindRules kAITemperature{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                     kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                     kAttributeAITemperatureUnits, 0};
constexpr tKindRules kAIResistance{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                   kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeResistanceUnits,
                                   nQZVYXA100::kResistanceUnitsOhms};
constexpr tKindRules kAIFrequency{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                  kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributeFrequencyUnits,
                                  nQZVYXA100::kFrequencyUnitsHertz};
constexpr tKindRules kAOVoltage{kChannelAnalogOutput, nQZMHWCF100::kPhysicalAnalogOutput, kAttributeAOMinimum,
                                kAttributeAOMaximum, kAttributeAOTerminalConfiguration, kAttributeAOVoltageUnits,
                                nQZVYXA100::kVoltageUnitsVolts};

// Looks every physical channel of a list up and hands it to `take`, which
// returns false (after raising) to stop; an empty list or an unknown name is
// an error naming it.
template <class Take>
bool lookUpPhysicalChannels(const tWideString& list, tStatus2& status, Take&& take) {
  // The list is split into single names, which are looked up one by one in order. Channels before
  // a bad name have already been handed to `take` when this returns false, so the caller has to
  // discard what it collected.
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(list, names, status);
  if (status.isFatal()) return false;
  // The comma operator raises the error and then returns false, so refusing and leaving are one
  // statement. The same form is used throughout this file.
  if (names.empty())
    return tErrorReport().context(list).property(kAttributePhysicalChannel)
               .raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__), false;
  for (const tWideString& name : names) {
    tPhysicalChannel physical;
    // The lookup reports into its own status, and just its code is raised again, now together with
    // the name and property the caller can recognise.
    tStatus2 local;
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(name, physical, local))
      return tErrorReport().context(name).property(kAttributePhysicalChannel)
                 .raise(status, local.getCode(), kFile, __LINE__), false;
    if (!take(std::move(physical))) return false;
  }
  return true;
}

// Returns false in every case, so a `take` callback can return its result directly to stop the
// lookup.
bool refuseKind(const tPhysicalChannel& physical, tStatus2& status) {
  return tErrorReport().context(physical.name).property(kAttributePhysicalChannel)
             .raise(status, kErrorPhysicalChannelKind, kFile, __LINE__), false;
}

// The physical channels of a list, looked up; each must be of `kind`.
bool physicalChannelsOf(const tWideString& list, nQZMHWCF100::tPhysicalChannelKind kind,
                        std::vector<tPhysicalChannel>& found, tStatus2& status) {
  // Stops at the first channel of another kind; those found before it are still in `found`, but
  // the false result tells the caller not to use them.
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
  // An empty text keeps the defaults. Otherwise the count must match exactly: for three physical
  // channels, a text that parses to two names is refused with kErrorChannelNameCount, and the
  // report carries the 2.
  tVector<tWideString> parsed;
  parseColonSyntaxStringToVectorW(given, parsed, status);
  if (status.isFatal()) return false;
  if (parsed.empty()) {
    names = defaults;
    return true;
  }
  if (parsed.size() != defaults.size())
    return tErrorReport().context(given).property(kAttributeChannelName)
               .number(nQZMDBG100::kReportKeyNameCount, uint64_t(parsed.size()))
               .raise(status, kErrorChannelNameCount, kFile, __LINE__), false;
  names.assign(parsed.begin(), parsed.end());
  return true;
}

// The terminal configuration's bit of the hardware configuration; 0 for a
// value that is none.
uint32_t terminalBit(int32_t value) {
  // Unknown values map to 0, which shares no bit with an offered mask, so
  // checkTerminalConfiguration refuses them without a separate test.
  switch (value) {
    case nQZVYXA100::kTerminalRSE: return nQZMHWCF100::kTerminalReferencedSingleEnded;
    case nQZVYXA100::kTerminalNRSE: return nQZMHWCF100::kTerminalNonReferencedSingleEnded;
    case nQZVYXA100::kTerminalDifferential: return nQZMHWCF100::kTerminalDifferential;
    case nQZVYXA100::kTerminalPseudoDifferential: return nQZMHWCF100::kTerminalPseudoDifferential;
    default: return 0;
  }
}

// The default configuration passes without a look at the device. Other values are turned into a
// bit and compared with what the device offers.
void checkTerminalConfiguration(const tKindRules& rules, const tPhysicalChannel& physical, int32_t value,
                                tStatus2& status) {
  if (value == nQZVYXA100::kTerminalDefault) return;
  // Outputs are referenced to ground; inputs take what the device offers.
  uint32_t offered = rules.kind == kChannelAnalogInput ? physical.device->terminalConfigurations
                                                       : uint32_t(nQZMHWCF100::kTerminalReferencedSingleEnded);
  if (terminalBit(value) & offered) return;
  // The allowed values in the report come from the same mask that refused the value, so the two
  // can't disagree. For an output channel the list holds just kTerminalRSE.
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
  // Written as a negation so that comparisons with NaN fail into the error; equal ends are refused
  // too. This report carries the caller's range, while the one at the end carries the device's
  // limits.
  if (!(minimum < maximum))  // NaN as well
    return tErrorReport()
        .context(physical.name)
        .property(rules.minimumAttribute)
        .number(kReportKeyMinimum, minimum)
        .number(kReportKeyMaximum, maximum)
        .raise(status, kErrorInvalidRange, kFile, __LINE__);
  const std::vector<nQZMHWCF100::tRange>& ranges =
      rules.kind == kChannelAnalogInput ? physical.device->analogInputRanges : physical.device->analogOutputRanges;
  // Starting from the infinities lets the first range set both ends. A device with no ranges keeps
  // lowest at plus infinity, so every request is refused. With ranges -1 to 1 and 0 to 10, the
  // limits are -1 and 10.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const nQZMHWCF100::tRange& range : ranges) {
    lowest = std::min(lowest, range.minimum);
    highest = std::max(highest, range.maximum);
  }
  // Turns the device's volts into the channel's units, so `volts` must be above 0. With an input
  // of -10 to 10 V and a shunt of 250 ohms, the limits become -0.04 to 0.04 A, and a request for
  // 0.004 to 0.02 A passes.
  lowest /= volts;
  highest /= volts;
  if (minimum >= lowest && maximum <= highest) return;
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
  // Accepts the kind's own units or the custom-scale value; the second then fails below for want
  // of a scale. What passes both tests is the kind's own units with no scale name.
  if (units != rules.units && units != nQZVYXA100::kUnitsFromCustomScale)
    return tErrorReport()
        .context(context)
        .property(rules.unitsAttribute)
        .offendingValue(rules.unitsAttribute, units)
        .allowedValues(rules.unitsAttribute, {rules.units, nQZVYXA100::kUnitsFromCustomScale})
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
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
  // Attributes are made for all the channels before the first is added, so a failure on the third
  // of four leaves the task without any of them.
  tTaskUse use(task, status);
  if (!use) return;
  for (tChannel& channel : channels) {
    tChannelSettings all = commonChannelSettings(channel, unitsAttribute);
    // The kind's own settings follow the common ones in the list, and both go to
    // makeChannelAttributes together.
    all.insert(all.end(), settings.begin(), settings.end());
    channel.attributes = makeChannelAttributes(use.model().taskAttributes(), all, status);
    if (status.isFatal()) return;
  }
  use.model().addChannels(channels, status);
  if (status.isFatal()) return;
  // The names are read after addChannels has had the vector, so that call has to leave them in
  // place.
  for (const tChannel& channel : channels) channelList.push_back(channel.name);
  // A failed push_back is remembered by the list itself, so one test after the loop covers all of
  // them.
  if (channelList.allocationFailed()) setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

// The shunt of a current channel: only external ones, of a positive,
// finite resistance. Its ohms, or 0 after a refusal.
double shuntOhms(const tWideString& context, int32_t location, double value, tStatus2& status) {
  // Gives 0 on every refusal. That value never reaches a division, because createAnalogChannels
  // returns at once on the fatal status that goes with it.
  if (status.isFatal()) return 0.0;
  if (location != nQZVYXA100::kShuntExternal)
    return tErrorReport()
               .context(context)
               .property(kAttributeShuntResistorLocation)
               .offendingValue(kAttributeShuntResistorLocation, location)
               .allowedValues(kAttributeShuntResistorLocation, {nQZVYXA100::kShuntExternal})
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), 0.0;
  // NaN fails both comparisons and infinity fails the second, so a resistance that passes can be
  // used as the divisor in checkRange.
  if (!(value > 0.0 && value < std::numeric_limits<double>::infinity()))
    return tErrorReport()
               .context(context)
               .property(kAttributeExternalShuntResistorValue)
               .number(nQZMDBG100::kReportKeyAttributeValue, value)
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), 0.0;
  return value;
}

// Voltage channels give `volts` 1; current channels the shunt's ohms; 0
// for a sensor whose range the caller has checked. Kinds of no units of
// their own (`rules.units` 0) have checked their units too.
void createAnalogChannels(const tKindRules& rules, tTask* task, const tWideString& physicalChannel,
                          const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                          int32_t units, double volts, const tWideString& customScaleName,
                          tVector<tWideString>& channelList, tStatus2& status, const tChannelSettings& settings) {
  // Callers run their own checks first and then call this without testing the result; a failed
  // check makes it stop here, before the task or the devices are touched.
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // Looks up the physical channels, settles the names, checks each channel and builds its record,
  // and adds the whole set at the end. A return inside the lambda ends just the lambda, but
  // nothing follows it here.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, rules.physicalKind, physical, status)) return;
    std::vector<tWideString> defaults, names;
    // The physical channels' names are the defaults, and `names` ends up with exactly one entry
    // per physical channel, which is what makes names[i] below valid.
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;
    std::vector<tChannel> channels;
    // The loop ends after the first channel that fails. Its record is still pushed, but the whole
    // vector is dropped when the status is fatal.
    for (size_t i = 0; i < physical.size() && status.isNotFatal(); ++i) {
      checkTerminalConfiguration(rules, physical[i], terminalConfig, status);
      // Skipped for `volts` 0, which also keeps checkRange from dividing by zero. Temperature and
      // frequency channels come this way, since their ranges aren't in volts and have been checked
      // by the caller.
      if (volts > 0.0) checkRange(rules, physical[i], minimum, maximum, volts, status);
      // The context is the channel's own name here, while the terminal and range checks name the
      // physical channel.
      if (rules.units != 0) checkUnitsAndScale(rules, names[i], units, customScaleName, status);
      tChannel channel;
      channel.name = names[i];
      channel.physicalChannel = physical[i].name;
      channel.device = physical[i].device->name;
      channel.kind = rules.kind;
      channel.minimum = minimum;
      channel.maximum = maximum;
      channel.terminalConfiguration = terminalConfig;
      channel.units = units;
      channel.customScale = customScaleName;
      channels.push_back(std::move(channel));
    }
    // Channels are handed over only when all of them passed, so one bad channel means none is
    // added.
    if (status.isNotFatal()) addToTask(task, channels, channelList, status, settings, rules.unitsAttribute);
  });
}

// The lines of a list of lines and ports, in order.
bool digitalLinesOf(const tWideString& list, std::vector<tPhysicalChannel>& lines, tStatus2& status) {
  // A line is taken as it is and a port is replaced by its lines, so the result holds lines only.
  // Any other kind of physical channel is refused.
  return lookUpPhysicalChannels(list, status, [&](tPhysicalChannel&& physical) {
    if (physical.kind == nQZMHWCF100::kPhysicalLine) {
      lines.push_back(std::move(physical));
      return true;
    }
    if (physical.kind != nQZMHWCF100::kPhysicalPort) return refuseKind(physical, status);
    // Numbers run from 0 to linesPerPort - 1: a port named "Dev1/port0" with 8 lines is looked up
    // as "Dev1/port0/line0" to "Dev1/port0/line7". The result of each lookup goes into a status of
    // its own, and a line that isn't found is left out.
    for (uint32_t line = 0; line < physical.device->linesPerPort; ++line) {
      tPhysicalChannel one;
      tStatus2 ignored;
      nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(
          physical.name + u"/line" + numberText(uint64_t(line)), one, ignored);
      if (ignored.isNotFatal()) lines.push_back(std::move(one));
    }
    return true;
  });
}

// The four digital entry points differ in direction and in `perLine`: true makes a channel of
// every line, false makes one channel that holds all the lines.
void createDigitalChannels(const char* entryPoint, tChannelKind kind, bool perLine, tTask* task,
                           const tWideString& lineList, const tWideString& channelName,
                           tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("lines", lineList).text("channelName", channelName);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // Lines have the same physical kind for both directions, so the direction is checked against the
  // device's subsystems instead.
  uint32_t subsystem = kind == kChannelDigitalInput ? nQZMHWCF100::kSubsystemDigitalInput
                                                    : nQZMHWCF100::kSubsystemDigitalOutput;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> lines;
    if (!digitalLinesOf(lineList, lines, status)) return;
    // All lines are tested before a channel is built; the error names the first line whose device
    // lacks the subsystem.
    for (const tPhysicalChannel& line : lines)
      if (!line.device->subsystems[subsystem].present)
        return tErrorReport().context(line.name).property(kAttributePhysicalChannel)
            .raise(status, kErrorPhysicalChannelKind, kFile, __LINE__);
    std::vector<tChannel> channels;
    std::vector<tWideString> defaults;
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
      // A failed push_back isn't tested here, because cpListToStringW checks the list's allocation
      // flag before it joins the names.
      for (const tPhysicalChannel& line : lines) lineNames.push_back(line.name);
      tChannel channel;
      cpListToStringW(lineNames, channel.physicalChannel, status);
      channel.device = lines.front().device->name;
      channel.lines.assign(lineNames.begin(), lineNames.end());
      channels.push_back(std::move(channel));
    }
    for (tChannel& channel : channels) {
      channel.kind = kind;
      // Digital channels have no range; both ends are set to 0.
      channel.minimum = channel.maximum = 0.0;
      defaults.push_back(channel.physicalChannel);
    }
    std::vector<tWideString> names;
    // There is one default per channel, so with `perLine` false the caller may give just one name,
    // however many lines the channel holds.
    if (!channelNames(channelName, defaults, names, status)) return;
    for (size_t i = 0; i < channels.size(); ++i) channels[i].name = names[i];
    // No kind-specific settings and a units attribute of 0, as the defaults of addToTask provide.
    addToTask(task, channels, channelList, status);
  });
}

// The name as a prefix and its last number; false when it ends in no digit.
bool splitLastNumber(const tWideString& name, std::u16string_view& prefix, uint64_t& number, size_t& digits) {
  // Walks back over the trailing digits: "ai12" gives start 2, prefix "ai" and number 12.
  size_t end = name.size(), start = end;
  while (start > 0 && name[start - 1] >= u'0' && name[start - 1] <= u'9') --start;
  digits = end - start;
  // A leading zero is refused because the end of a range is printed as a plain number, so "ai01"
  // and "ai02" couldn't be written back faithfully; a lone "0" is fine. Nine digits at most keep
  // the sum below far from overflowing.
  if (digits == 0 || digits > 9 || (digits > 1 && name[start] == u'0')) return false;
  number = 0;
  for (size_t i = start; i < end; ++i) number = number * 10 + uint64_t(name[i] - u'0');
  prefix = std::u16string_view(name).substr(0, start);
  return true;
}

}  // namespace

// On a fatal status the earlier text stays.
void tChannelListCache::initializeChannelString(const tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] { _text = text; });
}

// Dereferences the task directly, so it must be a live one; the reference is to the task's own
// cache.
tChannelListCache& getChannelListCache(tTask* task) { return task->model().channelListCache; }

// Joins names with ", " and folds runs of consecutive numbers into ranges. "Dev1/ai0", "Dev1/ai1",
// "Dev1/ai2", "Dev1/ai5" become "Dev1/ai0:2, Dev1/ai5". Order is kept, and names are neither
// sorted nor merged when equal.
void cpListToStringW(const tVector<tWideString>& names, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  // A list that failed to grow is missing names, so it is refused rather than joined into a text
  // that looks complete.
  if (names.allocationFailed()) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString joined;
    // Has no step of its own: each pass consumes a whole run starting at `i` and moves on to
    // `next`, which is at least one further.
    for (size_t i = 0; i < names.size();) {
      std::u16string_view prefix;
      uint64_t first = 0;
      size_t digits = 0;
      size_t next = i + 1;
      if (splitLastNumber(names[i], prefix, first, digits)) {
        uint64_t last = first;
        // The run goes on while the prefix is the same and the number is exactly one higher, so
        // "ai9" and "ai10" join as "ai9:10", while "ai3", "ai2" or a repeated "ai3" start anew.
        while (next < names.size()) {
          std::u16string_view nextPrefix;
          uint64_t number = 0;
          size_t nextDigits = 0;
          if (!splitLastNumber(names[next], nextPrefix, number, nextDigits) || nextPrefix != prefix ||
              number != last + 1)
            break;
          last = number;
          ++next;
        }
        if (!joined.empty()) joined += u", ";
        joined += names[i];
        // A run of one name gets no colon; a longer one gets just the last number, since the
        // prefix is already written.
        if (last != first) joined += u":" + numberText(last);
      } else {
        if (!joined.empty()) joined += u", ";
        joined += names[i];
      }
      i = next;
    }
    // Assigned at the very end, so the caller's text is unchanged if building the joined one
    // fails.
    text = std::move(joined);
  });
}

// The voltage channels of every direction share one shape: logged, then made
// with no excitation or shunt.
namespace {
void createVoltageChannels(const char* entryPoint, const tKindRules& kind, int32_t usage, tTask* task,
                           const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Logged before any check, so refused calls show up in the call log with their arguments too.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).text("customScaleName", customScaleName);
  // Inputs and outputs keep the usage under different attributes, so the direction in the rules
  // picks which one is set.
  uint32_t usageAttribute = kind.kind == kChannelAnalogInput ? kAttributeAIMeasurementType : kAttributeAOOutputType;
  // The 1.0 means that one unit of the range is one volt, so the request is compared with the
  // device's limits as they stand.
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

// Takes the same path as the plain voltage channel; the usage value and the units attribute are
// what differ.
void MAPICreateAIVoltageRMSChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                                const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAIVoltageRMSChan", kAIVoltageRMS, nQZVYXA100::kUsageVoltageRMS, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

namespace {

// Checks the shunt, then treats the current range as a voltage range through its resistance. The
// shunt's location and value are also kept as attributes of each channel.
void createCurrentChannels(const char* entryPoint, const tKindRules& rules, int32_t usage, tTask* task,
                           const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tCurrentUnits units,
                           tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("shuntLocation", int32_t(shuntLocation))
      .number("externalShuntValue", externalShuntValue).text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  // createAnalogChannels tests the task again; testing it here first means a bad task is reported
  // ahead of a bad shunt.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // The list of physical channels hasn't been split yet, so an error about the shunt names the
  // whole list.
  double ohms = shuntOhms(physicalChannel, shuntLocation, externalShuntValue, status);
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

// Differs from MAPICreateAICurrentChan in the usage value and the units attribute; shunt and range
// are checked alike.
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
  // 212 degrees F, 373.15 K and 671.67 degrees R all come out as 100. On false, `celsius` is left
  // as it was, so the result must be tested before it is used.
  switch (units) {
    case nQZVYXA100::kTemperatureDegC: celsius = value; return true;
    case nQZVYXA100::kTemperatureDegF: celsius = (value - 32.0) * 5.0 / 9.0; return true;
    case nQZVYXA100::kTemperatureKelvins: celsius = value - 273.15; return true;
    case nQZVYXA100::kTemperatureDegR: celsius = (value - 491.67) * 5.0 / 9.0; return true;
    default: return false;
  }
}

// One row per accepted thermocouple type. The table gives both the types checkTemperatureType
// allows and the range each may measure, so a new row is enough to accept a new type.
struct tThermocoupleLimits {
  int32_t type;
  double lowest, highest;  // degrees Celsius
};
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
  // Nothing is added to a status that is already fatal, so callers can run several checks in a row
  // and test the status once at the end.
  if (status.isFatal()) return false;
  double low = 0, high = 0;
  // The units are settled first, because the comparison with the sensor's limits needs both ends
  // in degrees Celsius. With degrees F, 32 to 212 becomes 0 to 100.
  if (!toCelsius(units, minimum, low) || !toCelsius(units, maximum, high))
    return tErrorReport()
               .context(context)
               .property(kAttributeAITemperatureUnits)
               .offendingValue(kAttributeAITemperatureUnits, units)
               .allowedValues(kAttributeAITemperatureUnits,
                              {nQZVYXA100::kTemperatureDegC, nQZVYXA100::kTemperatureDegF,
                               nQZVYXA100::kTemperatureKelvins, nQZVYXA100::kTemperatureDegR})
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
  // Compares the caller's own numbers; each conversion is increasing, so the order would be the
  // same in Celsius. NaN at either end fails here.
  if (!(minimum < maximum))
    return tErrorReport()
               .context(context)
               .property(kAttributeAIMinimum)
               .number(kReportKeyMinimum, minimum)
               .number(kReportKeyMaximum, maximum)
               .raise(status, kErrorInvalidRange, kFile, __LINE__), false;
  // Both limits are inclusive: a type T range of -270 to 400 degrees C passes, and 401 as the
  // maximum is refused.
  if (low >= lowest && high <= highest) return true;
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
  // Returns false without raising when an earlier check has already failed, so the checks can be
  // called one after another. `allowed` is taken by value because it is moved into the report on a
  // refusal.
  if (status.isFatal()) return false;
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return true;
  return tErrorReport()
             .context(context)
             .property(attribute)
             .offendingValue(attribute, value)
             .allowedValues(attribute, std::move(allowed))
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

bool checkTemperatureType(const tWideString& context, int32_t type, tStatus2& status) {
  // Built from the table on each call, so the types listed in an error are the ones that have
  // limits.
  std::vector<int32_t> types;
  for (const tThermocoupleLimits& known : kThermocouples) types.push_back(known.type);
  return checkEnumeration(context, kAttributeThermocoupleType, type, std::move(types), status);
}

// A positive, finite value; false after a refusal.
bool checkPositive(const tWideString& context, uint32_t attribute, double value, tStatus2& status) {
  // Zero, negative values, NaN and infinity are all refused, as is everything after an earlier
  // failure.
  if (status.isFatal()) return false;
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
  // Must come before the search below: a type that passes is in the table, which is why `limits`
  // can be dereferenced without a test.
  if (!checkTemperatureType(context, type, status)) return;
  const tThermocoupleLimits* limits = nullptr;
  for (const tThermocoupleLimits& known : kThermocouples)
    if (known.type == type) limits = &known;
  if (!checkTemperatureRange(context, minimum, maximum, units, limits->lowest, limits->highest, status)) return;
  switch (cjcSource) {
    case nQZVYXA100::kCJCConstant:
      // Both ends are exclusive, so -273.15 itself and 1000 are refused.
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
      // A copy of the configuration, kept in a named variable so that the channels stay valid
      // throughout the loop.
      const tTaskConfiguration configuration = use.model().configuration();
      for (const tChannel& channel : configuration.channels.channels())
        if (nQZMHWCF100::namesEqual(channel.name, cjcChannel)) return;
      tPhysicalChannel physical;
      tStatus2 local;
      // An empty name isn't looked up. The lookup's error stays in `local`, and an unknown name
      // and one of the wrong kind get the same error below.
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
      // The two allowed values have their own cases above, so this call always refuses; it is used
      // for the report it builds.
      checkEnumeration(context, kAttributeCJCSource, cjcSource, {nQZVYXA100::kCJCConstant, nQZVYXA100::kCJCChannel},
                       status);
  }
}

}  // namespace

void MAPICreateAIThrmcplChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tTemperatureUnits units, tThermocoupleType type,
                             tCJCSource cjcSource, double cjcValue, const tWideString& cjcChannel,
                             tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIThrmcplChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("thermocoupleType", int32_t(type))
      .number("cjcSource", int32_t(cjcSource)).number("cjcValue", cjcValue).text("cjcChannel", cjcChannel);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // Checked as one sensor for the whole list, so its errors name the list and not a single
  // channel. A refusal leaves the status fatal and the next call does nothing.
  checkThermocouple(task, physicalChannel, minimum, maximum, units, type, cjcSource, cjcValue, cjcChannel, status);
  // The 0.0 turns off the voltage range check, because the temperature range was checked against
  // the thermocouple's limits above. The scale is empty, as this entry point takes none.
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
  // The results of these checks aren't used: once one has failed, the following ones see the fatal
  // status and return, so the first error is the one reported.
  checkEnumeration(at, kAttributeRTDType, rtdType,
                   {kRTDPt3750, kRTDPt3851, kRTDPt3911, kRTDPt3916, kRTDPt3920, kRTDPt3928, kRTDCustom}, status);
  checkEnumeration(at, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  // The simulated devices have no excitation source of their own.
  checkEnumeration(at, kAttributeExcitationSource, excitationSource, {kExcitationExternal}, status);
  checkPositive(at, kAttributeExcitationValue, excitationValue, status);
  checkPositive(at, kAttributeRTDR0, r0, status);
  // The limits are the same for every RTD type, in degrees Celsius.
  checkTemperatureRange(at, minimum, maximum, units, -200.0, 850.0, status);
  // Reached after failed checks as well; createAnalogChannels tests the status first and returns.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum,
                       units, 0.0, u"", channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, kUsageRTD), enumSetting(kAttributeRTDType, rtdType),
                        enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
                        enumSetting(kAttributeExcitationSource, excitationSource),
                        realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeRTDR0, r0)});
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
  // Sensor settings are checked before the physical channels are looked up, so a bad wiring value
  // is reported ahead of an unknown channel.
  checkEnumeration(physicalChannel, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  checkEnumeration(physicalChannel, kAttributeExcitationSource, excitationSource, {kExcitationExternal}, status);
  // Has to pass before the excitation is used as the divisor for the range below.
  checkPositive(physicalChannel, kAttributeExcitationValue, excitationValue, status);
  // The excitation value is passed as `volts`, what one ohm gives at the input. With 0.001 and an
  // input of -10 to 10 V, the largest maximum accepted is 10000 ohms. Units and scale are checked
  // as well, since this kind has units of its own.
  createAnalogChannels(kAIResistance, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
                       excitationValue, customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, kUsageResistance),
                        enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
                        enumSetting(kAttributeExcitationSource, excitationSource),
                        realSetting(kAttributeExcitationValue, excitationValue)});
}

namespace {

// Shared by both thermistor entry points. It returns nothing: the outcome is in the status, which
// the caller passes on to createAnalogChannels.
void checkThermistor(const tWideString& at, double minimum, double maximum, int32_t units, int32_t resistanceConfig,
                     int32_t excitationSource, double excitationValue, double a, double b, double c,
                     tStatus2& status) {
  using namespace nQZVYXA100;
  checkEnumeration(at, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  checkEnumeration(at, kAttributeExcitationSource, excitationSource, {kExcitationExternal}, status);
  checkPositive(at, kAttributeExcitationValue, excitationValue, status);
  // The equation 1/T = a + b ln R + c (ln R)^3 gives a temperature only for
  // positive coefficients a and b; c may be 0.
  checkPositive(at, kAttributeThermistorA, a, status);
  checkPositive(at, kAttributeThermistorB, b, status);
  // Written out because checkPositive would refuse the 0 that is allowed here; the status test it
  // would have made is therefore needed too. NaN and infinity are refused.
  if (status.isNotFatal() && !(c >= 0.0 && c < std::numeric_limits<double>::infinity()))
    tErrorReport().context(at).property(kAttributeThermistorC).number(nQZMDBG100::kReportKeyAttributeValue, c)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // Comes last, so a wrong coefficient is reported before a wrong range. The limits of -80 to 150
  // are in degrees Celsius and are compared after the conversion from the caller's units.
  checkTemperatureRange(at, minimum, maximum, units, -80.0, 150.0, status);
}

// The settings both thermistor channels have in common; the usage value tells the two apart.
tChannelSettings thermistorSettings(int32_t usage, int32_t resistanceConfig, int32_t excitationSource,
                                    double excitationValue, double a, double b, double c) {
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
  checkThermistor(physicalChannel, minimum, maximum, units, resistanceConfig, excitationSource, excitationValue, a, b,
                  c, status);
  // The range is in temperature units and has been checked above, so 0.0 skips the comparison with
  // the device's voltage ranges.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum, maximum,
                       units, 0.0, u"", channelList, status,
                       thermistorSettings(nQZVYXA100::kUsageThermistorIex, resistanceConfig, excitationSource,
                                          excitationValue, a, b, c));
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
  // r1 belongs to this channel type alone, so it is checked here and not in checkThermistor; it
  // must be positive and finite like the other resistances.
  checkPositive(physicalChannel, kAttributeThermistorR1, r1, status);
  tChannelSettings settings = thermistorSettings(nQZVYXA100::kUsageThermistorVex, resistanceConfig, excitationSource,
                                                 excitationValue, a, b, c);
  // Added to the common settings, so r1 becomes an attribute of these channels only.
  settings.push_back(realSetting(kAttributeThermistorR1, r1));
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, u"", channelList, status, settings);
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
  // The physical channels are looked up here just for these checks, which need each one's device;
  // createAnalogChannels looks them up again to make the channels.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, nQZMHWCF100::kPhysicalAnalogInput, physical, status)) return;
    for (const tPhysicalChannel& p : physical) {
      // The crossing level inside the input's voltage range, the hysteresis
      // not negative, and frequencies the input's rate can tell.
      double lowestLevel = 0.0, highestLevel = 0.0;
      for (const nQZMHWCF100::tRange& range : p.device->analogInputRanges) {
        lowestLevel = std::min(lowestLevel, range.minimum);
        highestLevel = std::max(highestLevel, range.maximum);
      }
      if (!(level >= lowestLevel && level <= highestLevel))
        return tErrorReport().context(p.name).property(kAttributeFrequencyLevel)
            .number(kReportKeyMinimum, lowestLevel).number(kReportKeyMaximum, highestLevel)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      // Zero hysteresis is accepted; negative values, NaN and infinity are not.
      if (!(hysteresis >= 0.0 && hysteresis < std::numeric_limits<double>::infinity()))
        return tErrorReport().context(p.name).property(kAttributeFrequencyHysteresis)
            .number(nQZMDBG100::kReportKeyAttributeValue, hysteresis)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      // Half the sample rate is the highest frequency that samples can tell apart: at 100000
      // samples per second the maximum may be up to 50000 Hz.
      double highest = p.device->subsystems[nQZMHWCF100::kSubsystemAnalogInput].maximumRate / 2.0;
      // The negation refuses NaN in either value, besides a negative minimum and an empty range. A
      // minimum of 0 is fine.
      if (!(minimum >= 0.0 && minimum < maximum))
        return tErrorReport().context(p.name).property(kAttributeAIMinimum).number(kReportKeyMinimum, minimum)
            .number(kReportKeyMaximum, maximum).raise(status, kErrorInvalidRange, kFile, __LINE__);
      if (maximum > highest)
        return tErrorReport().context(p.name).property(kAttributeAIMaximum).number(kReportKeyMinimum, 0.0)
            .number(kReportKeyMaximum, highest).raise(status, kErrorRangeNotSupported, kFile, __LINE__);
    }
  });
  // A return in the lambda above leaves just the lambda, so this runs after a refusal too and
  // stops on the fatal status. The 0.0 skips the voltage range check, as the range is in hertz;
  // units and scale are still checked, because kAIFrequency has units of its own.
  createAnalogChannels(kAIFrequency, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, nQZVYXA100::kUsageFrequencyVoltage),
                        realSetting(kAttributeFrequencyLevel, level),
                        realSetting(kAttributeFrequencyHysteresis, hysteresis)});
}

// With the output rules, the range is compared with the device's output ranges, and the usage is
// stored under kAttributeAOOutputType.
void MAPICreateAOVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAOVoltageChan", kAOVoltage, nQZVYXA100::kUsageVoltage, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

// One channel per line: "Dev1/port0/line0:3" makes four channels, and channelName, when given,
// must then supply four names.
void MAPICreateDILineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDILineChan", kChannelDigitalInput, true, task, lines, channelName, channelList,
                        status);
}
// One channel for the whole list: the same four lines make a single channel that holds them all
// and takes a single name.
void MAPICreateDIPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDIPortChan", kChannelDigitalInput, false, task, lines, channelName, channelList,
                        status);
}
// As for the input lines, but each line's device must have a digital output subsystem.
void MAPICreateDOLineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDOLineChan", kChannelDigitalOutput, true, task, lines, channelName, channelList,
                        status);
}
// Groups all the lines into one output channel, whose default name is the joined list of its
// lines.
void MAPICreateDOPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDOPortChan", kChannelDigitalOutput, false, task, lines, channelName, channelList,
                        status);
}

}  // namespace nQZMSAI100
