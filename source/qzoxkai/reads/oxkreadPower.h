// Power reads: the {voltage, current} pairs the reader delivers for the power
// channels of a task (sample class 1), split into the caller's two outputs,
// voltage first. Each runs the read frame (oxkread.h) in the form that
// traces its returns under the lock:
//   1. the reader, the channels of class 1 and the samples per channel
//      (-1: all available; then at most 2^31 - 1);
//   2. a pair buffer of channels x samples pairs of the export's own
//      (2^31 pairs or more: kErrorOutOfMemory before anything is made); a
//      2-D read of several channels and samples instead sizes both outputs
//      for them now, and its pairs go straight there, block by block
//      (tSplitPairsInputScalingStrategy), the read going through the pair
//      buffer only when an output cannot be sized so;
//   3. the host's abort procedure around a read of 2 or more samples per
//      channel, the read timeout when it changed;
//   4. the read, interleaved for one sample or one channel, else by channel
//      (a short read closed up by the strategy), into the pair buffer;
//   5. both outputs sized once to what was read, {channels, read} or one
//      size, also 0 and also after an error ended the read (the pairs read
//      before it are the caller's), then the pairs split into them.
// The one-sample form writes the caller's two values only when a sample
// was read; a null address is refused before the read.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <oxkrt/hostTypes.h>
#include <qzvyx/scalingStrategy.h>
#include <qzvyx/tTask.h>

#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/reads/tInputScalingStrategy.h"

namespace nQZOXKAI100 {

using nQZMSRL100::tPowerVoltageAndCurrentF64;
using nQZMSRL100::tPowerVoltageAndCurrentI16;

// A read whose two outputs hold this much together is stored past the
// cache: it is not read back from there, and its values would only push
// out what is.
inline constexpr uint64_t kStreamedPowerReadBytes = uint64_t(8) << 20;

#if defined(__SSE2__) && defined(__x86_64__)
// Stores one 8-byte value past the cache.
template <class T>
inline void storeStreamed(T* at, T value) {
  long long bits = 0;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&bits, &value, sizeof bits);
  _mm_stream_si64(reinterpret_cast<long long*>(at), bits);
}
// The streamed stores are in place before anyone reads them.
inline void finishStreamedStores() { _mm_sfence(); }
#else
template <class T>
inline void storeStreamed(T* at, T value) {
  *at = value;
}
inline void finishStreamedStores() {}
#endif

template <class Pair>
struct tPairTraits;
template <>
struct tPairTraits<tPowerVoltageAndCurrentF64> {
  using tField = double;
  static constexpr tScaledDataFormat kFormat = nQZMSRL100::iScaler::kScaledPowerF64;
  // A read of no pairs leaves the scaled outputs as the caller passed them.
  static constexpr bool kSizesEmptyReads = false;
  static void split(const tPowerVoltageAndCurrentF64* pairs, double* voltages, double* currents, int32_t count) {
    nQZMSRL100::splitPowerPairs(pairs, voltages, currents, count);
  }
  static void splitStreamed(const tPowerVoltageAndCurrentF64* __restrict pairs, double* __restrict voltages,
                            double* __restrict currents, uint64_t count) {
    uint64_t k = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Two pairs at a time into two aligned stores of two values, where both
    // outputs share their alignment (as two arrays of one type do).
    const auto address = [](const double* at) { return reinterpret_cast<uintptr_t>(at); };
    if (address(voltages) % 16 == address(currents) % 16 && address(voltages) % 8 == 0) {
      for (; k < count && address(voltages + k) % 16; ++k) {
        storeStreamed(voltages + k, pairs[k].voltage);
        storeStreamed(currents + k, pairs[k].current);
      }
      static_assert(sizeof(tPowerVoltageAndCurrentF64) == 2 * sizeof(double));
      const double* values = reinterpret_cast<const double*>(pairs);  // voltage, current, voltage, ...
      for (; k + 2 <= count; k += 2) {
        const __m128d first = _mm_loadu_pd(values + 2 * k), second = _mm_loadu_pd(values + 2 * k + 2);
        _mm_stream_pd(voltages + k, _mm_unpacklo_pd(first, second));
        _mm_stream_pd(currents + k, _mm_unpackhi_pd(first, second));
      }
    }
#endif
    for (; k < count; ++k) {
      storeStreamed(voltages + k, pairs[k].voltage);
      storeStreamed(currents + k, pairs[k].current);
    }
  }
};
template <>
struct tPairTraits<tPowerVoltageAndCurrentI16> {
  using tField = int16_t;
  static constexpr tScaledDataFormat kFormat = nQZMSRL100::iScaler::kScaledPowerI16;
  // The code outputs are sized {channels, read} after any read without
  // error, also one of no pairs.
  static constexpr bool kSizesEmptyReads = true;
  static void split(const tPowerVoltageAndCurrentI16* pairs, int16_t* voltages, int16_t* currents, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      voltages[k] = pairs[k].voltage;
      currents[k] = pairs[k].current;
    }
  }
  // 2-byte codes have no store past the cache of their own.
  static void splitStreamed(const tPowerVoltageAndCurrentI16* pairs, int16_t* voltages, int16_t* currents,
                            uint64_t count) {
    split(pairs, voltages, currents, int32_t(count));
  }
};

// The non-interleaved layout of the pairs, split as they arrive: each
// block's pairs of a channel go to a buffer of the block's size (which
// stays in the cache) and from there into the channel's rows of the two
// outputs, each `samplesPerRow` elements long; a short read closes both
// outputs' rows up at its end, as the pairs' own layout would.
template <class Pair>
class tSplitPairsInputScalingStrategy final : public nQZMSRL100::tScalingStrategy {
 public:
  using tField = typename tPairTraits<Pair>::tField;
  tSplitPairsInputScalingStrategy(tField* voltages, tField* currents) noexcept
      : tScalingStrategy(tPairTraits<Pair>::kFormat), _voltages(voltages), _currents(currents) {}

  void scale(uint64_t samplesPerRow, uint64_t firstSample, void* context, uint64_t& valueA, uint64_t& valueB, void*,
             tStatus2& status) override {
    const uint64_t count = valueA;  // the block's samples per channel
    if (_blockCapacity < count) {
      _block.reset(new (std::nothrow) Pair[size_t(count)]);
      _blockCapacity = _block ? count : 0;
      if (!_block) {
        status.setCode(kErrorOutOfMemory, kComponent, kOxkreadSource, 0);
        return;
      }
    }
    const size_t channels = getChannelIDs().size();
    for (size_t k = 0; k < channels; ++k) {
      nQZMSRL100::iScaler* scaler = getChannelScaler(k);
      if (!scaler) continue;
      scaler->scale(_block.get(), uint32_t(sizeof(Pair)), valueA, valueB, 0, context, scaledDataFormat, status);
      const uint64_t at = k * samplesPerRow + firstSample;
      if (streamed(channels, samplesPerRow))
        tPairTraits<Pair>::splitStreamed(_block.get(), _voltages + at, _currents + at, count);
      else
        tPairTraits<Pair>::split(_block.get(), _voltages + at, _currents + at, int32_t(count));
    }
  }
  void endScaling(uint64_t laidOut, uint64_t actual, tStatus2&) override {
    const uint32_t channels = uint32_t(getChannelIDs().size());
    if (streamed(channels, laidOut)) finishStreamedStores();
    for (tField* output : {_voltages, _currents})
      nQZMSRL100::compactNoninterleavedRows(reinterpret_cast<uint8_t*>(output), channels, sizeof(tField), laidOut,
                                            actual);
  }

 private:
  static bool streamed(uint64_t channels, uint64_t samplesPerRow) {
    return 2 * channels * samplesPerRow * sizeof(tField) >= kStreamedPowerReadBytes;
  }

  tField* _voltages;
  tField* _currents;
  std::unique_ptr<Pair[]> _block;
  uint64_t _blockCapacity = 0;
};

// What distinguishes one power read from another.
struct tPowerReadForm {
  const char* tracedName;
  tReadShape shape;       // kNChanNSamp, kNChan1Samp, kOneChanNSamp or kScalar
  int32_t hostType;       // NumericArrayResize's type code of both outputs
  uint32_t voltageLine;   // the lines of kErrorOutOfMemory in oxkread when an output is not sized
  uint32_t currentLine;
  tTraceType traceType;   // of the outputs' elements

  constexpr int32_t rank() const { return shape == tReadShape::kNChanNSamp ? 2 : 1; }
  constexpr bool counted() const { return shape == tReadShape::kNChanNSamp || shape == tReadShape::kOneChanNSamp; }
};

// The array forms, of f64 pairs (scaled, format 15) or of i16 pairs (the
// two device codes, format 23).
template <class Pair>
int32_t runPowerArrayReadExport(const tPowerReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                                UHandle voltage, UHandle current, LStrHandle extendedErrorInfo);

// One sample of one channel into the caller's two values.
int32_t runPowerScalarReadExport(const tPowerReadForm& form, tTask* task, double timeout, double* voltage,
                                 double* current, LStrHandle extendedErrorInfo);

}  // namespace nQZOXKAI100
