// Binding to the host run-time by name.
//
// The library does not link to the host. Each host function has a descriptor
// with eight cache slots, each keyed by a host module handle and that module's
// image stamp; its stub resolves the entry point of the current host module on
// every call, so a per-thread host choice and a host that is unloaded and
// replaced are both honoured.
#pragma once

#include <atomic>
#include <cstdint>

#include <qzwin32.h>
#include <oxkrt/hostTypes.h>

namespace nQZOXKAI100 {

inline constexpr int kHostFunctionSlots = 8;

struct tHostFunctionSlot {
  std::atomic<uint64_t> module;
  std::atomic<uint64_t> stamp;  // 0: free
  std::atomic<uint64_t> entry;
};

struct tHostFunctionDescriptor {
  tHostFunctionSlot slots[kHostFunctionSlots];
  char name[32];
};

// The entry point of the descriptor's function in the current host module.
// Ends the process with a fatal message when there is none.
void* resolveHostFunction(tHostFunctionDescriptor& descriptor);

// The current host module: the thread slot's value, the module setting, the
// main program when it exports the host's probe names, or a loaded host
// run-time module; null when none.
HMODULE findHostModule();

// The module's image-version words: major in the low 16 bits, minor above.
uint64_t getModuleStamp(HMODULE module);

// Which slot serves (module, stamp), with its entry point; -1 when none.
int lookupHostFunctionSlot(tHostFunctionDescriptor& descriptor, HMODULE module, uint64_t stamp,
                           void** entry);

// One atomic compare-exchange of a slot word.
bool compareExchangeSlot(std::atomic<uint64_t>& word, uint64_t value, uint64_t expected);

// A host function looked up by name in the current host module, at each use.
void* findHostFunctionByName(const char* name);

}  // namespace nQZOXKAI100
