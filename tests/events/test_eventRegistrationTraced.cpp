// The event exports with the tracing tool present: the event's label, the
// parameter count, and the caller's error text as it was before the call.
#include "eventTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace eventTest;

// The event fixture is passed to the tracing one as its base, so registerEvent and errorText work
// here as in the untraced tests.
class TracedEvents : public tracingTests::tTraced<EventTest> {};

TEST_F(TracedEvents, TheLabelAndCountAreTracedAndTheTextOnlyAsItCameIn) {
  tTask* task = create("tracedEvents");
  // Drops what creating the task has traced, leaving only the calls made below.
  tool->clear();
  ASSERT_EQ(registerEvent(task, kDone, 0), 0);
  ASSERT_EQ(registerEvent(task, 12582, 0), 0);
  EXPECT_EQ(registerEvent(task, kDone, 0), kErrorEventAlreadyRegistered);
  // The three calls come back in order: a success, a type outside the table and a duplicate. Only
  // the duplicate writes an error text, so it alone can show that the traced text is the one from
  // before the call.
  const auto calls = callsOf("VyrRegisterEvent");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(tracingTests::shape(calls[0].params), "taskName:79,event:79,nParams:3");
  EXPECT_EQ(calls[0].params[1].bytes, "DoneStatus");
  EXPECT_EQ(calls[1].params[1].bytes, "") << "a type outside the table has no label";
  ASSERT_EQ(calls[2].results.size(), 2u);
  EXPECT_EQ(calls[2].results[0].name, "extendedErrorInfo");
  EXPECT_EQ(calls[2].results[0].bytes, "") << "the text is written after the returns are traced";
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());

  ASSERT_EQ(VyrUnregisterEvent(task, kDone), 0);
  const auto unregistration = single("VyrUnregisterEvent");
  EXPECT_EQ(tracingTests::shape(unregistration.params), "taskName:79,event:79");
  EXPECT_EQ(unregistration.params[1].bytes, "DoneStatus");
  // VyrUnregisterEvent takes no error text argument, so there is no extendedErrorInfo to trace.
  ASSERT_EQ(unregistration.results.size(), 1u) << "the status alone";
  EXPECT_TRUE(unregistration.results[0].functionReturn);
}

}  // namespace
