// The task exports with the tracing tool present: traced names and the
// parameters in their order and types, untraced exports, and an abort that
// gets through a blocked wait also while it is traced.
#include <chrono>
#include <thread>

#include "taskTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace taskTest;

class TracedTasks : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    tool = &tracingTests::toolOfVersion(3, 0);
    tool->clear();
  }
  void TearDown() override {
    tool->setMode(1);
    TaskTest::TearDown();
  }
  // name:type of each parameter of the only call of `function`.
  std::string params(const std::string& function) {
    std::string out;
    int found = 0;
    for (const auto& call : tool->calls())
      if (call.function == function) {
        ++found;
        for (const auto& p : call.params) out += (out.empty() ? "" : ",") + p.name + ":" + std::to_string(p.typeCode);
      }
    return found == 1 ? out : "calls: " + std::to_string(found);
  }
  qzpeekrTesting::tTool* tool = nullptr;
};

TEST_F(TracedTasks, CreationAndTimingTraceTheirParametersInOrder) {
  tTask* task = create("traced");
  EXPECT_EQ(params("VyrCreateTask110"),
            "refObjPtr:15,newTaskName:79,taskToCopy:79,autoCleanup:21,channelList:79");
  ASSERT_EQ(sampleClock(task, kFinite, 10), 0);
  EXPECT_EQ(params("VyrCfgSampClkTiming"),
            "taskName:79,source:79,rate:19,activeEdge:3,sampleMode:3,samplesPerChannel:95");
  EXPECT_EQ(VyrControl1620(task, 1, -1, &errorText), 0);
  EXPECT_EQ(params("VyrControl"), "taskName:79,controlMode:79,incomingStatus:3");
  for (const auto& call : tool->calls()) {
    if (call.function == "VyrControl") {
      EXPECT_EQ(call.params[1].bytes, "Stop");
    }
  }
}

TEST_F(TracedTasks, AStopBeforeAllSamplesTracesItsWarningText) {
  tTask* task = create("tracedEarly");
  ASSERT_EQ(sampleClock(task, kFinite, 100000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  tool->clear();
  ASSERT_EQ(VyrControl(task, 1, &errorText), kWarningStoppedBeforeDone);
  auto calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].results.size(), 2u);
  EXPECT_EQ(calls[0].results[0].name, "extendedErrorInfoForPeekr");
  EXPECT_EQ(calls[0].results[0].bytes, oxkrtTest::text(errorText));
  EXPECT_NE(calls[0].results[0].bytes.find("tracedEarly"), std::string::npos);
}

TEST_F(TracedTasks, TheOlderHostContextCreatorTracesAsTheNewer) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("older130");
  LStrHandle name = oxkrtTest::hostString("older130");
  EXPECT_EQ(VyrCreateTask130(nullptr, refnum, name, nullptr, 0, nullptr, &errorText), 0);
  EXPECT_EQ(params("VyrCreateTask140"), "taskRefObjPtr:15,newTaskName:79,taskToCopy:79,autoCleanup:21,channelList:79");
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  oxkrtTest::dispose(name);
}

TEST_F(TracedTasks, TheDummyCreatorsAreNotTraced) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("dummy");
  LStrHandle name = oxkrtTest::hostString("dummy");
  EXPECT_EQ(VyrCreateDummyTask(nullptr, refnum, name, nullptr, 1, nullptr, &errorText), 0);
  EXPECT_TRUE(tool->calls().empty());
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  oxkrtTest::dispose(name);
}

TEST_F(TracedTasks, ATracedAbortGetsThroughWhileAWaitHoldsTheLock) {
  tTask* task = create("tracedHeld");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  int32_t waitCode = 0;
  std::thread waiter([&] { waitCode = VyrWaitUntilDone(task, 20.0, nullptr); });
  for (int i = 0; i < 1000 && qzvyxTesting::callsTo("MAPIWaitUntilDone").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VyrAbort(task, 6, &errorText), 0);
  waiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the abort waited for the wait";
  EXPECT_EQ(waitCode, kErrorTaskAborted);
  EXPECT_EQ(params("VyrAbort"), "taskName:79,controlMode:79");
}

}  // namespace
