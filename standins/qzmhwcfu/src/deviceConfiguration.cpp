// The configured devices of a hardware configuration by GUID.
#include <qzmhwcf/deviceConfiguration.h>

#include <new>

namespace nQZMHWCF100 {

namespace {

// Gives callers the configured devices as binary GUIDs and turns such a GUID back into a device
// name. A tDeviceConfiguration is made from the list getDevices returns, so it shows the devices
// of that moment, not later loads. Both queries do nothing when the status they receive is already
// fatal, and report exhausted memory through that status instead of throwing.
constexpr const char* kFile = "deviceConfiguration";

// The device keeps its GUID as text, so it is converted for each comparison; the conversion's code
// is not passed on.
nQZPAL100::tSSGUID guidOf(const tDevice& device) {
  nQZPAL100::tSSGUID guid;
  int32_t code = 0;
  guid._fromString(utf8FromWide(device.guid).c_str(), code);
  return guid;
}

}  // namespace

tDeviceConfiguration tHardwareConfiguration::getDeviceConfiguration() const {
  return tDeviceConfiguration(getDevices());
}

// Appends to `devices` without clearing it. If memory runs out midway, the GUIDs added so far stay
// in the vector.
void tDeviceConfiguration::getConfiguredDevices(std::vector<nQZPAL100::tSSGUID>& devices, tStatus2& status) const {
  if (status.isFatal()) return;
  try {
    for (const tDevicePtr& device : _devices) devices.push_back(guidOf(*device));
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

// Compares binary GUIDs, so the spelling of the configured text does not matter. `name` is left as
// it was when no device matches.
void tDeviceConfiguration::getDeviceIdentifier(const nQZPAL100::tSSGUID& device, tWideString& name,
                                               tStatus2& status) const {
  if (status.isFatal()) return;
  try {
    // GUIDs are unique within a parsed configuration, so the first match is the answer; returning
    // here skips the not-found status below.
    for (const tDevicePtr& each : _devices)
      if (guidOf(*each) == device) return void(name = each->name);
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
    return;
  }
  status.setCode(kErrorDeviceNotFound, kComponent, kFile, __LINE__);
}

}  // namespace nQZMHWCF100
