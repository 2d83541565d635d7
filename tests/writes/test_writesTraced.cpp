// The write exports with the tracing tool present: the parameters with at
// most 8 data elements, and the returns under the lock.
#include "tracingFixture.h"
#include "writeTestSupport.h"

namespace writeTest {
namespace {

using tracingTests::shape;
using TracedWrites = tracingTests::tTraced<WriteTest>;

TEST_F(TracedWrites, TheDataAreTracedByTheirFirstEightElements) {
  tTask* lines = create("tracedLines", "");
  tStatus2 status;
  nQZPAL100::tVector<nQZMSAI100::tWideString> names;
  nQZMSAI100::MAPICreateDOLineChan(lines, u"Dev1/port0/line0:2", u"", names, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(VyrWriteNChanNSamp2DU8Port(lines, 10.0, 1, hostArray<uint8_t>(3, 5, std::vector<uint8_t>(15, 1)),
                                       &written, errorOut), 0) << oxkrtTest::text(errorOut);
  qzpeekrTesting::tCall traced = single("VyrWriteNChanNSamp2DU8Port");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:21,data.size[0]:3,data.size[1]:3,data:10");
  EXPECT_EQ(shape(traced.results), "*numSamplesWritten:1,extendedErrorInfoForPeekr:79,:23");
  ASSERT_EQ(traced.params.size(), 6u);
  EXPECT_EQ(traced.params[5].size, 8);

  tTask* analog = create("tracedAnalog", "Dev1/ao0:1");
  tool->clear();
  ASSERT_EQ(VyrWriteNChanNSamp2DF64(analog, 10.0, 1, hostArray<double>(2, 3, {1, 2, 3, 4, 5, 6}), &written, errorOut),
            0) << oxkrtTest::text(errorOut);
  traced = single("VyrWriteNChanNSamp2DF64");
  ASSERT_EQ(traced.params.size(), 6u);
  EXPECT_EQ(traced.params[5].size, 6 * 8);

  // A null value pointer ends the parameters after "autoStart".
  tool->clear();
  EXPECT_EQ(VyrWrite1Chan1SampF64(analog, 10.0, 1, nullptr, &written, errorOut), kErrorNullOutput);
  traced = single("VyrWrite1Chan1SampF64");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:21");
  EXPECT_EQ(traced.results.back().success, 0);
}

}  // namespace
}  // namespace writeTest

namespace writeTest {
namespace {

// A raw write traces its parameters before the core and its returns after
// it: "autoStart" as a u8 in the unsigned exports and as a Boolean in the
// signed ones, the first 8 elements of the data, and the caller's own
// handle as the call leaves it.
TEST_F(TracedWrites, RawWritesTraceAroundTheirCore) {
  tTask* task = create("tracedRaw", "Dev1/ao0");  // 2 bytes a sample
  std::vector<uint16_t> values(20, 7);
  ASSERT_EQ(VyrWriteRawU16Array(task, 10.0, 1, hostArray<uint16_t>(20, 0, values, 1), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  qzpeekrTesting::tCall traced = single("VyrWriteRawU16Array");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:9,data.size:3,data:6");
  EXPECT_EQ(traced.params[3].bytes, std::string("\x14\0\0\0", 4));
  EXPECT_EQ(traced.params[4].size, 16);
  EXPECT_EQ(shape(traced.results), "*numSamplesWritten:1,extendedErrorInfo:79,:23");

  tTask* two = create("tracedRawTwo", "Dev1/ao0:1");  // 4 bytes a sample
  tool->clear();
  EXPECT_EQ(VyrWriteRawI16Array(two, 10.0, 1, hostArray<int16_t>(3, 0, {1, 2, 3}, 1), &written, errorOut),
            kErrorSampleCountMismatch);
  traced = single("VyrWriteRawI16Array");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:21,data.size:3,data:8");
  ASSERT_EQ(traced.results.size(), 3u);
  EXPECT_EQ(traced.results[1].bytes, oxkrtTest::text(errorOut)) << "the caller's text, written before the trace";
  EXPECT_NE(traced.results[1].bytes, "");
  EXPECT_EQ(traced.results[2].success, 0);
}

}  // namespace
}  // namespace writeTest

namespace writeTest {
namespace {

// A pulse is traced by its two values as the host passes them (frequency
// before duty cycle; ticks as 4-byte values of type 19); an array of pairs
// by its first 8 pairs.
TEST_F(TracedWrites, CounterWritesTraceTheirPulses) {
  RefnumCookie refnum = 0;
  tTask* freq = create("tracedFreq", "", 1, &refnum);
  ASSERT_EQ(VyrCreateCOPulseChanFreq(nullptr, refnum, str("Dev1/ctr0"), str(""), nQZVYXA100::kFrequencyUnitsHertz,
                                     nQZVYXA100::kLevelLow, 0.0, 500.0, 0.5, str(""), errorOut),
            0);
  tool->clear();
  ASSERT_EQ(VyrWrite1Chan1SampCtrFreq(freq, 10.0, 1, 1000.0, 0.25, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  qzpeekrTesting::tCall traced = single("VyrWrite1Chan1SampCtrFreq");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:21,frequency:19,dutyCycle:19");
  EXPECT_EQ(traced.params[3].bytes, tracingTests::bytesOf(std::vector<double>{1000.0}.data(), 1));

  tTask* ticks = create("tracedTicks", "", 1, &refnum);
  ASSERT_EQ(VyrCreateCOPulseChanTicks(nullptr, refnum, str("Dev1/ctr1"), str(""), str(""), nQZVYXA100::kLevelLow, 0,
                                      100, 100, str(""), errorOut),
            0);
  tool->clear();
  ASSERT_EQ(VyrWrite1Chan1SampCtrTicks(ticks, 10.0, 1, 30, 70, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  traced = single("VyrWrite1Chan1SampCtrTicks");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:21,highTicks:19,lowTicks:19");
  EXPECT_EQ(traced.params[3].elementSize, 4);
  EXPECT_EQ(traced.params[3].size, 4);

  ASSERT_EQ(VyrCfgImplicitTiming(ticks, kFinite, 10, &errorText), 0) << oxkrtTest::text(errorText);
  tool->clear();
  ASSERT_EQ(VyrWrite1ChanNSampCtrTicks(ticks, 10.0, 0, hostArray<uint32_t>(10, 0, std::vector<uint32_t>(20, 5), 1),
                                       &written, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 10);
  traced = single("VyrWrite1ChanNSampCtrTicks");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,autoStart:21,data.size:3,data:2");
  EXPECT_EQ(traced.params[4].size, 64);
  EXPECT_EQ(traced.params[4].elementSize, 4);
}

}  // namespace
}  // namespace writeTest
