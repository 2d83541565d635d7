// The simulated signals follow time: a run sampled faster shows the same
// signal sampled more finely, for analog inputs and digital lines alike, and
// samples on demand are 1 ms apart.
#include <cmath>

#include "readerTesting.h"

using namespace readerTesting;
using qzvyxTesting::expectedLineStates;
using qzvyxTesting::expectedScaledValue;

namespace {

class SignalInTime : public ReaderTest {
 protected:
  // Gives the task a finite sample clock.
  static void clock(tTask* task, double rate, uint64_t samples) {
    tStatus2 status;
    MAPICfgSampClkTiming(task, u"", rate, kEdgeRising, kAcquisitionFinite, samples, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
  }
};

TEST_F(SignalInTime, AFasterRunReadsTheSameAnalogSignalMoreFinely) {
  tTask* task = clockedTask(u"Dev1/ai0:3", 1000, 10);
  std::vector<double> slow, fast;
  uint64_t read = 0;
  ASSERT_EQ(readF64(task, 10, slow, read), 0);
  ASSERT_EQ(read, 10u);
  clock(task, 100000, 1000);
  ASSERT_EQ(readF64(task, 1000, fast, read), 0);
  ASSERT_EQ(read, 1000u);
  for (size_t c = 0; c < 4; ++c) {
    // The first samples of the two runs are those of one signal, 1 ms and
    // 10 us apart: every hundredth fast one is a slow one.
    EXPECT_NE(fast[4 + c], slow[4 + c]) << c;
    for (size_t k = 0; k < 10; ++k) EXPECT_NEAR(fast[(100 * k) * 4 + c], slow[k * 4 + c], 1e-9) << c << " " << k;
  }
}

TEST_F(SignalInTime, EachAnalogInputIsASineOfItsOwnFrequencyInHertz) {
  // ai<n>: 1 + n Hz, so its period is 1 / (1 + n) s, whatever the rate.
  tTask* task = clockedTask(u"Dev1/ai0:3", 12000, 100000);
  for (uint32_t n = 0; n < 4; ++n) {
    const uint64_t period = 12000 / (1 + n);
    for (uint64_t k : {0u, 7u, 1234u}) {
      EXPECT_NEAR(expectedScaledValue(task, n, k + period), expectedScaledValue(task, n, k), 1e-9) << n << " " << k;
      EXPECT_NEAR(expectedScaledValue(task, n, k + period / 2), -expectedScaledValue(task, n, k), 1e-9)
          << "half a period later, the other sign: " << n << " " << k;
    }
  }
}

TEST_F(SignalInTime, LinesCountMillisecondsWhateverTheRate) {
  tTask* lines = clockedTask(u"Dev1/port0/line0:2", 1000, 100);
  std::vector<std::vector<uint8_t>> slow;
  for (uint64_t k = 0; k < 40; ++k) slow.push_back(expectedLineStates(lines, 0, k));
  EXPECT_NE(slow[0], slow[1]) << "line 0 changes every millisecond";
  EXPECT_EQ(slow[0], slow[8]) << "the three lines count to 8";
  clock(lines, 10000, 1000);
  for (uint64_t k = 0; k < 40; ++k) {
    EXPECT_EQ(expectedLineStates(lines, 0, 10 * k), slow[k]) << k;
    EXPECT_EQ(expectedLineStates(lines, 0, 10 * k + 9), slow[k]) << "the same millisecond " << k;
  }
}

TEST_F(SignalInTime, SamplesOnDemandAreAMillisecondApart) {
  tTask* onDemand = makeTask(u"Dev1/ai1");
  tTask* clocked = clockedTask(u"Dev1/ai1", 1000, 100);
  for (uint64_t k : {0u, 1u, 50u, 99u}) EXPECT_EQ(expectedScaledValue(onDemand, 0, k), expectedScaledValue(clocked, 0, k));
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(onDemand, 3, data, read), 0);
  for (uint64_t k = 0; k < 3; ++k) EXPECT_EQ(data[k], expectedScaledValue(clocked, 0, k)) << k;
}

}  // namespace
