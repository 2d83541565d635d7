// The framework's logging functions (runningTaskApi.h) on the reader's log.
#include <qzvyx/runningTaskApi.h>

#include "reader/reader.h"
#include "support/callLog.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {
constexpr const char* kFile = "logging";
}  // namespace

void MAPIConfigureLogging(tTask* task, const tWideString& filePath, uint32_t loggingMode, const tWideString& groupName,
                          uint32_t operation, tStatus2& status) {
  tCallLogEntry("MAPIConfigureLogging").task("task", task).text("filePath", filePath).number("loggingMode", loggingMode)
      .text("groupName", groupName).number("operation", operation);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  if (use.model().runView().running) return setError(status, kErrorTaskIsRunning, kFile, __LINE__);
  if (loggingMode != nQZVYXA100::kLoggingOff && !use.task()->getReader())
    return setError(status, kErrorNoReaderOrWriter, kFile, __LINE__);
  tTaskReader& reader = use.task()->readerObject();
  reader.dataLog().configure(filePath, loggingMode, groupName, operation, status);
  if (status.isFatal()) return;
  // The logging path is the reader's attribute too, which new files are named after.
  if (auto* path = reader.attributes().typed<nQZMEL200::tAttributeWString>(kAttributeLoggingFilePath)) {
    path->desiredValue = nQZMEL200::tAttributeWString(filePath);
    path->coercedValue = path->desiredValue;
    if (nQZMEL200::attributeValueAllocationFailed(path->coercedValue))
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
  }
}

void MAPIStartNewFile(tTask* task, const tWideString& filePath, tStatus2& status) {
  tCallLogEntry("MAPIStartNewFile").task("task", task).text("filePath", filePath);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (use) use.task()->readerObject().requestNewFile(filePath, u"", status);
}

// After a control action, an abort or the destroy: the samples of a run
// that has ended into its log, and the error that ended logging.
void logAfterControl(tTask* task, tStatus2& status) {
  tTaskReader& reader = task->readerObject();
  reader.logEndedRun();
  reader.dataLog().reportError(status);
}

}  // namespace nQZMSAI100
