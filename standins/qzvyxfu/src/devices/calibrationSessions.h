// The external-calibration sessions of devices/calibration.cpp as the
// steps of the procedure families (calibrationProcedures.cpp) reach them:
// each step runs on an open session by its handle (an unknown handle is
// kErrorCalibrationSessionNotFound), selects what the session calibrates,
// stages adjustments of its analog inputs and keeps the settings below.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

#include "devices/deviceState.h"

namespace nQZMSAI100 {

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

using tSessionStep = std::function<void(tSessionSettings&, const nQZMHWCF100::tDevice&, tStatus2&)>;

// Runs `step` on the open session of the handle, under the sessions' lock.
void inCalibrationSession(uint32_t handle, tStatus2& status, const tSessionStep& step);
// Selects the analog inputs the channels name (of the session's device only).
void sessionSetUp(uint32_t handle, const tWideString& names, tStatus2& status);
// Records a reference and its reading (the caller's measurement where given,
// else what the front end reads) on the inputs named (none: the set up ones,
// else all) and refits their staged constants; `asFound` receives the line
// the first of them went through before.
void sessionAdjust(uint32_t handle, const tWideString* names, double reference, const double* measured,
                   tStatus2& status, tCalibrationLine* asFound = nullptr);
// Refits the staged offsets alone of the inputs named, to their grounded reading.
void sessionOffsetAdjust(uint32_t handle, const tWideString* names, tStatus2& status);
// The adjustment points over a range: the configured count (3 by default)
// spread over nine tenths of it about its middle.
void adjustmentPoints(double minimum, double maximum, std::vector<double>& data, tStatus2& status);

}  // namespace nQZMSAI100
