// What the framework changes of a device, beside its immutable configured
// record (qzmhwcf/qzmhwcf.h): one mutable state per device, keyed by the
// device's folded name, made from the record on first use and kept for the
// life of the process (a device reset leaves it as it is). The device
// services and calibration keep what they change here too, never in a
// second table.
#pragma once

#include <cstdint>
#include <functional>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

struct tDeviceState {
  tWideString userCalibrationText;   // Cal.UserDefinedInfo
  uint32_t accessoryConnections = 0;  // AccConnectionCount
  uint32_t legacyCompatibility = 0;   // Advanced.LegacyCompatibility, 0 or 1
};

// Runs `use` on the device's state under the states' lock (no other lock of
// the framework is taken inside it). A failed allocation of a new state
// gives kErrorOutOfMemory and runs nothing.
void useDeviceState(const nQZMHWCF100::tDevice& device, const std::function<void(tDeviceState&)>& use,
                    tStatus2& status);

}  // namespace nQZMSAI100
