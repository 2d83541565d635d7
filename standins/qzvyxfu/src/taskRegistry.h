// The registry of live tasks behind tTaskSyncManager (inside the framework).
#pragma once

#include <qzvyx/taskSync.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

// Makes the task live with a fresh lock object; throws std::bad_alloc.
void registerTask(const tTask* task);
// Ends the task's registration and drops the manager's reference to its lock
// object, which is freed once the last caller has dropped its own.
void unregisterTask(const tTask* task);

// Whether the task is live.
bool isLiveTask(const tTask* task);

}  // namespace nQZMSAI100
