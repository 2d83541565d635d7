// The waveform reads for a duration: the duration turned into samples per
// channel by the task's sample-clock rate, its special values and refusals,
// and the refusal of a task without a channel of the read's class first.
#include <cmath>
#include <limits>

#include "expectStatus.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "tracingFixture.h"
#include "waveformReadSupport.h"

namespace {

using namespace waveformTest;

using DurationReads = tracingTests::tTraced<WaveformReadTest>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The first case guards the rounding: 100 * 0.29 is 28.999999999999996 in doubles, so cutting it
// off would give 28 values where 29 are due. A true fraction is still dropped, as 1000 * 0.0015 =
// 1.5 reads 1 value, and 0.9 of a sample is refused rather than read as nothing.
TEST_F(DurationReads, ADurationReadsTheSamplesItHoldsAtTheRate) {
  const struct {
    const char* what;
    double rate;  // 0: timed on demand
    double seconds;
    int32_t expected;
    // Values in the waveform after the call; a refused read must leave it with none.
    size_t values;
    uint32_t line = 0;  // of source "read", where an error is raised
  } cases[] = {
      {"a product a hair below 29", 100.0, 0.29, 0, 29},
      {"one and a half samples", 1000.0, 0.0015, 0, 1},
      {"less than a sample", 1000.0, 0.0009, kErrorDurationNoWholeSample, 0, 131},
      {"nothing, without the timing", 0.0, 0.0, 0, 0},
      {"nearly nothing, without the timing", 0.0, 1e-8, 0, 0},
      {"nearly -1: all available", 1000.0, -1.00000005, 0, 40},
      {"negative", 1000.0, -0.5, kErrorDurationNegative, 0, 95},
      {"on demand", 0.0, 0.5, kErrorDurationNeedsSampleClock, 0, 107},
      {"not a number", 1000.0, kNaN, kErrorSampleCountBelowAll, 0, 160},
      {"forever", 1000.0, kInfinity, kErrorDurationTooManySamples, 0, 124},
      {"minus forever", 1000.0, -kInfinity, kErrorDurationNegative, 0, 95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tTask* task = voltageTask("Dev1/ai0");
    // A rate of 0 leaves the task unstarted and without a sample clock: durations of 0 and 1e-8
    // still succeed there, while 0.5 needs a rate and is refused.
    if (c.rate > 0) start(task, 40, c.rate);
    void* waveform = this->waveform();
    tool->clear();
    EXPECT_STATUS(c.expected, VyrRead1ChanNSampWfmDuration(task, c.seconds, 5.0, waveform, errorText), errorText);
    EXPECT_EQ(contentOf(waveform).values.size(), c.values);
    // The line tells apart which check raised the error, so these numbers must follow any edit
    // that moves the checks in that source.
    if (c.expected < 0) {
      const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
      EXPECT_EQ(reported.file, "read");
      EXPECT_EQ(reported.line, c.line);
    }
    const qzpeekrTesting::tCall call = single("VyrRead1ChanNSampWfmDuration");
    EXPECT_EQ(tracingTests::shape(call.params), "taskName:79,duration:19,timeout:19");
    // The bytes are compared, not the doubles, because the NaN case would never compare equal to
    // itself.
    EXPECT_EQ(call.params[1].bytes, tracingTests::bytesOf(&c.seconds, 1));
    expectNothingTaken(waveform);
    VyrControl(task, nQZMSAI100::kActionStop, nullptr);  // the device for the next case
  }
}

TEST_F(DurationReads, EveryFormReadsItsClassAndRefusesATaskWithoutAChannelOfItFirst) {
  using tDurationExport = int32_t (*)(VyrTaskHandle, double, double, void*, LStrHandle);
  const struct {
    tDurationExport read;
    bool digital, array;
    uint32_t noChannelLine;  // of source "oxkread"
  } forms[] = {
      {VyrRead1ChanNSampWfmDuration, false, false, 5748},
      {VyrReadNChanNSamp1DWfmDuration, false, true, 5708},
      {VyrRead1ChanNSampDigWfmDuration, true, false, 5834},
      {VyrReadNChanNSamp1DDigWfmDuration, true, true, 5791},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.digital ? "digital" : "analog");
    // Only the two flags matter here: they choose the kind of object to build and how its
    // waveforms are listed.
    const tReadForm form{"", nullptr, f.digital, f.array};
    tTask* task = f.digital ? digitalTask("Dev1/port0/line0") : voltageTask("Dev1/ai0");
    start(task, 10);
    void* object = objectFor(form);
    ASSERT_EQ(f.read(task, 0.003, 5.0, object, errorText), 0) << oxkrtTest::text(errorText);
    for (iHostWaveform* w : waveformsOf(form, object))
      EXPECT_EQ(f.digital ? contentOf(w).samples : contentOf(w).values.size(), 3u);
    // A task of the other class: refused before the (negative) duration is looked at.
    tTask* other = f.digital ? voltageTask("Dev1/ai1") : digitalTask("Dev1/port1/line0");
    // The duration of -0.5 would be an error of its own, so getting the channel error shows which
    // check comes first.
    EXPECT_STATUS(kErrorReadNoChannelOfClass, f.read(other, -0.5, 5.0, object, errorText), errorText);
    const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
    EXPECT_EQ(reported.file, "oxkread");
    EXPECT_EQ(reported.line, f.noChannelLine);
    expectNothingTaken(object);
    VyrControl(task, nQZMSAI100::kActionStop, nullptr);
  }
}

// The conversion is called directly, so the limit is tested without reading two thousand million
// samples.
TEST_F(DurationReads, TheConversionHoldsTheLargestCountAndRefusesTheNext) {
  tTask* task = voltageTask("Dev1/ai0");
  ASSERT_EQ(sampleClock(task, kFinite, 10, 1000.0), 0);
  // 7 is a marker: a value neither conversion can produce, which shows whether the count was
  // written.
  int32_t count = 7;
  nQZMDBG100::tStatus2 status;
  // At 1000 samples per second this is 2147483647 samples, the largest int32_t.
  nQZOXKAI100::durationToSampleCount(task, 2147483.647, &count, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(count, 2147483647);
  count = 7;
  // One millisecond more makes 2147483648 samples, one past what the count can hold.
  nQZOXKAI100::durationToSampleCount(task, 2147483.648, &count, status);
  EXPECT_EQ(status.getCode(), kErrorDurationTooManySamples);
  EXPECT_EQ(count, 7) << "the count is not written";
}

}  // namespace
