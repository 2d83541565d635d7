// The stored objects of a configuration store as the storage sessions see
// them: read from the store's sections, indexed by GUID and by class and
// name, and written back into the sections of the objects a writer changed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <qzvyx/storage.h>

#include "tasks/storeLocation.h"

namespace nQZMSAI100 {

using nQZPAL100::tSSGUID;
using nQZVYXA100::tStorageClass;
using nQZVYXA100::tStorageValueType;

// A stored attribute's value; the index of the alternative is its tStorageValueType.
using tStoredValue =
    std::variant<int32_t, uint32_t, double, int64_t, uint64_t, tWideString, std::vector<int32_t>,
                 std::vector<uint32_t>, std::vector<double>, std::vector<int64_t>, std::vector<uint64_t>,
                 std::vector<tWideString>, nQZMEL200::tSSTimeAbsolute, tSSGUID>;

inline constexpr size_t kNoSection = size_t(-1);

struct tStoredObject {
  tSSGUID guid;
  tStorageClass storageClass = nQZVYXA100::kStorageClassTask;
  tWideString name;
  tSSGUID parent;   // null: none
  tSSGUID classID;  // null: none
  uint32_t simulated = 0;
  std::vector<tSSGUID> dependencies;
  std::map<uint32_t, tStoredValue> attributes;
  // What the saver gave (none when the section lacks the key): the author,
  // and whether the object may be edited and deleted interactively (0: not).
  std::optional<tWideString> author;
  std::optional<uint32_t> allowInteractiveEditing, allowInteractiveDeletion;
  size_t section = 0;    // its section among the store's; kNoSection for a new object
  bool changed = false;  // by a writer's edit: its section is written again
};

struct tStoreState {
  uint64_t changeNumber = 0;
  std::vector<tStoredObject> objects;   // in the store's order
  std::vector<size_t> deletedSections;  // the sections of the objects a writer deleted
  std::map<tSSGUID, size_t> byGuid;
  std::multimap<std::pair<uint32_t, std::u16string>, size_t> byName;  // by class and folded name

  // Builds the indexes again (throws std::bad_alloc).
  void index();
  const tStoredObject* find(const tSSGUID& guid) const;
  tStoredObject* find(const tSSGUID& guid);
  // The object of that class and name (ignoring case), or null.
  const tStoredObject* findByName(tStorageClass storageClass, std::u16string_view name) const;
};

// The objects of a store's sections, the [Store] section's ChangeNumber;
// kErrorConfigurationSyntax naming the key and its line for a stored key
// that cannot be read or a GUID that two objects have.
void readStoredObjects(const std::vector<nQZMHWCF100::tIniSection>& sections, tStoreState& state, tStatus2& status);
// Writes the changed objects' titles and stored keys into their sections
// (their class's other keys kept) and removes the deleted objects' sections
// (throws std::bad_alloc).
void writeChangedObjects(const tStoreState& state, std::vector<nQZMHWCF100::tIniSection>& sections);
// The committed objects of the store at the location, as a read operation
// of a storage session on it would see them now; null with the error of a
// store that cannot be read.
std::shared_ptr<const tStoreState> committedStoreState(const tLocation& location, tStatus2& status);
// The location of a live session's store; false with kErrorInvalidSession
// for a session that is not live.
bool storageSessionLocation(const nQZMS100::iStorageSession* session, tLocation& location, tStatus2& status);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the store writes GUIDs.
tWideString storedGuidText(const tSSGUID& guid);

// What the stored-hardware functions build on: the state an operation
// reads, and an edit of a writer's copy that its save makes again on the
// store's latest state (nothing while the status holds an error).
const tStoreState& storeView(const nQZMS100::tStorageSessionReaderWithLock& reader);
void editStore(nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& status,
               std::function<void(tStoreState&, tStatus2&)> change);
// Runs `saved(location)` once the writer's next save has succeeded (the
// store's location), for what a saved store changes beyond itself; a
// failed save keeps it for the next. Throws std::bad_alloc.
void afterSave(nQZMS100::tStorageSessionWriterWithLock& writer, std::function<void(const tLocation&)> saved);
// Adds an object that has no section yet (its save appends one) and indexes
// the state again (throws std::bad_alloc).
void addStoredObject(tStoreState& state, tStoredObject object);
// A new random GUID.
tSSGUID newStoredGuid();
// Drops the writer's unsaved edits: it sees its store's latest committed state.
void discardWriterEdits(nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& status);

}  // namespace nQZMSAI100
