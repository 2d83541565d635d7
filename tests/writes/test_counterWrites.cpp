// The counter writes as a host program calls them, on simulated counter
// outputs: the pulse each write hands over (in the pair's field order), the
// layouts, the pulses the channels then generate and those refused.
#include <oxkrt_testing.h>

#include "writeTestSupport.h"

namespace writeTest {
namespace {

using nQZVYXA100::kFrequencyUnitsHertz;
using nQZVYXA100::kLevelLow;
using nQZVYXA100::kTimeUnitsSeconds;
using qzvyxTesting::tOutputPulse;
using tDutyFreq = nQZMSRL100::tCounterDutyCycleAndFrequencyF64;
using tTimes = nQZMSRL100::tCounterHighAndLowTimesF64;

constexpr uint32_t kFreq = 8, kTime = 9, kTicks = 10;

class CounterWrites : public WriteTest {
 protected:
  enum class tKind { kFreq, kTime, kTicks };
  // A task of counter-output channels on `counters`, on demand, or with
  // implicit timing for `samples` pulses (finite).
  tTask* counterOutputs(const std::string& name, tKind kind, const std::string& counters, uint64_t samples = 0) {
    RefnumCookie refnum = 0;
    tTask* task = create(name, "", 1, &refnum);
    int32_t code = 0;
    switch (kind) {
      case tKind::kFreq:
        code = VyrCreateCOPulseChanFreq(nullptr, refnum, str(counters), str(""), kFrequencyUnitsHertz, kLevelLow, 0.0,
                                        500.0, 0.5, str(""), errorOut);
        break;
      case tKind::kTime:
        code = VyrCreateCOPulseChanTime(nullptr, refnum, str(counters), str(""), kTimeUnitsSeconds, kLevelLow, 0.0,
                                        0.001, 0.001, str(""), errorOut);
        break;
      case tKind::kTicks:
        code = VyrCreateCOPulseChanTicks(nullptr, refnum, str(counters), str(""), str(""), kLevelLow, 0, 100, 100,
                                         str(""), errorOut);
        break;
    }
    EXPECT_EQ(code, 0) << oxkrtTest::text(errorOut);
    if (samples) {
      EXPECT_EQ(VyrCfgImplicitTiming(task, kFinite, samples, &errorText), 0) << oxkrtTest::text(errorText);
    }
    return task;
  }
  static tOutputPulse present(tTask* task, uint32_t channel) {
    tOutputPulse now;
    std::vector<tOutputPulse> past;
    EXPECT_TRUE(qzvyxTesting::outputPulses(task, channel, now, past));
    return now;
  }
  static std::vector<tOutputPulse> past(tTask* task, uint32_t channel) {
    tOutputPulse now;
    std::vector<tOutputPulse> before;
    EXPECT_TRUE(qzvyxTesting::outputPulses(task, channel, now, before));
    return before;
  }
};

// The host passes frequency before duty cycle; the pair holds the duty
// cycle first. On demand the pulse is replaced at once.
TEST_F(CounterWrites, OnePulseReplacesTheChannelsPulseAtOnce) {
  tTask* task = counterOutputs("freq", tKind::kFreq, "Dev1/ctr0");
  EXPECT_EQ(present(task, 0), (tOutputPulse{kFreq, 0.5, 500.0})) << "the channel's settings";
  ASSERT_EQ(VyrWrite1Chan1SampCtrFreq(task, 10.0, 1, 1000.0, 0.25, &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(present(task, 0), (tOutputPulse{kFreq, 0.25, 1000.0}));
  const tWriteRecord record = lastWrite(task);
  EXPECT_EQ(record.sampleClass, 3u);
  EXPECT_EQ(record.format, kFreq);
  EXPECT_EQ(record.channelCount, 1);
  EXPECT_EQ(record.samplesPerChannel, 1u);

  tTask* ticks = counterOutputs("ticks", tKind::kTicks, "Dev1/ctr1");
  ASSERT_EQ(VyrWrite1Chan1SampCtrTicks(ticks, 10.0, 1, 30, 70, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(present(ticks, 0), (tOutputPulse{kTicks, 30, 70}));
  tTask* times = counterOutputs("times", tKind::kTime, "Dev1/ctr2");
  ASSERT_EQ(VyrWrite1Chan1SampCtrTime(times, 10.0, 1, 0.002, 0.003, &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(present(times, 0), (tOutputPulse{kTime, 0.002, 0.003}));
}

// The same 3 pairs: one pulse for each of 3 channels, or 3 pulses of one
// channel taken in order (implicit timing); all of 10 tick pairs are
// written; 100000 pairs register no abort procedure.
TEST_F(CounterWrites, ArraysOfPairsByChannelOrBySample) {
  const std::vector<tTimes> pairs = {{0.001, 0.002}, {0.003, 0.004}, {0.005, 0.006}};
  tTask* three = counterOutputs("threeChannels", tKind::kTime, "Dev1/ctr0:2");
  ASSERT_EQ(VyrWriteNChan1SampCtrTime(three, 10.0, 1, hostArray<tTimes>(3, 0, pairs, 1), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(lastWrite(three).channelCount, 3);
  EXPECT_EQ(lastWrite(three).samplesPerChannel, 1u);
  for (uint32_t c = 0; c < 3; ++c)
    EXPECT_EQ(present(three, c), (tOutputPulse{kTime, pairs[c].highTime, pairs[c].lowTime})) << c;

  tTask* one = counterOutputs("oneChannel", tKind::kTime, "Dev1/ctr3", 3);
  ASSERT_EQ(VyrWrite1ChanNSampCtrTime(one, 10.0, 0, hostArray<tTimes>(3, 0, pairs, 1), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(lastWrite(one).channelCount, 1);
  EXPECT_EQ(lastWrite(one).samplesPerChannel, 3u);
  EXPECT_EQ(present(one, 0), (tOutputPulse{kTime, 0.005, 0.006}));
  const auto before = past(one, 0);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[1], (tOutputPulse{kTime, 0.001, 0.002}));
  EXPECT_EQ(before[2], (tOutputPulse{kTime, 0.003, 0.004}));

  // Tick pairs lie from byte 4, right after the count.
  std::vector<uint32_t> ticks;
  for (uint32_t k = 0; k < 10; ++k) ticks.insert(ticks.end(), {2 + k, 100 - k});
  tTask* ten = counterOutputs("tenTicks", tKind::kTicks, "Dev1/ctr0", 10);
  ASSERT_EQ(VyrWrite1ChanNSampCtrTicks(ten, 10.0, 0, hostArray<uint32_t>(10, 0, ticks, 1), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(present(ten, 0), (tOutputPulse{kTicks, 11, 91}));

  tTask* many = counterOutputs("manyPulses", tKind::kFreq, "Dev1/ctr1", 100000);
  const size_t since = oxkrtTesting::cleanupCalls().size();
  ASSERT_EQ(VyrWrite1ChanNSampCtrFreq(many, 10.0, 0,
                                      hostArray<tDutyFreq>(100000, 0, std::vector<tDutyFreq>(100000, {0.5, 10.0}), 1),
                                      &written, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 100000);
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since);
}

// A pulse the counter cannot generate is refused with nothing taken; a task
// without a writer is refused.
TEST_F(CounterWrites, PulsesACounterCannotGenerateAreRefused) {
  tTask* task = counterOutputs("refused", tKind::kFreq, "Dev1/ctr0");
  for (const tDutyFreq bad : {tDutyFreq{0.5, 0.0}, tDutyFreq{1.0, 10.0}, tDutyFreq{0.0, 10.0}, tDutyFreq{0.5, -1.0}}) {
    EXPECT_EQ(VyrWrite1Chan1SampCtrFreq(task, 10.0, 1, bad.frequency, bad.dutyCycle, &written, errorOut),
              kErrorWriteValueOutOfRange);
    EXPECT_EQ(written, 0);
  }
  tTask* times = counterOutputs("refusedTimes", tKind::kTime, "Dev1/ctr1", 2);
  EXPECT_EQ(VyrWrite1ChanNSampCtrTime(times, 10.0, 0, hostArray<tTimes>(2, 0, {{0.001, 0.001}, {0.001, 0.0}}, 1),
                                      &written, errorOut),
            kErrorWriteValueOutOfRange);
  EXPECT_EQ(present(times, 0), (tOutputPulse{kTime, 0.001, 0.001})) << "the block's first pulse not taken";
  EXPECT_TRUE(past(times, 0).empty());
  tTask* ticks = counterOutputs("refusedTicks", tKind::kTicks, "Dev1/ctr2");
  EXPECT_EQ(VyrWrite1Chan1SampCtrTicks(ticks, 10.0, 1, 1, 100, &written, errorOut), kErrorWriteValueOutOfRange);
  EXPECT_EQ(present(task, 0), (tOutputPulse{kFreq, 0.5, 500.0}));

  tTask* inputs = create("noWriter", "Dev1/ai0");
  EXPECT_EQ(VyrWrite1Chan1SampCtrFreq(inputs, 10.0, 1, 1000.0, 0.25, &written, errorOut), kErrorNoReaderOrWriter);
  EXPECT_EQ(written, 0);
}

}  // namespace
}  // namespace writeTest
