// The exports around a running task: its task, attribute and runtime
// states, the logging of its samples to files, the debug-session entry
// points that refuse every call, and the synchronisation tests that show
// how long an operation waits for the task's lock.
//
// The state queries hold the task's lock and write no error text; the
// logging configuration and the 1620 new-file request take no lock, so that
// they get through while another thread holds it; VyrStartNewFile sets the
// reader's new-file request (0x2FEA) through the attribute protocol under
// the lock.
#include <qzoxkai_nr_mbcs.h>
#include <qzpal/timing.h>
#include <qzvyx/runningTaskApi.h>
#include <qzvyx/taskApi.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/attributes/oxkobjectAttributes.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = nStatusSource::kOxktask;
// The enumerations whose values the tracing tool names.
constexpr uint32_t kLoggingModeAttribute = 0x2EC5;
constexpr uint32_t kLoggingOperationAttribute = 0x2EC7;

using nQZMSAI100::tTask;
tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// A state query: traced as `tracedName` (null: never), under the task's
// lock, the framework's code returned without error text.
template <class Query>
int32_t stateQuery(const char* tracedName, VyrTaskHandle task, uint32_t* state, Query query) {
  return runFrame<kStateQueryForm>(
      {.tracedName = tracedName, .source = kSource}, asTask(task),
      [&](tTraceDescriptors& p) { p.scalar("state", reinterpret_cast<uint64_t>(state), kTraceReference); },
      [&](tStatus2& status) { query(asTask(task), state, status); },
      [&](tTraceDescriptors& r) {
        if (state) r.scalar("*state", *state, kTraceI32);
      });
}

// A timestamp of the platform's precise timebase in its time unit 3, to 32 bits.
uint32_t platformTimestamp() {
  const nQZPAL100::tTimerTimebasePrecise timebase;
  uint64_t value = uint64_t(timebase.getResolutionValue()) * timebase.getCounterValue();
  const uint32_t unit = timebase.getResolutionUnit();
  const uint64_t factor = unit < 6 ? nQZPAL100::tTimerUtility::conversionTable[unit] : 1;
  if (unit < nQZPAL100::kTimeUnitMillisecond)
    value /= factor;
  else if (unit > nQZPAL100::kTimeUnitMillisecond)
    value *= factor;
  return uint32_t(value);
}

// The test exports store through the caller's pointers only when there are some.
void storeTimestamp(uint32_t* where) {
  if (where) *where = platformTimestamp();
}

// The code the library gives for every entry point it does not support
// (-223842, kErrorOperationNotSupported).
int32_t refuseDebugSession(const tTask* task, LStrHandle* errorText) {
  return runFrame<kTaskUnlockedStatusOnlyForm>(
      {.errorTextAddress = errorText, .source = kSource}, task, tTraceNothing{},
      [](tStatus2& status) { status.setCode(kErrorOperationNotSupported, kComponent, kSource, QZ_OWN_LINE); });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

// --- States ---

QZOXKAI_API int32_t VyrGetTaskState(VyrTaskHandle task, uint32_t* state) {
  return stateQuery("VyrGetTaskState", task, state, nQZMSAI100::MAPIGetTaskState);
}

QZOXKAI_API int32_t VyrGetAttributeState(VyrTaskHandle task, uint32_t* state) {
  return stateQuery(nullptr, task, state, nQZMSAI100::MAPIGetAttributeState);
}

QZOXKAI_API int32_t VyrGetRuntimeState(VyrTaskHandle task, uint32_t* state) {
  return stateQuery(nullptr, task, state, nQZMSAI100::MAPIGetRuntimeState);
}

// --- Logging ---

QZOXKAI_API int32_t VyrConfigureLogging(VyrTaskHandle task, LStrHandle filePath, uint32_t loggingMode,
                                        LStrHandle groupName, uint32_t operation, LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrConfigureLogging", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        p.text("filePath", filePath);
        p.enumeration("loggingMode", kLoggingModeAttribute, int32_t(loggingMode));
        p.text("groupName", groupName);
        p.enumeration("operation", kLoggingOperationAttribute, int32_t(operation));
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString path, group;
        filteredName(filePath, path, status);
        filteredName(groupName, group, status);
        nQZMSAI100::MAPIConfigureLogging(asTask(task), path.str(), loggingMode, group.str(), operation, status);
      });
}

QZOXKAI_API int32_t VyrStartNewFile(VyrTaskHandle task, LStrHandle* errorText) {
  return runTaskExport("VyrStartNewFile", asTask(task), errorText, tTraceNothing{}, [&](tStatus2& status) {
    setObjectAttribute<tU32Attribute, tReader>(*asTask(task), {}, nQZMSAI100::kAttributeLoggingStartNewFile, 1u,
                                               status);
  });
}

QZOXKAI_API int32_t VyrStartNewFile1620(VyrTaskHandle task, LStrHandle filePath, LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrStartNewFile", asTask(task), errorText, [&](tTraceDescriptors& p) { p.text("filePath", filePath); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString path;
        filteredName(filePath, path, status);
        nQZMSAI100::MAPIStartNewFile(asTask(task), path.str(), status);
      });
}

// --- Debug sessions ---

QZOXKAI_API int32_t VyrCommitDebugSession(VyrTaskHandle task, LStrHandle* errorText) {
  return refuseDebugSession(asTask(task), errorText);
}

QZOXKAI_API int32_t VyrGetDebugTargets(void*, LStrHandle* errorText) { return refuseDebugSession(nullptr, errorText); }

// --- Synchronisation tests ---

QZOXKAI_API int32_t VyrSyncTestLongWait(VyrTaskHandle task, uint32_t* before, uint32_t* after) {
  storeTimestamp(before);
  return runFrame<kStateQueryForm>({.source = kSource}, asTask(task), tTraceNothing{}, [&](tStatus2&) {
    nQZPAL100::tThreadUtility::sleep(1000);
    storeTimestamp(after);  // still under the lock
  });
}

QZOXKAI_API int32_t VyrSyncTestDestroyTask(VyrTaskHandle task, uint32_t* before, uint32_t* after) {
  storeTimestamp(before);
  VyrAutoDestroyTask(task);
  storeTimestamp(after);
  return 0;
}

}  // extern "C"
