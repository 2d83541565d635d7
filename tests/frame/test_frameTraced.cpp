// The export frame with the tracing tool present: the call's descriptors in
// order, the error text traced under the lock and then written for the
// caller, and the same results with tracing on and off.
#include <gtest/gtest.h>

#include <qzvyxfu_testing.h>

#include <qzoxkai_nr_mbcs.h>

#include "oxkrtTestSupport.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "tracingFixture.h"

namespace nQZOXKAI100 {
namespace {

using oxkrtTest::text;

struct tOutcome {
  int32_t code;
  std::string errorText;
};

class TracedFrame : public tracingTests::tTraced<oxkrtTest::HostTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    task = qzvyxTesting::createTask(u"tracedTask");
  }
  void TearDown() override {
    qzvyxTesting::destroyTask(task);
    SetOXKRTModule(0);
    tTraced::TearDown();
  }
  // An export with one argument and one output whose work raises `code`.
  tOutcome call(int32_t code) {
    LStrHandle errorText = nullptr;
    const double rate = 1000.0;
    int32_t output = 0;
    tOutcome outcome;
    outcome.code = runTaskExport(
        "VyrFrameTest", task, &errorText,
        [&](tTraceDescriptors& params) { params.scalar("rate", rate, kTraceF64); },
        [&](tStatus2& status) {
          output = 7;
          QZ_SET_STATUS(status, code);
        },
        [&](tTraceDescriptors& results) { results.scalar("*output", output, kTraceI32); });
    outcome.errorText = errorText ? text(errorText) : "<none>";
    if (errorText) oxkrtTest::dispose(errorText);
    return outcome;
  }
  nQZMSAI100::tTask* task = nullptr;
};

TEST_F(TracedFrame, DescriptorsFollowTheCallAndTheErrorTextIsTracedToo) {
  const tOutcome outcome = call(kErrorOutOfMemory);
  std::vector<qzpeekrTesting::tCall> calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  const qzpeekrTesting::tCall& c = calls[0];
  EXPECT_EQ(c.function, "VyrFrameTest");
  ASSERT_EQ(c.params.size(), 2u);
  EXPECT_EQ(c.params[0].name, "taskName");
  EXPECT_EQ(c.params[0].typeCode, 79);
  EXPECT_EQ(c.params[0].bytes, "tracedTask");
  EXPECT_EQ(c.params[1].name, "rate");
  EXPECT_EQ(c.params[1].typeCode, 19);
  EXPECT_EQ(c.paramsEnded, 2);
  ASSERT_EQ(c.results.size(), 3u);
  EXPECT_EQ(c.results[0].name, "*output");
  EXPECT_EQ(c.results[1].name, "extendedErrorInfoForPeekr");
  EXPECT_EQ(c.results[1].bytes, outcome.errorText);  // the same text the caller gets
  EXPECT_TRUE(c.results[2].functionReturn);
  EXPECT_EQ(c.results[2].success, 0);
  EXPECT_EQ(c.returnsEnded, 3);
}

TEST_F(TracedFrame, AWarningTracesAnEmptyErrorText) {
  EXPECT_EQ(call(kWarningStoppedBeforeDone).errorText, "<none>");
  std::vector<qzpeekrTesting::tCall> calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].results.size(), 3u);
  EXPECT_EQ(calls[0].results[1].size, 0);
  EXPECT_EQ(calls[0].results[2].success, 1);
}

TEST_F(TracedFrame, ResultsAreTheSameWithTracingOnAndOff) {
  const tOutcome traced = call(kErrorOutOfMemory);
  tool->setMode(0);
  const tOutcome untraced = call(kErrorOutOfMemory);
  EXPECT_EQ(traced.code, untraced.code);
  EXPECT_EQ(traced.errorText, untraced.errorText);
  EXPECT_EQ(tool->calls().size(), 1u);  // the second call was not traced
}

}  // namespace
}  // namespace nQZOXKAI100
