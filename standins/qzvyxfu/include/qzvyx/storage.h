// The framework's storage sessions: the objects of a configuration store
// (tasks, global channels, scales, devices, chassis, accessories), read
// through snapshots and changed through writers.
//
// A store is one INI file per location (or the default store in memory, see
// the testing header). Every stored object is a "[<class word> <name>]"
// section with these keys beside those of its class (qzvyx/taskApi.h):
//   GUID            the object's identity, "{8-4-4-4-12}"
//   Parent          the GUID of the object it belongs to (absent: none)
//   ClassID         the GUID of its class of hardware (absent: none)
//   Simulated       0 or 1
//   Dependencies    the GUIDs of the objects it needs, "{…}, {…}"
//   Value.0x<id>    an attribute: "<type word> <value>", the type words of
//                   kStorageValueTypeWords below; texts quoted as the store
//                   quotes them, doubles to 17 digits, lists "a, b, c", a
//                   time "<seconds> <fraction>", a GUID "{…}"
// An object is illegal when its parent or a dependency is not in the store,
// invalid when its name fails the name check of saved objects.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <qzpal/tSSGUID.h>
#include <qzvyx/attributes/attributeValues.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/storageTokens.h>

namespace nQZVYXA100 {

using nQZPAL100::tSSGUID;
using tAttributeID = uint32_t;

enum tStorageClass : uint32_t {
  kStorageClassTask = 1,
  kStorageClassGlobalChannel = 2,
  kStorageClassScale = 3,
  kStorageClassDevice = 4,
  kStorageClassChassis = 5,
  kStorageClassAccessory = 6,
};

struct tStorageClassInfo {
  tStorageClass storageClass;
  const char16_t* word;  // the first word of its sections' titles
  bool simulatable;
};
inline constexpr tStorageClassInfo kStorageClasses[] = {
    {kStorageClassTask, u"Task", false},          {kStorageClassGlobalChannel, u"Chan", false},
    {kStorageClassScale, u"Scale", false},        {kStorageClassDevice, u"Device", true},
    {kStorageClassChassis, u"Chassis", true},     {kStorageClassAccessory, u"Accessory", false},
};
// The class's entry, or null for a value that is no storage class.
inline const tStorageClassInfo* findStorageClass(uint32_t storageClass) {
  for (const tStorageClassInfo& info : kStorageClasses)
    if (info.storageClass == storageClass) return &info;
  return nullptr;
}

// The types of stored attribute values, in the order of the store's value variant.
enum class tStorageValueType : uint32_t {
  kI32, kU32, kF64, kI64, kU64, kString,
  kI32Vector, kU32Vector, kF64Vector, kI64Vector, kU64Vector, kStringVector,
  kTime, kGUID,
};
inline constexpr const char16_t* kStorageValueTypeWords[] = {
    u"I32", u"U32", u"F64", u"I64", u"U64", u"String", u"I32[]", u"U32[]", u"F64[]", u"I64[]", u"U64[]",
    u"String[]", u"Time", u"GUID",
};

// How getMatchingObjectsInDestination matches: by GUID and else by name of
// the same class, by name only, or by GUID only.
enum tDefaultMatchSelectionContext : uint32_t {
  kMatchByGUIDThenName = 0,
  kMatchByName = 1,
  kMatchByGUID = 2,
};

}  // namespace nQZVYXA100

namespace nQZMSAI100 {
struct tStoreState;
struct tStoreCache;
}  // namespace nQZMSAI100

namespace nQZMS100 {

using nQZMSAI100::tStatus2;
using nQZMSAI100::tWideString;
using nQZPAL100::tSSGUID;
using nQZVYXA100::tAttributeID;
using nQZVYXA100::tStorageClass;
using tSSTimeAbsolute = nQZMEL200::tSSTimeAbsolute;

// A caller's open session on a store (from nQZDPAI100::getSession).
class iStorageSession {
 protected:
  iStorageSession() = default;
  ~iStorageSession() = default;
};

// The typed attribute members, one of each for every stored value type:
// the members' suffix and the value's type. Scalars are returned and set by
// value, the others copied out and set by reference.
#define QZVYX_STORED_SCALARS(X) X(I32, int32_t) X(U32, uint32_t) X(F64, double) X(I64, int64_t) X(U64, uint64_t)
#define QZVYX_STORED_COPIES(X)                                                                            \
  X(String, tWideString) X(I32Vtr, std::vector<int32_t>) X(U32Vtr, std::vector<uint32_t>)                \
  X(F64Vtr, std::vector<double>) X(I64Vtr, std::vector<int64_t>) X(U64Vtr, std::vector<uint64_t>)        \
  X(StringVtr, std::vector<tWideString>) X(Time, tSSTimeAbsolute) X(GUID, tSSGUID)

// A read operation: the store's committed state when it began, which no
// writer changes. Every member does nothing while the status holds an
// error; kErrorStoredObjectNotFound for a GUID the store does not hold.
// Lists come sorted by name (ignoring case).
class QZVYXFU_API tStorageSessionReaderWithLock {
 public:
  void appendObjectsForStorageClassSortedByName(tStorageClass storageClass, std::vector<tSSGUID>& objects,
                                                tStatus2& status) const;
  void appendObjectNamesForStorageClassSortedByName(tStorageClass storageClass, std::vector<tWideString>& names,
                                                    tStatus2& status) const;
  void getChildren(const tSSGUID& object, std::vector<tSSGUID>& children, tStatus2& status) const;
  void getDependencies(const tSSGUID& object, std::vector<tSSGUID>& dependencies, tStatus2& status) const;
  void getSupportedStorageClasses(std::vector<tStorageClass>& classes, tStatus2& status) const;
  // The object of that class and name (ignoring case); kErrorStoredObjectNotFound when none.
  void getObjectGUIDFromName(tStorageClass storageClass, const tWideString& name, tSSGUID& object,
                             tStatus2& status) const;
  tStorageClass getStorageClassForObject(const tSSGUID& object, tStatus2& status) const;
  // The name when no object of the class has it, else "<name> <n>" with the lowest n from 1 that none has.
  void getUniqueName(tStorageClass storageClass, const tWideString& name, tWideString& unique,
                     tStatus2& status) const;
  // Attributes by identifier: kErrorStoredAttributeNotFound when the object
  // has no value for it, kErrorStoredAttributeTypeMismatch when its value is
  // of another type. The scalars are 0 on an error.
#define QZVYX_SCALAR_GETTER(Suffix, Type) \
  Type getAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, tStatus2& status) const;
#define QZVYX_COPY_GETTER(Suffix, Type) \
  void getAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, Type& value, tStatus2& status) const;
  QZVYX_STORED_SCALARS(QZVYX_SCALAR_GETTER)
  QZVYX_STORED_COPIES(QZVYX_COPY_GETTER)
#undef QZVYX_SCALAR_GETTER
#undef QZVYX_COPY_GETTER
  uint32_t isSimulated(const tSSGUID& object, tStatus2& status) const;
  void getName(const tSSGUID& object, tWideString& name, tStatus2& status) const;
  void getClassIDForObject(const tSSGUID& object, tSSGUID& classID, tStatus2& status) const;
  void getParent(const tSSGUID& object, tSSGUID& parent, tStatus2& status) const;
  // 1 with the reason (kErrorStoredParentMissing, kErrorStoredDependencyMissing
  // naming the GUID) in `reason` when the object is illegal; 0 otherwise.
  uint32_t isInIllegalState(const tSSGUID& object, tStatus2& reason, tStatus2& status) const;
  // 1 with the name check's error in `reason` when the object's name is invalid.
  uint32_t isInInvalidState(const tSSGUID& object, tStatus2& reason, tStatus2& status) const;
  // The [Store] section's ChangeNumber as this operation sees it.
  uint64_t getLastChangeNumber(tStatus2& status) const;

  // Against a second store (the destination):
  // a name free in both stores, as getUniqueName chooses it;
  void getUniqueName(tStorageClass storageClass, const tWideString& name,
                     const tStorageSessionReaderWithLock& destination, tWideString& unique, tStatus2& status) const;
  // 1 when the object's parent or a dependency is in neither store by GUID
  // nor in the destination by class and name;
  uint32_t isInIllegalStateForDestination(const tSSGUID& object, const tStorageSessionReaderWithLock& destination,
                                          tStatus2& reason, tStatus2& status) const;
  // the destination's objects of the object's class that match it, best
  // first, and the best (a null GUID when none);
  void getMatchingObjectsInDestination(const tSSGUID& object, uint32_t context,
                                       const tStorageSessionReaderWithLock& destination,
                                       std::vector<tSSGUID>& matches, tSSGUID& best, tStatus2& status) const;
  // 1 when the object's class can be simulated and the destination holds no
  // object of its class and name that is not simulated;
  uint32_t isSimulatableInDestination(const tSSGUID& object, const tStorageSessionReaderWithLock& destination,
                                      tStatus2& status) const;
  // 1 with that object's GUID when another object of the destination (another GUID) has its class and name.
  uint32_t isNameInUseInDestination(const tSSGUID& object, const tStorageSessionReaderWithLock& destination,
                                    tSSGUID& other, tStatus2& status) const;

  tStorageSessionReaderWithLock(const tStorageSessionReaderWithLock&) = delete;
  tStorageSessionReaderWithLock& operator=(const tStorageSessionReaderWithLock&) = delete;

 protected:
  tStorageSessionReaderWithLock() = default;
  ~tStorageSessionReaderWithLock() = default;
  const nQZMSAI100::tStoreState* _view = nullptr;  // what this operation reads
};

// A write operation: the store's committed state when it began, with this
// writer's edits, which it reads. save merges the edits into the store's
// latest committed state (another writer's or process's saves kept) and
// writes it; a writer ended unsaved discards them. A failed save changes
// nothing and keeps the edits. One caller at a time.
class QZVYXFU_API tStorageSessionWriterWithLock : public tStorageSessionReaderWithLock {
 public:
  void save(tStatus2& status);
  // Every simulatable object whose parent is simulated becomes simulated.
  void autoSelectSimulationFlags(tStatus2& status);
#define QZVYX_SCALAR_SETTER(Suffix, Type) \
  void setAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, Type value, tStatus2& status);
#define QZVYX_COPY_SETTER(Suffix, Type) \
  void setAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, const Type& value, tStatus2& status);
  QZVYX_STORED_SCALARS(QZVYX_SCALAR_SETTER)
  QZVYX_STORED_COPIES(QZVYX_COPY_SETTER)
#undef QZVYX_SCALAR_SETTER
#undef QZVYX_COPY_SETTER
  // Renames the object (the name check of saved objects). Another object of
  // its class with that name: kErrorStoredNameInUse when `replace` is 0,
  // else that object is deleted.
  void setName(const tSSGUID& object, const tWideString& name, uint32_t replace, tStatus2& status);
  // kErrorStoredObjectNotSimulatable for an object of a class that cannot be simulated.
  void setSimulation(const tSSGUID& object, uint32_t simulated, tStatus2& status);
  // Deletes the object, and with `withChildren` non-zero its children too
  // (else they stay, illegal).
  void deleteObject(const tSSGUID& object, uint32_t withChildren, tStatus2& status);

 protected:
  tStorageSessionWriterWithLock() = default;
  ~tStorageSessionWriterWithLock() = default;
};

class tConfigUIStorageSessionAccessor;

using tSessionTokenManager = tStorageTokenManager<iStorageSession*, 0xCC000000, 0xCCFFFFFE, 0xCCFFFFFF>;
using tSessionWriterTokenManager =
    tStorageTokenManager<tStorageSessionWriterWithLock*, 0xCCCC0000, 0xCCCCFFFE, 0xCCCCFFFF>;
using tConfigUISessionTokenManager =
    tStorageTokenManager<tConfigUIStorageSessionAccessor*, 0xC0000000, 0xCFFFFFFE, 0xCFFFFFFF>;

// The process's three managers: each counts from its first token with a
// ring of 16, its null value null.
namespace nStorageTokenManagers {
QZVYXFU_API tSessionTokenManager* getSessionTokenManager();
QZVYXFU_API tSessionWriterTokenManager* getSessionWriterTokenManager();
QZVYXFU_API tConfigUISessionTokenManager* getConfigUISessionTokenManager();
}  // namespace nStorageTokenManagers

}  // namespace nQZMS100

namespace nQZDPAI100 {

using nQZMSAI100::tStatus2;
using nQZMSAI100::tWideString;

// A session on the store the URL names (as the task functions read a
// location: "127.0.0.1:INIFILESTORAGE=<path>", a path, or "" for the default
// store); null on an error: kErrorRemoteTargetNotSupported for another system,
// kErrorConfigurationSyntax naming the line for a store that cannot be read.
QZVYXFU_API nQZMS100::iStorageSession* getSession(const tWideString& url, tStatus2& status);
// Ends the session (kErrorInvalidSession for one that is not live). Its
// writers stay usable.
QZVYXFU_API void releaseSession(nQZMS100::iStorageSession* session, tStatus2& status);
// Each gives a live operation or null; the end functions refuse an
// operation that is not live (kErrorInvalidSession).
QZVYXFU_API nQZMS100::tStorageSessionReaderWithLock* beginReadOperation(nQZMS100::iStorageSession* session,
                                                                        tStatus2& status);
QZVYXFU_API void endReadOperation(nQZMS100::tStorageSessionReaderWithLock* reader, tStatus2& status);
QZVYXFU_API nQZMS100::tStorageSessionWriterWithLock* beginWriteOperation(nQZMS100::iStorageSession* session,
                                                                         tStatus2& status);
QZVYXFU_API void endWriteOperation(nQZMS100::tStorageSessionWriterWithLock* writer, tStatus2& status);

}  // namespace nQZDPAI100
