// The frame every export runs around its own work:
//   1. the tracing gate and, when traced, the parameters ("taskName" first for
//      a task, read under the task lock before the export takes it);
//   2. a local status and a status watcher for the caller's error-text handle;
//   3. the task lock (a task's exports only), held to the end of the work;
//   4. the work: checks, conversions and the framework calls;
//   5. when traced and still under the lock: the results, the error text of an
//      error (built for the trace), the status, and the end of the returns;
//   6. the lock released, then the error text written for the caller, the
//      traced text disposed, and the status code returned.
// The work and both trace steps are callables, so each export writes only
// what is its own and the order above is kept in one place.
#pragma once

#include <utility>

#include "hostFunctions.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "source/qzoxkai/frame/taskNameTrace.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "utilities/tracing.h"

namespace nQZOXKAI100 {

// Traces nothing: for exports without parameters or results of their own.
struct tTraceNothing {
  void operator()(tTraceDescriptors&) const {}
};

inline constexpr const char* kTracedErrorTextName = "extendedErrorInfoForPeekr";

namespace detail {

// Steps 5 and 6 of the frame for what the work left in `status`.
template <class TraceResults>
void traceReturns(tTraceCall& trace, const tStatus2& status, const nQZMSAI100::tTask* task,
                  TraceResults& traceResults, const char* errorTextName, LStrHandle& tracedErrorText,
                  bool withText) {
  if (!trace.on()) return;
  traceResults(trace.results);
  if (withText) reportStatusToHost(status, task, nullptr, &tracedErrorText);
  trace.results.text(errorTextName, tracedErrorText);
  trace.functionReturn(status.getCode());
}

// "taskName" when the task is live and its name not empty ("_invalidTask"
// for a null task), read without the task lock.
void traceTaskNameUnlocked(tTraceDescriptors& params, const nQZMSAI100::tTask* task);

inline void disposeTracedErrorText(LStrHandle handle) {
  if (handle) DSDisposeHandle(reinterpret_cast<UHandle>(handle));
}

}  // namespace detail

// An export on a task: `work(status)` runs under the task's lock.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runTaskExport(const char* tracedName, const nQZMSAI100::tTask* task, LStrHandle* errorText,
                      TraceParams&& traceParams, Work&& work, TraceResults&& traceResults = {},
                      const char* errorTextName = kTracedErrorTextName) {
  tTraceCall trace(tracedName);
  if (trace.on()) {
    traceTaskNameUnderLock(trace, task);
    traceParams(trace.params);
    trace.endParams();
  }
  tStatus2 status;
  LStrHandle tracedErrorText = nullptr;
  {
    tStatusWatcher watcher(status, task, nullptr, errorText);
    {
      // Released before the watcher writes the caller's text.
      tTaskMutexLock lock(task, status);
      if (status.isNotFatal()) work(status);
      detail::traceReturns(trace, status, task, traceResults, errorTextName, tracedErrorText, status.isFatal());
    }
  }
  detail::disposeTracedErrorText(tracedErrorText);
  return status.getCode();
}

// An export on a task that must get through while another thread holds the
// task's lock (control and abort): the same frame without the lock. The
// traced "taskName" is read without the lock too (a task's name never
// changes once it is live), so a blocked holder cannot keep the call out.
// A non-zero `warningWithText` is a warning that gets the error text too.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runUnlockedTaskExport(const char* tracedName, const nQZMSAI100::tTask* task, LStrHandle* errorText,
                              TraceParams&& traceParams, Work&& work, TraceResults&& traceResults = {},
                              int32_t warningWithText = 0, const char* errorTextName = kTracedErrorTextName) {
  tTraceCall trace(tracedName);
  if (trace.on()) {
    detail::traceTaskNameUnlocked(trace.params, task);
    traceParams(trace.params);
    trace.endParams();
  }
  tStatus2 status;
  LStrHandle tracedErrorText = nullptr;
  {
    tStatusWatcher watcher(status, task, nullptr, errorText);
    work(status);
    const bool textedWarning = warningWithText != 0 && status.getCode() == warningWithText;
    detail::traceReturns(trace, status, task, traceResults, errorTextName, tracedErrorText,
                         status.isFatal() || textedWarning);
    if (textedWarning) reportStatusToHost(status, task, nullptr, errorText);
  }
  detail::disposeTracedErrorText(tracedErrorText);
  return status.getCode();
}

// An export without a task: the same frame without the lock. `taskName` is
// the host string naming a task, for the exports that work on a name.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runExport(const char* tracedName, LStrHandle taskName, LStrHandle* errorText, TraceParams&& traceParams,
                  Work&& work, TraceResults&& traceResults = {},
                  const char* errorTextName = kTracedErrorTextName) {
  tTraceCall trace(tracedName);
  if (trace.on()) {
    traceParams(trace.params);
    trace.endParams();
  }
  tStatus2 status;
  LStrHandle tracedErrorText = nullptr;
  {
    tStatusWatcher watcher(status, nullptr, taskName, errorText);
    work(status);
    detail::traceReturns(trace, status, nullptr, traceResults, errorTextName, tracedErrorText, status.isFatal());
  }
  detail::disposeTracedErrorText(tracedErrorText);
  return status.getCode();
}

}  // namespace nQZOXKAI100
