// The running-task and watchdog exports with the tracing tool present:
// traced names, parameters and returns, the arrays traced as far as the
// tool shows them, and the exports that are never traced.
#include <array>

#include "runningTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace runningTest;

// Turns a traced call into one comparable string: each descriptor appears as its name, a colon and
// its type number, joined by commas in traced order, so a missing, extra or reordered entry fails
// the comparison. Both helpers work on the call that single() finds for the function name.
class TracedRunning : public tracingTests::tTraced<RunningTest> {
 protected:
  std::string params(const std::string& function) { return tracingTests::shape(single(function).params); }
  // The results without the function's return.
  std::string returns(const std::string& function) {
    std::vector<qzpeekrTesting::tDescriptor> results = single(function).results;
    // The status is itself a descriptor among the results, so it is dropped from this copy. A call
    // that gives back nothing else yields an empty string here, while its result list still has
    // one entry.
    std::erase_if(results, [](const qzpeekrTesting::tDescriptor& d) { return d.functionReturn; });
    return tracingTests::shape(results);
  }
};

TEST_F(TracedRunning, TheTaskStateTracesThePointerAndTheStateItGot) {
  tTask* task = create("tracedState");
  uint32_t state = 0;
  ASSERT_EQ(VyrGetTaskState(task, &state), 0);
  EXPECT_EQ(params("VyrGetTaskState"), "taskName:79,state:15");
  const uint64_t pointer = reinterpret_cast<uint64_t>(&state);
  EXPECT_EQ(single("VyrGetTaskState").params[1].bytes, tracingTests::bytesOf(&pointer, 1)) << "the pointer's own value";
  EXPECT_EQ(returns("VyrGetTaskState"), "*state:3");
  // Drops the first call so that the lookups below concern the one with the null output.
  tool->clear();
  EXPECT_EQ(VyrGetTaskState(task, nullptr), kErrorNullOutput);
  EXPECT_EQ(returns("VyrGetTaskState"), "") << "only the status";
  EXPECT_EQ(single("VyrGetTaskState").results.size(), 1u);
}

TEST_F(TracedRunning, LoggingAndNewFilesTraceTheirArgumentsUnderTheirNames) {
  tTask* task = create("tracedLog");
  ASSERT_EQ(configureLogging(task, file("t.log"), kLogOnly), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(params("VyrConfigureLogging"), "taskName:79,filePath:79,loggingMode:103,groupName:79,operation:103");
  // The calls come back in the order they were made, so newFiles[0] is this one with its path and
  // newFiles[1] the plain form, which has no path to trace.
  ASSERT_EQ(VyrStartNewFile1620(task, str(file("u.log")), &errorText), 0) << oxkrtTest::text(errorText);
  ASSERT_EQ(VyrStartNewFile(task, &errorText), 0) << oxkrtTest::text(errorText);
  const auto newFiles = callsOf("VyrStartNewFile");
  ASSERT_EQ(newFiles.size(), 2u) << "the 1620 form traces under the older name";
  EXPECT_EQ(tracingTests::shape(newFiles[0].params), "taskName:79,filePath:79");
  EXPECT_EQ(tracingTests::shape(newFiles[1].params), "taskName:79");
}

TEST_F(TracedRunning, TheStateTestAndDebugExportsAreNeverTraced) {
  tTask* task = create("untraced");
  // The empty list at the end counts from here, so nothing the creation traced can disturb it. The
  // statuses of the calls below go unchecked, since a failing call must stay out of the trace too.
  tool->clear();
  uint32_t state = 0;
  VyrGetAttributeState(task, &state);
  VyrGetRuntimeState(task, &state);
  VyrCommitDebugSession(task, &errorText);
  VyrGetDebugTargets(nullptr, &errorText);
  VyrSyncTestLongWait(nullptr, nullptr, nullptr);
  EXPECT_TRUE(tool->calls().empty());
}

TEST_F(TracedRunning, TheWatchdogActionIsTracedAsItsLabel) {
  tTask* dog = watchdog("tracedDog", 1.0);
  tool->clear();
  EXPECT_EQ(VyrWatchdogControl(dog, 2, &errorText), kErrorWatchdogActionInvalid);
  const qzpeekrTesting::tCall action = single("VyrWatchdogControl");
  EXPECT_EQ(tracingTests::shape(action.params), "taskName:79,watchdogAction:79");
  EXPECT_EQ(action.params[1].size, 0) << "an empty label for action 2";
  EXPECT_EQ(VyrWatchdogControl1620(dog, 1, -1, &errorText), 0);
  const auto calls = callsOf("VyrWatchdogControl");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(tracingTests::shape(calls[1].params), "taskName:79,watchdogAction:79,incomingStatus:3");
  // Only the 15 characters of the label are compared, so bytes that may follow them do not matter.
  EXPECT_EQ(calls[1].params[1].bytes.substr(0, 15), "ClearExpiration");
}

TEST_F(TracedRunning, ExpirationArraysTraceTheirSizesAndAtMostTheirFirstElements) {
  tTask* dog = watchdog("tracedArrays", 1.0);
  tool->clear();
  // Seven names and ten numbers exceed what is traced, five names and eight numbers. Each .size is
  // a descriptor of its own, which gives 1 + (1 + 5) + (1 + 1) + (1 + 1) = 11 entries, with the
  // values at index 8 and the states at index 10.
  std::vector<std::string> seven;
  for (int i = 0; i < 7; ++i) seven.push_back("Dev1/port1/line" + std::to_string(i));
  LStrArrayHandle channels = names(seven);
  UHandle values = array(std::vector<double>(10, 1.0));
  UHandle states = array(std::vector<int32_t>(10, nQZVYXA100::kWatchdogAOVoltage));
  VyrCfgWatchdogAOExpirStates(dog, &channels, &values, &states, &errorText);
  const qzpeekrTesting::tCall call = single("VyrCfgWatchdogAOExpirStates");
  EXPECT_EQ(tracingTests::shape(call.params),
            "taskName:79,aoExpirChans.size:3,aoExpirChans[0]:79,aoExpirChans[1]:79,aoExpirChans[2]:79,"
            "aoExpirChans[3]:79,aoExpirChans[4]:79,aoExpirValues.size:3,aoExpirValues:20,aoExpirStates.size:3,"
            "aoExpirStates:4");
  ASSERT_EQ(call.params.size(), 11u);
  EXPECT_EQ(call.params[8].bytes.size(), 8 * sizeof(double)) << "the first 8 of 10 values";
  EXPECT_EQ(call.params[10].bytes.size(), 8 * sizeof(int32_t));

  tool->clear();
  // A null array pointer drops its .size entry as well as its elements; the channel entries before
  // it stay as they are.
  UHandle* absent = nullptr;
  VyrCfgWatchdogDOExpirStates(dog, &channels, absent, &errorText);
  EXPECT_EQ(params("VyrCfgWatchdogDOExpirStates"),
            "taskName:79,doExpirChans.size:3,doExpirChans[0]:79,doExpirChans[1]:79,doExpirChans[2]:79,"
            "doExpirChans[3]:79,doExpirChans[4]:79")
      << "an absent array traces nothing";
}

}  // namespace
