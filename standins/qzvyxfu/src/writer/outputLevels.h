// The levels of the physical outputs (inside the framework): what the
// writers have put out on each analog output and digital line, in time
// order, kept beyond the life of the task that put it out. The internal
// loop-back inputs measure them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include <qzvyx/scalingStrategy.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

using tLevelClock = std::chrono::steady_clock;

// An output's level from `at` on: the value as written (volts; 0 or 1 for a
// line), the device's code for it, and the level the device makes of the
// code (the converter's volts; 0 or 1).
struct tLevelChange {
  tLevelClock::time_point at{};
  double value = 0.0;
  int64_t code = 0;
  double level = 0.0;
};

class tOutputLevels {
 public:
  // The changes of one output kept for measuring past times.
  static constexpr size_t kKeptChanges = size_t(1) << 17;

  static tOutputLevels& instance();

  // Appends changes of `output` (a folded physical name) that the task puts
  // out, in time order; the task drives the output from now on.
  void record(const tTask* driver, const tWideString& output, const tLevelChange* changes, size_t count);
  // The task drives the output from now on (its run begins).
  void drive(const tTask* driver, const tWideString& output);
  // The task is going away: its outputs keep their levels.
  void forget(const tTask* driver);
  // The output's level at `at` (its latest change at or before it), once the
  // task driving it has put out what its run has by now. False for an output
  // without a change at or before `at` (its level is 0 then).
  bool levelAt(const tWideString& output, tLevelClock::time_point at, tLevelChange& level);
  // The latest change, likewise.
  bool present(const tWideString& output, tLevelChange& level);
  // The levels at the times `time(i)` for i = 0 .. count - 1, handed to
  // `take(i, level)`; settles the driver once.
  template <class Time, class Take>
  void levelsAt(const tWideString& output, uint64_t count, Time&& time, Take&& take) {
    settleDriver(output);
    std::lock_guard lock(_mutex);
    auto it = _outputs.find(output);
    for (uint64_t i = 0; i < count; ++i) {
      const tLevelChange* change = it == _outputs.end() ? nullptr : changeAt(it->second.changes, time(i));
      take(i, change ? *change : tLevelChange{});
    }
  }
  // Forgets every level (tests).
  void reset();

 private:
  struct tOutput {
    const tTask* driver = nullptr;
    std::deque<tLevelChange> changes;
  };
  // Has the driver of the output put out what it has by now (outside the lock).
  void settleDriver(const tWideString& output);
  // The latest change at or before `at`; null when there is none.
  static const tLevelChange* changeAt(const std::deque<tLevelChange>& changes, tLevelClock::time_point at);

  std::mutex _mutex;
  std::unordered_map<tWideString, tOutput> _outputs;
};

// What an analog output's device makes of a value written to it: the value
// its committed external calibration gives the converter (the fitted line,
// which undoes the output's measured error), and what the converter puts
// out of that (the output's own error; none unless the testing header sets
// one). Defined with the devices' calibration.
struct tOutputAdjustment {
  double correctionGain = 1.0, correctionOffset = 0.0;
  double outputGain = 1.0, outputOffset = 0.0;
};
// False, and the unit adjustment, for an output that has neither: its
// writes go to the converter as written.
bool analogOutputAdjustment(const tWideString& physicalChannel, tOutputAdjustment& adjustment);
// A count that moves on with every change of an output's calibration or
// error (a commit, a restore, the testing header): writers look their
// outputs' adjustments up again when it has moved.
uint64_t outputAdjustmentsVersion();

// What a loop-back input of the range [minimum, maximum] measures of the
// output at the times of a run's samples first .. first + count - 1 (the
// run's start plus (k + 1) / rate; now for a rate of 0): the output's level,
// limited to the range, written at `at` and every `stride` bytes after it in
// the format (f64 volts, or the input's 16- or 32-bit codes).
void measureOutputLevels(const tWideString& output, tLevelClock::time_point startedAt, double rate, uint64_t first,
                         uint64_t count, double minimum, double maximum, uint8_t* at, uint64_t stride,
                         nQZMSRL100::tScaledDataFormat format);

}  // namespace nQZMSAI100
