// The calibrations of a task's channels, called under the task's lock:
// offset nulling of bridge and thermocouple channels and shunt calibration
// of bridge channels. What they fit is kept in the channel's attributes
// (channels/channelAttributes.cpp adds them to those channels), so a saved
// task keeps it, and every signal made later applies it (taskChannelCorrection):
//   - a bridge at rest reads its simulated unstrained imbalance, a
//     thermocouple its lead offset (both set by the testing header), each
//     through the device's front end; nulling stores that reading as the
//     channel's initial bridge voltage or lead offset, which reads subtract;
//   - shunt calibration reads the shunted output that the resistor, its
//     location and the nominal resistance give, through the front end, and
//     stores the ratio of the expected output to the reading as the
//     channel's gain adjustment, which reads apply.
// A channel of another kind is refused naming it (kErrorCalibrationChannelUnsuitable),
// or skipped when the skip flag is not 0; a name the task lacks is refused
// (kErrorChannelNotInTask). Nothing is changed unless every channel passes.
#include <qzvyx/calibrationApi.h>

#include <cmath>
#include <map>
#include <mutex>

#include <qzvyx/channelStrings.h>
#include <qzvyx/tTask.h>

#include "channels/channelAttributes.h"
#include "channels/signalTables.h"
#include "devices/calibrationCallLog.h"
#include "status/frameworkStatus.h"
#include "tasks/taskModel.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "calibrationTasks";

enum class tKind : uint8_t { kBridgeNulling, kThermocoupleNulling, kShunt };

// The simulated offsets at rest of physical channels, by folded name.
struct tOffsets {
  std::mutex lock;
  std::map<tWideString, double> imbalance, leadOffset;
};
tOffsets& offsets() {
  static auto* table = new tOffsets;
  return *table;
}
double offsetOf(std::map<tWideString, double> tOffsets::*which, const tWideString& physicalChannel) {
  tOffsets& o = offsets();
  std::lock_guard guard(o.lock);
  auto it = (o.*which).find(nQZMHWCF100::foldName(physicalChannel));
  return it == (o.*which).end() ? 0.0 : it->second;
}

bool suits(tKind kind, int32_t usage) {
  if (kind == tKind::kThermocoupleNulling) return usage == nQZVYXA100::kUsageThermocouple;
  return isBridgeUsage(usage);
}

// The task's channels the list names (all for an empty list) that suit the
// calibration; false when one is refused.
bool channelsToCalibrate(tTask& task, const tWideString& names, tKind kind, uint32_t skip,
                         std::vector<const tChannel*>& chosen, tStatus2& status) {
  if (!task.model().prepareAttributeUse(status)) return false;
  const tChannelList& list = task.model().channelsUnderTaskLock();
  std::vector<const tChannel*> named;
  if (names.empty()) {
    for (size_t i = 0; i < list.size(); ++i) named.push_back(&list[i]);
  } else {
    nQZPAL100::tVector<tWideString> parsed;
    parseStringToChannelListW(names, parsed, status);
    if (status.isFatal()) return false;
    for (const tWideString& name : parsed) {
      const tChannel* channel = list.find(name);
      if (!channel) {
        tErrorReport().context(name).raise(status, kErrorChannelNotInTask, kFile, __LINE__);
        return false;
      }
      named.push_back(channel);
    }
  }
  for (const tChannel* channel : named) {
    int32_t usage = 0;
    if (channel->attributes && readChannelValue(*channel->attributes, kAttributeAIMeasurementType, usage) &&
        suits(kind, usage)) {
      chosen.push_back(channel);
    } else if (!skip) {
      tErrorReport().context(channel->name).raise(status, kErrorCalibrationChannelUnsuitable, kFile, __LINE__);
      return false;
    }
  }
  return true;
}

void store(const tChannel& channel, tAttributeID identifier, double value, tStatus2& status) {
  if (iAttribute* attribute = channel.attributes->getAttribute(identifier))
    setAttributeValue(*attribute, realSetting(identifier, value).value, status);
}

void nullOffsets(tTask* task, const tWideString& names, tKind kind, uint32_t skip, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<const tChannel*> chosen;
  guardAllocation(status, kFile, __LINE__, [&] {
    if (!channelsToCalibrate(*task, names, kind, skip, chosen, status)) return;
    const bool bridge = kind == tKind::kBridgeNulling;
    for (const tChannel* channel : chosen) {
      const double atRest = offsetOf(bridge ? &tOffsets::imbalance : &tOffsets::leadOffset, channel->physicalChannel);
      const double measured = analogInputReading(channel->physicalChannel).gain * atRest;
      store(*channel, bridge ? kAttributeBridgeInitialVoltage : kAttributeThermocoupleLeadOffset, measured, status);
    }
    if (!chosen.empty()) task->model().attributesChanged(status);
  });
}

// The output a shunt of `shunt` ohms across one arm of a bridge of arms of
// `nominal` ohms gives, in volts per volt of excitation.
double shuntedOutput(double shunt, double nominal) {
  return nominal / (4.0 * (nominal + shunt));
}

void shuntCalibrate(tTask* task, const tWideString& names, double shunt, const double* nominal, uint32_t skip,
                    tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<const tChannel*> chosen;
  guardAllocation(status, kFile, __LINE__, [&] {
    if (!channelsToCalibrate(*task, names, tKind::kShunt, skip, chosen, status)) return;
    std::vector<double> adjustments;
    for (const tChannel* channel : chosen) {
      double resistance = nominal ? *nominal : 0.0;
      if (!nominal) readChannelValue(*channel->attributes, kAttributeBridgeNominalResistance, resistance);
      const double expected = shuntedOutput(shunt, resistance);
      const double reading = analogInputReading(channel->physicalChannel).gain * expected;
      if (!(shunt > 0.0) || !(resistance > 0.0) || !std::isfinite(expected) || reading == 0.0) {
        tErrorReport().context(channel->name).number(1, shunt).raise(status, kErrorCalibrationValuesInvalid, kFile,
                                                                     __LINE__);
        return;
      }
      adjustments.push_back(expected / reading);
    }
    for (size_t i = 0; i < chosen.size(); ++i) store(*chosen[i], kAttributeBridgeShuntGainAdjustment, adjustments[i], status);
    if (!chosen.empty()) task->model().attributesChanged(status);
  });
}

}  // namespace

tInputReading taskChannelCorrection(const tChannel& channel) {
  tInputReading correction;
  if (!channel.attributes) return correction;
  int32_t usage = 0;
  readChannelValue(*channel.attributes, kAttributeAIMeasurementType, usage);
  double nulled = 0.0;
  const tInputReading front = analogInputReading(channel.physicalChannel);
  if (isBridgeUsage(usage)) {
    readChannelValue(*channel.attributes, kAttributeBridgeInitialVoltage, nulled);
    readChannelValue(*channel.attributes, kAttributeBridgeShuntGainAdjustment, correction.gain);
    correction.offset = front.gain * offsetOf(&tOffsets::imbalance, channel.physicalChannel) - nulled;
  } else if (usage == nQZVYXA100::kUsageThermocouple) {
    readChannelValue(*channel.attributes, kAttributeThermocoupleLeadOffset, nulled);
    correction.offset = front.gain * offsetOf(&tOffsets::leadOffset, channel.physicalChannel) - nulled;
  }
  return correction;
}

void performBridgeOffsetNullingCalibration(tTask* task, const tWideString& channels, tStatus2& status) {
  logCall("performBridgeOffsetNullingCalibration", "task", task, "channels", channels);
  nullOffsets(task, channels, tKind::kBridgeNulling, 0, status);
}

void performBridgeOffsetNullingCalibration(tTask* task, const tWideString& channels, uint32_t skipUnsupportedChannels,
                                           tStatus2& status) {
  logCall("performBridgeOffsetNullingCalibration", "task", task, "channels", channels,
          "skipUnsupportedChannels", skipUnsupportedChannels);
  nullOffsets(task, channels, tKind::kBridgeNulling, skipUnsupportedChannels, status);
}

void performThermocoupleLeadOffsetNullingCalibration(tTask* task, const tWideString& channels,
                                                     uint32_t skipUnsupportedChannels, tStatus2& status) {
  logCall("performThermocoupleLeadOffsetNullingCalibration", "task", task, "channels", channels,
          "skipUnsupportedChannels", skipUnsupportedChannels);
  nullOffsets(task, channels, tKind::kThermocoupleNulling, skipUnsupportedChannels, status);
}

void performStrainShuntCalibration(tTask* task, const tWideString& channels, double shuntResistorValue,
                                   uint32_t shuntElementLocation, uint32_t skipUnsupportedChannels, tStatus2& status) {
  logCall("performStrainShuntCalibration", "task", task, "channels", channels, "shuntResistorValue", shuntResistorValue,
          "shuntElementLocation", shuntElementLocation, "skipUnsupportedChannels", skipUnsupportedChannels);
  shuntCalibrate(task, channels, shuntResistorValue, nullptr, skipUnsupportedChannels, status);
}

void performStrainShuntCalibrationEx(tTask* task, const tWideString& channels, double shuntResistorValue,
                                     uint32_t shuntElementLocation, uint32_t shuntSelection, uint32_t shuntSourcer,
                                     uint32_t skipUnsupportedChannels, tStatus2& status) {
  logCall("performStrainShuntCalibrationEx", "task", task, "channels", channels,
          "shuntResistorValue", shuntResistorValue, "shuntElementLocation", shuntElementLocation,
          "shuntSelection", shuntSelection, "shuntSourcer", shuntSourcer,
          "skipUnsupportedChannels", skipUnsupportedChannels);
  shuntCalibrate(task, channels, shuntResistorValue, nullptr, skipUnsupportedChannels, status);
}

void performBridgeShuntCalibration(tTask* task, const tWideString& channels, double shuntResistorValue,
                                   uint32_t shuntElementLocation, double nominalBridgeResistance,
                                   uint32_t skipUnsupportedChannels, tStatus2& status) {
  logCall("performBridgeShuntCalibration", "task", task, "channels", channels, "shuntResistorValue", shuntResistorValue,
          "shuntElementLocation", shuntElementLocation, "nominalBridgeResistance", nominalBridgeResistance,
          "skipUnsupportedChannels", skipUnsupportedChannels);
  shuntCalibrate(task, channels, shuntResistorValue, &nominalBridgeResistance, skipUnsupportedChannels, status);
}

void performBridgeShuntCalibrationEx(tTask* task, const tWideString& channels, double shuntResistorValue,
                                     uint32_t shuntElementLocation, uint32_t shuntSelection, uint32_t shuntSourcer,
                                     double nominalBridgeResistance, uint32_t skipUnsupportedChannels,
                                     tStatus2& status) {
  logCall("performBridgeShuntCalibrationEx", "task", task, "channels", channels,
          "shuntResistorValue", shuntResistorValue, "shuntElementLocation", shuntElementLocation,
          "shuntSelection", shuntSelection, "shuntSourcer", shuntSourcer,
          "nominalBridgeResistance", nominalBridgeResistance, "skipUnsupportedChannels", skipUnsupportedChannels);
  shuntCalibrate(task, channels, shuntResistorValue, &nominalBridgeResistance, skipUnsupportedChannels, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

QZVYXFU_API void setChannelOffsetAtRest(const std::u16string& physicalChannel, double bridgeImbalance,
                                        double leadOffset) {
  nQZMSAI100::tOffsets& o = nQZMSAI100::offsets();
  std::lock_guard guard(o.lock);
  const std::u16string key = nQZMHWCF100::foldName(physicalChannel);
  o.imbalance[key] = bridgeImbalance;
  o.leadOffset[key] = leadOffset;
}

}  // namespace qzvyxTesting
