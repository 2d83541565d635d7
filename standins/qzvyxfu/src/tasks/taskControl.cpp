// Control of tasks, their waits and their state.
#include <qzvyx/taskApi.h>

#include <atomic>

#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {
constexpr const char* kFile = "taskControl";
// Zero means that no warning is armed. The variable is atomic because a thread may arm it while
// another is aborting a task.
std::atomic<int32_t> gNextAbortWarning{0};  // a warning the next abort that succeeds reports
}  // namespace

void logAfterControl(tTask* task, tStatus2& status);  // logging.cpp

void MAPIControl130(tTask* task, uint32_t action, uint32_t& flushEvents, tStatus2& status) {
  tCallLogEntry("MAPIControl130").task("task", task).number("action", action).number("flushEvents", flushEvents);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  // The model sets flushEvents to 0 when the action changed nothing and otherwise leaves the
  // caller's value as it was.
  use.model().control(action, flushEvents, status);
  logAfterControl(use.task(), status);
}

void MAPIAbort(tTask* task, tStatus2& status) {
  tCallLogEntry("MAPIAbort").task("task", task);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  // The exchange reads the warning and puts back 0 in one step, so two aborts running at once
  // cannot both report it.
  const int32_t warning = gNextAbortWarning.exchange(0);
  if (!use) return;
  use.model().abort(status);
  // Only a positive code is reported, and only over a status that is not fatal, so a warning does
  // not hide the reason an abort failed.
  if (warning > 0 && status.isNotFatal()) status.setCode(warning, kFrameworkComponent, kFile, __LINE__);
  logAfterControl(use.task(), status);
}

void MAPIWaitUntilDone(tTask* task, double timeoutSeconds, tStatus2& status) {
  tCallLogEntry("MAPIWaitUntilDone").task("task", task).number("timeout", timeoutSeconds);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (use) use.model().waitUntilDone(timeoutSeconds, status);
}

void MAPIIsTaskDone(tTask* task, int32_t incomingStatus, uint32_t& isDone, tStatus2& status) {
  tCallLogEntry("MAPIIsTaskDone").task("task", task).number("incomingStatus", incomingStatus);
  if (status.isFatal()) return;
  // A caller whose own status is already an error is told the task is done, so a polling loop
  // ends. With incomingStatus -1, isDone becomes 1 before the task is looked at, and status stays
  // untouched.
  if (incomingStatus < 0) {
    isDone = 1;
    return;
  }
  tTaskUse use(task, status);
  // When the task cannot be used, isDone keeps the caller's value and status carries the reason.
  if (use) isDone = use.model().isDone() ? 1 : 0;
}

void MAPIWaitForValidTimestamp(tTask* task, tTimestampEvent event, double timeoutSeconds, tSSTimeAbsolute& time,
                               tStatus2& status) {
  tCallLogEntry("MAPIWaitForValidTimestamp").task("task", task).number("event", int32_t(event))
      .number("timeout", timeoutSeconds);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (use) use.model().waitForTimestamp(event, timeoutSeconds, time, status);
}

void MAPIGetTaskState(tTask* task, uint32_t* state, tStatus2& status) {
  tCallLogEntry("MAPIGetTaskState").task("task", task).text("state", state ? u"given" : u"null");
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  // The task is checked before the pointer, so a call with both a bad task and a null state
  // reports the task.
  if (!state) return setError(status, kErrorNullOutput, kFile, __LINE__);
  *state = use.model().state();
}

void MAPITestLastQueriedAttribute(tTask* task, uint32_t& attribute, tStatus2& status) {
  tCallLogEntry("MAPITestLastQueriedAttribute").task("task", task);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  attribute = use.model().lastQueriedAttribute();
}

void MAPITestClearLastQueriedAttribute(tTask* task, tStatus2& status) {
  tCallLogEntry("MAPITestClearLastQueriedAttribute").task("task", task);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  use.model().setLastQueriedAttribute(0);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {
// A later call replaces a code that was not yet reported, and 0 disarms it. A negative code has no
// effect, because MAPIAbort reports positive ones only.
void warnOnNextAbort(int32_t code) { nQZMSAI100::gNextAbortWarning.store(code); }
}  // namespace qzvyxTesting
