// Test control of tasks and their locks.
#include <new>

#include "qzvyxfu_testing.h"
#include "taskRegistry.h"

namespace qzvyxTesting {

nQZMSAI100::tTask* createTask(const std::u16string& name) {
  try {
    return new nQZMSAI100::tTask(name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool destroyTask(nQZMSAI100::tTask* task) {
  // Checked and destroyed apart: tests do not race a task's destruction
  // with another destruction of the same task.
  if (!nQZMSAI100::isLiveTask(task)) return false;
  delete task;
  return true;
}

}  // namespace qzvyxTesting
