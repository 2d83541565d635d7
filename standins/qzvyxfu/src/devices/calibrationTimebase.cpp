// The steps of the dynamic-signal line (the KLB models and their output
// device) and of the timebases (the KLB line's and the JQT counter line's),
// on the sessions of devices/calibration.cpp. Input adjustments refit the
// session's inputs as every family's do; an output adjustment fits the
// output's line from the requested and the actual voltages; a timebase
// adjustment fits the device's timebase correction so that the measured
// frequency becomes the expected one (the setup's, else the reference).
#include <qzvyx/calibrationApi.h>

#include <atomic>
#include <cmath>

#include "devices/calibrationCallLog.h"
#include "devices/calibrationSession.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "calibrationTimebase";
// The frequency of the device's timebase that the output step divides down.
constexpr double kTimebaseFrequency = 10.0e6;
// A measured frequency within this fraction of the expected one completes the step.
constexpr double kTimebaseTolerance = 1.0e-7;

void refuseValues(tStatus2& status, double value) {
  tErrorReport().number(0, value).raise(status, kErrorCalibrationValuesInvalid, kFile, __LINE__);
}

// Fits the staged correction so that `measured` becomes `expected`; true
// when the measured frequency already was within the tolerance.
bool fitTimebase(tSession& session, double expected, double measured, tStatus2& status) {
  if (!std::isfinite(measured) || measured <= 0.0 || !std::isfinite(expected) || expected <= 0.0)
    return refuseValues(status, measured), false;
  const bool within = std::fabs(measured - expected) <= kTimebaseTolerance * expected;
  session.timebaseCorrection *= expected / measured;
  session.timebaseFitted = true;
  return within;
}

void timebaseAdjust(const char* entryPoint, uint32_t calHandle, double referenceFrequency, tStatus2& status) {
  logCall(entryPoint, "calHandle", calHandle, "referenceFrequency", referenceFrequency);
  // The device's timebase, as corrected so far, measured against the reference.
  inSession(calHandle, status, [&](tSession& session) {
    const double expected = session.expectedFrequency > 0.0 ? session.expectedFrequency : referenceFrequency;
    fitTimebase(session, expected, referenceFrequency, status);
  });
}

}  // namespace

void adjustKLB7913Cal(uint32_t calHandle, double referenceVoltage, tStatus2& status) {
  singleAdjust("adjustKLB7913Cal", calHandle, referenceVoltage, status);
}
void adjustKLB7915Cal(uint32_t calHandle, double referenceVoltage, tStatus2& status) {
  singleAdjust("adjustKLB7915Cal", calHandle, referenceVoltage, status);
}

void adjustKLBTimebaseCal(uint32_t calHandle, double referenceFrequency, tStatus2& status) {
  timebaseAdjust("adjustKLBTimebaseCal", calHandle, referenceFrequency, status);
}
void adjustKLBDeviceTimebaseCal(uint32_t calHandle, double referenceFrequency, tStatus2& status) {
  timebaseAdjust("adjustKLBDeviceTimebaseCal", calHandle, referenceFrequency, status);
}
void MAPIJQTCalTimebaseAdjust(uint32_t calHandle, double referenceFrequency, tStatus2& status) {
  timebaseAdjust("MAPIJQTCalTimebaseAdjust", calHandle, referenceFrequency, status);
}

// Shorted inputs read the front end's offset whatever the reference.
void adjustKLBAICal(uint32_t calHandle, uint32_t inputsShorted, double referenceVoltage, tStatus2& status) {
  logCall("adjustKLBAICal", "calHandle", calHandle, "inputsShorted", inputsShorted,
          "referenceVoltage", referenceVoltage);
  adjust(calHandle, nullptr, inputsShorted ? 0.0 : referenceVoltage, nullptr, status);
}

void adjustKLBAICal(uint32_t calHandle, int32_t coupling, double gain, double referenceVoltage, tStatus2& status) {
  logCall("adjustKLBAICal", "calHandle", calHandle, "coupling", coupling, "gain", gain,
          "referenceVoltage", referenceVoltage);
  adjust(calHandle, nullptr, referenceVoltage, nullptr, status);
}

// The output's line: actual = a * requested + b; its constants make the
// requested value give the wanted one, 1 / a and -b / a.
void adjustKLBAOCal(uint32_t calHandle, uint32_t channel, double requestedLowVoltage, double actualLowVoltage,
                    double requestedHighVoltage, double actualHighVoltage, double gainSetting, tStatus2& status) {
  logCall("adjustKLBAOCal", "calHandle", calHandle, "channel", channel, "requestedLowVoltage", requestedLowVoltage,
          "actualLowVoltage", actualLowVoltage, "requestedHighVoltage", requestedHighVoltage,
          "actualHighVoltage", actualHighVoltage, "gainSetting", gainSetting);
  inSession(calHandle, status, [&](tSession& session) {
    if (channel >= session.device->analogOutputs)
      return tErrorReport().number(0, channel).raise(status, kErrorCalibrationChannelNotOfDevice, kFile, __LINE__);
    const double span = requestedHighVoltage - requestedLowVoltage;
    const double a = span != 0.0 ? (actualHighVoltage - actualLowVoltage) / span : 0.0;
    const double b = actualLowVoltage - a * requestedLowVoltage;
    if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) < 1e-300) return refuseValues(status, span);
    guardAllocation(status, kFile, __LINE__, [&] { session.outputs[channel] = {1.0 / a, -b / a}; });
  });
}

void adjustKLB7911Cal(uint32_t calHandle, const tWideString& physicalChannelName, double referenceVoltage,
                      tStatus2& status) {
  logCall("adjustKLB7911Cal", "calHandle", calHandle, "physicalChannelName", physicalChannelName,
          "referenceVoltage", referenceVoltage);
  adjust(calHandle, &physicalChannelName, referenceVoltage, nullptr, status);
}

// The output device's own gain and offset, measured by the caller, as its
// output's line.
void adjustKLB8874Cal(uint32_t calHandle, const tWideString& physicalChannelName, double gain, double offset,
                      tStatus2& status) {
  logCall("adjustKLB8874Cal", "calHandle", calHandle, "physicalChannelName", physicalChannelName, "gain", gain,
          "offset", offset);
  inSession(calHandle, status, [&](tSession& session) {
    nQZMHWCF100::tPhysicalChannel channel;
    tStatus2 local;
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannelName, channel, local) ||
        channel.device != session.device || channel.kind != nQZMHWCF100::kPhysicalAnalogOutput)
      return tErrorReport().context(physicalChannelName).raise(status, kErrorCalibrationChannelNotOfDevice, kFile,
                                                               __LINE__);
    if (!std::isfinite(gain) || !std::isfinite(offset) || std::fabs(gain) < 1e-300) return refuseValues(status, gain);
    guardAllocation(status, kFile, __LINE__, [&] { session.outputs[channel.index] = {1.0 / gain, -offset / gain}; });
  });
}

// The next adjustment's calComplete in place of its own (-1: its own; tests).
std::atomic<int64_t> gScriptedComplete{-1};

void adjustKLBAOTimebaseCal(uint32_t calHandle, double measuredFrequency, uint32_t& calComplete, tStatus2& status) {
  logCall("adjustKLBAOTimebaseCal", "calHandle", calHandle, "measuredFrequency", measuredFrequency);
  inSession(calHandle, status, [&](tSession& session) {
    const double expected = session.expectedFrequency > 0.0 ? session.expectedFrequency : kTimebaseFrequency / 1000.0;
    calComplete = fitTimebase(session, expected, measuredFrequency, status) ? 1 : 0;
    if (const int64_t scripted = gScriptedComplete.exchange(-1); scripted >= 0) calComplete = uint32_t(scripted);
  });
}

// The frequency the output path gives when its timebase is exact; a null
// pointer is refused and nothing is written.
void setupKLBAOTimebaseCal(uint32_t calHandle, double* expectedFrequency, tStatus2& status) {
  logCall("setupKLBAOTimebaseCal", "calHandle", calHandle);
  if (status.isFatal()) return;
  if (!expectedFrequency) return tErrorReport().raise(status, kErrorNullOutput, kFile, __LINE__);
  inSession(calHandle, status, [&](tSession& session) {
    session.expectedFrequency = kTimebaseFrequency / 1000.0;
    *expectedFrequency = session.expectedFrequency;
  });
}

void setupKLB7911Cal(uint32_t calHandle, const tWideString& physicalChannelNames, int32_t terminalConfiguration,
                     double gain, double outputVoltage, tStatus2& status) {
  logCall("setupKLB7911Cal", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames,
          "terminalConfiguration", terminalConfiguration, "gain", gain, "outputVoltage", outputVoltage);
  inSession(calHandle, status, [&](tSession& session) {
    setUpInSession(session, physicalChannelNames, status);
    session.mode = terminalConfiguration;
  });
}

void setupKLB7935Cal(uint32_t calHandle, const tWideString& physicalChannelNames, int32_t calMode, tStatus2& status) {
  logCall("setupKLB7935Cal", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "calMode", calMode);
  inSession(calHandle, status, [&](tSession& session) {
    setUpInSession(session, physicalChannelNames, status);
    session.mode = calMode;
  });
}

// The points of the range the gain leaves of the session's.
void getKLB7911CalAdjustmentPoints(uint32_t calHandle, int32_t terminalConfiguration, double gain,
                                   std::vector<double>& data, tStatus2& status) {
  logCall("getKLB7911CalAdjustmentPoints", "calHandle", calHandle, "terminalConfiguration", terminalConfiguration,
          "gain", gain);
  inSession(calHandle, status, [&](tSession& session) {
    tSession scaled = {};
    scaled.range = session.range;
    if (gain > 0.0 && std::isfinite(gain)) scaled.range = {session.range.minimum / gain, session.range.maximum / gain};
    rangePoints(scaled, data, status);
  });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

QZVYXFU_API void scriptCalCompleteAnswer(uint32_t value) { nQZMSAI100::gScriptedComplete = value; }

}  // namespace qzvyxTesting
