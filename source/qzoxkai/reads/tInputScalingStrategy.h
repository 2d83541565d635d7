// The input scaling strategies: where, in the caller's memory, the reader's
// samples of each channel go. A read builds one on its stack over the host
// output it has just sized, hands it to the reader and destroys it when the
// read returns; the reader gives it the channel IDs and the scalers, calls
// `scale` per block of samples and `endScaling` at the end. Each channel's
// scaler converts the device data into the caller's element type in place,
// walking the channel with the stride it is given; the strategy only says
// where the channel starts and how far apart its samples lie.
//
//   interleaved       scan k (one sample of every channel, side by side in
//                     channel order) starts k scans into the destination;
//   non-interleaved   channel c's row starts c x (samples laid out per
//                     channel) elements in; a short read closes the rows up
//                     in place so that they lie contiguous with the count
//                     actually read;
//   array per channel channel c's samples go to the c-th address of a list.
//
// The strategy owns nothing it points to.
#pragma once

#include <cstdint>
#include <cstring>

#include <qzvyx/scalingStrategy.h>

namespace nQZMSRL100 {

using nQZMDBG100::tStatus2;

// The formats whose element width is the framework's, not the element type's
// (digital lines and waveforms: one byte per line).
inline constexpr bool isFrameworkWidthFormat(tScaledDataFormat format) { return iScaler::isWidthFormat(format); }

// --- The layouts' address arithmetic, in 64 bits ---

// Channel k of n starts at start + k x width; its samples lie a scan apart.
template <class ScaleChannel>
void scaleInterleavedLayout(uint8_t* buffer, uint32_t channels, uint32_t width, uint64_t firstSample,
                            ScaleChannel&& scaleChannel) {
  const uint32_t scan = channels * width;
  uint8_t* start = buffer + uint64_t(scan) * firstSample;
  for (uint32_t k = 0; k < channels; ++k) scaleChannel(k, start + uint64_t(k) * width, scan);
}

// Channel k's row starts k rows of `samplesPerRow` elements in.
template <class ScaleChannel>
void scaleNoninterleavedLayout(uint8_t* buffer, uint32_t channels, uint32_t width, uint64_t samplesPerRow,
                               uint64_t firstSample, ScaleChannel&& scaleChannel) {
  const uint64_t row = uint64_t(width) * samplesPerRow;
  uint8_t* start = buffer + uint64_t(width) * firstSample;
  for (uint32_t k = 0; k < channels; ++k) scaleChannel(k, start + k * row, width);
}

// Moves rows 1 onwards of a [channel][sample] buffer laid out for `laidOut`
// samples per channel down so that they lie contiguous for `actual`. Every
// destination lies at or below its source, so rows are moved in increasing
// order with an overlap-safe move. Nothing when nothing or everything was read.
inline void compactNoninterleavedRows(uint8_t* buffer, uint32_t channels, uint32_t width, uint64_t laidOut,
                                      uint64_t actual) {
  if (actual == 0 || actual >= laidOut || !buffer) return;
  const uint64_t bytes = actual * width;
  for (uint32_t k = 1; k < channels; ++k)
    std::memmove(buffer + k * bytes, buffer + k * laidOut * width, size_t(bytes));
}

// Pair k's voltage into voltages[k], its current into currents[k].
inline void splitPowerPairs(const tPowerVoltageAndCurrentF64* pairs, double* voltages, double* currents,
                            int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    voltages[k] = pairs[k].voltage;
    currents[k] = pairs[k].current;
  }
}

// --- The strategies ---

namespace detail {

// The bytes one sample of every channel fills in a contiguous layout: the
// element's, or for the line formats the widest channel's.
template <class T>
uint32_t contiguousElementWidth(const tScalingStrategy& strategy, tStatus2& status) {
  if (!isFrameworkWidthFormat(strategy.scaledDataFormat)) return uint32_t(sizeof(T));
  return strategy._getMaximumScaledDataWidth(status) * uint32_t(sizeof(T));
}

// Hands the k-th channel's scaler its start and stride; a channel without a
// scaler is left alone. Every channel runs, also after one has failed: each
// scaler does nothing once the status holds an error.
struct tChannelScaling {
  const tScalingStrategy& strategy;
  void* context;
  uint64_t valueA, valueB;
  tStatus2& status;

  void operator()(uint32_t k, uint8_t* address, uint32_t stride) const {
    if (iScaler* scaler = strategy.getChannelScaler(k))
      scaler->scale(address, stride, valueA, valueB, 0, context, strategy.scaledDataFormat, status);
  }
};

}  // namespace detail

template <class T>
class tInterleavedInputScalingStrategy : public tScalingStrategy {
 public:
  explicit tInterleavedInputScalingStrategy(tScaledDataFormat format) noexcept : tScalingStrategy(format) {}
  ~tInterleavedInputScalingStrategy() override = default;

  void scale(uint64_t, uint64_t firstSample, void* context, uint64_t& valueA, uint64_t& valueB, void*,
             tStatus2& status) override {
    const uint32_t width = detail::contiguousElementWidth<T>(*this, status);
    scaleInterleavedLayout(reinterpret_cast<uint8_t*>(destination), uint32_t(getChannelIDs().size()), width,
                           firstSample, detail::tChannelScaling{*this, context, valueA, valueB, status});
  }

  T* destination = nullptr;
};

// The non-interleaved layout alone, the same for reads and writes: channel
// k's samples start k rows in, each row the buffer's samples per channel.
template <class T>
class tNoninterleavedScalingStrategy : public tScalingStrategy {
 public:
  explicit tNoninterleavedScalingStrategy(tScaledDataFormat format) noexcept : tScalingStrategy(format) {}
  ~tNoninterleavedScalingStrategy() override = default;

  void scale(uint64_t samplesPerChannelInBuffer, uint64_t firstSample, void* context, uint64_t& valueA,
             uint64_t& valueB, void*, tStatus2& status) override {
    const uint32_t width = detail::contiguousElementWidth<T>(*this, status);
    scaleNoninterleavedLayout(reinterpret_cast<uint8_t*>(destination), uint32_t(getChannelIDs().size()), width,
                              samplesPerChannelInBuffer, firstSample,
                              detail::tChannelScaling{*this, context, valueA, valueB, status});
  }

  // The caller's buffer: where a read's samples go, or a write's come from.
  T* destination = nullptr;
};

// A read closes short rows up at its end; a write leaves the caller's data as they are.
template <class T>
class tNoninterleavedInputScalingStrategy : public tNoninterleavedScalingStrategy<T> {
 public:
  explicit tNoninterleavedInputScalingStrategy(tScaledDataFormat format) noexcept
      : tNoninterleavedScalingStrategy<T>(format) {}
  ~tNoninterleavedInputScalingStrategy() override = default;

  // Closes the rows up after a short read, whatever `status` holds; only
  // the width query's own code is merged into it.
  void endScaling(uint64_t laidOut, uint64_t actual, tStatus2& status) override {
    if (actual == 0 || actual >= laidOut) return;
    tStatus2 widthStatus;
    const uint32_t width = detail::contiguousElementWidth<T>(*this, widthStatus);
    compactNoninterleavedRows(reinterpret_cast<uint8_t*>(this->destination), uint32_t(this->getChannelIDs().size()),
                              width, laidOut, actual);
    if (widthStatus.getCode() != 0 && nQZMDBG100::statusMayReplace(status.getCode(), widthStatus.getCode()))
      status = widthStatus;
  }
};

template <class T>
class tArrayPerChannelInputScalingStrategy : public tScalingStrategy {
 public:
  explicit tArrayPerChannelInputScalingStrategy(tScaledDataFormat format) noexcept : tScalingStrategy(format) {}
  ~tArrayPerChannelInputScalingStrategy() override = default;

  // Channel k's samples go to the k-th address of the list; a channel beyond
  // the list, or whose address is null, is left alone.
  void scale(uint64_t, uint64_t firstSample, void* context, uint64_t& valueA, uint64_t& valueB, void*,
             tStatus2& status) override {
    const size_t channels = getChannelIDs().size();
    if (!context || channels == 0 || !destination) return;
    for (size_t k = 0; k < channels; ++k) {
      iScaler* scaler = getChannelScaler(k);
      if (!scaler || k >= destination->size() || !(*destination)[k]) continue;
      const uint32_t width = isFrameworkWidthFormat(scaledDataFormat)
                                 ? scaler->getScaledDataWidth(scaledDataFormat, status) * uint32_t(sizeof(T))
                                 : uint32_t(sizeof(T));
      uint8_t* address = static_cast<uint8_t*>((*destination)[k]) + uint64_t(width) * firstSample;
      scaler->scale(address, width, valueA, valueB, 0, context, scaledDataFormat, status);
    }
  }

  // One data address per channel, in the order of the channel IDs.
  const tVector<void*>* destination = nullptr;
};

// The instantiations the reads use, defined once in the library.
#define QZ_INPUT_STRATEGY_CONTIGUOUS_TYPES(X)                                                      \
  X(double) X(int32_t) X(uint32_t) X(int16_t) X(uint16_t) X(uint8_t) X(tPowerVoltageAndCurrentF64) \
  X(tPowerVoltageAndCurrentI16)
#define QZ_INPUT_STRATEGY_COUNTER_TYPES(X) \
  X(tCounterDutyCycleAndFrequencyF64) X(tCounterHighAndLowTimesF64) X(tCounterHighAndLowTicks<uint32_t>)
#define QZ_INPUT_STRATEGY_PER_CHANNEL_TYPES(X) X(double) X(uint8_t) X(tPowerVoltageAndCurrentF64)

#define QZ_EXTERN_INTERLEAVED(T) extern template class tInterleavedInputScalingStrategy<T>;
#define QZ_EXTERN_NONINTERLEAVED(T) extern template class tNoninterleavedInputScalingStrategy<T>;
#define QZ_EXTERN_PER_CHANNEL(T) extern template class tArrayPerChannelInputScalingStrategy<T>;
QZ_INPUT_STRATEGY_CONTIGUOUS_TYPES(QZ_EXTERN_INTERLEAVED)
QZ_INPUT_STRATEGY_COUNTER_TYPES(QZ_EXTERN_INTERLEAVED)
QZ_INPUT_STRATEGY_CONTIGUOUS_TYPES(QZ_EXTERN_NONINTERLEAVED)
QZ_INPUT_STRATEGY_PER_CHANNEL_TYPES(QZ_EXTERN_PER_CHANNEL)
#undef QZ_EXTERN_INTERLEAVED
#undef QZ_EXTERN_NONINTERLEAVED
#undef QZ_EXTERN_PER_CHANNEL

}  // namespace nQZMSRL100
