// The simulated signals of input channels: every analog input delivers a
// sine of its own step and phase inside its channel's range, every digital
// line a deterministic bit pattern. A sample is named by its index in the
// run, so a channel's data do not depend on how it is read. A counter input
// measures the pulse trains on its terminals at the sample's time
// (counterSignals.h).
//
// Analog samples come from a per-channel table of one period of its scaled
// values, and of the device codes that stand for them, in sample order, so
// that a block of samples is a copy of table entries. A digital channel's
// port values come from such a table too, when its pattern repeats within
// kSignalTableSize samples (lines 0 to 11 of their ports).
#pragma once

#include <cstdint>
#include <vector>

#include <qzvyx/taskSettings.h>

#include "channels/counterSignals.h"

namespace nQZMSAI100 {

inline constexpr uint32_t kSignalTableSize = 4096;  // a power of two

struct tSignal {
  // Analog: the sine at (phase + k * step) / kSignalTableSize of a turn;
  // one period is `period` samples (a power of two), value(k) =
  // values[k mod period].
  uint32_t step = 1;
  uint32_t phase = 0;
  uint32_t period = kSignalTableSize;
  std::vector<double> values;
  std::vector<int16_t> codes16;  // value / fullScale * 32767, rounded
  std::vector<int32_t> codes32;  // value / fullScale * 2147483647, rounded
  double fullScale = 10.0;       // the larger magnitude of the channel's range
  // Digital: each line's bit of its port's pattern, pattern(k) = k + port * 37.
  std::vector<uint32_t> lineBits;
  std::vector<uint32_t> linePorts;
  // Digital: one period of the channel's port values (its lines as bits),
  // `period` samples long; empty when the period is longer than
  // kSignalTableSize, and then computed per sample.
  std::vector<uint8_t> ports8;
  std::vector<uint16_t> ports16;
  std::vector<uint32_t> ports32;
  // Counter: what it measures.
  tCounterSignal counter;

  size_t index(uint64_t k) const { return size_t(k & (period - 1)); }
};

// The signal of a channel; throws std::bad_alloc.
tSignal makeSignal(const tChannel& channel);

inline double analogValue(const tSignal& s, uint64_t k) { return s.values[s.index(k)]; }
inline int16_t analogCode16(const tSignal& s, uint64_t k) { return s.codes16[s.index(k)]; }
inline int32_t analogCode32(const tSignal& s, uint64_t k) { return s.codes32[s.index(k)]; }
inline uint8_t lineState(const tSignal& s, size_t line, uint64_t k) {
  return uint8_t(((k + uint64_t(s.linePorts[line]) * 37u) >> s.lineBits[line]) & 1u);
}
// The channel's lines as the bits of a port value, its first line lowest.
inline uint32_t computedPortValue(const tSignal& s, uint64_t k) {
  uint32_t value = 0;
  for (size_t line = 0; line < s.lineBits.size() && line < 32; ++line) value |= uint32_t(lineState(s, line, k)) << line;
  return value;
}
inline uint32_t portValue(const tSignal& s, uint64_t k) {
  return s.ports32.empty() ? computedPortValue(s, k) : s.ports32[s.index(k)];
}

}  // namespace nQZMSAI100
