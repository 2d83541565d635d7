// Per-thread state with Win32 semantics: the last error, thread-local slots,
// critical sections, thread identities and sleeping.
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "qzwin32.h"

namespace {

thread_local DWORD tLastError = 0;

// Thread-local slots. A slot's generation is odd while it is allocated; every
// TlsAlloc and TlsFree advances it. A thread's value counts only if it was set
// under the slot's current generation, so a freed slot reads as null in every
// thread once it is allocated again, as Windows clears a freed slot.
constexpr DWORD kSlots = 1088;  // what Windows offers a process
constinit std::atomic<uint32_t> gSlotGeneration[kSlots] = {};
constinit std::mutex gSlotLock;
thread_local void* tSlotValue[kSlots];
thread_local uint32_t tSlotGeneration[kSlots];

bool slotAllocated(DWORD index, uint32_t* generation) {
  if (index >= kSlots) return false;
  *generation = gSlotGeneration[index].load(std::memory_order_acquire);
  return (*generation & 1u) != 0;
}

// Critical sections live in the storage of the CRITICAL_SECTION itself: a
// recursive mutex, owned by the thread that entered it. `impl` points at the
// storage once it is initialised; a zero-filled section is initialised on
// first use.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(pthread_mutex_t) <= 8);

void* const kInitialising = reinterpret_cast<void*>(1);

pthread_mutex_t* mutexOf(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->storage); }

void initialiseMutex(LPCRITICAL_SECTION cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutexOf(cs), &attr);
  pthread_mutexattr_destroy(&attr);
}

pthread_mutex_t* readyMutex(LPCRITICAL_SECTION cs) {
  void* impl = __atomic_load_n(&cs->impl, __ATOMIC_ACQUIRE);
  if (impl == cs->storage) return mutexOf(cs);
  if (impl == nullptr) {
    void* expected = nullptr;
    if (__atomic_compare_exchange_n(&cs->impl, &expected, kInitialising, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
      initialiseMutex(cs);
      __atomic_store_n(&cs->impl, static_cast<void*>(cs->storage), __ATOMIC_RELEASE);
      return mutexOf(cs);
    }
    impl = expected;
  }
  while (impl == kInitialising) {
    sched_yield();
    impl = __atomic_load_n(&cs->impl, __ATOMIC_ACQUIRE);
  }
  if (impl == cs->storage) return mutexOf(cs);
  // Neither initialised nor zero: a copied or overwritten section.
  std::fprintf(stderr, "qzwin32: a critical section was used that was never initialised (%p)\n",
               static_cast<void*>(cs));
  std::abort();
}

}  // namespace

DWORD GetLastError(void) { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

DWORD TlsAlloc(void) {
  std::lock_guard<std::mutex> guard(gSlotLock);
  for (DWORD i = 0; i < kSlots; ++i) {
    uint32_t generation = gSlotGeneration[i].load(std::memory_order_relaxed);
    if ((generation & 1u) == 0) {
      gSlotGeneration[i].store(generation + 1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  std::lock_guard<std::mutex> guard(gSlotLock);
  uint32_t generation = 0;
  if (!slotAllocated(index, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gSlotGeneration[index].store(generation + 1, std::memory_order_release);
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  uint32_t generation = 0;
  if (!slotAllocated(index, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return tSlotGeneration[index] == generation ? tSlotValue[index] : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  uint32_t generation = 0;
  if (!slotAllocated(index, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tSlotValue[index] = value;
  tSlotGeneration[index] = generation;
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  initialiseMutex(cs);
  __atomic_store_n(&cs->impl, static_cast<void*>(cs->storage), __ATOMIC_RELEASE);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || __atomic_load_n(&cs->impl, __ATOMIC_ACQUIRE) != cs->storage) return;
  pthread_mutex_destroy(mutexOf(cs));
  __atomic_store_n(&cs->impl, static_cast<void*>(nullptr), __ATOMIC_RELEASE);
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) pthread_mutex_lock(readyMutex(cs));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return cs && pthread_mutex_trylock(readyMutex(cs)) == 0 ? TRUE : FALSE;
}

// A leave by a thread that does not own the section changes nothing (the
// recursive mutex refuses it).
void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) pthread_mutex_unlock(readyMutex(cs));
}

DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(gettid()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
