/*
 * Forwards a task's state changes to the model it owns; a status already fatal on entry makes
 * these calls do nothing, so a caller can chain several and check once at the end.
 */
#include <qzvyx/tTask.h>

#include <qzvyx/iTaskRegistrar.h>

#include "taskModel.h"
#include "taskRegistry.h"

namespace nQZMSAI100 {

iWaitForNextSampleClockExpert::~iWaitForNextSampleClockExpert() = default;
iTaskRegistrar::~iTaskRegistrar() = default;

// Takes ownership of the model, which must not be null because it is dereferenced here to receive
// its back pointer to this task.
tTask::tTask(tWideString name, tTaskModel* model) : _name(std::move(name)), _model(model) { model->setOwner(this); }

tTask::~tTask() { deleteTaskModel(_model); }

void tTask::abort(tStatus2& status) {
  if (status.isNotFatal()) _model->abort(status);
}

void tTask::prepare(tStatus2& status) {
  uint32_t flush = 1;
  if (status.isNotFatal()) _model->control(kActionCommit, flush, status);
}

void tTask::start(tStatus2& status) {
  uint32_t flush = 1;
  if (status.isNotFatal()) _model->control(kActionStart, flush, status);
}

void tTask::stop(tStatus2& status) {
  uint32_t flush = 1;
  if (status.isNotFatal()) _model->control(kActionStop, flush, status);
}

// Counterpart of prepare(), but the action it requests is unreserve, where prepare() requests
// commit.
void tTask::unprepare(tStatus2& status) {
  uint32_t flush = 1;
  if (status.isNotFatal()) _model->control(kActionUnreserve, flush, status);
}

iWaitForNextSampleClockExpert* tTask::getWaitForNextSampleClockExpert() const { return _model->expert(); }

// The model makes the expert here, where a status can report failure; the getter above has none
// and just asks the model for it.
void tTask::initializeWaitForNextSampleClockExperttInterface(tStatus2& status) {
  if (status.isNotFatal()) _model->makeExpert(status);
}

}  // namespace nQZMSAI100
