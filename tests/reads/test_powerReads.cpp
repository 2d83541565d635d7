// The power reads: the simulated pairs split into voltage and current
// outputs of every shape, the supply's current limit, the device codes, and
// what the outputs hold after a short, empty or refused read.
#include <cmath>

#include "expectStatus.h"
#include "powerReadSupport.h"
#include "tracingFixture.h"

namespace {

using namespace powerTest;

using PowerReads = tracingTests::tTraced<PowerReadTest>;

TEST_F(PowerReads, ThePairsAreSplitIntoVoltageAndCurrentByChannel) {
  tTask* task = supplyTask();
  start(task, 5);
  UHandle voltage = array(), current = array();
  tool->clear();
  ASSERT_EQ(VyrPowerReadNChanNSamp2DF64(task, 5, 5.0, voltage, current, errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(dims(voltage, 2), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(dims(current, 2), (std::vector<int32_t>{2, 5}));
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t k = 0; k < 5; ++k) {
      const auto pair = qzvyxTesting::expectedPowerPair(task, c, k);
      EXPECT_EQ(at<double>(voltage, 2, c * 5 + k), pair.voltage) << c << "," << k;
      EXPECT_EQ(at<double>(current, 2, c * 5 + k), pair.current) << c << "," << k;
      EXPECT_NEAR(pair.voltage, 5.0, 0.01);
      EXPECT_NEAR(pair.current, 0.5, 0.001) << "5 V into the 10 ohms of the load";
    }
  const qzpeekrTesting::tCall call = single("VyrPowerReadNChanNSamp2DF64");
  EXPECT_EQ(tracingTests::shape(call.params), "taskName:79,numSamples:3,timeout:19");
  EXPECT_EQ(tracingTests::shape(call.results),
            "voltage.size[0]:3,voltage.size[1]:3,voltage:20,current.size[0]:3,current.size[1]:3,current:20,"
            "extendedErrorInfoForPeekr:79,:23");
}

// A read of many pairs (both outputs together past 8 MB, rows of an odd
// length) and a short one: every pair lands in its channel's row, the last
// one too, and a short read's rows lie contiguous.
TEST_F(PowerReads, ALongReadSplitsEveryPairIntoItsRow) {
  tTask* task = supplyTask();
  constexpr int32_t kSamples = 300001;
  start(task, kSamples + 10, 1e6);
  UHandle voltage = array(), current = array();
  for (int32_t samples : {kSamples, 5}) {
    SCOPED_TRACE(samples);
    const uint64_t first = samples == kSamples ? 0 : kSamples;
    ASSERT_EQ(VyrPowerReadNChanNSamp2DF64(task, samples, 5.0, voltage, current, errorText), 0)
        << oxkrtTest::text(errorText);
    ASSERT_EQ(dims(voltage, 2), (std::vector<int32_t>{2, samples}));
    ASSERT_EQ(dims(current, 2), (std::vector<int32_t>{2, samples}));
    int32_t differing = 0;
    for (uint32_t c = 0; c < 2; ++c)
      for (uint64_t k = 0; k < uint64_t(samples); ++k) {
        const auto pair = qzvyxTesting::expectedPowerPair(task, c, first + k);
        const size_t i = c * size_t(samples) + k;
        if ((at<double>(voltage, 2, i) != pair.voltage || at<double>(current, 2, i) != pair.current) &&
            differing++ < 5)
          ADD_FAILURE() << "row " << c << ", sample " << k;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(PowerReads, EveryShapeReadsTheSamplesOfItsChannels) {
  // One sample of three calculated powers: {3, 1}, channel c's pair in row c.
  tTask* calculated = calculatedTask("Dev1/ai0:2", "Dev1/ai8:10");
  UHandle voltage = array(), current = array();
  ASSERT_EQ(VyrPowerReadNChanNSamp2DF64(calculated, 1, 5.0, voltage, current, errorText), 0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(dims(voltage, 2), (std::vector<int32_t>{3, 1}));
  for (uint32_t c = 0; c < 3; ++c) {
    const auto pair = qzvyxTesting::expectedPowerPair(calculated, c, 0);
    EXPECT_EQ(at<double>(voltage, 2, c), pair.voltage) << c;
    EXPECT_EQ(at<double>(current, 2, c), pair.current) << c;
  }
  VyrControl(calculated, nQZMSAI100::kActionStop, nullptr);

  // The device codes of both, and the 1-D forms, of the supply.
  tTask* supply = supplyTask();
  start(supply, 6);
  UHandle codesV = array(), codesI = array();
  ASSERT_EQ(VyrPowerReadNChanNSamp2DI16Unscaled(supply, 2, 5.0, codesV, codesI, errorText), 0);
  EXPECT_EQ(dims(codesI, 2), (std::vector<int32_t>{2, 2}));
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t k = 0; k < 2; ++k) {
      const auto codes = qzvyxTesting::expectedPowerCodes(supply, c, k);
      EXPECT_EQ(at<int16_t>(codesV, 2, c * 2 + k), codes.voltage);
      EXPECT_EQ(at<int16_t>(codesI, 2, c * 2 + k), codes.current);
    }
  EXPECT_EQ(at<int16_t>(codesV, 2, 0), int16_t(std::lround(5.0 / 6.0 * 32767))) << "5 V of the 6 V range";
  ASSERT_EQ(VyrPowerReadNChan1Samp1DF64(supply, 5.0, voltage, current, errorText), 0);
  EXPECT_EQ(dims(voltage, 1), std::vector<int32_t>{2});
  EXPECT_EQ(at<double>(current, 1, 1), qzvyxTesting::expectedPowerPair(supply, 1, 2).current);
  VyrControl(supply, nQZMSAI100::kActionStop, nullptr);

  tTask* one = supplyTask("Dev3/power0", 3.0, 2.0);
  start(one, 4);
  ASSERT_EQ(VyrPowerRead1ChanNSamp1DF64(one, 4, 5.0, voltage, current, errorText), 0);
  EXPECT_EQ(dims(voltage, 1), std::vector<int32_t>{4});
  EXPECT_EQ(at<double>(voltage, 1, 3), qzvyxTesting::expectedPowerPair(one, 0, 3).voltage);
  VyrControl(one, nQZMSAI100::kActionStop, nullptr);

  // Past its current limit the supply holds the current setpoint.
  ASSERT_TRUE(qzvyxTesting::setPowerLoad(u"Dev3/power0", 1.0));
  tTask* limited = supplyTask("Dev3/power0", 5.0, 1.0);
  double v = 0, i = 0;
  ASSERT_EQ(VyrPowerRead1Chan1SampF64(limited, 5.0, &v, &i, errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_NEAR(i, 1.0, 0.002) << "the current setpoint";
  EXPECT_NEAR(v, 1.0, 0.002) << "1 A across the 1 ohm load";
  VyrControl(limited, nQZMSAI100::kActionStop, nullptr);
  tTask* disabled = supplyTask("Dev3/power0", 5.0, 1.0, 0);
  ASSERT_EQ(VyrPowerRead1Chan1SampF64(disabled, 5.0, &v, &i, errorText), 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(i, 0.0);
}

TEST_F(PowerReads, TheOutputsShowWhatTheCallRead) {
  tTask* task = supplyTask();
  // Nothing asked for: the scaled outputs stay as they were passed, the
  // code outputs are {channels, 0}.
  UHandle voltage = array(), current = array();
  const std::vector<int32_t> passed = dims(voltage, 2);  // {0, 0}
  ASSERT_EQ(VyrPowerReadNChanNSamp2DF64(task, 0, 5.0, voltage, current, errorText), 0);
  EXPECT_EQ(dims(voltage, 2), passed);
  EXPECT_EQ(dims(current, 2), passed);
  UHandle codesV = array(), codesI = array();
  ASSERT_EQ(VyrPowerReadNChanNSamp2DI16Unscaled(task, 0, 5.0, codesV, codesI, errorText), 0);
  EXPECT_EQ(dims(codesI, 2), (std::vector<int32_t>{2, 0}));

  // A read that times out delivers the pairs it read, {channels, read}.
  start(task, 1000);
  EXPECT_STATUS(kErrorReadTimedOut, VyrPowerReadNChanNSamp2DF64(task, 1000, 0.05, voltage, current, errorText),
                errorText);
  const std::vector<int32_t> d = dims(voltage, 2);
  EXPECT_EQ(d[0], 2);
  EXPECT_GT(d[1], 0);
  EXPECT_LT(d[1], 1000);
  EXPECT_EQ(dims(current, 2), d);
  const uint32_t read = uint32_t(d[1]);
  for (uint32_t c = 0; c < 2; ++c)
    EXPECT_EQ(at<double>(current, 2, c * read + read - 1), qzvyxTesting::expectedPowerPair(task, c, read - 1).current)
        << "row " << c << " holds that channel's samples";

  // Refusals leave the outputs as they were.
  EXPECT_STATUS(kErrorSampleCountBelowAll, VyrPowerReadNChanNSamp2DF64(task, -2, 5.0, voltage, current, errorText),
                errorText);
  EXPECT_EQ(dims(voltage, 2), d);
  EXPECT_STATUS(kErrorOutOfMemory,
                VyrPowerReadNChanNSamp2DF64(task, 2147483647, 5.0, voltage, current, errorText), errorText)
      << "2 x (2^31 - 1) pairs cannot be one host array";
  EXPECT_EQ(dims(voltage, 2), d);
  double v = 7.0, i = 8.0;
  EXPECT_STATUS(kErrorNullOutput, VyrPowerRead1Chan1SampF64(task, 5.0, &v, nullptr, errorText), errorText);
  EXPECT_EQ(v, 7.0);
  VyrControl(task, nQZMSAI100::kActionStop, nullptr);
  tTask* empty = sessionOf(newTask(nullptr));
  EXPECT_STATUS(kErrorNoReaderOrWriter, VyrPowerRead1Chan1SampF64(empty, 5.0, &v, &i, errorText), errorText);
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(i, 8.0);
}

// The scalar read stores its pair only when the read ended without error: a
// read that delivered its sample and then failed leaves both outputs, one
// that ended in a warning stores them.
TEST_F(PowerReads, TheScalarReadStoresItsPairOnlyWithoutAnError) {
  tTask* task = supplyTask("Dev3/power0", 3.0, 2.0);
  double v = 7.0, i = 8.0;
  ASSERT_TRUE(qzvyxTesting::failAfterNextRead(task, kErrorReadTimedOut));
  EXPECT_STATUS(kErrorReadTimedOut, VyrPowerRead1Chan1SampF64(task, 5.0, &v, &i, errorText), errorText);
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(i, 8.0);
  ASSERT_TRUE(qzvyxTesting::failAfterNextRead(task, kWarningStoppedBeforeDone));
  EXPECT_EQ(VyrPowerRead1Chan1SampF64(task, 5.0, &v, &i, errorText), kWarningStoppedBeforeDone);
  EXPECT_NE(v, 7.0);
  EXPECT_NE(i, 8.0);
  EXPECT_GT(v, 0.0);
  EXPECT_GT(i, 0.0);
}

}  // namespace
