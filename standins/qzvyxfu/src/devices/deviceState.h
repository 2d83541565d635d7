// What the framework changes of a device, beside its immutable configured
// record (qzmhwcf/qzmhwcf.h): one mutable state per device, keyed by the
// device's folded name, made from the record on first use and kept for the
// life of the process (a device reset leaves it as it is). The device
// services and calibration keep what they change here too, never in a
// second table.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

struct tDeviceState {
  tWideString userCalibrationText;   // Cal.UserDefinedInfo
  uint32_t accessoryConnections = 0;  // AccConnectionCount
  uint32_t legacyCompatibility = 0;   // Advanced.LegacyCompatibility, 0 or 1
  // A switch: its topology, each relay's position and closures (in the
  // order of the record's relays), and when its relays have settled.
  tWideString topology;
  std::vector<uint8_t> relayClosed;
  std::vector<uint32_t> relayClosures;
  std::chrono::steady_clock::time_point settledAt{};
  // A network device: whether it is reserved.
  bool reserved = false;
};

// Runs `use` on the device's state under the states' lock (no other lock of
// the framework is taken inside it). A failed allocation of a new state
// gives kErrorOutOfMemory and runs nothing.
void useDeviceState(const nQZMHWCF100::tDevice& device, const std::function<void(tDeviceState&)>& use,
                    tStatus2& status);

// Runs `use` on the states of several devices at once (in the order given),
// under the same lock.
void useDeviceStates(const std::vector<nQZMHWCF100::tDevicePtr>& devices,
                     const std::function<void(const std::vector<tDeviceState*>&)>& use, tStatus2& status);

// The owner under which the device's routes between terminals are held in
// the route table (timing/terminalSignals.h); a reset of the device releases
// them. Null, with kErrorOutOfMemory, when the state cannot be made.
const void* deviceRouteOwner(const nQZMHWCF100::tDevice& device, tStatus2& status);
// Forgets the device's state and releases its routes (a deleted device).
void forgetDeviceState(const nQZMHWCF100::tDevice& device);

}  // namespace nQZMSAI100
