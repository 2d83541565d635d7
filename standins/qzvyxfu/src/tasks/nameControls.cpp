// The name controls' facts and the flat lists of the store and the devices:
// query lists over the default store's objects of one class, kept in a
// registry of live lists under handles that are never used twice (so that a
// destroyed list's handle is an error, never a freed object); the GUIDs and
// types of stored objects by name; the task, global-channel and terminal
// name lists; a session's configured devices and its global channels.
#include <qzvyx/nameControls.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <qzvyx/enums.h>

#include "channels/channelAttributes.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/configSessions.h"
#include "tasks/namedStoredObjects.h"
#include "tasks/storageSessions.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::tIniSection;
using nQZVYXA100::kStorageClassGlobalChannel;
using nQZVYXA100::kStorageClassScale;
using nQZVYXA100::kStorageClassTask;

namespace {

constexpr const char* kFile = "nameControls";

// Copies of the name and GUID, so that a list stays valid after the store state it was read from
// is gone.
struct tListedObject {
  tWideString name;
  tSSGUID guid;
};

// The store's objects of the class, in the store's order or sorted by name
// ignoring case (throws std::bad_alloc).
std::vector<tListedObject> objectsOfClass(const tStoreState& state, tStorageClass storageClass, bool sorted) {
  std::vector<tListedObject> listed;
  for (const tStoredObject& object : state.objects)
    if (object.storageClass == storageClass) listed.push_back({object.name, object.guid});
  // The sort is stable: names that differ only in case keep the store's order, so the same store
  // gives the same list each time.
  if (sorted)
    std::stable_sort(listed.begin(), listed.end(), [](const tListedObject& a, const tListedObject& b) {
      return foldName(a.name) < foldName(b.name);
    });
  return listed;
}

// The names of the class's objects in the store a location text names.
void namesOfClass(const tWideString& store, tStorageClass storageClass, bool sorted, std::vector<tWideString>& names,
                  tStatus2& status) {
  if (status.isFatal()) return;
  tLocation location;
  if (!parseLocation(store, location, status)) return;
  // Holding the state keeps its objects alive while they are copied. Without a state the call ends
  // and `names` is left as it was.
  const std::shared_ptr<const tStoreState> state = committedStoreState(location, status);
  if (!state) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tWideString> listed;
    // The names are moved out of the copies that objectsOfClass made; the shared state itself is
    // const and stays untouched.
    for (tListedObject& object : objectsOfClass(*state, storageClass, sorted)) listed.push_back(std::move(object.name));
    names.swap(listed);
  });
}

// The stored object of the class that a (qualified) name names.
void guidOfNamed(tStorageClass storageClass, const tWideString& qualified, tSSGUID& guid, tStatus2& status) {
  if (status.isFatal()) return;
  tWideString name;
  tLocation location;
  // The qualified name also decides the store: parsing splits it into the bare name and the
  // location to search.
  if (!parseQualifiedName(qualified, name, location, status)) return;
  const std::shared_ptr<const tStoreState> state = committedStoreState(location, status);
  if (!state) return;
  // The class is part of the search, so a task and a scale of the same name do not stand in for
  // each other.
  const tStoredObject* object = state->findByName(storageClass, name);
  if (!object)
    return tErrorReport().context(name).raise(status, storedObjectNotFoundCode(storageClass), kFile, __LINE__);
  // Written only once the object is found; each way out above leaves the caller's GUID alone.
  guid = object->guid;
}

// --- The live query lists ---

struct tQuery {
  // A query is a snapshot: it is filled once in MAPIIsCurrentQuery and shared as const from then
  // on, so readers use it without the lock.
  tStorageClass storageClass = kStorageClassTask;
  // The store's change number when the list was made. A later call compares it with the store's
  // present number to tell whether the list is out of date.
  uint64_t changeNumber = 0;
  std::vector<tListedObject> objects;
};

struct tQueries {
  // Guards `next` and `live`, but not the lists themselves, which do not change once they are in
  // the map.
  std::mutex lock;
  uintptr_t next = 0x51C0;  // each handle once; never an object's address
  // Holds one reference to each list. A call in progress holds another, so erasing an entry does
  // not free a list that is still being read.
  std::map<uintptr_t, std::shared_ptr<const tQuery>> live;
};
tQueries& queries() {
  static auto* q = new tQueries;  // lives as long as the process
  return *q;
}

// The pointer type is only the form a handle takes outside. There is no object at that address, so
// it must be turned back into a number here and never dereferenced.
uintptr_t handleValue(const tControlObjectQueryList* query) { return reinterpret_cast<uintptr_t>(query); }

// Gives the caller a share in the list, so that it outlives a MAPIDestroyQuery on another thread.
// A handle that was never given out, was destroyed or is null is not in the map and raises
// kErrorControlQueryInvalid.
std::shared_ptr<const tQuery> findQuery(const tControlObjectQueryList* query, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  std::shared_ptr<const tQuery> found;
  {
    // The lock ends with this block, so the error below is raised without holding it.
    std::lock_guard<std::mutex> guard(queries().lock);
    auto at = queries().live.find(handleValue(query));
    if (at != queries().live.end()) found = at->second;
  }
  if (!found)
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(handleValue(query)))
        .raise(status, kErrorControlQueryInvalid, kFile, __LINE__);
  return found;
}

// The list's object at the index, with the list held meanwhile.
const tListedObject* objectAt(const tQuery& query, int32_t index, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  // The sign is tested before the conversion, since -1 would become a huge unsigned number. With 3
  // objects, 0 to 2 pass while -1 and 3 raise the error; an empty list has no valid index. The
  // pointer is good only as long as the caller holds the query.
  if (index >= 0 && size_t(index) < query.objects.size()) return &query.objects[size_t(index)];
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, index)
      .raise(status, kErrorControlQueryIndexInvalid, kFile, __LINE__);
  return nullptr;
}

// Takes the line from the caller, so the report names the place that refused the question and not
// this helper.
void raiseInfoNotSupported(uint32_t info, tStatus2& status, uint32_t line) {
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, info)
      .raise(status, kErrorAttributeNotSupported, kFile, line);
}

// Compares as plain integers, so that a number from outside is checked before MAPIIsCurrentQuery
// converts it to the enumeration.
bool isNameControlClass(int32_t storageClass) {
  return storageClass == int32_t(kStorageClassTask) || storageClass == int32_t(kStorageClassGlobalChannel) ||
         storageClass == int32_t(kStorageClassScale);
}

}  // namespace

// Does one of two things, depending on what `*query` holds. Null there makes a new list, stores
// its handle and returns 1; a handle asks whether that list still matches the default store. In
// the second case the class and sort arguments are not looked at.
int32_t MAPIIsCurrentQuery(int32_t storageClass, int32_t sorted, tControlObjectQueryList** query, tStatus2& status) {
  tCallLogEntry("MAPIIsCurrentQuery")
      .number("storageClass", storageClass)
      .number("sorted", sorted)
      .text("query", !query ? u"<null>" : *query ? u"given" : u"none");
  if (status.isFatal()) return 0;
  if (!query) return setError(status, kErrorNullOutput, kFile, __LINE__), 0;
  if (*query) {
    const std::shared_ptr<const tQuery> held = findQuery(*query, status);
    const std::shared_ptr<const tStoreState> state = held ? committedStoreState(tLocation(), status) : nullptr;
    // 0 with a good status means that the store has changed since the list was made. 0 is also the
    // answer when the handle is unknown or the store cannot be read, so the status has to be
    // checked to tell these apart.
    return state && state->changeNumber == held->changeNumber ? 1 : 0;
  }
  if (!isNameControlClass(storageClass)) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, storageClass)
        .raise(status, kErrorStorageClassNotSupported, kFile, __LINE__);
    return 0;
  }
  const std::shared_ptr<const tStoreState> state = committedStoreState(tLocation(), status);
  if (!state) return 0;
  guardAllocation(status, kFile, __LINE__, [&] {
    auto made = std::make_shared<tQuery>();
    made->storageClass = tStorageClass(storageClass);
    // Number and objects come from the same committed state, so they cannot disagree even if the
    // store changes meanwhile.
    made->changeNumber = state->changeNumber;
    made->objects = objectsOfClass(*state, made->storageClass, sorted != 0);
    // Taken only after the list is complete, so that reading and sorting do not hold up other
    // callers.
    std::lock_guard<std::mutex> guard(queries().lock);
    // The first list gets 0x51C0, the next 0x51D0. The counter moves on only after the entry is in
    // the map, and the caller's pointer is set last, so if memory runs out no handle has been
    // given out.
    const uintptr_t handle = queries().next;
    queries().live.emplace(handle, std::move(made));
    queries().next += 0x10;
    *query = reinterpret_cast<tControlObjectQueryList*>(handle);
  });
  return status.isNotFatal() ? 1 : 0;
}

void MAPIGetInfoObjectI32(const tControlObjectQueryList* query, int32_t index, uint32_t info, int32_t& value,
                          tStatus2& status) {
  tCallLogEntry("MAPIGetInfoObjectI32").number("index", index).number("info", info);
  // A status that is already fatal also gives null here, so this one test covers both a failed
  // call before and an unknown handle.
  const std::shared_ptr<const tQuery> held = findQuery(query, status);
  if (!held) return;
  switch (info) {
    // The count takes no index, so it can be asked of an empty list whatever index is passed.
    case kControlInfoCount: value = int32_t(held->objects.size()); return;
    case kControlInfoStorageClass:
      // The class is the same for the whole list, yet the index is still checked, so asking past
      // the end is an error here as it is for the other facts.
      if (objectAt(*held, index, status)) value = int32_t(held->storageClass);
      return;
    case kControlInfoChannelType:
      if (held->storageClass != kStorageClassGlobalChannel) return raiseInfoNotSupported(info, status, __LINE__);
      // The type is not part of the snapshot: it is read from the store as it is now, by name. A
      // channel deleted since the list was made still has its name and GUID here, but asking its
      // type raises kErrorStoredChannelNotFound.
      if (const tListedObject* object = objectAt(*held, index, status)) MAPIGetChannelType(object->name, value, status);
      return;
    default: return raiseInfoNotSupported(info, status, __LINE__);
  }
}

void MAPIGetInfoObjectGUID(const tControlObjectQueryList* query, int32_t index, uint32_t info, tSSGUID& value,
                           tStatus2& status) {
  tCallLogEntry("MAPIGetInfoObjectGUID").number("index", index).number("info", info);
  const std::shared_ptr<const tQuery> held = findQuery(query, status);
  if (!held) return;
  // The only fact of this type. The kind of fact is checked before the index, so a wrong pair
  // reports the unsupported fact.
  if (info != kControlInfoGUID) return raiseInfoNotSupported(info, status, __LINE__);
  if (const tListedObject* object = objectAt(*held, index, status)) value = object->guid;
}

void MAPIGetInfoObjectStr(const tControlObjectQueryList* query, int32_t index, uint32_t info, tWideString& value,
                          tStatus2& status) {
  tCallLogEntry("MAPIGetInfoObjectStr").number("index", index).number("info", info);
  const std::shared_ptr<const tQuery> held = findQuery(query, status);
  if (!held) return;
  if (info != kControlInfoName) return raiseInfoNotSupported(info, status, __LINE__);
  // Copying the name may need memory, unlike the GUID, hence the guard around the assignment.
  if (const tListedObject* object = objectAt(*held, index, status))
    guardAllocation(status, kFile, __LINE__, [&] { value = object->name; });
}

void MAPIDestroyQuery(const tControlObjectQueryList* query, tStatus2& status) {
  tCallLogEntry("MAPIDestroyQuery");
  // Run for its check: an unknown handle is reported here, so destroying a list a second time is
  // an error and not a silent success.
  if (!findQuery(query, status)) return;
  // Declared before the guard and so destroyed after it. If this is the last reference, the list
  // is freed with the lock already released.
  std::shared_ptr<const tQuery> ended;  // freed outside the lock
  std::lock_guard<std::mutex> guard(queries().lock);
  auto at = queries().live.find(handleValue(query));
  if (at == queries().live.end()) return;  // destroyed by another caller meanwhile
  ended = std::move(at->second);
  // From here on the handle is unknown to findQuery, while calls that already hold the list finish
  // with it undisturbed.
  queries().live.erase(at);
}

void MAPIGetTaskGUID(const tWideString& name, tSSGUID& guid, tStatus2& status) {
  tCallLogEntry("MAPIGetTaskGUID").text("name", name);
  // This and the two calls below differ only in the class they pass; it selects both the objects
  // searched and the error code for a name that is not found.
  guidOfNamed(kStorageClassTask, name, guid, status);
}

void MAPIGetChannelGUID(const tWideString& name, tSSGUID& guid, tStatus2& status) {
  tCallLogEntry("MAPIGetChannelGUID").text("name", name);
  guidOfNamed(kStorageClassGlobalChannel, name, guid, status);
}

void MAPIGetScaleGUID(const tWideString& name, tSSGUID& guid, tStatus2& status) {
  tCallLogEntry("MAPIGetScaleGUID").text("name", name);
  guidOfNamed(kStorageClassScale, name, guid, status);
}

void MAPIGetChannelType(const tWideString& qualified, int32_t& type, tStatus2& status) {
  tCallLogEntry("MAPIGetChannelType").text("name", qualified);
  if (status.isFatal()) return;
  tWideString name;
  tLocation location;
  if (!parseQualifiedName(qualified, name, location, status)) return;
  std::vector<tIniSection> sections;
  // Works on the sections themselves, because channelFromSection needs the channel's keys to build
  // it.
  readStore(location, sections, status);
  if (status.isFatal()) return;
  const tIniSection* section = findStoredSection(sections, u"Chan", name);
  if (!section)
    return tErrorReport().context(name).raise(status, kErrorStoredChannelNotFound, kFile, __LINE__);
  tChannel channel;
  // `type` is written only if the section reads as a channel; otherwise channelFromSection has the
  // status to report with and the caller's value stays.
  if (channelFromSection(*section, name, channel, status)) type = channelTypeOf(channel);
}

void GetTaskNames(const tWideString& store, uint32_t sorted, uint32_t reserved1, uint32_t reserved2,
                  std::vector<tWideString>& names, tStatus2& status) {
  tCallLogEntry("GetTaskNames").text("store", store).number("sorted", sorted).number("reserved1", reserved1)
      .number("reserved2", reserved2);
  namesOfClass(store, kStorageClassTask, sorted != 0, names, status);
}

void GetGlobalChannelNames(const tWideString& store, uint32_t sorted, uint32_t reserved1, uint32_t reserved2,
                           std::vector<tWideString>& names, tStatus2& status) {
  tCallLogEntry("GetGlobalChannelNames").text("store", store).number("sorted", sorted)
      .number("reserved1", reserved1).number("reserved2", reserved2);
  namesOfClass(store, kStorageClassGlobalChannel, sorted != 0, names, status);
}

void GetTerminals(const tWideString& device, const tWideString& filter, uint32_t bare, uint32_t reserved,
                  std::vector<tWideString>& names, tStatus2& status) {
  tCallLogEntry("GetTerminals").text("device", device).text("filter", filter).number("bare", bare)
      .number("reserved", reserved);
  if (status.isFatal()) return;
  // A lookup status of its own, so that a failed search is reported as kErrorDeviceNotFound with
  // the device name as given, whatever the lookup itself raised.
  tStatus2 lookup;
  const nQZMHWCF100::tDevicePtr found = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device, lookup);
  if (!found) return tErrorReport().context(device).raise(status, kErrorDeviceNotFound, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    // The filter matches anywhere in a terminal's name, with both sides folded: "pfi" finds
    // "PFI0". An empty filter is found in each name and so lists them all.
    const tWideString wanted = foldName(filter);
    std::vector<tWideString> listed;
    for (const tWideString& terminal : found->terminals)
      if (foldName(terminal).find(wanted) != tWideString::npos)
        listed.push_back(bare ? terminal : nQZMHWCF100::canonicalTerminal(*found, terminal));
    names.swap(listed);
  });
}

}  // namespace nQZMSAI100

namespace nQZDPAI100 {

// The location is looked up only to check the session; the configuration returned is the same for
// each session that passes. It is the process-wide instance, so the caller must not delete it.
nQZMHWCF100::tHardwareConfiguration* getMHWConfigPtrForSession(nQZMS100::iStorageSession* session,
                                                               nQZMSAI100::tStatus2& status) {
  nQZMSAI100::tCallLogEntry("getMHWConfigPtrForSession");
  nQZMSAI100::tLocation location;
  if (!nQZMSAI100::storageSessionLocation(session, location, status)) return nullptr;
  return &nQZMHWCF100::tHardwareConfiguration::getInstance();
}

}  // namespace nQZDPAI100

namespace nQZMS100 {

tStorageSessionSpecReaderWithLock::tStorageSessionSpecReaderWithLock(iStorageSession* session, tStatus2& status)
    : _session(session) {
  nQZMSAI100::tLocation location;
  // Reports a bad session already at construction. The location is not kept, as
  // appendAllGlobalChannels looks it up again on each call.
  nQZMSAI100::storageSessionLocation(session, location, status);
}

void tStorageSessionSpecReaderWithLock::appendAllGlobalChannels(
    std::vector<tGlobalChannelEntry>& entries, tStatus2& status) const {
  using namespace nQZMSAI100;
  tCallLogEntry("appendAllGlobalChannels");
  tLocation location;
  if (!storageSessionLocation(_session, location, status)) return;
  std::vector<tIniSection> sections;
  readStore(location, sections, status);
  tStoreState state;
  // Each object refers to its section by index, so `state` is usable only together with these same
  // `sections`, in unchanged order.
  readStoredObjects(sections, state, status);
  if (status.isFatal()) return;
  // Collected apart from `entries`, so a channel that cannot be read ends the call without leaving
  // some of the channels in the caller's list.
  std::vector<tGlobalChannelEntry> read;
  for (const tStoredObject& object : state.objects) {
    if (object.storageClass != kStorageClassGlobalChannel) continue;
    tChannel channel;
    if (!channelFromSection(sections[object.section], object.name, channel, status)) return;
    guardAllocation(status, kFile, __LINE__, [&] { read.emplace_back(object.name, channel.device); });
    // A return inside the guarded lambda would leave only the lambda, so running out of memory has
    // to be tested out here to stop the loop.
    if (status.isFatal()) return;
  }
  // Appends after whatever the caller already has in `entries`; nothing there is cleared or
  // checked for duplicates.
  guardAllocation(status, kFile, __LINE__, [&] {
    entries.insert(entries.end(), std::make_move_iterator(read.begin()),
                          std::make_move_iterator(read.end()));
  });
}

}  // namespace nQZMS100
