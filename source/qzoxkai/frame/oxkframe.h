// The frame every export runs around its own work, once for all families:
//   1. the tracing gate and, when traced, the parameters: "taskName" first
//      (as the family's form says), then the export's own;
//   2. an optional early end (the reads' incoming error: success at once,
//      nothing else done);
//   3. a local status and a status watcher for the caller's error text;
//   4. the task lock, when the family holds it; a lookup that gives no lock
//      stops the call with the framework's error, or with kErrorInvalidTask
//      when it gave none (tTaskMutexLock.h);
//   5. the work, unless the status already holds an error; an exception out
//      of it becomes the status (std::bad_alloc kErrorOutOfMemory, any other
//      kErrorUnexpectedException) and the frame goes on as after any error;
//   6. when traced, the returns: under the lock with the error text made for
//      the trace, or after the caller's text with the caller's handle, or the
//      status alone;
//   7. the lock released, then the caller's error text for an error (and for
//      the one warning a family gives text), the traced text disposed, and
//      the status code returned.
// Nothing leaves the frame as an exception: one that comes out of a step
// other than the work ends the call with its status and, as far as it can
// still be written, its text; the trace is closed with that status.
//
// A family's variations are its form (tFrameForm), a compile-time value:
// how "taskName" is traced, whether the task's lock is held, how the caller's
// error text arrives, and how the returns are traced. The work and both trace
// steps are callables, so each export writes only what is its own.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include <qzstatus/statusCodes.h>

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

// Ends no call early: the frame runs every step.
struct tNoEarlyEnd {
  bool operator()() const { return false; }
};

inline constexpr const char* kTracedErrorTextName = "extendedErrorInfoForPeekr";
// The source the frame's own errors name unless the family gives its own.
inline constexpr const char* kFrameSource = "oxkframe";

// --- The forms ---

// How the first parameter, "taskName", is traced.
enum class tTaskNameTrace : uint8_t {
  kNone,      // not by the frame (no task, or the export traces it itself)
  kLocked,    // read under the task's lock, given only when not empty
  kUnlocked,  // read without the lock (a blocked holder cannot keep the call out), given only when not empty
  kAlways,    // read under the task's lock, given even when empty
};

// Whether the work runs under the task's lock.
enum class tTaskLocking : uint8_t { kNone, kHeld };

// How the caller's error-text handle arrives.
enum class tCallerText : uint8_t {
  kNone,       // there is none, or a core below the frame writes it
  kByAddress,  // the address of the caller's handle: a null handle there gets a new one
  kByValue,    // the caller's own handle: the text goes only into one the caller holds
};

// How the returns are traced.
enum class tReturnsTrace : uint8_t {
  kUnderLock,     // the results, the error text made for the trace, the status; before the release
  kUnderLockCallersText,  // the same with the caller's handle as it came in, before this call's text
  kAfterRelease,  // the results, the caller's handle as the call leaves it, the status
  kStatusOnly,    // the status alone
  kResultsUnderLock,  // the results and the status, before the release (exports without error text)
};

struct tFrameForm {
  tTaskNameTrace taskName = tTaskNameTrace::kLocked;
  tTaskLocking locking = tTaskLocking::kHeld;
  tCallerText callerText = tCallerText::kByAddress;
  tReturnsTrace returns = tReturnsTrace::kUnderLock;
  bool textNamesTask = true;  // whether the error text names the task
};

// The forms of the families (docs/architecture.md, "The export frame").
inline constexpr tFrameForm kTaskExportForm{};
inline constexpr tFrameForm kTaskExportUnnamedForm{.textNamesTask = false};
inline constexpr tFrameForm kUnlockedTaskExportForm{tTaskNameTrace::kUnlocked, tTaskLocking::kNone};
inline constexpr tFrameForm kTasklessExportForm{tTaskNameTrace::kNone, tTaskLocking::kNone};
inline constexpr tFrameForm kHostAbortForm{tTaskNameTrace::kNone, tTaskLocking::kNone, tCallerText::kNone,
                                           tReturnsTrace::kStatusOnly};
inline constexpr tFrameForm kReadExportForm{tTaskNameTrace::kLocked, tTaskLocking::kHeld, tCallerText::kByValue};
inline constexpr tFrameForm kReadCoreForm{tTaskNameTrace::kNone, tTaskLocking::kHeld, tCallerText::kByValue};
inline constexpr tFrameForm kCoreReadExportForm{tTaskNameTrace::kLocked, tTaskLocking::kNone, tCallerText::kNone,
                                                tReturnsTrace::kAfterRelease};
inline constexpr tFrameForm kStateQueryForm{tTaskNameTrace::kLocked, tTaskLocking::kHeld, tCallerText::kNone,
                                            tReturnsTrace::kResultsUnderLock};
inline constexpr tFrameForm kChannelCreationForm{tTaskNameTrace::kAlways, tTaskLocking::kHeld,
                                                 tCallerText::kByValue};

// What a call gives the frame besides its task and its callables.
struct tFrameCall {
  const char* tracedName = nullptr;          // null: a call that is never traced
  LStrHandle taskName = nullptr;             // a host string naming a task, for the text of a task-less export
  LStrHandle* errorTextAddress = nullptr;    // kByAddress: where the caller's text goes (may be null)
  LStrHandle errorText = nullptr;            // kByValue: the caller's handle (may be null)
  const char* source = kFrameSource;         // the source file the frame's own errors name
  int32_t warningWithText = 0;               // a warning that gets the error text as an error does
  const char* errorTextName = kTracedErrorTextName;
};

namespace detail {

// "taskName" when the task is live and its name not empty ("_invalidTask"
// for a null task), read without the task lock.
void traceTaskNameUnlocked(tTraceDescriptors& params, const nQZMSAI100::tTask* task);
// "taskName" read under the task's lock, given even when it is empty.
void traceTaskNameAlways(tTraceDescriptors& params, const nQZMSAI100::tTask* task);

// The exception being handled as a status: std::bad_alloc kErrorOutOfMemory,
// any other kErrorUnexpectedException (an error already in the status stays).
void raiseCurrentException(tStatus2& status, const char* source, uint32_t line) noexcept;

// What the frame has done of the trace, for the end of a call that an
// exception cut short.
struct tFrameProgress {
  bool paramsEnded = false;
  bool returnsTraced = false;
  LStrHandle tracedErrorText = nullptr;
};

// After an exception out of a step other than the work: the status holds it,
// the caller gets its text as far as it can be written, and the trace is
// closed with the status.
void endAfterException(tTraceCall* trace, tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                       LStrHandle* callerText, const char* source, tFrameProgress& progress) noexcept;

void disposeTracedErrorText(LStrHandle handle) noexcept;

template <tTaskNameTrace How>
void traceTaskName(tTraceCall& trace, const nQZMSAI100::tTask* task) {
  if constexpr (How == tTaskNameTrace::kLocked) traceTaskNameUnderLock(trace, task);
  if constexpr (How == tTaskNameTrace::kUnlocked) traceTaskNameUnlocked(trace.params, task);
  if constexpr (How == tTaskNameTrace::kAlways) traceTaskNameAlways(trace.params, task);
}

// The task lock, or nothing in its place.
template <tTaskLocking How>
struct tFrameLock : tTaskMutexLock {
  using tTaskMutexLock::tTaskMutexLock;
};
template <>
struct tFrameLock<tTaskLocking::kNone> {
  tFrameLock(const nQZMSAI100::tTask*, tStatus2&) {}
};

// The task itself, or the task a lookup gives (made on the fly for channel
// creation), looked up inside the frame.
template <class TaskSource>
const nQZMSAI100::tTask* taskOf(TaskSource& source) {
  if constexpr (std::is_invocable_v<TaskSource&>)
    return source();
  else
    return source;
}

}  // namespace detail

// Runs `work(status)` as the work of an export of form `Form`; see the top of
// this file. `task` is the export's task (null for a task-less export) or a
// callable that looks it up. `earlyEnd()` runs after the parameters are
// traced; when it says so, the call returns 0 with nothing else done.
template <tFrameForm Form, class TaskSource, class TraceParams, class Work, class TraceResults = tTraceNothing,
          class EarlyEnd = tNoEarlyEnd>
int32_t runFrame(const tFrameCall& call, TaskSource&& task, TraceParams&& traceParams, Work&& work,
                 TraceResults&& traceResults = {}, EarlyEnd&& earlyEnd = {}) noexcept {
  std::optional<tTraceCall> traced;  // made inside the barrier: the tool is another module
  tStatus2 status;
  detail::tFrameProgress progress;
  LStrHandle callerHandle = call.errorText;
  LStrHandle* const callerText = Form.callerText == tCallerText::kByAddress ? call.errorTextAddress
                                 : Form.callerText == tCallerText::kByValue && callerHandle ? &callerHandle
                                                                                           : nullptr;
  const nQZMSAI100::tTask* frameTask = nullptr;
  try {
    tTraceCall& trace = traced.emplace(call.tracedName);
    frameTask = detail::taskOf(task);
    if (trace.on()) {
      detail::traceTaskName<Form.taskName>(trace, frameTask);
      traceParams(trace.params);
      trace.endParams();
    }
    progress.paramsEnded = true;
    if (earlyEnd()) return 0;
    {
      const nQZMSAI100::tTask* textTask = Form.textNamesTask ? frameTask : nullptr;
      tStatusWatcher watcher(status, textTask, call.taskName, callerText);
      bool textedWarning = false;
      {
        detail::tFrameLock<Form.locking> lock(frameTask, status);
        if (status.isNotFatal()) {
          try {
            work(status);
          } catch (...) {
            detail::raiseCurrentException(status, call.source, __LINE__);
          }
        }
        textedWarning = call.warningWithText != 0 && status.getCode() == call.warningWithText;
        if constexpr (Form.returns == tReturnsTrace::kUnderLock) {
          if (trace.on()) {
            traceResults(trace.results);
            if (status.isFatal() || textedWarning)
              reportStatusToHost(status, textTask, nullptr, &progress.tracedErrorText);
            trace.results.text(call.errorTextName, progress.tracedErrorText);
            trace.functionReturn(status.getCode());
          }
          progress.returnsTraced = true;
        }
        if constexpr (Form.returns == tReturnsTrace::kUnderLockCallersText) {
          if (trace.on()) {
            traceResults(trace.results);
            trace.results.text(call.errorTextName, callerText ? *callerText : nullptr);
            trace.functionReturn(status.getCode());
          }
          progress.returnsTraced = true;
        }
        if constexpr (Form.returns == tReturnsTrace::kResultsUnderLock) {
          if (trace.on()) {
            traceResults(trace.results);
            trace.functionReturn(status.getCode());
          }
          progress.returnsTraced = true;
        }
      }
      if (textedWarning) reportStatusToHost(status, textTask, call.taskName, callerText);
    }
    if constexpr (Form.returns == tReturnsTrace::kAfterRelease) {
      if (trace.on()) {
        traceResults(trace.results);
        trace.results.text(call.errorTextName, Form.callerText == tCallerText::kByAddress && call.errorTextAddress
                                                   ? *call.errorTextAddress
                                                   : call.errorText);
        trace.functionReturn(status.getCode());
      }
    }
    if constexpr (Form.returns == tReturnsTrace::kStatusOnly) trace.functionReturn(status.getCode());
    progress.returnsTraced = true;
  } catch (...) {
    // A form whose work writes the caller's text itself (the core reads) has
    // it written here when a step of the frame ended the call.
    LStrHandle* const endText = callerText ? callerText : callerHandle ? &callerHandle : nullptr;
    detail::endAfterException(traced ? &*traced : nullptr, status, Form.textNamesTask ? frameTask : nullptr,
                              call.taskName, endText, call.source, progress);
  }
  detail::disposeTracedErrorText(progress.tracedErrorText);
  return status.getCode();
}

// Runs `step(status)`, an exception out of it becoming the status as the
// frame's work does. For a step after which the work must still run (what
// was taken given back, the names written back whatever the step did), and
// for code on a thread or in a callback that no frame is around (the timed
// loop's scheduler calls its timing sources).
template <class Step>
void runCatchingExceptions(tStatus2& status, const char* source, Step&& step) noexcept {
  try {
    step(status);
  } catch (...) {
    detail::raiseCurrentException(status, source, __LINE__);
  }
}

// --- The task-export families ---

// An export on a task: `work(status)` runs under the task's lock.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runTaskExport(const char* tracedName, const nQZMSAI100::tTask* task, LStrHandle* errorText,
                      TraceParams&& traceParams, Work&& work, TraceResults&& traceResults = {},
                      const char* errorTextName = kTracedErrorTextName) {
  return runFrame<kTaskExportForm>(
      {.tracedName = tracedName, .errorTextAddress = errorText, .errorTextName = errorTextName}, task, traceParams,
      work, traceResults);
}

// The same, with an error text that does not name the task (the exports
// whose text concerns a stored object rather than the task).
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runTaskExportUnnamed(const char* tracedName, const nQZMSAI100::tTask* task, LStrHandle* errorText,
                             TraceParams&& traceParams, Work&& work, TraceResults&& traceResults = {}) {
  return runFrame<kTaskExportUnnamedForm>({.tracedName = tracedName, .errorTextAddress = errorText}, task,
                                          traceParams, work, traceResults);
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
  return runFrame<kUnlockedTaskExportForm>({.tracedName = tracedName,
                                            .errorTextAddress = errorText,
                                            .warningWithText = warningWithText,
                                            .errorTextName = errorTextName},
                                           task, traceParams, work, traceResults);
}

// An export without a task: the same frame without the lock. `taskName` is
// the host string naming a task, for the exports that work on a name.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runExport(const char* tracedName, LStrHandle taskName, LStrHandle* errorText, TraceParams&& traceParams,
                  Work&& work, TraceResults&& traceResults = {},
                  const char* errorTextName = kTracedErrorTextName) {
  return runFrame<kTasklessExportForm>(
      {.tracedName = tracedName, .taskName = taskName, .errorTextAddress = errorText, .errorTextName = errorTextName},
      static_cast<const nQZMSAI100::tTask*>(nullptr), traceParams, work, traceResults);
}

// --- Exports without a trace or an error text ---

// An export that is never traced and writes no error text, only its status:
// no task, no lock, the frame's barrier around `work(status)`. The frame's
// own errors name `source`.
template <class Work>
int32_t runUntracedExport(Work&& work, const char* source = kFrameSource) {
  return runFrame<kHostAbortForm>({.source = source}, static_cast<const nQZMSAI100::tTask*>(nullptr),
                                  tTraceNothing{}, work);
}

}  // namespace nQZOXKAI100
