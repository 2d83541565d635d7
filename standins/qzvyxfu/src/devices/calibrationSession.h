// The external-calibration sessions of devices/calibration.cpp, as the steps
// of the device and module families use them (calibrationTimebase.cpp,
// calibrationLumarin.cpp, calibrationAccessory.cpp, calibrationTasks.cpp) and
// the steps of the procedure families (calibrationProcedures.cpp): a session
// stages what its steps fit until it is committed or cancelled; every step
// runs on it under the sessions' lock (inSession); an unknown handle is
// kErrorCalibrationSessionNotFound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

#include "devices/deviceState.h"

namespace nQZMSAI100 {

// What the calibration accessory applies to the inputs it has connected:
// the short (0 V), the reference (the adjustment's value) or the bridge
// output (the volts per volt set, times the excitation set up).
struct tAccessoryState {
  enum tConnection : uint8_t { kNone, kShort, kReference, kBridgeOutput };
  tConnection connection = kNone;
  std::vector<uint32_t> inputs;
  double voltsPerVolt = 0.0;
};

// What the procedure steps set in a session beside its staged constants.
struct tSessionSettings {
  bool temperatureSet = false;   // the commit stamps this temperature, else the device's
  double temperature = 0.0;
  uint32_t calFunction = 0;      // the last function a step named (0: none)
  uint32_t mode = 0, subMode = 0;
  uint32_t powerType = 0;
  int32_t measurementType = 0, bridgeConfiguration = 0, terminalConfiguration = 0, coupling = 0;
  double rangeMinimum = -10.0, rangeMaximum = 10.0;
  double setupValue = 0.0;       // a setup's gain, excitation or limit
  uint32_t dacValue = 0;
  int32_t update = 0;            // the procedure's update value
  std::vector<int32_t> setupCodes;  // every setup code written, in order
};

struct tSession {
  nQZMHWCF100::tDevicePtr device;
  std::vector<uint32_t> channels;  // the analog inputs set up; none: all
  nQZMHWCF100::tRange range{-10.0, 10.0};
  std::vector<std::vector<std::pair<double, double>>> points;  // per input: reference, reading
  std::vector<tCalibrationLine> staged;
  // What a setup chose beyond its channels and range.
  int32_t mode = 0;            // a calibration mode, terminal configuration or output type
  double excitation = 0.0;     // volts
  double expectedFrequency = 0.0;  // of the timebase step set up, hertz (0: none)
  tAccessoryState accessory;
  // Staged beside the inputs' constants: the analog outputs' lines and the
  // timebase correction (committed with them).
  std::map<uint32_t, tCalibrationLine> outputs;
  bool timebaseFitted = false;
  double timebaseCorrection = 1.0;
  tSessionSettings settings;  // what the procedure steps set
};

struct tSessions {
  std::mutex lock;
  std::map<uint32_t, tSession> open;
  ~tSessions() { open.clear(); }  // process end: open sessions are cancelled (nothing staged is kept)
};
tSessions& sessions();

// The open session of the handle, or null with kErrorCalibrationSessionNotFound.
tSession* findSession(tSessions& table, uint32_t handle, tStatus2& status);

// Runs `step(session)` on the open session of the handle.
template <class Step>
void inSession(uint32_t handle, tStatus2& status, Step&& step) {
  if (status.isFatal()) return;
  tSessions& table = sessions();
  std::lock_guard guard(table.lock);
  if (tSession* session = findSession(table, handle, status)) step(*session);
}

// The analog inputs a channel list names, all of the session's device
// (kErrorCalibrationChannelNotOfDevice naming the first that is not).
bool sessionChannels(const tSession& session, const tWideString& names, std::vector<uint32_t>& inputs,
                     tStatus2& status);

// Records a reference and its reading on the inputs of the session (those
// named, else those set up, else all) and refits them; `measured` is the
// caller's reading, else the front end's reading of what the accessory
// applies of the reference. `asFound` (when given) receives the line the
// first of them went through before.
void adjust(uint32_t handle, const tWideString* names, double reference, const double* measured,
            tStatus2& status, tCalibrationLine* asFound = nullptr);
// Logs `entryPoint` with the handle and reference, then adjusts all the
// session's inputs to the reference (the steps of one reference voltage).
void singleAdjust(const char* entryPoint, uint32_t handle, double referenceVoltage, tStatus2& status);
void adjustInSession(tSession& session, const tWideString* names, double reference, const double* measured,
                     tStatus2& status, tCalibrationLine* asFound = nullptr);
// Refits the staged offsets alone of the inputs named, to their grounded reading.
void sessionOffsetAdjust(uint32_t handle, const tWideString* names, tStatus2& status);
// What the session's accessory applies to an input for an adjustment of
// `reference` (calibrationLumarin.cpp): the reference itself where it has
// not connected the input.
double accessoryApplied(const tSession& session, uint32_t input, double reference);
// Sets up the named inputs as the session's channels.
void setUp(uint32_t handle, const tWideString& names, tStatus2& status);
void setUpInSession(tSession& session, const tWideString& names, tStatus2& status);

// The adjustment points over a range: the point count of the simulation
// (qzvyxTesting::setCalibrationPointCount, 3 by default) spread over 90 % of
// it about its middle; rangePoints over the session's range.
void adjustmentPoints(double minimum, double maximum, std::vector<double>& data, tStatus2& status);
void rangePoints(const tSession& session, std::vector<double>& data, tStatus2& status);

// Runs `step` on the settings and device of the open session of the handle.
using tSessionStep = std::function<void(tSessionSettings&, const nQZMHWCF100::tDevice&, tStatus2&)>;
void inCalibrationSession(uint32_t handle, tStatus2& status, const tSessionStep& step);

}  // namespace nQZMSAI100
