// Test control of tasks and their locks.
#include <new>

#include "qzvyxfu_testing.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace qzvyxTesting {

using namespace nQZMSAI100;

// Null stands for both a failed allocation in create and a refused registration; the status
// telling why stays local.
tTask* createTask(const std::u16string& name) {
  tTask* task = nullptr;
  try {
    task = tTaskLifetime::create(name, kTaskKindChannels);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  tStatus2 status;
  if (registerTask(task, kNameAsGiven, status)) return task;
  // A task that was not registered is still owned here, so returning null without this would leak
  // it.
  tTaskLifetime::discard(task);
  return nullptr;
}

bool destroyTask(tTask* task) {
  tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  // The model is reached through the use, so it is shut down while that is held and before the
  // task is retired.
  use.model().shutdown();
  return retireTask(task);
}

bool snapshotOf(const tTask* task, tTaskSnapshot& snapshot) {
  tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  // This is a local object, so the moves below empty it and leave the task's own configuration
  // intact.
  tTaskConfiguration configuration = use.model().configuration();
  snapshot.kind = use.model().kind();
  snapshot.channels = configuration.channels.channels();
  snapshot.timing = std::move(configuration.timing);
  snapshot.triggers = std::move(configuration.triggers);
  snapshot.watchdog = std::move(configuration.watchdog);
  snapshot.scanList = std::move(configuration.scanList);
  snapshot.routes = std::move(configuration.routes);
  return true;
}

bool recordQueriedAttribute(const tTask* task, uint32_t attribute) {
  tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  use.model().setLastQueriedAttribute(attribute);
  return true;
}

}  // namespace qzvyxTesting
