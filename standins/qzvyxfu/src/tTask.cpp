#include <qzvyx/tTask.h>

#include <utility>

#include "taskRegistry.h"

namespace nQZMSAI100 {

tTask::tTask(std::u16string name) : _name(std::move(name)) { registerTask(this); }

tTask::~tTask() { unregisterTask(this); }

}  // namespace nQZMSAI100
