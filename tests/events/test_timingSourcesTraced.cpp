// The timing-source exports with the tracing tool present: the names they
// are traced under (the older Signal forms as their newer ones) and their
// parameters and returns in order with their types.
#include "timingSourceTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace timingSourceTest;

// Layers the tracing fixture over TimingSourceTest, so the leftover-source check in that class's
// TearDown still applies to these tests.
class TracedTimingSources : public tracingTests::tTraced<TimingSourceTest> {
 protected:
  std::string params(const std::string& function) { return tracingTests::shape(single(function).params); }
  std::string returns(const std::string& function) { return tracingTests::shape(single(function).results); }
};

TEST_F(TracedTimingSources, EachExportTracesUnderItsNameWithItsParametersAndReturns) {
  // The tail that the return lists checked here share: the error text, then the function's own
  // return as an entry without a name.
  const std::string error = "extendedErrorInfoForPeekr:79,:23";
  RefnumCookie first = 0, second = 0, third = 0;
  // Only this task's pointer is kept, because the configure call below takes a task pointer while
  // the creating calls go by refnum.
  tTask* task = clockedTask("tracedOld", first);
  clockedTask("tracedOlder", second);
  clockedTask("tracedFromTask", third);
  constexpr int32_t kClock = nQZVYXA100::kSignalSampleClock;
  ASSERT_EQ(VyrCreateTimingSourceSignal(first, kClock, text("a"), 0, &errorText), 0);
  // This form adds the sleep time, 0.5 here, which is why it must trace as _160 with sleepTime
  // third, while the plain form traces as _150 without it.
  ASSERT_EQ(VyrCreateTimingSourceSignal_140(second, kClock, 0.5, text("b"), 0, &errorText), 0);
  ASSERT_EQ(VyrCreateTimingSourceSignalFromTask(nullptr, third, kClock, text("c"), text(), &errorText), 0);
  ASSERT_EQ(VyrConfigureTimingSourceDigitalEdgeUsingCounter(task, text("d"), kClock, 2, &errorText), 0);
  // An older form must leave no call under its own name, or one call would show up twice in the
  // trace.
  EXPECT_TRUE(callsOf("VyrCreateTimingSourceSignal").empty());
  EXPECT_TRUE(callsOf("VyrCreateTimingSourceSignal_140").empty());
  EXPECT_EQ(params("VyrCreateTimingSourceSignal_150"), "taskName:79,signal:103,timingSourceName:79,autoCleanup:21");
  EXPECT_EQ(params("VyrCreateTimingSourceSignal_160"),
            "taskName:79,signal:103,sleepTime:19,timingSourceName:79,autoCleanup:21");
  EXPECT_EQ(returns("VyrCreateTimingSourceSignal_150"), error);
  EXPECT_EQ(params("VyrCreateTimingSourceSignalFromTask"), "taskName:79,signal:103,timingSourceName:79");
  // The empty handle passed after the name is an output, so it appears here and not among the
  // parameters.
  EXPECT_EQ(returns("VyrCreateTimingSourceSignalFromTask"), "timingSourceOut:79," + error);
  EXPECT_EQ(params("VyrConfigureTimingSourceDigitalEdgeUsingCounter"),
            "taskName:79,timingSourceName:79,signal:103,edgeCount:1");

  RefnumCookie own = oxkrtTesting::newRefnum("tracedEdges");
  ASSERT_EQ(VyrCreateTimingSourceDigitalEdgeUsingCounter(nullptr, own, text("Dev1/ctr0"), text("/Dev1/PFI0"),
                                                         nQZVYXA100::kEdgeRising, 4, text("e"), text(), &errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(params("VyrCreateTimingSourceDigitalEdgeUsingCounter"),
            "taskName:79,lstrCounter:79,lstrSource:79,edge:103,edgeCount:1,timingSourceName:79");
  EXPECT_EQ(returns("VyrCreateTimingSourceDigitalEdgeUsingCounter"), "timingSourceOut:79," + error);
  // TearDown expects no live sources before it does its own reset, so the ones created here have
  // to be dropped first.
  oxkalarmsTesting::reset();
}

}  // namespace
