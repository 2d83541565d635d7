// The frame's steps that are the same for every export: the task-name
// traces, the lookups of the object kinds, and what becomes of an exception.
#include "source/qzoxkai/frame/oxkframe.h"

#include <new>
#include <string>
#include <string_view>

#include <qzstatus/statusCodes.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tConfigSessionManager.h>

#include "hostbinding/hostStrings.h"
#include "utilities/codePage.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100::detail {

bool passNameChecks(const tNameChecks& checks, tStatus2& status, const char* source) {
  if (checks.checksOutput && !checks.output) {
    status.setCode(kErrorNullOutput, kComponent, source, checks.nullLine);
    return false;
  }
  if (checks.ownAttributeID != 0 && checks.attributeID != checks.ownAttributeID) {
    status.setCode(kErrorAttributeClassMismatch, kComponent, source, checks.attributeLine);
    return false;
  }
  return true;
}

// A table that gives no session must say why; the frame never runs a work
// on none.
void raiseNoSession(tStatus2& status) { QZ_SET_STATUS(status, kErrorNoSuchToken); }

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

void traceTaskNameAlways(tTraceDescriptors& params, const nQZMSAI100::tTask* task) {
  tNarrowString name;
  getTaskNameForTrace(task, name);
  params.text("taskName", name.c_str(), static_cast<int32_t>(name.size()));
}

void raiseCurrentException(tStatus2& status, const char* source, uint32_t line) noexcept {
  int32_t code = kErrorUnexpectedException;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    code = kErrorOutOfMemory;
  } catch (...) {
  }
  status.setCode(code, kComponent, source, line);
}

void endAfterException(tTraceCall* trace, tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                       LStrHandle* callerText, const char* source, tFrameProgress& progress) noexcept {
  raiseCurrentException(status, source, QZ_OWN_LINE);
  reportStatusToHost(status, task, taskName, callerText);
  if (!trace || !trace->on() || progress.returnsTraced) return;
  try {
    if (!progress.paramsEnded) trace->endParams();
    trace->functionReturn(status.getCode());
  } catch (...) {
    // The tool's records of this call stay open; the status stands.
  }
}

void disposeTracedErrorText(LStrHandle handle) noexcept {
  if (handle) DSDisposeHandle(reinterpret_cast<UHandle>(handle));
}

}  // namespace nQZOXKAI100::detail
