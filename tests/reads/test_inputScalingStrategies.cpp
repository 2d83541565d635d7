// The input scaling strategies over recording scalers: where each layout
// tells each channel's scaler to write, for every element type; the width
// of the line formats; the close-up of a short non-interleaved read; and the
// split of power pairs.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "source/qzoxkai/reads/tInputScalingStrategy.h"

namespace nQZMSRL100 {
namespace {

// Records each scale call; its width is a test's choice.
class tRecordingScaler final : public iScaler {
 public:
  explicit tRecordingScaler(uint32_t width = 1) : _width(width) {}
  struct tCall {
    uint8_t* address;
    uint32_t stride;
    uint64_t valueA, valueB;
    void* context;
  };
  std::vector<tCall> calls;

  uint32_t getScaledDataWidth(tScaledDataFormat, tStatus2&) const override { return _width; }
  void scale(void* address, uint32_t stride, uint64_t valueA, uint64_t valueB, uint64_t, void* context,
             tScaledDataFormat, tStatus2&) override {
    calls.push_back({static_cast<uint8_t*>(address), stride, valueA, valueB, context});
  }

 private:
  uint32_t _width;
};

// Scalers by channel ID and the list of IDs a strategy is given.
struct tChannels {
  explicit tChannels(std::vector<uint32_t> widths, std::vector<uint32_t> order = {}) {
    for (uint32_t w : widths) scalers.emplace_back(w);
    for (tRecordingScaler& s : scalers) list.push_back(tScaler{&s});
    if (order.empty()) {
      order.resize(widths.size());
      std::iota(order.begin(), order.end(), 0u);
    }
    for (uint32_t id : order) ids.push_back(id);
  }
  void give(tScalingStrategy& strategy) {
    tStatus2 status;
    strategy.setChannelIDVtr(ids, status);
    strategy.setScalerVtr(list, status);
  }
  std::vector<tRecordingScaler> scalers;
  tVector<tScaler> list;
  tVector<uint32_t> ids;
};

uint64_t gA = 11, gB = 22;
int gContext;

template <class Strategy>
void scale(Strategy& strategy, uint64_t samplesPerRow, uint64_t first, void* context = &gContext) {
  tStatus2 status;
  strategy.scale(samplesPerRow, first, context, gA, gB, nullptr, status);
  EXPECT_TRUE(status.isOK());
}

// The one call each of three channels' scalers gets from one scale of a
// contiguous strategy over `buffer`.
template <class Strategy>
std::vector<tRecordingScaler::tCall> scaleThreeChannels(Strategy& strategy, uint8_t* buffer, uint64_t samplesPerRow,
                                                        uint64_t first) {
  tChannels channels({1, 1, 1});
  strategy.destination = reinterpret_cast<decltype(strategy.destination)>(buffer);
  channels.give(strategy);
  scale(strategy, samplesPerRow, first);
  std::vector<tRecordingScaler::tCall> calls;
  for (const tRecordingScaler& scaler : channels.scalers) {
    EXPECT_EQ(scaler.calls.size(), 1u);
    if (!scaler.calls.empty()) calls.push_back(scaler.calls[0]);
  }
  return calls;
}

// Interleaved: channel k at scan `first` plus k elements, a scan apart;
// non-interleaved: row k at `first`, an element apart. Each for the element
// type's own width, with the framework's values handed on.
template <class T>
void expectContiguousLayouts() {
  SCOPED_TRACE(sizeof(T));
  constexpr uint32_t w = sizeof(T);
  std::vector<uint8_t> buffer(4096);
  tInterleavedInputScalingStrategy<T> interleaved(iScaler::kScaledF64);
  const auto scans = scaleThreeChannels(interleaved, buffer.data(), 100, 5);
  ASSERT_EQ(scans.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(scans[k].address, buffer.data() + 3 * w * 5 + k * w);
    EXPECT_EQ(scans[k].stride, 3 * w);
    EXPECT_EQ(scans[k].valueA, gA);
    EXPECT_EQ(scans[k].valueB, gB);
    EXPECT_EQ(scans[k].context, &gContext);
  }
  if constexpr (!std::is_class_v<T> || std::is_same_v<T, tPowerVoltageAndCurrentF64> ||
                std::is_same_v<T, tPowerVoltageAndCurrentI16>) {
    tNoninterleavedInputScalingStrategy<T> rows(iScaler::kScaledF64);
    const auto starts = scaleThreeChannels(rows, buffer.data(), 100, 10);
    ASSERT_EQ(starts.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(starts[k].address, buffer.data() + w * (10 + 100 * k));
      EXPECT_EQ(starts[k].stride, w);
    }
  }
}

TEST(InputScalingStrategies, ContiguousLayoutsOfEveryElementType) {
  expectContiguousLayouts<double>();
  expectContiguousLayouts<int32_t>();
  expectContiguousLayouts<uint32_t>();
  expectContiguousLayouts<int16_t>();
  expectContiguousLayouts<uint16_t>();
  expectContiguousLayouts<uint8_t>();
  expectContiguousLayouts<tPowerVoltageAndCurrentF64>();
  expectContiguousLayouts<tPowerVoltageAndCurrentI16>();
  expectContiguousLayouts<tCounterDutyCycleAndFrequencyF64>();
  expectContiguousLayouts<tCounterHighAndLowTimesF64>();
  expectContiguousLayouts<tCounterHighAndLowTicks<uint32_t>>();
}

// The k-th position of the ID list takes the scaler of its ID.
TEST(InputScalingStrategies, ChannelsFollowTheOrderOfTheirIDs) {
  std::vector<double> buffer(64);
  tChannels channels({1, 1, 1}, {2, 0});
  tInterleavedInputScalingStrategy<double> strategy(iScaler::kScaledF64);
  strategy.destination = buffer.data();
  channels.give(strategy);
  scale(strategy, 10, 0);
  ASSERT_EQ(channels.scalers[2].calls.size(), 1u);
  EXPECT_EQ(channels.scalers[2].calls[0].address, reinterpret_cast<uint8_t*>(buffer.data()));
  ASSERT_EQ(channels.scalers[0].calls.size(), 1u);
  EXPECT_EQ(channels.scalers[0].calls[0].address, reinterpret_cast<uint8_t*>(buffer.data() + 1));
  EXPECT_TRUE(channels.scalers[1].calls.empty());
}

// Line formats take the widest channel's width in the contiguous layouts,
// and each channel's own in the per-channel layout.
TEST(InputScalingStrategies, LineFormatsUseTheChannelsWidths) {
  std::vector<uint8_t> buffer(1024);
  {
    tChannels channels({2, 5, 3});
    tInterleavedInputScalingStrategy<uint8_t> strategy(iScaler::kScaledDigitalLines);
    strategy.destination = buffer.data();
    channels.give(strategy);
    scale(strategy, 10, 2);
    EXPECT_EQ(channels.scalers[1].calls[0].stride, 15u);
    EXPECT_EQ(channels.scalers[1].calls[0].address, buffer.data() + 30 + 5);
  }
  {
    tChannels channels({2, 5, 3});
    tNoninterleavedInputScalingStrategy<uint8_t> strategy(iScaler::kScaledDigitalLines);
    strategy.destination = buffer.data();
    channels.give(strategy);
    scale(strategy, 10, 2);
    EXPECT_EQ(channels.scalers[2].calls[0].address, buffer.data() + 5 * (2 + 2 * 10));
    EXPECT_EQ(channels.scalers[2].calls[0].stride, 5u);
  }
  {
    tChannels channels({2, 5, 3});
    std::array<uint8_t, 64> a{}, b{}, c{};
    tVector<void*> buffers{a.data(), b.data(), c.data()};
    tArrayPerChannelInputScalingStrategy<uint8_t> strategy(iScaler::kScaledDigitalWaveform);
    strategy.destination = &buffers;
    channels.give(strategy);
    scale(strategy, 10, 4);
    EXPECT_EQ(channels.scalers[0].calls[0].address, a.data() + 8);
    EXPECT_EQ(channels.scalers[0].calls[0].stride, 2u);
    EXPECT_EQ(channels.scalers[1].calls[0].address, b.data() + 20);
    EXPECT_EQ(channels.scalers[2].calls[0].address, c.data() + 12);
  }
}

// One buffer per channel, from its first sample on; nothing without a
// context, and nothing for a channel the list has no buffer for.
TEST(InputScalingStrategies, ArrayPerChannelWritesEachChannelToItsOwnBuffer) {
  std::vector<tPowerVoltageAndCurrentF64> a(16), b(16);
  tVector<void*> buffers{a.data(), b.data()};
  tChannels channels({1, 1, 1});
  tArrayPerChannelInputScalingStrategy<tPowerVoltageAndCurrentF64> strategy(iScaler::kScaledPowerF64);
  strategy.destination = &buffers;
  channels.give(strategy);
  scale(strategy, 16, 3, nullptr);
  for (auto& s : channels.scalers) EXPECT_TRUE(s.calls.empty());
  scale(strategy, 16, 3);
  ASSERT_EQ(channels.scalers[0].calls.size(), 1u);
  EXPECT_EQ(channels.scalers[0].calls[0].address, reinterpret_cast<uint8_t*>(a.data() + 3));
  EXPECT_EQ(channels.scalers[0].calls[0].stride, 16u);
  EXPECT_EQ(channels.scalers[1].calls[0].address, reinterpret_cast<uint8_t*>(b.data() + 3));
  EXPECT_TRUE(channels.scalers[2].calls.empty());
}

TEST(InputScalingStrategies, AnEmptyChannelListScalesNothing) {
  std::vector<double> buffer(8);
  tVector<void*> buffers{buffer.data()};
  tChannels none({});
  tInterleavedInputScalingStrategy<double> interleaved(iScaler::kScaledF64);
  tNoninterleavedInputScalingStrategy<double> rows(iScaler::kScaledF64);
  tArrayPerChannelInputScalingStrategy<double> perChannel(iScaler::kScaledF64);
  interleaved.destination = rows.destination = buffer.data();
  perChannel.destination = &buffers;
  for (tScalingStrategy* s : {static_cast<tScalingStrategy*>(&interleaved), static_cast<tScalingStrategy*>(&rows),
                              static_cast<tScalingStrategy*>(&perChannel)}) {
    none.give(*s);
    tStatus2 status;
    s->scale(8, 0, &gContext, gA, gB, nullptr, status);
    EXPECT_TRUE(status.isOK());
  }
}

// A non-interleaved read of 3 channels laid out for 100 samples that
// delivers 40 moves rows 1 and 2 from 100 and 200 to 40 and 80 in place.
TEST(InputScalingStrategies, AShortNoninterleavedReadClosesItsRowsUp) {
  struct tCase {
    uint32_t channels;
    uint64_t laidOut, actual;
    bool moves;
  };
  for (const tCase& c : {tCase{3, 100, 40, true}, tCase{3, 100, 100, false}, tCase{3, 100, 0, false},
                         tCase{1, 100, 40, false}}) {
    SCOPED_TRACE(c.actual);
    std::vector<double> buffer(size_t(c.channels * c.laidOut));
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = double(i);
    const std::vector<double> before = buffer;
    std::vector<uint32_t> widths(c.channels, 1);
    tChannels channels(widths);
    tNoninterleavedInputScalingStrategy<double> strategy(iScaler::kScaledF64);
    strategy.destination = buffer.data();
    channels.give(strategy);
    tStatus2 status;
    strategy.endScaling(c.laidOut, c.actual, status);
    EXPECT_TRUE(status.isOK());
    if (!c.moves) {
      EXPECT_EQ(buffer, before);
      continue;
    }
    for (uint32_t k = 0; k < c.channels; ++k)
      for (uint64_t s = 0; s < c.actual; ++s)
        ASSERT_EQ(buffer[k * c.actual + s], double(k * c.laidOut + s)) << k << " " << s;
    // Past the closed-up rows nothing is touched.
    for (size_t i = c.channels * c.actual; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], before[i]) << i;
  }
}

// The close-up runs after a failed read too, and for the line formats by
// the widest channel's width.
TEST(InputScalingStrategies, TheCloseUpRunsWhateverTheStatusAndUsesLineWidths) {
  std::vector<uint8_t> buffer(2 * 10 * 4);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i);
  tChannels channels({4, 2});
  tNoninterleavedInputScalingStrategy<uint8_t> strategy(iScaler::kScaledDigitalLines);
  strategy.destination = buffer.data();
  channels.give(strategy);
  tStatus2 status;
  status.setCode(kErrorReadTimedOut, "test", "test", 1);
  strategy.endScaling(10, 3, status);
  EXPECT_EQ(status.getCode(), kErrorReadTimedOut);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(buffer[12 + i], uint8_t(40 + i));
}

TEST(InputScalingStrategies, SplitPowerPairs) {
  const tPowerVoltageAndCurrentF64 pairs[] = {{1, 2}, {3, 4}, {5, 6}};
  double voltages[3] = {}, currents[3] = {};
  splitPowerPairs(pairs, voltages, currents, 3);
  EXPECT_EQ(std::vector<double>(voltages, voltages + 3), (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(std::vector<double>(currents, currents + 3), (std::vector<double>{2, 4, 6}));
  double untouched = 9;
  splitPowerPairs(pairs, &untouched, &untouched, 0);
  splitPowerPairs(pairs, &untouched, &untouched, -1);
  EXPECT_EQ(untouched, 9);
}

}  // namespace
}  // namespace nQZMSRL100
