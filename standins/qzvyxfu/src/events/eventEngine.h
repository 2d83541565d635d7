// What the task events build on the occurrence engine (inside the framework).
#pragma once

#include <cstdint>
#include <functional>

#include "events/signalOccurrences.h"
#include "tasks/taskModel.h"

namespace nQZMSAI100 {

// How many times something has happened in the run of `view` so far, asked
// on the event thread with the task referenced (not locked).
using tOccurrenceCounter = std::function<uint64_t(tTask& task, const tTaskModel::tRunView& view)>;

// A watch as watchSignal makes it, counting with `count`.
uint64_t watchOccurrences(tTask& task, tOccurrenceCounter count, tOccurrenceCallback onOccurrences,
                          tStatus2& status);
// Whether the signal is one whose occurrences the engine counts.
bool isEventSignalOfTask(int32_t signal);
// Runs `call` as a callback of the watch, on the calling thread, as the
// event thread would (unwatchSignal waits for it); false when the watch is gone.
bool invokeWatch(uint64_t id, const std::function<void()>& call);
// The task was destroyed, its last run `lastRun`: its watches are polled no
// more, and a run-end watch is told of that run's end once unless it was.
void endWatchesOfTask(const tTask* task, uint64_t lastRun);
// signalOccurrencesNow for a run the caller has viewed already.
uint64_t occurrencesOf(tTask& task, const tTaskModel::tRunView& view, int32_t signal);
// The registered events of a destroyed task go, their actions deleted
// (eventRegistrations.cpp), and its other watches end (endWatchesOfTask).
void endEventsOfTask(const tTask* task, uint64_t lastRun);

}  // namespace nQZMSAI100
