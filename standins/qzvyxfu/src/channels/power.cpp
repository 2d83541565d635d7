// Power channels: the source-measure outputs of a power supply, and powers
// calculated from a voltage input and a current input. Both are analog
// inputs of sample class 1 whose samples are {voltage, current} pairs.
#include <algorithm>
#include <limits>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nChannelRules;

namespace {

// A setpoint inside the supply's range of it; false after a refusal.
bool checkSetpoint(const tPhysicalChannel& physical, const nQZMHWCF100::tRange& range, double value,
                   tStatus2& status) {
  // Both ends of the range are allowed. The test asks for "inside" rather than "outside", so a
  // NaN, which fails every comparison, falls through to the report.
  if (value >= range.minimum && value <= range.maximum) return true;  // NaN refused
  // The comma runs raise() first and then yields false, so status holds the error by the time the
  // caller sees the refusal.
  return tErrorReport()
             .context(physical.name)
             .number(kReportKeyMinimum, range.minimum)
             .number(kReportKeyMaximum, range.maximum)
             .number(nQZMDBG100::kReportKeyAttributeValue, value)
             .raise(status, kErrorRangeNotSupported, kFile, __LINE__), false;
}

// The rules both inputs of a calculated power are checked against. The supply outputs don't use
// them; they have checkSetpoint instead.
constexpr tKindRules kPowerInput{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum,
                                 kAttributeAIMaximum, kAttributeAITerminalConfiguration, kAttributePowerUnits,
                                 nQZVYXA100::kPowerUnitsWatts};

}  // namespace

// Makes one channel per supply output named in physicalChannel, all with the same setpoints. The
// channels are gathered in a local vector and handed to addToTask in one call at the end, so a
// refusal at the third output also keeps the first two out of the task.
void MAPICreateAIPowerChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                           double voltageSetpoint, double currentSetpoint, uint32_t outputEnable,
                           tVector<tWideString>& channelList, tStatus2& status) {
  // The entry comes before the early returns, so calls that arrive with a fatal status or a dead
  // task pass through it too.
  tCallLogEntry("MAPICreateAIPowerChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("voltageSetpoint", voltageSetpoint)
      .number("currentSetpoint", currentSetpoint).number("outputEnable", outputEnable);
  if (status.isFatal()) return;
  // The pointer comes from the caller, so it is checked before anything is done with the task.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // A return inside this lambda leaves only the lambda. Failures reach the caller through status
  // alone.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, nQZMHWCF100::kPhysicalPower, physical, status)) return;
    std::vector<tWideString> defaults, names;
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;
    std::vector<tChannel> channels;
    for (size_t i = 0; i < physical.size(); ++i) {
      const nQZMHWCF100::tDevice& device = *physical[i].device;
      // Each output is held to the ranges of its own device, because the list may span several
      // devices. The || stops at the first refusal, so a bad voltage setpoint is reported without
      // the current setpoint being looked at.
      if (!checkSetpoint(physical[i], device.powerVoltageRange, voltageSetpoint, status) ||
          !checkSetpoint(physical[i], device.powerCurrentRange, currentSetpoint, status))
        return;
      tChannel channel;
      channel.name = names[i];
      channel.physicalChannel = physical[i].name;
      channel.device = device.name;
      channel.kind = kChannelAnalogInput;
      // The channel's limits are the device's whole voltage range, not the setpoint. The current
      // range has no place in the common fields and goes into channel.power below.
      channel.minimum = device.powerVoltageRange.minimum;
      channel.maximum = device.powerVoltageRange.maximum;
      channel.units = nQZVYXA100::kPowerUnitsWatts;
      channel.power.kind = tPowerChannel::kSupply;
      channel.power.voltageSetpoint = voltageSetpoint;
      channel.power.currentSetpoint = currentSetpoint;
      channel.power.outputEnable = outputEnable;
      channel.power.currentMinimum = device.powerCurrentRange.minimum;
      channel.power.currentMaximum = device.powerCurrentRange.maximum;
      channels.push_back(std::move(channel));
    }
    addToTask(task, channels, channelList, status, {}, kAttributePowerUnits);
  });
}

// Makes one channel per pair of inputs: the first voltage input with the first current input, and
// so on in list order. The checks that hold for the whole call (list lengths, names, units, shunt)
// come before the checks of each pair, and the task is reached only after all of them.
void MAPICreateAICalculatedPowerChan(tTask* task, const tWideString& voltagePhysicalChannel,
                                     const tWideString& currentPhysicalChannel, const tWideString& channelName,
                                     tTerminalConfiguration terminalConfig, double voltageMinimum,
                                     double voltageMaximum, double currentMinimum, double currentMaximum,
                                     nQZVYXA100::tPowerUnits units,
                                     nQZVYXA100::tCurrentShuntResistorLocation shuntLocation, double shuntOhms,
                                     const tWideString& customScaleName, tVector<tWideString>& channelList,
                                     tStatus2& status) {
  tCallLogEntry("MAPICreateAICalculatedPowerChan").task("task", task)
      .text("voltagePhysicalChannel", voltagePhysicalChannel).text("currentPhysicalChannel", currentPhysicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig))
      .number("voltageMinimum", voltageMinimum).number("voltageMaximum", voltageMaximum)
      .number("currentMinimum", currentMinimum).number("currentMaximum", currentMaximum)
      .number("units", int32_t(units)).number("shuntLocation", int32_t(shuntLocation))
      .number("shuntOhms", shuntOhms).text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> voltages, currents;
    if (!physicalChannelsOf(voltagePhysicalChannel, nQZMHWCF100::kPhysicalAnalogInput, voltages, status) ||
        !physicalChannelsOf(currentPhysicalChannel, nQZMHWCF100::kPhysicalAnalogInput, currents, status))
      return;
    // Each power pairs one voltage input with one current input.
    if (voltages.size() != currents.size())
      return tErrorReport().context(currentPhysicalChannel).property(kAttributePhysicalChannel)
          .number(nQZMDBG100::kReportKeyNameCount, uint64_t(currents.size()))
          .raise(status, kErrorChannelNameCount, kFile, __LINE__);
    std::vector<tWideString> defaults, names;
    // A channel left without a name of its own is named after its voltage input; the current input
    // doesn't show in the name.
    for (const tPhysicalChannel& p : voltages) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;
    // Units and custom scale are the same for every channel of the call, so one check is enough,
    // and a refusal is reported under the first channel's name.
    if (!checkUnits(names.front(), kAttributePowerUnits, units, {nQZVYXA100::kPowerUnitsWatts}, customScaleName,
                    status))
      return;
    if (shuntLocation != nQZVYXA100::kShuntExternal)
      return tErrorReport().context(currentPhysicalChannel).property(kAttributeShuntResistorLocation)
          .offendingValue(kAttributeShuntResistorLocation, shuntLocation)
          .allowedValues(kAttributeShuntResistorLocation, {nQZVYXA100::kShuntExternal})
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    // Written so that NaN is refused along with zero, negative and infinite resistances. The cast
    // to void drops refuseValue's result, since the lambda returns nothing.
    if (!(shuntOhms > 0.0 && shuntOhms < std::numeric_limits<double>::infinity()))
      return (void)refuseValue(currentPhysicalChannel, kAttributeExternalShuntResistorValue, shuntOhms, status);
    std::vector<tChannel> channels;
    // checkRange's outcome isn't tested in the body: the loop condition and the test before
    // addToTask pick it up from status. A pair with a refused range may still enter the local
    // vector, but the vector then never reaches the task.
    for (size_t i = 0; i < voltages.size() && status.isNotFatal(); ++i) {
      // One terminal configuration serves both inputs of the pair, so each of them has to support
      // it.
      checkTerminalConfiguration(kPowerInput, voltages[i], terminalConfig, status);
      checkTerminalConfiguration(kPowerInput, currents[i], terminalConfig, status);
      if (status.isFatal()) return;
      // The last number relates the range to the volts at the input. A voltage is measured as it
      // is, hence 1.0; a current is measured as the voltage over the shunt, so 2 A through 0.5 ohm
      // appears as 1 V.
      checkRange(kPowerInput, voltages[i], voltageMinimum, voltageMaximum, 1.0, status);
      checkRange(kPowerInput, currents[i], currentMinimum, currentMaximum, shuntOhms, status);
      tChannel channel;
      channel.name = names[i];
      // The voltage input gives the channel its physical channel, device and limits. The current
      // input is kept beside them in channel.power, by name and range.
      channel.physicalChannel = voltages[i].name;
      channel.device = voltages[i].device->name;
      channel.kind = kChannelAnalogInput;
      channel.minimum = voltageMinimum;
      channel.maximum = voltageMaximum;
      channel.terminalConfiguration = terminalConfig;
      channel.units = units;
      channel.customScale = customScaleName;
      channel.power.kind = tPowerChannel::kCalculated;
      channel.power.currentPhysicalChannel = currents[i].name;
      channel.power.currentMinimum = currentMinimum;
      channel.power.currentMaximum = currentMaximum;
      channel.power.shuntOhms = shuntOhms;
      channels.push_back(std::move(channel));
    }
    // The shunt's location and value are passed as settings as well as kept in channel.power.
    if (status.isNotFatal())
      addToTask(task, channels, channelList, status,
                {enumSetting(kAttributeShuntResistorLocation, shuntLocation),
                 realSetting(kAttributeExternalShuntResistorValue, shuntOhms)},
                kAttributePowerUnits);
  });
}

}  // namespace nQZMSAI100

// --- The loads ---

#include <cmath>
#include <map>
#include <mutex>

#include "channels/powerLoads.h"

namespace nQZMSAI100 {

namespace {

struct tPowerLoads {
  // Guards ohms; both functions below hold it for their whole access to the map.
  std::mutex mutex;
  // Holds only outputs whose load has been set. An absent name means kDefaultPowerLoadOhms.
  std::map<tWideString, double> ohms;  // by folded name
};

tPowerLoads& powerLoads() {
  // Created on the first call, which the language makes safe between threads, and deliberately
  // never deleted.
  static auto* loads = new tPowerLoads;  // outlives every module that may still call in
  return *loads;
}

}  // namespace

double powerLoadOhms(const tWideString& physicalChannel) {
  tPowerLoads& loads = powerLoads();
  std::lock_guard lock(loads.mutex);
  // Uses find rather than [], so that asking for a load doesn't add an entry. Folding here and in
  // setPowerLoadOhms must stay the same, or a load that was set would not be found.
  auto it = loads.ohms.find(nQZMHWCF100::foldName(physicalChannel));
  return it == loads.ohms.end() ? kDefaultPowerLoadOhms : it->second;
}

bool setPowerLoadOhms(const tWideString& physicalChannel, double ohms) {
  // NaN fails the first test and infinity the second, so powerSupplySample can divide by whatever
  // is stored.
  if (!(ohms > 0.0) || !std::isfinite(ohms)) return false;
  tPowerLoads& loads = powerLoads();
  // Folding the name and adding an entry can both run out of memory. That ends as false, like a
  // refused value, and the lock is released on the way out.
  try {
    std::lock_guard lock(loads.mutex);
    loads.ohms[nQZMHWCF100::foldName(physicalChannel)] = ohms;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace nQZMSAI100
