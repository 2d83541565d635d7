// The configuration interface's sessions (tConfigUIStorageSessionAccessor of
// qzvyx/storage.h): a copy of a source store in a store of its own in
// memory, edited through an ordinary writer and saved back per object or
// whole. The copy's objects have GUIDs of their own; two maps tie each to
// its source object and back.
//
// Locks: the accessor's own mutex, then the session writers' token mutex
// while the in-memory writer is used (the writer exports hold it for their
// whole call, so the accessor never works on the writer beside one), then
// the store's locks inside the framework's calls.
#include <qzvyx/storage.h>

#include <atomic>
#include <map>
#include <mutex>

#include <qzmhwcf/deviceClasses.h>
#include <qzvyx/channelStrings.h>

#include "devices/storedHardware.h"
#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"
#include "tasks/storageSessions.h"

namespace nQZMS100 {

using namespace nQZMSAI100;
using nStorageTokenManagers::getSessionTokenManager;
using nStorageTokenManagers::getSessionWriterTokenManager;

namespace {

// Builds an editable twin of a source store and carries edits back by translating GUIDs.
// copySource reads the source, gives each object a GUID for the twin and replaces the in-memory
// store. Saving first has the writer keep its edits, then takes a snapshot of the in-memory store
// and passes the objects to saveIntoSource, which translates the other way. The maps change after
// a store write has succeeded, so they describe what is stored. The host may withdraw the tokens
// it is given, so methods that need the writer look it up again.
constexpr const char* kFile = "configUISessions";
// The constructor appends a number from an atomic counter, so the first name ends in configui1 and
// the next in configui2, and accessors built at the same time do not share a store.
constexpr std::u16string_view kMemoryUrlPrefix = u"127.0.0.1:MEMORYSTORAGE=configui";

using tGuidMap = std::map<tSSGUID, tSSGUID>;

// A GUID without an entry comes back unchanged, so a reference to an object outside the map
// survives translation.
tSSGUID translated(const tGuidMap& map, const tSSGUID& guid) {
  auto found = map.find(guid);
  return found == map.end() ? guid : found->second;
}

// The object with its GUID and every GUID it refers to through `map` (its
// class ID is the catalogue's and stays).
tStoredObject translatedObject(const tStoredObject& object, const tGuidMap& map) {
  // The section and changed members are copied along too, so a caller that puts the copy into
  // another store has to see to them.
  tStoredObject copy = object;
  copy.guid = translated(map, object.guid);
  copy.parent = translated(map, object.parent);
  for (tSSGUID& dependency : copy.dependencies) dependency = translated(map, dependency);
  for (auto& entry : copy.attributes)
    if (tSSGUID* link = std::get_if<tSSGUID>(&entry.second)) *link = translated(map, *link);
  return copy;
}

// Works depth first; the caller puts the root in the list beforehand. Searching the list stops the
// recursion if parents form a loop. The pointers lead into state.objects, so state must stay alive
// and unaltered while they are used.
void collectDescendants(const tStoreState& state, const tSSGUID& guid, std::vector<const tStoredObject*>& all) {
  for (const tStoredObject& object : state.objects)
    if (object.parent == guid && std::find(all.begin(), all.end(), &object) == all.end()) {
      all.push_back(&object);
      collectDescendants(state, object.guid, all);
    }
}

// Takes the caller's line, so the report points at the check that failed rather than here.
void raiseNotFound(const tSSGUID& guid, tStatus2& status, uint32_t line) {
  tErrorReport().context(storedGuidText(guid)).raise(status, kErrorStoredObjectNotFound, kFile, line);
}

// A token manager's code as the framework's error.
void raiseCode(tStatus2& status, int32_t code, uint32_t line) {
  // Codes of zero and above leave the status as it is.
  if (code < 0) setError(status, code, kFile, line);
}

}  // namespace

struct tConfigUIStorageSessionAccessor::tImpl {
  // Guards the two maps. The URLs, locations, sessions and tokens are set during construction and
  // not changed afterwards, so getters read them without it.
  std::mutex lock;
  tWideString sourceUrl, memoryUrl;
  tLocation source, memory;
  uint32_t options = 0;
  iStorageSession* sourceSession = nullptr;  // the one the session token stands for
  iStorageSession* memorySession = nullptr;  // the in-memory writer's
  tStorageSessionWriterWithLock* writer = nullptr;
  uint32_t sessionToken = tSessionTokenManager::kNoToken;
  uint32_t writerToken = tSessionWriterTokenManager::kNoToken;
  // The two are inverses and must be changed together. An object made in memory and not yet saved
  // is in neither.
  tGuidMap toSource, toMemory;  // in-memory GUID to source GUID, and back

  // The in-memory writer while its token stands for it (the host may have
  // ended it through its token); the caller holds the writers' token mutex.
  tStorageSessionWriterWithLock* liveWriter() const {
    int32_t code = 0;
    // The pointer is compared as well, so a token that now stands for another writer is not taken
    // for this one.
    tStorageSessionWriterWithLock* found = getSessionWriterTokenManager()->findUnlocked(writerToken, code);
    return found == writer ? writer : nullptr;
  }

  // The in-memory writer's edits kept in the in-memory store.
  void keepWriterEdits(tStatus2& status) {
    // Raises nothing when the writer is gone; the save then works from what the in-memory store
    // already holds.
    std::unique_lock<tStorageTokenMutex> writers(getSessionWriterTokenManager()->mutex());
    if (tStorageSessionWriterWithLock* w = liveWriter()) w->save(status);
  }

  // The in-memory store made from the source's sections: objects keep their
  // in-memory GUIDs where they have a match, others get new ones.
  void copySource(tStatus2& status) {
    if (status.isFatal()) return;
    std::vector<nQZMHWCF100::tIniSection> sections;
    readStore(source, sections, status);
    tStoreState state;
    readStoredObjects(sections, state, status);
    if (status.isFatal()) return;
    tGuidMap memoryOf, sourceOf;
    guardAllocation(status, kFile, __LINE__, [&] {
      // The maps are completed before anything is translated, because an object may refer to one
      // later in the list. On a revert a matched object keeps its in-memory GUID, so GUIDs the
      // host holds still name it; on the first copy toMemory is empty and each object gets a new
      // one.
      for (const tStoredObject& object : state.objects) {
        auto kept = toMemory.find(object.guid);
        const tSSGUID guid = kept == toMemory.end() ? newStoredGuid() : kept->second;
        memoryOf[object.guid] = guid;
        sourceOf[guid] = object.guid;
      }
      for (tStoredObject& object : state.objects) {
        object = translatedObject(object, memoryOf);
        // Marked so that writeChangedObjects takes the object up, as its GUID and references
        // differ from the sections just read.
        object.changed = true;
      }
      // The GUIDs were replaced in place, so the index is rebuilt before the state is used
      // further.
      state.index();
      writeChangedObjects(state, sections);
    });
    changeStore(memory, [&](std::vector<nQZMHWCF100::tIniSection>& stored, tStatus2&) { stored = sections; }, status);
    if (status.isFatal()) return;
    // Swapped in after the store has changed, so an earlier failure leaves the old maps with the
    // old contents. Objects no longer in the source drop out here.
    toMemory.swap(memoryOf);
    toSource.swap(sourceOf);
  }

  // Writes the objects (of the in-memory store) into the source, each under
  // its match or a new GUID, and records the new matches.
  void saveIntoSource(const std::vector<const tStoredObject*>& objects, const std::vector<tSSGUID>& doomed,
                      tStatus2& status) {
    if (status.isFatal()) return;
    // A copy of toSource, so GUIDs made below are forgotten if the write fails.
    tGuidMap matches = toSource;
    std::vector<tStoredObject> copies;
    guardAllocation(status, kFile, __LINE__, [&] {
      // New objects get their source GUIDs in a first pass, so references among them translate in
      // the second. If M1 maps to S1 and M2 is a new child of M1, M2 is given S2 and its copy is
      // written as S2 with parent S1.
      for (const tStoredObject* object : objects)
        if (!matches.count(object->guid)) matches[object->guid] = newStoredGuid();
      for (const tStoredObject* object : objects) copies.push_back(translatedObject(*object, matches));
    });
    if (status.isFatal()) return;
    writeStoreAt(sourceUrl, [&](tStorageSessionWriterWithLock& writer, tStatus2& s) {
      // Deleting comes first, so a name held by a doomed object is free for a copy. An object
      // already gone from the source is passed over.
      for (const tSSGUID& gone : doomed)
        if (storeView(writer).find(gone)) writer.deleteObject(gone, 0, s);
      editStore(writer, s, [copies](tStoreState& state, tStatus2& edit) {
        for (const tStoredObject& copy : copies) {
          // Finding the name on the object itself is no conflict; finding it in the same storage
          // class under another GUID stops the edit.
          const tStoredObject* named = state.findByName(copy.storageClass, copy.name);
          if (named && named->guid != copy.guid)
            return tErrorReport().context(copy.name).raise(edit, kErrorStoredNameInUse, kFile, __LINE__);
          if (tStoredObject* existing = state.find(copy.guid)) {
            // The copy carries its section from the in-memory store, so the one the object has in
            // the source is put back after the assignment.
            const size_t section = existing->section;
            *existing = copy;
            existing->section = section;
            existing->changed = true;
            // The assignment may have changed the name, so the index is rebuilt before the next
            // copy is looked up.
            state.index();
          } else {
            addStoredObject(state, copy);
          }
        }
      });
    }, status);
    if (status.isFatal()) return;
    guardAllocation(status, kFile, __LINE__, [&] {
      for (const tSSGUID& gone : doomed) {
        auto found = toMemory.find(gone);
        // found->second is needed for toSource, so that entry goes before found itself is erased.
        if (found != toMemory.end()) toSource.erase(found->second), toMemory.erase(found);
      }
      for (const tStoredObject* object : objects) {
        toSource[object->guid] = matches[object->guid];
        toMemory[matches[object->guid]] = object->guid;
      }
    });
  }
};

// The order matters: the in-memory store is filled before its writer begins, and the tokens are
// made last, after the steps they depend on have succeeded.
tConfigUIStorageSessionAccessor::tConfigUIStorageSessionAccessor(const tWideString& url, uint32_t options,
                                                                 tStatus2& status) {
  if (status.isFatal()) return;
  static std::atomic<uint64_t> sessions{0};
  guardAllocation(status, kFile, __LINE__, [&] {
    _impl = new tImpl;
    _impl->sourceUrl = url;
    _impl->options = options;
    const std::string number = std::to_string(++sessions);
    _impl->memoryUrl = tWideString(kMemoryUrlPrefix) + tWideString(number.begin(), number.end());
  });
  if (!_impl) return;
  tImpl& impl = *_impl;
  parseLocation(impl.sourceUrl, impl.source, status);
  parseLocation(impl.memoryUrl, impl.memory, status);
  impl.sourceSession = nQZDPAI100::getSession(impl.sourceUrl, status);
  impl.copySource(status);
  impl.memorySession = nQZDPAI100::getSession(impl.memoryUrl, status);
  impl.writer = impl.memorySession ? nQZDPAI100::beginWriteOperation(impl.memorySession, status) : nullptr;
  if (status.isFatal()) return;
  int32_t code = 0;
  impl.writerToken = getSessionWriterTokenManager()->addToken(impl.writer, code);
  raiseCode(status, code, __LINE__);
  if (status.isFatal()) return;
  impl.sessionToken = getSessionTokenManager()->addToken(impl.sourceSession, code);
  raiseCode(status, code, __LINE__);
}

// Tells three states apart for the writer and for the source session: behind a live token the
// object is ended here together with its token, one that never got a token is ended directly, and
// one whose token the host withdrew is not touched.
tConfigUIStorageSessionAccessor::~tConfigUIStorageSessionAccessor() {
  if (!_impl) return;
  tImpl& impl = *_impl;
  tStatus2 discarded;
  // The tokens first: each withdrawal waits for an export that holds the
  // manager's mutex, and one that comes later no longer finds them. A token
  // the host withdrew itself (and the writer or session it ended) is left alone.
  {
    // This scope ends before the sessions' mutex is taken, so the two token mutexes are not held
    // together.
    std::unique_lock<tStorageTokenMutex> writers(getSessionWriterTokenManager()->mutex());
    if (impl.liveWriter()) {
      int32_t code = 0;
      getSessionWriterTokenManager()->removeToken(impl.writerToken, code);
      nQZDPAI100::endWriteOperation(impl.writer, discarded);
    }
  }
  {
    std::unique_lock<tStorageTokenMutex> sessions(getSessionTokenManager()->mutex());
    int32_t code = 0;
    if (impl.sourceSession && getSessionTokenManager()->findUnlocked(impl.sessionToken, code) == impl.sourceSession) {
      getSessionTokenManager()->removeToken(impl.sessionToken, code);
      nQZDPAI100::releaseSession(impl.sourceSession, discarded);
    } else if (impl.sourceSession && impl.sessionToken == tSessionTokenManager::kNoToken) {
      nQZDPAI100::releaseSession(impl.sourceSession, discarded);
    }
  }
  // Covers a writer that was begun when construction stopped before its token was made.
  if (impl.writer && impl.writerToken == tSessionWriterTokenManager::kNoToken)
    nQZDPAI100::endWriteOperation(impl.writer, discarded);
  if (impl.memorySession) nQZDPAI100::releaseSession(impl.memorySession, discarded);
  // The in-memory store's text goes with the session.
  tStatus2 cleared;
  // The separate status keeps an earlier error in discarded from affecting this step.
  if (!impl.memory.memoryName.empty())
    changeStore(impl.memory, [](std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2&) { sections.clear(); },
                cleared);
  delete _impl;
}

uint32_t tConfigUIStorageSessionAccessor::getInMemoryStorageSessionWriterToken(tStatus2& status) const {
  return status.isFatal() ? tSessionWriterTokenManager::kNoToken : _impl->writerToken;
}

uint32_t tConfigUIStorageSessionAccessor::getSourceStorageSessionToken(tStatus2& status) const {
  return status.isFatal() ? tSessionTokenManager::kNoToken : _impl->sessionToken;
}

// Writes the object and its descendants in one go. Descendants deleted in memory stay in the
// source, since nothing is passed as doomed; saveAll removes those.
void tConfigUIStorageSessionAccessor::saveObject(const tSSGUID& object, tSSGUID& sourceObject, tStatus2& status) {
  if (status.isFatal()) return;
  std::lock_guard<std::mutex> guard(_impl->lock);
  _impl->keepWriterEdits(status);
  // Held to the end of the method, because the pointers in saved lead into this snapshot.
  std::shared_ptr<const tStoreState> memory = committedStoreState(_impl->memory, status);
  if (!memory) return;
  const tStoredObject* root = memory->find(object);
  if (!root) return raiseNotFound(object, status, __LINE__);
  // Without a match for the parent, the saved object would refer to a GUID the source does not
  // have, so the parent must be saved first. An object with a null parent passes.
  if (!root->parent.isNull() && !_impl->toSource.count(root->parent))
    return tErrorReport().context(storedGuidText(root->parent)).raise(status, kErrorStoredParentMissing, kFile,
                                                                     __LINE__);
  std::vector<const tStoredObject*> saved{root};
  guardAllocation(status, kFile, __LINE__, [&] { collectDescendants(*memory, object, saved); });
  _impl->saveIntoSource(saved, {}, status);
  // Written after a successful save, so on an error the caller's value is unchanged.
  if (status.isNotFatal()) sourceObject = _impl->toSource[object];
}

void tConfigUIStorageSessionAccessor::saveAll(tStatus2& status) {
  if (status.isFatal()) return;
  std::lock_guard<std::mutex> guard(_impl->lock);
  _impl->keepWriterEdits(status);
  std::shared_ptr<const tStoreState> memory = committedStoreState(_impl->memory, status);
  if (!memory) return;
  std::vector<const tStoredObject*> saved;
  std::vector<tSSGUID> doomed;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tStoredObject& object : memory->objects) saved.push_back(&object);
    // A matched object missing from the in-memory store was deleted there, so its source object
    // goes too. Objects added to the source since the copy have no entry in toSource and are left
    // alone.
    for (const auto& [inMemory, inSource] : _impl->toSource)
      if (!memory->find(inMemory)) doomed.push_back(inSource);
  });
  _impl->saveIntoSource(saved, doomed, status);
}

// Brings in the source as it is now, which may differ from its state when the session began.
// Objects made in memory and never saved are lost.
void tConfigUIStorageSessionAccessor::revert(tStatus2& status) {
  if (status.isFatal()) return;
  std::lock_guard<std::mutex> guard(_impl->lock);
  _impl->copySource(status);
  std::unique_lock<tStorageTokenMutex> writers(getSessionWriterTokenManager()->mutex());
  // Edits the writer has not saved are separate from the store refilled above, so they are dropped
  // in a second step.
  if (tStorageSessionWriterWithLock* w = _impl->liveWriter()) discardWriterEdits(*w, status);
}

tSSGUID tConfigUIStorageSessionAccessor::getMatchingObjectGUIDFromInMemoryStorage(const tSSGUID& sourceObject,
                                                                                tStatus2& status) const {
  if (status.isFatal()) return {};
  std::lock_guard<std::mutex> guard(_impl->lock);
  auto found = _impl->toMemory.find(sourceObject);
  if (found == _impl->toMemory.end()) return raiseNotFound(sourceObject, status, __LINE__), tSSGUID{};
  return found->second;
}

// Has three outcomes: a match gives inSource 1 and the source GUID, an object known in memory
// alone gives inSource 0 and an empty GUID without an error, and an unknown GUID raises an error
// and leaves inSource unwritten.
tSSGUID tConfigUIStorageSessionAccessor::getMatchingObjectGUIDFromSourceStorage(const tSSGUID& object,
                                                                              uint32_t& inSource,
                                                                              tStatus2& status) const {
  if (status.isFatal()) return {};
  std::lock_guard<std::mutex> guard(_impl->lock);
  auto found = _impl->toSource.find(object);
  if (found != _impl->toSource.end()) return inSource = 1, found->second;
  // An object made in memory and not saved yet: in the writer's view.
  std::unique_lock<tStorageTokenMutex> writers(getSessionWriterTokenManager()->mutex());
  tStorageSessionWriterWithLock* w = _impl->liveWriter();
  // Without a live writer the committed state is read instead, and this pointer keeps it alive
  // while view leads into it.
  std::shared_ptr<const tStoreState> memory = w ? nullptr : committedStoreState(_impl->memory, status);
  const tStoreState* view = w ? &storeView(*w) : memory.get();
  if (status.isFatal() || !view) return {};
  if (!view->find(object)) return raiseNotFound(object, status, __LINE__), tSSGUID{};
  inSource = 0;
  return {};
}

void tConfigUIStorageSessionAccessor::getURL(tConfigUIStorageSessionURLType type, tWideString& url,
                                             tStatus2& status) const {
  if (status.isFatal()) return;
  // An enum argument can hold a number outside its names, so other values are refused and url
  // stays unwritten.
  if (type != kConfigUIURLSource && type != kConfigUIURLInMemory)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(type))
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__,
                  [&] { url = type == kConfigUIURLSource ? _impl->sourceUrl : _impl->memoryUrl; });
}

// Brings each listed channel's entry on the in-memory device into line with the source device of
// the same name. Two attributes form parallel lists, channel names and sheets, tied by position.
// The changes go through the writer, like the host's own edits.
void tConfigUIStorageSessionAccessor::updateHardwareTedsInfo(tWideString& physicalChannels, tStatus2& status) {
  if (status.isFatal()) return;
  std::lock_guard<std::mutex> guard(_impl->lock);
  tVector<tWideString> channels;
  cpStringWcToVector(physicalChannels, channels, status);
  std::shared_ptr<const tStoreState> source = committedStoreState(_impl->source, status);
  if (!source) return;
  std::unique_lock<tStorageTokenMutex> writers(getSessionWriterTokenManager()->mutex());
  tStorageSessionWriterWithLock* w = _impl->liveWriter();
  if (!w) return setError(status, kErrorInvalidSession, kFile, __LINE__);
  for (const tWideString& channel : channels) {
    const size_t slash = channel.find(u'/');
    if (slash == tWideString::npos)
      return tErrorReport().context(channel).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
    // For "Dev1/ai0" the device is Dev1 and the channel ai0. The channel part is folded because
    // the stored names are compared with it exactly.
    const tWideString deviceName = channel.substr(0, slash), own = nQZMHWCF100::foldName(channel.substr(slash + 1));
    // The source device's entry for the channel, if any.
    std::optional<tWideString> sheet;
    if (const tStoredObject* device = source->findByName(nQZVYXA100::kStorageClassDevice, deviceName)) {
      auto names = device->attributes.find(kStoredVirtualTedsChannelsAttribute);
      auto sheets = device->attributes.find(kStoredVirtualTedsAttribute);
      if (names != device->attributes.end() && sheets != device->attributes.end()) {
        const auto* n = std::get_if<std::vector<tWideString>>(&names->second);
        const auto* t = std::get_if<std::vector<tWideString>>(&sheets->second);
        // The shorter list bounds the loop, so a name without a sheet gives no match.
        for (size_t i = 0; n && t && i < n->size() && i < t->size(); ++i)
          if ((*n)[i] == own) sheet = (*t)[i];
      }
    }
    editStore(*w, status, [deviceName, own, sheet](tStoreState& state, tStatus2& s) {
      const tStoredObject* named = state.findByName(nQZVYXA100::kStorageClassDevice, deviceName);
      if (!named) return tErrorReport().context(deviceName).raise(s, kErrorDeviceNotFound, kFile, __LINE__);
      // findByName gives a const object, so it is looked up again by GUID to be changed.
      tStoredObject* device = state.find(named->guid);
      std::vector<tWideString> names, sheets;
      // For an attribute that is not there yet get_if gives null, and the list starts empty.
      if (const auto* n = std::get_if<std::vector<tWideString>>(&device->attributes[kStoredVirtualTedsChannelsAttribute]))
        names = *n;
      if (const auto* t = std::get_if<std::vector<tWideString>>(&device->attributes[kStoredVirtualTedsAttribute]))
        sheets = *t;
      // Evens out the lists so that one index is valid in both: surplus sheets are dropped and
      // missing ones become empty texts.
      sheets.resize(names.size());
      size_t at = 0;
      while (at < names.size() && names[at] != own) ++at;
      // With names ai0, ai1 and sheets A, B: a source sheet C for ai1 gives A, C; a source sheet
      // for ai2 is appended with its name; no source sheet for ai0 leaves ai1 and B; none for ai2
      // changes nothing.
      if (sheet && at == names.size()) names.push_back(own), sheets.push_back(*sheet);
      else if (sheet) sheets[at] = *sheet;
      else if (at < names.size()) names.erase(names.begin() + ptrdiff_t(at)), sheets.erase(sheets.begin() + ptrdiff_t(at));
      device->attributes[kStoredVirtualTedsChannelsAttribute] = std::move(names);
      device->attributes[kStoredVirtualTedsAttribute] = std::move(sheets);
      device->changed = true;
    });
  }
}

// The new object gets no entry in the maps; it stays unmatched until a save gives it a source
// GUID.
tSSGUID tConfigUIStorageSessionAccessor::createNewObjectForInMemoryStorage(const tSSGUID& parent,
                                                                         const tSSGUID& classID,
                                                                         tStorageClass storageClass, uint32_t slot,
                                                                         uint32_t simulated, tStatus2& status) {
  if (status.isFatal()) return {};
  std::lock_guard<std::mutex> guard(_impl->lock);
  const nQZMHWCF100::tDeviceClass* deviceClass = nullptr;
  guardAllocation(status, kFile, __LINE__,
                  [&] { deviceClass = nQZMHWCF100::findDeviceClassByGuid(storedGuidText(classID)); });
  if (status.isFatal()) return {};
  if (!deviceClass)
    return tErrorReport().context(storedGuidText(classID)).raise(status, kErrorDeviceClassNotFound, kFile, __LINE__),
           tSSGUID{};
  // The caller's storage class must agree with the catalogue's entry for the class ID, which also
  // supplies the kind used for the creation below.
  if (deviceClass->storageClass != storageClass)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(storageClass))
               .raise(status, kErrorDeviceClassKind, kFile, __LINE__),
           tSSGUID{};
  std::unique_lock<tStorageTokenMutex> writers(getSessionWriterTokenManager()->mutex());
  tStorageSessionWriterWithLock* w = _impl->liveWriter();
  if (!w) return setError(status, kErrorInvalidSession, kFile, __LINE__), tSSGUID{};
  const tSSGUID guid = createStoredHardware(*w, deviceClass->kind, parent, classID, slot, status);
  // Simulation is switched off in a step of its own, for a class that can be simulated and an
  // object that was really made.
  if (!simulated && deviceClass->simulatable && !guid.isNull()) w->setSimulation(guid, 0, status);
  return status.isFatal() ? tSSGUID{} : guid;
}

// Leaves the in-memory store as it is. The counterparts there lose their match, so a later saveAll
// writes them as new objects under new source GUIDs.
void tConfigUIStorageSessionAccessor::deleteObjectFromSourceStorage(const tSSGUID& sourceObject, tStatus2& status) {
  if (status.isFatal()) return;
  std::lock_guard<std::mutex> guard(_impl->lock);
  std::shared_ptr<const tStoreState> source = committedStoreState(_impl->source, status);
  if (!source) return;
  const tStoredObject* root = source->find(sourceObject);
  if (!root) return raiseNotFound(sourceObject, status, __LINE__);
  // Gathered from the snapshot taken before the deletion, so the descendants' matches can be
  // removed as well.
  std::vector<const tStoredObject*> gone{root};
  guardAllocation(status, kFile, __LINE__, [&] { collectDescendants(*source, sourceObject, gone); });
  writeStoreAt(_impl->sourceUrl,
               [&](tStorageSessionWriterWithLock& writer, tStatus2& s) { writer.deleteObject(sourceObject, 1, s); },
               status);
  // On a failed write the maps stay as they were.
  if (status.isFatal()) return;
  for (const tStoredObject* object : gone) {
    auto found = _impl->toMemory.find(object->guid);
    // An object added to the source since the copy has no match to remove.
    if (found == _impl->toMemory.end()) continue;
    _impl->toSource.erase(found->second);
    _impl->toMemory.erase(found);
  }
}

}  // namespace nQZMS100
