#include "source/qzoxkai/frame/tStatusWatcher.h"

#include <qzvyx/errorReporting.h>
#include <qzvyx/taskSync.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

void writeReport(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                 LStrHandle* destination) {
  tStatus2 local;  // dropped at the end: nothing here reaches the caller's status
  nQZZELT100::tErrorReporter reporter(getStringPackClassName().c_str());
  reporter.setDebugMode(false);
  const bool utf8 = getErrorReportStringFormat() == kErrorReportFormatUTF8;

  std::u16string name;
  bool named = false;
  if (task) {
    // A task whose name cannot be read (one that is no longer live) is left
    // unnamed; the report itself is still written.
    tStatus2 nameStatus;
    nQZMSAI100::tTaskSyncManager::getInstance().getTaskName(task, name, nameStatus);
    named = nameStatus.isNotFatal() && !name.empty();
  } else if (taskName) {
    tCaseInsensitiveWString read;
    tStatusRecord record;
    if (utf8)
      convertUtf8HostStringToWideString(taskName, read, record);
    else
      convertHostStringToWideString(taskName, read, record);
    mergeRecordIntoStatus(record, local);
    name = read.str();
    named = true;  // even when empty
  }
  if (local.isFatal()) return;

  std::u16string report;
  reporter.createErrorReport(status, named ? &name : nullptr, report, local);
  if (local.isFatal()) return;
  tStatusRecord record;
  if (utf8)
    convertWideStringToUtf8HostString(report, *destination, record);
  else
    convertWideStringToHostString(report, *destination, record);
}

}  // namespace

void reportStatusToHost(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                        LStrHandle* destination) noexcept {
  if (!destination) return;
  try {
    writeReport(status, task, taskName, destination);
  } catch (...) {
    // Storage the report needed could not be had: the caller's status and
    // code stand without their text.
  }
}

}  // namespace nQZOXKAI100
