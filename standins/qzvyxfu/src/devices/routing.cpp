// Routes between device terminals outside any task: each is an owner of its
// destination in the one route table of the terminals (timing/terminalSignals.h),
// held for the destination's device, where the tasks' exported signals hold
// theirs.
#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/deviceServicesApi.h>

#include "devices/deviceServices.h"
#include "devices/deviceState.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "timing/terminalSignals.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "routing";

}  // namespace

// Turns a name into a device and insists on its kind through the caller's predicate. The lookup
// runs on a status of its own so that its code can be raised again with the requested name
// attached; a device of another kind raises the notOfKind code the caller chose. A null result
// goes with an error in status.
nQZMHWCF100::tDevicePtr findDeviceOfKind(std::u16string_view name, bool (*isOfKind)(const nQZMHWCF100::tDevice&),
                                         int32_t notOfKind, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tStatus2 local;
  nQZMHWCF100::tDevicePtr device = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(name, local);
  if (!device) {
    tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
    return nullptr;
  }
  if (!isOfKind(*device)) {
    tErrorReport().context(device->name).raise(status, notOfKind, kFile, __LINE__);
    return nullptr;
  }
  return device;
}

// Writes the terminal's full name to canonical and, where device is not null, finds the device
// named in it. Routes are stored and looked up by this full form, so two spellings that resolve to
// one terminal meet in the same table entry.
bool resolveRouteTerminal(const tWideString& name, tWideString& canonical, nQZMHWCF100::tDevicePtr* device,
                          tStatus2& status) {
  if (status.isFatal()) return false;
  nQZMHWCF100::tHardwareConfiguration& hardware = nQZMHWCF100::tHardwareConfiguration::getInstance();
  tStatus2 local;
  if (!hardware.findTerminal(name, canonical, local)) {
    tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
    return false;
  }
  if (device) {
    // "/Dev1/PFI0": the device is the text between the first two slashes.
    *device = hardware.findDevice(std::u16string_view(canonical).substr(1, canonical.find(u'/', 1) - 1), local);
    if (!*device) {
      tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
      return false;
    }
  }
  return true;
}

void connectTerminals(const tWideString& source, const tWideString& destination, uint32_t modifySignal,
                      tStatus2& status) {
  tWideString from, to;
  nQZMHWCF100::tDevicePtr device;
  if (!resolveRouteTerminal(source, from, nullptr, status) || !resolveRouteTerminal(destination, to, &device, status))
    return;
  // The owner comes from the destination's device, which is why the source was resolved without
  // asking for a device.
  const void* owner = deviceRouteOwner(*device, status);
  if (!owner) return;
  tWideString holder;
  tRouteOutcome outcome = tRouteOutcome::kHeld;
  // Just the value 1 sets the flag; 0, 2 and the rest pass false.
  guardAllocation(status, kFile, __LINE__, [&] { outcome = connectRoute(owner, from, to, modifySignal == 1, holder); });
  // A failed allocation can leave outcome at kHeld, so status is tested first; otherwise that
  // failure would be reported as a held terminal too.
  if (status.isFatal() || outcome != tRouteOutcome::kHeld) return;
  // The text names the destination and what holds it: another route's
  // source, or (for a task's signal) the source refused.
  tErrorReport()
      .context(to)
      .text(nQZMDBG100::kReportKeyName, holder.empty() ? from : holder)
      .raise(status, kErrorTerminalAlreadyRouted, kFile, __LINE__);
}

// No owner is needed here: the route is found by its pair of source and destination, and a pair
// that is not in the table raises kErrorRouteNotFound with both names.
void disconnectTerminals(const tWideString& source, const tWideString& destination, tStatus2& status) {
  tWideString from, to;
  if (!resolveRouteTerminal(source, from, nullptr, status) || !resolveRouteTerminal(destination, to, nullptr, status))
    return;
  bool removed = false;
  guardAllocation(status, kFile, __LINE__, [&] { removed = disconnectRoute(from, to); });
  if (status.isNotFatal() && !removed)
    tErrorReport().context(from).text(nQZMDBG100::kReportKeyName, to).raise(status, kErrorRouteNotFound, kFile,
                                                                             __LINE__);
}

void MAPIVyrConnectTerminals(tWideString& source, tWideString& destination, uint32_t modifySignal, tStatus2& status) {
  // Logged before the names are resolved, so the log shows them as the caller wrote them.
  tCallLogEntry("MAPIVyrConnectTerminals")
      .text("source", source)
      .text("destination", destination)
      .number("modifySignal", modifySignal);
  connectTerminals(source, destination, modifySignal, status);
}

void MAPIVyrDisconnectTerminals(tWideString& source, tWideString& destination, tStatus2& status) {
  tCallLogEntry("MAPIVyrDisconnectTerminals").text("source", source).text("destination", destination);
  disconnectTerminals(source, destination, status);
}

void MAPIVyrTristateOutputTerminal(tWideString& terminal, tStatus2& status) {
  tCallLogEntry("MAPIVyrTristateOutputTerminal").text("terminal", terminal);
  tWideString canonical;
  if (!resolveRouteTerminal(terminal, canonical, nullptr, status)) return;
  guardAllocation(status, kFile, __LINE__, [&] { tristateTerminal(canonical); });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Works on a private status, so a terminal that does not resolve is told by false alone and
// carriage keeps its old value.
QZVYXFU_API bool terminalCarries(const std::u16string& terminal, tTerminalCarriage& carriage) {
  tStatus2 status;
  std::u16string canonical;
  if (!nQZMSAI100::resolveRouteTerminal(terminal, canonical, nullptr, status)) return false;
  nQZMSAI100::tTerminalCarriage found = nQZMSAI100::carriageOf(canonical);
  carriage = tTerminalCarriage{found.source, found.inverted, found.heldByTask, found.highImpedance};
  return true;
}

}  // namespace qzvyxTesting
