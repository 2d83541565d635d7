// What the task model tells its reader: the run a read reads from, and the
// wait for its samples, which wakes at once on a stop, abort or destroy.
#include <cmath>

#include "tasks/taskModel.h"

namespace nQZMSAI100 {

tTaskModel::tRunView tTaskModel::runView() const {
  std::lock_guard lock(_mutex);
  return runViewLocked();
}

// The caller holds _mutex. Triggers are settled before any field is copied, so the view shows the
// state they lead to.
tTaskModel::tRunView tTaskModel::runViewLocked() const {
  settleTriggers();
  tRunView view;
  view.run = _starts;
  view.aborts = _aborts;
  view.running = _run == kRunning;
  view.destroyed = _destroyed;
  view.timed = _runPacing.timed;
  view.finite = _runPacing.finite;
  view.rate = _runPacing.rate;
  view.samples = _runPacing.samples;
  view.startedAt = _startedAt;
  view.stoppedAt = _stoppedAt;
  view.startedAtWall = _startedAtWall;
  view.awaitingTrigger = awaitingTrigger();
  view.availableAt = _availableAt;
  view.signalOffset = _signalOffset;
  view.awaitingStart = _awaitingStart;
  view.startTriggerAt = _startTriggerAt;
  // Set only once neither trigger is awaited. With 1000 pretrigger samples at 500 per second it
  // lies 2 s after the start; the rate check keeps the division from a zero rate.
  if (_triggers.reference.type != nQZVYXA100::kTriggerNone && !_awaitingStart && !_awaitingReference &&
      _runPacing.rate > 0)
    view.referenceTriggerAt = _startedAt + std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(
                                               double(_triggers.pretriggerSamples) / _runPacing.rate));
  view.delay = _runPacing.delay;
  view.counterOutput = !_channels.empty() && _channels[0].kind == kChannelCounterOutput;
  view.watchdogExpiries = _watchdogExpiries;
  return view;
}

// Uses pacing() rather than the pacing of the current run, and leaves the view's other fields,
// such as its run number, at their defaults.
tTaskModel::tRunView tTaskModel::plannedRun() const {
  std::lock_guard lock(_mutex);
  const tPacing planned = pacing();
  tRunView view;
  view.timed = planned.timed;
  view.finite = planned.finite;
  view.rate = planned.rate;
  view.samples = planned.samples;
  return view;
}

// `run` and `aborts` come from an earlier view; a different value now means that run is over and
// ends the wait. The result does not say why the wait ended, so the caller must examine the view.
tTaskModel::tRunView tTaskModel::waitForSamples(uint64_t run, uint64_t aborts, uint64_t samples,
                                                tClock::time_point deadline) {
  tLock lock(_mutex);
  // Each wake-up checks everything again, so an early one does no harm.
  for (;;) {
    settleTriggers();
    if (_destroyed || _aborts != aborts || _starts != run || _run != kRunning || !_runPacing.timed) break;
    const tClock::time_point now = tClock::now();
    if (now >= deadline) break;
    const double rate = _runPacing.rate;
    // A finite run of 100 samples asked for 1000 waits for the 100th only.
    const uint64_t wanted = _runPacing.finite ? std::min(samples, _runPacing.samples) : samples;
    // The wanted-th sample is there (wanted / rate) after the start; a rate
    // of 0 brings none.
    tClock::time_point due = tClock::time_point::max();
    if (rate > 0 && !awaitingTrigger()) {
      double seconds = double(wanted) / rate;
      // 250 samples at 1000 per second are due 0.25 s after the start. The limit keeps the
      // conversion to clock ticks from overflowing; beyond it `due` stays at the maximum and the
      // deadline ends the wait.
      if (seconds < 1e9)
        due = _startedAt + std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(seconds)) +
              std::chrono::microseconds(1);
      due = std::max(due, _availableAt);
    }
    if (now >= due) break;
    waitUntil(lock, std::min(due, deadline));
  }
  // runView locks the same mutex, so it must be released first. The run can change in between, and
  // the view then shows the newer state.
  lock.unlock();
  return runView();
}

bool tTaskModel::hasInputChannels() const {
  std::lock_guard lock(_mutex);
  for (const tChannel& channel : _channels.channels())
    if (channel.kind == kChannelAnalogInput || channel.kind == kChannelDigitalInput ||
        channel.kind == kChannelCounterInput)
      return true;
  return false;
}

}  // namespace nQZMSAI100
