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
// mutex, the owner thread's identity and its recursion count, as on Windows.
// `impl` points at the storage once it is initialised; a zero-filled section
// is initialised on first use.
struct tCriticalSection {
  pthread_mutex_t mutex;
  std::atomic<DWORD> owner;  // 0 while free; read by other threads only to learn it is not theirs
  DWORD recursion;           // touched by the owner only
};
static_assert(sizeof(tCriticalSection) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(tCriticalSection) <= 8);

void* const kInitialising = reinterpret_cast<void*>(1);

tCriticalSection* sectionOf(LPCRITICAL_SECTION cs) { return reinterpret_cast<tCriticalSection*>(cs->storage); }

void initialiseSection(LPCRITICAL_SECTION cs) {
  tCriticalSection* section = new (cs->storage) tCriticalSection;
  pthread_mutex_init(&section->mutex, nullptr);
  section->owner.store(0, std::memory_order_relaxed);
  section->recursion = 0;
}

tCriticalSection* readySection(LPCRITICAL_SECTION cs) {
  void* impl = __atomic_load_n(&cs->impl, __ATOMIC_ACQUIRE);
  if (impl == cs->storage) return sectionOf(cs);
  if (impl == nullptr) {
    void* expected = nullptr;
    if (__atomic_compare_exchange_n(&cs->impl, &expected, kInitialising, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
      initialiseSection(cs);
      __atomic_store_n(&cs->impl, static_cast<void*>(cs->storage), __ATOMIC_RELEASE);
      return sectionOf(cs);
    }
    impl = expected;
  }
  while (impl == kInitialising) {
    sched_yield();
    impl = __atomic_load_n(&cs->impl, __ATOMIC_ACQUIRE);
  }
  if (impl == cs->storage) return sectionOf(cs);
  // Neither initialised nor zero: a copied or overwritten section.
  std::fprintf(stderr, "qzwin32: a critical section was used that was never initialised (%p)\n",
               static_cast<void*>(cs));
  std::abort();
}

// The thread's identity, asked of the kernel once per thread (and again in
// the child of a fork, whose thread is a new one).
thread_local DWORD tThreadId = 0;

__attribute__((constructor)) void forgetThreadIdInForkChild() {
  pthread_atfork(nullptr, nullptr, [] { tThreadId = 0; });
}

DWORD currentThread() {
  if (tThreadId == 0) tThreadId = static_cast<DWORD>(gettid());
  return tThreadId;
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
  initialiseSection(cs);
  __atomic_store_n(&cs->impl, static_cast<void*>(cs->storage), __ATOMIC_RELEASE);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || __atomic_load_n(&cs->impl, __ATOMIC_ACQUIRE) != cs->storage) return;
  tCriticalSection* section = sectionOf(cs);
  pthread_mutex_destroy(&section->mutex);
  section->~tCriticalSection();
  __atomic_store_n(&cs->impl, static_cast<void*>(nullptr), __ATOMIC_RELEASE);
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  tCriticalSection* section = readySection(cs);
  DWORD self = currentThread();
  if (section->owner.load(std::memory_order_relaxed) != self) {
    pthread_mutex_lock(&section->mutex);
    section->owner.store(self, std::memory_order_relaxed);
  }
  ++section->recursion;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return FALSE;
  tCriticalSection* section = readySection(cs);
  DWORD self = currentThread();
  if (section->owner.load(std::memory_order_relaxed) != self) {
    if (pthread_mutex_trylock(&section->mutex) != 0) return FALSE;
    section->owner.store(self, std::memory_order_relaxed);
  }
  ++section->recursion;
  return TRUE;
}

// A leave by a thread that does not own the section changes nothing.
void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  tCriticalSection* section = readySection(cs);
  if (section->owner.load(std::memory_order_relaxed) != currentThread()) return;
  if (--section->recursion == 0) {
    section->owner.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&section->mutex);
  }
}

DWORD GetCurrentThreadId(void) { return currentThread(); }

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
