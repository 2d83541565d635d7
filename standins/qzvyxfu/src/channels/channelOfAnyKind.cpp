// Channels of any kind, by channel type and usage, for the kinds that need
// nothing but a physical channel.
#include "channels/channelRules.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;

// Turns a channel type and usage into a call of the creator for that kind, with fixed defaults for
// what the caller cannot give. Analog types are chosen by usage. Digital types ignore the usage
// and are split by line grouping. The called creator does the checking, adds the channels to the
// task and puts their names in `channelList`, while a type or usage with no branch here is refused
// through `status` and leaves the task as it was.
void MAPICreateChannel(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                       int32_t usageType, tChannelType channelType, tLineGrouping lineGrouping,
                       const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateChannel").task("task", task).text("channelName", channelName)
      .text("physicalChannel", physicalChannel).number("usageType", usageType)
      .number("channelType", int32_t(channelType)).number("lineGrouping", int32_t(lineGrouping))
      .text("customScaleName", customScaleName);
  // Tested after the log entry, so a call that comes in with a fatal status is still described to
  // the log.
  if (status.isFatal()) return;
  auto refuseUsage = [&](uint32_t attribute) {
    tErrorReport().context(physicalChannel).property(attribute).offendingValue(attribute, usageType)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  };
  // The kinds that need nothing but a physical channel, at the widest range
  // of the simulated devices.
  auto voltage = [&](const tKindRules& rules, uint32_t usageAttribute) {
    // A named scale switches the units to the custom scale's, and -10 to 10 is then a range in
    // scaled units that createAnalogChannels takes back through the reverse scale. The 1.0 is the
    // volts per unit, so the device's limits are compared undivided.
    createAnalogChannels(rules, task, physicalChannel, channelName, kTerminalDefault, -10.0, 10.0,
                         customScaleName.empty() ? kVoltageUnitsVolts : kUnitsFromCustomScale, 1.0, customScaleName,
                         channelList, status, {enumSetting(usageAttribute, kUsageVoltage)});
  };
  switch (channelType) {
    case kChannelTypeAI:
      if (usageType == kUsageVoltage) return voltage(kAIVoltage, kAttributeAIMeasurementType);
      if (usageType == kUsageTemperatureBuiltInSensor)
        return MAPICreateAITempBuiltInSensorChan(task, physicalChannel, channelName, kTemperatureDegC, channelList,
                                                 status);
      return refuseUsage(kAttributeAIMeasurementType);
    case kChannelTypeAO:
      if (usageType == kUsageVoltage) return voltage(kAOVoltage, kAttributeAOOutputType);
      // The range is 0 to 20 mA. The cast gives both arms of the conditional one enumeration type,
      // which the parameter needs.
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
      bool input = channelType == kChannelTypeDI;
      // A grouping other than per line makes port channels. Both arms of the conditional must keep
      // the same signature, since one argument list serves either creator.
      if (lineGrouping == kLineGroupingPerLine)
        return (input ? MAPICreateDILineChan : MAPICreateDOLineChan)(task, physicalChannel, channelName, channelList,
                                                                     status);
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
