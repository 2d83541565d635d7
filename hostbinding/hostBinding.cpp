#include "hostbinding/hostBinding.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include <qzoxkai_nr_mbcs.h>

namespace nQZOXKAI100 {

namespace {

// Set by the host through the exports; single words, no lock.
constinit std::atomic<uint64_t> gHostModuleSetting{0};
constinit std::atomic<uint32_t> gHostThreadSlotSetting{TLS_OUT_OF_INDEXES};

// A slot that is being rewritten carries this stamp, which no module has
// (stamps are 32-bit), so that no reader matches it half-written.
constexpr uint64_t kSlotBusy = ~uint64_t{0};

// Slot writes (claiming, filling, taking over or reclaiming a slot) are
// serialised by this lock; they happen only when a host module is first seen
// by a function. Readers never take it: they match a slot by its stamp and
// module read before and after its entry point, and a writer marks the slot
// busy before it changes the entry, so a reader never pairs one module's key
// with another module's entry point.
constinit std::atomic_flag gSlotWriteLock = ATOMIC_FLAG_INIT;

// A writer that finds the lock taken yields until it is free rather than
// waiting on the flag: the standard library's atomic wait on the second target
// parks on a shared condition variable that can miss a notification made
// between its check and its wait, and its static pool of those variables is
// destroyed when the module unloads, after the process's other threads are
// gone. Writes are rare and short, so yielding costs nothing measurable.
class tSlotWriteLock {
 public:
  tSlotWriteLock() {
    while (gSlotWriteLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~tSlotWriteLock() { gSlotWriteLock.clear(std::memory_order_release); }
};

// The scratch buffer of the reclaim's module-file-name probe (written under
// the slot write lock only).
char gFileNameScratch[261];

uint64_t moduleWord(HMODULE module) { return reinterpret_cast<uint64_t>(module); }

void* lookUpEntry(HMODULE module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

// Publishes a slot's three words: busy, entry, module, then the stamp.
void publishSlot(tHostFunctionSlot& slot, uint64_t module, uint64_t stamp, void* entry) {
  slot.stamp.store(kSlotBusy);
  slot.entry.store(reinterpret_cast<uint64_t>(entry));
  slot.module.store(module);
  slot.stamp.store(stamp);
}

// The entry point of a slot that holds exactly (module, stamp), read
// consistently; false when the slot holds anything else.
bool readMatchingSlot(const tHostFunctionSlot& slot, uint64_t module, uint64_t stamp, void** entry) {
  uint64_t s1 = slot.stamp.load();
  if (s1 != stamp) return false;
  uint64_t m1 = slot.module.load();
  if (m1 != module) return false;
  uint64_t e = slot.entry.load();
  if (slot.stamp.load() != s1 || slot.module.load() != m1) return false;
  *entry = reinterpret_cast<void*>(e);
  return true;
}

[[noreturn]] void fatalHostBindingError(const char* message) {
  MessageBoxA(nullptr, message, "Fatal Error", MB_TASKMODAL | MB_ICONERROR | MB_OK);
  ExitProcess(1);
}

// The reclaim of a slot whose host module is no longer loaded; called under
// the slot write lock.
int reclaimStaleSlot(tHostFunctionDescriptor& descriptor, HMODULE module, uint64_t stamp, void** entry) {
  for (int i = 0; i < kHostFunctionSlots; ++i) {
    tHostFunctionSlot& slot = descriptor.slots[i];
    uint64_t stale = slot.module.load();
    if (GetModuleFileNameA(reinterpret_cast<HMODULE>(stale), gFileNameScratch,
                           sizeof gFileNameScratch) != 0)
      continue;  // a live module keeps its slot
    if (readMatchingSlot(slot, moduleWord(module), stamp, entry)) return i;
    void* found = lookUpEntry(module, descriptor.name);
    publishSlot(slot, moduleWord(module), stamp, found);
    *entry = found;
    return i;
  }
  return -1;
}

}  // namespace

bool compareExchangeSlot(std::atomic<uint64_t>& word, uint64_t value, uint64_t expected) {
  return word.compare_exchange_strong(expected, value);
}

uint64_t getModuleStamp(HMODULE module) {
  if (!module) return 0;
#if defined(_WIN32)
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  uint32_t major = nt->OptionalHeader.MajorImageVersion;
  uint32_t minor = nt->OptionalHeader.MinorImageVersion;
#else
  WORD major = 0, minor = 0;
  QzwGetImageVersion(module, &major, &minor);
#endif
  return uint64_t{uint32_t(major) | (uint32_t(minor) << 16)};
}

HMODULE findHostModule() {
  uint32_t slot = gHostThreadSlotSetting.load(std::memory_order_relaxed);
  if (slot != TLS_OUT_OF_INDEXES) {
    if (void* value = TlsGetValue(slot)) return static_cast<HMODULE>(value);
  }
  if (uint64_t module = gHostModuleSetting.load(std::memory_order_relaxed))
    return reinterpret_cast<HMODULE>(module);
  HMODULE program = GetModuleHandleA(nullptr);
  if (program && (GetProcAddress(program, "gOXKRTVersion") || GetProcAddress(program, "AZNewHandle")))
    return program;
  if (HMODULE runtime = GetModuleHandleA("oxkrt.dll")) return runtime;
  return GetModuleHandleA("oxkffrt.dll");
}

int lookupHostFunctionSlot(tHostFunctionDescriptor& descriptor, HMODULE module, uint64_t stamp,
                           void** entry) {
  const uint64_t want = moduleWord(module);
  // A slot that already serves this host is found without writing anything.
  for (int i = 0; i < kHostFunctionSlots; ++i)
    if (readMatchingSlot(descriptor.slots[i], want, stamp, entry)) return i;

  tSlotWriteLock lock;
  for (int i = 0; i < kHostFunctionSlots; ++i) {
    tHostFunctionSlot& slot = descriptor.slots[i];
    if (readMatchingSlot(slot, want, stamp, entry)) return i;
    uint64_t slotStamp = slot.stamp.load();
    uint64_t slotModule = slot.module.load();
    // The same stamp elsewhere, the same address with a new stamp, or a free
    // slot: this host takes the slot.
    if (slotStamp == stamp || slotModule == want || compareExchangeSlot(slot.stamp, kSlotBusy, 0)) {
      void* found = lookUpEntry(module, descriptor.name);
      publishSlot(slot, want, stamp, found);
      *entry = found;
      return i;
    }
  }
  return -1;
}

void* resolveHostFunction(tHostFunctionDescriptor& descriptor) {
  HMODULE module = findHostModule();
  if (!module) fatalHostBindingError("orvixv.lib was not called from a Orvix process.");
  uint64_t stamp = getModuleStamp(module);
  void* entry = nullptr;
  int slot = lookupHostFunctionSlot(descriptor, module, stamp, &entry);
  if (slot < 0) {
    {
      tSlotWriteLock lock;
      slot = reclaimStaleSlot(descriptor, module, stamp, &entry);
    }
    if (slot < 0) slot = lookupHostFunctionSlot(descriptor, module, stamp, &entry);
  }
  char message[256];
  if (slot < 0) {
    std::snprintf(message, sizeof message,
                  "orvixv.lib was unable to locate a suitable location to resolve \"%s\". This may "
                  "happen when too many instances of Orvix have been loaded into the same process.",
                  descriptor.name);
    fatalHostBindingError(message);
  }
  if (!entry) {
    std::snprintf(message, sizeof message, "orvixv.lib could not locate \"%s\".", descriptor.name);
    fatalHostBindingError(message);
  }
  return entry;
}

void* findHostFunctionByName(const char* name) {
  HMODULE module = findHostModule();
  return module ? lookUpEntry(module, name) : nullptr;
}

}  // namespace nQZOXKAI100

extern "C" {

QZOXKAI_API void SetOXKRTModuleHook(void) {}
QZOXKAI_API void SetOXKRTTLSIndexHook(void) {}

QZOXKAI_API void SetOXKRTModule(uint64_t module) {
  // The binding reads the module's image on every host call: a value that
  // names no loaded module is not kept, so the choice falls through to the
  // main program and the run-time modules instead of reading foreign memory.
  char path[MAX_PATH];
  if (module && GetModuleFileNameA(reinterpret_cast<HMODULE>(module), path, sizeof path) == 0) module = 0;
  nQZOXKAI100::gHostModuleSetting.store(module, std::memory_order_relaxed);
  SetOXKRTModuleHook();
}

QZOXKAI_API void SetOXKRTTLSIndex(uint32_t index) {
  nQZOXKAI100::gHostThreadSlotSetting.store(index, std::memory_order_relaxed);
  SetOXKRTTLSIndexHook();
}

}  // extern "C"
