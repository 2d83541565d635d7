// A task of the simulated driver framework.
//
// For now a task is only what the task lock and the task-name lookup need: a
// name, fixed when the task is made, and its registration with the task
// synchronisation manager, which gives every live task its counted lock and
// lets the framework check a task handed back by a caller against the live
// ones. Channels, timing, triggers, the reader and the writer join it when the
// task model is built.
#pragma once

#include <string>

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

class QZVYXFU_API tTask {
 public:
  // Registers the task with tTaskSyncManager; throws std::bad_alloc when the
  // registration cannot be stored.
  explicit tTask(std::u16string name);
  // Unregisters the task first, so that no lookup reaches it while it goes.
  ~tTask();
  tTask(const tTask&) = delete;
  tTask& operator=(const tTask&) = delete;

  const std::u16string& getName() const { return _name; }

 private:
  const std::u16string _name;
};

}  // namespace nQZMSAI100
