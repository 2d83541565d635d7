/*
 * Opens host VIs through a table of C entry points and gives each thread its own manager for doing
 * so. A manager binds the table and opens a context; its calls open a VI, move values through the
 * control table the host returns, then run it. A VI that cannot be opened leaves its error in the
 * caller's status. Managers sit in one map under a mutex, keyed by thread identifier, and a
 * per-thread owner remembers which entry is its own.
 */
#include "source/qzoxkai/currentGen/oxkcinterface.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <qzwin32.h>
#endif

#include "hostFunctions.h"
#include "hostbinding/hostStrings.h"
#include "utilities/codePage.h"
#include "utilities/hashTable.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = "oxkcinterface";
// Where each refusal of the host's table is raised.
constexpr uint32_t kNoTableLine = 283;
constexpr uint32_t kCallContextLine = 84;
constexpr uint32_t kOpenLine = 102;
constexpr uint32_t kWideSlotFirstLine = 200;
constexpr uint32_t kWideBytesFirstLine = 205;
constexpr uint32_t kSlotFirstLine = 221;
constexpr uint32_t kBytesFirstLine = 226;

void refuse(tStatus2& status, uint32_t line) {
  if (status.isNotFatal()) status.setCode(kErrorItemNotSupported, kComponent, kSource, line);
}

// Nothing checks that Entry fits the slot: each index must be paired with the host's own function
// type for it, or the call goes through a wrong signature.
template <class Entry>
Entry entry(void** table, int32_t index) {
  return reinterpret_cast<Entry>(table[index]);
}

}  // namespace

// --- tVICall ---

tVICall::tVICall(void** table, const char* path, const uint32_t* callerContext, tStatus2& status) : _table(table) {
  if (status.isFatal() || !_table) return;
  // Only a context made here is marked as owned; a caller's number is used for the open and left
  // for the caller to release.
  if (!callerContext) {
    if (entry<tHostCICallContextNew>(_table, kHostCICallContextNew)(nullptr, nullptr, nullptr, &_contextNumber,
                                                                    _errorArea) == 0)
      _ownsContext = 1;
    else {
      refuse(status, kCallContextLine);
      return;
    }
  } else {
    _contextNumber = *callerContext;
  }
  if (entry<tHostCIOpenVI>(_table, kHostCIOpenVI)(_contextNumber, path, nullptr, nullptr, &_viReference, &_controls,
                                                  &_further, _errorArea) != 0) {
    // Zero marks the VI as not open: accessors then refuse, run does nothing and the destructor
    // skips the close, though it still releases an owned context.
    _viReference = 0;
    refuse(status, kOpenLine);
  }
}

tVICall::~tVICall() {
  if (!_table) return;
  if (_viReference) entry<tHostCIRelease>(_table, kHostCICloseVI)(&_viReference);
  if (_ownsContext) entry<tHostCIRelease>(_table, kHostCICallContextRelease)(&_contextNumber);
}

// The control at the index; a VI that is not open or a negative index is
// refused rather than read out of bounds.
tHostControlValue* tVICall::control(int32_t index, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  if (!_viReference || !_controls || index < 0 || !_controls[index].storage) {
    refuse(status, kOpenLine);
    return nullptr;
  }
  return &_controls[index];
}

// The host's byte is widened with its sign: 1 gives 1, but 0xFF gives 0xFFFFFFFF. With a null
// `value` nothing is read, yet a bad index is still refused.
void tVICall::getBoolean(int32_t index, uint32_t* value, tStatus2& status) {
  if (tHostControlValue* c = control(index, status); c && value)
    *value = uint32_t(int32_t(*static_cast<const int8_t*>(c->storage)));
}

void tVICall::getI32(int32_t index, uint32_t* value, tStatus2& status) {
  if (tHostControlValue* c = control(index, status); c && value) std::memcpy(value, c->storage, sizeof *value);
}

void tVICall::getString(int32_t index, std::string& value, tStatus2& status) {
  tHostControlValue* c = control(index, status);
  if (!c) return;
  tStatusBridge bridge(status);
  convertHostStringToByteString(*static_cast<const LStrHandle*>(c->storage), value, bridge);
}

void tVICall::getWideString(int32_t index, tCaseInsensitiveWString& value, tStatus2& status) {
  tHostControlValue* c = control(index, status);
  if (!c) return;
  tStatusBridge bridge(status);
  convertHostStringToWideString(*static_cast<const LStrHandle*>(c->storage), value, bridge);
}

void tVICall::setBoolean(int32_t index, int32_t value, tStatus2& status) {
  tHostControlValue* c = control(index, status);
  if (!c) return;
  c->flag = 0;
  *static_cast<uint8_t*>(c->storage) = value != 0 ? 1 : 0;
}

void tVICall::setI32(int32_t index, uint32_t value, tStatus2& status) {
  tHostControlValue* c = control(index, status);
  if (!c) return;
  c->flag = 0;
  std::memcpy(c->storage, &value, sizeof value);
}

// Mode picks the host entry, and with it the argument order: slot, length, bytes for 0; bytes,
// length, slot otherwise.
void tVICall::setBytes(int32_t index, const char* bytes, size_t count, tStatus2& status, int32_t mode,
                       uint32_t slotFirstLine, uint32_t bytesFirstLine) {
  tHostControlValue* c = control(index, status);
  if (!c) return;
  c->flag = 0;
  // The host takes the length as int32_t, so 0x7FFFFFFF is the most that can pass; 0x80000000
  // would turn negative in the cast. This error carries slotFirstLine in both modes.
  if (count > 0x7FFFFFFFu) return void(status.setCode(kErrorOutOfMemory, kComponent, kSource, slotFirstLine));
  const int32_t n = int32_t(count);
  if (mode == 0) {
    if (entry<tHostCISetStringSlotFirst>(_table, kHostCISetStringSlotFirst)(c->storage, n, bytes) != 0)
      refuse(status, slotFirstLine);
  } else if (entry<tHostCISetStringBytesFirst>(_table, kHostCISetStringBytesFirst)(bytes, n, c->storage) != 0) {
    refuse(status, bytesFirstLine);
  }
}

void tVICall::setString(int32_t index, const char* text, tStatus2& status, int32_t mode) {
  setBytes(index, text ? text : "", text ? std::strlen(text) : 0, status, mode, kSlotFirstLine, kBytesFirstLine);
}

void tVICall::setWideString(int32_t index, const char16_t* text, tStatus2& status, int32_t mode) {
  if (status.isFatal()) return;
  std::u16string_view wide = text ? std::u16string_view(text) : std::u16string_view();
  std::string narrow;
  // Converted before the control is touched, so a failed conversion leaves its old value in place.
  wideToMultiByteStringWithStatus(wide, narrow, 0, status);
  if (status.isFatal()) return;
  setBytes(index, narrow.c_str(), narrow.size(), status, mode, kWideSlotFirstLine, kWideBytesFirstLine);
}

void tVICall::run(tStatus2& status, uint32_t option) {
  if (status.isFatal() || !_table || !_viReference) return;
  entry<tHostCIPrepareVI>(_table, kHostCIPrepareVI)(_viReference);
  entry<tHostCIRunVI>(_table, kHostCIRunVI)(_viReference, option, nullptr, _errorArea);
}

// --- tVICallMgr ---

tVICallMgr::tVICallMgr(tStatus2& status) : _table(GetCInterfaceFunctionTable()) {
  if (!_table) {
    refuse(status, kNoTableLine);
    return;
  }
  entry<tHostCIContextOpen>(_table, kHostCIContextOpen)(&_context, 2, 0);
  entry<tHostCIContextUse>(_table, kHostCIContextPrepare)(_context);
}

tVICallMgr::~tVICallMgr() {
  if (_table && _context) entry<tHostCIContextUse>(_table, kHostCIContextRelease)(_context);
}

tVICall* tVICallMgr::newVICall(const char* path, tStatus2& status, const uint32_t* callerContext) {
  // Null means only that the allocation failed. A VI that could not be opened still gives a
  // non-null call, so callers must check the status too and pass the call to deleteVICall either
  // way.
  tVICall* call = new (std::nothrow) tVICall(_table, path, callerContext, status);
  if (!call && status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kSource, kOpenLine);
  return call;
}

void tVICallMgr::deleteVICall(tVICall* call) { delete call; }

// --- The managers by thread ---

namespace {

using tManagerMap = tHashTable<uint32_t, tVICallMgr*, nHashTable::tIdentityHash, nHashTable::tPlainEqual>;

// The map and its lock live as long as the process: a thread that ends
// after the library's teardown still finds them.
struct tManagers {
  std::mutex lock;
  tManagerMap map;
};

tManagers& managers() {
  static tManagers* m = [] {
    tManagers* made = new tManagers;
    std::atexit(destroyThreadVICallMgrs);
    return made;
  }();
  return *m;
}

// Owns the calling thread's manager: removes it from the map, releasing its
// host context, when the thread ends. A manager kept under the thread's
// identifier that is not this thread's belongs to an ended thread whose
// identifier the system gave again.
struct tThreadManagerOwner {
  // Stored rather than asked for at the end, because FlsFree can run this destructor on a thread
  // other than the one that owned the manager.
  uint32_t thread = 0;
  tVICallMgr* mine = nullptr;
  ~tThreadManagerOwner() {
    if (!mine) return;
    tManagers& m = managers();
    tVICallMgr* removed = nullptr;
    {
      std::lock_guard<std::mutex> guard(m.lock);
      // The entry may already be cleared by destroyThreadVICallMgrs, or belong to a newer thread
      // with the same identifier; either way it is not this owner's to delete.
      tVICallMgr** held = m.map.find(thread);
      if (!held || *held != mine || !m.map.erase(thread, removed)) return;
    }
    delete removed;
  }
};

#if defined(_WIN32)
// On Windows the owner is a fiber-local value whose callback the system runs
// as each thread ends, for threads of any origin.
void WINAPI endThreadOwner(void* owner) { delete static_cast<tThreadManagerOwner*>(owner); }

DWORD ownerSlot() {
  static const DWORD slot = FlsAlloc(&endThreadOwner);
  return slot;
}

// At unload the slot goes first, which ends every thread's owner while the
// callback is still loaded.
void freeOwnerSlot() {
  if (ownerSlot() != FLS_OUT_OF_INDEXES) FlsFree(ownerSlot());
}

tThreadManagerOwner* threadOwner() {
  const DWORD slot = ownerSlot();
  if (slot == FLS_OUT_OF_INDEXES) return nullptr;
  auto* owner = static_cast<tThreadManagerOwner*>(FlsGetValue(slot));
  if (!owner) {
    // An owner that cannot be stored in the slot would never reach the callback, so it is deleted
    // and the caller gets null.
    owner = new (std::nothrow) tThreadManagerOwner;
    if (owner && !FlsSetValue(slot, owner)) {
      delete owner;
      owner = nullptr;
    }
  }
  return owner;
}
#else
thread_local tThreadManagerOwner gThreadOwner;
tThreadManagerOwner* threadOwner() { return &gThreadOwner; }
void freeOwnerSlot() {}
#endif

}  // namespace

tVICallMgr* getThreadVICallMgr(tStatus2& status) {
  tManagers& m = managers();
  tThreadManagerOwner* ownerOfThread = threadOwner();
  if (!ownerOfThread) {
    if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kSource, kNoTableLine);
    return nullptr;
  }
  tThreadManagerOwner& owner = *ownerOfThread;
  const uint32_t thread = uint32_t(GetCurrentThreadId());
  tVICallMgr* stale = nullptr;
  tVICallMgr* made = nullptr;
  {
    std::lock_guard<std::mutex> guard(m.lock);
    // If thread 500 finds manager A under its identifier while its own `mine` is null, A was left
    // by an earlier thread 500: it moves to `stale` and a new manager is made.
    if (tVICallMgr** held = m.map.find(thread)) {
      if (*held == owner.mine) return *held;
      m.map.erase(thread, stale);
    }
    // An error from the constructor, or one the status already held, gets the new manager deleted
    // again, so the thread keeps none.
    made = new (std::nothrow) tVICallMgr(status);
    if (!made) {
      if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kSource, kNoTableLine);
    } else if (status.isFatal()) {
      delete made;
      made = nullptr;
    } else if (!m.map.insert(uint32_t(thread), std::move(made))) {
      status.setCode(kErrorOutOfMemory, kComponent, kSource, kNoTableLine);
      delete made;
      made = nullptr;
    } else {
      owner.thread = thread;
      owner.mine = made;
    }
  }
  // Its destructor calls the host, so it runs after the lock is released.
  delete stale;
  return made;
}

uint32_t threadVICallMgrCount() {
  tManagers& m = managers();
  std::lock_guard<std::mutex> guard(m.lock);
  return m.map.size();
}

uint32_t threadVICallMgrBuckets() {
  tManagers& m = managers();
  std::lock_guard<std::mutex> guard(m.lock);
  return m.map.bucketCount();
}

void destroyThreadVICallMgrs() {
  // Must come before the lock: on Windows FlsFree runs the owners' destructors, which take the
  // same non-recursive mutex and would deadlock. They remove their own managers; elsewhere this
  // call does nothing and the loop below deletes them.
  freeOwnerSlot();
  tManagers& m = managers();
  std::lock_guard<std::mutex> guard(m.lock);
  m.map.forEach([](uint32_t, tVICallMgr*& manager) {
    delete manager;
    manager = nullptr;
  });
  // With the map empty, an owner that ends later finds no entry and returns without a second
  // delete.
  m.map.clear();
}

}  // namespace nQZOXKAI100
