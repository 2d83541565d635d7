#include "source/qzoxkai/frame/tStatusWatcher.h"

#include <qzvyx/errorReporting.h>
#include <qzvyx/taskSync.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "utilities/statusRecord.h"

#include <cstdio>

namespace nQZOXKAI100 {

namespace {

// Whether the report was written.
bool writeReport(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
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
  if (local.isFatal()) return false;

  std::u16string report;
  reporter.createErrorReport(status, named ? &name : nullptr, report, local);
  if (local.isFatal()) return false;
  tStatusRecord record;
  if (utf8)
    convertWideStringToUtf8HostString(report, *destination, record);
  else
    convertWideStringToHostString(report, *destination, record);
  return record.isNotFatal();
}

// The text of a status whose report could not be made for want of memory:
// its code alone, made without the library's own storage, so that an error
// never reaches the caller without a text while the host can still hold one.
void writeCodeOnly(int32_t code, LStrHandle* destination) noexcept {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "Status Code: %d", code);
  if (n > 0) (void)setHostStringBytes(*destination, text, n);
}

}  // namespace

void reportStatusToHost(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                        LStrHandle* destination) noexcept {
  if (!destination) return;
  bool written = false;
  try {
    written = writeReport(status, task, taskName, destination);
  } catch (...) {
    // Storage the report needed could not be had. The frame's barrier itself
    // writes the text of an exception through here, so nothing may leave it.
  }
  if (!written) writeCodeOnly(status.getCode(), destination);
}

}  // namespace nQZOXKAI100
