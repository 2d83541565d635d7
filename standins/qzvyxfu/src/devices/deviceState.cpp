// The devices' mutable states, by folded device name.
#include "devices/deviceState.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "status/frameworkStatus.h"
#include "timing/terminalSignals.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

namespace {

// Keeps what changes about each device apart from its configuration record, in one map keyed by
// folded name and guarded by one lock. A state is created from the record on first use and lent to
// a callback while the lock is held. Its address also identifies the owner of the device's routes,
// so they are released before the state is erased.
constexpr const char* kFile = "deviceState";

// Map nodes do not move when others are added, so a state's address holds until it is erased.
struct tDeviceStates {
  std::mutex lock;
  std::map<tWideString, tDeviceState> states;
};
tDeviceStates& deviceStates() {
  static auto* states = new tDeviceStates;  // outlives every module that may still call in
  return *states;
}

std::atomic<uint64_t> gOutputAdjustments{1};

// The device's state, made on first use; null with kErrorOutOfMemory.
tDeviceState* stateLocked(tDeviceStates& states, const nQZMHWCF100::tDevice& device, tStatus2& status) {
  // The caller must hold `states.lock`, both for this search and for as long as it uses the
  // result.
  tDeviceState* state = nullptr;
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString key = nQZMHWCF100::foldName(device.name);
    auto it = states.states.find(key);
    if (it == states.states.end()) {
      // The record is read only now; later changes to it do not reach a state that exists. The
      // state is filled before it enters the map, so a failed allocation leaves no partial entry.
      tDeviceState fresh;
      fresh.userCalibrationText = device.userCalibrationText;
      fresh.accessoryConnections = device.accessoryConnections;
      fresh.legacyCompatibility = device.legacyCompatibility ? 1 : 0;
      if (!device.switchTopologies.empty()) fresh.topology = device.switchTopologies.front();
      fresh.relayClosed.assign(device.relays.size(), 0);
      fresh.relayClosures.assign(device.relays.size(), 0);
      it = states.states.emplace(std::move(key), std::move(fresh)).first;
    }
    state = &it->second;
  });
  return state;
}

}  // namespace

// `use` runs under a lock that is not recursive, so it must not call back into these functions.
void useDeviceState(const nQZMHWCF100::tDevice& device, const std::function<void(tDeviceState&)>& use,
                    tStatus2& status) {
  if (status.isFatal()) return;
  tDeviceStates& states = deviceStates();
  std::lock_guard guard(states.lock);
  if (tDeviceState* state = stateLocked(states, device, status)) use(*state);
}

void useDeviceStates(const std::vector<nQZMHWCF100::tDevicePtr>& devices,
                     const std::function<void(const std::vector<tDeviceState*>&)>& use, tStatus2& status) {
  if (status.isFatal()) return;
  tDeviceStates& states = deviceStates();
  std::lock_guard guard(states.lock);
  std::vector<tDeviceState*> found;
  // Reserving first means the push_back calls below need no allocation outside the guard.
  guardAllocation(status, kFile, __LINE__, [&] { found.reserve(devices.size()); });
  for (const nQZMHWCF100::tDevicePtr& device : devices)
    if (tDeviceState* state = stateLocked(states, *device, status)) found.push_back(state);
  // The callback runs only if all states were obtained, so its list matches `devices` index by
  // index.
  if (status.isNotFatal()) use(found);
}

const void* deviceRouteOwner(const nQZMHWCF100::tDevice& device, tStatus2& status) {
  const void* owner = nullptr;
  useDeviceState(device, [&](tDeviceState& state) { owner = &state; }, status);
  return owner;
}

void forgetDeviceState(const nQZMHWCF100::tDevice& device) {
  tDeviceStates& states = deviceStates();
  std::lock_guard guard(states.lock);
  auto it = states.states.find(nQZMHWCF100::foldName(device.name));
  if (it == states.states.end()) return;
  releaseRoutes(&it->second);
  states.states.erase(it);
}

// A reader that sees a new number also sees the writes made before that increment, through the
// acquire and release ordering.
uint64_t outputAdjustmentsVersion() { return gOutputAdjustments.load(std::memory_order_acquire); }
void outputAdjustmentsChanged() { gOutputAdjustments.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Forgets what the framework changed of every device, its routes too.
QZVYXFU_API void resetDeviceStates() {
  nQZMSAI100::tDeviceStates& states = nQZMSAI100::deviceStates();
  std::lock_guard guard(states.lock);
  for (auto& [name, state] : states.states) nQZMSAI100::releaseRoutes(&state);
  states.states.clear();
  nQZMSAI100::outputAdjustmentsChanged();
}

}  // namespace qzvyxTesting
