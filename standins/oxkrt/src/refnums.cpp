// Refnum sessions: the host's table of refnums, each with a name and, once a
// library registers one, a session and the procedures that create and destroy
// it.
//
// A registration names its refnum by refObjPtr: the cookie of a refnum the host
// program already holds (a named refnum with no session yet), or any other
// value, which gets a new refnum. A refnum holds one session at a time.
// Unregistration takes the session away; a refnum the program holds keeps its
// name, one made by a registration goes.
//
// Module variants leave out UDRegisterSesnKind4 or UDRegisterSesnKind (CMake
// defines OXKRT_OMIT_<name>), as older hosts do.
#include <new>
#include <map>
#include <mutex>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace {

using oxkrtTesting::tSessionRegistration;
using oxkrtTesting::tSessionUnregistration;

constexpr RefnumCookie kFirstCookie = 0x6A000001u;

struct tRefnum {
  std::string name;
  bool heldByProgram;  // made by newRefnum: outlives its sessions
  uint64_t refObjPtr;  // the key of a refnum made by a registration (0: none)
  void* session = nullptr;
  std::string library, destroyProc;
};

struct tRefnums {
  std::mutex lock;
  std::map<RefnumCookie, tRefnum> table;
  std::map<uint64_t, RefnumCookie> byRefObjPtr;
  RefnumCookie nextCookie = kFirstCookie;
  std::vector<tSessionRegistration> registrations;
  std::vector<tSessionUnregistration> unregistrations;
  int32_t registrationResult = 0, unregistrationResult = 0;
  std::map<std::string, std::string> libraryModules{{"qzoxkaiu.*", "qzoxkai_nr_mbcs.dll"}};
};

tRefnums& refnums() {
  static tRefnums* r = new tRefnums;
  return *r;
}

std::string text(LStrHandle handle) { return std::string(nOXKRT::hostStringBytes(handle)); }
std::string text(const char* s) { return s ? s : ""; }

// The cookie of the refnum a refObjPtr names; 0 when none.
RefnumCookie findLocked(tRefnums& r, uint64_t refObjPtr) {
  if (refObjPtr <= 0xFFFFFFFFu && r.table.count(RefnumCookie(refObjPtr))) return RefnumCookie(refObjPtr);
  auto it = r.byRefObjPtr.find(refObjPtr);
  return it == r.byRefObjPtr.end() ? 0 : it->second;
}

// Takes the session away from a refnum.
void detachLocked(tRefnums& r, RefnumCookie cookie) {
  tRefnum& refnum = r.table.at(cookie);
  if (refnum.heldByProgram) {
    refnum.session = nullptr;
    refnum.library.clear();
    refnum.destroyProc.clear();
    return;
  }
  if (refnum.refObjPtr) r.byRefObjPtr.erase(refnum.refObjPtr);
  r.table.erase(cookie);
}

int32_t registerLocked(tRefnums& r, const tSessionRegistration& call) {
  if (r.registrationResult < 0) return r.registrationResult;
  if (!call.session) return kHostInvalidRefnum;
  if (call.refObjPtr) {
    if (RefnumCookie cookie = findLocked(r, call.refObjPtr)) {
      tRefnum& refnum = r.table.at(cookie);
      if (refnum.session) return kHostInvalidRefnum;
      // The copies first: a registration that runs out of memory leaves the
      // refnum without a session.
      std::string library = call.library, destroyProc = call.destroyProc;
      refnum.library.swap(library);
      refnum.destroyProc.swap(destroyProc);
      refnum.session = call.session;
      return int32_t(cookie);
    }
  }
  RefnumCookie cookie = r.nextCookie++;
  r.table[cookie] = tRefnum{call.name, false, call.refObjPtr, call.session, call.library, call.destroyProc};
  try {
    if (call.refObjPtr) r.byRefObjPtr[call.refObjPtr] = cookie;
  } catch (...) {
    r.table.erase(cookie);  // all or nothing
    throw;
  }
  return int32_t(cookie);
}

int32_t registerSession(tSessionRegistration call) {
  tRefnums& r = refnums();
  std::lock_guard guard(r.lock);
  call.result = registerLocked(r, call);
  try {
    r.registrations.push_back(call);
  } catch (const std::bad_alloc&) {  // the record for tests only: the registration stands
  }
  return call.result;
}

}  // namespace

namespace nOXKRT {

void resetRefnums() {
  tRefnums& r = refnums();
  std::lock_guard guard(r.lock);
  r.registrations.clear();
  r.unregistrations.clear();
  r.registrationResult = r.unregistrationResult = 0;
  r.libraryModules = {{"qzoxkaiu.*", "qzoxkai_nr_mbcs.dll"}};
}

}  // namespace nOXKRT

extern "C" {

int32_t UDRegisterSesn(LStrHandle name, void* session, LStrHandle className, LStrHandle typeName,
                       uint64_t refObjPtr, int32_t mode, const char* library, int32_t flags,
                       const char* createProc, const char* destroyProc) {
  return nOXKRT::hostCall(-nOXKRT::kHostOutOfMemoryResult, [&]() -> int32_t {
    return registerSession({"UDRegisterSesn", text(name), text(className), text(typeName), text(library), session,
                            0, refObjPtr, mode, flags, 0, text(createProc), "", text(destroyProc), "", "", 0});
  });
}

#ifndef OXKRT_OMIT_UDRegisterSesnKind
int32_t UDRegisterSesnKind(LStrHandle name, void* session, LStrHandle className, LStrHandle typeName,
                           int32_t kind, uint64_t refObjPtr, int32_t mode, const char* library, int32_t flags,
                           const char* createProc, const char* destroyProc) {
  return nOXKRT::hostCall(-nOXKRT::kHostOutOfMemoryResult, [&]() -> int32_t {
    return registerSession({"UDRegisterSesnKind", text(name), text(className), text(typeName), text(library),
                            session, kind, refObjPtr, mode, flags, 0, text(createProc), "", text(destroyProc), "",
                            "", 0});
  });
}
#endif

#ifndef OXKRT_OMIT_UDRegisterSesnKind4
int32_t UDRegisterSesnKind4(LStrHandle name, void* session, LStrHandle className, LStrHandle typeName,
                            int32_t kind, uint64_t refObjPtr, int32_t mode, const char* library, int32_t flags,
                            const char* createProc, const char* createWithContextProc, const char* destroyProc,
                            const char* registerEventProc, const char* unregisterEventProc, int32_t reserved) {
  return nOXKRT::hostCall(-nOXKRT::kHostOutOfMemoryResult, [&]() -> int32_t {
    return registerSession({"UDRegisterSesnKind4", text(name), text(className), text(typeName), text(library),
                            session, kind, refObjPtr, mode, flags, reserved, text(createProc),
                            text(createWithContextProc), text(destroyProc), text(registerEventProc),
                            text(unregisterEventProc), 0});
  });
}
#endif

int32_t UDUnregisterSesn(uint64_t refObjPtr) {
  return nOXKRT::hostCall(-nOXKRT::kHostOutOfMemoryResult, [&]() -> int32_t {
    tRefnums& r = refnums();
    std::lock_guard guard(r.lock);
    int32_t result = r.unregistrationResult;
    if (result >= 0) {
      RefnumCookie cookie = refObjPtr ? findLocked(r, refObjPtr) : 0;
      if (cookie && r.table.at(cookie).session) {
        detachLocked(r, cookie);
        result = kHostNoError;
      } else {
        result = kHostInvalidRefnum;
      }
    }
    try {
      r.unregistrations.push_back({refObjPtr, result});
    } catch (const std::bad_alloc&) {  // the record for tests only: the unregistration stands
    }
    return result;
  });
}

// The refnum's session, null when it has none; an unknown refnum: -1.
MgErr UDCookieToSesn(RefnumCookie cookie, void** session) {
  if (!session) return kHostArgumentError;
  *session = nullptr;
  tRefnums& r = refnums();
  std::lock_guard guard(r.lock);
  auto it = r.table.find(cookie);
  if (it == r.table.end()) return kHostInvalidRefnum;
  *session = it->second.session;
  return kHostNoError;
}

// The refnum's name in the caller's host string (made when null).
MgErr UDCookieToName(RefnumCookie cookie, LStrHandle* name) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    if (!name) return kHostArgumentError;
    std::string bytes;
    {
      tRefnums& r = refnums();
      std::lock_guard guard(r.lock);
      auto it = r.table.find(cookie);
      if (it == r.table.end()) return kHostInvalidRefnum;
      bytes = it->second.name;
    }
    return nOXKRT::storeHostString(name, bytes);
  });
}

}  // extern "C"

namespace oxkrtTesting {

RefnumCookie newRefnum(const std::string& name) {
  tRefnums& r = refnums();
  std::lock_guard guard(r.lock);
  RefnumCookie cookie = r.nextCookie++;
  r.table[cookie] = tRefnum{name, true, 0, nullptr, "", ""};
  return cookie;
}

RefnumCookie cookieForRefObjPtr(uint64_t refObjPtr) {
  tRefnums& r = refnums();
  std::lock_guard guard(r.lock);
  auto it = r.byRefObjPtr.find(refObjPtr);
  return it == r.byRefObjPtr.end() ? 0 : it->second;
}

long liveRefnumCount() {
  return nOXKRT::underLock(refnums(), [&](tRefnums& r) { return long(r.table.size()); });
}

std::vector<tSessionRegistration> sessionRegistrations() {
  return nOXKRT::underLock(refnums(), [&](tRefnums& r) { return r.registrations; });
}

std::vector<tSessionUnregistration> sessionUnregistrations() {
  return nOXKRT::underLock(refnums(), [&](tRefnums& r) { return r.unregistrations; });
}

void setRegistrationResult(int32_t result) {
  nOXKRT::underLock(refnums(), [&](tRefnums& r) { r.registrationResult = result; });
}

void setUnregistrationResult(int32_t result) {
  nOXKRT::underLock(refnums(), [&](tRefnums& r) { r.unregistrationResult = result; });
}

void mapLibraryPattern(const std::string& pattern, const std::string& moduleName) {
  nOXKRT::underLock(refnums(), [&](tRefnums& r) { r.libraryModules[pattern] = moduleName; });
}

MgErr runRefnumCleanup(RefnumCookie cookie, int32_t* procedureResult) {
  tRefnums& r = refnums();
  void* session;
  std::string moduleName, procedure;
  {
    std::lock_guard guard(r.lock);
    auto it = r.table.find(cookie);
    if (it == r.table.end() || !it->second.session) return kHostInvalidRefnum;
    session = it->second.session;
    procedure = it->second.destroyProc;
    const std::string& pattern = it->second.library;
    auto mapped = r.libraryModules.find(pattern);
    if (mapped != r.libraryModules.end())
      moduleName = mapped->second;
    else
      moduleName = pattern.substr(0, pattern.find(".*")) + ".dll";
  }
  // The library must already be loaded: the clean-up never loads anything.
  HMODULE library = GetModuleHandleA(moduleName.c_str());
  auto destroy = library ? reinterpret_cast<int32_t (*)(void*)>(
                               reinterpret_cast<void*>(GetProcAddress(library, procedure.c_str())))
                         : nullptr;
  if (!destroy) return kHostNotFound;
  int32_t result = destroy(session);
  if (procedureResult) *procedureResult = result;
  std::lock_guard guard(r.lock);
  auto it = r.table.find(cookie);
  if (it != r.table.end() && it->second.session == session) detachLocked(r, cookie);
  return kHostNoError;
}

}  // namespace oxkrtTesting
