/*
 * Carries a task's calls to its model and hands out the reader and writer built over it. Control
 * calls do nothing on a status that is already fatal; otherwise they run on the model and then
 * pass to logAfterControl with whatever status came out. The task owns the model, the reader, the
 * writer and the two support objects, and deletes them together.
 */
#include <qzvyx/tTask.h>

#include <qzvyx/iTaskRegistrar.h>

#include <limits>

#include "reader/reader.h"
#include "writer/writer.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

// channels/channelSupport.cpp
void deleteChannelSupport(tChannelSupport* support) noexcept;
// timing/timingSources.cpp
void deleteTimingSupport(tTimingSupport* support) noexcept;

iWaitForNextSampleClockExpert::~iWaitForNextSampleClockExpert() = default;
iTaskRegistrar::~iTaskRegistrar() = default;

tTask::tTask(tWideString name, tTaskModel* model)
    : _name(std::move(name)),
      _model(model),
      _reader(nullptr),
      _writer(nullptr),
      _cachedReadTimeout(std::numeric_limits<double>::quiet_NaN()),
      _cachedWriteTimeout(std::numeric_limits<double>::quiet_NaN()),
      _waveformAttributeMode(kWaveformAttributesTiming),
      _readAllAvailableSamples(0) {
  model->setOwner(this);
  _reader = newTaskReader(*this);  // its attributes belong to the model's
  try {
    _writer = newTaskWriter(*this);
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the reader is deleted by hand
    // here; the model is left undeleted.
    deleteTaskReader(_reader);
    throw;
  }
}

// The model goes last: the reader's attributes hang off it, so it must outlive the reader.
tTask::~tTask() {
  deleteTimingSupport(_timingSupport);
  deleteChannelSupport(_channelSupport);
  deleteTaskWriter(_writer);
  deleteTaskReader(_reader);
  deleteTaskModel(_model);
}

// Null for a task without input channels, although the reader object exists from construction on;
// callers must test the result.
iTaskReader* tTask::getReader() const { return _model->hasInputChannels() ? _reader : nullptr; }

iTaskWriter* tTask::getWriter() const { return _model->hasChannelsOfDirection(true) ? _writer : nullptr; }

nQZMEL200::tAttribute<uint32_t>* tTask::autoStartAttribute() const {
  nQZMEL200::iAttribute* attribute = _model->taskAttributes().getAttribute(kAttributeTaskAutoStart);
  return attribute ? nQZORB100::orbCast<nQZMEL200::tAttribute<uint32_t>>(attribute) : nullptr;
}

void logAfterControl(tTask* task, tStatus2& status);  // logging.cpp

void tTask::abort(tStatus2& status) {
  if (status.isFatal()) return;
  _model->abort(status);
  logAfterControl(this, status);
}

namespace {
void runAction(tTask& task, uint32_t action, tStatus2& status) {
  uint32_t flush = 1;
  if (status.isFatal()) return;
  task.model().control(action, flush, status);
  // Reached after a failed action too, since only a status that was fatal on entry returns early.
  logAfterControl(&task, status);
}
}  // namespace

void tTask::prepare(tStatus2& status) { runAction(*this, kActionCommit, status); }
void tTask::start(tStatus2& status) { runAction(*this, kActionStart, status); }
void tTask::stop(tStatus2& status) { runAction(*this, kActionStop, status); }
void tTask::unprepare(tStatus2& status) { runAction(*this, kActionUnreserve, status); }

iWaitForNextSampleClockExpert* tTask::getWaitForNextSampleClockExpert() const { return _model->expert(); }

void tTask::initializeWaitForNextSampleClockExperttInterface(tStatus2& status) {
  if (status.isNotFatal()) _model->makeExpert(status);
}

}  // namespace nQZMSAI100
