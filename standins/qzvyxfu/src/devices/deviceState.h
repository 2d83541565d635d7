// What the framework changes of a device, beside its immutable configured
// record (qzmhwcf/qzmhwcf.h): one mutable state per device, keyed by the
// device's folded name, made from the record on first use and kept for the
// life of the process (a device reset leaves it as it is). The device
// services and calibration keep what they change here too, never in a
// second table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// What a digital line takes at power-up: its state (a tLevel) and its pull
// selection (kLevelLow pull-down, kLevelHigh pull-up).
struct tLinePowerUp {
  int32_t state = nQZVYXA100::kLevelTristate;
  int32_t pull = nQZVYXA100::kLevelLow;
};
// What an analog output takes at power-up: a value of its output type
// (kUsageVoltage volts, kUsageCurrent amperes).
struct tOutputPowerUp {
  double value = 0.0;
  int32_t type = nQZVYXA100::kUsageVoltage;
};

struct tDeviceState {
  tWideString userCalibrationText;   // Cal.UserDefinedInfo
  uint32_t accessoryConnections = 0;  // AccConnectionCount
  uint32_t legacyCompatibility = 0;   // Advanced.LegacyCompatibility, 0 or 1
  // The power-up settings (powerUpStates.cpp): lines by port * lines per
  // port + line, outputs by number; a line or output without an entry has
  // the defaults. A logic family of 0 is the configuration's first.
  std::map<uint32_t, tLinePowerUp> linePowerUp;
  std::map<uint32_t, tOutputPowerUp> outputPowerUp;
  int32_t logicFamily = 0;
};

// Runs `use` on the device's state under the states' lock (no other lock of
// the framework is taken inside it). A failed allocation of a new state
// gives kErrorOutOfMemory and runs nothing.
void useDeviceState(const nQZMHWCF100::tDevice& device, const std::function<void(tDeviceState&)>& use,
                    tStatus2& status);

}  // namespace nQZMSAI100
