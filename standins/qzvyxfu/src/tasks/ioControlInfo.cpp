// The I/O controls' lists: the store's tasks, global channels and scales at
// a location and the configured devices, physical channels, switches and
// terminals, filtered by a control's filter map. Each list produced is
// remembered with the store's stamp under its arguments, so a later question
// sees a change of the store (its change number, the file) or of the
// configuration.
#include <qzvyx/ioControlInfo.h>

#include <mutex>

#include <qzmhwcf/qzmhwcf.h>

#include "qzvyxfu_testing.h"

#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"

namespace nQZMSAI100 {

using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tDevice;
using nQZMHWCF100::tDevicePtr;
using nQZMHWCF100::tHardwareConfiguration;

namespace {

constexpr const char* kFile = "ioControlInfo";

// The defaults let everything through: all channel kinds, devices that fail their self test, no
// narrowing to one device, and both store and hardware lists.
struct tFilters {
  uint32_t bitfield = ~0u;
  bool showInvalid = true;
  tWideString device;
  uint32_t project = ~0u;
};

// Null when the key is missing, its pointer is null, or the value is of a type other than T, so a
// filter of the wrong type counts as not given. The result points into the map's own value and
// must not outlive it.
template <class T>
const T* filterValue(const tIOControlFilterMap& filters, const char16_t* key) {
  auto it = filters.find(key);
  if (it == filters.end() || !it->second) return nullptr;
  const auto* value = dynamic_cast<const nQZAVL100::tValue<T>*>(it->second);
  return value ? &value->get() : nullptr;
}

// Lays the filters that were given over the defaults. Listing and argumentsKey both go through
// here, so a remembered list is filed under the same filters it was made with.
tFilters readFilters(const tIOControlFilterMap& filters) {
  tFilters read;
  if (const uint32_t* v = filterValue<uint32_t>(filters, tIOControlInfo::kIOControlFilter_bitfield)) read.bitfield = *v;
  if (const uint32_t* v = filterValue<uint32_t>(filters, tIOControlInfo::kIOControlFilter_showInvalidItems))
    read.showInvalid = *v != 0;
  if (const tWideString* v = filterValue<tWideString>(filters, tIOControlInfo::kIOControlFilter_device))
    read.device = *v;
  if (const uint32_t* v = filterValue<uint32_t>(filters, tIOControlInfo::kIOControlFilter_projectFilter))
    read.project = *v;
  return read;
}

// What the last request handed over, for tests.
struct tSeenFilters {
  // Guards `seen`, which requests on several threads may replace while a test reads it.
  std::mutex lock;
  qzvyxTesting::tIOControlFiltersSeen seen;
};
tSeenFilters& seenFilters() {
  // Allocated once and never deleted, so it stays usable for calls made while the process shuts
  // down.
  static tSeenFilters* s = new tSeenFilters;
  return *s;
}
// Unlike readFilters, this keeps apart a filter that was not given and one given with its default
// value: the `has` flags are set only for a value that was found.
void recordFilters(const tIOControlFilterMap& filters) {
  qzvyxTesting::tIOControlFiltersSeen seen;
  auto take = [&](const char16_t* key, bool& has, uint32_t& value) {
    if (const uint32_t* v = filterValue<uint32_t>(filters, key)) has = true, value = *v;
  };
  take(tIOControlInfo::kIOControlFilter_bitfield, seen.hasBitfield, seen.bitfield);
  take(tIOControlInfo::kIOControlFilter_showInvalidItems, seen.hasShowInvalid, seen.showInvalid);
  take(tIOControlInfo::kIOControlFilter_projectFilter, seen.hasProject, seen.project);
  if (const tWideString* v = filterValue<tWideString>(filters, tIOControlInfo::kIOControlFilter_device))
    seen.hasDevice = true, seen.device = *v;
  // The record is complete before the lock is taken, so the lock covers only the move.
  tSeenFilters& s = seenFilters();
  std::lock_guard guard(s.lock);
  s.seen = std::move(seen);
}

// Bits of the project filter. 1 leaves only the store's lists, 2 only the hardware lists, 3 both;
// the default of all ones has both set.
constexpr uint32_t kProjectStore = 1, kProjectHardware = 2;

// The store's objects of a section kind ("Task", "Chan", "Scale").
void storedNames(const tWideString& url, std::u16string_view kind, std::vector<tIONameInfo>& items, tStatus2& status) {
  tLocation location;
  if (!parseLocation(url, location, status)) return;
  std::vector<nQZMHWCF100::tIniSection> sections;
  readStore(location, sections, status);
  if (status.isFatal()) return;
  // The space belongs to the prefix, so that a longer class word starting with the same letters
  // does not match. "Task Sweep" gives "Sweep", while a title with nothing after the space is
  // skipped by the size test.
  const tWideString prefix = tWideString(kind) + u" ";
  for (const nQZMHWCF100::tIniSection& section : sections)
    if (section.name.size() > prefix.size() && namesEqual(std::u16string_view(section.name).substr(0, prefix.size()), prefix))
      items.push_back({section.name.substr(prefix.size())});
}

// Names each channel from the device's counts, in the order the loops stand in. A device with 2
// ports of 8 lines gives port0 and port1 first and then 16 lines, from port0/line0 to port1/line7.
void physicalChannels(const tDevice& device, uint32_t bitfield, std::vector<tIONameInfo>& items) {
  // A kind is listed when the bit at its position is set in the bitfield, so the kind constants
  // are used as shift counts and must stay below 32. The 0 is a placeholder for the number that
  // listItems fills in.
  auto add = [&](uint32_t kind, const tWideString& name) {
    if (bitfield & (1u << kind)) items.push_back({device.name + u"/" + name, 0, kind});
  };
  auto number = [](uint32_t n) { return numberText(uint64_t(n)); };
  for (uint32_t i = 0; i < device.analogInputs; ++i) add(nQZMHWCF100::kPhysicalAnalogInput, u"ai" + number(i));
  for (uint32_t i = 0; i < device.analogOutputs; ++i) add(nQZMHWCF100::kPhysicalAnalogOutput, u"ao" + number(i));
  for (uint32_t p = 0; p < device.ports; ++p) add(nQZMHWCF100::kPhysicalPort, u"port" + number(p));
  for (uint32_t p = 0; p < device.ports; ++p)
    for (uint32_t l = 0; l < device.linesPerPort; ++l)
      add(nQZMHWCF100::kPhysicalLine, u"port" + number(p) + u"/line" + number(l));
  for (uint32_t i = 0; i < device.counters; ++i) add(nQZMHWCF100::kPhysicalCounter, u"ctr" + number(i));
  for (uint32_t i = 0; i < device.powerChannels; ++i) add(nQZMHWCF100::kPhysicalPower, u"power" + number(i));
}

// The configured hardware a control type lists.
void hardwareNames(std::u16string_view type, const tFilters& filters, std::vector<tIONameInfo>& items) {
  for (const tDevicePtr& device : tHardwareConfiguration::getInstance().getDevices()) {
    // A device counts as invalid when its self test does not pass. Such devices are left out
    // altogether unless the filter shows them.
    const bool invalid = !device->selfTestPasses;
    if (invalid && !filters.showInvalid) continue;
    // Applies to the channel and terminal lists only; the device and switch lists ignore the
    // device filter. An empty filter narrows nothing.
    const bool narrowedAway = !filters.device.empty() && !namesEqual(filters.device, device->name);
    // Only the device and switch entries carry this mark; channels and terminals of an invalid
    // device are listed without it.
    const uint32_t flags = invalid ? 1 : 0;
    // The types are compared exactly, letter case included. A type that matches no branch adds
    // nothing and raises no error.
    if (type == u"VyrexDevice" && !device->isSwitch()) {
      items.push_back({device->name, 0, 0, flags});
    } else if (type == u"VyrexSwitch" && device->isSwitch()) {
      items.push_back({device->name, 0, 0, flags});
    } else if (type == u"VyrexPhysChan" && !narrowedAway) {
      physicalChannels(*device, filters.bitfield, items);
    } else if (type == u"wqTerminal" && !narrowedAway) {
      // Terminals get a leading slash before the device name, which the physical channels do not.
      for (const tWideString& terminal : device->terminals) items.push_back({u"/" + device->name + u"/" + terminal});
    }
  }
}

// Splits the control types in two: those with a section kind are read from the store at `url`, all
// others go to the hardware, where `url` plays no part. A type that the project filter shuts out
// gives an empty list, not an error.
void listItems(const tWideString& type, const tWideString& url, const tIOControlFilterMap& filterMap,
               std::vector<tIONameInfo>& items, tStatus2& status) {
  const tFilters filters = readFilters(filterMap);
  std::u16string_view kind = type == u"VyrexTask" ? u"Task" : type == u"VyrexChannel" ? u"Chan"
                             : type == u"VyrexScale" ? u"Scale" : u"";
  if (!kind.empty()) {
    if (filters.project & kProjectStore) storedNames(url, kind, items, status);
  } else if (filters.project & kProjectHardware) {
    hardwareNames(type, filters, items);
  }
  // Numbers the finished list from 1, after filtering, so an item's number depends on the filters
  // and not on the store alone.
  for (size_t i = 0; i < items.size(); ++i) items[i].field1 = uint32_t(i + 1);
}

// What a list was produced from: its arguments, and the store as it was.
struct tProduced {
  // Compared for the store's side of a list; changes of the hardware show only in `items`.
  tStoreStamp stamp;
  std::vector<tIONameInfo> items;
};

// The map is keyed by argumentsKey and touched only under the lock. Entries are replaced but never
// removed, so it grows by one for each distinct set of arguments.
struct tProducedLists {
  std::mutex lock;
  std::map<tWideString, tProduced> lists;
};

tProducedLists& produced() {
  static tProducedLists* p = new tProducedLists;
  return *p;
}

// Built from the filters as resolved, so a map without the show-invalid filter and one that gives
// it as 1 (or 5) share a key. Type and device are folded, but the location text is taken as given:
// two spellings of one store are remembered apart.
tWideString argumentsKey(const tWideString& type, const tWideString& url, const tIOControlFilterMap& filterMap) {
  const tFilters f = readFilters(filterMap);
  return nQZMHWCF100::foldName(type) + u"\n" + url + u"\n" + numberText(uint64_t(f.bitfield)) + u"\n" +
         (f.showInvalid ? u"1" : u"0") + u"\n" + nQZMHWCF100::foldName(f.device) + u"\n" +
         numberText(uint64_t(f.project));
}

tStoreStamp stampOf(const tWideString& url) {
  // The parse error is dropped on purpose: hardware lists need no store, and for a store list
  // storedNames parses the text again and reports the error. An unreadable location gets the
  // default stamp each time, so it compares as unchanged.
  tStatus2 ignored;
  tLocation location;
  if (!parseLocation(url, location, ignored)) return {};
  return storeStamp(location);
}

// The first column holds the exact spelling that listItems compares with, so it must change
// together with the comparisons there.
constexpr const char16_t* kControlGUIDs[][2] = {
    {u"VyrexTask", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c01"},    {u"VyrexChannel", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c02"},
    {u"VyrexScale", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c03"},   {u"VyrexDevice", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c04"},
    {u"VyrexPhysChan", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c05"}, {u"VyrexSwitch", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c06"},
    {u"wqTerminal", u"7a5c1e20-3d1f-4b6a-9c2e-5f8d0a1b2c07"},
};

}  // namespace

// Never deleted, like the records above, so it can be called until the process ends.
tIOControlInfoManager& tIOControlInfoManager::getInstance() {
  static tIOControlInfoManager* instance = new tIOControlInfoManager;
  return *instance;
}

void tIOControlInfoManager::getIONames(const tWideString& controlType, const tWideString& url,
                                       const tIOControlFilterMap& filters, std::vector<tWideString>& names,
                                       std::vector<tIONameInfo>& infos, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    recordFilters(filters);
    tProduced list;
    // The stamp is taken before the list is read. A change of the store in between then leaves an
    // old stamp beside the new items, and the next question answers "changed"; the other order
    // could hide that change.
    list.stamp = stampOf(url);
    listItems(controlType, url, filters, list.items, status);
    // On an error the outputs and the list remembered earlier both stay as they were.
    if (status.isFatal()) return;
    names.clear();
    for (const tIONameInfo& item : list.items) names.push_back(item.name);
    infos = list.items;
    tProducedLists& p = produced();
    std::lock_guard guard(p.lock);
    // Remembered last, after the copies for the caller, since the move empties `list`.
    p.lists[argumentsKey(controlType, url, filters)] = std::move(list);
  });
}

// Lists everything anew and compares it with what getIONames remembered, but does not store the
// new list. The answer therefore stays 1 on repeated questions until getIONames is called again
// with the same arguments.
uint32_t tIOControlInfoManager::hasIOControlInfoChanged(const tWideString& controlType, const tWideString& url,
                                                        const tIOControlFilterMap& filters, tStatus2& status) {
  if (status.isFatal()) return 1;
  // Assumed changed until shown otherwise, so each early way out tells the control to ask for its
  // list again.
  uint32_t changed = 1;
  guardAllocation(status, kFile, __LINE__, [&] {
    recordFilters(filters);
    tProduced now;
    now.stamp = stampOf(url);
    // A status of its own: a store that cannot be read gives the answer 1 and leaves the caller's
    // status alone.
    tStatus2 listing;
    listItems(controlType, url, filters, now.items, listing);
    if (listing.isFatal()) return;
    tProducedLists& p = produced();
    std::lock_guard guard(p.lock);
    auto it = p.lists.find(argumentsKey(controlType, url, filters));
    // Unchanged only if a list was remembered, the stamp is the same and the items are equal. The
    // items are what catch a hardware change, such as a device that now fails its self test while
    // the store's stamp stands still.
    changed = it == p.lists.end() || !(it->second.stamp == now.stamp) || it->second.items != now.items;
  });
  return changed;
}

// Gives the control type's fixed GUID and, where the named item is in the list, replaces `name`
// with the spelling listed there.
void tIOControlInfoManager::getControlGUID(tWideString& name, const tWideString& controlType, const tWideString& url,
                                           std::string& guid, tStatus2& status) {
  if (status.isFatal()) return;
  for (const auto& known : kControlGUIDs) {
    if (!namesEqual(controlType, known[0])) continue;
    guardAllocation(status, kFile, __LINE__, [&] {
      guid.clear();
      // The table holds only ASCII characters, so cutting each unit down to a char loses nothing.
      for (const char16_t* c = known[1]; *c; ++c) guid.push_back(char(*c));
      // An empty map means default filters, so the name is looked for among all items of the type.
      tIOControlFilterMap none;
      std::vector<tIONameInfo> items;
      // A failed listing is not reported: the GUID does not depend on it, and `name` simply stays
      // as given.
      tStatus2 listing;
      // Passes the table's spelling and not the caller's, because listItems compares types
      // exactly.
      listItems(known[0], url, none, items, listing);
      for (const tIONameInfo& item : items)
        if (namesEqual(item.name, name)) name = item.name;
    });
    return;
  }
  // Reached only when no row of the table matches, since a match returns from inside the loop.
  setError(status, kErrorItemNotSupported, kFile, __LINE__);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

tIOControlFiltersSeen lastIOControlFilters() {
  nQZMSAI100::tSeenFilters& s = nQZMSAI100::seenFilters();
  // The copy for the caller is made before the guard is released, so a request on another thread
  // cannot change it halfway.
  std::lock_guard guard(s.lock);
  return s.seen;
}

}  // namespace qzvyxTesting

namespace nQZDPAI100 {

void getQZAssistantDirectoryName(iItemAdder<char>& adder, tStatus2& status) {
  if (status.isNotFatal()) adder.add("C:\\Program Files\\Vyrex\\", status);
}

void getTargetHostnameForAssistantInSession(nQZMS100::iStorageSession* session, iItemAdder<char16_t>& adder,
                                            tStatus2& status) {
  if (status.isFatal()) return;
  // Only a missing session is refused; the session is not asked for anything, and the host name is
  // the same for each.
  if (!session) return nQZMSAI100::setError(status, kErrorInvalidSession, "ioControlInfo", __LINE__);
  adder.add(u"localhost", status);
}

}  // namespace nQZDPAI100
