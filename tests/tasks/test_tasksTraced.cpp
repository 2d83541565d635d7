// The task exports with the tracing tool present: traced names and the
// parameters in their order and types, untraced exports, and an abort that
// gets through a blocked wait also while it is traced.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "taskTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace taskTest;

// Makes calls to the task exports while a recording tool is attached and compares what each call
// traced with the expected names, types and bytes. A test calls an export, single picks the one
// recorded call of that name, and shape turns its parameters or results into a "name:type" list
// for comparison. Since single expects one call per name, tests clear the tool before an export is
// traced again under the same name. The tests also share errorText, which the exports fill with
// their error text.
class TracedTasks : public tracingTests::tTraced<TaskTest> {
 protected:
  // name:type of each parameter of the only call of `function`.
  std::string params(const std::string& function) { return tracingTests::shape(single(function).params); }
  // name:type of each result of the only call of `function`.
  std::string returns(const std::string& function) { return tracingTests::shape(single(function).results); }
  // Keeps the host strings that the store test makes inline as call arguments, so that test can
  // dispose them together at its end.
  std::vector<LStrHandle> held_;
};

// Every creator and timing export of the tables: the name it is traced under,
// its parameters in order with their type codes, and its returns.
TEST_F(TracedTasks, EveryCreatorAndTimingExportTracesItsNameParametersAndReturns) {
  // The timing rows all act on this one task, while creator rows make their own. Its creation is
  // traced as well, but the first clear in the loop drops that.
  tTask* task = create("tracedTable", "Dev1/port0/line0:1");
  // Stands in for every name a row leaves out. A null handle keeps its place in the trace, so
  // taskToCopy:79 is expected even where nothing is copied.
  LStrHandle none = nullptr;
  // The traced name can differ from the export called: VyrCreateAssistantTask is traced as
  // VyrCreateTask. The returns leave out the function's own return code, which the loop appends.
  struct Case {
    const char* traced;
    std::string params;
    std::string returns;
    std::function<int32_t(RefnumCookie, LStrHandle)> call;
  };
  // Receives the task from the two creators that take no refnum; 0 means the row made none.
  uint64_t id = 0;
  const std::string error = "extendedErrorInfoForPeekr:79";
  // This list and inContext differ only in the name of the first parameter, refObjPtr against
  // taskRefObjPtr.
  const std::string created = "refObjPtr:15,newTaskName:79,taskToCopy:79,autoCleanup:21,channelList:79";
  const std::string inContext = "taskRefObjPtr:15,newTaskName:79,taskToCopy:79,autoCleanup:21,channelList:79";
  const std::string modeAndCount = "sampleMode:3,samplesPerChannel:95";
  // The lambdas capture by reference, so task, none, id and errorText must outlive the table. Four
  // rows expect the name VyrCreateTask, each with a different parameter list.
  const std::vector<Case> cases = {
      {"VyrCreateTask", "oxktask:79,taskToCopy:79,channels:79", "*taskID:1," + error,
       [&](RefnumCookie, LStrHandle n) { return VyrCreateTask(n, none, &id, none, &errorText); }},
      {"VyrCreateTask110", created, error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateTask110(r, n, none, 1, none, &errorText); }},
      {"VyrCreateTask120", created + ",remoteTarget:79", error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateTask120(r, n, none, 1, none, none, &errorText); }},
      {"VyrCreateTask140", inContext, error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateTask140(nullptr, r, n, none, 0, none, &errorText); }},
      {"VyrCreateSwitchScanlist", "taskName:79,oxkScanlist:79", "*deviceTaskID:1," + error,
       [&](RefnumCookie, LStrHandle n) { return VyrCreateSwitchScanlist(n, none, &id, &errorText); }},
      {"VyrCreateSwitchScanlist110", "taskRefObjPtr:15,taskName:79,oxkScanlist:79,autoCleanup:21", error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateSwitchScanlist110(r, n, none, 1, &errorText); }},
      {"VyrCreateWatchdogTimerTask", "taskRefObjPtr:15,taskName:79,device:79,autoCleanup:21", error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateWatchdogTimerTask(r, n, none, 1, &errorText); }},
      {"VyrCreateWatchdogTimerTask", "taskRefObjPtr:15,taskName:79,device:79,autoCleanup:21,timeout:81", error,
       [&](RefnumCookie r, LStrHandle n) {
         // The timeout of 0.5 is the only addition to the trace of the row above; the two null
         // arguments after it are not expected there.
         return VyrCreateWatchdogTimerTask1620(r, n, none, 1, 0.5, nullptr, nullptr, &errorText);
       }},
      {"VyrCreateTaskForGrpcSession", "taskRefObjPtr:15,sessionName:79,serverAddress:79,serverPort:1,autoCleanup:21",
       error, [&](RefnumCookie r, LStrHandle n) { return VyrCreateTaskForGrpcSession(nullptr, r, n, none, 9, 1, &errorText); }},
      {"VyrCreateTask", "newTaskName:79,taskToCopy:79,autoCleanup:21", "newTaskName:79," + error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateAssistantTask(r, n, none, 1, none, &errorText); }},
      {"VyrCreateTask", "newTaskName:79", error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateTaskFromString(r, n, 0, none, 1, &errorText); }},
      {"VyrCreateTask", "taskNameHint:79", error,
       [&](RefnumCookie r, LStrHandle n) { return VyrCreateTaskFromINI(r, n, none); }},
      {"VyrCfgPipelinedSampClkTiming", "taskName:79,source:79,rate:19,activeEdge:3," + modeAndCount, error,
       [&](RefnumCookie, LStrHandle) {
         return VyrCfgPipelinedSampClkTiming(task, none, 1000, kRising, kFinite, 10, &errorText);
       }},
      {"VyrCfgHandshakingTiming", "taskName:79," + modeAndCount, error,
       [&](RefnumCookie, LStrHandle) { return VyrCfgHandshakingTiming(task, kFinite, 10, &errorText); }},
      {"VyrCfgImplicitTiming", "taskName:79," + modeAndCount, error,
       [&](RefnumCookie, LStrHandle) { return VyrCfgImplicitTiming(task, kFinite, 10, &errorText); }},
      {"VyrCfgChangeDetectionTiming", "taskName:79,risingEdgeChan:79,fallingEdgeChan:79," + modeAndCount, error,
       [&](RefnumCookie, LStrHandle) { return VyrCfgChangeDetectionTiming(task, none, none, kFinite, 10, &errorText); }},
      {"VyrCfgBurstHandshakingTimingImportClock",
       "taskName:79," + modeAndCount + ",rate:19,source:79,activeEdge:3,pauseWhen:3,readyForTransferEventActiveLevel:3",
       error,
       [&](RefnumCookie, LStrHandle) {
         // Mode and count come before the rate here, unlike in the sample clock rows. The last
         // three parameters share type 3, so the order of their names is what the comparison tells
         // apart.
         return VyrCfgBurstHandshakingTimingImportClock(task, kFinite, 10, 1000, none, kRising, 10214, 10217,
                                                        &errorText);
       }},
      {"VyrCfgBurstHandshakingTimingExportClock",
       "taskName:79," + modeAndCount +
           ",rate:19,sampleClockOutputTerm:79,sampleClockPulsePolarity:3,pauseWhen:3,readyForTransferEventActiveLevel:3",
       error,
       [&](RefnumCookie, LStrHandle) {
         return VyrCfgBurstHandshakingTimingExportClock(task, kFinite, 10, 1000, none, 10217, 10214, 10217,
                                                        &errorText);
       }},
  };
  // Numbers the rows so that each gets a task name of its own, tracedRow0, tracedRow1 and so on;
  // traced names repeat and could not serve for this.
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "tracedRow" + std::to_string(index++);
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    LStrHandle n = oxkrtTest::hostString(name);
    // Drops the earlier rows' calls and the cleanup destroys, so that single finds just this row's
    // call under a name other rows use too.
    tool->clear();
    id = 0;
    // The code goes into the failure message but is not asserted: the trace has to be complete
    // whether or not the call succeeds.
    const int32_t code = c.call(refnum, n);
    EXPECT_EQ(params(c.traced), c.params) << name << " (" << code << ")";
    // The function return is traced last and without a name, hence the bare colon. The first row
    // expects "*taskID:1,extendedErrorInfoForPeekr:79,:23".
    EXPECT_EQ(returns(c.traced), c.returns + ",:23") << name;
    // Timing rows leave the refnum without a session, so there is nothing to destroy for them.
    // This runs after the checks because a destroy is traced too.
    if (sessionOf(refnum)) {
      EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0) << name;
    }
    // These creators hand the task out as a 64-bit number, which is cast back to the handle that
    // the destroy takes.
    if (id) {
      EXPECT_EQ(VyrDestroyTask(reinterpret_cast<VyrTaskHandle>(id), nullptr), 0) << name;
    }
    oxkrtTest::dispose(n);
  }
}

// No clear is needed between these steps, since the three exports are traced under three different
// names.
TEST_F(TracedTasks, CreationAndTimingTraceTheirParametersInOrder) {
  tTask* task = create("traced");
  EXPECT_EQ(params("VyrCreateTask110"),
            "refObjPtr:15,newTaskName:79,taskToCopy:79,autoCleanup:21,channelList:79");
  ASSERT_EQ(sampleClock(task, kFinite, 10), 0);
  EXPECT_EQ(params("VyrCfgSampClkTiming"),
            "taskName:79,source:79,rate:19,activeEdge:3,sampleMode:3,samplesPerChannel:95");
  // The 1620 variant is traced as VyrControl, with its incoming status as a third parameter.
  EXPECT_EQ(VyrControl1620(task, 1, -1, &errorText), 0);
  EXPECT_EQ(params("VyrControl"), "taskName:79,controlMode:79,incomingStatus:3");
  for (const auto& call : tool->calls()) {
    if (call.function == "VyrControl") {
      // The shape holds names and types only, so the value is read here: action 1 is traced as the
      // word "Stop", not as a number.
      EXPECT_EQ(call.params[1].bytes, "Stop");
    }
  }
}

TEST_F(TracedTasks, AStopBeforeAllSamplesTracesItsWarningText) {
  tTask* task = create("tracedEarly");
  // With 100000 samples asked for, the stop that directly follows the start comes before the
  // acquisition is done.
  ASSERT_EQ(sampleClock(task, kFinite, 100000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  // The start is traced as VyrControl too; without this clear, the count of one call below would
  // not hold.
  tool->clear();
  ASSERT_EQ(VyrControl(task, 1, &errorText), kWarningStoppedBeforeDone);
  auto calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  // The error text comes first and the unnamed function return second.
  ASSERT_EQ(calls[0].results.size(), 2u);
  EXPECT_EQ(calls[0].results[0].name, "extendedErrorInfoForPeekr");
  EXPECT_EQ(calls[0].results[0].bytes, oxkrtTest::text(errorText));
  EXPECT_NE(calls[0].results[0].bytes.find("tracedEarly"), std::string::npos);
}

// The code a call traces as its return is the code it returns, not only
// its success flag; the warning of a stop before all samples comes with
// text through VyrControl, and through VyrAbort without.
TEST_F(TracedTasks, TheWarningOfAnEarlyEndTracesItsCodeWithTextOnlyThroughControl) {
  // Reads the return code out of the last traced result. The bytes are copied into an integer only
  // when their size matches, and a call without results adds a failure and yields 0.
  auto tracedReturn = [&](const char* function) {
    const qzpeekrTesting::tCall call = single(function);
    if (call.results.empty()) {
      ADD_FAILURE() << function << " traced no return";
      return 0;
    }
    const qzpeekrTesting::tDescriptor& r = call.results.back();
    EXPECT_TRUE(r.functionReturn);
    EXPECT_EQ(r.success, 1) << "a warning is a success";
    int32_t code = 0;
    EXPECT_EQ(r.bytes.size(), sizeof code);
    if (r.bytes.size() == sizeof code) std::memcpy(&code, r.bytes.data(), sizeof code);
    return code;
  };
  tTask* task = create("tracedEarlyEnds");
  ASSERT_EQ(sampleClock(task, kFinite, 100000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  tool->clear();
  ASSERT_EQ(VyrControl(task, 1, &errorText), kWarningStoppedBeforeDone);
  EXPECT_EQ(tracedReturn("VyrControl"), kWarningStoppedBeforeDone);

  // The stop above ended the run, so the task is started again for the abort to have one to end.
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  // The stop left its warning text here. Disposing it and setting null lets the check after the
  // abort show that the abort wrote none.
  oxkrtTest::dispose(errorText);
  errorText = nullptr;
  tool->clear();
  // Makes just the next abort report the warning, so it is set directly before the call.
  qzvyxTesting::warnOnNextAbort(kWarningStoppedBeforeDone);
  EXPECT_EQ(VyrAbort(task, 6, &errorText), kWarningStoppedBeforeDone);
  EXPECT_EQ(errorText, nullptr) << "no text for the abort's warning";
  EXPECT_EQ(tracedReturn("VyrAbort"), kWarningStoppedBeforeDone);
  const std::vector<qzpeekrTesting::tDescriptor> results = single("VyrAbort").results;
  ASSERT_GE(results.size(), 2u);
  // The text entry sits just before the function return, and it is traced even when empty.
  EXPECT_EQ(results[results.size() - 2].name, "extendedErrorInfoForPeekr");
  EXPECT_EQ(results[results.size() - 2].bytes, "");
}

TEST_F(TracedTasks, TheOlderHostContextCreatorTracesAsTheNewer) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("older130");
  LStrHandle name = oxkrtTest::hostString("older130");
  EXPECT_EQ(VyrCreateTask130(nullptr, refnum, name, nullptr, 0, nullptr, &errorText), 0);
  // The call was to VyrCreateTask130, yet it is looked up, and found, under the newer name.
  EXPECT_EQ(params("VyrCreateTask140"), "taskRefObjPtr:15,newTaskName:79,taskToCopy:79,autoCleanup:21,channelList:79");
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  oxkrtTest::dispose(name);
}

TEST_F(TracedTasks, TheRefnumDestroyTracesTheTaskNameOrAnInvalidTask) {
  RefnumCookie refnum = 0;
  create("destroyedByRefnum", "Dev1/ai0", 1, &refnum);
  // Drops the creation's trace, so the destroy is the one call counted below.
  tool->clear();
  ASSERT_EQ(VyrDestroyTask110(refnum, &errorText), 0) << oxkrtTest::text(errorText);
  auto calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].params.size(), 1u);
  // The export takes a refnum, but what it traces is the name of the task behind it.
  EXPECT_EQ(calls[0].params[0].name, "taskName");
  EXPECT_EQ(calls[0].params[0].bytes, "destroyedByRefnum");
  // The refnum now names no task, and an unknown one the host cannot look up.
  for (RefnumCookie gone : {refnum, RefnumCookie(0x1234)}) {
    tool->clear();
    // The return code is left unchecked: what counts is that a destroy that finds no task still
    // traces one parameter, the placeholder name.
    VyrDestroyTask110(gone, &errorText);
    calls = tool->calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].params.size(), 1u);
    EXPECT_EQ(calls[0].params[0].bytes, "_invalidTask");
  }
}

TEST_F(TracedTasks, TheDummyCreatorsAreNotTraced) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("dummy");
  LStrHandle name = oxkrtTest::hostString("dummy");
  EXPECT_EQ(VyrCreateDummyTask(nullptr, refnum, name, nullptr, 1, nullptr, &errorText), 0);
  // Checked before the destroy, which does trace.
  EXPECT_TRUE(tool->calls().empty());
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  oxkrtTest::dispose(name);
}

TEST_F(TracedTasks, ATracedAbortGetsThroughWhileAWaitHoldsTheLock) {
  tTask* task = create("tracedHeld");
  // A continuous acquisition does not finish by itself, so the wait below would last its full 20
  // seconds unless aborted.
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  int32_t waitCode = 0;
  // The waiter passes no error text because errorText is used by this thread meanwhile. waitCode
  // is read only after the join, so it needs no lock.
  std::thread waiter([&] { waitCode = VyrWaitUntilDone(task, 20.0, nullptr); });
  // Polls for up to 5 seconds, 1000 times 5 ms, until the wait has reached the framework; an abort
  // sent earlier would not meet a blocked wait.
  for (int i = 0; i < 1000 && qzvyxTesting::callsTo("MAPIWaitUntilDone").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VyrAbort(task, 6, &errorText), 0);
  waiter.join();
  // Even after 5 seconds of polling, about 15 of the wait's 20 would remain, so an abort stuck
  // behind it would exceed this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the abort waited for the wait";
  EXPECT_EQ(waitCode, kErrorTaskAborted);
  EXPECT_EQ(params("VyrAbort"), "taskName:79,controlMode:79");
}

}  // namespace

namespace {

// The store exports of the table trace their names and parameters (a
// delete its first name as "taskName"); the string, clone and assistant-data
// exports trace nothing; the list exports trace their lists.
TEST_F(TracedTasks, TheStoreAndListExportsTraceAsTheirFamiliesDo) {
  tTask* task = create("tracedStore", "Dev1/ai0");
  // Returns a copy of the handle while held_ keeps another, so growth of the vector does not
  // disturb handles already given out.
  auto str = [&](const char* text) { return held_.emplace_back(oxkrtTest::hostString(text)); };
  const std::string options = "overwriteMode:21,allowInteractiveEditing:21,allowInteractiveDeletion:21,isSavedFromAPI:21";
  struct Case {
    const char* traced;
    std::string params;
    std::function<int32_t()> call;
    // Null skips the check, while an empty string is a real expectation: the first delete row
    // passes an empty task name and must trace it as such.
    const char* first = nullptr;  // a delete's first name, traced as "taskName"
  };
  const std::vector<Case> cases = {
      {"VyrSaveTaskConfig", "taskName:79,saveAs:79,saveGlobalChannels:21,overwriteMode:21",
       [&] { return VyrSaveTaskConfig(task, str("tracedSaved"), 1, 1, &errorText); }},
      {"VyrSaveTask", "taskName:79,saveAs:79,author:79," + options,
       [&] { return VyrSaveTask(task, str("tracedSaved"), str("a"), 1, 1, 1, 0, &errorText); }},
      {"VyrSaveChannelConfig", "taskName:79,channel:79,saveAs:79,saveAsLocalChannel:21,overwriteMode:21",
       [&] { return VyrSaveChannelConfig(task, str("Dev1/ai0"), str("tracedChannel"), 0, 1, &errorText); }},
      {"VyrSaveChannel", "taskName:79,channel:79,saveAs:79,author:79," + options,
       [&] { return VyrSaveChannel(task, str("Dev1/ai0"), str("tracedChannel"), str(""), 1, 1, 1, 0, &errorText); }},
      {"VyrDeleteChannelConfig", "taskName:79,channelName:79",
       [&] { return VyrDeleteChannelConfig(str(""), str("tracedChannel"), &errorText); }, ""},
      {"VyrDeleteChannelConfig120", "taskName:79,channelName:79,targetMachine:79",
       [&] { return VyrDeleteChannelConfig120(str("tracedSaved"), str("Dev1/ai0"), str(""), &errorText); },
       "tracedSaved"},
      {"VyrDeleteTaskConfig120", "taskName:79,targetMachine:79",
       [&] { return VyrDeleteTaskConfig120(str("tracedSaved"), str("otherhost"), &errorText); }, "tracedSaved"},
      {"VyrDeleteTaskConfig", "taskName:79", [&] { return VyrDeleteTaskConfig(str("tracedSaved"), &errorText); },
       "tracedSaved"},
  };
  for (const Case& c : cases) {
    tool->clear();
    // The result is dropped, since a row checks what is traced and not whether the store accepted
    // the call.
    c.call();
    EXPECT_EQ(params(c.traced), c.params) << c.traced;
    if (c.first) {
      EXPECT_EQ(single(c.traced).params.at(0).bytes, c.first) << c.traced;
    }
  }
  // From here to the emptiness check, six exports run that must leave no trace at all.
  tool->clear();
  LStrHandle text = nullptr;
  uint32_t present = 0;
  VyrSaveTaskToString(nullptr, task, nullptr, 0, &text, &errorText);
  VyrSaveTaskToIniString(nullptr, task, nullptr, &text, &errorText);
  VyrCloneGlobalChannel(str("a"), str("b"), nullptr, nullptr, &errorText);
  VyrPersistedTaskAssistantBLObPresent(str("a"), &present, &errorText);
  VyrPersistedChannelBLObPresent(str("a"), &present, &errorText);
  VyrCheckName(str("a"), 0, &errorText);
  EXPECT_TRUE(tool->calls().empty());
  // Both string exports write to this one handle, so one dispose covers them, and none is due if
  // neither made a string.
  if (text) oxkrtTest::dispose(text);

  LStrHandle list = str("Dev1/ai0:1");
  EXPECT_EQ(VyrExpandChannelVector(&list), 0);
  EXPECT_EQ(params("VyrExpandChannelVector"), "channels:79");
  EXPECT_EQ(returns("VyrExpandChannelVector"), ":23");
  LStrArrayHandle names = nullptr;
  EXPECT_EQ(VyrUnflattenChannelString(list, &names, &errorText), 0);
  // The array is traced as its size followed by one entry per element; "Dev1/ai0:1" names two
  // channels, giving [0] and [1].
  EXPECT_EQ(returns("VyrUnflattenChannelString"),
            "channelsValue.size:3,channelsValue[0]:79,channelsValue[1]:79,extendedErrorInfo:79,:23");
  EXPECT_EQ(VyrFlattenChannelString(&names, &list, &errorText), 0);
  EXPECT_EQ(params("VyrFlattenChannelString"), "channelsValue.size:3,channelsValue[0]:79,channelsValue[1]:79");
  EXPECT_EQ(returns("VyrFlattenChannelString"), "channels:79,extendedErrorInfo:79,:23");
  // Each element is a handle of its own and has to go before the array that holds the only
  // references to them.
  for (int32_t i = 0; i < (*names)->dimSize; ++i) DSDisposeHandle(reinterpret_cast<UHandle>((*names)->elements[i]));
  DSDisposeHandle(reinterpret_cast<UHandle>(names));
  // list came from str as well, so it is disposed here with the others.
  for (LStrHandle& h : held_) oxkrtTest::dispose(h);
}

}  // namespace
