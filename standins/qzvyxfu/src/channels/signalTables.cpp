/*
 * Turns a channel's settings into the signal it shows, and prepares the sine tables from which
 * analog samples are made. makeSignal fills only the part of tSignal that fits the channel's kind
 * and leaves the rest at its defaults. makeSineSampling depends on the frequency and the rate
 * alone; phase and amplitude come in when the blocks are computed. Phases and steps are 64-bit
 * fractions of a turn, so integer overflow just drops whole turns.
 */
#include "channels/signalTables.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace nQZMSAI100 {

namespace {

constexpr double kTurn = 6.283185307179586476925286766559;  // radians

// The number after the last occurrence of `key` in the name ("Dev1/ai3",
// "ai" -> 3); 0 without one.
uint32_t numberAfter(std::u16string_view name, std::u16string_view key) {
  size_t at = name.rfind(key);
  if (at == std::u16string_view::npos) return 0;
  uint32_t number = 0;
  for (size_t i = at + key.size(); i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i)
    number = number * 10 + uint32_t(name[i] - u'0');
  return number;
}

// A small hash of the device's name, so that equal channels of two devices differ.
uint32_t deviceHash(std::u16string_view device) {
  uint32_t hash = 2166136261u;
  // The letters A to Z are folded to lower case first, so "Dev1" and "dev1" give the same phase.
  for (char16_t c : device) hash = (hash ^ uint32_t(c >= u'A' && c <= u'Z' ? c + 32 : c)) * 16777619u;
  return hash;
}

}  // namespace

void sineAndCosine(uint64_t turn, double& sine, double& cosine) {
  // As a signed fraction of a turn, so that the angle lies in [-pi, pi).
  const double angle = double(int64_t(turn)) * 0x1p-64 * kTurn;
  sine = std::sin(angle);
  cosine = std::cos(angle);
}

tSignal makeSignal(const tChannel& channel) {
  tSignal signal;
  switch (channel.kind) {
    case kChannelAnalogInput: {
      const uint32_t number = numberAfter(channel.physicalChannel, u"ai");
      signal.frequency = double(1 + number % 16);
      // The sum is cut to 12 bits and moved to the top of the 64, so ai3 stands 3 * 512 / 4096 =
      // 0.375 of a turn past the hash's own phase.
      signal.phase = uint64_t((number * 512 + deviceHash(channel.device)) & 4095u) << 52;
      const bool scaled = channel.scale != nullptr;
      const double low = scaled ? channel.preScaledMinimum : channel.minimum;
      const double high = scaled ? channel.preScaledMaximum : channel.maximum;
      const double minimum = std::min(low, high);
      const double maximum = std::max(low, high);
      signal.scale = channel.scale;
      signal.middle = (minimum + maximum) / 2.0;
      signal.amplitude = 0.9 * (maximum - minimum) / 2.0;
      // The tiny floor keeps analogCode from dividing by zero for a range of 0 to 0. The
      // corrections below leave fullScale alone, so they show in the codes.
      signal.fullScale = std::max({std::fabs(minimum), std::fabs(maximum), 1e-300});
      const tInputReading reading = analogInputReading(channel.physicalChannel);
      signal.middle = reading.gain * signal.middle + reading.offset;
      signal.amplitude *= reading.gain;
      const tInputReading fitted = taskChannelCorrection(channel);
      signal.middle = (signal.middle + fitted.offset) * fitted.gain;
      signal.amplitude *= fitted.gain;
      break;
    }
    case kChannelDigitalInput:
      for (const tWideString& line : channel.lines) {
        signal.linePorts.push_back(numberAfter(line, u"port"));
        signal.lineBits.push_back(numberAfter(line, u"line") % 32);
      }
      break;
    case kChannelCounterInput:
      signal.counter = makeCounterSignal(channel);
      break;
    default:
      break;
  }
  return signal;
}

std::unique_ptr<tSineSampling> makeSineSampling(double frequency, double rate) {
  auto sampling = std::make_unique<tSineSampling>();
  sampling->frequency = frequency;
  sampling->rate = rate;
  // The turns per sample, their whole part dropped, in 2^-64 turns.
  double turns = frequency / rate;
  turns -= std::floor(turns);
  const double scaled = std::ldexp(turns, 64);
  // For a tiny negative frequency the subtraction above can round to 1.0, which scales to 2^64 and
  // does not fit; a whole turn equals a step of 0.
  sampling->step = scaled >= 0x1p64 ? 0 : uint64_t(scaled);
  sampling->cosines.resize(kSineBlock);
  sampling->sines.resize(kSineBlock);
  for (uint32_t j = 0; j < kSineBlock; ++j)
    sineAndCosine(uint64_t(j) * sampling->step, sampling->sines[j], sampling->cosines[j]);
  return sampling;
}

}  // namespace nQZMSAI100
