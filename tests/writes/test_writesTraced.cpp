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
