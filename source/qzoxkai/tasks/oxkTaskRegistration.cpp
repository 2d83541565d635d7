#include "source/qzoxkai/tasks/oxkTaskRegistration.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include <qzvyx/taskApi.h>
#include <qzstatus/statusSources.h>

#include "hostFunctions.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = nStatusSource::kTaskRegistration;

// The host's own constants of a task refnum, passed unchanged.
constexpr int32_t kTaskRefnumKind = 21;
constexpr int32_t kLibraryFlags = 1;

constexpr const char kClassName[] = "QZVYR";
constexpr const char kTypeLibrary[] = "Types.udr";
constexpr const char kTypeName[] = "Task";
constexpr const char kLibraryPattern[] = "qzoxkaiu.*";
constexpr const char kCreateProcedure[] = "VyrAutoCreateTask";
constexpr const char kCreateWithContextProcedure[] = "VyrAutoCreateSessionWithOXKContext";
constexpr const char kDestroyProcedure[] = "VyrAutoDestroyTask";
constexpr const char kRegisterEventProcedure[] = "VyrRegisterEvent";
constexpr const char kUnregisterEventProcedure[] = "VyrUnregisterEvent";

void raise(tStatusRecord& status, int32_t code, uint32_t line) {
  setStatusRecordCode(status, code, kComponent, kSource, line);
}

// A host string of `count` bytes; null and kErrorMemoryFull when it cannot be made.
LStrHandle makeHandle(const void* bytes, int32_t count, tStatusRecord& status) {
  if (status.isFatal()) return nullptr;
  auto handle = reinterpret_cast<LStrHandle>(DSNewHandle(size_t(count) + 4));
  if (!handle) {
    raise(status, kErrorMemoryFull, QZ_OWN_LINE);
    return nullptr;
  }
  (*handle)->cnt = count;
  if (count) MoveBlock(bytes, (*handle)->str, size_t(count));
  return handle;
}

LStrHandle makeHandle(const char* literal, tStatusRecord& status) {
  return makeHandle(literal, int32_t(std::strlen(literal)), status);
}

void dispose(LStrHandle handle) {
  if (handle) DSDisposeHandle(reinterpret_cast<UHandle>(handle));
}

// The key each live task was registered under (refObjPtr 0 registers none).
struct tTaskRefnums {
  std::mutex lock;
  std::unordered_map<const nQZMSAI100::tTask*, uint64_t> byTask;
};

tTaskRefnums& taskRefnums() {
  static auto* refnums = new tTaskRefnums;  // outlives every caller at unload
  return *refnums;
}

// The refnum key of the task, taken out of the record; 0 when there is none.
uint64_t takeTaskRefnum(const nQZMSAI100::tTask* task) {
  tTaskRefnums& r = taskRefnums();
  std::lock_guard guard(r.lock);
  auto it = r.byTask.find(task);
  if (it == r.byTask.end()) return 0;
  const uint64_t refObjPtr = it->second;
  r.byTask.erase(it);
  return refObjPtr;
}

}  // namespace

void registerTaskSessionKind(uint64_t refObjPtr, LStrHandle name, nQZMSAI100::tTask* task, uint32_t mode,
                             tStatusRecord& status) {
  if (status.isFatal()) return;
  // The library pattern and the procedure names go to the host as C text;
  // the names it keeps with the refnum are host strings.
  LStrHandle className = makeHandle(kClassName, status);
  LStrHandle typeLibrary = makeHandle(kTypeLibrary, status);
  LStrHandle typeName = makeHandle(kTypeName, status);
  LStrHandle refnumName = nullptr;
  if (status.isNotFatal()) {
    const int32_t count = (name && *name && (*name)->cnt > 0) ? (*name)->cnt : 0;
    refnumName = makeHandle(count ? (*name)->str : nullptr, count, status);
  }
  if (status.isNotFatal()) {
    int32_t result = 0;
    if (auto kind4 = reinterpret_cast<tUDRegisterSesnKind4Fn>(findHostFunctionByName(kUDRegisterSesnKind4Name))) {
      auto isRegistered =
          reinterpret_cast<tOMIsUdrClassRegisteredFn>(findHostFunctionByName(kOMIsUdrClassRegisteredName));
      const bool typeLibraryRegistered =
          isRegistered && isRegistered(typeLibrary, typeName, kTaskRefnumKind) != 0;
      result = kind4(refnumName, task, typeLibraryRegistered ? typeLibrary : className, typeName, kTaskRefnumKind,
                     refObjPtr, int32_t(mode), kLibraryPattern, kLibraryFlags, kCreateProcedure,
                     kCreateWithContextProcedure, kDestroyProcedure, kRegisterEventProcedure,
                     kUnregisterEventProcedure, 0);
    } else if (auto kind = reinterpret_cast<tUDRegisterSesnKindFn>(findHostFunctionByName(kUDRegisterSesnKindName))) {
      result = kind(refnumName, task, className, typeName, kTaskRefnumKind, refObjPtr, int32_t(mode),
                    kLibraryPattern, kLibraryFlags, kCreateProcedure, kDestroyProcedure);
    } else {
      result = UDRegisterSesn(refnumName, task, className, typeName, refObjPtr, int32_t(mode), kLibraryPattern,
                              kLibraryFlags, kCreateProcedure, kDestroyProcedure);
    }
    if (result < 0) raise(status, kErrorRefnumRegistration, QZ_OWN_LINE);
  }
  for (LStrHandle handle : {className, typeLibrary, typeName, refnumName}) dispose(handle);
}

void registerTaskSession(uint64_t refObjPtr, const std::u16string& name, nQZMSAI100::tTask* task, uint32_t mode,
                         tStatus2& status) {
  if (status.isFatal()) return;
  LStrHandle hostName = nullptr;
  wideStringToHostString(name, hostName, status);
  {
    tStatusBridge bridge(status);
    registerTaskSessionKind(refObjPtr, hostName, task, mode, bridge);
  }
  dispose(hostName);
}

void unregisterTaskSessionKind(uint64_t refObjPtr, tStatusRecord& status) {
  if (status.isFatal() || refObjPtr == 0) return;
  if (UDUnregisterSesn(refObjPtr) < 0) raise(status, kErrorRefnumUnregistration, QZ_OWN_LINE);
}

void tTaskRegistrationCallback::registerTaskWithHost(const std::u16string& name, nQZMSAI100::tTask* task,
                                                     tStatus2& status) {
  registerTaskSession(refObjPtr, name, task, registrationMode, status);
  if (status.isFatal() || refObjPtr == 0) return;
  const bool recorded = allocationSucceeded([&] {
    tTaskRefnums& r = taskRefnums();
    std::lock_guard guard(r.lock);
    r.byTask[task] = refObjPtr;
  });
  if (!recorded) {
    // Unknown to the record, the refnum would outlive a destroy by pointer:
    // the registration is undone, and the framework then ends the task.
    unregisterTaskFromHost(status);
    QZ_SET_STATUS(status, kErrorOutOfMemory);
  }
}

void tTaskRegistrationCallback::unregisterTaskFromHost(tStatus2& status) {
  tStatusRecord local;  // fresh: the entry goes whatever the framework's status holds
  unregisterTaskSessionKind(refObjPtr, local);
  mergeRecordIntoStatus(local, status);
}

void destroyTaskAndItsRefnum(nQZMSAI100::tTask* task, tStatus2& status) {
  if (status.isFatal()) return;
  const uint64_t refObjPtr = takeTaskRefnum(task);
  if (!refObjPtr) return nQZMSAI100::MAPIDestroyTask(task, nullptr, status);
  tTaskRegistrationCallback callback(refObjPtr, kRegisterWithCleanup);
  nQZMSAI100::MAPIDestroyTask(task, &callback, status);
}

void forgetTaskRefnum(const nQZMSAI100::tTask* task) { takeTaskRefnum(task); }

nQZMSAI100::tTask* getOrAutoCreateTask(uint32_t* hostContext, RefnumCookie refnum) {
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  // The framework vouches for the session before anything uses it.
  if (session) return static_cast<nQZMSAI100::tTask*>(session);

  tStatus2 status;
  LStrHandle nameHandle = nullptr;
  UDCookieToName(refnum, &nameHandle);
  // The host's copy of the name goes however the lookup ends, a failed
  // allocation below included.
  const std::unique_ptr<LStrHandle, void (*)(LStrHandle*)> nameOwner(&nameHandle, [](LStrHandle* handle) {
    if (*handle && **handle) DSDisposeHandle(reinterpret_cast<UHandle>(*handle));
  });
  tCaseInsensitiveWString name;
  hostStringToWideString(nameHandle, name, status);
  trimWideStringWithStatus(name, status);

  tCaseInsensitiveWString location;
  if (status.isNotFatal()) {
    uint32_t reference = hostContext ? *hostContext : 0;
    getTargetStorageURLWithStatus(&reference, nullptr, location, status);
  }

  nQZMSAI100::tTask* task = nullptr;
  {
    // Host threads whose first calls on one refnum race make one task: the
    // creations on the fly take turns, and each looks for the session again
    // first. Taken after the location is known, so that no other lock of
    // the library is held with it.
    static std::mutex autoCreation;
    std::lock_guard turn(autoCreation);
    UDCookieToSesn(refnum, &session);
    if (session) {
      task = static_cast<nQZMSAI100::tTask*>(session);
    } else {
      tTaskRegistrationCallback callback(refnum, kRegisterWithCleanup);
      const tStatus2 noIncomingError;
      nQZMSAI100::MAPIAutoCreateTask(task, name.str(), 1, noIncomingError, &callback, location.str(), status);
    }
  }
  return task;
}

}  // namespace nQZOXKAI100
