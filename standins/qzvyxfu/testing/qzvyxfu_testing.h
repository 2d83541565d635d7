// Test control of the simulated driver framework.
#pragma once

#include <qzvyx/qzvyx.h>

namespace qzvyxTesting {

// Makes tConstCache::verifyCacheCreation report `code` (0: succeed again).
QZVYXFU_API void failVerifyCacheCreation(int32_t code);
// Makes hideLeaks report `code` (0: succeed again).
QZVYXFU_API void failHideLeaks(int32_t code);
// Calls made so far.
QZVYXFU_API int verifyCacheCreationCalls();
QZVYXFU_API int hideLeaksCalls();
// Whether leak reporting was switched off.
QZVYXFU_API bool leaksHidden();

// Makes every string pack's getString report `code` (0: answer again).
QZVYXFU_API void failStringPackLookups(int32_t code);
// String packs alive now (made and not yet destroyed).
QZVYXFU_API int liveStringPackCount();

}  // namespace qzvyxTesting

// --- Tasks and their locks ---

#include <string>

#include <qzvyx/taskSync.h>
#include <qzvyx/tTask.h>

namespace qzvyxTesting {

// Makes a live task with this name; null when it cannot be stored.
QZVYXFU_API nQZMSAI100::tTask* createTask(const std::u16string& name);
// Destroys a live task; false (and nothing done) for one that is not live.
QZVYXFU_API bool destroyTask(nQZMSAI100::tTask* task);

// What a task's lock object holds right now, without taking a reference.
struct tTaskLockState {
  int32_t lockCount = 0;  // holders plus waiters
  int32_t useCount = 0;   // references, the manager's own included
  uint64_t waits = 0;     // calls of the event's wait
  uint64_t signals = 0;   // calls of the event's signal
};
// False for a task that is not live.
QZVYXFU_API bool taskLockState(const nQZMSAI100::tTask* task, tTaskLockState& state);

}  // namespace qzvyxTesting
