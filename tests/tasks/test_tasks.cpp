// The task exports on the default host: the road from creation to
// destruction, the host's refnum procedures, the refnum registration, the
// control table, the abort of a blocked wait, and stale task pointers.
#include <chrono>
#include <functional>
#include <thread>

#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>

#include "taskTestSupport.h"

namespace {

using namespace taskTest;
using oxkrtTest::hostString;
using oxkrtTest::text;
namespace vyx = nQZMSAI100;

// --- The road ---

TEST_F(TaskTest, CreateTimeStartWaitStopDestroy) {
  // The refnum is kept beside the task pointer because the two part ways at the end: the timing,
  // control and wait calls take the pointer, while VyrDestroyTask110 finds the task through the
  // refnum.
  RefnumCookie refnum = 0;
  tTask* task = create("road", "Dev1/ai0:1", 1, &refnum);
  ASSERT_NE(task, nullptr) << "the new task is the refnum's session";

  auto creates = qzvyxTesting::callsTo("MAPICreateTask");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].names(), "name,taskToCopy,channelList,registrar");  // the six-argument form
  EXPECT_EQ(creates[0]["registrar"], "given");

  ASSERT_EQ(sampleClock(task, kFinite, 50), 0) << text(errorText);
  auto timing = qzvyxTesting::callsTo("MAPICfgSampClkTiming");
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(timing[0]["samplesPerChannel"], "50");

  EXPECT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  EXPECT_EQ(stateOf(task), nQZMAS100::kTaskRunning);
  EXPECT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  uint8_t done = 0;
  EXPECT_EQ(VyrIsTaskDone(task, 0, &done, &errorText), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);

  // Counted before the destruction so that the later comparison shows the refnum itself surviving.
  // Destroying the task takes away only the refnum's session.
  const long refnums = oxkrtTesting::liveRefnumCount();
  EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), 0) << text(errorText);
  EXPECT_EQ(sessionOf(refnum), nullptr) << "the refnum lost its session";
  auto unregistrations = oxkrtTesting::sessionUnregistrations();
  ASSERT_EQ(unregistrations.size(), 1u);
  EXPECT_EQ(unregistrations[0].refObjPtr, refnum);
  EXPECT_EQ(oxkrtTesting::liveRefnumCount(), refnums) << "a refnum the program holds keeps its name";
  // The refnum is still known to the host but has no session, so there is nothing to destroy and
  // the status is 0. A refnum the host does not know gives an error instead, as TheUnknownRefnum
  // test further down shows.
  EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), 0) << "a refnum without a session does nothing";
}

TEST_F(TaskTest, AWaitThatTimesOutReturnsTheFrameworksTimeoutWithText) {
  tTask* task = create("slow");
  // A continuous task does not finish by itself, so the wait of 0.05 s below can end only by its
  // time limit.
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  EXPECT_EQ(VyrWaitUntilDone(task, 0.05, &errorText), kErrorWaitUntilDoneTimedOut);
  EXPECT_NE(text(errorText).find("slow"), std::string::npos) << text(errorText);
}

TEST_F(TaskTest, TheRefnumCleanupAbortsThenDestroysATaskLeftBehind) {
  RefnumCookie refnum = 0;
  tTask* task = create("leftBehind", "Dev1/ai0", 1, &refnum);
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  // Cleared after the start so that the log holds just what the cleanup does. The exact comparison
  // below then fixes both the order, abort before destroy, and the absence of other framework
  // calls.
  qzvyxTesting::clearCallLog();
  // Starts at 1 so that the 0 checked below must have been written by the cleanup run.
  int32_t result = 1;
  ASSERT_EQ(oxkrtTesting::runRefnumCleanup(refnum, &result), 0);
  EXPECT_EQ(result, 0);
  std::vector<std::string> entries;
  for (auto& call : qzvyxTesting::callLog()) entries.push_back(call.entryPoint);
  EXPECT_EQ(entries, (std::vector<std::string>{"MAPIAbort", "MAPIDestroyTask"}));
  // The pointer is dead by now and serves only as a key for the lookup; 0xFFFFFFFF is what stateOf
  // gives when no live task matches.
  EXPECT_EQ(stateOf(task), 0xFFFFFFFFu) << "no longer a live task";
}

TEST_F(TaskTest, TheHostsCreateProcedureMakesATaskOfTheChannelList) {
  LStrHandle channels = hostString("Dev1/ai2");
  // The host carries the session as a 64-bit integer, so the task pointer has to be cast back
  // before it goes to the destroy procedure. No refnum takes part, which is why the framework sees
  // no registrar.
  uint64_t session = 0;
  EXPECT_EQ(VyrAutoCreateTask(&channels, &session), 0);
  ASSERT_NE(session, 0u);
  auto calls = qzvyxTesting::callsTo("MAPIAutoCreateTask");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["registrar"], "none");
  EXPECT_EQ(VyrAutoDestroyTask(reinterpret_cast<VyrTaskHandle>(session)), 0);
  oxkrtTest::dispose(channels);
}

// --- Registration on a host with UDRegisterSesnKind4 ---

struct RegistrationCase {
  // Two inputs and two expected results, independent of each other. The type library answer picks
  // the class name, "Types.udr" when registered and "QZVYR" when not. The cleanup flag picks the
  // mode: 1 and 255 both give 2, and 0 gives 3.
  int32_t typeLibraryRegistered;
  uint8_t autoCleanup;
  const char* className;
  int32_t mode;
};

class Registration : public TaskTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(Registration, NamesTheClassAndModeAndTheLibrarysProcedures) {
  // The host's answer has to be in place before create(), because the registration under test
  // happens during the creation.
  oxkrtTesting::setClassRegisteredAnswer(GetParam().typeLibraryRegistered);
  RefnumCookie refnum = 0;
  ASSERT_NE(create("registered", "Dev1/ai0", GetParam().autoCleanup, &refnum), nullptr);
  auto registrations = oxkrtTesting::sessionRegistrations();
  ASSERT_EQ(registrations.size(), 1u);
  const auto& r = registrations[0];
  EXPECT_EQ(r.function, "UDRegisterSesnKind4");
  EXPECT_EQ(r.name, "registered");
  EXPECT_EQ(r.className, GetParam().className);
  EXPECT_EQ(r.typeName, "Task");
  EXPECT_EQ(r.kind, 21);
  EXPECT_EQ(r.refObjPtr, refnum);
  EXPECT_EQ(r.mode, GetParam().mode);
  EXPECT_EQ(r.library, "qzoxkaiu.*");
  EXPECT_EQ(r.flags, 1);
  EXPECT_EQ(r.createProc, "VyrAutoCreateTask");
  EXPECT_EQ(r.createWithContextProc, "VyrAutoCreateSessionWithOXKContext");
  EXPECT_EQ(r.destroyProc, "VyrAutoDestroyTask");
  EXPECT_EQ(r.registerEventProc, "VyrRegisterEvent");
  EXPECT_EQ(r.unregisterEventProc, "VyrUnregisterEvent");
  EXPECT_EQ(r.reserved, 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, Registration,
                         ::testing::Values(RegistrationCase{1, 1, "Types.udr", 2},
                                           RegistrationCase{0, 255, "QZVYR", 2},
                                           RegistrationCase{1, 0, "Types.udr", 3}),
                         [](const ::testing::TestParamInfo<RegistrationCase>& info) {
                           // The suffix must be unique within the suite and limited to letters,
                           // digits and underscores. The first case becomes
                           // TypesRegistered_autoCleanup1 and the second
                           // TypesAbsent_autoCleanup255.
                           return std::string(info.param.typeLibraryRegistered ? "TypesRegistered" : "TypesAbsent") +
                                  "_autoCleanup" + std::to_string(info.param.autoCleanup);
                         });

TEST_F(TaskTest, AHostRefusalOfTheRegistrationLeavesNoTask) {
  oxkrtTesting::setRegistrationResult(-1);
  RefnumCookie refnum = oxkrtTesting::newRefnum("refused");
  LStrHandle name = hostString("refused");
  // Calls the export directly with a refnum made by hand, so that the status and the refnum's
  // missing session can both be checked after the failure.
  EXPECT_EQ(VyrCreateTask110(refnum, name, nullptr, 1, nullptr, &errorText), kErrorRefnumRegistration);
  EXPECT_NE(text(errorText).find("224504"), std::string::npos) << text(errorText);
  EXPECT_EQ(sessionOf(refnum), nullptr);
  oxkrtTest::dispose(name);
}

TEST_F(TaskTest, AnUnregistrationRefusalIsReportedAndTheTaskStillGoes) {
  RefnumCookie refnum = 0;
  tTask* task = create("unrefused", "Dev1/ai0", 1, &refnum);
  // Set after the creation, so only the unregistration is refused. The destruction carries on past
  // the refusal and reports it at the end through its status; the task pointer no longer names a
  // live task afterwards.
  oxkrtTesting::setUnregistrationResult(-1);
  EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), kErrorRefnumUnregistration);
  EXPECT_EQ(stateOf(task), 0xFFFFFFFFu);
}

TEST_F(TaskTest, AnUnknownRefnumGivesTheLookupError) {
  EXPECT_EQ(VyrDestroyTask110(0x1234, &errorText), kErrorRefnumUnregistration);
  // A refused unregistration returns the same code, so the code alone does not show which step
  // failed. The reported source position pins it to the lookup.
  const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
  EXPECT_EQ(reported.file, "oxktask");
  EXPECT_EQ(reported.line, 1792u);
}

// --- The control table ---

struct ControlCase {
  // Run in order through VyrControl, and each must return 0. Action 6 cannot stand here, since
  // VyrControl refuses it.
  std::vector<uint32_t> before;  // actions that bring the task to its state
  uint32_t action;
  // A negative value stands for an error from an earlier step. It suppresses Start and the unknown
  // action 8, which then return 0 without touching the framework, while 1, 5, 6 and 7 still run.
  int32_t incoming;
  // Covers MAPIControl130 alone. The abort row has false here although the task ends up aborted,
  // because action 6 does not go through that entry point.
  bool frameworkCalled;
  bool flushed;
  int32_t code;
  uint32_t stateAfter;
};

class Control : public TaskTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Control, RunsTheFrameworkAndFlushesAsTheActionAsks) {
  const ControlCase& c = GetParam();
  tTask* task = create("controlled");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  for (uint32_t action : c.before) ASSERT_EQ(VyrControl(task, action, &errorText), 0) << action;
  // Both logs are emptied after the preparing actions, since a Start in the before list also goes
  // through MAPIControl130 and would be counted with the call under test.
  qzvyxTesting::clearCallLog();
  oxkrtTesting::reset();
  EXPECT_EQ(VyrControl1620(task, c.action, c.incoming, &errorText), c.code) << text(errorText);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIControl130").size(), c.frameworkCalled ? 1u : 0u);
  int flushes = 0;
  for (auto& call : oxkrtTesting::objectManagerCalls())
    if (call.function == "OMFlushPendingEvents") ++flushes;
  EXPECT_EQ(flushes, c.flushed ? 1 : 0);
  EXPECT_EQ(stateOf(task), c.stateAfter);
}

// The index keeps names apart that would otherwise collide: the Stop from running and the Stop
// that changes nothing are both "action1", and become "action1_2" and "action1_4". The second row
// reads "action0AfterError_1".
std::string controlCaseName(const ::testing::TestParamInfo<ControlCase>& info) {
  return "action" + std::to_string(info.param.action) + (info.param.incoming < 0 ? "AfterError" : "") + "_" +
         std::to_string(info.index);
}

// Rows with the same action differ in starting state or incoming status. Stop flushes when it
// takes a running task to verified, but not when the task was unverified and stays so. Action 8
// reaches the framework and fails with an incoming 0, yet gives 0 and no call with an incoming -1.
INSTANTIATE_TEST_SUITE_P(
    Actions, Control,
    ::testing::Values(
        ControlCase{{}, 0, 0, true, false, 0, nQZMAS100::kTaskRunning},         // Start
        ControlCase{{}, 0, -1, false, false, 0, nQZMAS100::kTaskUnverified},    // Start after an error: nothing
        ControlCase{{0}, 1, 0, true, true, 0, nQZMAS100::kTaskVerified},        // Stop
        ControlCase{{0}, 1, -1, true, true, 0, nQZMAS100::kTaskVerified},       // Stop still runs after an error
        ControlCase{{}, 1, 0, true, false, 0, nQZMAS100::kTaskUnverified},      // a Stop that changed nothing
        ControlCase{{}, 3, 0, true, false, 0, nQZMAS100::kTaskCommitted},       // Commit never flushes
        ControlCase{{3}, 5, -1, true, true, 0, nQZMAS100::kTaskVerified},       // Unreserve after an error
        ControlCase{{3}, 7, -1, true, true, 0, nQZMAS100::kTaskReserved},       // 7 after an error
        ControlCase{{}, 8, 0, true, false, kErrorInvalidControlAction, nQZMAS100::kTaskUnverified},
        ControlCase{{}, 8, -1, false, false, 0, nQZMAS100::kTaskUnverified},
        ControlCase{{0}, 6, -1, false, true, 0, nQZMAS100::kTaskAborted}),      // Abort whatever came in
    controlCaseName);

TEST_F(TaskTest, AbortThroughVyrControlIsRefused) {
  tTask* task = create("noAbortHere");
  // The same action is accepted by VyrControl1620, as the last row of the control table shows.
  // Here the refusal comes before the framework is asked.
  EXPECT_EQ(VyrControl(task, 6, &errorText), kErrorItemNotSupported);
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPIControl130").empty());
}

TEST_F(TaskTest, AStopBeforeAllSamplesWarnsWithTextThroughControlButNotAbort) {
  tTask* task = create("early");
  // The stop follows straight after the start, long before 100000 samples can be in. The result is
  // a warning code instead of 0, so a caller that treats every nonzero status as a failure would
  // misread a stop that worked.
  ASSERT_EQ(sampleClock(task, kFinite, 100000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  EXPECT_EQ(VyrControl(task, 1, &errorText), kWarningStoppedBeforeDone);
  ASSERT_NE(errorText, nullptr);
  EXPECT_NE(text(errorText).find("early"), std::string::npos) << text(errorText);
}

// --- Abort of a blocked wait ---

TEST_F(TaskTest, TheHostsAbortProcedureEndsAWaitBlockedOnAnotherThread) {
  tTask* task = create("aborted");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  // Has to be armed before the wait, because the wait blocks this thread. Once the wait registers
  // its procedure, another thread runs it; without that, nothing would end a wait of -1 on a
  // continuous task.
  oxkrtTesting::runCleanupProceduresWhenRegistered(10000);
  LStrHandle waitText = nullptr;
  const int32_t code = VyrWaitUntilDone(task, -1, &waitText);
  int32_t procedureResult = 1;
  EXPECT_EQ(oxkrtTesting::joinCleanupRun(&procedureResult), 1);
  EXPECT_EQ(procedureResult, 0);
  EXPECT_EQ(code, kErrorTaskAborted);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0) << "the registration is removed afterwards";
  // The wait makes two calls to the host: the first registers the procedure with the task pointer
  // as its argument, and the second passes a null procedure, which removes the registration.
  auto calls = oxkrtTesting::cleanupCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].argument, reinterpret_cast<uintptr_t>(task));
  EXPECT_EQ(calls[0].mode, 6);
  EXPECT_EQ(calls[1].procedure, nullptr);
  if (waitText) oxkrtTest::dispose(waitText);
}

TEST_F(TaskTest, VyrAbortGetsThroughWhileAWaitHoldsTheLock) {
  tTask* task = create("held");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  int32_t waitCode = 0;
  // The waiter passes no error text, so errorText is written by this thread alone while both are
  // running.
  std::thread waiter([&] { waitCode = VyrWaitUntilDone(task, -1, nullptr); });
  // Polls up to 1000 times at 5 ms, about 5 s, until the framework's wait shows in the log.
  // Aborting earlier could hit the task before the wait has taken the lock, and the test would
  // then prove nothing about getting past it.
  for (int i = 0; i < 1000 && qzvyxTesting::callsTo("MAPIWaitUntilDone").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  qzvyxTesting::tTaskLockState lock;
  ASSERT_TRUE(qzvyxTesting::taskLockState(task, lock));
  EXPECT_EQ(lock.lockCount, 1) << "the wait holds the lock";
  EXPECT_EQ(VyrAbort(task, 6, &errorText), 0);
  // The join comes before waitCode is read, as the other thread writes it when the wait returns.
  waiter.join();
  EXPECT_EQ(waitCode, kErrorTaskAborted);
}

TEST_F(TaskTest, ARefusedAbortRegistrationKeepsTheWaitOut) {
  tTask* task = create("unregistered");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  oxkrtTesting::setCleanupRegistrationResult(1);
  // A wait on the running task would time out; the refusal comes first.
  EXPECT_EQ(VyrWaitUntilDone(task, 0.2, &errorText), kErrorAbortRegistration);
  // The one call is the refused registration itself. A wait that gets through makes two, the
  // second being the removal.
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), 1u) << "no removal after a refusal";
}

// --- Stale and unknown task pointers ---

TEST_F(TaskTest, AStaleOrUnknownTaskGivesAnErrorFromEveryExport) {
  RefnumCookie refnum = 0;
  tTask* destroyed = create("gone", "Dev1/ai0", 1, &refnum);
  ASSERT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  int neverIssued = 0;
  LStrHandle source = hostString("");
  // Three kinds of bad pointer: one that was a task, a valid address that was never a task, and
  // null. An export has to look the value up among the live tasks before it reads through it, or
  // the first two would be taken for tasks.
  for (void* task : {static_cast<void*>(destroyed), static_cast<void*>(&neverIssued), static_cast<void*>(nullptr)}) {
    uint8_t flag = 0;
    uint32_t words[4] = {};
    // Built anew for each pointer because the lambdas capture task, flag and words by reference,
    // and these live for one pass of the loop.
    const std::vector<std::pair<const char*, std::function<int32_t()>>> exports = {
        {"VyrAddChannelsToTask", [&] { return VyrAddChannelsToTask(task, source, nullptr); }},
        {"VyrDestroyTask", [&] { return VyrDestroyTask(task, nullptr); }},
        {"VyrAutoDestroyTask", [&] { return VyrAutoDestroyTask(task); }},
        {"VyrControl", [&] { return VyrControl(task, 0, nullptr); }},
        {"VyrControl1620", [&] { return VyrControl1620(task, 1, 0, nullptr); }},
        {"VyrControl1620 abort", [&] { return VyrControl1620(task, 6, 0, nullptr); }},
        {"VyrAbort", [&] { return VyrAbort(task, 6, nullptr); }},
        {"VyrAbortTaskFromOXKAbortButton",
         [&] { return VyrAbortTaskFromOXKAbortButton(reinterpret_cast<uintptr_t>(task)); }},
        {"VyrWaitUntilDone", [&] { return VyrWaitUntilDone(task, 0.1, nullptr); }},
        {"VyrIsTaskDone", [&] { return VyrIsTaskDone(task, 0, &flag, nullptr); }},
        {"VyrWaitForNextSampleClock", [&] { return VyrWaitForNextSampleClock(task, 0.1, &flag, nullptr); }},
        {"VyrWaitForValidTimestamp", [&] { return VyrWaitForValidTimestamp(task, 12491, 0.1, words, nullptr); }},
        {"VyrCfgSampClkTiming", [&] { return VyrCfgSampClkTiming(task, source, 1000, kRising, kFinite, 10, nullptr); }},
        {"VyrCfgPipelinedSampClkTiming",
         [&] { return VyrCfgPipelinedSampClkTiming(task, source, 1000, kRising, kFinite, 10, nullptr); }},
        {"VyrCfgHandshakingTiming", [&] { return VyrCfgHandshakingTiming(task, kFinite, 10, nullptr); }},
        {"VyrCfgImplicitTiming", [&] { return VyrCfgImplicitTiming(task, kFinite, 10, nullptr); }},
        {"VyrCfgChangeDetectionTiming",
         [&] { return VyrCfgChangeDetectionTiming(task, source, source, kFinite, 10, nullptr); }},
        {"VyrCfgBurstHandshakingTimingImportClock",
         [&] {
           return VyrCfgBurstHandshakingTimingImportClock(task, kFinite, 10, 1000, source, kRising, 10214, 10217,
                                                          nullptr);
         }},
        {"VyrCfgBurstHandshakingTimingExportClock",
         [&] {
           return VyrCfgBurstHandshakingTimingExportClock(task, kFinite, 10, 1000, source, 10217, 10214, 10217,
                                                          nullptr);
         }},
    };
    // Any negative code passes, since the exports need not agree on one. The message carries the
    // export's name and the pointer, which tells the three passes apart.
    for (const auto& [name, call] : exports) EXPECT_LT(call(), 0) << name << " on " << task;
  }
  oxkrtTest::dispose(source);
}

// --- Timing, waits and devices ---

TEST_F(TaskTest, TimingArgumentsReachTheFrameworkUnchanged) {
  tTask* task = create("timed");
  // The explicit length of 13 keeps the NUL that a plain string literal would lose: 12 visible
  // characters and blanks, then the NUL. The blanks on both sides are gone from what the framework
  // gets.
  LStrHandle source = hostString(std::string(" /Dev1/PFI0 \0", 13));
  // 0x100000005 is 4294967296 + 5. Cut to 32 bits it would arrive as 5, so the logged 4294967301
  // shows that the full width is kept.
  EXPECT_EQ(VyrCfgSampClkTiming(task, source, 500.0, kRising, kContinuous, 0x100000005ull, &errorText), 0)
      << text(errorText);
  auto calls = qzvyxTesting::callsTo("MAPICfgSampClkTiming");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["source"], "/Dev1/PFI0") << "filtered, one trailing NUL dropped";
  EXPECT_EQ(calls[0]["samplesPerChannel"], "4294967301") << "never narrowed";
  // The null source is acceptable here; it is the negative rate that gives the error.
  EXPECT_EQ(VyrCfgSampClkTiming(task, nullptr, -1.0, kRising, kFinite, 10, &errorText), kErrorRateOutOfRange);
  EXPECT_NE(text(errorText).find("timed"), std::string::npos) << text(errorText);
  oxkrtTest::dispose(source);
}

TEST_F(TaskTest, ChangeDetectionSplitsTheLineLists) {
  tTask* task = create("lines", "Dev1/port0/line0:3");
  // The list "line0:1" does not contain the text "line1", so finding it in the framework's
  // argument proves that the range was taken apart. The null list for the other edge is accepted.
  LStrHandle rising = hostString("Dev1/port0/line0:1");
  EXPECT_EQ(VyrCfgChangeDetectionTiming(task, rising, nullptr, kContinuous, 10, &errorText), 0) << text(errorText);
  auto calls = qzvyxTesting::callsTo("MAPICfgChangeDetectionTiming");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0]["risingEdgeLines"].find("line1"), std::string::npos) << calls[0]["risingEdgeLines"];
  oxkrtTest::dispose(rising);
}

TEST_F(TaskTest, TheNextSampleClockWaitReportsLateness) {
  tTask* task = create("clocked");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000, 100.0), 0);
  // Starts at 7 so that the 0 checked after the failing call must have been written: the output is
  // set even when the task is not running.
  uint8_t late = 7;
  EXPECT_EQ(VyrWaitForNextSampleClock(task, 1.0, &late, &errorText), kErrorTaskNotRunning) << "not running";
  EXPECT_EQ(late, 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  EXPECT_EQ(VyrWaitForNextSampleClock(task, 1.0, &late, &errorText), 0) << text(errorText);
  // The pause falls between two waits on a running clock, and the clocks missed during it make the
  // second wait report lateness. Its status stays 0, so the flag is the only sign.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(VyrWaitForNextSampleClock(task, 1.0, &late, &errorText), 0);
  EXPECT_EQ(late, 1) << "several clocks passed meanwhile";
}

TEST_F(TaskTest, DoneTestWithANullOutputStillAsksTheFramework) {
  tTask* task = create("asked");
  // The incoming status is handed on to the framework but does not become the result: -5 goes in
  // and 0 comes back.
  EXPECT_EQ(VyrIsTaskDone(task, -5, nullptr, &errorText), 0);
  auto calls = qzvyxTesting::callsTo("MAPIIsTaskDone");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["incomingStatus"], "-5");
}

TEST_F(TaskTest, DeviceResetAndSelfTest) {
  // The blanks around the name do not keep the device from being found. The unknown name comes
  // back in the error text, so the user can see which device was meant.
  LStrHandle device = hostString(" Dev1 "), unknown = hostString("NoSuchDevice");
  EXPECT_EQ(VyrDeviceReset(device, &errorText), 0);
  EXPECT_EQ(VyrDeviceSelfTest(device, &errorText), 0);
  EXPECT_EQ(VyrDeviceSelfTest110(device, nullptr, &errorText), 0);
  EXPECT_EQ(VyrDeviceReset(unknown, &errorText), kErrorDeviceNotFound);
  EXPECT_NE(text(errorText).find("NoSuchDevice"), std::string::npos) << text(errorText);
  oxkrtTest::dispose(device);
  oxkrtTest::dispose(unknown);
}

// --- The other creators ---

TEST_F(TaskTest, TheOldestCreatorHandsOutThePointerAndTheCompletedName) {
  LStrHandle name = hostString(""), channels = hostString("Dev1/ai0");
  uint64_t id = 0;
  // Without a place for the task pointer the caller could never destroy the task, and the call is
  // refused before the framework creates one.
  EXPECT_EQ(VyrCreateTask(name, nullptr, nullptr, channels, &errorText), kErrorNullOutput);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateTask").size(), 0u);
  EXPECT_EQ(VyrCreateTask(name, nullptr, &id, channels, &errorText), 0);
  ASSERT_NE(id, 0u);
  // The name handle is both input and output: it went in empty and now starts with "Task ". A
  // result of 0 from rfind with position 0 means "starts with".
  EXPECT_EQ(text(name).rfind("Task ", 0), 0u) << text(name);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateTask")[0]["registrar"], "none");
  EXPECT_EQ(VyrDestroyTask(reinterpret_cast<VyrTaskHandle>(id), &errorText), 0);
  oxkrtTest::dispose(name);
  oxkrtTest::dispose(channels);
}

TEST_F(TaskTest, VersionedCreatorsReachTheirFrameworkForms) {
  uint32_t context = 0;
  LStrHandle channels = hostString("Dev1/ai0");
  // Hides the differing argument lists behind one signature, so the loop needs only a refnum and a
  // name. The lambdas refer to context, channels and errorText of the test body.
  struct Case {
    const char* entryPoint;
    std::function<int32_t(uint64_t, LStrHandle)> create;
  };
  const std::vector<Case> cases = {
      {"MAPICreateTask", [&](uint64_t r, LStrHandle n) { return VyrCreateTask120(r, n, nullptr, 1, channels, nullptr, &errorText); }},
      {"MAPICreateTask", [&](uint64_t r, LStrHandle n) { return VyrCreateTask130(&context, r, n, nullptr, 1, channels, &errorText); }},
      {"MAPICreateTask", [&](uint64_t r, LStrHandle n) { return VyrCreateTask140(nullptr, r, n, nullptr, 1, channels, &errorText); }},
      {"MAPICreateDummyTask", [&](uint64_t r, LStrHandle n) { return VyrCreateDummyTask(&context, r, n, nullptr, 0, channels, &errorText); }},
      {"MAPICreateDummyTask", [&](uint64_t r, LStrHandle n) { return VyrCreateRemoteDummyTask(r, n, nullptr, 1, channels, nullptr, &errorText); }},
      {"MAPICreateAssistantTask", [&](uint64_t r, LStrHandle n) { return VyrCreateAssistantTask(r, n, nullptr, 1, nullptr, &errorText); }},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "versioned" + std::to_string(index++);
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    LStrHandle n = hostString(name);
    // Several creators share an entry point, so without clearing the log on each pass the count of
    // 1 would fail from the second creator on.
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(c.create(refnum, n), 0) << name << ": " << text(errorText);
    auto calls = qzvyxTesting::callsTo(c.entryPoint);
    ASSERT_EQ(calls.size(), 1u) << name;
    EXPECT_EQ(calls[0]["registrar"], "given");
    EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), 0) << name;
    oxkrtTest::dispose(n);
  }
  LStrHandle n = hostString("remote");
  EXPECT_EQ(VyrCreateTaskForGrpcSession(nullptr, 1, n, nullptr, 1, 1, &errorText), kErrorRemoteSessionsNotSupported);
  EXPECT_NE(text(errorText).find("remote"), std::string::npos);
  oxkrtTest::dispose(n);
  oxkrtTest::dispose(channels);
}

TEST_F(TaskTest, TheHostContextNamesTheStoreHandedToTheFramework) {
  uint32_t context = 5;
  // The setting is filed under reference 5, the value held in context. The store is found only if
  // the export reads the reference through the pointer it is given.
  oxkrtTesting::setConfigSetting(5, "QZ-Vyrex.ApplicationStorageFile", "five.ini");
  LStrHandle name = hostString("inContext");
  RefnumCookie refnum = oxkrtTesting::newRefnum("inContext");
  EXPECT_EQ(VyrCreateTask140(&context, refnum, name, nullptr, 1, nullptr, &errorText), 0) << text(errorText);
  auto calls = qzvyxTesting::callsTo("MAPICreateTask");
  ASSERT_EQ(calls.size(), 1u);
  const std::string location = calls[0]["location"];
  EXPECT_EQ(location.rfind("127.0.0.1:INIFILESTORAGE=", 0), 0u) << location;
  // "five.ini" has 8 characters, so this compares the end of the location. The directory between
  // the prefix and the file name is left open.
  EXPECT_EQ(location.substr(location.size() - 8), "five.ini") << location;
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  oxkrtTest::dispose(name);
}

// A null host context is application reference 0: the task creators, the
// host's create procedure and a channel creation that makes its task on the
// fly all hand the framework the store of reference 0. Reference 0's
// application store, read once per process, is absent; its offline store
// serves.
TEST_F(TaskTest, ANullHostContextReadsTheStoreOfApplicationReferenceZero) {
  oxkrtTesting::setConfigSetting(0, "QZ-Vyrex.OfflineStorage", "offline://zero");
  oxkrtTesting::setConfigSetting(5, "QZ-Vyrex.OfflineStorage", "offline://five");
  LStrHandle name = hostString("nullContext"), channels = hostString("Dev1/ai3"), empty = hostString("");
  const struct {
    const char* what;
    const char* framework;
    std::function<int32_t(RefnumCookie)> call;
  } cases[] = {
      {"task creator", "MAPICreateTask",
       [&](RefnumCookie r) { return VyrCreateTask140(nullptr, r, name, nullptr, 1, nullptr, &errorText); }},
      {"host's create procedure", "MAPIAutoCreateTask",
       [&](RefnumCookie) {
         uint64_t session = 0;
         const int32_t code = VyrAutoCreateSessionWithOXKContext(&channels, &session, nullptr);
         // The task made here is not tied to the refnum, so the destruction by refnum at the end
         // of the loop cannot reach it and it has to go now.
         if (session) VyrAutoDestroyTask(reinterpret_cast<VyrTaskHandle>(session));
         return code;
       }},
      {"channel creation on the fly", "MAPIAutoCreateTask",
       [&](RefnumCookie r) {
         // The refnum has no session yet, so the channel creation makes the task itself and
         // attaches it, and the destruction by refnum below removes it.
         return VyrCreateAIVoltageChan(nullptr, r, channels, empty, nQZVYXA100::kTerminalDefault, -10, 10,
                                       nQZVYXA100::kVoltageUnitsVolts, empty, empty, nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qzvyxTesting::clearCallLog();
    RefnumCookie refnum = oxkrtTesting::newRefnum("nullContext");
    EXPECT_EQ(c.call(refnum), 0) << text(errorText);
    auto calls = qzvyxTesting::callsTo(c.framework);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["location"], "offline://zero");
    // The status is ignored because in the second case the refnum has no session and there is
    // nothing to destroy.
    VyrDestroyTask110(refnum, nullptr);
  }
  for (LStrHandle h : {name, channels, empty}) oxkrtTest::dispose(h);
}

TEST_F(TaskTest, TheTimestampWaitCopiesTheFrameworksTimeAndRegistersTheAbort) {
  tTask* task = create("stamped");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  uint32_t words[4] = {};
  EXPECT_EQ(VyrWaitForValidTimestamp(task, 16130, 5.0, words, &errorText), 0) << text(errorText);
  EXPECT_GT(words[2], 0u) << "seconds since 1970";
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), 2u) << "registered and removed";
  // Filled with nonzero words so that zeros can only come from the export. Joined with or, the
  // four words give 0 only if each of them is 0.
  uint32_t untouched[4] = {1, 2, 3, 4};
  EXPECT_EQ(VyrWaitForValidTimestamp(task, 1, 1.0, untouched, &errorText), kErrorValueNotSupported);
  EXPECT_EQ(untouched[0] | untouched[1] | untouched[2] | untouched[3], 0u) << "the zero time on an error";
}

TEST_F(TaskTest, TheIniCreatorAlwaysAsksForTheHostsCleanup) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("fromIni");
  LStrHandle hint = hostString("fromIni"), ini = hostString("[Task fromIni]\nChannels = Dev1/ai0\n");
  // The call has no cleanup argument. The mode of 2 below is the one the other creators register
  // when their cleanup flag is nonzero.
  EXPECT_EQ(VyrCreateTaskFromINI(refnum, hint, ini), 0);
  auto registrations = oxkrtTesting::sessionRegistrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].mode, 2);
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  oxkrtTest::dispose(hint);
  oxkrtTest::dispose(ini);
}

}  // namespace

namespace {

TEST_F(TaskTest, TheLastQueriedAttributeIsReadAndCleared) {
  tTask* task = create("queried");
  // Plants a known value in place of a real query, so the read below has something definite to
  // return.
  ASSERT_TRUE(qzvyxTesting::recordQueriedAttribute(task, 0x1344));
  uint32_t attribute = 7;
  EXPECT_EQ(VyrTestLastQueriedAttribute(task, &attribute), 0);
  EXPECT_EQ(attribute, 0x1344u);
  EXPECT_EQ(VyrTestClearLastQueriedAttribute(task), 0);
  // A cleared record still reads with status 0 and gives attribute 0, so a caller tells "nothing
  // queried" by the value, not by the status.
  EXPECT_EQ(VyrTestLastQueriedAttribute(task, &attribute), 0);
  EXPECT_EQ(attribute, 0u);
  EXPECT_EQ(VyrTestLastQueriedAttribute(task, nullptr), kErrorNullOutput);

  ASSERT_EQ(VyrDestroyTask(task, &errorText), 0);
  // Set again to show that a failed read leaves the output alone. The timestamp wait behaves
  // differently and zeroes its output on an error.
  attribute = 7;
  EXPECT_LT(VyrTestLastQueriedAttribute(task, &attribute), 0);  // no longer a live task
  EXPECT_EQ(attribute, 7u);
  EXPECT_LT(VyrTestClearLastQueriedAttribute(task), 0);
}

TEST_F(TaskTest, TheHostsCreateProcedureWithoutAChannelListGivesTheStoresSession) {
  uint64_t first = 0, second = 0;
  // With no channel list there is no task to make, and the nonzero value is a session shared by
  // callers of the same store. It must not be taken for a task pointer, as the live task count of
  // 0 shows.
  EXPECT_EQ(VyrAutoCreateSessionWithOXKContext(nullptr, &first, nullptr), 0);
  EXPECT_EQ(VyrAutoCreateTask(nullptr, &second), 0);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(first, second);  // one session per store
  EXPECT_EQ(qzvyxTesting::liveTaskCount(), 0u);  // and no task
}

}  // namespace
