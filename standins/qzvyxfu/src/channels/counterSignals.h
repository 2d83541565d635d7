// The data of counter inputs: each kind measures the pulse trains on its
// input terminals (pulseTrains.h) at the time of each sample, in its units.
//
//   frequency, period      of the input's train (measured with the high
//                          frequency method: the edges counted in the
//                          measurement time, over it); ticks: periods of
//                          the 20 MHz timebase
//   duty cycle             high time over period
//   pulse width            the high time (rising starting edge) or the low time
//   semi-period            the high or low time the input is in at the sample
//   two-edge separation    from the last first edge on the input terminal to
//                          the next second edge on the second input terminal
//   edge count             initialCount plus (up) or minus (down) the active
//                          edges since the run started, modulo 2^32
//   encoder position       the quadrature train of the A input: A's cycles
//                          decoded X1, X2 or X4 (two-pulse counting as X1)
//                          times distance per pulse / decoding (linear), 360
//                          or 2 pi degrees / (pulses per revolution x decoding)
//                          (angular) or 1 (ticks), from the initial position;
//                          with the Z index enabled, every 1000th cycle of A
//                          reloads the Z index value
//   encoder velocity       A's frequency times distance per pulse, or over
//                          pulses per revolution (per minute, in radians or
//                          degrees per second)
//   GPS timestamp          the sample's time in seconds since the GPS epoch
//                          (1980-01-06)
//   pulses                 duty cycle and frequency, high and low time, high
//                          and low ticks of their timebase (the 20 MHz one
//                          unless the tick kind names another source)
// A measurement of an input that carries no train at the sample is 0. Edge
// counts and encoder positions are read as doubles (format 2) and as their
// 32-bit counts (format 7, an encoder's position in ticks); the pulse kinds
// only in the three pair formats (8, 9, 10); every other kind only as doubles.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <qzvyx/scalingStrategy.h>

#include "channels/counterSettings.h"
#include "channels/pulseTrains.h"

namespace nQZMSAI100 {

// When a run's samples are taken: sample k of a run on a clock at its start
// plus (k + 1) / rate, each sample of a run on demand when it is read (`now`).
struct tSampleTimes {
  bool timed = false;
  double rate = 0.0;
  tClock::time_point start{};
  std::chrono::system_clock::time_point startWall{};
  tClock::time_point now{};
  std::chrono::system_clock::time_point nowWall{};

  // Seconds from the run's start to sample k.
  double secondsOf(uint64_t k) const {
    return timed && rate > 0 ? double(k + 1) / rate : std::chrono::duration<double>(now - start).count();
  }
};

// A counter input as the reader measures it: its settings, with its
// terminals canonical on its device.
struct tCounterSignal {
  tCounterSettings settings;
  // The custom scale of a channel of units from a custom scale (its kind's
  // own units then being the pre-scaled ones): its f64 values are read
  // through it.
  std::shared_ptr<const tCustomScale> scale;
};
// The signal of a counter-input channel; throws std::bad_alloc.
tCounterSignal makeCounterSignal(const tChannel& channel);

// 1 for a format the channel's kind gives, else 0.
uint32_t counterWidth(const tCounterSignal& signal, nQZMSRL100::tScaledDataFormat format);
// Writes `count` samples from the run's sample `first` in a format the kind
// gives, at `at` and every `stride` bytes after it.
void writeCounterSamples(const tCounterSignal& signal, const tSampleTimes& times, uint8_t* at, uint64_t stride,
                         uint64_t first, uint64_t count, nQZMSRL100::tScaledDataFormat format);
// A sample as raw data: the 32-bit count of the counting kinds, else the
// 20 MHz ticks of the input's period (of the high time for pulses).
uint32_t counterRawValue(const tCounterSignal& signal, const tSampleTimes& times, uint64_t k);
// Whether the inputs a measurement on demand needs carry pulses now
// (counts, positions, velocities and timestamps need none).
bool counterHasPulses(const tCounterSignal& signal, const tSampleTimes& times);

}  // namespace nQZMSAI100
