// The configured devices of a hardware configuration by GUID, as a session
// of the framework gives them (nQZDPAI100::getMHWConfigPtrForSession): a
// view taken when it is made, which a later change of the configuration
// leaves as it was.
#pragma once

#include <vector>

#include <qzpal/tSSGUID.h>

#include <qzmhwcf/qzmhwcf.h>

namespace nQZMHWCF100 {

class QZMHWCFU_API tDeviceConfiguration {
 public:
  explicit tDeviceConfiguration(std::vector<tDevicePtr> devices) : _devices(std::move(devices)) {}

  // The devices' GUIDs in configuration order, appended. Nothing while the
  // status holds an error; kErrorOutOfMemory.
  void getConfiguredDevices(std::vector<nQZPAL100::tSSGUID>& devices, tStatus2& status) const;
  // The configured name ("Dev1") of the device of that GUID;
  // kErrorDeviceNotFound (naming the GUID) for one the view does not hold.
  void getDeviceIdentifier(const nQZPAL100::tSSGUID& device, tWideString& name, tStatus2& status) const;

 private:
  std::vector<tDevicePtr> _devices;
};

}  // namespace nQZMHWCF100
