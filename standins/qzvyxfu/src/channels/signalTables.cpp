#include "channels/signalTables.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace nQZMSAI100 {

namespace {

// One period of the unit sine, computed once.
const std::vector<double>& unitSine() {
  static const std::vector<double> table = [] {
    std::vector<double> sine(kSignalTableSize);
    const double step = 2.0 * 3.14159265358979323846 / kSignalTableSize;
    for (uint32_t i = 0; i < kSignalTableSize; ++i) sine[i] = std::sin(step * i);
    return sine;
  }();
  return table;
}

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
  for (char16_t c : device) hash = (hash ^ uint32_t(c >= u'A' && c <= u'Z' ? c + 32 : c)) * 16777619u;
  return hash;
}

template <class T>
T code(double value, double fullScale, double top) {
  double scaled = std::nearbyint(value / fullScale * top);
  return T(std::clamp(scaled, -top, top));
}

}  // namespace

tSignal makeSignal(const tChannel& channel) {
  tSignal signal;
  switch (channel.kind) {
    case kChannelAnalogInput: {
      uint32_t number = numberAfter(channel.physicalChannel, u"ai");
      signal.step = 1 + number % 16;
      signal.phase = (number * 512 + deviceHash(channel.device)) & (kSignalTableSize - 1);
      double minimum = std::min(channel.minimum, channel.maximum), maximum = std::max(channel.minimum, channel.maximum);
      double middle = (minimum + maximum) / 2.0, amplitude = 0.9 * (maximum - minimum) / 2.0;
      signal.fullScale = std::max({std::fabs(minimum), std::fabs(maximum), 1e-300});
      const std::vector<double>& sine = unitSine();
      signal.period = kSignalTableSize;
      while (signal.period > 1 && signal.step % (kSignalTableSize / signal.period * 2) == 0) signal.period /= 2;
      signal.values.resize(signal.period);
      signal.codes16.resize(signal.period);
      signal.codes32.resize(signal.period);
      for (uint32_t i = 0; i < signal.period; ++i) {
        double value = middle + amplitude * sine[(signal.phase + uint64_t(i) * signal.step) & (kSignalTableSize - 1)];
        signal.values[i] = value;
        signal.codes16[i] = code<int16_t>(value, signal.fullScale, 32767.0);
        signal.codes32[i] = code<int32_t>(value, signal.fullScale, 2147483647.0);
      }
      break;
    }
    case kChannelDigitalInput: {
      uint32_t highest = 0;
      for (const tWideString& line : channel.lines) {
        signal.linePorts.push_back(numberAfter(line, u"port"));
        signal.lineBits.push_back(numberAfter(line, u"line") % 32);
        highest = std::max(highest, signal.lineBits.back());
      }
      // Bit b of a pattern repeats every 2^(b + 1) samples, whatever the
      // port's offset: one period of the highest bit is one of the channel.
      if ((uint64_t(2) << highest) > kSignalTableSize) break;
      signal.period = 2u << highest;
      signal.ports8.resize(signal.period);
      signal.ports16.resize(signal.period);
      signal.ports32.resize(signal.period);
      for (uint32_t i = 0; i < signal.period; ++i) {
        const uint32_t value = computedPortValue(signal, i);
        signal.ports8[i] = uint8_t(value);
        signal.ports16[i] = uint16_t(value);
        signal.ports32[i] = value;
      }
      break;
    }
    case kChannelCounterInput:
      signal.counter = makeCounterSignal(channel);
      break;
    default:
      break;
  }
  return signal;
}

}  // namespace nQZMSAI100
