// Digital channels (lines and ports, inputs and outputs) and the analog
// outputs of current and of a function generator.
#include <cmath>
#include <vector>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;

namespace {

// The lines of a list of lines and ports, in order.
bool digitalLinesOf(const tWideString& list, std::vector<tPhysicalChannel>& lines, tStatus2& status) {
  // Lines are taken as they come and a port is replaced by its lines, so callers see lines only.
  // Other kinds end in refuseKind.
  return lookUpPhysicalChannels(list, status, [&](tPhysicalChannel&& physical) {
    if (physical.kind == nQZMHWCF100::kPhysicalLine) {
      lines.push_back(std::move(physical));
      return true;
    }
    if (physical.kind != nQZMHWCF100::kPhysicalPort) return refuseKind(physical, status);
    // With linesPerPort = 8 this looks up the port's name followed by /line0 to /line7, in that
    // order.
    for (uint32_t line = 0; line < physical.device->linesPerPort; ++line) {
      tPhysicalChannel one;
      tStatus2 ignored;
      nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(
          physical.name + u"/line" + numberText(uint64_t(line)), one, ignored);
      // The lookup has a status of its own: a line that the hardware configuration does not know
      // is left out without failing the call.
      if (ignored.isNotFatal()) lines.push_back(std::move(one));
    }
    return true;
  });
}

// Shared by the four digital creators. `perLine` decides whether each line becomes a channel or
// all lines together become one. Everything is resolved and checked on local vectors, and the task
// is handed the channels only in the last step, so an earlier refusal adds nothing to it.
void createDigitalChannels(const char* entryPoint, tChannelKind kind, bool perLine, tTask* task,
                           const tWideString& lineList, const tWideString& channelName,
                           tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("lines", lineList).text("channelName", channelName);
  if (status.isFatal()) return;
  // The pointer comes from the caller, so it is checked against the live tasks before the channels
  // are built for it.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  uint32_t subsystem = kind == kChannelDigitalInput ? nQZMHWCF100::kSubsystemDigitalInput
                                                    : nQZMHWCF100::kSubsystemDigitalOutput;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> lines;
    if (!digitalLinesOf(lineList, lines, status)) return;
    // Being a digital line is not enough: its device must have the subsystem for this direction.
    // One unsuitable line refuses the whole list.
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
      // The port form joins all line names into one string as the physical channel, and `lines`
      // keeps them singly. A list naming two ports therefore still gives one channel.
      tVector<tWideString> lineNames;
      for (const tPhysicalChannel& line : lines) lineNames.push_back(line.name);
      tChannel channel;
      cpListToStringW(lineNames, channel.physicalChannel, status);
      channel.device = lines.front().device->name;
      channel.lines.assign(lineNames.begin(), lineNames.end());
      channels.push_back(std::move(channel));
    }
    // What both forms share is filled in here. The range is 0 to 0, as digital data has no minimum
    // or maximum, and the physical name is the default for the channel name.
    for (tChannel& channel : channels) {
      channel.kind = kind;
      channel.minimum = channel.maximum = 0.0;
      defaults.push_back(channel.physicalChannel);
    }
    std::vector<tWideString> names;
    if (!channelNames(channelName, defaults, names, status)) return;
    // `defaults` was filled in the order of `channels`, so the names match by index.
    for (size_t i = 0; i < channels.size(); ++i) channels[i].name = names[i];
    addToTask(task, channels, channelList, status);
  });
}

}  // namespace

void MAPICreateDILineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDILineChan", kChannelDigitalInput, true, task, lines, channelName, channelList,
                        status);
}
void MAPICreateDIPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDIPortChan", kChannelDigitalInput, false, task, lines, channelName, channelList,
                        status);
}
void MAPICreateDOLineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDOLineChan", kChannelDigitalOutput, true, task, lines, channelName, channelList,
                        status);
}
void MAPICreateDOPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  createDigitalChannels("MAPICreateDOPortChan", kChannelDigitalOutput, false, task, lines, channelName, channelList,
                        status);
}

// Output in amps. The range check is passed in as a function, which createSensorChannels is given
// together with the physical channels, and the output type is recorded as a setting.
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
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // A device that lists no current ranges has no current output, so the channel is refused
        // by its kind and not by its range. The minimum and maximum here are the function's own
        // parameters, which hide the caller's values.
        if (p.device->analogOutputCurrentRanges.empty()) return (void)refuseKind(p, s);
        // The conversion returns its argument because the values are already in amps, the unit of
        // the device's ranges.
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
  // The waveform swings by the amplitude to both sides of the offset: offset 1 and amplitude 2
  // give -1 to 3. The absolute value keeps low from exceeding high for a negative amplitude, which
  // is then refused by its own check below.
  const double low = offset - std::fabs(amplitude), high = offset + std::fabs(amplitude);
  createSensorChannels(
      rules, 0, task, physicalChannel, channelName, kTerminalDefault, low, high, kVoltageUnitsVolts,
      {kVoltageUnitsVolts}, u"",
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // A maximum frequency that is not above zero marks a device without a function generator.
        // This comes first, since the checks below compare with that maximum.
        if (!(p.device->functionGeneratorMaximumFrequency > 0.0)) return (void)refuseKind(p, s);
        if (!checkEnumeration(p.name, kAttributeFuncGenType, type,
                              {kFuncGenSine, kFuncGenTriangle, kFuncGenSquare, kFuncGenSawtooth}, s))
          return;
        // Written as a negated condition so that NaN is refused too. Zero is excluded although it
        // is reported as the minimum, while the maximum itself is allowed.
        if (!(frequency > 0.0 && frequency <= p.device->functionGeneratorMaximumFrequency))
          return tErrorReport().context(p.name).property(kAttributeFuncGenFrequency).number(kReportKeyMinimum, 0.0)
              .number(kReportKeyMaximum, p.device->functionGeneratorMaximumFrequency)
              .raise(s, kErrorRangeNotSupported, kFile, __LINE__);
        // The comparison turns down zero, negative values and NaN, and `finite` turns down
        // infinity. Amplitude and offset are checked singly before the range built from them, so
        // the error names the value at fault.
        if (!(amplitude > 0.0 && finite(amplitude))) return (void)refuseValue(p.name, kAttributeFuncGenAmplitude, amplitude, s);
        if (!finite(offset)) return (void)refuseValue(p.name, kAttributeFuncGenOffset, offset, s);
        // These rules carry the offset and amplitude attributes, because the caller gave those two
        // and not a minimum and maximum.
        const tKindRules signal{kChannelAnalogOutput, nQZMHWCF100::kPhysicalAnalogOutput, kAttributeFuncGenOffset,
                                kAttributeFuncGenAmplitude, kAttributeAOTerminalConfiguration, 0, 0};
        // Checks the peaks of the waveform, not just its amplitude. With an output range of -10 to
        // 10, offset 8 and amplitude 5 reach 13 and do not fit, though each value alone would.
        checkSignalRange(signal, p, low, high, p.device->analogOutputRanges, [](double v) { return v; }, s);
      },
      {enumSetting(kAttributeAOOutputType, kUsageFuncGen), enumSetting(kAttributeFuncGenType, type),
       realSetting(kAttributeFuncGenFrequency, frequency), realSetting(kAttributeFuncGenAmplitude, amplitude),
       realSetting(kAttributeFuncGenOffset, offset)},
      channelList, status);
}

}  // namespace nQZMSAI100
