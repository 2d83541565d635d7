// The simulated signals of input channels, each a function of time. A run's
// sample k is taken k / rate after its first sample (samples on demand 1 ms
// apart, as if at 1 kS/s), so a run sampled faster shows the same signal
// sampled more finely.
//
//   <device>/ai<n>     a sine of (1 + n mod 16) Hz centred in the channel's
//                      range at 90 % of its half-width, at the first sample
//                      at (512 n + h(device)) / 4096 of a turn; the device
//                      codes are value / fullScale * (2^15 - 1) or
//                      (2^31 - 1), rounded to even and clamped, fullScale
//                      the larger magnitude of the range.
//   .../port<p>/line<b> bit b of the count floor(t * 1 kHz) + 37 p.
//   counter inputs     measure the pulse trains on their terminals at the
//                      sample's time since the run's start (counterSignals.h).
//
// An analog sample is made by angle addition from two tables of the run's
// sampling: the sine at the start of each block of kSineBlock samples (two
// library calls per block), turned on by the cosines and sines of 0 to
// kSineBlock - 1 sample steps. The value of sample k depends on k and the
// rate alone, whichever read asks for it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <qzvyx/taskSettings.h>

#include "channels/counterSignals.h"

namespace nQZMSAI100 {

inline constexpr double kOnDemandSignalRate = 1000.0;  // the spacing of samples taken on demand
inline constexpr double kDigitalTickRate = 1000.0;     // the count the digital lines show
inline constexpr uint32_t kSineBlock = 1024;           // samples sharing one angle-addition base

struct tSignal {
  // Analog
  double frequency = 1.0;  // hertz
  uint64_t phase = 0;      // at the run's first sample, in 2^-64 turns
  double middle = 0.0;
  double amplitude = 0.0;
  double fullScale = 10.0;  // the larger magnitude of the channel's range
  // A scaled channel's signal is in pre-scaled units; its values read as
  // the scale applied to them.
  std::shared_ptr<const tCustomScale> scale;
  // Digital: each line's bit and port.
  std::vector<uint32_t> lineBits;
  std::vector<uint32_t> linePorts;
  // Counter: what it measures.
  tCounterSignal counter;
};

// The signal of a channel; throws std::bad_alloc. An analog input's signal
// is what its device reads of it: the front end's error and the device's
// calibration constants applied to it, as they are when the signal is made.
tSignal makeSignal(const tChannel& channel);

// What an analog input's device makes of a value at its terminals: the
// front end's error, then the calibration constants (gain 1, offset 0 for a
// channel of no device). Defined with the devices' calibration.
struct tInputReading {
  double gain = 1.0;
  double offset = 0.0;
};
tInputReading analogInputReading(const tWideString& physicalChannel);
// What the calibrations of its task fitted of a channel, applied after the
// device's reading: the offset at rest left after nulling (a bridge's
// imbalance, a thermocouple's lead offset, less what was nulled) is added,
// then the shunt calibration's gain applied. Defined with those
// calibrations (devices/calibrationTasks.cpp).
tInputReading taskChannelCorrection(const tChannel& channel);

// One frequency sampled at one rate: the phase step per sample in 2^-64
// turns, and the cosine and sine of j steps for j below kSineBlock.
struct tSineSampling {
  double frequency = 0.0;
  double rate = 0.0;
  uint64_t step = 0;
  std::vector<double> cosines;
  std::vector<double> sines;
};
// Throws std::bad_alloc.
std::unique_ptr<tSineSampling> makeSineSampling(double frequency, double rate);

// The sine and cosine of an angle given in 2^-64 turns.
void sineAndCosine(uint64_t turn, double& sine, double& cosine);

// Calls block(done, n, a, b, c, d) for each block of the analog samples
// first to first + count - 1: samples done to done + n - 1 (done from 0)
// have the values middle + (a * c[i] + b * d[i]), i below n.
template <class Block>
void forEachAnalogBlock(const tSignal& s, const tSineSampling& sampling, uint64_t first, uint64_t count,
                        Block&& block) {
  uint64_t done = 0;
  while (done < count) {
    const uint64_t k = first + done;
    const uint64_t offset = k % kSineBlock;
    const uint64_t n = std::min<uint64_t>(count - done, kSineBlock - offset);
    double sine = 0.0, cosine = 0.0;
    sineAndCosine(s.phase + (k - offset) * sampling.step, sine, cosine);
    // sin(b + j d) = sin b cos j d + cos b sin j d
    block(done, n, s.amplitude * sine, s.amplitude * cosine, sampling.cosines.data() + offset,
          sampling.sines.data() + offset);
    done += n;
  }
}

// Calls store(i, value) for the analog values of samples first to
// first + count - 1 (i from 0).
template <class Store>
void forEachAnalogValue(const tSignal& s, const tSineSampling& sampling, uint64_t first, uint64_t count,
                        Store&& store) {
  forEachAnalogBlock(s, sampling, first, count,
                     [&](uint64_t done, uint64_t n, double a, double b, const double* c, const double* d) {
                       for (uint64_t i = 0; i < n; ++i) store(done + i, s.middle + (a * c[i] + b * d[i]));
                     });
}

// A value as the device's code of `top` (32767 or 2147483647) at full scale.
inline int32_t analogCode(double value, double fullScale, double top) {
  double scaled = value / fullScale * top;
  scaled = scaled < -top ? -top : scaled > top ? top : scaled;
  // Round to nearest even: exact for magnitudes below 2^51.
  constexpr double kRounding = 6755399441055744.0;  // 1.5 * 2^52
  return int32_t((scaled + kRounding) - kRounding);
}
inline int16_t analogCode16(const tSignal& s, double value) { return int16_t(analogCode(value, s.fullScale, 32767.0)); }
inline int32_t analogCode32(const tSignal& s, double value) { return analogCode(value, s.fullScale, 2147483647.0); }

// The count of the digital and counter signals at a run's sample.
inline uint64_t signalTick(uint64_t k, double rate) { return uint64_t(double(k) * kDigitalTickRate / rate); }

inline uint8_t lineState(const tSignal& s, size_t line, uint64_t tick) {
  return uint8_t(((tick + uint64_t(s.linePorts[line]) * 37u) >> s.lineBits[line]) & 1u);
}
// The channel's lines as the bits of a port value, its first line lowest.
inline uint32_t portValue(const tSignal& s, uint64_t tick) {
  uint32_t value = 0;
  for (size_t line = 0; line < s.lineBits.size() && line < 32; ++line) value |= uint32_t(lineState(s, line, tick)) << line;
  return value;
}

}  // namespace nQZMSAI100
