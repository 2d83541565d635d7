// The callback through which the framework enters a task it creates in its
// caller's table of tasks, and takes it out again when it destroys the task.
#pragma once

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

using nQZMDBG100::tWideString;
class tTask;

class QZVYXFU_API iTaskRegistrar {
 public:
  virtual ~iTaskRegistrar();
  // Called once the task exists and can be found, during the create call
  // that was given the registrar. An error left in `status` makes the
  // framework destroy the task again and report that error.
  virtual void registerTaskWithHost(const tWideString& name, tTask* task, tStatus2& status) = 0;
  // Called during the destroy call that was given the registrar, whether or
  // not the task was still valid, so that the caller's entry goes either
  // way; `status` may already hold the destroy's error.
  virtual void unregisterTaskFromHost(tStatus2& status) = 0;
};

}  // namespace nQZMSAI100
