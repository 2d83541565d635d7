// The calibrations of a task's channels: offset nulling of bridge and
// thermocouple channels and shunt calibration of bridge channels, called
// under the task's lock. The simulated channels have no imbalance, lead
// offset or gain error to correct yet, so each call is recorded and refused
// (kErrorCalibrationNotSupported naming the task) rather than reported as
// done.
#include <qzvyx/calibrationApi.h>

#include <qzvyx/tTask.h>

#include "status/frameworkStatus.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "calibrationTasks";

void refuse(const tTask* task, tStatus2& status) {
  if (status.isFatal()) return;
  tErrorReport().context(task ? task->getName() : tWideString()).raise(status, kErrorCalibrationNotSupported, kFile,
                                                                       __LINE__);
}

}  // namespace

void performBridgeOffsetNullingCalibration(tTask* task, const tWideString& channels, tStatus2& status) {
  tCallLogEntry("performBridgeOffsetNullingCalibration").task("task", task).text("channels", channels);
  refuse(task, status);
}

void performBridgeOffsetNullingCalibration(tTask* task, const tWideString& channels, uint32_t skipUnsupportedChannels,
                                           tStatus2& status) {
  tCallLogEntry("performBridgeOffsetNullingCalibration")
      .task("task", task)
      .text("channels", channels)
      .number("skipUnsupportedChannels", skipUnsupportedChannels);
  refuse(task, status);
}

void performThermocoupleLeadOffsetNullingCalibration(tTask* task, const tWideString& channels,
                                                     uint32_t skipUnsupportedChannels, tStatus2& status) {
  tCallLogEntry("performThermocoupleLeadOffsetNullingCalibration")
      .task("task", task)
      .text("channels", channels)
      .number("skipUnsupportedChannels", skipUnsupportedChannels);
  refuse(task, status);
}

void performStrainShuntCalibration(tTask* task, const tWideString& channels, double shuntResistorValue,
                                   uint32_t shuntElementLocation, uint32_t skipUnsupportedChannels, tStatus2& status) {
  tCallLogEntry("performStrainShuntCalibration")
      .task("task", task)
      .text("channels", channels)
      .number("shuntResistorValue", shuntResistorValue)
      .number("shuntElementLocation", shuntElementLocation)
      .number("skipUnsupportedChannels", skipUnsupportedChannels);
  refuse(task, status);
}

void performStrainShuntCalibrationEx(tTask* task, const tWideString& channels, double shuntResistorValue,
                                     uint32_t shuntElementLocation, uint32_t shuntSelection, uint32_t shuntSourcer,
                                     uint32_t skipUnsupportedChannels, tStatus2& status) {
  tCallLogEntry("performStrainShuntCalibrationEx")
      .task("task", task)
      .text("channels", channels)
      .number("shuntResistorValue", shuntResistorValue)
      .number("shuntElementLocation", shuntElementLocation)
      .number("shuntSelection", shuntSelection)
      .number("shuntSourcer", shuntSourcer)
      .number("skipUnsupportedChannels", skipUnsupportedChannels);
  refuse(task, status);
}

void performBridgeShuntCalibration(tTask* task, const tWideString& channels, double shuntResistorValue,
                                   uint32_t shuntElementLocation, double nominalBridgeResistance,
                                   uint32_t skipUnsupportedChannels, tStatus2& status) {
  tCallLogEntry("performBridgeShuntCalibration")
      .task("task", task)
      .text("channels", channels)
      .number("shuntResistorValue", shuntResistorValue)
      .number("shuntElementLocation", shuntElementLocation)
      .number("nominalBridgeResistance", nominalBridgeResistance)
      .number("skipUnsupportedChannels", skipUnsupportedChannels);
  refuse(task, status);
}

void performBridgeShuntCalibrationEx(tTask* task, const tWideString& channels, double shuntResistorValue,
                                     uint32_t shuntElementLocation, uint32_t shuntSelection, uint32_t shuntSourcer,
                                     double nominalBridgeResistance, uint32_t skipUnsupportedChannels,
                                     tStatus2& status) {
  tCallLogEntry("performBridgeShuntCalibrationEx")
      .task("task", task)
      .text("channels", channels)
      .number("shuntResistorValue", shuntResistorValue)
      .number("shuntElementLocation", shuntElementLocation)
      .number("shuntSelection", shuntSelection)
      .number("shuntSourcer", shuntSourcer)
      .number("nominalBridgeResistance", nominalBridgeResistance)
      .number("skipUnsupportedChannels", skipUnsupportedChannels);
  refuse(task, status);
}

}  // namespace nQZMSAI100
