// The module entry and its package phases.
#pragma once

#include <cstdint>

#include <qzwin32.h>

namespace nQZOXKAI100 {

enum tPackagePhase : int32_t {
  kPhaseProcessStart = 0,
  kPhaseProcessEnd = 1,
  kPhaseModuleStart = 2,
  kPhaseModuleEnd = 3,
  kPhaseThreadStart = 4,
  kPhaseThreadEnd = 5,
};

// Runs one package phase; its status code (0 success, negative error).
int32_t runPackagePhase(int32_t phase);

// The entry point's work, the same on both targets.
BOOL moduleEntry(HMODULE module, DWORD reason);

}  // namespace nQZOXKAI100
