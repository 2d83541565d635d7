// The simulated writer: takes the task's output samples through the
// caller's scaling strategy into the device's buffer, and puts the buffer
// out as the task's run goes on.
#include "writer/writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/statusCodes.h>
#include <qzvyx/taskAttributes.h>

#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/taskRegistry.h"
#include "channels/counterSettings.h"
#include "channels/customScales.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

using nQZMSRL100::iScaler;
using nQZMSRL100::tScalingStrategy;
using qzvyxTesting::tOutputSample;
using qzvyxTesting::tWriteRecord;

namespace {

constexpr const char* kFile = "writer";
constexpr uint64_t kBlockSamples = kTransferBlockSamples;
// Marks a context as a block built by write; a scaler refuses to take samples when the mark is not
// there.
constexpr uint32_t kBlockMagic = 0x57424C4B;
// Once this many write records are held, keepRecord drops the oldest for each new one.
constexpr size_t kRecordsKept = 256;

// Reads through memcpy because the caller's data may lie at any address and stride; dereferencing
// a cast pointer would be undefined for a misaligned one.
template <class T>
T load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

bool isOutput(tChannelKind kind) {
  return kind == kChannelAnalogOutput || kind == kChannelDigitalOutput || kind == kChannelCounterOutput;
}

// Whatever is neither analog nor digital counts as a counter, so callers must pass output kinds
// only; refresh filters with isOutput first.
tSampleClass classOf(tChannelKind kind) {
  return kind == kChannelAnalogOutput ? kSampleClassAnalog
         : kind == kChannelDigitalOutput ? kSampleClassDigital
                                         : kSampleClassCounter;
}

// The elements one sample of the channel takes in the format; 0 when the
// channel cannot take it.
uint32_t widthIn(const tWriteChannel& channel, tScaledDataFormat format) {
  using F = iScaler;
  switch (channel.sampleClass) {
    case kSampleClassAnalog:
      return format == F::kScaledF64 || format == F::kScaledUnscaledI16 || format == F::kScaledUnscaledI32 ? 1 : 0;
    case kSampleClassDigital: return digitalScaledDataWidth(channel.lines, format);
    case kSampleClassCounter:
      return format == F::kScaledCounterDutyCycleFrequencyF64 || format == F::kScaledCounterHighLowTimesF64 ||
                     format == F::kScaledCounterHighLowTicksU32
                 ? 1
                 : 0;
  }
  return 0;
}

// The bytes of a channel's code in raw data.
uint32_t rawBytes(const tWriteChannel& channel) {
  switch (channel.sampleClass) {
    case kSampleClassAnalog: return 2;
    case kSampleClassDigital: return (channel.lines + 7) / 8;  // a byte per 8 lines
    default: return 0;
  }
}

// Shifting a 32-bit value by 32 is undefined, so a full port gets its mask directly. Three lines
// give (1 << 3) - 1 = 7.
uint32_t lineMask(uint32_t lines) { return lines >= 32 ? 0xFFFFFFFFu : (1u << lines) - 1u; }

// The converter's code of a value inside the range (so that it fits).
int32_t codeOf(double value, double codesPerUnit) {
  // Rounds half away from zero, since the cast alone cuts towards zero. At 3276.7 codes per volt,
  // 1 V is 3276.7 + 0.5, cut to 3277, and -1 V is -3276.7 - 0.5, cut to -3277; adding 0.5 to both
  // would give -3276 for the second.
  const double scaled = value * codesPerUnit;
  return int32_t(scaled + (scaled >= 0 ? 0.5 : -0.5));
}

// The device's code of the sample at buffer position `at`: an analog
// output's converter code (the buffer keeps the values, which give the
// codes back exactly: a code written as such is kept as code / codesPerUnit),
// a digital channel's lines as bits, 0 for a counter.
int64_t codeAt(const tWriteChannel& channel, size_t at) {
  switch (channel.sampleClass) {
    case kSampleClassAnalog: return codeOf(channel.values[at], channel.codesPerUnit);
    // A double holds every 32-bit pattern exactly, so the line bits come back unchanged. The step
    // through uint32_t keeps the topmost line from turning into a sign.
    case kSampleClassDigital: return int64_t(uint32_t(channel.values[at]));
    default: return 0;
  }
}

// An adjusted analog output's code and level of the value: the converter
// is given the corrected value (within its codes) and puts out what its
// own error makes of it.
void adjustedLevel(const tWriteChannel& channel, tLevelChange& change) {
  const tOutputAdjustment& a = channel.adjustment;
  const double fullScale = 32767.0 / channel.codesPerUnit;
  // The correction may push a value past what the converter can give, so it is limited before it
  // becomes a code. With a range of 10 V and a gain of 1.01, 10 V asks for 10.1 V, is held at 10 V
  // and gets code 32767.
  const double given = std::clamp(a.correctionGain * change.value + a.correctionOffset, -fullScale, fullScale);
  change.code = codeOf(given, channel.codesPerUnit);
  // The output's own error is applied to the rounded code rather than to the value asked for, so
  // the level carries the converter's rounding as well.
  change.level = a.outputGain * (double(change.code) / channel.codesPerUnit) + a.outputOffset;
}

// What the channel's output `output` (its line, for a digital channel) puts
// out for the sample at buffer position `at`: the value as written, the
// device's code for it and the level the device makes of the code. Written
// values become output levels here alone.
tLevelChange outputLevelAt(const tWriteChannel& channel, size_t at, size_t output) {
  tLevelChange change;
  if (channel.sampleClass == kSampleClassAnalog) {
    change.value = channel.values[at];
    if (channel.adjusted) {
      adjustedLevel(channel, change);
    } else {
      change.code = codeAt(channel, at);
      change.level = double(change.code) / channel.codesPerUnit;
    }
  } else {
    // Each line of a digital channel is an output of its own and takes its bit of the shared code:
    // code 5 gives 1 for outputs 0 and 2 and 0 for output 1. Counters do not come here, because
    // refresh gives them no entries in `outputs`.
    change.code = (uint32_t(codeAt(channel, at)) >> output) & 1u;
    change.value = change.level = double(change.code);
  }
  return change;
}

// Copies `count` values of the caller's data, side by side from `from` on,
// into `to` and tells whether every one lies inside [low, high] (a NaN does
// not): one pass, each value read once and stored once, without a branch
// per value. The forms below give the same answer and the same stores; the
// widest the processor runs is taken.
using tCopyInRange = bool (*)(double* __restrict to, const uint8_t* __restrict from, size_t count, double low,
                              double high);

// Handles the values one at a time, for the remainder of the wider forms. A value is stored before
// it is judged, so `to` is overwritten even when the answer is false. NaN fails both comparisons
// and so counts as outside.
bool copyInRangeTail(double* __restrict to, const uint8_t* __restrict from, size_t count, double low,
                     double high) {
  bool inside = true;
  for (size_t i = 0; i < count; ++i) {
    const double value = load<double>(from + i * sizeof(double));
    to[i] = value;
    inside &= value >= low && value <= high;
  }
  return inside;
}

// Takes four values per step where SSE2 is there and leaves the rest to the tail: of 10 values, 8
// go through the loop and 2 through copyInRangeTail. Without SSE2 the tail does them all.
bool copyInRange(double* __restrict to, const uint8_t* __restrict from, size_t count, double low, double high) {
  size_t i = 0;
  bool inside = true;
#if defined(__SSE2__)
  const __m128d lo = _mm_set1_pd(low), hi = _mm_set1_pd(high);
  __m128d out = _mm_setzero_pd();
  for (; i + 4 <= count; i += 4) {
    const auto* at = reinterpret_cast<const double*>(from) + i;
    const __m128d a = _mm_loadu_pd(at), b = _mm_loadu_pd(at + 2);
    _mm_storeu_pd(to + i, a);
    _mm_storeu_pd(to + i + 2, b);
    // The negated comparisons are true for a value outside the range and for NaN, so one set bit
    // anywhere in `out` condemns the whole block. Testing for less-than or greater-than instead
    // would let NaN through.
    out = _mm_or_pd(out, _mm_or_pd(_mm_cmpnge_pd(a, lo), _mm_cmpnle_pd(a, hi)));  // NaN: both
    out = _mm_or_pd(out, _mm_or_pd(_mm_cmpnge_pd(b, lo), _mm_cmpnle_pd(b, hi)));
  }
  inside = _mm_movemask_pd(out) == 0;
#endif
  // The tail call stands first on purpose: with `inside` in front, a value refused in the loop
  // would skip the call and leave the last values uncopied.
  return copyInRangeTail(to + i, from + i * sizeof(double), count - i, low, high) && inside;
}

#if defined(__x86_64__)
// The attribute lets the compiler use AVX in this function alone, while the rest of the file still
// runs on processors without it. It may therefore be called only after the processor check in
// widestCopyInRange.
__attribute__((target("avx"))) bool copyInRangeAvx(double* __restrict to, const uint8_t* __restrict from,
                                                   size_t count, double low, double high) {
  const __m256d lo = _mm256_set1_pd(low), hi = _mm256_set1_pd(high);
  __m256d outA = _mm256_setzero_pd(), outB = _mm256_setzero_pd();
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto* at = reinterpret_cast<const double*>(from) + i;
    const __m256d a = _mm256_loadu_pd(at), b = _mm256_loadu_pd(at + 4);
    _mm256_storeu_pd(to + i, a);
    _mm256_storeu_pd(to + i + 4, b);
    // The two halves of each step collect their results separately and are joined after the loop.
    // _CMP_NGE_UQ and _CMP_NLE_UQ are also true for NaN, as in the SSE2 form.
    outA = _mm256_or_pd(outA, _mm256_or_pd(_mm256_cmp_pd(a, lo, _CMP_NGE_UQ), _mm256_cmp_pd(a, hi, _CMP_NLE_UQ)));
    outB = _mm256_or_pd(outB, _mm256_or_pd(_mm256_cmp_pd(b, lo, _CMP_NGE_UQ), _mm256_cmp_pd(b, hi, _CMP_NLE_UQ)));
  }
  const bool inside = _mm256_movemask_pd(_mm256_or_pd(outA, outB)) == 0;
  return copyInRangeTail(to + i, from + i * sizeof(double), count - i, low, high) && inside;
}

__attribute__((target("avx512f"))) bool copyInRangeAvx512(double* __restrict to, const uint8_t* __restrict from,
                                                          size_t count, double low, double high) {
  const __m512d lo = _mm512_set1_pd(low), hi = _mm512_set1_pd(high);
  // Here a comparison yields one bit per value in a mask register, so the results are gathered in
  // an 8-bit mask instead of a vector; it stays 0 while all values are inside.
  __mmask8 out = 0;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto* at = reinterpret_cast<const double*>(from) + i;
    const __m512d a = _mm512_loadu_pd(at), b = _mm512_loadu_pd(at + 8);
    _mm512_storeu_pd(to + i, a);
    _mm512_storeu_pd(to + i + 8, b);
    out |= _mm512_cmp_pd_mask(a, lo, _CMP_NGE_UQ) | _mm512_cmp_pd_mask(a, hi, _CMP_NLE_UQ) |
           _mm512_cmp_pd_mask(b, lo, _CMP_NGE_UQ) | _mm512_cmp_pd_mask(b, hi, _CMP_NLE_UQ);
  }
  return copyInRangeTail(to + i, from + i * sizeof(double), count - i, low, high) && out == 0;
}

// Asks from the widest form down, since a processor with AVX-512 also reports AVX and would
// otherwise stop at the narrower one.
tCopyInRange widestCopyInRange() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return copyInRangeAvx512;
  if (__builtin_cpu_supports("avx")) return copyInRangeAvx;
  return copyInRange;
}
#else
tCopyInRange widestCopyInRange() { return copyInRange; }
#endif

// Chosen once for the whole process, so that takeSamples pays for an indirect call per run of
// samples and not for a processor check.
const tCopyInRange gCopyInRange = widestCopyInRange();

// Reports the refused value with the channel's limits in ascending order, because a channel may
// have its minimum above its maximum. For a custom scale these are the scaled limits, the units in
// which the caller wrote.
void refuseValue(const tWriteChannel& channel, double value, tStatus2& status) {
  tErrorReport()
      .context(channel.channel.name)
      .number(nQZMDBG100::kReportKeyAttributeValue, value)
      .number(kReportKeyMinimum, std::min(channel.channel.minimum, channel.channel.maximum))
      .number(kReportKeyMaximum, std::max(channel.channel.minimum, channel.channel.maximum))
      .raise(status, kErrorWriteValueOutOfRange, kFile, __LINE__);
}

// Turns the scaled values of a channel of a custom scale, inside its range,
// back into pre-scaled ones (what the device puts out) through the scale's
// reverse, kept inside the pre-scaled range the channel's was turned into.
void toPreScaled(const tWriteChannel& channel, double* values, size_t count) {
  // The values must have passed the range check already: an outlying one would be clamped here
  // without an error. The clamp only takes off what the reverse adds at the edges of the range,
  // and it needs the pre-scaled minimum to be no greater than the maximum.
  const tCustomScale& scale = *channel.channel.scale;
  const double low = channel.channel.preScaledMinimum, high = channel.channel.preScaledMaximum;
  for (size_t i = 0; i < count; ++i) values[i] = std::clamp(scale.reverse(values[i]), low, high);
}

// The pulse a counter output's settings describe.
qzvyxTesting::tOutputPulse configuredPulse(const tChannel& channel) {
  using F = iScaler;
  // The format in the result says what its two numbers mean: duty cycle and frequency, high and
  // low time, or high and low ticks. The same layout is used for written pulses, which lets
  // writtenTrain compare settings with ==.
  const tCounterSettings s = readCounterSettings(channel);
  switch (s.type) {
    case nQZVYXA100::kCOPulseFrequency: return {uint32_t(F::kScaledCounterDutyCycleFrequencyF64), s.dutyCycle, s.frequency};
    case nQZVYXA100::kCOPulseTime: return {uint32_t(F::kScaledCounterHighLowTimesF64), s.highTime, s.lowTime};
    default:
      return {uint32_t(F::kScaledCounterHighLowTicksU32), double(s.highTicks), double(s.lowTicks)};
  }
}

// Converts `count` samples of the caller's data (the first at `from`, one
// every `stride` bytes) into the channel's buffer from position `at` on.
// False, with the code, for a value the channel refuses.
bool takeSamples(tWriteChannel& channel, const uint8_t* from, uint64_t stride, size_t at, size_t count,
                 tScaledDataFormat format, tStatus2& status) {
  using F = iScaler;
  // The samples must fit between `at` and the end of the buffer, since nothing wraps here;
  // tOutputScaler::scale splits a block that goes round the end. A refused call may leave its part
  // of the buffer overwritten.
  double* values = channel.values.data() + at;
  auto ports = [&](auto element) {
    using T = decltype(element);
    // Bits beyond the channel's lines are dropped: 0xFF written to a channel of three lines is
    // kept as 7.
    const uint32_t mask = lineMask(channel.lines);
    for (size_t i = 0; i < count; ++i, from += stride) {
      values[i] = double(uint32_t(load<T>(from)) & mask);
    }
  };
  auto unscaled = [&](auto element) {
    using T = decltype(element);
    for (size_t i = 0; i < count; ++i, from += stride) {
      // A code is kept as the value it stands for, so that the buffer has one unit whatever the
      // format. At 3276.7 codes per volt, code 16384 becomes about 5.0002, and codeAt multiplies
      // it back to 16384.
      values[i] = double(load<T>(from)) / channel.codesPerUnit;
    }
  };
  // A counter's pulses: each one checked before any is taken, then each
  // replaces the channel's pulse in order.
  auto pairs = [&](auto element) {
    using T = decltype(element);
    // The two numbers of a pulse are split over two buffers at the same position: the first goes
    // into `values`, the second into `seconds`, which sizeBuffer allocates for counters only.
    double* seconds = channel.seconds.data() + at;
    for (size_t i = 0; i < count; ++i, from += stride) {
      const T pair = load<T>(from);
      if constexpr (std::is_same_v<T, nQZMSRL100::tCounterDutyCycleAndFrequencyF64>) {
        values[i] = pair.dutyCycle, seconds[i] = pair.frequency;
      } else if constexpr (std::is_same_v<T, nQZMSRL100::tCounterHighAndLowTimesF64>) {
        values[i] = pair.highTime, seconds[i] = pair.lowTime;
      } else {
        values[i] = double(pair.highTicks), seconds[i] = double(pair.lowTicks);
      }
    }
    // A pulse the counter cannot generate names the value refused (of a
    // frequency pulse the frequency before the duty cycle) and the limits
    // the channel's own settings have.
    double refused = 0.0, lowest = 0.0, highest = 0.0;
    for (size_t i = 0; i < count; ++i)
      if (pulseRefused(uint32_t(format), values[i], seconds[i], refused, lowest, highest)) {
        tErrorReport()
            .context(channel.channel.name)
            .number(nQZMDBG100::kReportKeyAttributeValue, refused)
            .number(kReportKeyMinimum, lowest)
            .number(kReportKeyMaximum, highest)
            .raise(status, kErrorWriteValueOutOfRange, kFile, __LINE__);
        return false;
      }
    // A second loop, after the check of them all, so that a refused pulse leaves the channel's
    // pulse and its past as they were before this call.
    for (size_t i = 0; i < count; ++i) {
      // The record is for tests: a write never fails for it.
      if (channel.pastPulses.size() < qzvyxTesting::kOutputHistoryLimit) try {
          // The pulse being replaced is stored, not the new one. The first entry is thus the pulse
          // taken from the settings, and the present pulse is not in the list.
          channel.pastPulses.push_back(channel.pulse);
        } catch (const std::bad_alloc&) {
        }
      channel.pulse = {uint32_t(format), values[i], seconds[i]};
    }
    if (count) {
      channel.pulseWritten = true;
      // Remembers what the settings said at this write. writtenTrain lets the written pulse count
      // only as long as they still say the same.
      channel.settingsAtWrite = configuredPulse(channel.channel);
    }
    return true;
  };
  switch (format) {
    case F::kScaledF64: {
      // The values go in with their range check in one pass; the block is
      // not taken when one of them is refused.
      const double low = std::min(channel.channel.minimum, channel.channel.maximum);
      const double high = std::max(channel.channel.minimum, channel.channel.maximum);
      bool inside = true;
      // The block copy reads neighbouring doubles, so it fits only data whose samples of one
      // channel lie side by side. Interleaved channels, with a larger stride, go through the loop.
      if (stride == sizeof(double)) {
        inside = gCopyInRange(values, from, count, low, high);
      } else {
        for (size_t i = 0; i < count; ++i, from += stride) {
          values[i] = load<double>(from);
          inside &= values[i] >= low && values[i] <= high;
        }
      }
      if (inside) {
        // Only after the range check, because the limits are in scaled units while the buffer
        // holds what the device puts out.
        if (channel.channel.scale) toPreScaled(channel, values, count);
        return true;
      }
      // Looks for the first refused value to name it in the error. It reads the copies in the
      // buffer, since the strided loop has already moved `from` past the data.
      for (size_t i = 0; i < count; ++i)
        if (!(values[i] >= low && values[i] <= high)) return refuseValue(channel, values[i], status), false;
      return false;
    }
    case F::kScaledUnscaledI16: unscaled(int16_t()); return true;
    case F::kScaledUnscaledI32: unscaled(int32_t()); return true;
    case F::kScaledPortU8: ports(uint8_t()); return true;
    case F::kScaledPortU16: ports(uint16_t()); return true;
    case F::kScaledPortU32: ports(uint32_t()); return true;
    case F::kScaledDigitalLines:
    case F::kScaledDigitalWaveform:
      for (size_t i = 0; i < count; ++i, from += stride) {
        uint32_t code = 0;
        // One byte per line, and a byte other than 0 sets the line: bytes 1, 0, 255 give code 5.
        for (uint32_t line = 0; line < channel.lines; ++line)
          if (from[line]) code |= 1u << line;
        values[i] = double(code);
      }
      return true;
    case F::kScaledCounterDutyCycleFrequencyF64: return pairs(nQZMSRL100::tCounterDutyCycleAndFrequencyF64());
    case F::kScaledCounterHighLowTimesF64: return pairs(nQZMSRL100::tCounterHighAndLowTimesF64());
    case F::kScaledCounterHighLowTicksU32: return pairs(nQZMSRL100::tCounterHighAndLowTicks<uint32_t>());
    default:
      setError(status, kErrorWriteFormatNotSupported, kFile, __LINE__);
      return false;
  }
}

// Decides whether the set and its buffer can stay. The order counts, so the same channels in
// another order are a change. Counter settings are not compared: altering them keeps the set, and
// writtenTrain has to notice it.
bool sameOutputs(const std::vector<tChannel>& a, const std::vector<tChannel>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].physicalChannel != b[i].physicalChannel || a[i].kind != b[i].kind ||
        a[i].minimum != b[i].minimum || a[i].maximum != b[i].maximum || a[i].lines != b[i].lines ||
        a[i].scale != b[i].scale)
      return false;
  return true;
}

// The clocks a timed run has had by `now`.
uint64_t clocksBy(const tTaskModel::tRunView& view, tClock::time_point now) {
  if (!view.timed || !(view.rate > 0)) return 0;
  // A stopped run gets no clocks past its stop, however late it is asked about.
  const tClock::time_point until = std::min(now, view.stoppedAt);
  if (until <= view.startedAt) return 0;
  // Clock n has come once n + 1 periods are over, matching clockTime. At 1000 samples per second,
  // 2.5 ms after the start, floor(2.5) = 2 clocks have come, those numbered 0 and 1.
  const double count = std::floor(std::chrono::duration<double>(until - view.startedAt).count() * view.rate);
  // Converting a double beyond the range of uint64_t is undefined, so counts near 2^64, about
  // 1.84e19, are cut off first.
  const uint64_t clocks = count >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : uint64_t(count);
  return view.finite ? std::min(clocks, view.samples) : clocks;
}

// The first clock comes one period after the start: at 1000 samples per second, clock 0 is at 1 ms
// and clock 4 at 5 ms. measureOutputLevels counts its samples the same way. The rate must be above
// 0, which clocksBy ensures for a clocked run by returning no clocks otherwise.
tClock::time_point clockTime(const tTaskModel::tRunView& view, uint64_t clock) {
  return view.startedAt +
         std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(double(clock + 1) / view.rate));
}

}  // namespace

// --- The channels ---

// The output channels of one configuration, with the lists the strategies
// get; a write keeps the set it checked against, so that a change of the
// task's channels meanwhile leaves it intact.
struct tTaskWriter::tOutputSet {
  // The four lists run in parallel: position k in each belongs to the k-th channel of the class,
  // and that is also the channel ID the strategy sees.
  struct tClass {
    std::vector<uint32_t> members;  // indices into channels
    // These own the scalers, while `scalers` holds bare pointers to them. Whoever uses the
    // pointers must keep the set alive, as write does with its shared pointer.
    std::vector<std::unique_ptr<tOutputScaler>> scalerObjects;
    nQZPAL100::tVector<nQZMSRL100::tScaler> scalers;  // by channel ID
    nQZPAL100::tVector<uint32_t> ids;                 // 0, 1, ...
  };
  std::vector<tChannel> configured;     // the output channels it was made from
  // The scalers keep references to these elements, so the vector must not grow or be reordered
  // once they are made.
  std::vector<tWriteChannel> channels;  // every output channel, in task order
  // Indexed by sample class - 1; the public methods refuse a class outside analog to counter
  // before they index.
  tClass classes[3];
  uint64_t adjustmentsVersion = 0;      // of the analog outputs' adjustments looked up
};

// What a block of samples handed to the strategy is; the scalers get it as
// the strategy's context.
struct tTaskWriter::tBlock {
  uint32_t magic;
  tOutputSet* set;
  uint64_t position;  // the buffer position of the block's first sample
  uint64_t count;     // samples per channel in the block
  uint64_t size;      // the buffer's size
  tWriteRecord* record;
};

// A channel's scaler: takes its samples of the writer's block.
class tTaskWriter::tOutputScaler final : public iScaler {
 public:
  tOutputScaler(tWriteChannel& channel, uint32_t index) : _channel(channel), _index(index) {}
  uint32_t getScaledDataWidth(tScaledDataFormat format, tStatus2& status) const override {
    return answerScaledDataWidth(status.isFatal() ? 0 : widthIn(_channel, format), _channel.channel.name, format,
                                 kErrorWriteFormatNotSupported, status);
  }
  void scale(void* address, uint32_t strideBytes, uint64_t valueA, uint64_t valueB, uint64_t, void* context,
             tScaledDataFormat format, tStatus2& status) override {
    if (status.isFatal()) return;
    const auto* block = static_cast<const tBlock*>(context);
    // write hands the strategy the block's count and position, and they must arrive here
    // unchanged. This ties each call to the block it was made for, before the address is read.
    if (!address || !block || block->magic != kBlockMagic || valueA != block->count || valueB != block->position)
      return setError(status, kErrorMissingObject, kFile, __LINE__);
    if (!widthIn(_channel, format)) return setError(status, kErrorWriteFormatNotSupported, kFile, __LINE__);
    // Only the first call of a write is noted: where the strategy found each channel's data, and
    // at what stride.
    if (block->record && block->record->scaleCalls == 1 && _index < block->record->firstScale.size())
      block->record->firstScale[_index] = {address, strideBytes};
    // The block may wrap round the end of the buffer.
    const auto* from = static_cast<const uint8_t*>(address);
    // Positions count all samples since the buffer began and are reduced here. In a buffer of 100,
    // ten samples at position 295 go to 95..99, and then to 0..4 in a second round.
    size_t at = size_t(block->position % block->size);
    for (uint64_t left = block->count; left;) {
      const size_t n = size_t(std::min<uint64_t>(left, block->size - at));
      if (!takeSamples(_channel, from, strideBytes, at, n, format, status)) return;
      from += uint64_t(n) * strideBytes;
      left -= n;
      at = 0;
    }
  }

 private:
  tWriteChannel& _channel;
  uint32_t _index;  // among the channels of its class
};

tTaskWriter* newTaskWriter(tTask& task) { return new tTaskWriter(task); }
void deleteTaskWriter(tTaskWriter* writer) { delete writer; }

// Throws when the attributes cannot be created, so a writer that exists has all of them.
// Registering as the start check comes last, when the members that mayStart uses are ready.
tTaskWriter::tTaskWriter(tTask& task)
    : _task(task),
      _attributes(tAttributeOwnerKind::kWriter, &task.model().taskAttributes(), kAttributeWriteTimeout,
                  task.cachedWriteTimeout()),
      _set(std::make_shared<tOutputSet>()) {
  tStatus2 status;
  _attributes.createCatalogueAttributes(status);
  if (status.isFatal()) throw std::bad_alloc();
  task.model().setStartCheck(this);
}

// Both ties are cut before the members go: the model must not ask a writer being destroyed whether
// it may start, and the outputs must not send a loop-back query to this task.
tTaskWriter::~tTaskWriter() {
  _task.model().setStartCheck(nullptr);
  tOutputLevels::instance().forget(&_task);
}

// Rebuilds the set when the task's output channels have changed. The caller holds _mutex. The new
// set is completed before it replaces _set, so a failed allocation leaves the old set and its
// buffer in use.
void tTaskWriter::refresh(const tChannelList& list, const tTaskModel::tRunView& view, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tChannel> outputs;
    for (const tChannel& channel : list.channels())
      if (isOutput(channel.kind)) outputs.push_back(channel);
    if (!sameOutputs(outputs, _set->configured)) {
      auto set = std::make_shared<tOutputSet>();
      for (const tChannel& channel : outputs) {
        tWriteChannel out;
        out.channel = channel;
        out.sampleClass = classOf(channel.kind);
        out.lines = uint32_t(channel.lines.size());
        // The converter's codes span the range the device puts out: of a
        // channel of a custom scale, its pre-scaled range.
        const bool scaled = channel.scale != nullptr;
        const double low = scaled ? channel.preScaledMinimum : channel.minimum;
        const double high = scaled ? channel.preScaledMaximum : channel.maximum;
        // The larger limit by magnitude gives full scale: a range of -5 to 10 V has 32767 / 10 =
        // 3276.7 codes per volt. The tiny floor avoids dividing by zero for a range of 0 to 0.
        const double fullScale = std::max({std::fabs(low), std::fabs(high), 1e-300});
        out.codesPerUnit = 32767.0 / fullScale;
        // Outputs are registered under folded names, the key under which tOutputLevels finds them.
        if (out.sampleClass == kSampleClassAnalog)
          out.outputs.push_back(nQZMHWCF100::foldName(channel.physicalChannel));
        if (out.sampleClass == kSampleClassDigital)
          for (const tWideString& line : channel.lines) out.outputs.push_back(nQZMHWCF100::foldName(line));
        if (out.sampleClass == kSampleClassCounter) out.pulse = configuredPulse(channel);
        out.lastCodes.assign(out.outputs.size(), 0);
        out.lastValues.assign(out.outputs.size(), 0.0);
        set->channels.push_back(std::move(out));
      }
      // A loop of its own, after all channels are in place: a scaler made while the vector still
      // grew would be left with a reference to a moved element.
      for (uint32_t i = 0; i < set->channels.size(); ++i) {
        tOutputSet::tClass& cls = set->classes[set->channels[i].sampleClass - 1];
        cls.scalerObjects.push_back(std::make_unique<tOutputScaler>(set->channels[i], uint32_t(cls.members.size())));
        cls.members.push_back(i);
        // This vector tells of a failed allocation by its result and not by throwing, so the
        // failure is turned into the exception that the surrounding guard handles.
        if (!cls.scalers.push_back(nQZMSRL100::tScaler{cls.scalerObjects.back().get()}) ||
            !cls.ids.push_back(uint32_t(cls.ids.size())))
          throw std::bad_alloc();
      }
      set->configured = std::move(outputs);
      _set = std::move(set);
      // A new buffer for the new channels.
      _size = _allocated = _written = _generated = 0;
      _kept = false;
    }
    // Notes for which run this set is known to be right, so that currentSet can skip the
    // comparison. UINT64_MAX stands for none.
    _setRun = view.running ? view.run : UINT64_MAX;
  });
}

// Gives the set for the present channels, rebuilding it if needed. The model is asked before
// _mutex is taken, as in the other methods here, because the start check comes from the model and
// takes _mutex itself.
std::shared_ptr<tTaskWriter::tOutputSet> tTaskWriter::currentSet(const tTaskModel::tRunView& view, tStatus2& status) {
  {
    tLock lock(_mutex);
    // A running task's channels cannot change.
    if (view.running && view.run == _setRun) return _set;
  }
  tTaskConfiguration configuration;
  guardAllocation(status, kFile, __LINE__, [&] { configuration = _task.model().configuration(); });
  tLock lock(_mutex);
  refresh(configuration.channels, view, status);
  return _set;
}

// --- The device ---

bool tTaskWriter::autoStart() const {
  nQZMEL200::tAttribute<uint32_t>* attribute = _task.autoStartAttribute();
  return attribute && attribute->coercedValue != 0;
}

// Brings the writer's counters up to the present; no thread puts samples out in the background.
// Each method that needs current counts calls this first, with a run view taken before the lock.
// The caller holds _mutex.
void tTaskWriter::settle(const tTaskModel::tRunView& view) {
  if (view.run == 0) return;
  // A run number not seen before means a new run. _written is left alone, since it counts the
  // samples that were prepared for this run.
  if (view.run != _run) {
    // A run begins (the start check prepared the buffer for it).
    if (!_ended) endRun();
    _run = view.run;
    _timing = view;
    _ended = false;
    _underflow = false;
    _generated = 0;
    _kept = false;
    _regenerating = true;
    // Read once as the run begins, so changing the attribute during a run takes effect with the
    // next one.
    if (auto* mode = _attributes.typed<int32_t>(kAttributeWriteRegeneration))
      _regenerating = mode->coercedValue != kRegenerationNotAllowed;
  }
  if (_ended) return;
  // The stop time is the one part of the timing that is taken anew; the rest stays as it was when
  // the run began.
  _timing.stoppedAt = view.stoppedAt;
  if (_timing.timed && !_underflow) putOut(clocksBy(_timing, tClock::now()));
  // After putOut, never before it: a stopped run still owes the samples of its last clocks, and
  // endRun resets the counters they are worked out from.
  if (!view.running || view.destroyed) endRun();
}

// Puts samples out until `clocks` of them are out in all. Without regeneration, 100 written
// samples and 150 clocks emit 100 in the first round and set the underflow in the second; with
// exactly 100 clocks there is no underflow.
void tTaskWriter::putOut(uint64_t clocks) {
  if (_size == 0) return;
  while (_generated < clocks) {
    if (!_regenerating && _generated >= _written) {
      // The buffer ran dry: the device stops, its outputs hold their level.
      _underflow = true;
      return;
    }
    // A regenerating run may go past the write position, and emit then repeats the buffer.
    // Otherwise the samples written are the limit.
    const uint64_t end = _regenerating ? clocks : std::min(clocks, _written);
    emit(_generated, end - _generated, _timing, false);
    _generated = end;
  }
}

void tTaskWriter::adjustOutputs(tOutputSet& set) {
  // The version is read before the adjustments. Should one change during the lookups, the versions
  // differ at the next emit and all are looked up again; the other order could miss that change.
  set.adjustmentsVersion = outputAdjustmentsVersion();
  for (tWriteChannel& channel : set.channels)
    if (channel.sampleClass == kSampleClassAnalog)
      channel.adjusted = analogOutputAdjustment(channel.channel.physicalChannel, channel.adjustment);
}

// Puts out samples first .. first + count - 1 for every channel: into the history the tests read,
// and as level changes into tOutputLevels. That takes the registry's lock while _mutex is held, so
// the registry in turn must not hold its lock when it calls a writer. _size must not be 0 here.
void tTaskWriter::emit(uint64_t first, uint64_t count, const tTaskModel::tRunView& timing, bool onDemand) {
  const tClock::time_point now = tClock::now();
  if (_set->adjustmentsVersion != outputAdjustmentsVersion()) adjustOutputs(*_set);
  // Only the latest changes of an output are kept: older clocks go to the
  // histories alone.
  const uint64_t levelsFrom = count > tOutputLevels::kKeptChanges ? first + count - tOutputLevels::kKeptChanges : first;
  std::vector<tLevelChange> changes;
  for (tWriteChannel& channel : _set->channels) {
    // The history takes a channel's first samples up to the limit and then stops growing, unlike
    // the changes, where the newest are kept.
    for (uint64_t g = first; g < first + count && channel.history.size() < qzvyxTesting::kOutputHistoryLimit; ++g) {
      const size_t at = size_t(g % _size);
      channel.history.push_back(tOutputSample{channel.values[at], codeAt(channel, at)});
    }
    for (size_t o = 0; o < channel.outputs.size(); ++o) {
      changes.clear();
      for (uint64_t g = levelsFrom; g < first + count; ++g) {
        const size_t at = size_t(g % _size);
        tLevelChange change = outputLevelAt(channel, at, o);
        // A sample that repeats the last code and value is no change and is left out, so a
        // constant output costs one entry however long it lasts. The first block of a channel is
        // recorded in full, because the remembered zeros do not yet stand for anything put out.
        if (channel.putOutBefore && change.code == channel.lastCodes[o] && change.value == channel.lastValues[o])
          continue;
        // Clocked samples get the time of their clock and not of this call, which may come much
        // later; past times can therefore be measured rightly. On-demand samples of one call share
        // one time, and a query then finds the last of them.
        change.at = onDemand ? now : clockTime(timing, g);
        channel.lastCodes[o] = change.code;
        channel.lastValues[o] = change.value;
        changes.push_back(change);
      }
      if (!changes.empty())
        tOutputLevels::instance().record(&_task, channel.outputs[o], changes.data(), changes.size());
    }
    channel.putOutBefore = true;
  }
}

void tTaskWriter::endRun() {
  _ended = true;
  if (_timing.timed && _regenerating && _written > 0) {
    // Kept for the next start, unless a write comes first.
    _kept = true;
    // _written counts everything since the buffer began, but only _size samples are still there:
    // after 250 samples through a buffer of 100, 100 are kept.
    _written = std::min(_written, _size);
  } else {
    _written = 0;
  }
  _generated = 0;
}

// The room not taken by samples still to go out: a size of 100 with 80 written and 30 put out
// leaves 50. When a regenerating run has passed the write position, nothing is pending and the
// whole buffer is free.
uint64_t tTaskWriter::freeSpace() const {
  const uint64_t pending = _written > _generated ? _written - _generated : 0;
  return _size > pending ? _size - pending : 0;
}

// Sets the size, allocating only when it goes beyond what was allocated before. Shrinking keeps
// the samples, but growing sets them all to 0, so callers grow the buffer only when nothing in it
// still has to go out.
bool tTaskWriter::sizeBuffer(uint64_t samples, tStatus2& status) {
  if (samples <= _allocated) {
    _size = samples;
    return true;
  }
  guardAllocation(status, kFile, __LINE__, [&] {
    for (tWriteChannel& channel : _set->channels) {
      channel.values.assign(size_t(samples), 0.0);
      if (channel.sampleClass == kSampleClassCounter) channel.seconds.assign(size_t(samples), 0.0);
    }
    _size = _allocated = samples;
  });
  if (status.isNotFatal()) return true;
  // The failure may have left some channels longer than others. All are freed, so that _allocated
  // holds for each of them and the next call starts afresh.
  for (tWriteChannel& channel : _set->channels) {
    std::vector<double>().swap(channel.values);
    std::vector<double>().swap(channel.seconds);
  }
  _size = _allocated = _written = _generated = 0;
  return false;
}

// Decides whether a run may start and readies the buffer for it. The last run is settled first,
// because ending it decides what is left in the buffer; then the channels are brought up to date,
// which may empty it.
bool tTaskWriter::mayStart(const tTaskModel::tRunView& last, bool timed, const tChannelList& channels,
                           tStatus2& status) {
  tLock lock(_mutex);
  settle(last);
  refresh(channels, last, status);
  if (status.isFatal()) return false;
  // Counter outputs generate their pulses from their settings: only analog
  // and digital outputs put out what was written.
  const bool buffered = std::any_of(_set->channels.begin(), _set->channels.end(),
                                    [](const tWriteChannel& c) { return c.sampleClass != kSampleClassCounter; });
  if (!buffered) return true;
  // Only a size of 0 that was asked for is refused. Without a configured size, the buffer takes
  // its size from the write.
  if (timed && _sizeConfigured && _configuredSize == 0) {
    tErrorReport().property(kAttributeOutputBufferSize).number(nQZMDBG100::kReportKeyValue, uint64_t(0))
        .raise(status, kErrorBufferSizeZero, kFile, __LINE__);
    return false;
  }
  if (timed && _written == 0) {
    setError(status, kErrorWriteStartEmpty, kFile, __LINE__);
    return false;
  }
  int32_t mode = kRegenerationAllowed;
  if (auto* attribute = _attributes.typed<int32_t>(kAttributeWriteRegeneration)) mode = attribute->coercedValue;
  // A regenerating run repeats what was written, when it is less than the buffer.
  if (timed && mode != kRegenerationNotAllowed && _written < _size) _size = _written;
  // From here the samples belong to the coming run, so a write must add to them instead of
  // beginning a new buffer.
  _kept = false;
  // The run drives the outputs: a loop-back measurement asks this writer for
  // what it has put out.
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tWriteChannel& channel : _set->channels)
      for (const tWideString& output : channel.outputs) tOutputLevels::instance().drive(&_task, output);
  });
  return status.isNotFatal();
}

// What tOutputLevels calls before it answers a query. The view is fetched before the lock, and the
// call ends in record when there is something to put out.
void tTaskWriter::settleNow() {
  tTaskModel::tRunView view = _task.model().runView();
  tLock lock(_mutex);
  settle(view);
}

void tTaskWriter::transferCounts(uint64_t run, uint64_t& written, uint64_t& generated, bool& underflow) {
  tTaskModel::tRunView view = _task.model().runView();
  tLock lock(_mutex);
  settle(view);
  // The counters describe the present or latest run only, so a question about another run, or
  // about run 0, gets zeros.
  const bool current = run != 0 && run == _run;
  written = current ? _written : 0;
  generated = current ? _generated : 0;
  underflow = current && _underflow;
}

// Sets or clears the buffer size and drops whatever was written. A size of 0 with `configured` is
// a choice that mayStart refuses for clocked runs; without it, the size is left to the next write.
void tTaskWriter::configureBuffer(uint64_t samples, bool configured) {
  tLock lock(_mutex);
  _configuredSize = configured ? samples : 0;
  _sizeConfigured = configured;
  if (auto* size = _attributes.typed<uint64_t>(kAttributeOutputBufferSize)) {
    // The attribute is kept in step by hand, so that reading it gives the size in use and tells
    // whether it was set.
    size->desiredValue = size->coercedValue = _configuredSize;
    size->state = configured ? nQZMEL200::kAttributeStateSet : nQZMEL200::kAttributeStateDefault;
  }
  _written = _generated = 0;
  _kept = false;
  tStatus2 ignored;
  // A failed allocation is not reported here: the next write to the stopped task asks for the same
  // size again and raises the error then.
  if (samples) sizeBuffer(samples, ignored);
}

// --- Writing ---

void tTaskWriter::control(uint32_t action, tStatus2& status) {
  uint32_t flush = 1;
  _task.model().control(action, flush, status);
}

// Writes without a sample clock: each block is converted and put out at once, so nothing is ever
// pending. A task that is not running is started for this write alone, if it may start by itself,
// and stopped afterwards.
uint64_t tTaskWriter::transferOnDemand(const std::shared_ptr<tOutputSet>& set, uint64_t wanted, bool running,
                                       tCopy copy, void* context, tStatus2& status) {
  bool started = false;
  if (!running) {
    if (!autoStart()) {
      setError(status, kErrorWriteNotRunningOnDemand, kFile, __LINE__);
      return 0;
    }
    // Outside the lock, since starting leads to mayStart, which takes _mutex.
    control(kActionStart, status);
    if (status.isFatal()) return 0;
    started = true;
  }
  uint64_t taken = 0;
  const tTaskModel::tRunView view = _task.model().runView();
  {
    tLock lock(_mutex);
    // The start may have refreshed the channels. The data was checked against `set`, so it must
    // not go to other channels.
    if (_set != set) {
      setError(status, kErrorWriteRunEnded, kFile, __LINE__);
    } else {
      settle(view);
      // The buffer holds the latest samples put out.
      if (sizeBuffer(_configuredSize ? _configuredSize : std::max(_size, std::min(wanted, kBlockSamples)), status))
        while (taken < wanted && status.isNotFatal()) {
          const uint64_t n = std::min({wanted - taken, _size, kBlockSamples});
          copy(context, *set, taken, _written, n, _size, status);
          // A refused block is neither put out nor counted. The blocks before it are already on
          // the outputs and stay in the result.
          if (status.isFatal()) break;
          emit(_written, n, view, true);
          _written += n;
          _generated = _written;
          taken += n;
        }
    }
  }
  if (started) {
    // Stops with a status of its own: the task is stopped even after a failed write, and the
    // write's own error is not replaced.
    tStatus2 own;
    control(kActionStop, own);
  }
  return taken;
}

// For a running task the run's timing decides; otherwise the configuration does, as the view then
// describes no present run.
bool tTaskWriter::isOnDemand(const tTaskModel::tRunView& view, tStatus2& status) {
  if (view.running) return !view.timed;
  tTimingSettings timing;
  guardAllocation(status, kFile, __LINE__, [&] { timing = _task.model().configuration().timing; });
  return status.isNotFatal() && timing.timingType == nQZVYXA100::kTimingOnDemand;
}

// Takes samples for counter outputs. These do not play a buffer: the last pulse written is what
// counts, and it is handed to the running output or used at the next start.
uint64_t tTaskWriter::transferPulses(const std::shared_ptr<tOutputSet>& set, uint64_t wanted, tCopy copy,
                                     void* context, tStatus2& status) {
  const bool start = autoStart();
  const tTaskModel::tRunView view = _task.model().runView();
  const bool onDemand = isOnDemand(view, status);
  if (status.isFatal()) return 0;
  if (onDemand) return transferOnDemand(set, wanted, view.running, copy, context, status);
  uint64_t taken = 0;
  std::vector<std::pair<tChannel, qzvyxTesting::tOutputPulse>> changed;
  {
    tLock lock(_mutex);
    if (_set != set) {
      setError(status, kErrorWriteRunEnded, kFile, __LINE__);
      return 0;
    }
    settle(view);
    if (!sizeBuffer(std::max(_size, std::min(wanted, kBlockSamples)), status)) return 0;
    while (taken < wanted && status.isNotFatal()) {
      const uint64_t n = std::min({wanted - taken, _size, kBlockSamples});
      // Every block goes to position 0, because the buffer is only a place to convert in; the
      // pulses in effect are kept in the channels.
      copy(context, *set, taken, 0, n, _size, status);
      if (status.isFatal()) break;
      taken += n;
    }
    guardAllocation(status, kFile, __LINE__, [&] {
      // The pulses are copied under the lock and acted on after it is released, so that changing
      // the running outputs does not happen with _mutex held.
      for (const uint32_t member : set->classes[kSampleClassCounter - 1].members)
        if (set->channels[member].pulseWritten)
          changed.emplace_back(set->channels[member].channel, set->channels[member].pulse);
    });
  }
  if (taken == 0) return 0;
  if (view.running) {
    // The running outputs go on with the pulses now in effect from their next period.
    const tClock::time_point now = tClock::now();
    for (const auto& [channel, pulse] : changed)
      changeCounterOutput(&_task.model(), channel.physicalChannel,
                          writtenTrainOf(channel, pulse.format, pulse.first, pulse.second, now), now);
  } else if (start && status.isNotFatal() && taken == wanted) {
    // Only a write taken whole starts the task; a refused pulse leaves it stopped.
    control(kActionStart, status);
  }
  return taken;
}

// Gives the pulse train for a starting counter output when a written pulse is in effect. False
// sends the caller back to the channel's settings: when nothing was written, or when the settings
// were changed after the write and so take precedence.
bool tTaskWriter::writtenTrain(const tChannel& channel, tClock::time_point start, tGeneratedTrain& train) {
  qzvyxTesting::tOutputPulse pulse;
  {
    tLock lock(_mutex);
    if (!_set) return false;
    const auto it = std::find_if(_set->channels.begin(), _set->channels.end(), [&](const tWriteChannel& c) {
      return c.sampleClass == kSampleClassCounter && c.pulseWritten &&
             nQZMHWCF100::namesEqual(c.channel.physicalChannel, channel.physicalChannel);
    });
    if (it == _set->channels.end() || !(configuredPulse(channel) == it->settingsAtWrite)) return false;
    pulse = it->pulse;
  }
  train = writtenTrainOf(channel, pulse.format, pulse.first, pulse.second, start);
  return true;
}

// Fills the buffer for a clocked run. Each round takes a fresh view, settles, copies what fits
// and, when nothing does, starts the task or waits. The lock is held for one round at a time, so
// queries and the start check get in between. On an error the result still counts the samples
// taken before it.
uint64_t tTaskWriter::transfer(const std::shared_ptr<tOutputSet>& set, uint64_t wanted, tCopy copy, void* context,
                               tStatus2& status) {
  double seconds = 0.0;
  // One deadline for the whole write, so that many short waits cannot add up to more than the
  // timeout.
  const tClock::time_point deadline = _attributes.deadline(seconds, status);
  if (status.isFatal()) return 0;
  const bool start = autoStart();
  tTaskModel::tRunView view = _task.model().runView();
  const bool onDemand = isOnDemand(view, status);
  if (status.isFatal()) return 0;
  if (onDemand) return transferOnDemand(set, wanted, view.running, copy, context, status);

  // A write ends with the run it went into: at an abort, a destroy, a stop
  // or another start.
  const uint64_t aborts = view.aborts;
  uint64_t runSeen = view.running ? view.run : 0;
  bool started = false;
  uint64_t taken = 0;
  while (taken < wanted && status.isNotFatal()) {
    view = _task.model().runView();
    if (view.destroyed) {
      setError(status, kErrorInvalidTask, kFile, __LINE__);
      break;
    }
    if (view.aborts != aborts) {
      setError(status, kErrorTaskAborted, kFile, __LINE__);
      break;
    }
    // runSeen stays 0 until a run is seen, so a write begun on a stopped task may go on into the
    // run that starts meanwhile. From then on it is bound to that run.
    if (runSeen && (view.run != runSeen || !view.running)) {
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, taken)
          .raise(status, kErrorWriteRunEnded, kFile, __LINE__);
      break;
    }
    if (view.running) runSeen = view.run;
    bool running = false, underflow = false;
    uint64_t needed = 0, underflowAt = 0;
    {
      tLock lock(_mutex);
      if (_set != set) {
        // The task's channels changed under the write.
        setError(status, kErrorWriteRunEnded, kFile, __LINE__);
        break;
      }
      settle(view);
      running = view.running && view.run == _run && !_ended;
      underflow = running && _underflow;
      underflowAt = _generated;
      if (running && !underflow && _timing.finite && _generated >= _timing.samples) {
        // The run has had all its clocks: no space will come.
        tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, _generated)
            .raise(status, kErrorWriteRunEnded, kFile, __LINE__);
        break;
      }
      if (!underflow) {
        // Nothing in the buffer, or only what a finished run left: this write replaces it. A
        // second write before the start finds samples that are not kept and adds to them instead,
        // if there is room.
        if (!running && (_written == 0 || _kept)) {
          // A new buffer: of the size set, else of this write's.
          _written = _generated = 0;
          _kept = false;
          if (!sizeBuffer(_configuredSize ? _configuredSize : wanted, status)) break;
        }
        // A regenerating run that has gone past the write position takes the
        // new samples as the next ones to go out.
        if (running && _regenerating && _generated > _written) _written = _generated;
        uint64_t space = std::min(freeSpace(), wanted - taken);
        if (space) {
          while (space && status.isNotFatal()) {
            // The strategy gets at most one transfer block per call, whatever the size of the
            // write.
            const uint64_t n = std::min(space, kBlockSamples);
            copy(context, *set, taken, _written, n, _size, status);
            if (status.isFatal()) break;
            _written += n;
            taken += n;
            space -= n;
          }
          // Back to the top rather than on to the wait, so the run is looked at again before it is
          // decided that there is no room.
          continue;
        }
        // Wait for space for the rest, or for half the buffer.
        needed = std::min(wanted - taken, std::max<uint64_t>(1, _size / 2));
        // The wait is for a total of clocks and not for a number from now: with a buffer of 100,
        // 500 samples left and 300 put out, it ends at clock 300 + 50 = 350.
        needed += _generated;
      }
    }
    // Handled after the lock is released, because stopping the task goes through the model.
    if (underflow) {
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, underflowAt)
          .raise(status, kErrorWriteUnderflow, kFile, __LINE__);
      tStatus2 own;
      control(kActionStop, own);
      break;
    }
    if (!running && start && !started) {
      // The buffer is full: the run begins, and the write goes on into it.
      control(kActionStart, status);
      started = true;
      continue;
    }
    // Checked only once a round has found no room, so a write whose time is already up still takes
    // what fits.
    if (tClock::now() >= deadline) {
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, seconds)
          .raise(status, kErrorWriteTimedOut, kFile, __LINE__);
      break;
    }
    // Until the device has freed the space, or the task starts, stops, is
    // aborted or destroyed (the loop's first checks then end the write).
    if (running)
      _task.model().waitForSamples(view.run, view.aborts, needed, deadline);
    else
      _task.model().waitForRunChange(view, deadline);
  }
  // A write that fitted into the buffer never reached the start inside the loop, so it is made
  // here. The run is looked at once more, since somebody else may have started the task.
  if (status.isNotFatal() && start && !started && taken == wanted && !_task.model().runView().running)
    control(kActionStart, status);
  return taken;
}

namespace {

// Logs a write with its arguments and, once it is over, what it took.
class tWriteLog {
 public:
  tWriteLog(const char* entryPoint, const tTask& task, uint32_t sampleClass, uint64_t samplesPerChannel,
            const uint64_t& written)
      : _entry(entryPoint), _written(written) {
    _entry.task("task", &task).number("sampleClass", sampleClass).number("samplesPerChannel", samplesPerChannel);
  }
  // `_written` refers to the caller's variable, which is read here at the very end. The log must
  // therefore be the first local object of a write, so that it is destroyed after the last
  // assignment, and the variable must outlive it.
  ~tWriteLog() { _entry.number("written", _written); }

 private:
  tCallLogEntry _entry;
  const uint64_t& _written;
};

// The caller's data must hold exactly what the channels take: as many
// channels, and each channel's sample as wide, as the strategy says. The
// widest channel's width in the format.
uint32_t checkFit(const std::vector<tWriteChannel>& channels, const std::vector<uint32_t>& members,
                  const tScalingStrategy& strategy, tScaledDataFormat format, uint64_t samplesPerChannel,
                  tStatus2& status) {
  uint32_t widest = 0;
  const nQZPAL100::tVector<uint32_t>* widths = strategy.channelWidths;
  if (widths && widths->allocationFailed()) return setError(status, kErrorOutOfMemory, kFile, __LINE__), 0;
  if (const tVector<void*>* buffers = strategy.channelBuffers) {
    if (buffers->allocationFailed()) return setError(status, kErrorOutOfMemory, kFile, __LINE__), 0;
    // A write of 0 samples reads no data, so missing or null channel buffers are let pass; the
    // widths and counts below are checked all the same.
    if (samplesPerChannel && buffers->size() != members.size()) {
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(buffers->size()))
          .raise(status, kErrorWriteDoesNotFit, kFile, __LINE__);
      return 0;
    }
    for (size_t k = 0; samplesPerChannel && k < buffers->size(); ++k)
      if (!(*buffers)[k]) return setError(status, kErrorNullOutput, kFile, __LINE__), 0;
  }
  for (size_t k = 0; k < members.size() && status.isNotFatal(); ++k) {
    const tWriteChannel& channel = channels[members[k]];
    const uint32_t width = widthIn(channel, format);
    if (!width) {
      tErrorReport().context(channel.channel.name).number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(format))
          .raise(status, kErrorWriteFormatNotSupported, kFile, __LINE__);
    } else if (widths && (widths->size() != members.size() || (*widths)[k] != width)) {
      tErrorReport().context(channel.channel.name).number(nQZMDBG100::kReportKeyAttributeValue, width)
          .raise(status, kErrorWriteDoesNotFit, kFile, __LINE__);
    }
    widest = std::max(widest, width);
  }
  if (status.isFatal()) return 0;
  const bool channelsFit = strategy.channelCount == tScalingStrategy::kEveryChannel ||
                           strategy.channelCount == int32_t(members.size());
  // The line count matters only in formats whose width depends on the lines, and there it must
  // match the widest channel.
  const bool linesFit = !iScaler::isWidthFormat(format) || strategy.lineCount == tScalingStrategy::kEveryLine ||
                        strategy.lineCount == widest;
  if (!channelsFit || !linesFit)
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(channelsFit ? widest : members.size()))
        .raise(status, kErrorWriteDoesNotFit, kFile, __LINE__);
  return widest;
}

}  // namespace

// Writes through the caller's strategy: checks that its layout fits the channels, gives it IDs and
// scalers, and lets the transfer call it block by block. The strategy then calls
// tOutputScaler::scale for its channels, which fills the buffer.
void tTaskWriter::write(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
                        uint64_t& written, tStatus2& status) {
  tWriteLog log("iTaskWriter::write", _task, sampleClass, samplesPerChannel, written);
  if (status.isFatal()) return;
  written = 0;
  if (!strategy) return setError(status, kErrorNullOutput, kFile, __LINE__);
  // One write at a time, on a mutex separate from _mutex: a write may wait long for space, and
  // queries and settling must go on meanwhile.
  std::lock_guard writing(_writing);
  tWriteRecord record;
  record.sampleClass = sampleClass;
  record.samplesPerChannel = samplesPerChannel;
  record.strategyType = typeid(*strategy).name();
  // Only strategies built on tScalingStrategy are taken, since checkFit needs the counts, widths
  // and buffers it holds.
  auto* base = dynamic_cast<tScalingStrategy*>(strategy);
  if (base) {
    record.format = base->scaledDataFormat;
    record.channelCount = base->channelCount;
    record.lineCount = base->lineCount;
    record.hasChannelWidths = base->channelWidths != nullptr;
    if (base->channelWidths) record.channelWidths.assign(base->channelWidths->begin(), base->channelWidths->end());
  }
  uint64_t taken = 0;
  std::shared_ptr<tOutputSet> set;
  if (sampleClass < kSampleClassAnalog || sampleClass > kSampleClassCounter) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, sampleClass)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  } else if (!base) {
    setError(status, kErrorWrongClass, kFile, __LINE__);
  } else {
    set = currentSet(_task.model().runView(), status);
  }
  const tOutputSet::tClass* cls = set ? &set->classes[sampleClass - 1] : nullptr;
  bool prepared = false;
  if (cls && status.isNotFatal()) {
    const tScaledDataFormat format = strategy->getScaledDataFormat(status);
    if (status.isNotFatal() && cls->members.empty())
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, sampleClass)
          .raise(status, kErrorWriteNoChannels, kFile, __LINE__);
    if (status.isNotFatal()) checkFit(set->channels, cls->members, *base, format, samplesPerChannel, status);
    if (status.isNotFatal()) {
      strategy->setChannelIDVtr(cls->ids, status);
      strategy->setScalerVtr(cls->scalers, status);
      record.firstScale.resize(cls->members.size());
      // endScaling is owed only to a strategy that has received its IDs and scalers.
      prepared = status.isNotFatal();
    }
    if (samplesPerChannel && status.isNotFatal()) {
      // The transfers pass a copy function its state through a void pointer, so the lambda below
      // captures nothing and finds everything here.
      struct tContext {
        iScalingStrategy* strategy;
        uint64_t samplesPerChannel;
        tWriteRecord* record;
      } context{strategy, samplesPerChannel, &record};
      const auto transferOf =
          sampleClass == kSampleClassCounter ? &tTaskWriter::transferPulses : &tTaskWriter::transfer;
      taken = (this->*transferOf)(
          set, samplesPerChannel,
          [](void* c, tOutputSet& s, uint64_t offset, uint64_t position, uint64_t count, uint64_t size,
             tStatus2& st) {
            auto& ctx = *static_cast<tContext*>(c);
            // `offset` counts from the start of the caller's data, `position` from the start of
            // the device's buffer; the two differ as soon as an earlier write is in the buffer.
            // The block lives on the stack and is valid during this call only.
            tBlock block{kBlockMagic, &s, position, count, size, ctx.record};
            ++ctx.record->scaleCalls;
            uint64_t valueA = count, valueB = position;
            ctx.strategy->scale(ctx.samplesPerChannel, offset, &block, valueA, valueB, nullptr, st);
          },
          &context, status);
    }
    if (prepared) {
      // Called after a failed transfer too, with the samples asked for and those really taken, so
      // that the strategy can finish what it began.
      strategy->endScaling(samplesPerChannel, taken, status);
      record.endScalingCalled = true;
      record.endLaidOut = samplesPerChannel;
      record.endActual = taken;
    }
  }
  tLock lock(_mutex);
  // A forced count, set by tests, replaces the result only; the samples really taken are in the
  // buffer, and endScaling has been told of them.
  written = _forcedCount ? *_forcedCount : taken;
  record.written = written;
  record.code = status.getCode();
  keepRecord(std::move(record));
}

void tTaskWriter::writeRaw(uint32_t samplesPerChannel, const void* data, uint64_t& written, tStatus2& status) {
  tWriteLog log("iTaskWriter::writeRaw", _task, 0, samplesPerChannel, written);
  if (status.isFatal()) return;
  written = 0;
  if (!data && samplesPerChannel) return setError(status, kErrorNullOutput, kFile, __LINE__);
  std::lock_guard writing(_writing);
  tWriteRecord record;
  record.raw = true;
  record.samplesPerChannel = samplesPerChannel;
  record.data = data;
  uint64_t taken = 0;
  std::shared_ptr<tOutputSet> set = currentSet(_task.model().runView(), status);
  uint32_t scan = 0;
  if (set)
    for (const tWriteChannel& channel : set->channels) scan += rawBytes(channel);
  if (status.isNotFatal() && set && set->channels.empty())
    setError(status, kErrorWriteNoChannels, kFile, __LINE__);
  else if (status.isNotFatal() && !scan)
    setError(status, kErrorWriteFormatNotSupported, kFile, __LINE__);
  if (samplesPerChannel && status.isNotFatal()) {
    struct tContext {
      const uint8_t* data;
      uint32_t scan;
    } context{static_cast<const uint8_t*>(data), scan};
    taken = transfer(
        set, samplesPerChannel,
        [](void* c, tOutputSet& s, uint64_t offset, uint64_t position, uint64_t count, uint64_t size, tStatus2&) {
          auto& ctx = *static_cast<tContext*>(c);
          uint32_t at = 0;
          for (tWriteChannel& channel : s.channels) {
            const uint32_t bytes = rawBytes(channel);
            if (!bytes) continue;
            // The data is laid out sample by sample, so a channel's next code lies `scan` bytes
            // on. With 5 bytes per scan, the second channel's code of sample 3 is at 3 * 5 + 2 =
            // 17.
            const uint8_t* from = ctx.data + offset * ctx.scan + at;
            for (uint64_t i = 0; i < count; ++i, from += ctx.scan) {
              // Cleared for each sample because fewer than four bytes may be copied, and the
              // others would keep old bits.
              uint32_t code = 0;
              std::memcpy(&code, from, bytes);  // little-endian
              const size_t p = size_t((position + i) % size);
              // The step through int16_t brings back the sign: 0xFFFF is -1 and not 65535. Spare
              // bits of a digital code are masked off.
              channel.values[p] = channel.sampleClass == kSampleClassAnalog
                                      ? double(int16_t(code)) / channel.codesPerUnit
                                      : double(code & lineMask(channel.lines));
            }
            at += bytes;
          }
        },
        &context, status);
  }
  tLock lock(_mutex);
  written = _forcedCount ? *_forcedCount : taken;
  record.written = written;
  record.code = status.getCode();
  keepRecord(std::move(record));
}

// The callers hold _mutex, which guards the list against records and clearRecords.
void tTaskWriter::keepRecord(tWriteRecord record) {
  try {
    if (_records.size() >= kRecordsKept) _records.pop_front();
    _records.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    // The records are for tests; a write never fails for them.
  }
}

// --- Queries ---

nQZMEL200::iAttribute* tTaskWriter::getAttributePtr(uint32_t identifier, tStatus2& status) {
  tCallLogEntry("iTaskWriter::getAttributePtr").task("task", &_task).number("attributeID", identifier);
  if (status.isFatal()) return nullptr;
  {
    tLock lock(_mutex);
    // Tests can hide the timeout; it then comes back as null without an error in the status.
    if (identifier == kAttributeWriteTimeout && _timeoutHidden) return nullptr;
  }
  return _attributes.getAttribute(identifier);
}

uint32_t tTaskWriter::getRawDataWidth(tStatus2& status) {
  if (status.isFatal()) return 0;
  std::shared_ptr<tOutputSet> set = currentSet(_task.model().runView(), status);
  tLock lock(_mutex);
  if (_forcedRawWidth) return *_forcedRawWidth;
  uint32_t bytes = 0;
  if (set)
    for (const tWriteChannel& channel : set->channels) bytes += rawBytes(channel);
  // At least 1 for a task whose channels take no raw data, so that, unless a width is forced, 0
  // goes with a fatal status only.
  return status.isFatal() ? 0 : std::max<uint32_t>(bytes, 1);
}

uint32_t tTaskWriter::getNumberOfChannels(uint32_t sampleClass, tStatus2& status) {
  if (status.isFatal()) return 0;
  if (sampleClass < kSampleClassAnalog || sampleClass > kSampleClassCounter) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, sampleClass)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    return 0;
  }
  std::shared_ptr<tOutputSet> set = currentSet(_task.model().runView(), status);
  return set && status.isNotFatal() ? uint32_t(set->classes[sampleClass - 1].members.size()) : 0;
}

uint32_t tTaskWriter::getScaledDataWidth(uint32_t sampleClass, uint32_t channelIndex, tScaledDataFormat format,
                                         tStatus2& status) {
  const uint32_t channels = getNumberOfChannels(sampleClass, status);
  if (status.isFatal()) return 0;
  if (channelIndex >= channels) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, channelIndex)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    return 0;
  }
  tLock lock(_mutex);
  return _set->classes[sampleClass - 1].scalerObjects[channelIndex]->getScaledDataWidth(format, status);
}

uint32_t tTaskWriter::getMaxScaledDataWidth(uint32_t sampleClass, tScaledDataFormat format, tStatus2& status) {
  // Called for its check of the sample class and for bringing the set up to date; the count itself
  // is not needed.
  getNumberOfChannels(sampleClass, status);
  if (status.isFatal()) return 0;
  tLock lock(_mutex);
  uint32_t widest = 0;
  for (const auto& scaler : _set->classes[sampleClass - 1].scalerObjects)
    widest = std::max(widest, scaler->getScaledDataWidth(format, status));
  return status.isFatal() ? 0 : widest;
}

uint32_t tTaskWriter::getDataWidthPerChannel(uint32_t sampleClass, uint32_t format, tStatus2& status) {
  getNumberOfChannels(sampleClass, status);
  if (status.isFatal()) return 0;
  tLock lock(_mutex);
  uint32_t widest = 0;
  for (uint32_t member : _set->classes[sampleClass - 1].members)
    widest = std::max(widest, widthIn(_set->channels[member], tScaledDataFormat(format)));
  return widest * elementBytes(format);
}

// How many samples per channel a write could place now without waiting. The run is settled first,
// since clocks that have passed free space.
uint64_t tTaskWriter::getSpaceAvailable(tStatus2& status) {
  if (status.isFatal()) return 0;
  const tTaskModel::tRunView view = _task.model().runView();
  currentSet(view, status);
  tLock lock(_mutex);
  settle(view);
  const bool running = view.running && view.run == _run && !_ended;
  // A write to a task that does not run begins a new buffer when there is
  // nothing in it yet, or only what a run kept.
  if (!running && (_written == 0 || _kept)) return _configuredSize;
  return freeSpace();
}

uint64_t tTaskWriter::bufferSize() {
  tLock lock(_mutex);
  // The configured size goes first, because mayStart may have cut _size down to the samples
  // written.
  return _sizeConfigured ? _configuredSize : _size;
}

// --- Testing ---

bool tTaskWriter::bufferOf(uint32_t outputIndex, qzvyxTesting::tOutputBuffer& buffer) {
  settleNow();
  tLock lock(_mutex);
  if (outputIndex >= _set->channels.size()) return false;
  const tWriteChannel& channel = _set->channels[outputIndex];
  buffer.size = _size;
  buffer.written = _written;
  buffer.putOut = _generated;
  buffer.samples.clear();
  // The samples come in buffer order, which is not the order of time once the buffer has wrapped.
  for (size_t i = 0; i < _size; ++i)
    buffer.samples.push_back(tOutputSample{channel.values[i], codeAt(channel, i)});
  return true;
}

bool tTaskWriter::historyOf(uint32_t outputIndex, std::vector<tOutputSample>& history) {
  settleNow();
  tLock lock(_mutex);
  if (outputIndex >= _set->channels.size()) return false;
  history = _set->channels[outputIndex].history;
  return true;
}

bool tTaskWriter::pulsesOf(uint32_t outputIndex, qzvyxTesting::tOutputPulse& present,
                           std::vector<qzvyxTesting::tOutputPulse>& past) {
  tStatus2 ignored;
  currentSet(_task.model().runView(), ignored);
  tLock lock(_mutex);
  if (outputIndex >= _set->channels.size()) return false;
  present = _set->channels[outputIndex].pulse;
  past = _set->channels[outputIndex].pastPulses;
  return true;
}

// Drops the samples but keeps the allocation. A clocked start of buffered outputs is then refused
// until something is written.
void tTaskWriter::emptyBuffer() {
  tLock lock(_mutex);
  _written = _generated = 0;
  _kept = false;
}

void tTaskWriter::forceWrittenCount(std::optional<uint64_t> count) {
  tLock lock(_mutex);
  _forcedCount = count;
}

void tTaskWriter::forceRawDataWidth(std::optional<uint32_t> width) {
  tLock lock(_mutex);
  _forcedRawWidth = width;
}

void tTaskWriter::hideTimeout(bool hidden) {
  tLock lock(_mutex);
  _timeoutHidden = hidden;
}

std::vector<tWriteRecord> tTaskWriter::records() {
  tLock lock(_mutex);
  // A copy, so that the caller can go through the records without the lock while further writes
  // add to them.
  return std::vector<tWriteRecord>(_records.begin(), _records.end());
}

void tTaskWriter::clearRecords() {
  tLock lock(_mutex);
  _records.clear();
}

// --- The framework's calls ---

void configureOutputBuffer(tTask* task, std::optional<uint64_t> bufferSize, const tWideString& bufferName,
                           tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  // Looked at before writerObject() is used below, so a task without a writer gets an error.
  if (!use.task()->getWriter()) return setError(status, kErrorNoReaderOrWriter, kFile, __LINE__);
  if (!bufferName.empty())
    return tErrorReport().context(bufferName).raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // configureBuffer drops the samples and counters, which a running task still depends on.
  if (use.model().runView().running) return setError(status, kErrorTaskIsRunning, kFile, __LINE__);
  // No size at all and a size of 0 are kept apart: the first returns to sizing by the write, the
  // second is an explicit 0.
  use.task()->writerObject().configureBuffer(bufferSize.value_or(0), bufferSize.has_value());
}

void MAPIOutputBufferConfig(tTask* task, uint64_t bufferSize, const tWideString& bufferName, tStatus2& status) {
  tCallLogEntry("MAPIOutputBufferConfig").task("task", task).number("bufferSize", bufferSize).text("bufferName",
                                                                                                     bufferName);
  configureOutputBuffer(task, bufferSize, bufferName, status);
}

}  // namespace nQZMSAI100
