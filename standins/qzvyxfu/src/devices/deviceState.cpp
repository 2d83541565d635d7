// The devices' mutable states, by folded device name.
#include "devices/deviceState.h"

#include <map>
#include <mutex>
#include <new>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "deviceState";

struct tDeviceStates {
  std::mutex lock;
  std::map<tWideString, tDeviceState> states;
};
tDeviceStates& deviceStates() {
  static auto* states = new tDeviceStates;  // outlives every module that may still call in
  return *states;
}

}  // namespace

void useDeviceState(const nQZMHWCF100::tDevice& device, const std::function<void(tDeviceState&)>& use,
                    tStatus2& status) {
  if (status.isFatal()) return;
  tDeviceStates& states = deviceStates();
  std::lock_guard guard(states.lock);
  tDeviceState* state = nullptr;
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString key = nQZMHWCF100::foldName(device.name);
    auto it = states.states.find(key);
    if (it == states.states.end()) {
      tDeviceState fresh;
      fresh.userCalibrationText = device.userCalibrationText;
      fresh.accessoryConnections = device.accessoryConnections;
      fresh.legacyCompatibility = device.legacyCompatibility ? 1 : 0;
      it = states.states.emplace(std::move(key), std::move(fresh)).first;
    }
    state = &it->second;
  });
  if (state) use(*state);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Forgets what the framework changed of every device.
QZVYXFU_API void resetDeviceStates() {
  nQZMSAI100::tDeviceStates& states = nQZMSAI100::deviceStates();
  std::lock_guard guard(states.lock);
  states.states.clear();
}

}  // namespace qzvyxTesting
