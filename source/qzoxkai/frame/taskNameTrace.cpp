/*
 * Copies a task's name out under the task's lock, converts it to narrow text once the lock is
 * released, and hands it to a call's trace record.
 */
#include "source/qzoxkai/frame/taskNameTrace.h"

#include <string>

#include <qzvyx/taskSync.h>

#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr int32_t kSelectorSystemCodePage = 0;

}  // namespace

void getTaskNameForTrace(const nQZMSAI100::tTask* task, tNarrowString& name) {
  if (!task) {
    if (!name.assign("_invalidTask")) name.clear();
    return;
  }
  tStatus2 status;
  std::u16string wide;
  {
    tTaskMutexLock lock(task, status);
    nQZMSAI100::tTaskSyncManager::getInstance().getTaskName(task, wide, status);
  }
  std::string narrow;
  wideToMultiByteStringWithStatus(wide, narrow, kSelectorSystemCodePage, status);
  if (status.isFatal() || !name.assign(narrow.c_str())) name.clear();
}

// The caller must not hold this task's lock: the lock is not recursive, so the read of the name
// would wait for itself.
void traceTaskNameUnderLock(tTraceCall& trace, const nQZMSAI100::tTask* task) {
  // Tested first, so that an untraced call never takes the lock.
  if (!trace.on()) return;
  tNarrowString name;
  getTaskNameForTrace(task, name);
  if (name.size() > 0) trace.params.text("taskName", name.c_str(), static_cast<int32_t>(name.size()));
}

}  // namespace nQZOXKAI100
