// Scaling strategies: how a caller's buffer is laid out for the samples a
// task's reader (or writer) moves, and the channel scalers that convert each
// channel's samples between device data and the caller's element type.
//
// The caller builds a strategy (a class of its own derived from
// tScalingStrategy) over its buffer and hands it to the reader. The reader
// gives it the channel-ID list and the scaler list, calls `scale` for every
// block of samples (the strategy works out where each channel's samples of
// the block go and lets that channel's scaler write them there) and ends
// with `endScaling` (samples laid out, samples delivered per channel).
//
// The virtual slots of iScalingStrategy and the order of tScalingStrategy's
// fields are fixed, since the library's strategy templates derive from it:
//
//   slots    1 destructor   2 getScaledDataFormat   3 setChannelIDVtr
//            4 setScalerVtr   5 scale   6 endScaling   7 setMask
//            8 setDeinterleaveSupportChannelInfoVtr
//   fields   scaledDataFormat, channelCount, lineCount, channelWidths,
//            scalers, channel IDs, mask, de-interleave information; the
//            template's own buffer field follows
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSRL100 {

using nQZMDBG100::tStatus2;
using nQZPAL100::tVector;

// A channel's scaler: the framework object that turns the device's data of
// one channel into samples of a scaled data format.
class QZVYXFU_API iScaler {
 public:
  // The layouts of scaled samples. A sample of formats 16 to 22 fills as many
  // elements as its channel is wide (a digital channel: one byte per line).
  enum tScaledDataFormat : uint32_t {
    kScaledF64 = 2,                          // double
    kScaledPortU8 = 3,                       // unsigned char, the port's lines as bits
    kScaledPortU32 = 4,                      // uint32_t, the same
    kScaledUnscaledI16 = 5,                  // int16_t, the device's 16-bit code
    kScaledUnscaledI32 = 6,                  // int32_t, the device's 32-bit code
    kScaledU32 = 7,                          // uint32_t: the 32-bit code as unsigned, or a count
    kScaledCounterDutyCycleFrequencyF64 = 8, // tCounterDutyCycleAndFrequencyF64
    kScaledCounterHighLowTimesF64 = 9,       // tCounterHighAndLowTimesF64
    kScaledCounterHighLowTicksU32 = 10,      // tCounterHighAndLowTicks<uint32_t>
    kScaledPortU16 = 12,                     // uint16_t, the port's lines as bits
    kScaledPowerF64 = 15,                    // tPowerVoltageAndCurrentF64
    kScaledDigitalLines = 17,                // one byte (0 or 1) per line
    kScaledDigitalWaveform = 18,             // one byte (0 or 1) per line
    kScaledPowerI16 = 23,                    // tPowerVoltageAndCurrentI16
  };
  // Formats whose samples fill as many elements as the channel is wide.
  static constexpr bool isWidthFormat(tScaledDataFormat format) noexcept { return format >= 16 && format <= 22; }

  virtual ~iScaler();
  // The elements one sample of this channel fills in `format` (1 for the
  // fixed-width formats); 0, with an error, for a format the channel cannot
  // give.
  virtual uint32_t getScaledDataWidth(tScaledDataFormat format, tStatus2& status) const = 0;
  // Scales this channel's samples of the block that `context`, `valueA` and
  // `valueB` describe (the framework's own values, handed on unchanged): the
  // first sample's elements at `address`, each next sample `strideBytes`
  // further. `reserved` is 0.
  virtual void scale(void* address, uint32_t strideBytes, uint64_t valueA, uint64_t valueB, uint64_t reserved,
                     void* context, tScaledDataFormat format, tStatus2& status) = 0;
};
using tScaledDataFormat = iScaler::tScaledDataFormat;

// An entry of the scaler list, indexed by channel ID.
struct tScaler {
  iScaler* scaler = nullptr;
};

// What the framework may tell a strategy about de-interleaving a channel
// (kept by the base; the templates do not use it).
struct tDeinterleaveSupportChannelInfo {
  uint32_t channelID = 0;
  uint32_t bytesPerSample = 0;
};

// The sample pairs of counter and power channels, in field order.
struct tCounterDutyCycleAndFrequencyF64 {
  double dutyCycle;
  double frequency;
};
struct tCounterHighAndLowTimesF64 {
  double highTime;
  double lowTime;
};
template <class T>
struct tCounterHighAndLowTicks {
  T highTicks;
  T lowTicks;
};
struct tPowerVoltageAndCurrentF64 {
  double voltage;
  double current;
};
struct tPowerVoltageAndCurrentI16 {
  int16_t voltage;
  int16_t current;
};
static_assert(sizeof(tCounterDutyCycleAndFrequencyF64) == 16 && sizeof(tCounterHighAndLowTimesF64) == 16,
              "counter f64 pairs are 16 bytes");
static_assert(sizeof(tCounterHighAndLowTicks<uint32_t>) == 8, "counter tick pairs are two u32");
static_assert(sizeof(tPowerVoltageAndCurrentF64) == 16 && sizeof(tPowerVoltageAndCurrentI16) == 4,
              "power pairs: two f64 or two i16");

class QZVYXFU_API iScalingStrategy {
 public:
  /* 1 */ virtual ~iScalingStrategy();
  /* 2 */ virtual tScaledDataFormat getScaledDataFormat(tStatus2& status) const = 0;
  // The channels whose samples lie in the caller's data, in the order they
  // lie there: indices into the scaler list.
  /* 3 */ virtual void setChannelIDVtr(const tVector<uint32_t>& channelIDs, tStatus2& status) = 0;
  /* 4 */ virtual void setScalerVtr(const tVector<tScaler>& scalers, tStatus2& status) = 0;
  // Lays out one block: `samplesPerChannelInBuffer` is the length of one
  // channel's row in the caller's buffer, `firstSample` the index within that
  // row of the block's first sample; `context`, `valueA` and `valueB` go to
  // every channel's scaler unchanged. `unused` is null.
  /* 5 */ virtual void scale(uint64_t samplesPerChannelInBuffer, uint64_t firstSample, void* context,
                             uint64_t& valueA, uint64_t& valueB, void* unused, tStatus2& status) = 0;
  // The read or write is over: `laidOut` samples per channel were laid out,
  // `actual` were moved.
  /* 6 */ virtual void endScaling(uint64_t laidOut, uint64_t actual, tStatus2& status) = 0;
  // A mask of `count` bytes over the channels (kept; 0 when refused).
  /* 7 */ virtual uint32_t setMask(uint32_t count, const uint8_t* mask, tStatus2& status) = 0;
  /* 8 */ virtual void setDeinterleaveSupportChannelInfoVtr(const tVector<tDeinterleaveSupportChannelInfo>& info,
                                                            tStatus2& status) = 0;
};

// The framework's base of every strategy. The lists it is given stay the
// framework's: they outlive every use of the strategy within one read or
// write, and the strategy keeps only their addresses.
class QZVYXFU_API tScalingStrategy : public iScalingStrategy {
 public:
  // channelCount's value until the caller sets it: the caller's data holds
  // every channel of the read's sample class.
  static constexpr int32_t kEveryChannel = -1;
  // lineCount's value until the caller sets it: every channel as wide as it is.
  static constexpr uint32_t kEveryLine = 0;

  ~tScalingStrategy() override;
  tScaledDataFormat getScaledDataFormat(tStatus2& status) const override;
  void setChannelIDVtr(const tVector<uint32_t>& channelIDs, tStatus2& status) override;
  void setScalerVtr(const tVector<tScaler>& scalers, tStatus2& status) override;
  // Nothing: the layouts that need an end step override it.
  void endScaling(uint64_t laidOut, uint64_t actual, tStatus2& status) override;
  uint32_t setMask(uint32_t count, const uint8_t* mask, tStatus2& status) override;
  void setDeinterleaveSupportChannelInfoVtr(const tVector<tDeinterleaveSupportChannelInfo>& info,
                                            tStatus2& status) override;

  // The widest channel of the channel-ID list in this strategy's format
  // (its scaler's width); 0 without channels. An ID beyond the scaler list,
  // or a missing scaler, gives kErrorMissingObject (nothing once the status holds an error).
  uint32_t _getMaximumScaledDataWidth(tStatus2& status) const;

  // The lists the framework gave (empty until given).
  const tVector<uint32_t>& getChannelIDs() const noexcept;
  const tVector<tScaler>& getScalers() const noexcept;
  // The scaler of the k-th entry of the channel-ID list; null when the ID
  // has none.
  iScaler* getChannelScaler(size_t k) const noexcept;
  const tVector<tDeinterleaveSupportChannelInfo>* getDeinterleaveSupportChannelInfo() const noexcept {
    return _deinterleaveInfo;
  }

  // What the caller's data holds, read by the framework to check that a read
  // fits: the number of channels (kEveryChannel: all of the sample class),
  // the elements of every channel's sample (kEveryLine: each channel's own
  // width), and, when not null, one width per channel.
  tScaledDataFormat scaledDataFormat;
  int32_t channelCount = kEveryChannel;
  uint32_t lineCount = kEveryLine;
  const tVector<uint32_t>* channelWidths = nullptr;
  // An array-per-channel layout's data addresses, one per channel (null in
  // the other layouts): a write refuses a list of another length or with a
  // null address.
  const tVector<void*>* channelBuffers = nullptr;

 protected:
  explicit tScalingStrategy(tScaledDataFormat format) noexcept : scaledDataFormat(format) {}
  tScalingStrategy(const tScalingStrategy&) = delete;
  tScalingStrategy& operator=(const tScalingStrategy&) = delete;

 private:
  const tVector<tScaler>* _scalers = nullptr;
  const tVector<uint32_t>* _channelIDs = nullptr;
  uint32_t _maskCount = 0;
  const uint8_t* _mask = nullptr;
  const tVector<tDeinterleaveSupportChannelInfo>* _deinterleaveInfo = nullptr;
};

}  // namespace nQZMSRL100
