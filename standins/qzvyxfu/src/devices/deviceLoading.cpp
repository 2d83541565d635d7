// Devices saved in the default store become configured simulated devices of
// their class a short load time after the store first shows them, and leave
// the configuration once it no longer holds them. The configuration is
// brought up to the store whenever a caller waits for a device; records
// that callers hold stay as they are (qzmhwcf's addDevice, removeDevice).
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <qzmhwcf/deviceClasses.h>
#include <qzvyx/storage.h>

#include "devices/deviceState.h"
#include "devices/storedHardware.h"
#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"
#include "tasks/storageSessions.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "deviceLoading";
using tClock = std::chrono::steady_clock;

struct tLoader {
  std::mutex lock;
  std::map<tSSGUID, tClock::time_point> seen;  // stored devices not loaded yet: when the store first showed them
  std::map<tSSGUID, tWideString> loaded;        // loaded from the store: the configured name
  std::map<tSSGUID, int32_t> refused;           // the configuration refused them (a name in use)
};
tLoader& loader() {
  static auto* l = new tLoader;  // lives as long as the process
  return *l;
}

// Brings the configuration up to the default store's devices.
void loadStoredDevices(const tStoreState& state, tStatus2& status) {
  nQZMHWCF100::tHardwareConfiguration& hardware = nQZMHWCF100::tHardwareConfiguration::getInstance();
  tLoader& l = loader();
  const tClock::time_point now = tClock::now();
  std::lock_guard<std::mutex> guard(l.lock);
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tStoredObject& object : state.objects) {
      if (object.storageClass != nQZVYXA100::kStorageClassDevice || l.loaded.count(object.guid)) continue;
      const nQZMHWCF100::tDeviceClass* deviceClass = nQZMHWCF100::findDeviceClassByGuid(storedGuidText(object.classID));
      if (!deviceClass) continue;
      const tClock::time_point first = l.seen.emplace(object.guid, now).first->second;
      if (now - first < std::chrono::milliseconds(nQZDCL100::nDeviceAccessor::kStoredDeviceLoadTime)) continue;
      const tWideString guid = storedGuidText(object.guid);
      tStatus2 local;
      if (hardware.findDeviceByGUID(guid, local)) {
        l.loaded[object.guid] = object.name;  // configured already (a device of the configuration saved)
        continue;
      }
      local = tStatus2();
      nQZMHWCF100::tDevicePtr device = nQZMHWCF100::deviceOfClass(object.name, guid, deviceClass->productNumber, local);
      if (device) hardware.addDevice(device, local);
      if (local.isFatal()) {
        l.refused[object.guid] = local.getCode();
        continue;
      }
      l.loaded[object.guid] = object.name;
      l.seen.erase(object.guid);
      l.refused.erase(object.guid);
    }
    for (auto at = l.loaded.begin(); at != l.loaded.end();) {
      if (state.find(at->first)) {
        ++at;
        continue;
      }
      tStatus2 local;
      if (nQZMHWCF100::tDevicePtr device = hardware.findDevice(at->second, local);
          device && nQZMHWCF100::namesEqual(device->guid, storedGuidText(at->first))) {
        hardware.removeDevice(at->second, local);
        forgetDeviceState(*device);
      }
      forgetCreatedDevice(at->first);
      at = l.loaded.erase(at);
    }
  });
}

bool isDefaultStore(const tLocation& location, tStatus2& status) {
  const void* store = storeIdentity(location, status);
  return store && store == storeIdentity(tLocation{}, status);
}

}  // namespace

}  // namespace nQZMSAI100

namespace nQZDCL100::nDeviceAccessor {

using namespace nQZMSAI100;

void waitForDeviceToLoad(const nQZMS100::tURL& url, const tSSGUID& device, uint32_t timeout, tStatus2& status) {
  if (status.isFatal()) return;
  tLocation location;
  if (!parseLocation(url.location, location, status)) return;
  const bool loads = isDefaultStore(location, status);
  const tClock::time_point deadline = tClock::now() + std::chrono::milliseconds(timeout);
  const tWideString guid = storedGuidText(device);
  for (;;) {
    std::shared_ptr<const tStoreState> state = committedStoreState(location, status);
    if (!state) return;
    if (loads) loadStoredDevices(*state, status);
    if (status.isFatal()) return;
    // A device a writer made but has not saved may be saved while the wait lasts.
    const tStoredObject* object = state->find(device);
    if ((!object && !isCreatedDevice(device)) || (object && object->storageClass != nQZVYXA100::kStorageClassDevice))
      return tErrorReport().context(guid).raise(status, kErrorStoredObjectNotFound, kFile, __LINE__);
    const tWideString name = object ? object->name : guid;
    if (object && loads) {
      tLoader& l = loader();
      int32_t refused = 0;
      {
        std::lock_guard<std::mutex> guard(l.lock);
        if (l.loaded.count(device)) return;
        auto found = l.refused.find(device);
        refused = found == l.refused.end() ? 0 : found->second;
      }
      if (refused < 0) return tErrorReport().context(name).raise(status, refused, kFile, __LINE__);
    }
    const tClock::time_point now = tClock::now();
    if (now >= deadline)
      return tErrorReport().context(name).raise(status, kErrorDeviceLoadTimedOut, kFile, __LINE__);
    std::this_thread::sleep_for(std::min<tClock::duration>(deadline - now, std::chrono::milliseconds(5)));
  }
}

}  // namespace nQZDCL100::nDeviceAccessor
