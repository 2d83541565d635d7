// The status watcher and the extended error text: when an export's status
// ends as an error, the framework's error reporter turns it into text in the
// report language, which is written into the caller's error-text handle in
// the system code page or, once the host asked for it, in UTF-8.
#pragma once

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>
#include <qzvyx/tTask.h>

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;

// Builds the localized report of `status` and writes it into `*destination`
// (made when null, resized otherwise). The task's name, or else the name in
// `taskName` (may be null), is named in the report. Reports nothing and
// throws nothing: its own failures leave the destination without the report.
void reportStatusToHost(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                        LStrHandle* destination) noexcept;

// Scoped: when it ends and the status holds an error, writes the error text
// (nothing for a null destination).
class tStatusWatcher {
 public:
  tStatusWatcher(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle taskName,
                 LStrHandle* errorText)
      : _status(status), _task(task), _taskName(taskName), _errorText(errorText) {}
  ~tStatusWatcher() {
    if (_status.isFatal()) reportStatusToHost(_status, _task, _taskName, _errorText);
  }
  tStatusWatcher(const tStatusWatcher&) = delete;
  tStatusWatcher& operator=(const tStatusWatcher&) = delete;

 private:
  const tStatus2& _status;
  const nQZMSAI100::tTask* _task;
  LStrHandle _taskName;
  LStrHandle* _errorText;
};

}  // namespace nQZOXKAI100
