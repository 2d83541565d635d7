// The task exports written by hand: adding channels, destruction and the
// host's refnum procedures, control and abort, waits, the done test and the
// device operations; the creators are rows of codegen/taskCreation.tsv. The
// abort paths take no task lock (a blocked holder must not keep an abort
// out); the waits hold it for their whole duration. The conversions the rows
// and these exports share are here too (oxktaskArguments.h).
#include <new>
#include <string>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyx/taskApi.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"
#include "source/qzoxkai/tasks/taskStops.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "utilities/allocationOutcome.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = nStatusSource::kOxktask;
// Fills in the component and source, so a raising site names only the status and the code.
// raiseTaskError below is the counterpart for callers that supply their own line.
#define RAISE(status, code) (status).setCode((code), kComponent, kSource, QZ_OWN_LINE)
// The line a failed lookup of a refnum's task names.
constexpr uint32_t kRefnumLookupLine = 1792;

}  // namespace

// The conversion writes into `out`, and the filter then edits that same string in place through
// out.str(). There is no status check between the two steps: a failed conversion travels on in
// `status`, and callers test it there.
void filteredName(LStrHandle handle, tCaseInsensitiveWString& out, tStatus2& status) {
  hostStringToWideString(handle, out, status);
  nQZMSAI100::filterWhiteSpaceW(out.str(), status);
}

void trimmedName(LStrHandle handle, tCaseInsensitiveWString& out, tStatus2& status) {
  hostStringToWideString(handle, out, status);
  trimWideStringWithStatus(out, status);
}

// For callers that want only the names: the filtered text lives in a local and is gone on return.
// Use the other overload to keep the text or to supply the string yourself.
void filteredNames(LStrHandle handle, tNameVector& out, tStatus2& status) {
  tCaseInsensitiveWString text;
  filteredNames(handle, text, out, status);
}

// Filtering has to come before the split, because the names are cut from the filtered text. On
// return `text` still holds that filtered list and `out` the names parsed from it.
void filteredNames(LStrHandle handle, tCaseInsensitiveWString& text, tNameVector& out, tStatus2& status) {
  filteredName(handle, text, status);
  nQZMSAI100::parseColonSyntaxStringToVectorW(text.str(), out, status);
}

void hostNames(LStrArrayHandle handle, tNameVector& out, tStatus2& status) {
  // The result of push_back is handed back to eachHostString, so that a vector that cannot grow
  // ends as an error in `status` instead of a silently shortened list. The strings are moved, not
  // copied, into the vector.
  eachHostString(reinterpret_cast<tHostStringArrayHandle>(handle), status,
                 [&](std::u16string&& name) { return out.push_back(std::move(name)); });
}

void hostI32Values(UHandle handle, tI32Vector& out, tStatus2& status) {
  // The host's elements are unsigned and the framework's signed; the cast keeps the bit pattern,
  // so 0xFFFFFFFF arrives as -1. As in hostNames, push_back's result goes back to the iteration to
  // report a failed growth.
  eachHostArrayElement<uint32_t>(handle, status, [&](uint32_t value) { return out.push_back(int32_t(value)); });
}

void storeLocation(const uint32_t* hostContext, tCaseInsensitiveWString& location, tStatus2& status) {
  // A local copy, because the lookup takes a pointer to a modifiable reference while the host's
  // context is const here. A null context is thus looked up as reference 0 and not as a null
  // pointer.
  uint32_t reference = hostContext ? *hostContext : 0;
  getTargetStorageURLWithStatus(&reference, nullptr, location, status);
}

void reportWarning(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle name, LStrHandle* errorText) {
  // Acts on warnings alone: neither success nor an error is reported from here, so a caller whose
  // frame already reports errors does not get the text twice.
  if (status.isWarning()) reportStatusToHost(status, task, name, errorText);
}

// Takes the line as an argument so that the status can name a fixed place, whatever the position
// of the caller. VyrDestroyTask110 passes kRefnumLookupLine, for example, and its failed lookup is
// reported at 1792.
void raiseTaskError(tStatus2& status, int32_t code, uint32_t line) {
  status.setCode(code, kComponent, kSource, line);
}

namespace {

using nQZMSAI100::tTask;
using tWide = tCaseInsensitiveWString;

// A cast and nothing more: it does not establish that the handle belongs to a live task. That is
// left to the export frames, tTaskLockReference and the framework.
tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// --- Control ---

const char* controlLabel(uint32_t action) {
  // The position in the table is the action number, from 0 for Start to 6 for Abort, so the order
  // must not change. Numbers from 7 up get an empty label, including 7, which isCleanupAction
  // accepts as an action.
  static const char* const labels[] = {"Start", "Stop", "Verify", "Commit", "Reserve", "Unreserve", "Abort"};
  return action < 7 ? labels[action] : "";
}

// Stop, Unreserve and 7: the actions that still run after an incoming error
// and after which pending host events are flushed.
bool isCleanupAction(uint32_t action) { return action != 3 && ((action - 1) & ~6u) == 0; }

// The length is measured here, so `label` must be a terminated string and not null. The empty
// label of an unknown action gives length 0.
void traceLabel(tTraceDescriptors& p, const char* name, const char* label) {
  p.text(name, label, int32_t(std::char_traits<char>::length(label)));
}

// Runs one control action without the task lock, then flushes host events for the clean-up
// actions. Abort (6) is refused before anything else happens: VyrControl1620 sends it to mapiAbort
// before coming here, while VyrControl passes it on and so returns kErrorItemNotSupported.
void controlTask(const tTask* flushTask, tTask* task, uint32_t action, int32_t incomingStatus, tStatus2& status) {
  if (action == 6) {
    RAISE(status, kErrorItemNotSupported);
    return;
  }
  // isCleanupAction accepts 1, 5 and 7: subtracting 1 gives 0, 4 and 6, which have no bit outside
  // the mask 6. Action 3 gives 2 and would pass too, hence its explicit exclusion; action 0 wraps
  // to 0xFFFFFFFF and fails. So with an incoming status of -1, Start returns here untouched while
  // Stop goes on. Positive values are warnings and hold nothing back.
  if (incomingStatus < 0 && !isCleanupAction(action)) return;
  // An error already in `status` stops the clean-up actions as well, unlike one in
  // `incomingStatus`. Returning before noteTaskStop also means that an action which is not carried
  // out leaves no stop noted.
  if (status.isFatal()) return;
  uint32_t flush = 1;
  // Writes waiting for the task lock meanwhile end with the run the action
  // ends, rather than start the task again.
  if (isCleanupAction(action)) noteTaskStop(task);
  // The stop has to be noted before this call: a write waiting for the lock may get it as soon as
  // the run ends, and must find the stop already there. `flush` goes in as 1 and is tested again
  // afterwards, so a 0 left in it suppresses the flush.
  nQZMSAI100::MAPIControl130(task, action, flush, status);
  // No task lock, not even for the flush: a call on another thread that
  // holds it (a write that started the task again and waits for space
  // without a time limit) must not keep the action from returning. The
  // reference keeps the task's storage while the host flushes, as in the
  // abort paths.
  if (!flush || !isCleanupAction(action) || !hostSupportsEvents()) return;
  // Taken only after the action, and held until the function returns, so that it covers the flush
  // below. Without a reference that holds there is no flush.
  tTaskLockReference reference(task, status);
  if (reference.holds()) flushPendingEventsWithStatus(flushTask, status);
}

// The abort without the lock: the reference to the lock object keeps the
// task's storage alive while it is aborted, whoever holds the lock.
template <class Abort>
void abortSequence(tTask* task, tStatus2& status, Abort abort) {
  {
    // The abort is called only if the reference holds; otherwise the task is not touched here and
    // `status` tells what the reference reported. Taking the lock instead would make the abort
    // wait for the very call it is meant to end.
    tTaskLockReference reference(task, status);
    if (reference.holds()) abort(status);
  }
  if (hostSupportsEvents()) flushPendingEventsWithStatus(task, status);
}

// The abort through the framework's entry point, shared by VyrAbort and action 6 of
// VyrControl1620. The host's abort button uses the same sequence but calls the task's own abort.
void mapiAbort(tTask* task, tStatus2& status) {
  abortSequence(task, status, [task](tStatus2& s) { nQZMSAI100::MAPIAbort(task, s); });
}

const char* timestampLabel(int32_t event) {
  return nQZVYXA100::enumerationName(nQZVYXA100::kTimestampEventNames, event);
}

template <class Device>
int32_t deviceExport(const char* tracedName, LStrHandle deviceID, LStrHandle* errorText, Device device) {
  // The frame gets no task, since a device operation has none. The trace shows the host's string
  // as given, while the operation receives the filtered name.
  return runExport(
      tracedName, nullptr, errorText, [&](tTraceDescriptors& p) { p.text("deviceID", deviceID); },
      [&](tStatus2& status) {
        tWide name;
        filteredName(deviceID, name, status);
        // Called even after a failed conversion; `status` carries that error into the device
        // operation.
        device(name.str(), status);
      });
}

// The string exports: untraced, under the task's lock; the framework's text
// reaches the caller's handle only when the save succeeded. The INI form
// asks the framework only while no error is pending; the other form asks
// in any case (the framework does nothing with an error).
int32_t saveTaskToText(uint32_t* applicationReference, tTask* task, LStrHandle name, uint32_t fileFormat,
                       LStrHandle* text, LStrHandle* errorText, bool iniForm) {
  return runTaskExportUnnamed(nullptr, task, errorText, tTraceNothing{}, [&](tStatus2& status) {
    // Tested before any conversion, so a call that has nowhere to put the text does no work in the
    // framework.
    if (!text) {
      RAISE(status, kErrorNullOutput);
      return;
    }
    tWide saveAs, location;
    filteredName(name, saveAs, status);
    storeLocation(applicationReference, location, status);
    const nQZMSAI100::tURL store(location.str());
    std::u16string rendered;
    // The caller's number goes to the framework as given. VyrSaveTaskToIniString always supplies
    // kFileFormatINI together with iniForm, so in that form the two agree.
    const auto format = nQZMSAI100::tURL::tFileFormat(fileFormat);
    if (iniForm) {
      if (status.isNotFatal())
        nQZMSAI100::MAPISaveTaskToUTF8INIString(store, task, saveAs.str(), format, rendered, status);
    } else {
      nQZMSAI100::MAPISaveTaskToString(store, task, saveAs.str(), format, rendered, status);
    }
    if (status.isNotFatal()) wideStringToHostString(rendered, *text, status);
  });
}

// The BLOb tests: the name converted without a filter; the answer, 0 after
// an error, stored when the caller gave somewhere to store it.
using tPresenceTest = void (*)(const nQZMSAI100::tWideString&, uint32_t&, tStatus2&);
int32_t assistantDataPresent(tPresenceTest test, LStrHandle name, uint32_t* present, LStrHandle* errorText) {
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tWide text;
    hostStringToWideString(name, text, status);
    // Starts at 0 so that a test which leaves it alone reads as "not present". A null `present` is
    // accepted: the test still runs and its errors are still reported.
    uint32_t answer = 0;
    test(text.str(), answer, status);
    if (present) *present = status.isFatal() ? 0 : answer;
  });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrAddChannelsToTask(VyrTaskHandle task, LStrHandle channels, LStrHandle* errorText) {
  // Adding channels changes the task, so it runs under the task lock and waits for a call on
  // another thread that holds it.
  return runTaskExport(
      "VyrAddChannelsToTask", asTask(task), errorText, [&](tTraceDescriptors& p) { p.text("channels", channels); },
      [&](tStatus2& status) {
        tWide list;
        filteredName(channels, list, status);
        nQZMSAI100::MAPIAddChannelsToTask(asTask(task), list.str(), status);
      });
}

// --- Destruction and the host's refnum procedures ---

QZOXKAI_API int32_t VyrDestroyTask(VyrTaskHandle task, LStrHandle* errorText) {
  // The frame is given no task, because the pointer does not outlive a successful destroy and
  // nothing after the body may use it. destroyTaskAndItsRefnum also clears the refnum the task was
  // registered under, if there is one.
  return runExport("VyrDestroyTask", nullptr, errorText, tTraceNothing{},
                   [&](tStatus2& status) { destroyTaskAndItsRefnum(asTask(task), status); });
}

// Looks the refnum up twice: once for the trace, where a failure only changes the name shown, and
// once in the body, where it becomes an error.
QZOXKAI_API int32_t VyrDestroyTask110(RefnumCookie refnum, LStrHandle* errorText) {
  return runExport(
      "VyrDestroyTask110", nullptr, errorText,
      [&](tTraceDescriptors& p) {
        // "_invalidTask" for a refnum without a task or one the host cannot look up.
        void* session = nullptr;
        if (UDCookieToSesn(refnum, &session) < 0) session = nullptr;
        detail::traceTaskNameAlways(p, static_cast<nQZMSAI100::tTask*>(session));
      },
      [&](tStatus2& status) {
        void* session = nullptr;
        if (UDCookieToSesn(refnum, &session) < 0) raiseTaskError(status, kErrorRefnumUnregistration, kRefnumLookupLine);
        // A refnum that the host knows but that has no session is no error: the export succeeds
        // without doing anything.
        if (status.isFatal() || !session) return;
        // The framework checks the session against the live tasks.
        tTaskRegistrationCallback callback(refnum, kRegisterWithCleanup);
        // The registrar lets the framework take the refnum out of the host's table as part of the
        // destroy. It lives on the stack, which suffices because the framework uses it only during
        // this call.
        nQZMSAI100::MAPIDestroyTask(static_cast<nQZMSAI100::tTask*>(session), &callback, status);
        // Done whatever the outcome of the destroy. The task may be gone by now, so the pointer
        // can serve only as a key here and must not be dereferenced.
        forgetTaskRefnum(static_cast<nQZMSAI100::tTask*>(session));
      });
}

// One export with two kinds of result: with a channel list, *sessionID is a task created for it;
// without one, it is the configuration session of the store. Either pointer is returned as a
// 64-bit integer, and 0 means that none was obtained.
QZOXKAI_API int32_t VyrAutoCreateSessionWithOXKContext(LStrHandle* channelList, uint64_t* sessionID,
                                                       uint32_t* oxkAppRef) {
  return runExport(
      "VyrAutoCreateSessionWithOXKContext", nullptr, nullptr,
      [&](tTraceDescriptors& p) {
        p.text("channelList", channelList ? *channelList : nullptr);
        p.scalar("oxkAppRef", reinterpret_cast<uint64_t>(oxkAppRef), kTraceReference);
      },
      [&](tStatus2& status) {
        // Refused before anything is created, since a new task whose identifier cannot be returned
        // would be out of the caller's reach.
        if (!sessionID) {
          RAISE(status, kErrorNullOutput);
          return;
        }
        tWide list, location;
        // Both branches need the store, so it is looked up before they part. A null oxkAppRef
        // gives the location of application reference 0.
        storeLocation(oxkAppRef, location, status);
        if (!channelList) {
          // No channel list: the configuration session of the store.
          nQZMSAI100::tConfigSessionManager* manager = nQZMSAI100::tConfigSessionManager::getInstance(status);
          nQZMSAI100::tConfigSession* session = nullptr;
          // `session` stays null when the location lookup failed or there is no manager, so the
          // caller then receives 0 and not an old value.
          if (status.isNotFatal() && manager) manager->getSessionForURL(location.str(), session, status);
          *sessionID = reinterpret_cast<uint64_t>(session);
          return;
        }
        filteredName(*channelList, list, status);
        nQZMSAI100::tTask* task = nullptr;
        // The framework takes an incoming error separately from the status it reports in. This
        // export has no such input, so it passes a fresh status that says there is none.
        const tStatus2 noIncomingError;
        nQZMSAI100::MAPIAutoCreateTask(task, list.str(), 0, noIncomingError, nullptr, location.str(), status);
        *sessionID = reinterpret_cast<uint64_t>(task);
      },
      [&](tTraceDescriptors& r) {
        // The trace of results must repeat the null test, because the body returns with an error,
        // not by leaving the frame, when `sessionID` is null.
        if (sessionID) r.scalar("*sessionID", *sessionID, kTraceU32);
      });
}

// The same creation for application reference 0, which is what a null context stands for. It
// appears in the trace under the name of the export it calls.
QZOXKAI_API int32_t VyrAutoCreateTask(LStrHandle* channelList, uint64_t* sessionID) {
  return VyrAutoCreateSessionWithOXKContext(channelList, sessionID, nullptr);
}

QZOXKAI_API int32_t VyrAutoDestroyTask(VyrTaskHandle task) {
  // Runs without the task lock: a thread blocked in a wait holds that lock for the whole wait, and
  // the clean-up has to abort it rather than queue behind it.
  return runUnlockedTaskExport("VyrAutoDestroyTask", asTask(task), nullptr, tTraceNothing{},
                               [&](tStatus2& status) {
                                 {
                                   tStatus2 abortStatus;  // an abort failure does not keep the destroy out
                                   // The enclosing block releases this reference before the
                                   // destroy, as it would otherwise keep the task's storage alive
                                   // past it. The abort comes first so that a call still blocked
                                   // on the task can return.
                                   tTaskLockReference reference(asTask(task), abortStatus);
                                   if (reference.holds()) nQZMSAI100::MAPIAbort(asTask(task), abortStatus);
                                 }
                                 // The host detaches the refnum after its clean-up procedure.
                                 nQZMSAI100::MAPIDestroyTask(asTask(task), nullptr, status);
                                 // With no registrar passed to the destroy, the remembered refnum
                                 // has to be dropped separately. Left behind, it could be taken
                                 // for that of a later task at the same address.
                                 forgetTaskRefnum(asTask(task));
                               });
}

// --- Control and abort ---

QZOXKAI_API int32_t VyrControl(VyrTaskHandle task, uint32_t action, LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrControl", asTask(task), errorText,
      [&](tTraceDescriptors& p) { traceLabel(p, "controlMode", controlLabel(action)); },
      [&](tStatus2& status) {
        // This form has no incoming status, so 0 is passed and the test for an earlier error in
        // controlTask holds back no action.
        controlTask(asTask(task), asTask(task), action, 0, status);
      },
      tTraceNothing{}, kWarningStoppedBeforeDone);
}

QZOXKAI_API int32_t VyrControl1620(VyrTaskHandle task, uint32_t action, int32_t incomingStatus,
                                   LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrControl", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        traceLabel(p, "controlMode", controlLabel(action));
        p.scalar("incomingStatus", incomingStatus, kTraceI32);
      },
      [&](tStatus2& status) {
        // Abort is taken out before controlTask, which would refuse it. `incomingStatus` is not
        // consulted on this path, so an abort goes ahead after an earlier error too.
        if (action == 6)
          mapiAbort(asTask(task), status);
        else
          controlTask(asTask(task), asTask(task), action, incomingStatus, status);
      },
      tTraceNothing{}, kWarningStoppedBeforeDone);
}

// `action` only chooses the label in the trace; the task is aborted whatever its value. With
// action 0, for example, the trace says "Start" and the task is still aborted.
QZOXKAI_API int32_t VyrAbort(VyrTaskHandle task, uint32_t action, LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrAbort", asTask(task), errorText,
      [&](tTraceDescriptors& p) { traceLabel(p, "controlMode", controlLabel(action)); },
      [&](tStatus2& status) { mapiAbort(asTask(task), status); });
}

QZOXKAI_API int32_t VyrAbortTaskFromOXKAbortButton(uintptr_t taskArgument) {
  // The host passes the task as a plain integer. Until the reference in abortSequence holds, the
  // pointer may be carried around but not dereferenced.
  nQZMSAI100::tTask* task = reinterpret_cast<nQZMSAI100::tTask*>(taskArgument);
  return runFrame<kHostAbortForm>({.tracedName = "VyrAbortTaskFromOXKAbortButton", .source = kSource}, task,
                                  tTraceNothing{}, [&](tStatus2& status) {
                                    // The task's own abort only once the reference vouches for the task.
                                    abortSequence(task, status, [task](tStatus2& s) { task->abort(s); });
                                  });
}

// --- Waits, the done test and devices ---

QZOXKAI_API int32_t VyrWaitUntilDone(VyrTaskHandle task, double timeoutInSec, LStrHandle* errorText) {
  return runTaskExport(
      "VyrWaitUntilDone", asTask(task), errorText,
      [&](tTraceDescriptors& p) { p.scalar("timeoutInSec", timeoutInSec, kTraceF64); },
      [&](tStatus2& status) {
        // Declared before the wait so that it is still in place for the wait's whole duration. The
        // wait holds the task lock throughout, so only the abort paths, which do not take that
        // lock, can end it early.
        tOXKAbortRegistrar registrar;
        registrar.registerWithStatus(asTask(task), status);
        nQZMSAI100::MAPIWaitUntilDone(asTask(task), timeoutInSec, status);
      });
}

QZOXKAI_API int32_t VyrIsTaskDone(VyrTaskHandle task, int32_t incomingStatus, uint8_t* isDone,
                                  LStrHandle* errorText) {
  // Declared outside the body and started at 0, so the answer is "not done" if the framework does
  // not set it.
  uint32_t done = 0;
  // Polling takes no lock, so it can answer while another thread sits in VyrWaitUntilDone with the
  // lock held.
  return runUnlockedTaskExport(
      "VyrIsTaskDone", asTask(task), errorText,
      [&](tTraceDescriptors& p) { p.scalar("incomingStatus", incomingStatus, kTraceI32); },
      [&](tStatus2& status) {
        nQZMSAI100::MAPIIsTaskDone(asTask(task), incomingStatus, done, status);
        // Any non-zero answer becomes 1 for the host's 8-bit Boolean; a plain narrowing would turn
        // 256 into 0. A null `isDone` is no error: the result is neither stored nor traced.
        if (isDone) *isDone = done ? 1 : 0;
      },
      [&](tTraceDescriptors& r) {
        if (isDone) r.scalar("*isDoneValue", *isDone, kTraceBool8);
      });
}

QZOXKAI_API int32_t VyrWaitForNextSampleClock(VyrTaskHandle task, double timeoutInSec, uint8_t* isLate,
                                              LStrHandle* errorText) {
  uint32_t late = 0;
  return runTaskExport(
      "VyrWaitForNextSampleClock", asTask(task), errorText,
      [&](tTraceDescriptors& p) { p.scalar("timeoutInSec", timeoutInSec, kTraceF64); },
      [&](tStatus2& status) {
        // Under the lock, the framework has vouched for the task.
        if (status.isNotFatal() && !asTask(task)->getWaitForNextSampleClockExpert())
          asTask(task)->initializeWaitForNextSampleClockExperttInterface(status);
        // The expert is fetched again because the step above may just have created it. If there
        // still is none, no wait takes place and `late` keeps its 0.
        if (status.isNotFatal())
          if (auto* expert = asTask(task)->getWaitForNextSampleClockExpert()) expert->wait(timeoutInSec, late, status);
        if (isLate) *isLate = late ? 1 : 0;
      },
      [&](tTraceDescriptors& r) {
        if (isLate) r.scalar("*isLateValue", *isLate, kTraceBool8);
      });
}

QZOXKAI_API int32_t VyrWaitForValidTimestamp(VyrTaskHandle task, int32_t timestampEvent, double timeout,
                                             uint32_t* absoluteTime, LStrHandle* errorText) {
  // `time` and `words` live outside the body because the trace of results reads `words` after the
  // body has returned.
  nQZMSAI100::tSSTimeAbsolute time;
  uint32_t words[4] = {};
  return runTaskExport(
      "VyrWaitForValidTimestamp", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        traceLabel(p, "timestampEventStr", timestampLabel(timestampEvent));
        p.scalar("timeout", timeout, kTraceF64);
      },
      [&](tStatus2& status) {
        {
          // The inner block limits the registration to the wait: it is over before the time is
          // converted and handed out.
          tOXKAbortRegistrar registrar;
          registrar.registerWithStatus(asTask(task), status);
          nQZMSAI100::MAPIWaitForValidTimestamp(asTask(task), nQZMSAI100::tTimestampEvent(timestampEvent), timeout,
                                                time, status);
        }
        // Converted without looking at `status`, so the trace and the caller receive the four
        // words even when the wait failed.
        time.toWords(words);
        // The null test comes after the wait, so a caller without an output still waits and only
        // then gets the error. saveTaskToText, by contrast, refuses a null output first.
        if (absoluteTime)
          for (int i = 0; i < 4; ++i) absoluteTime[i] = words[i];
        else
          RAISE(status, kErrorNullOutput);
      },
      [&](tTraceDescriptors& r) {
        static const char* const names[] = {"absoluteTime.t1", "absoluteTime.t2", "absoluteTime.t3",
                                            "absoluteTime.t4"};
        for (int i = 0; i < 4; ++i) r.scalar(names[i], words[i], kTraceI32);
      });
}

QZOXKAI_API int32_t VyrTestLastQueriedAttribute(VyrTaskHandle task, uint32_t* attribute) {
  return runTaskExport(nullptr, asTask(task), nullptr, tTraceNothing{}, [&](tStatus2& status) {
    uint32_t identifier = 0;
    nQZMSAI100::MAPITestLastQueriedAttribute(asTask(task), identifier, status);
    // The caller's value is written only on success and stays as it was after an error. A null
    // `attribute` is reported only when the query itself succeeded, so it does not hide an earlier
    // error.
    if (status.isNotFatal()) {
      if (attribute)
        *attribute = identifier;
      else
        QZ_SET_STATUS(status, kErrorNullOutput);
    }
  });
}

QZOXKAI_API int32_t VyrTestClearLastQueriedAttribute(VyrTaskHandle task) {
  return runUnlockedTaskExport("VyrTestClearLastQueriedAttribute", asTask(task), nullptr, tTraceNothing{},
                               [&](tStatus2& status) {
                                 nQZMSAI100::MAPITestClearLastQueriedAttribute(asTask(task), status);
                               });
}

QZOXKAI_API int32_t VyrDeviceReset(LStrHandle deviceID, LStrHandle* errorText) {
  return deviceExport("VyrDeviceReset", deviceID, errorText, [](const std::u16string& name, tStatus2& status) {
    nQZMSAI100::MAPIDeviceReset(name, status);
  });
}

QZOXKAI_API int32_t VyrDeviceSelfTest(LStrHandle deviceID, LStrHandle* errorText) {
  return deviceExport("VyrDeviceSelfTest", deviceID, errorText, [](const std::u16string& name, tStatus2& status) {
    nQZMSAI100::MAPIDeviceSelfTest(name, status);
  });
}

QZOXKAI_API int32_t VyrDeviceSelfTest110(LStrHandle deviceID, LStrHandle location, LStrHandle* errorText) {
  // Differs from VyrDeviceSelfTest in taking a location as well, filtered like the device name,
  // and in leaving no trace, as the frame gets no traced name.
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tWide name, where;
    filteredName(deviceID, name, status);
    filteredName(location, where, status);
    nQZMSAI100::MAPIDeviceSelfTest(name.str(), where.str(), status);
  });
}

// --- The configuration store: texts, copies and the assistant's data ---

QZOXKAI_API int32_t VyrSaveTaskToString(uint32_t* applicationReference, VyrTaskHandle task, LStrHandle name,
                                        uint32_t fileFormat, LStrHandle* text, LStrHandle* errorText) {
  return saveTaskToText(applicationReference, asTask(task), name, fileFormat, text, errorText, false);
}

QZOXKAI_API int32_t VyrSaveTaskToIniString(uint32_t* applicationReference, VyrTaskHandle task, LStrHandle name,
                                           LStrHandle* text, LStrHandle* errorText) {
  // The format is fixed to INI and the last argument selects the UTF-8 INI call of the framework;
  // VyrSaveTaskToString passes the caller's format and false.
  return saveTaskToText(applicationReference, asTask(task), name, nQZMSAI100::tURL::kFileFormatINI, text, errorText,
                        true);
}

QZOXKAI_API int32_t VyrCloneGlobalChannel(LStrHandle channel, LStrHandle copyName, LStrHandle readStore,
                                          LStrHandle writeStore, LStrHandle* errorText) {
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tWide names[4];
    // The order here is that of the framework's arguments: source channel, name of the copy, store
    // to read, store to write. Swapping the last two would exchange source and destination.
    LStrHandle given[4] = {channel, copyName, readStore, writeStore};
    for (int i = 0; i < 4; ++i) filteredName(given[i], names[i], status);
    // The loop above runs through all four strings even if one fails, so this test is what keeps a
    // copy from being made with an incomplete set of names.
    if (status.isNotFatal())
      nQZMSAI100::MAPICloneGlobalChannel(names[0].str(), names[1].str(), names[2].str(), names[3].str(), status);
  });
}

QZOXKAI_API int32_t VyrPersistedChannelBLObPresent(LStrHandle name, uint32_t* present, LStrHandle* errorText) {
  return assistantDataPresent(nQZMSAI100::persistedChannelAssistantBLObPresent, name, present, errorText);
}

QZOXKAI_API int32_t VyrPersistedTaskAssistantBLObPresent(LStrHandle name, uint32_t* present, LStrHandle* errorText) {
  return assistantDataPresent(nQZMSAI100::persistedTaskAssistantBLObPresent, name, present, errorText);
}

}  // extern "C"
