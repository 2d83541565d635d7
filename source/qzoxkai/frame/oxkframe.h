// The frame every export runs around its own work, once for all families:
//   1. the tracing gate and, when traced, the parameters: "taskName" or its
//      counterpart first (as the form and the object's kind say), then the
//      export's own;
//   2. an optional early end (the reads' incoming error: success at once,
//      nothing else done);
//   3. a local status and a status watcher for the caller's error text;
//   4. the object the export addresses, looked up as its kind says (below):
//      a task and its lock, a session by its token under its table's lock, a
//      name qualified with the caller's configuration session, or none; a
//      lookup that fails stops the call with the kind's error for a stale or
//      unknown object (for a task the framework's error, or kErrorInvalidTask
//      when it gave none: tTaskMutexLock.h);
//   5. the work on the object, unless the status already holds an error (or,
//      when the lookup failed, what the work's outputs become then); an
//      exception out of it becomes the status (std::bad_alloc
//      kErrorOutOfMemory, any other kErrorUnexpectedException) and the frame
//      goes on as after any error;
//   6. when traced, the returns: under the lock (the object's, if any) with
//      the error text made for the trace, or after the caller's text with the
//      caller's handle, or the status alone;
//   7. the lock released, then the caller's error text for an error (and for
//      the one warning a family gives text), the traced text disposed, and
//      the status code returned.
// Nothing leaves the frame as an exception: one that comes out of a step
// other than the work ends the call with its status and, as far as it can
// still be written, its text; the trace is closed with that status.
//
// A family's variations are its form (tFrameForm), a compile-time value:
// the kind of object it addresses, how "taskName" is traced, whether the
// task's lock is held, how the caller's error text arrives, and how the
// returns are traced. The work and both trace steps are callables, so each
// export writes only what is its own; every form is in the one list below.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include <qzstatus/statusCodes.h>
#include <qzstatus/statusSources.h>

#include "hostFunctions.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "source/qzoxkai/frame/taskNameTrace.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "utilities/caseInsensitive.h"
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
inline constexpr const char* kFrameSource = nStatusSource::kFrame;

// --- The objects ---
//
// The object an export addresses is a policy of its form (tFrameForm::object),
// looked up by the frame before the work. The object argument of runFrame
// says which instance of the kind it is (which table of sessions, which kind
// of name); each kind gives the frame its lookup, the error of a stale or
// unknown object, its lock (or none) and what is traced first:
//   - kTask, the task or a callable giving it: looked up as its lock object,
//     whose failure is the framework's error (or kErrorInvalidTask,
//     tTaskMutexLock.h); the task's lock when the form holds it; "taskName"
//     as the form says.
//   - kToken, tToken<Sessions>{token}: Sessions::lookUp, under the table's
//     lock (Sessions::lock, held to the end of the work), gives the table's
//     error for a stale or unknown token; the token traced under
//     Sessions::kTracedName when the table has one.
//   - kNamed, tNamedObject<Names>{session, name, ...}: the checks (a null
//     output, another identifier), then Names::lookUp of the name qualified
//     with the caller's configuration session, whose failure is
//     the framework's error (a session pointer that names no session) or
//     the names' own (an unknown name); no lock; the name traced under its
//     label when it has one.
//   - kNone, kNoObject: nothing looked up, held or traced.
//
// The work of a task or of nothing is `work(status)`; of a token session
// `work(status, session)` (Sessions::tObject&), of a named object
// `work(status, object)` (const Names::tObject&). A later kind of session or
// name is an instance (a lookup policy), never a second frame.
enum class tObjectKind : uint8_t { kTask, kToken, kNamed, kNone };

// The object argument of a form that addresses nothing.
struct tNoObject {};
inline constexpr tNoObject kNoObject{};

// A session a token stands for. `Sessions`, the kind's instance, is one
// table of sessions:
//   using tObject = ...;        the session; the work gets it by reference
//   using tLock = ...;          held from the lookup to the end of the work
//   static tLock lock();
//   static tObject* lookUp(uint32_t token, tStatus2& status);
//                               the session, or null with the error of a
//                               stale or unknown token in the status
//   or static tObject* lookUp(uint32_t token, tLock& lock, tStatus2& status);
//                               the same, leaving in the lock what ends
//                               with it (a read operation opened for the call)
//   static constexpr bool kNullTokenIsNoCall;
//                               token 0 ends the call at once, nothing done
//   static constexpr const char* kTracedName;
//                               the token's traced name (null: not traced)
template <class Sessions>
struct tToken {
  uint32_t token = 0;
};

// What the frame refuses before it looks a named object up, in this order:
// a null output (kErrorNullOutput), then an identifier other than the
// export's own (kErrorAttributeClassMismatch), each at its line of the
// object's source. Neither the work nor the work's not-found step runs.
// The lines of a qualified name's three strings (tNameChecks::qualifyLines).
struct tQualifyLines {
  uint32_t session = 0;
  uint32_t name = 0;
  uint32_t combined = 0;
};

struct tNameChecks {
  bool checksOutput = false;
  const void* output = nullptr;
  uint32_t nullLine = 0;
  uint32_t ownAttributeID = 0;  // 0: any identifier passes
  uint32_t attributeID = 0;
  uint32_t attributeLine = 0;
  // Where the session's text, the name's text and the qualified name that
  // cannot be made are raised (of the export's source); 0: not given, the
  // strings made as they grow.
  tQualifyLines qualifyLines = {};
};

// The object name of a named-object export: the host's text in
// the system code page (one trailing NUL dropped, a null handle the empty
// name), white-space filtered by the framework, then qualified with the
// session: a name holding "::||::" anywhere stays as it is, any other gets
// the text the configuration-session manager gives for the session appended
// (none without a manager; kErrorInvalidSession for a pointer that names no
// session, from the framework).
// Defined beside the name qualification of the task utilities.
void readSessionQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified,
                              tStatus2& status);
// The same with each of its strings made first, at the lines given of `source`.
void readSessionQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified,
                              const tQualifyLines& lines, const char* source, tStatus2& status);

// The names of a configuration session as they are: the object is the
// qualified name, which the framework resolves.
//   using tObject = ...;    what the name resolves to; the work gets it
//   static void lookUp(void* session, LStrHandle* name, tObject& object, tStatus2& status);
//                           the object, or the error of a name refused
struct tSessionNames {
  using tObject = tCaseInsensitiveWString;
  static void lookUp(void* session, LStrHandle* name, tObject& qualified, tStatus2& status) {
    readSessionQualifiedName(session, name, qualified, status);
  }
  static void lookUp(void* session, LStrHandle* name, tObject& qualified, const tQualifyLines& lines,
                     const char* source, tStatus2& status) {
    readSessionQualifiedName(session, name, qualified, lines, source, status);
  }
};

// The same name trimmed of the six white-space characters at both ends in
// place of the framework's filter (the calibration information by name).
// Defined beside it.
void readTrimmedSessionQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified,
                                     tStatus2& status);
struct tTrimmedSessionNames {
  using tObject = tCaseInsensitiveWString;
  static void lookUp(void* session, LStrHandle* name, tObject& qualified, tStatus2& status) {
    readTrimmedSessionQualifiedName(session, name, qualified, status);
  }
};

// A name in the caller's configuration session, of the names `Names`.
template <class Names = tSessionNames>
struct tNamedObject {
  void* session = nullptr;            // the caller's opaque session, handed to the framework
  LStrHandle* name = nullptr;         // the caller's handle of the name (null: the empty name)
  const char* tracedName = nullptr;   // the name's traced label, first; null: not by the frame
  tNameChecks checks = {};
  const char* source = nullptr;       // what the checks and a failed lookup name; null: the call's source
};

// A work with what its outputs become when the frame's lookup of the object
// fails (a task that is not live, a stale token, a refused name): `work`
// runs on the object when it is there, `notFound(status)` in its place when
// it is not (not after a check of tNameChecks), before the returns are traced.
template <class Work, class NotFound>
struct tWorkOrNotFound {
  Work work;
  NotFound notFound;
};
template <class Work, class NotFound>
tWorkOrNotFound<Work, NotFound> workOrNotFound(Work&& work, NotFound&& notFound) {
  return {std::forward<Work>(work), std::forward<NotFound>(notFound)};
}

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
  kUnderLockBothTexts,  // the results, the text made for the trace, the caller's handle as it came in, the status
};

// `taskName`, `locking` and `textNamesTask` are the task kind's; a form of
// another kind has kNone for both (its lock is its kind's).
struct tFrameForm {
  tTaskNameTrace taskName = tTaskNameTrace::kLocked;
  tTaskLocking locking = tTaskLocking::kHeld;
  tCallerText callerText = tCallerText::kByAddress;
  tReturnsTrace returns = tReturnsTrace::kUnderLock;
  bool textNamesTask = true;  // whether the error text names the task
  tObjectKind object = tObjectKind::kTask;
};

// A form on an object other than a task: no "taskName", no task lock.
constexpr tFrameForm formOn(tObjectKind object, tCallerText callerText = tCallerText::kByAddress,
                            tReturnsTrace returns = tReturnsTrace::kUnderLock) {
  return {tTaskNameTrace::kNone, tTaskLocking::kNone, callerText, returns, true, object};
}

// The forms, one name for each (docs/architecture.md, "The export frame").
//
// On a task, "taskName" read under its lock and the lock held:
inline constexpr tFrameForm kTaskExportForm{};
// ... the error text not naming the task (a stored object's concerns):
inline constexpr tFrameForm kTaskExportUnnamedForm{.textNamesTask = false};
// ... the caller's own handle (the reads, the writes, the channel support):
inline constexpr tFrameForm kTaskExportHandleByValueForm{tTaskNameTrace::kLocked, tTaskLocking::kHeld,
                                                         tCallerText::kByValue};
// ... the same, the returns traced with the caller's handle as it came in
// (the power waveform reads: this call's text reaches the caller only after
// the lock is released):
inline constexpr tFrameForm kTaskExportHandleByValueCallersTextForm{
    tTaskNameTrace::kLocked, tTaskLocking::kHeld, tCallerText::kByValue, tReturnsTrace::kUnderLockCallersText};
// ... the returns traced with the caller's handle as it came in (event
// registration, the desired values, the channels to read):
inline constexpr tFrameForm kTaskExportCallersTextForm{tTaskNameTrace::kLocked, tTaskLocking::kHeld,
                                                       tCallerText::kByAddress, tReturnsTrace::kUnderLockCallersText};
// ... the channel creation's task, found or made on the fly, traced even when empty:
inline constexpr tFrameForm kChannelCreationForm{tTaskNameTrace::kAlways, tTaskLocking::kHeld,
                                                 tCallerText::kByValue};
// ... without error text, the results and the status traced under the lock:
inline constexpr tFrameForm kStateQueryForm{tTaskNameTrace::kLocked, tTaskLocking::kHeld, tCallerText::kNone,
                                            tReturnsTrace::kResultsUnderLock};
// On a task under its lock, no "taskName" (the task's name, the single values):
inline constexpr tFrameForm kTaskExportNoNameTraceForm{tTaskNameTrace::kNone, tTaskLocking::kHeld,
                                                    tCallerText::kByAddress, tReturnsTrace::kUnderLock};
// ... the returns the status alone:
inline constexpr tFrameForm kTaskExportStatusOnlyForm{tTaskNameTrace::kNone, tTaskLocking::kHeld,
                                                      tCallerText::kByAddress, tReturnsTrace::kStatusOnly};
// ... the caller's own handle, never traced (the read cores):
inline constexpr tFrameForm kReadCoreForm{tTaskNameTrace::kNone, tTaskLocking::kHeld, tCallerText::kByValue};
// On a task without its lock, "taskName" read without it (control, abort):
inline constexpr tFrameForm kUnlockedTaskExportForm{tTaskNameTrace::kUnlocked, tTaskLocking::kNone};
// On a task whose work takes the lock itself, "taskName" under the lock (the
// timing-source creators):
inline constexpr tFrameForm kTaskWorkLocksForm{tTaskNameTrace::kLocked, tTaskLocking::kNone};
// ... the error text not naming the task:
inline constexpr tFrameForm kTaskWorkLocksUnnamedForm{tTaskNameTrace::kLocked, tTaskLocking::kNone,
                                                      tCallerText::kByAddress, tReturnsTrace::kUnderLock, false};
// ... no "taskName" (the time exports):
inline constexpr tFrameForm kTaskWorkLocksNoNameTraceForm{tTaskNameTrace::kNone, tTaskLocking::kNone,
                                                       tCallerText::kByAddress, tReturnsTrace::kUnderLock};
// ... no "taskName", the returns traced with the caller's handle as it came in:
inline constexpr tFrameForm kTaskWorkLocksNoNameCallersTextForm{tTaskNameTrace::kNone, tTaskLocking::kNone,
                                                          tCallerText::kByAddress,
                                                          tReturnsTrace::kUnderLockCallersText};
// ... no "taskName", the returns the status alone (the debug sessions' refusal):
inline constexpr tFrameForm kTaskUnlockedStatusOnlyForm{tTaskNameTrace::kNone, tTaskLocking::kNone,
                                                        tCallerText::kByAddress, tReturnsTrace::kStatusOnly};
// ... no error text either (the host's abort procedure, which holds a reference):
inline constexpr tFrameForm kHostAbortForm{tTaskNameTrace::kNone, tTaskLocking::kNone, tCallerText::kNone,
                                           tReturnsTrace::kStatusOnly};
// ... "taskName" under the lock, the returns after the core that writes the caller's text:
inline constexpr tFrameForm kCoreReadExportForm{tTaskNameTrace::kLocked, tTaskLocking::kNone, tCallerText::kNone,
                                                tReturnsTrace::kAfterRelease};
// On nothing, the text naming the task the host string names:
inline constexpr tFrameForm kTasklessExportForm = formOn(tObjectKind::kNone);
// ... the caller's own handle (the device services: routes, switches, network
// devices, untraced the meta-routing sessions, TEDS, the analog power-up
// states, chassis synchronisation, the calibration exports):
inline constexpr tFrameForm kTasklessHandleByValueForm = formOn(tObjectKind::kNone, tCallerText::kByValue);
// ... the returns traced with the caller's handle as it came in (the digital
// power-up states, whose error text arrives by address):
inline constexpr tFrameForm kTasklessCallersTextForm = formOn(tObjectKind::kNone, tCallerText::kByAddress,
                                                              tReturnsTrace::kUnderLockCallersText);
// ... without error text, the returns traced after the work with the caller's handle (the list exports):
inline constexpr tFrameForm kListExportForm = formOn(tObjectKind::kNone, tCallerText::kNone,
                                                     tReturnsTrace::kAfterRelease);
// ... without error text, the results and the status traced after the work (the store's lists):
inline constexpr tFrameForm kTasklessResultsForm = formOn(tObjectKind::kNone, tCallerText::kNone,
                                                          tReturnsTrace::kResultsUnderLock);
// ... without error text, the returns the status alone (the in-place lists, a new error report):
inline constexpr tFrameForm kTasklessStatusOnlyForm = formOn(tObjectKind::kNone, tCallerText::kNone,
                                                             tReturnsTrace::kStatusOnly);
// On a session by its token, the returns the status alone (an error report's end):
inline constexpr tFrameForm kTokenSessionForm = formOn(tObjectKind::kToken, tCallerText::kByAddress,
                                                       tReturnsTrace::kStatusOnly);
// ... without error text (an error report's items):
inline constexpr tFrameForm kTokenSessionWithoutTextForm = formOn(tObjectKind::kToken, tCallerText::kNone,
                                                                  tReturnsTrace::kStatusOnly);
// On a name in the caller's configuration session (the capabilities accessors):
inline constexpr tFrameForm kNamedObjectExportForm = formOn(tObjectKind::kNamed);
// ... the returns the status alone (get2307, get2308):
inline constexpr tFrameForm kNamedObjectStatusOnlyForm = formOn(tObjectKind::kNamed, tCallerText::kByAddress,
                                                                tReturnsTrace::kStatusOnly);

// On nothing, the caller's own handle (the calibration exports; the text made
// for the trace is kTasklessHandleByValueForm), the returns traced with the
// caller's handle as it came in:
inline constexpr tFrameForm kCalibrationCallersTextForm = formOn(tObjectKind::kNone, tCallerText::kByValue,
                                                                 tReturnsTrace::kUnderLockCallersText);
// ... the returns without an error-text descriptor:
inline constexpr tFrameForm kCalibrationNoTextTraceForm = formOn(tObjectKind::kNone, tCallerText::kByValue,
                                                                 tReturnsTrace::kResultsUnderLock);
// ... the returns traced with the text made for the trace, then the caller's
// handle as it came in (a procedure's update value):
inline constexpr tFrameForm kCalibrationBothTextsForm = formOn(tObjectKind::kNone, tCallerText::kByValue,
                                                               tReturnsTrace::kUnderLockBothTexts);
// On a name, the returns traced with the caller's handle as it came in (the
// calibration dates and temperature):
inline constexpr tFrameForm kNamedObjectCallersTextForm = formOn(tObjectKind::kNamed, tCallerText::kByAddress,
                                                                 tReturnsTrace::kUnderLockCallersText);

// What a call gives the frame besides its object and its callables.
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

// The kind an object argument is of: a task unless it is one of the others.
template <class Object>
struct tKindOf {
  static constexpr tObjectKind kind = tObjectKind::kTask;
};
template <>
struct tKindOf<tNoObject> {
  static constexpr tObjectKind kind = tObjectKind::kNone;
};
template <class Sessions>
struct tKindOf<tToken<Sessions>> {
  static constexpr tObjectKind kind = tObjectKind::kToken;
};
template <class Names>
struct tKindOf<tNamedObject<Names>> {
  static constexpr tObjectKind kind = tObjectKind::kNamed;
};

// Whether the checks of a named object pass; the first that fails is raised.
bool passNameChecks(const tNameChecks& checks, tStatus2& status, const char* source);
// A token table's lookup that gave neither a session nor an error.
void raiseNoSession(tStatus2& status);

// What the frame holds of the object from its lookup to the end of the work:
// found(status) when the work runs on it, notFound(status) when its lookup
// failed, and run(work, status) the work on it. The task and nothing:
template <tFrameForm Form, class Object>
class tObjectHold {
 public:
  tObjectHold(const Object&, const nQZMSAI100::tTask* task, tStatus2& status, const char*) : _lock(task, status) {}
  bool found(const tStatus2& status) const { return status.isNotFatal(); }
  bool notFound(const tStatus2& status) const { return status.isFatal(); }
  template <class Work>
  void run(Work& work, tStatus2& status) {
    work(status);
  }

 private:
  tFrameLock<Form.locking> _lock;
};

// A session by its token, under its table's lock.
template <tFrameForm Form, class Sessions>
class tObjectHold<Form, tToken<Sessions>> {
 public:
  tObjectHold(const tToken<Sessions>& key, const nQZMSAI100::tTask*, tStatus2& status, const char* source) {
    try {
      _lock.emplace(Sessions::lock());
      if constexpr (requires(typename Sessions::tLock& lock, tStatus2& s) { Sessions::lookUp(0u, lock, s); })
        _session = Sessions::lookUp(key.token, *_lock, status);
      else
        _session = Sessions::lookUp(key.token, status);
    } catch (...) {
      _session = nullptr;
      raiseCurrentException(status, source, QZ_OWN_LINE);
    }
    if (!_session && status.isNotFatal()) raiseNoSession(status);
  }
  bool found(const tStatus2&) const { return _session != nullptr; }
  bool notFound(const tStatus2&) const { return _session == nullptr; }
  template <class Work>
  void run(Work& work, tStatus2& status) {
    work(status, *_session);
  }

 private:
  std::optional<typename Sessions::tLock> _lock;
  typename Sessions::tObject* _session = nullptr;
};

// A name, checked and then looked up; no lock.
template <tFrameForm Form, class Names>
class tObjectHold<Form, tNamedObject<Names>> {
 public:
  tObjectHold(const tNamedObject<Names>& key, const nQZMSAI100::tTask*, tStatus2& status, const char* callSource) {
    const char* source = key.source ? key.source : callSource;
    if (!passNameChecks(key.checks, status, source)) return;
    try {
      if constexpr (requires { Names::lookUp(key.session, key.name, _object, key.checks.qualifyLines, source, status); }) {
        if (key.checks.qualifyLines.name)
          Names::lookUp(key.session, key.name, _object, key.checks.qualifyLines, source, status);
        else
          Names::lookUp(key.session, key.name, _object, status);
      } else {
        Names::lookUp(key.session, key.name, _object, status);
      }
    } catch (...) {
      raiseCurrentException(status, source, QZ_OWN_LINE);
    }
    _state = status.isNotFatal() ? kFound : kNotFound;
  }
  bool found(const tStatus2&) const { return _state == kFound; }
  bool notFound(const tStatus2&) const { return _state == kNotFound; }
  template <class Work>
  void run(Work& work, tStatus2& status) {
    work(status, std::as_const(_object));
  }

 private:
  enum tState : uint8_t { kRefused, kNotFound, kFound };
  typename Names::tObject _object{};
  tState _state = kRefused;
};

// What is traced first in place of "taskName": for a task as the form says,
// a token under its table's name, a name under its label, for nothing nothing.
template <tFrameForm Form, class Object>
void traceObject(tTraceCall& trace, const Object&, const nQZMSAI100::tTask* task) {
  traceTaskName<Form.taskName>(trace, task);
}
template <tFrameForm Form>
void traceObject(tTraceCall&, const tNoObject&, const nQZMSAI100::tTask*) {}
template <tFrameForm Form, class Sessions>
void traceObject(tTraceCall& trace, const tToken<Sessions>& key, const nQZMSAI100::tTask*) {
  if constexpr (Sessions::kTracedName != nullptr) trace.params.scalar(Sessions::kTracedName, key.token, kTraceU32);
}
template <tFrameForm Form, class Names>
void traceObject(tTraceCall& trace, const tNamedObject<Names>& key, const nQZMSAI100::tTask*) {
  if (key.tracedName) trace.params.text(key.tracedName, key.name ? *key.name : nullptr);
}

// Whether the object ends the call at once (a null token where the table says so).
template <class Object>
bool endsAtOnce(const Object&) {
  return false;
}
template <class Sessions>
bool endsAtOnce(const tToken<Sessions>& key) {
  return Sessions::kNullTokenIsNoCall && key.token == 0;
}

// The work and what runs in its place when the object was not found.
template <class Work>
struct tWorkParts {
  static Work& work(Work& w) { return w; }
  static constexpr bool kHasNotFound = false;
};
template <class Work, class NotFound>
struct tWorkParts<tWorkOrNotFound<Work, NotFound>> {
  static auto& work(tWorkOrNotFound<Work, NotFound>& w) { return w.work; }
  static constexpr bool kHasNotFound = true;
};

}  // namespace detail

// Runs `work` as the work of an export of form `Form`; see the top of this
// file. `object` is the object the export addresses, of the form's kind: its
// task (null for none) or a callable that looks it up, a tToken, a
// tNamedObject, or kNoObject. `work` may be a tWorkOrNotFound. `earlyEnd()`
// runs after the parameters are traced; when it says so (or the object is a
// null token its table takes for no call), the call returns 0 with nothing
// else done.
template <tFrameForm Form, class Object, class TraceParams, class Work, class TraceResults = tTraceNothing,
          class EarlyEnd = tNoEarlyEnd>
int32_t runFrame(const tFrameCall& call, Object&& object, TraceParams&& traceParams, Work&& work,
                 TraceResults&& traceResults = {}, EarlyEnd&& earlyEnd = {}) noexcept {
  using tObject = std::remove_cvref_t<Object>;
  using tParts = detail::tWorkParts<std::remove_reference_t<Work>>;
  constexpr bool kOnTask = Form.object == tObjectKind::kTask;
  static_assert(detail::tKindOf<tObject>::kind == Form.object, "the object is not of the form's kind");
  static_assert(kOnTask || (Form.taskName == tTaskNameTrace::kNone && Form.locking == tTaskLocking::kNone),
                "only a form on a task traces its name or holds its lock");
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
    if constexpr (kOnTask) frameTask = detail::taskOf(object);
    if (trace.on()) {
      detail::traceObject<Form>(trace, object, frameTask);
      traceParams(trace.params);
      trace.endParams();
    }
    progress.paramsEnded = true;
    if (earlyEnd() || detail::endsAtOnce(object)) return 0;
    {
      const nQZMSAI100::tTask* textTask = Form.textNamesTask ? frameTask : nullptr;
      tStatusWatcher watcher(status, textTask, call.taskName, callerText);
      bool textedWarning = false;
      {
        detail::tObjectHold<Form, tObject> hold(object, frameTask, status, call.source);
        if (hold.found(status)) {
          try {
            hold.run(tParts::work(work), status);
          } catch (...) {
            detail::raiseCurrentException(status, call.source, QZ_OWN_LINE);
          }
        } else if constexpr (tParts::kHasNotFound) {
          if (hold.notFound(status)) {
            try {
              work.notFound(status);
            } catch (...) {
              detail::raiseCurrentException(status, call.source, QZ_OWN_LINE);
            }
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
        if constexpr (Form.returns == tReturnsTrace::kUnderLockBothTexts) {
          if (trace.on()) {
            traceResults(trace.results);
            if (status.isFatal()) reportStatusToHost(status, textTask, nullptr, &progress.tracedErrorText);
            trace.results.text(kTracedErrorTextName, progress.tracedErrorText);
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
    detail::raiseCurrentException(status, source, QZ_OWN_LINE);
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
      kNoObject, traceParams, work, traceResults);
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
