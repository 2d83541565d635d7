// The framework's occurrence engine and its event thread.
//
// Occurrences of a task's signals are computed from the task model's run and
// clock; the one event thread of the framework (started on first need, ended
// when the module unloads) polls the watches at a short period and calls
// their callbacks holding no framework lock.
#pragma once

#include <cstdint>
#include <functional>

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

class tTask;

// How many times `signal` (kSignalSampleClock, kSignalReferenceTrigger,
// kSignalStartTrigger, kSignalCounterOutputEvent, kSignalChangeDetectionEvent,
// kSignalWatchdogTimerExpiredEvent) has occurred in the task's current run
// so far; 0 before the first run. The caller keeps the task alive (its lock,
// or a reference to it); only the model's own short lock is taken.
uint64_t signalOccurrencesNow(tTask& task, int32_t signal);

// Watches a task's signal from the event thread: `onOccurrences(n)` is called
// there, holding no framework lock, with the occurrences since the previous
// call (late ones coalesce into one call, n >= 1). What the task's run did
// before the watch began is not told. Gives the watch's id, 0 on error (a
// signal without occurrences: kErrorEventSignalNotSupported; kErrorOutOfMemory).
// Unwatching and destroying the task wait for a callback that runs, so a
// callback must not wait for a task's lock (the library holds it around both).
using tOccurrenceCallback = std::function<void(uint64_t occurrences)>;
uint64_t watchSignal(tTask& task, int32_t signal, tOccurrenceCallback onOccurrences, tStatus2& status);

// After it returns no call of that watch is running or will run (safe to call
// from the callback itself). Unknown ids are ignored.
void unwatchSignal(uint64_t id);

// Calls `onRunEnd()` on the event thread each time the task's run ends (stop,
// abort, done, destroy). Ended with unwatchSignal(id).
uint64_t watchRunEnd(tTask& task, std::function<void()> onRunEnd, tStatus2& status);

// Whether a signal event (12575) is registered on the task.
bool hasSignalEventRegistered(tTask& task);

}  // namespace nQZMSAI100
