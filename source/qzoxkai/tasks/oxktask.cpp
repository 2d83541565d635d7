// The task exports: creation in every version, destruction and the host's
// refnum procedures, control and abort, waits, the done test and the device
// operations. Creators and the abort paths take no task lock (the task does
// not exist yet, or a blocked holder must not keep an abort out); the waits
// hold it for their whole duration.
#include <string>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyx/taskApi.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace detail {

void traceTaskNameUnlocked(tTraceDescriptors& params, const nQZMSAI100::tTask* task) {
  if (!task) {
    params.text("taskName", "_invalidTask", 12);
    return;
  }
  tStatus2 status;
  std::u16string wide;
  nQZMSAI100::tTaskSyncManager::getInstance().getTaskName(task, wide, status);
  std::string narrow;
  wideToMultiByteStringWithStatus(wide, narrow, 0, status);  // the system code page
  if (status.isNotFatal() && !narrow.empty()) params.text("taskName", narrow.data(), int32_t(narrow.size()));
}

}  // namespace detail

namespace {

using nQZMSAI100::tTask;
using tWide = tCaseInsensitiveWString;

constexpr const char* kSource = "oxktask";
#define RAISE(status, code) (status).setCode((code), kComponent, kSource, __LINE__)

tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

uint32_t modeOf(uint32_t autoCleanup) { return autoCleanup ? kRegisterWithCleanup : kRegisterWithoutCleanup; }

// A host string as the framework takes names: converted, then white-space filtered.
void filtered(LStrHandle handle, tWide& out, tStatus2& status) {
  hostStringToWideString(handle, out, status);
  nQZMSAI100::filterWhiteSpaceW(out.str(), status);
}

// The storage location of a host context (application reference 0 for a null pointer).
void locationOf(const uint32_t* hostContext, tWide& location, tStatus2& status) {
  uint32_t reference = hostContext ? *hostContext : 0;
  getTargetStorageURLWithStatus(&reference, nullptr, location, status);
}

// The frame of the creators: no lock; the error text names the new task's name.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runCreator(const char* tracedName, LStrHandle name, LStrHandle* errorText, TraceParams&& traceParams,
                   Work&& work, TraceResults&& traceResults = {}) {
  return runExport(tracedName, name, errorText, traceParams, work, traceResults);
}

// The error text for a warning too, as the assistant and configuration-text
// creators and the control exports give it.
void reportWarning(const tStatus2& status, const tTask* task, LStrHandle name, LStrHandle* errorText) {
  if (status.isWarning()) reportStatusToHost(status, task, name, errorText);
}

// The seven-argument creators (task to copy, channel list and a location).
enum class tLocationForm { kRemoteTarget, kHostContext };

template <class Create>
int32_t createWithLocation(const char* tracedName, bool traced, tLocationForm form, const uint32_t* hostContext,
                           uint64_t refObjPtr, LStrHandle newTaskName, LStrHandle taskToCopy, uint8_t autoCleanup,
                           LStrHandle channelList, LStrHandle remoteTarget, LStrHandle* errorText, Create create) {
  auto params = [&](tTraceDescriptors& p) {
    if (!traced) return;
    p.scalar(form == tLocationForm::kHostContext ? "taskRefObjPtr" : "refObjPtr", refObjPtr, kTraceReference);
    p.text("newTaskName", newTaskName);
    p.text("taskToCopy", taskToCopy);
    p.scalar("autoCleanup", autoCleanup, kTraceBool);
    p.text("channelList", channelList);
    if (form == tLocationForm::kRemoteTarget) p.text("remoteTarget", remoteTarget);
  };
  return runCreator(traced ? tracedName : nullptr, newTaskName, errorText, params, [&](tStatus2& status) {
    tWide name, channels, copy, location;
    filtered(newTaskName, name, status);
    filtered(channelList, channels, status);
    filtered(taskToCopy, copy, status);
    if (form == tLocationForm::kRemoteTarget)
      filtered(remoteTarget, location, status);
    else
      locationOf(hostContext, location, status);
    tTaskRegistrationCallback callback(refObjPtr, modeOf(autoCleanup));
    tTask* task = nullptr;
    create(task, name.str(), copy.str(), channels.str(), &callback, location.str(), status);
  });
}

void createPlain(tTask*& task, std::u16string& name, const std::u16string& copy, const std::u16string& channels,
                 nQZMSAI100::iTaskRegistrar* registrar, const std::u16string& location, tStatus2& status) {
  nQZMSAI100::MAPICreateTask(task, name, copy, channels, registrar, location, status);
}
void createDummy(tTask*& task, std::u16string& name, const std::u16string& copy, const std::u16string& channels,
                 nQZMSAI100::iTaskRegistrar* registrar, const std::u16string& location, tStatus2& status) {
  nQZMSAI100::MAPICreateDummyTask(task, name, copy, channels, registrar, location, status);
}

// --- Control ---

const char* controlLabel(uint32_t action) {
  static const char* const labels[] = {"Start", "Stop", "Verify", "Commit", "Reserve", "Unreserve", "Abort"};
  return action < 7 ? labels[action] : "";
}

// Stop, Unreserve and 7: the actions that still run after an incoming error
// and after which pending host events are flushed.
bool isCleanupAction(uint32_t action) { return action != 3 && ((action - 1) & ~6u) == 0; }

void traceLabel(tTraceDescriptors& p, const char* name, const char* label) {
  p.text(name, label, int32_t(std::char_traits<char>::length(label)));
}

// Drops the reference that getTaskMutex gave.
void dropReference(nQZMSAI100::tMutexWrapper* wrapper) {
  if (wrapper) wrapper->useCount.fetch_sub(1, std::memory_order_acq_rel);
}

void controlTask(const tTask* flushTask, tTask* task, uint32_t action, int32_t incomingStatus, tStatus2& status) {
  if (action == 6) {
    RAISE(status, kErrorItemNotSupported);
    return;
  }
  if (incomingStatus < 0 && !isCleanupAction(action)) return;
  if (status.isFatal()) return;
  uint32_t flush = 1;
  nQZMSAI100::MAPIControl130(task, action, flush, status);
  // The task lock only for a flush: every other action gets through while a
  // read or wait on another thread holds it. The actions that flush end a
  // blocked read or timestamp wait first, so that the lock comes free.
  if (!flush || !isCleanupAction(action) || !hostSupportsEvents()) return;
  tTaskMutexLock lock(task, status);
  if (lock.holds()) flushPendingEventsWithStatus(flushTask, status);
}

// The abort without the lock: the reference to the lock object keeps the
// task's storage alive while it is aborted, whoever holds the lock.
template <class Abort>
void abortSequence(tTask* task, tStatus2& status, Abort abort) {
  nQZMSAI100::tMutexWrapper* wrapper = nQZMSAI100::tTaskSyncManager::getInstance().getTaskMutex(task, status);
  if (status.isNotFatal() && wrapper) abort(status);
  dropReference(wrapper);
  if (hostSupportsEvents()) flushPendingEventsWithStatus(task, status);
}

void mapiAbort(tTask* task, tStatus2& status) {
  abortSequence(task, status, [task](tStatus2& s) { nQZMSAI100::MAPIAbort(task, s); });
}

const char* timestampLabel(int32_t event) {
  switch (event) {
    case 12490: return "ReferenceTrigger";
    case 12491: return "StartTrigger";
    case 14641: return "ArmStartTrigger";
    case 16130: return "FirstSample";
    default: return "";
  }
}

template <class Device>
int32_t deviceExport(const char* tracedName, LStrHandle deviceID, LStrHandle* errorText, Device device) {
  return runExport(
      tracedName, nullptr, errorText, [&](tTraceDescriptors& p) { p.text("deviceID", deviceID); },
      [&](tStatus2& status) {
        tWide name;
        filtered(deviceID, name, status);
        device(name.str(), status);
      });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

namespace nQZOXKAI100 {
namespace {

// The creators that take a task name and one more filtered name (a scan list,
// a device) and register the new task under the caller's reference.
using tNamedCreation = void (*)(nQZMSAI100::tTask*&, nQZMDBG100::tWideString&, const nQZMDBG100::tWideString&,
                                nQZMSAI100::iTaskRegistrar*, tStatus2&);

int32_t runNamedCreator(const char* tracedName, uint64_t taskRefObjPtr, LStrHandle taskName,
                        const char* secondLabel, LStrHandle second, uint8_t autoCleanup, LStrHandle* errorText,
                        tNamedCreation create) {
  return runCreator(
      tracedName, taskName, errorText,
      [&](tTraceDescriptors& p) {
        p.scalar("taskRefObjPtr", taskRefObjPtr, kTraceReference);
        p.text("taskName", taskName);
        p.text(secondLabel, second);
        p.scalar("autoCleanup", autoCleanup, kTraceBool);
      },
      [&](tStatus2& status) {
        tWide name, secondName;
        filtered(taskName, name, status);
        filtered(second, secondName, status);
        tTaskRegistrationCallback callback(taskRefObjPtr, modeOf(autoCleanup));
        nQZMSAI100::tTask* task = nullptr;
        create(task, name.str(), secondName.str(), &callback, status);
      });
}

}  // namespace
}  // namespace nQZOXKAI100

extern "C" {

// --- Creation ---

QZOXKAI_API int32_t VyrCreateTask110(uint64_t refObjPtr, LStrHandle newTaskName, LStrHandle taskToCopy,
                                     uint8_t autoCleanup, LStrHandle channelList, LStrHandle* errorText) {
  return runCreator(
      "VyrCreateTask110", newTaskName, errorText,
      [&](tTraceDescriptors& p) {
        p.scalar("refObjPtr", refObjPtr, kTraceReference);
        p.text("newTaskName", newTaskName);
        p.text("taskToCopy", taskToCopy);
        p.scalar("autoCleanup", autoCleanup, kTraceBool);
        p.text("channelList", channelList);
      },
      [&](tStatus2& status) {
        tWide name, channels, copy;
        filtered(newTaskName, name, status);
        filtered(channelList, channels, status);
        filtered(taskToCopy, copy, status);
        tTaskRegistrationCallback callback(refObjPtr, modeOf(autoCleanup));
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::MAPICreateTask(task, name.str(), copy.str(), channels.str(), &callback, status);
      });
}

QZOXKAI_API int32_t VyrCreateTask(LStrHandle oxktask, LStrHandle taskToCopy, uint64_t* taskID, LStrHandle channels,
                                  LStrHandle* errorText) {
  return runCreator(
      "VyrCreateTask", oxktask, errorText,
      [&](tTraceDescriptors& p) {
        p.text("oxktask", oxktask);
        p.text("taskToCopy", taskToCopy);
        p.text("channels", channels);
      },
      [&](tStatus2& status) {
        if (!taskID) {
          RAISE(status, kErrorNullOutput);
          return;
        }
        tWide name, list, copy;
        filtered(oxktask, name, status);
        filtered(channels, list, status);
        filtered(taskToCopy, copy, status);
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::MAPICreateTask(task, name.str(), copy.str(), list.str(), nullptr, status);
        *taskID = reinterpret_cast<uint64_t>(task);
        if (status.isNotFatal() && oxktask) wideStringToHostString(name.str(), oxktask, status);
      },
      [&](tTraceDescriptors& r) {
        if (taskID) r.scalar("*taskID", *taskID, kTraceU32);
      });
}

QZOXKAI_API int32_t VyrCreateSwitchScanlist(LStrHandle taskName, LStrHandle oxkScanlist, uint64_t* deviceTaskID,
                                            LStrHandle* errorText) {
  return runCreator(
      "VyrCreateSwitchScanlist", taskName, errorText,
      [&](tTraceDescriptors& p) {
        p.text("taskName", taskName);
        p.text("oxkScanlist", oxkScanlist);
      },
      [&](tStatus2& status) {
        if (!deviceTaskID) {
          RAISE(status, kErrorNullOutput);
          return;
        }
        tWide name, scanList;
        filtered(taskName, name, status);
        filtered(oxkScanlist, scanList, status);
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::MAPICreateSwitchScanlist(task, name.str(), scanList.str(), nullptr, status);
        *deviceTaskID = reinterpret_cast<uint64_t>(task);
        if (status.isNotFatal() && taskName) wideStringToHostString(name.str(), taskName, status);
      },
      [&](tTraceDescriptors& r) {
        if (deviceTaskID) r.scalar("*deviceTaskID", *deviceTaskID, kTraceU32);
      });
}

QZOXKAI_API int32_t VyrCreateSwitchScanlist110(uint64_t taskRefObjPtr, LStrHandle taskName, LStrHandle oxkScanlist,
                                               uint8_t autoCleanup, LStrHandle* errorText) {
  return runNamedCreator("VyrCreateSwitchScanlist110", taskRefObjPtr, taskName, "oxkScanlist", oxkScanlist,
                         autoCleanup, errorText, nQZMSAI100::MAPICreateSwitchScanlist);
}

QZOXKAI_API int32_t VyrCreateWatchdogTimerTask(uint64_t taskRefObjPtr, LStrHandle taskName, LStrHandle device,
                                               uint8_t autoCleanup, LStrHandle* errorText) {
  return runNamedCreator("VyrCreateWatchdogTimerTask", taskRefObjPtr, taskName, "device", device, autoCleanup,
                         errorText, nQZMSAI100::CreateWatchdogTimerTask);
}

QZOXKAI_API int32_t VyrCreateWatchdogTimerTask1620(uint64_t taskRefObjPtr, LStrHandle taskName, LStrHandle device,
                                                   uint32_t autoCleanup, double timeout, LStrArrayHandle doExpirChans,
                                                   UHandle doExpirStates, LStrHandle* errorText) {
  auto channels = reinterpret_cast<tHostStringArrayHandle>(doExpirChans);
  return runCreator(
      "VyrCreateWatchdogTimerTask", taskName, errorText,
      [&](tTraceDescriptors& p) {
        p.scalar("taskRefObjPtr", taskRefObjPtr, kTraceReference);
        p.text("taskName", taskName);
        p.text("device", device);
        p.scalar("autoCleanup", autoCleanup, kTraceBool);
        p.scalar("timeout", timeout, kTraceF64Interval);
        p.stringArray("doExpirChans", reinterpret_cast<UHandle>(doExpirChans));
        p.numericArray("doExpirStates", doExpirStates, 1, 4, kTraceI32Array);
      },
      [&](tStatus2& status) {
        tWide name, deviceName;
        filtered(taskName, name, status);
        filtered(device, deviceName, status);
        std::vector<tWide> lineNames;
        std::vector<uint32_t> stateValues;
        hostStringArrayToWideStrings(channels, lineNames, status);
        hostU32ArrayToVector(doExpirStates, stateValues, status);
        nQZPAL100::tVector<std::u16string> lines;
        nQZPAL100::tVector<int32_t> states;
        for (const tWide& line : lineNames)
          if (!lines.push_back(line.str())) RAISE(status, kErrorOutOfMemory);
        for (uint32_t state : stateValues)
          if (!states.push_back(int32_t(state))) RAISE(status, kErrorOutOfMemory);
        tTaskRegistrationCallback callback(taskRefObjPtr, modeOf(autoCleanup));
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::CreateWatchdogTimerTask1620(task, name.str(), deviceName.str(), &callback, timeout, lines, states,
                                                status);
      });
}

QZOXKAI_API int32_t VyrCreateTask120(uint64_t refObjPtr, LStrHandle newTaskName, LStrHandle taskToCopy,
                                     uint8_t autoCleanup, LStrHandle channelList, LStrHandle remoteTarget,
                                     LStrHandle* errorText) {
  return createWithLocation("VyrCreateTask120", true, tLocationForm::kRemoteTarget, nullptr, refObjPtr, newTaskName,
                            taskToCopy, autoCleanup, channelList, remoteTarget, errorText, createPlain);
}

QZOXKAI_API int32_t VyrCreateTask140(uint32_t* hostContext, uint64_t taskRefObjPtr, LStrHandle newTaskName,
                                     LStrHandle taskToCopy, uint8_t autoCleanup, LStrHandle channelList,
                                     LStrHandle* errorText) {
  return createWithLocation("VyrCreateTask140", true, tLocationForm::kHostContext, hostContext, taskRefObjPtr,
                            newTaskName, taskToCopy, autoCleanup, channelList, nullptr, errorText, createPlain);
}

QZOXKAI_API int32_t VyrCreateTask130(uint32_t* hostContext, uint64_t taskRefObjPtr, LStrHandle newTaskName,
                                     LStrHandle taskToCopy, uint8_t autoCleanup, LStrHandle channelList,
                                     LStrHandle* errorText) {
  return VyrCreateTask140(hostContext, taskRefObjPtr, newTaskName, taskToCopy, autoCleanup, channelList, errorText);
}

QZOXKAI_API int32_t VyrCreateDummyTask(uint32_t* hostContext, uint64_t taskRefObjPtr, LStrHandle newTaskName,
                                       LStrHandle taskToCopy, uint8_t autoCleanup, LStrHandle channelList,
                                       LStrHandle* errorText) {
  return createWithLocation(nullptr, false, tLocationForm::kHostContext, hostContext, taskRefObjPtr, newTaskName,
                            taskToCopy, autoCleanup, channelList, nullptr, errorText, createDummy);
}

QZOXKAI_API int32_t VyrCreateRemoteDummyTask(uint64_t refObjPtr, LStrHandle newTaskName, LStrHandle taskToCopy,
                                             uint8_t autoCleanup, LStrHandle channelList, LStrHandle remoteTarget,
                                             LStrHandle* errorText) {
  return createWithLocation(nullptr, false, tLocationForm::kRemoteTarget, nullptr, refObjPtr, newTaskName, taskToCopy,
                            autoCleanup, channelList, remoteTarget, errorText, createDummy);
}

QZOXKAI_API int32_t VyrCreateTaskForGrpcSession(uint32_t*, uint64_t taskRefObjPtr, LStrHandle sessionName,
                                                LStrHandle serverAddress, uint32_t serverPort, uint8_t autoCleanup,
                                                LStrHandle* errorText) {
  return runCreator(
      "VyrCreateTaskForGrpcSession", sessionName, errorText,
      [&](tTraceDescriptors& p) {
        p.scalar("taskRefObjPtr", taskRefObjPtr, kTraceReference);
        p.text("sessionName", sessionName);
        p.text("serverAddress", serverAddress);
        p.scalar("serverPort", serverPort, kTraceU32);
        p.scalar("autoCleanup", autoCleanup, kTraceBool);
      },
      [&](tStatus2& status) { RAISE(status, kErrorRemoteSessionsNotSupported); });
}

QZOXKAI_API int32_t VyrCreateAssistantTask(uint64_t taskRefObjPtr, LStrHandle newTaskName, LStrHandle taskToCopy,
                                           uint8_t autoCleanup, LStrHandle assistantConfiguration,
                                           LStrHandle* errorText) {
  return runCreator(
      "VyrCreateTask", newTaskName, errorText,
      [&](tTraceDescriptors& p) {
        p.text("newTaskName", newTaskName);
        p.text("taskToCopy", taskToCopy);
        p.scalar("autoCleanup", autoCleanup, kTraceBool);
      },
      [&](tStatus2& status) {
        tWide name, copy, configuration;
        filtered(newTaskName, name, status);
        filtered(taskToCopy, copy, status);
        filtered(assistantConfiguration, configuration, status);
        tTaskRegistrationCallback callback(taskRefObjPtr, modeOf(autoCleanup));
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::MAPICreateAssistantTask(task, name.str(), copy.str(), &callback, configuration.str(), status);
        reportWarning(status, nullptr, newTaskName, errorText);
      },
      [&](tTraceDescriptors& r) { r.text("newTaskName", newTaskName); });
}

QZOXKAI_API int32_t VyrCreateTaskFromString(uint64_t taskRefObjPtr, LStrHandle newTaskName, uint32_t fileFormat,
                                            LStrHandle configuration, uint8_t autoCleanup, LStrHandle* errorText) {
  return runCreator(
      "VyrCreateTask", newTaskName, errorText, [&](tTraceDescriptors& p) { p.text("newTaskName", newTaskName); },
      [&](tStatus2& status) {
        tWide name, text;
        filtered(newTaskName, name, status);
        filtered(configuration, text, status);
        tTaskRegistrationCallback callback(taskRefObjPtr, modeOf(autoCleanup));
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::MAPICreateTaskFromString(task, name.str(), nQZMSAI100::tURL::tFileFormat(fileFormat),
                                             text.str(), &callback, status);
        reportWarning(status, nullptr, newTaskName, errorText);
      });
}

QZOXKAI_API int32_t VyrCreateTaskFromINI(uint64_t taskRefObjPtr, LStrHandle taskNameHint, LStrHandle iniSource) {
  return runCreator(
      "VyrCreateTask", taskNameHint, nullptr, [&](tTraceDescriptors& p) { p.text("taskNameHint", taskNameHint); },
      [&](tStatus2& status) {
        tWide hint, source;
        filtered(taskNameHint, hint, status);
        filtered(iniSource, source, status);
        tTaskRegistrationCallback callback(taskRefObjPtr, kRegisterWithCleanup);
        nQZMSAI100::tTask* task = nullptr;
        nQZMSAI100::MAPICreateTaskFromINI(task, hint.str(), &callback, source.str(), status);
      });
}

QZOXKAI_API int32_t VyrAddChannelsToTask(VyrTaskHandle task, LStrHandle channels, LStrHandle* errorText) {
  return runTaskExport(
      "VyrAddChannelsToTask", asTask(task), errorText, [&](tTraceDescriptors& p) { p.text("channels", channels); },
      [&](tStatus2& status) {
        tWide list;
        filtered(channels, list, status);
        nQZMSAI100::MAPIAddChannelsToTask(asTask(task), list.str(), status);
      });
}

// --- Destruction and the host's refnum procedures ---

QZOXKAI_API int32_t VyrDestroyTask(VyrTaskHandle task, LStrHandle* errorText) {
  return runExport("VyrDestroyTask", nullptr, errorText, tTraceNothing{},
                   [&](tStatus2& status) { destroyTaskAndItsRefnum(asTask(task), status); });
}

QZOXKAI_API int32_t VyrDestroyTask110(RefnumCookie refnum, LStrHandle* errorText) {
  return runExport(
      "VyrDestroyTask110", nullptr, errorText,
      [&](tTraceDescriptors& p) {
        void* session = nullptr;
        UDCookieToSesn(refnum, &session);
        if (session) detail::traceTaskNameUnlocked(p, static_cast<nQZMSAI100::tTask*>(session));
      },
      [&](tStatus2& status) {
        void* session = nullptr;
        if (UDCookieToSesn(refnum, &session) < 0) RAISE(status, kErrorRefnumUnregistration);
        if (status.isFatal() || !session) return;
        // The framework checks the session against the live tasks.
        tTaskRegistrationCallback callback(refnum, kRegisterWithCleanup);
        nQZMSAI100::MAPIDestroyTask(static_cast<nQZMSAI100::tTask*>(session), &callback, status);
        forgetTaskRefnum(static_cast<nQZMSAI100::tTask*>(session));
      });
}

QZOXKAI_API int32_t VyrAutoCreateSessionWithOXKContext(LStrHandle* channelList, uint64_t* sessionID,
                                                       uint32_t* oxkAppRef) {
  return runExport(
      "VyrAutoCreateSessionWithOXKContext", nullptr, nullptr,
      [&](tTraceDescriptors& p) {
        p.text("channelList", channelList ? *channelList : nullptr);
        p.scalar("oxkAppRef", reinterpret_cast<uint64_t>(oxkAppRef), kTraceReference);
      },
      [&](tStatus2& status) {
        if (!sessionID) {
          RAISE(status, kErrorNullOutput);
          return;
        }
        tWide list, location;
        locationOf(oxkAppRef, location, status);
        if (!channelList) {
          // No channel list: the configuration session of the store.
          nQZMSAI100::tConfigSessionManager* manager = nQZMSAI100::tConfigSessionManager::getInstance(status);
          nQZMSAI100::tConfigSession* session = nullptr;
          if (status.isNotFatal() && manager) manager->getSessionForURL(location.str(), session, status);
          *sessionID = reinterpret_cast<uint64_t>(session);
          return;
        }
        filtered(*channelList, list, status);
        nQZMSAI100::tTask* task = nullptr;
        const tStatus2 noIncomingError;
        nQZMSAI100::MAPIAutoCreateTask(task, list.str(), 0, noIncomingError, nullptr, location.str(), status);
        *sessionID = reinterpret_cast<uint64_t>(task);
      },
      [&](tTraceDescriptors& r) {
        if (sessionID) r.scalar("*sessionID", *sessionID, kTraceU32);
      });
}

QZOXKAI_API int32_t VyrAutoCreateTask(LStrHandle* channelList, uint64_t* sessionID) {
  return VyrAutoCreateSessionWithOXKContext(channelList, sessionID, nullptr);
}

QZOXKAI_API int32_t VyrAutoDestroyTask(VyrTaskHandle task) {
  return runUnlockedTaskExport("VyrAutoDestroyTask", asTask(task), nullptr, tTraceNothing{},
                               [&](tStatus2& status) {
                                 {
                                   tStatus2 abortStatus;  // an abort failure does not keep the destroy out
                                   nQZMSAI100::tMutexWrapper* wrapper =
                                       nQZMSAI100::tTaskSyncManager::getInstance().getTaskMutex(asTask(task),
                                                                                                abortStatus);
                                   if (abortStatus.isNotFatal() && wrapper)
                                     nQZMSAI100::MAPIAbort(asTask(task), abortStatus);
                                   dropReference(wrapper);
                                 }
                                 // The host detaches the refnum after its clean-up procedure.
                                 nQZMSAI100::MAPIDestroyTask(asTask(task), nullptr, status);
                                 forgetTaskRefnum(asTask(task));
                               });
}

// --- Control and abort ---

QZOXKAI_API int32_t VyrControl(VyrTaskHandle task, uint32_t action, LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrControl", asTask(task), errorText,
      [&](tTraceDescriptors& p) { traceLabel(p, "controlMode", controlLabel(action)); },
      [&](tStatus2& status) {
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
        if (action == 6)
          mapiAbort(asTask(task), status);
        else
          controlTask(asTask(task), asTask(task), action, incomingStatus, status);
      },
      tTraceNothing{}, kWarningStoppedBeforeDone);
}

QZOXKAI_API int32_t VyrAbort(VyrTaskHandle task, uint32_t action, LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrAbort", asTask(task), errorText,
      [&](tTraceDescriptors& p) { traceLabel(p, "controlMode", controlLabel(action)); },
      [&](tStatus2& status) { mapiAbort(asTask(task), status); });
}

QZOXKAI_API int32_t VyrAbortTaskFromOXKAbortButton(uintptr_t taskArgument) {
  nQZMSAI100::tTask* task = reinterpret_cast<nQZMSAI100::tTask*>(taskArgument);
  tTraceCall trace("VyrAbortTaskFromOXKAbortButton");
  trace.endParams();
  tStatus2 status;
  // The task's own abort only once the reference vouches for the task.
  abortSequence(task, status, [task](tStatus2& s) { task->abort(s); });
  trace.functionReturn(status.getCode());
  return status.getCode();
}

// --- Waits, the done test and devices ---

QZOXKAI_API int32_t VyrWaitUntilDone(VyrTaskHandle task, double timeoutInSec, LStrHandle* errorText) {
  return runTaskExport(
      "VyrWaitUntilDone", asTask(task), errorText,
      [&](tTraceDescriptors& p) { p.scalar("timeoutInSec", timeoutInSec, kTraceF64); },
      [&](tStatus2& status) {
        tOXKAbortRegistrar registrar;
        registrar.registerWithStatus(asTask(task), status);
        nQZMSAI100::MAPIWaitUntilDone(asTask(task), timeoutInSec, status);
      });
}

QZOXKAI_API int32_t VyrIsTaskDone(VyrTaskHandle task, int32_t incomingStatus, uint8_t* isDone,
                                  LStrHandle* errorText) {
  uint32_t done = 0;
  return runUnlockedTaskExport(
      "VyrIsTaskDone", asTask(task), errorText,
      [&](tTraceDescriptors& p) { p.scalar("incomingStatus", incomingStatus, kTraceI32); },
      [&](tStatus2& status) {
        nQZMSAI100::MAPIIsTaskDone(asTask(task), incomingStatus, done, status);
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
          tOXKAbortRegistrar registrar;
          registrar.registerWithStatus(asTask(task), status);
          nQZMSAI100::MAPIWaitForValidTimestamp(asTask(task), nQZMSAI100::tTimestampEvent(timestampEvent), timeout,
                                                time, status);
        }
        time.toWords(words);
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
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tWide name, where;
    filtered(deviceID, name, status);
    filtered(location, where, status);
    nQZMSAI100::MAPIDeviceSelfTest(name.str(), where.str(), status);
  });
}

}  // extern "C"
