// The attribute and runtime states of a task.
#include <qzvyx/runningTaskApi.h>

#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {

// Both state queries run through one helper, which logs the call, takes a reference to the live
// task and passes the task's model to a small function that yields the state. The task is checked
// before the output pointer, so a call with a bad task and a null pointer reports the task.
constexpr const char* kFile = "taskStates";

// `state` of the live task, or the code: kErrorNullOutput for a null pointer.
template <class State>
void answerState(const char* entryPoint, tTask* task, uint32_t* state, tStatus2& status, State&& of) {
  tCallLogEntry(entryPoint).task("task", task).text("state", state ? u"given" : u"null");
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  if (!state) return setError(status, kErrorNullOutput, kFile, __LINE__);
  *state = of(use.model());
}

}  // namespace

nQZMAS100::tRuntimeState tTaskModel::runtimeState() const {
  std::lock_guard lock(_mutex);
  settleTriggers();
  switch (_run) {
    case kRunning:
      if (_awaitingStart) return nQZMAS100::kRuntimeArmed;
      // Reaching the end makes a run done only when it is timed; an untimed run stays acquiring
      // for as long as _run is kRunning, whatever doneNow answers.
      return doneNow(tClock::now()) && _runPacing.timed ? nQZMAS100::kRuntimeDone : nQZMAS100::kRuntimeAcquiring;
    case kAborted: return nQZMAS100::kRuntimeAborted;
    default: return nQZMAS100::kRuntimeIdle;
  }
}

void MAPIGetAttributeState(tTask* task, uint32_t* state, tStatus2& status) {
  answerState("MAPIGetAttributeState", task, state, status, [](tTaskModel& model) {
    return model.taskAttributes().attributesVerified() ? nQZMAS100::kAttributesVerified
                                                       : nQZMAS100::kAttributesNotVerified;
  });
}

void MAPIGetRuntimeState(tTask* task, uint32_t* state, tStatus2& status) {
  answerState("MAPIGetRuntimeState", task, state, status, [](tTaskModel& model) { return model.runtimeState(); });
}

}  // namespace nQZMSAI100
