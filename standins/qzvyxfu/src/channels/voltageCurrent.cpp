// Voltage channels (inputs, RMS and outputs), current inputs, and
// frequencies of a voltage.
#include <algorithm>
#include <limits>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nChannelRules;

// The voltage channels of every direction share one shape: logged, then made
// with no excitation or shunt.
namespace {

// The callers differ in the entry point's name, the rules and the usage. No decision on status or
// task is taken here; both are handed on.
void createVoltageChannels(const char* entryPoint, const tKindRules& kind, int32_t usage, tTask* task,
                           const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).text("customScaleName", customScaleName);
  // Inputs and outputs keep their usage under different attributes, so the same kUsageVoltage can
  // serve both directions. Any kind other than an analog input is treated as an output.
  uint32_t usageAttribute = kind.kind == kChannelAnalogInput ? kAttributeAIMeasurementType : kAttributeAOOutputType;
  // The 1.0 takes the place where createCurrentChannels passes the shunt's ohms.
  createAnalogChannels(kind, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units, 1.0,
                       customScaleName, channelList, status, {enumSetting(usageAttribute, usage)});
}

// The shunt of a current channel: only external ones, of a positive,
// finite resistance. Its ohms, or 0 after a refusal.
double shuntOhms(const tWideString& context, int32_t location, double value, tStatus2& status) {
  // Zero can't be mistaken for a resistance, since the test below refuses it. It also comes back,
  // without a new report, when status was fatal on entry.
  if (status.isFatal()) return 0.0;
  // The location is judged before the value, so with any other location the resistance is never
  // examined. The comma makes the statement report first and then return 0.0.
  if (location != nQZVYXA100::kShuntExternal)
    return tErrorReport()
               .context(context)
               .property(kAttributeShuntResistorLocation)
               .offendingValue(kAttributeShuntResistorLocation, location)
               .allowedValues(kAttributeShuntResistorLocation, {nQZVYXA100::kShuntExternal})
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), 0.0;
  // The negated form catches NaN as well as zero, negative and infinite values. A shunt of 249.0
  // ohms passes and is returned unchanged.
  if (!(value > 0.0 && value < std::numeric_limits<double>::infinity()))
    return tErrorReport()
               .context(context)
               .property(kAttributeExternalShuntResistorValue)
               .number(nQZMDBG100::kReportKeyAttributeValue, value)
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), 0.0;
  return value;
}

// Shared by the plain and the RMS current inputs, which differ in entry point, rules and usage.
void createCurrentChannels(const char* entryPoint, const tKindRules& rules, int32_t usage, tTask* task,
                           const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tCurrentUnits units,
                           tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("shuntLocation", int32_t(shuntLocation))
      .number("externalShuntValue", externalShuntValue).text("customScaleName", customScaleName);
  // The call is logged by now, so even one that stops here leaves its entry.
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // After a refusal ohms is 0.0 and means nothing by itself; status, passed along with it, tells
  // that the shunt was refused.
  double ohms = shuntOhms(physicalChannel, shuntLocation, externalShuntValue, status);
  // The shunt appears twice: ohms is the checked number to work with, and externalShuntValue is
  // recorded as the caller gave it. They are equal once the check has passed.
  createAnalogChannels(rules, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units, ohms,
                       customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, usage),
                        enumSetting(kAttributeShuntResistorLocation, shuntLocation),
                        realSetting(kAttributeExternalShuntResistorValue, externalShuntValue)});
}

}  // namespace

// The name given here is what the log shows, so it has to match the function's own.
void MAPICreateAIVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAIVoltageChan", kAIVoltage, nQZVYXA100::kUsageVoltage, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

// The RMS form needs its own rules as well as its own usage; changing one without the other would
// mix the two measurements.
void MAPICreateAIVoltageRMSChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                                const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAIVoltageRMSChan", kAIVoltageRMS, nQZVYXA100::kUsageVoltageRMS, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

void MAPICreateAICurrentChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tCurrentUnits units,
                             tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // The shunt arguments go on unchecked; createCurrentChannels tests them once for both forms.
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

// The range is in frequencies while level and hysteresis describe the voltage, so they are checked
// against different properties of the device.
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
  // A return inside this lambda leaves the lambda, not the function. After a refusal
  // createAnalogChannels below is still called, with the error in status.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    // Turns the text into physical channels, which may be several; on failure there is nothing to
    // check.
    if (!physicalChannelsOf(physicalChannel, nQZMHWCF100::kPhysicalAnalogInput, physical, status)) return;
    // Each channel is held against its own device, since limits may differ between devices. The
    // first one that fails ends the loop and is named in the report.
    for (const tPhysicalChannel& p : physical) {
      // The crossing level inside the input's voltage range, the hysteresis
      // not negative, and frequencies the input's rate can tell.
      double lowestLevel = 0.0, highestLevel = 0.0;
      // Builds the span that covers all the input ranges, starting from 0. Ranges of -0.2 to 0.2
      // and -10 to 10 give -10 to 10; a device without ranges leaves 0 as the one accepted level.
      for (const nQZMHWCF100::tRange& range : p.device->analogInputRanges) {
        lowestLevel = std::min(lowestLevel, range.minimum);
        highestLevel = std::max(highestLevel, range.maximum);
      }
      // Both ends are accepted, so with a span of -10 to 10 a level of 10 passes and 10.5 is
      // refused. NaN is refused too.
      if (!(level >= lowestLevel && level <= highestLevel))
        return tErrorReport().context(p.name).property(kAttributeFrequencyLevel)
            .number(kReportKeyMinimum, lowestLevel).number(kReportKeyMaximum, highestLevel)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      // Zero is allowed and means no hysteresis. The value is not compared with the voltage span.
      if (!(hysteresis >= 0.0 && hysteresis < std::numeric_limits<double>::infinity()))
        return tErrorReport().context(p.name).property(kAttributeFrequencyHysteresis)
            .number(nQZMDBG100::kReportKeyAttributeValue, hysteresis)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      // Sampling can tell a frequency only up to half its rate: an input with a maximum rate of
      // 250000 samples per second allows up to 125000 hertz.
      double highest = p.device->subsystems[nQZMHWCF100::kSubsystemAnalogInput].maximumRate / 2.0;
      // A minimum of 0 is fine, but the range may not be empty. NaN at either end is refused here,
      // which lets the next test be a plain comparison.
      if (!(minimum >= 0.0 && minimum < maximum))
        return tErrorReport().context(p.name).property(kAttributeAIMinimum).number(kReportKeyMinimum, minimum)
            .number(kReportKeyMaximum, maximum).raise(status, kErrorInvalidRange, kFile, __LINE__);
      // Exactly half the rate is still accepted. An infinite maximum gets past the previous test
      // and is stopped here.
      if (maximum > highest)
        return tErrorReport().context(p.name).property(kAttributeAIMaximum).number(kReportKeyMinimum, 0.0)
            .number(kReportKeyMaximum, highest).raise(status, kErrorRangeNotSupported, kFile, __LINE__);
    }
  });
  // The level and the hysteresis are kept as settings of the channels, next to the usage that
  // marks a frequency taken from a voltage.
  createAnalogChannels(kAIFrequency, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, nQZVYXA100::kUsageFrequencyVoltage),
                        realSetting(kAttributeFrequencyLevel, level),
                        realSetting(kAttributeFrequencyHysteresis, hysteresis)});
}

// Takes the same path as the voltage inputs. The kind in kAOVoltage is what makes
// createVoltageChannels store the usage as an output type.
void MAPICreateAOVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             tTerminalConfiguration terminalConfig, double minimum, double maximum, tVoltageUnits units,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  createVoltageChannels("MAPICreateAOVoltageChan", kAOVoltage, nQZVYXA100::kUsageVoltage, task, physicalChannel, channelName, terminalConfig,
                        minimum, maximum, units, customScaleName, channelList, status);
}

}  // namespace nQZMSAI100
