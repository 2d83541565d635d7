// The pulse trains on a device's terminals, which its counters measure:
// every PFI line carries a fixed train of its own, the timebases their
// clocks, and "Ctr<n>Out" what a running counter-output channel on counter
// n generates. The trains that counter outputs generate are kept for a
// while after they end, so that a sample of the past still finds them.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include <qzvyx/taskSettings.h>

namespace nQZMSAI100 {

using tClock = std::chrono::steady_clock;

// A stretch of a periodic train, in seconds of the run that measures it
// (the run's start at 0). A period begins with the high time of an idle-low
// train, with the low time of an idle-high one.
struct tTrainSegment {
  double from = -std::numeric_limits<double>::infinity();  // it runs from here
  double to = std::numeric_limits<double>::infinity();     // to here (its stop)
  double origin = 0.0;                                     // the start of its first period
  double frequency = 0.0;                                  // > 0
  double dutyCycle = 0.5;                                  // high time / period
  bool idleHigh = false;
  bool generated = false;  // its periods count from the origin (a fixed train has no first one)
  uint64_t pulses = 0;     // 0: no end of its own

  // Where its pulses end (its stop, or the end of its last pulse).
  double end() const {
    return pulses ? std::min(to, origin + double(pulses) / frequency) : to;
  }
};
// The stretches in time order, none overlapping; idle between them.
using tTrainTimeline = std::vector<tTrainSegment>;

// What the terminal (canonical, "/Dev1/PFI3") carries, seen from a run that
// started at `runStart`. A fixed train's period starts at the run's start.
tTrainTimeline timelineOf(std::u16string_view terminal, tClock::time_point runStart);

// The fixed train of a terminal: a PFI line ("PFI<n>", 1 kHz times n + 1,
// duty cycle 0.25 + 0.05 (n mod 8)) or a timebase (duty cycle 0.5). False
// for a terminal without one.
bool fixedTrainOf(std::u16string_view terminal, double& frequency, double& dutyCycle);

// The frequency the terminal carries at `at` (0: idle).
double frequencyOn(std::u16string_view terminal, tClock::time_point at);

// --- Counter outputs ---

// The train a counter-output channel generates when its task starts at
// `start`: its frequency and duty cycle (from its frequency, times or the
// ticks of its source as that runs at `start`; 0 when the source is idle),
// idle state and initial delay in seconds.
struct tGeneratedTrain {
  tWideString counter;  // "Dev1/ctr0"
  double frequency = 0.0;
  double dutyCycle = 0.5;
  bool idleHigh = false;
  double initialDelay = 0.0;
};
tGeneratedTrain generatedTrainOf(const tChannel& channel, tClock::time_point start);
// The same with the pulse a write gave in place of the settings' pulse: its
// two values in the write's format (duty cycle and frequency, high and low
// times, or high and low ticks of the channel's timebase). The idle state and
// the initial delay stay the settings'.
tGeneratedTrain writtenTrainOf(const tChannel& channel, uint32_t format, double first, double second,
                               tClock::time_point start);

// Whether a counter output can generate a pulse of the two values in the
// write's format, within the limits its settings have; if not, the value
// refused and its limits.
bool pulseRefused(uint32_t format, double first, double second, double& value, double& lowest, double& highest);

// A task of counter outputs is paced by its pulses: the slowest channel's
// frequency and the longest initial delay.
void counterOutputPacing(const tChannelList& channels, double& rate, double& delay);

// What a task's writer holds of the pulses written to its counter outputs.
class iWrittenPulses {
 public:
  // The train of the pulse last written to the channel; false when no write
  // gave one since the channel's settings last changed.
  virtual bool writtenTrain(const tChannel& channel, tClock::time_point start, tGeneratedTrain& train) = 0;

 protected:
  ~iWrittenPulses() = default;
};

// A run of the task `owner` begins to generate the trains of its
// counter-output channels, `pulses` each (0: until it stops), each the
// pulse written to it (`written`, when given) or else its settings'; and its
// run stops at `at`.
void startCounterOutputs(const void* owner, const tChannelList& channels, uint64_t pulses, tClock::time_point start,
                         iWrittenPulses* written = nullptr);
void stopCounterOutputs(const void* owner, tClock::time_point at);
// The running output of `owner` on `counter` (the channel's physical
// channel) goes on with `train` from the end of the period under way at `at`
// (from its first period when it has not begun yet); a finite run keeps the
// pulses it has left. Nothing when the output is not running.
void changeCounterOutput(const void* owner, std::u16string_view counter, const tGeneratedTrain& train,
                         tClock::time_point at);

}  // namespace nQZMSAI100
