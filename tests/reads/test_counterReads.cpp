// The counter reads as a host program calls them, on counter channels of
// the simulated driver: a counter output measured through its Ctr0Out
// terminal, the values of each shape and element, the host arrays' sizing
// and layout, the sample counts, and the refusals that keep the caller's
// memory safe.
#include <oxkrt_testing.h>

#include <chrono>
#include <cmath>
#include <utility>
#include <thread>

#include "counterReadSupport.h"

namespace readTest {
namespace {

using namespace nQZVYXA100;
using tClock = std::chrono::steady_clock;

using Counters = CounterReadTest;

// The end-to-end road: a continuous counter output of 5 kHz and duty cycle
// 0.3 on ctr0, measured by a pulse channel on ctr1 whose input terminal is
// set to the output's terminal through the typed accessor.
TEST_F(Counters, APulseChannelMeasuresARunningCounterOutput) {
  const auto [generator, meter] = meteredOutput("generator", 5000, 0.3);
  ASSERT_NE(generator, nullptr);
  ASSERT_EQ(VyrControl(generator, 0, &errorText), 0) << oxkrtTest::text(errorText);

  double frequency = -1, dutyCycle = -1;
  ASSERT_EQ(VyrCtrRead1Chan1SampFreq(meter, 2.0, &frequency, &dutyCycle, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_DOUBLE_EQ(frequency, 5000);
  EXPECT_DOUBLE_EQ(dutyCycle, 0.3);

  UHandle pairs = array();
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DFreq(meter, 4, 2.0, 0, pairs, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(pairs), 8 + 4 * 16) << "2n doubles from offset 8";
  ASSERT_EQ(dim(pairs, 0), 4);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(at<double>(pairs, 1, 2 * i), 0.3) << i;
    EXPECT_DOUBLE_EQ(at<double>(pairs, 1, 2 * i + 1), 5000) << i;
  }

  // Stopped, the output is idle: the read times out, both outputs 0.
  ASSERT_EQ(VyrControl(generator, 1, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(VyrCtrRead1Chan1SampFreq(meter, 0.1, &frequency, &dutyCycle, errorOut), kErrorReadTimedOut);
  EXPECT_EQ(frequency, 0);
  EXPECT_EQ(dutyCycle, 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
}

// A running counter output takes a written pulse at its next period, and a
// meter on its terminal then measures the new frequency; a pulse it cannot
// generate is refused naming the value, and the one before it goes on. A
// pulse written while stopped is the one the next run generates.
TEST_F(Counters, ARunningCounterOutputTakesTheFrequencyWrittenToIt) {
  const auto [generator, meter] = meteredOutput("rewritten", 1000, 0.5);
  ASSERT_NE(generator, nullptr);
  ASSERT_EQ(VyrControl(generator, 0, &errorText), 0) << oxkrtTest::text(errorText);
  auto measured = [&] {
    double frequency = -1, dutyCycle = -1;
    EXPECT_EQ(VyrCtrRead1Chan1SampFreq(meter, 2.0, &frequency, &dutyCycle, errorOut), 0) << oxkrtTest::text(errorOut);
    return frequency;
  };
  EXPECT_NEAR(measured(), 1000.0, 10.0);

  int32_t written = -1;
  ASSERT_EQ(VyrWrite1Chan1SampCtrFreq(generator, 1.0, 0, 250.0, 0.5, &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the period under way
  EXPECT_NEAR(measured(), 250.0, 2.5);

  // Refused: a negative frequency and one beyond what the channel was made
  // with; the text names the frequency, and 250 Hz goes on.
  for (const auto& [refused, named] : {std::pair{-5.0, "Value: -5\n"}, std::pair{2e7, "Value: 20000000\n"}}) {
    SCOPED_TRACE(named);
    LStrHandle text = str("");
    EXPECT_EQ(VyrWrite1Chan1SampCtrFreq(generator, 1.0, 0, refused, 0.5, &written, text), kErrorWriteValueOutOfRange);
    EXPECT_EQ(written, 0);
    EXPECT_NE(oxkrtTest::text(text).find(named), std::string::npos) << oxkrtTest::text(text);
  }
  EXPECT_NEAR(measured(), 250.0, 2.5);

  ASSERT_EQ(VyrControl(generator, 1, &errorText), 0) << oxkrtTest::text(errorText);
  ASSERT_EQ(VyrWrite1Chan1SampCtrFreq(generator, 1.0, 0, 400.0, 0.5, &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  ASSERT_EQ(VyrControl(generator, 0, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_NEAR(measured(), 400.0, 4.0);
  ASSERT_EQ(VyrControl(generator, 1, &errorText), 0) << oxkrtTest::text(errorText);
}

TEST_F(Counters, AFiniteCounterOutputIsDoneAfterItsPulses) {
  tTask* generator = counterTask("finitePulses", [&](RefnumCookie t, LStrHandle names) {
    return VyrCreateCOPulseChanFreq(nullptr, t, str("Dev1/ctr2"), str(""), kFrequencyUnitsHertz, kLevelLow, 0, 1000,
                                    0.5, names, errorOut);
  });
  ASSERT_NE(generator, nullptr);
  ASSERT_EQ(VyrCfgImplicitTiming(generator, kFinite, 100, &errorText), 0) << oxkrtTest::text(errorText);
  const auto started = tClock::now();
  ASSERT_EQ(VyrControl(generator, 0, &errorText), 0) << oxkrtTest::text(errorText);
  uint8_t done = 1;
  ASSERT_EQ(VyrIsTaskDone(generator, 0, &done, &errorText), 0);
  EXPECT_EQ(done, 0);
  ASSERT_EQ(VyrWaitUntilDone(generator, 5.0, &errorText), 0) << oxkrtTest::text(errorText);
  const double elapsed = std::chrono::duration<double>(tClock::now() - started).count();
  EXPECT_GE(elapsed, 0.095);
  EXPECT_LT(elapsed, 1.0);
  ASSERT_EQ(VyrIsTaskDone(generator, 0, &done, &errorText), 0);
  EXPECT_EQ(done, 1);
}

// Each shape of value read, against what the simulated counters measure.
TEST_F(Counters, EachFormReadsTheMeasuredValues) {
  // Edges of PFI3 counted at a 1 kHz sample clock, as u32 and as f64.
  tTask* edges = edgeTask("edges", "Dev1/ctr3", 5, 1000.0, 100);
  UHandle data = array();
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DU32(edges, 10, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4 + 10 * 4) << "u32 elements from offset 4";
  ASSERT_EQ(dim(data, 0), 10);
  for (uint64_t k = 0; k < 10; ++k) EXPECT_EQ(at<uint32_t>(data, 1, k), qzvyxTesting::expectedCounterCount(edges, 0, k));
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DF64_130(edges, 5, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 8 + 5 * 8);
  for (uint64_t k = 0; k < 5; ++k)
    EXPECT_EQ(at<double>(data, 1, k), double(qzvyxTesting::expectedCounterCount(edges, 0, 10 + k)));
  uint32_t count = 0;
  ASSERT_EQ(VyrCtrRead1Chan1SampU32(edges, 10.0, &count, errorOut), 0);
  EXPECT_EQ(count, qzvyxTesting::expectedCounterCount(edges, 0, 15));
  double value = 0;
  ASSERT_EQ(VyrCtrRead1Chan1SampF64(edges, 10.0, &value, errorOut), 0);
  EXPECT_EQ(value, double(qzvyxTesting::expectedCounterCount(edges, 0, 16)));
  VyrControl(edges, 1, &errorText);

  // Two frequency counters, [channel][sample] and one sample of each.
  tTask* two = frequencyTask("twoFrequencies", "Dev1/ctr0:1", 1000.0, 100);
  ASSERT_EQ(VyrCtrReadNChanNSamp2DF64(two, 6, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 2);
  ASSERT_EQ(dim(data, 1), 6);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint64_t s = 0; s < 6; ++s)
      EXPECT_EQ(at<double>(data, 2, c * 6 + s), qzvyxTesting::expectedCounterValue(two, c, s)) << c << " " << s;
  ASSERT_EQ(VyrCtrReadNChan1Samp1DF64(two, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 2);
  EXPECT_EQ(at<double>(data, 1, 1), qzvyxTesting::expectedCounterValue(two, 1, 6));
  VyrControl(two, 1, &errorText);

  // Two edge counters as u32, [channel][sample] sized with type code 3.
  tTask* counts = edgeTask("twoCounts", "Dev1/ctr2:3", 0, 1000.0, 100);
  ASSERT_EQ(VyrCtrReadNChanNSamp2DU32(counts, 5, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 8 + 2 * 5 * 4);
  ASSERT_EQ(dim(data, 0), 2);
  ASSERT_EQ(dim(data, 1), 5);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint64_t s = 0; s < 5; ++s)
      EXPECT_EQ(at<uint32_t>(data, 2, c * 5 + s), qzvyxTesting::expectedCounterCount(counts, c, s)) << c << " " << s;
  ASSERT_EQ(VyrCtrReadNChan1Samp1DU32(counts, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4 + 2 * 4);
  ASSERT_EQ(dim(data, 0), 2);
  EXPECT_EQ(at<uint32_t>(data, 1, 0), qzvyxTesting::expectedCounterCount(counts, 0, 5));
  EXPECT_EQ(at<uint32_t>(data, 1, 1), qzvyxTesting::expectedCounterCount(counts, 1, 5));
}

// The pulse pairs of each kind, one sample into two outputs in host order
// and many into an array of pairs laid out as the sample type.
TEST_F(Counters, PulseReadsDeliverTheirPairs) {
  tTask* frequency = pulseTask("pulseFrequency", "Dev1/ctr0", 0);
  const auto expectedFrequency =
      expectedPair<tCounterDutyCycleAndFrequencyF64>(frequency, 0, iScaler::kScaledCounterDutyCycleFrequencyF64);
  double first = 0, second = 0;
  ASSERT_EQ(VyrCtrRead1Chan1SampFreq(frequency, 10.0, &first, &second, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(first, expectedFrequency.frequency);
  EXPECT_EQ(second, expectedFrequency.dutyCycle);
  VyrControl(frequency, 1, &errorText);

  tTask* time = pulseTask("pulseTime", "Dev1/ctr1", 1);
  const auto expectedTime =
      expectedPair<tCounterHighAndLowTimesF64>(time, 0, iScaler::kScaledCounterHighLowTimesF64);
  ASSERT_EQ(VyrCtrRead1Chan1SampTime(time, 10.0, &first, &second, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(first, expectedTime.highTime);
  EXPECT_EQ(second, expectedTime.lowTime);
  UHandle data = array();
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DTime_110(time, 3, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 8 + 3 * 16);
  ASSERT_EQ(dim(data, 0), 3);
  EXPECT_EQ(at<double>(data, 1, 0), expectedTime.highTime);
  EXPECT_EQ(at<double>(data, 1, 1), expectedTime.lowTime);
  VyrControl(time, 1, &errorText);

  tTask* ticks = pulseTask("pulseTicks", "Dev1/ctr2", 2);
  const auto expectedTicks =
      expectedPair<tCounterHighAndLowTicks<uint32_t>>(ticks, 0, iScaler::kScaledCounterHighLowTicksU32);
  uint32_t high = 0, low = 0;
  ASSERT_EQ(VyrCtrRead1Chan1SampTicks(ticks, 10.0, &high, &low, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(high, expectedTicks.highTicks);
  EXPECT_EQ(low, expectedTicks.lowTicks);
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DTicks(ticks, 2, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4 + 2 * 8) << "tick pairs from offset 4";
  ASSERT_EQ(dim(data, 0), 2);
  EXPECT_EQ(at<uint32_t>(data, 1, 0), expectedTicks.highTicks);
  EXPECT_EQ(at<uint32_t>(data, 1, 1), expectedTicks.lowTicks);
  EXPECT_EQ(at<uint32_t>(data, 1, 3), expectedTicks.lowTicks);
}

// Every counter read asks the reader for the counter class, 3.
TEST_F(Counters, EveryReadAsksForTheCounterClass) {
  tTask* edges = edgeTask("classEdges", "Dev1/ctr0", 0, 1000.0, 1000);
  tTask* pulses = pulseTask("classPulses", "Dev1/ctr1", 2);
  UHandle data = array();
  double f = 0, g = 0;
  uint32_t u = 0, v = 0;
  qzvyxTesting::clearCallLog();
  const int32_t codes[] = {
      VyrCtrRead1Chan1SampF64(edges, 10.0, &f, errorOut),
      VyrCtrRead1Chan1SampU32(edges, 10.0, &u, errorOut),
      VyrCtrRead1ChanNSamp1DF64_130(edges, 2, 10.0, 0, data, errorOut),
      VyrCtrRead1ChanNSamp1DF64(edges, 2, 10.0, data, errorOut),
      VyrCtrRead1ChanNSamp1DU32_130(edges, 2, 10.0, 0, data, errorOut),
      VyrCtrRead1ChanNSamp1DU32(edges, 2, 10.0, data, errorOut),
      VyrCtrReadNChan1Samp1DU32(edges, 10.0, data, errorOut),
      VyrCtrReadNChan1Samp1DF64(edges, 10.0, data, errorOut),
      VyrCtrReadNChanNSamp2DU32(edges, 2, 10.0, data, errorOut),
      VyrCtrReadNChanNSamp2DF64(edges, 2, 10.0, data, errorOut),
      VyrCtrRead1Chan1SampTicks(pulses, 10.0, &u, &v, errorOut),
      VyrCtrRead1ChanNSamp1DTicks(pulses, 2, 10.0, 0, data, errorOut),
      VyrCtrRead1ChanNSamp1DTicks_110(pulses, 2, 10.0, data, errorOut),
  };
  for (int32_t code : codes) EXPECT_EQ(code, 0) << oxkrtTest::text(errorOut);
  const auto reads = qzvyxTesting::callsTo("iTaskReader::read");
  ASSERT_EQ(reads.size(), std::size(codes));
  for (const auto& read : reads) EXPECT_EQ(read["sampleClass"], "3");
  (void)g;
}

// -1 reads what is available, 0 nothing; the host's abort procedure is
// registered only around a read of 2 or more samples.
TEST_F(Counters, TheSampleCountAndTheAbortRegistration) {
  tTask* edges = edgeTask("sampleCounts", "Dev1/ctr0", 0, 1000.0, 20);
  UHandle data = array(7);
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DU32(edges, 0, 10.0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 0);
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DU32(edges, 1, 10.0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 1);
  EXPECT_TRUE(oxkrtTesting::cleanupCalls().empty());
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DU32(edges, 2, 10.0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 2);
  const auto calls = oxkrtTesting::cleanupCalls();
  ASSERT_EQ(calls.size(), 2u) << "registered and cleared";
  EXPECT_EQ(calls[0].argument, reinterpret_cast<uintptr_t>(edges));
  EXPECT_EQ(calls[1].procedure, nullptr);
  // A finite task: -1 reads the 17 samples still to come.
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DF64(edges, -1, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(dim(data, 0), 17);
  EXPECT_EQ(at<double>(data, 1, 16), double(qzvyxTesting::expectedCounterCount(edges, 0, 19)));
  tTask* ticks = pulseTask("belowAll", "Dev1/ctr1", 2);
  EXPECT_EQ(VyrCtrRead1ChanNSamp1DTicks(ticks, -2, 10.0, 0, data, errorOut), kErrorSampleCountBelowAll);
  EXPECT_EQ(dim(data, 0), 0);
  // Pairs are sized as twice their count, formed in 64 bits: 2^30 pairs are
  // 2^31 values, more than a host array holds, refused before any read.
  const int64_t sizeBefore = oxkrtTesting::handleSize(data);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrCtrRead1ChanNSamp1DTicks(ticks, 0x40000000, 10.0, 0, data, errorOut), kErrorOutOfMemory);
  EXPECT_EQ(oxkrtTesting::handleSize(data), sizeBefore);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
}

// The caller's memory is written only where the caller gave room: a null
// scalar is refused before the reader could write through it, a one-channel
// read of two counters is the reader's refusal, a pulse read with one null
// output writes neither.
TEST_F(Counters, ReadsNeverWriteWhereTheCallerGaveNoRoom) {
  tTask* edges = edgeTask("nullScalar", "Dev1/ctr0", 0, 1000.0, 100);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrCtrRead1Chan1SampF64(edges, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(VyrCtrRead1Chan1SampU32(edges, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
  VyrControl(edges, 1, &errorText);

  tTask* two = edgeTask("twoCounters", "Dev1/ctr1:2", 0, 1000.0, 100);
  uint32_t count = 77;
  EXPECT_EQ(VyrCtrRead1Chan1SampU32(two, 10.0, &count, errorOut), kErrorReadDoesNotFit);
  EXPECT_EQ(count, 77u);
  UHandle data = array(7);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrCtrRead1ChanNSamp1DU32_130(two, 4, 10.0, 0, data, errorOut), kErrorReadDoesNotFit);
  EXPECT_EQ(dim(data, 0), 0);
  const auto reads = qzvyxTesting::callsTo("iTaskReader::read");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0]["samplesPerChannelRead"], "0") << "refused before anything was written";
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  VyrControl(two, 1, &errorText);

  tTask* pulses = pulseTask("oneNull", "Dev1/ctr3", 0);
  double frequency = 7;
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrCtrRead1Chan1SampFreq(pulses, 10.0, &frequency, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(frequency, 7);
  double dutyCycle = 7;
  EXPECT_EQ(VyrCtrRead1Chan1SampFreq(pulses, 10.0, nullptr, &dutyCycle, errorOut), kErrorNullOutput);
  EXPECT_EQ(dutyCycle, 7);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty()) << "no sample taken and lost";
}

// A negative incoming status empties the output and returns 0 with nothing
// read; the forms without one read as usual.
TEST_F(Counters, AnIncomingErrorEmptiesTheOutput) {
  tTask* pulses = pulseTask("incoming", "Dev1/ctr0", 1);
  tTask* edges = edgeTask("incomingEdges", "Dev1/ctr1", 0, 1000.0, 100);
  qzvyxTesting::clearCallLog();
  UHandle data = array(7);
  EXPECT_EQ(VyrCtrRead1ChanNSamp1DTime(pulses, 3, 10.0, -1, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 0);
  data = array(7);
  EXPECT_EQ(VyrCtrRead1ChanNSamp1DF64_130(edges, 3, 10.0, -5, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
  EXPECT_EQ(VyrCtrRead1ChanNSamp1DU32_130(edges, 3, 10.0, 1, data, errorOut), 0) << "a warning reads";
  EXPECT_EQ(dim(data, 0), 3);
}

}  // namespace
// A read that fails before any sample keeps the array as it sized it: its
// dimensions 0, its block that of the request.
TEST_F(Counters, AFailedNChannelReadKeepsTheArrayAsSized) {
  tTask* counts = edgeTask("failedNChannel", "Dev1/ctr2:3", 0, 1.0, 100);
  UHandle data = array(7);
  EXPECT_EQ(VyrCtrReadNChan1Samp1DU32(counts, 0.0, data, errorOut), kErrorReadTimedOut);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4 + 2 * 4);
  EXPECT_EQ(VyrCtrReadNChanNSamp2DU32(counts, 5, 0.0, data, errorOut), kErrorReadTimedOut);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(dim(data, 1), 0);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 8 + 2 * 5 * 4);
}

}  // namespace readTest
