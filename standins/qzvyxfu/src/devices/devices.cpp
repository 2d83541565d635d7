// The devices as tasks use them: channels from physical channel names, the
// subsystems tasks reserve, reset and self-test, switch scan lists and
// watchdog settings.
#include <map>
#include <mutex>
#include <new>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/taskApi.h>

#include "devices/deviceServices.h"
#include "devices/deviceState.h"
#include "devices/powerUpStates.h"
#include "support/callLog.h"
#include "tasks/storeLocation.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"
#include "timing/terminalSignals.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tHardwareConfiguration;
using nQZMHWCF100::trimName;

namespace {

// Turns channel, device and scan-list names into checked records, keeps the table of which task
// holds which device subsystem, and resets and self-tests devices. Lookups in the hardware
// configuration write to a local status, whose code is then raised on the caller's status together
// with the name that failed. The owners table is the state that calls share, read and changed
// under its mutex. A reset draws on most of this: it finds the holders in the table, aborts them,
// ends the device's routes, resets the device and puts its power-up states back.
constexpr const char* kFile = "devices";

// Which task holds which subsystem of which device.
struct tResourceTable {
  std::mutex mutex;
  // The key is one subsystem of one device, so a subsystem has a single owner at a time, while a
  // task has one entry for each subsystem it holds. The pointer is compared as an identity and is
  // not followed through this table.
  std::map<tResource, const tTask*> owners;
};

tResourceTable& resourceTable() {
  static auto* table = new tResourceTable;  // outlives every module that may still call in
  return *table;
}

// A counter becomes a counter input, and whatever is not listed, digital lines and ports among
// them, becomes a digital input.
tChannelKind kindOf(nQZMHWCF100::tPhysicalChannelKind kind) {
  switch (kind) {
    case nQZMHWCF100::kPhysicalAnalogInput:
    case nQZMHWCF100::kPhysicalPower:  // measured as an analog input
      return kChannelAnalogInput;
    case nQZMHWCF100::kPhysicalAnalogOutput:
      return kChannelAnalogOutput;
    case nQZMHWCF100::kPhysicalCounter:
      return kChannelCounterInput;
    default:
      return kChannelDigitalInput;
  }
}

}  // namespace

// Splits each entry at its arrows: "a->b->c" appends a, b and c to endpoints and 3 to sizes. On a
// malformed entry it returns false, but what was appended up to then stays in the caller's
// vectors.
bool scanListEndpoints(const std::vector<tWideString>& entries, std::vector<tWideString>& endpoints,
                       std::vector<size_t>* sizes) {
  for (const tWideString& entry : entries) {
    std::u16string_view rest = entry;
    size_t count = 0;
    while (true) {
      size_t arrow = rest.find(u"->");
      std::u16string_view endpoint = trimName(rest.substr(0, arrow));
      // Catches an arrow with nothing on one side: for "a->" the second pass sees an empty rest
      // and fails.
      if (endpoint.empty()) return false;
      endpoints.emplace_back(endpoint);
      ++count;
      if (arrow == std::u16string_view::npos) break;
      // Steps over both characters of the arrow. An arrow at the very end leaves an empty view,
      // which is still a valid start for substr.
      rest = rest.substr(arrow + 2);
    }
    if (count < 2) return false;  // a connection joins two channels or more
    if (sizes) sizes->push_back(count);
  }
  return true;
}

// Without commas a ',' stays part of its entry. Blank entries are dropped, so "a->b;;c->d&" gives
// two entries and an empty list gives none.
std::vector<tWideString> connectionListEntries(std::u16string_view list, bool commas) {
  std::vector<tWideString> entries;
  while (true) {
    size_t end = list.find_first_of(commas ? u";&," : u";&");
    std::u16string_view entry = trimName(list.substr(0, end));
    if (!entry.empty()) entries.emplace_back(entry);
    if (end == std::u16string_view::npos) break;
    list = list.substr(end + 1);
  }
  return entries;
}

// Takes the whole set or nothing: the first loop only looks for conflicts, and the table is
// written once none is found, all under one lock so that no other task can slip in between. A
// resource the same owner already holds is no conflict, so a task may ask again.
bool acquireResources(const tTask* owner, const std::vector<tResource>& resources, tStatus2& status) {
  if (status.isFatal()) return false;
  tResourceTable& table = resourceTable();
  std::lock_guard lock(table.mutex);
  for (const tResource& resource : resources) {
    auto it = table.owners.find(resource);
    if (it != table.owners.end() && it->second != owner) {
      tErrorReport().context(resource.deviceName).raise(status, kErrorResourceReserved, kFile, __LINE__);
      return false;
    }
  }
  for (const tResource& resource : resources) table.owners[resource] = owner;
  return true;
}

// Drops each entry of the owner in one pass; an owner that holds nothing is no error.
void releaseResources(const tTask* owner) {
  tResourceTable& table = resourceTable();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.owners, [owner](const auto& entry) { return entry.second == owner; });
}

// Appends to channels, so those found before a failing name stay in it. A failed parse ends in the
// loop too, because the lookup refuses to run on a fatal status.
void channelsFromList(const tWideString& list, std::vector<tChannel>& channels, tStatus2& status) {
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(list, names, status);
  for (const tWideString& name : names) {
    nQZMHWCF100::tPhysicalChannel physical;
    if (!lookUpPhysicalChannel(name, physical, status)) return;
    tChannel channel;
    // The configuration's own spelling of the name is stored, not the one the caller typed, and it
    // also serves as the channel's first name.
    channel.name = physical.name;
    channel.physicalChannel = physical.name;
    channel.device = physical.device->name;
    channel.kind = kindOf(physical.kind);
    channels.push_back(std::move(channel));
  }
}

bool lookUpPhysicalChannel(std::u16string_view name, nQZMHWCF100::tPhysicalChannel& channel, tStatus2& status) {
  if (status.isFatal()) return false;
  // The search gets its own status, so that the error raised for the caller can carry the name
  // that was looked for.
  tStatus2 local;
  if (tHardwareConfiguration::getInstance().findPhysicalChannel(name, channel, local)) return true;
  tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
  return false;
}

void checkChannelsExist(const tChannelList& channels, tStatus2& status) {
  for (const tChannel& channel : channels.channels()) {
    // A channel over several lines keeps their list ("Dev1/port0/line0:2"):
    // each of them must still exist.
    tVector<tWideString> names;
    parseColonSyntaxStringToVectorW(channel.physicalChannel, names, status);
    if (status.isFatal()) return;
    for (const tWideString& name : names) {
      nQZMHWCF100::tPhysicalChannel physical;
      if (!lookUpPhysicalChannel(name, physical, status)) return;
    }
  }
}

// Each endpoint must be "device/channel" with a device that is a switch and a channel among the
// switch's own. An empty list is refused as a syntax error, like a malformed one.
void checkScanList(const std::vector<tWideString>& entries, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tWideString> endpoints;
  if (entries.empty() || !scanListEndpoints(entries, endpoints))
    return setError(status, kErrorInvalidListSyntax, kFile, __LINE__);
  tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
  for (const tWideString& endpoint : endpoints) {
    size_t slash = endpoint.find(u'/');
    tStatus2 local;
    nQZMHWCF100::tDevicePtr device = hardware.findDevice(std::u16string_view(endpoint).substr(0, slash), local);
    if (!device) return tErrorReport().context(endpoint).raise(status, local.getCode(), kFile, __LINE__);
    if (!device->isSwitch()) return tErrorReport().context(device->name).raise(status, kErrorNotASwitch, kFile, __LINE__);
    // With no slash the whole endpoint was taken as the device's name, and the channel is left
    // empty here, to be compared like any other.
    std::u16string_view channel = slash == tWideString::npos ? std::u16string_view() : std::u16string_view(endpoint).substr(slash + 1);
    bool known = false;
    for (const tWideString& own : device->switchChannels) known = known || namesEqual(own, channel);
    if (!known)
      return tErrorReport().context(endpoint).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
  }
}

// Lists each device once, in order of first appearance and by folded name, so "Dev1/ch0->dev1/ch1"
// gives one device. Nothing is validated here: the result of the split is not looked at, and
// checkScanList is what reports a bad list.
std::vector<tWideString> scanListDevices(const std::vector<tWideString>& entries) {
  std::vector<tWideString> endpoints, devices;
  scanListEndpoints(entries, endpoints);
  for (const tWideString& endpoint : endpoints) {
    tWideString device = foldName(std::u16string_view(endpoint).substr(0, endpoint.find(u'/')));
    bool known = false;
    for (const tWideString& d : devices) known = known || d == device;
    if (!known) devices.push_back(std::move(device));
  }
  return devices;
}

void checkWatchdog(const tWatchdogSettings& watchdog, tStatus2& status) {
  if (status.isFatal()) return;
  tStatus2 local;
  nQZMHWCF100::tDevicePtr device = tHardwareConfiguration::getInstance().findDevice(watchdog.device, local);
  if (!device) return tErrorReport().context(watchdog.device).raise(status, local.getCode(), kFile, __LINE__);
  if (!device->watchdog)
    return tErrorReport().context(device->name).raise(status, kErrorWatchdogNotSupported, kFile, __LINE__);
  // The timeout must be positive or exactly -1.0; 0 and -0.5 are refused. Written as a negated
  // condition, it refuses a NaN as well, since both comparisons are then false.
  if (!(watchdog.timeout == -1.0 || watchdog.timeout > 0.0))
    return tErrorReport()
        .number(nQZMDBG100::kReportKeyAttributeValue, watchdog.timeout)
        .raise(status, kErrorWatchdogSettingsInvalid, kFile, __LINE__);
  // States pair with entries, not with single lines: "Dev1/port0/line0:7" counts as one entry and
  // takes one state. The ranges are expanded only further down, after this count.
  if (watchdog.expirationLines.size() != watchdog.expirationStates.size())
    return tErrorReport()
        .number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(watchdog.expirationStates.size()))
        .raise(status, kErrorWatchdogSettingsInvalid, kFile, __LINE__);
  for (int32_t state : watchdog.expirationStates)
    if (state != nQZVYXA100::kLevelLow && state != nQZVYXA100::kLevelHigh && state != nQZVYXA100::kLevelTristate)
      return tErrorReport()
          .number(nQZMDBG100::kReportKeyAttributeValue, state)
          .raise(status, kErrorWatchdogSettingsInvalid, kFile, __LINE__);
  for (const tWideString& line : watchdog.expirationLines) {
    std::vector<tWideString> names;
    nQZMHWCF100::expandNameRange(line, names, status);
    for (const tWideString& name : names) {
      nQZMHWCF100::tPhysicalChannel physical;
      if (!lookUpPhysicalChannel(name, physical, status)) return;
      // A whole port is accepted beside single lines.
      if (physical.kind != nQZMHWCF100::kPhysicalLine && physical.kind != nQZMHWCF100::kPhysicalPort)
        return tErrorReport().context(name).raise(status, kErrorNotDigitalLine, kFile, __LINE__);
      // The line exists but on another device, and a watchdog can only drive the lines of its own,
      // so it is reported as not found.
      if (!namesEqual(physical.device->name, device->name))
        return tErrorReport().context(name).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
    }
  }
}

// --- Device operations ---

void MAPIDeviceReset(const tWideString& device, tStatus2& status) {
  tCallLogEntry("MAPIDeviceReset").text("device", device);
  if (status.isFatal()) return;
  tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
  tStatus2 local;
  nQZMHWCF100::tDevicePtr found = hardware.findDevice(device, local);
  if (!found) return tErrorReport().context(device).raise(status, local.getCode(), kFile, __LINE__);
  // The table's keys hold folded device names, so the found name is folded before it is compared.
  tWideString folded = foldName(found->name);
  // The tasks that hold the device, collected first: a task is aborted under
  // its own lock, which comes before the table's.
  std::vector<const tTask*> holders;
  // A task that holds several subsystems of the device is listed once for each of them.
  guardAllocation(status, kFile, __LINE__, [&] {
    tResourceTable& table = resourceTable();
    std::lock_guard lock(table.mutex);
    for (const auto& [resource, owner] : table.owners)
      if (resource.device == folded) holders.push_back(owner);
  });
  for (const tTask* holder : holders) {
    tStatus2 ignored;  // a task destroyed meanwhile holds nothing any more
    // The lock on the table is gone by now, so a holder may have ended since; tTaskUse then tests
    // false and the task is passed over.
    tTaskUse use(holder, ignored);
    if (use) use.model().abortIfHolding(folded);
  }
  // The routes the device holds between its terminals end.
  if (const void* routes = deviceRouteOwner(*found, status)) releaseRoutes(routes);
  hardware.resetDevice(found->name, status);
  // The power-up states go on last, and only after a reset that succeeded.
  if (status.isNotFatal()) applyPowerUpStates(*found, status);
}

void MAPIDeviceSelfTest(const tWideString& device, tStatus2& status) {
  tCallLogEntry("MAPIDeviceSelfTest").text("device", device);
  if (status.isFatal()) return;
  tStatus2 local;
  // Only a fatal outcome is carried over to the caller, with the device's name; any other code
  // stays in the local status.
  tHardwareConfiguration::getInstance().selfTestDevice(device, local);
  if (local.isFatal()) tErrorReport().context(device).raise(status, local.getCode(), kFile, __LINE__);
}

void MAPIDeviceSelfTest(const tWideString& device, const tWideString& location, tStatus2& status) {
  tCallLogEntry("MAPIDeviceSelfTest").text("device", device).text("location", location);
  if (status.isFatal()) return;
  tLocation where;
  // A location that does not parse ends the call before the device is tested.
  if (!parseLocation(location, where, status)) return;
  tStatus2 local;
  tHardwareConfiguration::getInstance().selfTestDevice(device, local);
  if (local.isFatal()) tErrorReport().context(device).raise(status, local.getCode(), kFile, __LINE__);
}

}  // namespace nQZMSAI100
