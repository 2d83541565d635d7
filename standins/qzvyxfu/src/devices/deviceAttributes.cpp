// The device attributes of a task: one attribute owner per device its
// channels use, made on first use.
#include <qzvyx/deviceAttributes.h>

#include <new>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskAttributes.h>

#include "attributes/attributeValueAccess.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMEL200::tAttributeWString;
using nQZMEL200::tWStringVector;

namespace {

// Works out which devices a task's channels use and keeps one attribute owner for each, so that a
// device attribute can be fetched device by device. The public functions open the task through
// tTaskUse, settle the device names with selectDevices or take them all, then collect one
// attribute pointer per name. The owners sit in the model's _deviceOwners under its _mutex, found
// by folded name and created when first asked for.
constexpr const char* kFile = "deviceAttributes";
constexpr tAttributeID kAttributeDeviceTerminals = 0x7A45;

// The device's terminals ("/Dev1/PFI0") as the default of DevTerminals.
void seedTerminals(tAttributeOwner& owner, const tWideString& device, tStatus2& status) {
  auto* terminals = nQZORB100::orbCast<nQZMEL200::tAttribute<tWStringVector>>(owner.getAttribute(kAttributeDeviceTerminals));
  if (!terminals) return;
  // The lookup reports into its own status, so a device missing from the configuration does not
  // fail the caller's request.
  tStatus2 local;
  nQZMHWCF100::tDevicePtr found = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device, local);
  if (!found) return;  // a device configured away since: no terminals
  tWStringVector names;
  // The whole list is built before the attribute is touched, so running out of memory here leaves
  // its three values as they were.
  for (const tWideString& terminal : found->terminals)
    if (!names.push_back(tAttributeWString(nQZMHWCF100::canonicalTerminal(*found, terminal))))
      return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  // The two copies must come before the move, which gives up the contents of `names`.
  terminals->defaultValue = names;
  terminals->desiredValue = names;
  terminals->coercedValue = std::move(names);
  if (nQZMEL200::attributeValueAllocationFailed(terminals->defaultValue) ||
      nQZMEL200::attributeValueAllocationFailed(terminals->desiredValue))
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

// The task's devices, or the listed ones (kErrorAttributeNotSupported for one the task lacks).
bool selectDevices(const std::vector<tWideString>& taskDevices, const tDeviceNameList& devices,
                   std::vector<tWideString>& selected, tStatus2& status) {
  // An empty list stands for all the task's devices, not for none.
  if (devices.empty()) {
    selected = taskDevices;
    return true;
  }
  // The result follows the caller's order and keeps repeats, in the task's spelling: asking for
  // Dev2, Dev1, Dev2 of a task on Dev1 and Dev2 selects three entries.
  for (const std::u16string& name : devices) {
    bool known = false;
    for (const tWideString& device : taskDevices)
      if (nQZMHWCF100::namesEqual(device, name)) {
        selected.push_back(device);
        known = true;
        break;
      }
    // The first unknown name ends the search, but names matched before it stay in `selected`, so
    // callers go by the status.
    if (!known) {
      tErrorReport().context(name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
      return false;
    }
  }
  return true;
}

void appendDeviceAttributes(tTaskUse& use, tAttributeID identifier, const tDeviceNameList* devices,
                            tAttributePtrList& attributes, tStatus2& status) {
  if (!use || !use.model().prepareAttributeUse(status)) return;
  std::vector<tWideString> selected;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tWideString> taskDevices = use.model().channelDevices();
    if (!devices) selected = std::move(taskDevices);
    else selectDevices(taskDevices, *devices, selected, status);
  });
  for (const tWideString& device : selected) {
    // Tested at the head of the loop, this also catches a failed selection, so a partly filled
    // `selected` adds nothing. Pointers appended before a later device fails stay in the list.
    if (status.isFatal()) return;
    tAttributeOwner* owner = use.model().deviceAttributes(device, status);
    if (owner && !attributes.push_back(owner->getAttribute(identifier)))
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
  }
}

}  // namespace

// Lists each device once, in the order channels first use it: channels on Dev1, Dev2, Dev1 give
// Dev1, Dev2. It has no status to report through, so a failed allocation leaves as an exception.
std::vector<tWideString> tTaskModel::channelDevices() const {
  std::lock_guard lock(_mutex);
  std::vector<tWideString> devices;
  for (const tChannel& channel : _channels.channels()) {
    bool known = false;
    for (const tWideString& device : devices) known = known || nQZMHWCF100::namesEqual(device, channel.device);
    if (!known) devices.push_back(channel.device);
  }
  return devices;
}

// The lock covers both the search and the insertion, so two threads asking for the same device
// cannot create two owners. Each owner is held by a unique_ptr, so the returned pointer survives
// growth of the list.
tAttributeOwner* tTaskModel::deviceAttributes(const tWideString& device, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  std::lock_guard lock(_mutex);
  tWideString folded;
  guardAllocation(status, kFile, __LINE__, [&] { folded = foldName(device); });
  if (status.isFatal()) return nullptr;
  for (const tDeviceOwner& held : _deviceOwners)
    if (held.device == folded) return held.owner.get();
  std::unique_ptr<tAttributeOwner> made = newAttributeOwner(tAttributeOwnerKind::kDevice, &_taskAttributes, status);
  if (!made) return nullptr;
  // Seeding comes before storing: if it fails, `made` is dropped and the next call starts afresh.
  // An owner already held is returned without seeding again.
  seedTerminals(*made, device, status);
  if (status.isFatal()) return nullptr;
  guardAllocation(status, kFile, __LINE__,
                  [&] { _deviceOwners.push_back(tDeviceOwner{std::move(folded), std::move(made)}); });
  // Without this test, back() would give another device's owner, or read an empty list, after a
  // failed insertion.
  if (status.isFatal()) return nullptr;
  return _deviceOwners.back().owner.get();
}

void getDeviceAttributePtrVtr(tTask& task, nQZMEL200::tAttributeID identifier, tAttributePtrList& attributes,
                              tStatus2& status) {
  tCallLogEntry("getDeviceAttributePtrVtr").task("task", &task).number("attributeID", uint64_t(identifier));
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  appendDeviceAttributes(use, identifier, nullptr, attributes, status);
}

void getDeviceMultiAttributeList(tTask& task, nQZMEL200::tAttributeID identifier, const tDeviceNameList& devices,
                                 tAttributePtrList& attributes, tStatus2& status) {
  tCallLogEntry("getDeviceMultiAttributeList")
      .task("task", &task)
      .number("attributeID", uint64_t(identifier))
      .names("devices", devices);
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  appendDeviceAttributes(use, identifier, &devices, attributes, status);
}

// Gives the attribute of the first selected device, yet looks up the whole list, so an unknown
// name further on still makes the result null.
nQZMEL200::iAttribute* getDeviceMultiAttributePtr(tTask& task, const tDeviceNameList& devices,
                                                  nQZMEL200::tAttributeID identifier, tStatus2& status) {
  tCallLogEntry("getDeviceMultiAttributePtr")
      .task("task", &task)
      .number("attributeID", uint64_t(identifier))
      .names("devices", devices);
  if (status.isFatal()) return nullptr;
  tTaskUse use(&task, status);
  tAttributePtrList attributes;
  appendDeviceAttributes(use, identifier, &devices, attributes, status);
  return status.isNotFatal() && !attributes.empty() ? attributes[0] : nullptr;
}

void getDeviceMultiAttributeErrorContext(tTask& task, nQZMEL200::tAttributeID identifier,
                                         const tDeviceNameList& devices, uint32_t position, tWideString& context,
                                         tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  if (!use) return;
  std::vector<tWideString> selected;
  guardAllocation(status, kFile, __LINE__,
                  [&] { selectDevices(use.model().channelDevices(), devices, selected, status); });
  if (status.isFatal()) return;
  // Positions count through the same selection that getDeviceMultiAttributeList walks. With an
  // empty list and channels on Dev1 and Dev2, position 1 gives "Device: Dev2" and position 2 is an
  // error.
  if (position >= selected.size())
    return tErrorReport().property(identifier).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] { context = u"Device: " + selected[position]; });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Errors stay in the local status, so the caller sees just null, as for a device the task does not
// use.
nQZMSAI100::tAttributeOwner* deviceAttributeOwner(nQZMSAI100::tTask* task, const std::u16string& device) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  if (!use) return nullptr;
  for (const nQZMSAI100::tWideString& used : use.model().channelDevices())
    if (nQZMHWCF100::namesEqual(used, device)) return use.model().deviceAttributes(used, status);
  return nullptr;
}

}  // namespace qzvyxTesting
