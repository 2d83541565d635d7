// A running task through the exports: its attribute and runtime states,
// its samples logged to files (and split into new ones while it runs), the
// debug-session refusals, the synchronisation tests, and watchdog timers
// that expire into their outputs' states.
#include <array>
#include <chrono>
#include <thread>

#include "expectStatus.h"
#include "runningTestSupport.h"

namespace {

using namespace runningTest;
using oxkrtTest::text;
using namespace std::chrono_literals;

constexpr uint32_t kTaskStartDelay = 0x7A11;

// --- States ---

TEST_F(RunningTest, TheStateQueriesRefuseANullPointerAndAStaleTask) {
  tTask* task = create("states");
  // A start value of 7 shows whether a refused query wrote to the output.
  uint32_t state = 7;
  // The three exports share one signature and must refuse in the same way: a null output on a live
  // task, and a null task with a valid output.
  for (auto query : {VyrGetTaskState, VyrGetAttributeState, VyrGetRuntimeState}) {
    EXPECT_EQ(query(task, nullptr), kErrorNullOutput);
    EXPECT_EQ(query(nullptr, &state), kErrorInvalidTask);
  }
  EXPECT_EQ(state, 7u) << "nothing written for a task that is not live";
  EXPECT_EQ(errorText, nullptr) << "no error text";
}

// Verify, set, verify again: a single attribute set is enough to lose the verified state, and a
// new verify brings it back.
TEST_F(RunningTest, TheAttributeStateIsNotVerifiedAfterASetAndVerifiedAfterVerify) {
  tTask* task = create("attributeState");
  uint32_t state = 9;
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionVerify, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrGetAttributeState(task, &state), 0);
  EXPECT_EQ(state, nQZMAS100::kAttributesVerified);
  const int32_t delay = 5;
  ASSERT_EQ(setTaskI32(task, kTaskStartDelay, &delay, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrGetAttributeState(task, &state), 0);
  EXPECT_EQ(state, nQZMAS100::kAttributesNotVerified);
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionVerify, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrGetAttributeState(task, &state), 0);
  EXPECT_EQ(state, nQZMAS100::kAttributesVerified);
}

TEST_F(RunningTest, TheRuntimeStateFollowsARunToItsEndAndAnAbort) {
  tTask* task = create("runtimeState");
  // 50 samples take 50 ms at the default rate of 1 kS/s, which leaves time to see the acquiring
  // state right after the start.
  ASSERT_EQ(sampleClock(task, kFinite, 50), 0) << text(errorText);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeIdle);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeAcquiring);
  uint32_t taskState = 0;
  EXPECT_EQ(VyrGetTaskState(task, &taskState), 0);
  EXPECT_EQ(taskState, nQZMAS100::kTaskRunning);
  ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  // A finished run stays done until it is stopped; only the stop below returns it to idle.
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeDone);
  ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeIdle);
  // Started again so that the abort meets an active run. Unlike a stop, the abort leaves a state
  // of its own and not idle.
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrAbort(task, 6, &errorText), 0) << text(errorText);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeAborted);
}

TEST_F(RunningTest, AStartTriggeredRunIsArmedUntilItsTriggerComes) {
  tTask* task = create("armed");
  ASSERT_EQ(sampleClock(task, kFinite, 50), 0) << text(errorText);
  ASSERT_EQ(VyrCfgDigEdgeStartTrig(task, str("/Dev1/PFI3"), kRising, &errorText), 0) << text(errorText);
  // Configuring the trigger does not arm the task; the start does.
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeIdle);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  // Gives a run that wrongly ignores its trigger time to begin, so that the armed state below
  // means something.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeArmed) << "no edge yet";
  // Stands in for the hardware edge. The very next query must already see the run acquiring.
  qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI3", true);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeAcquiring);
  ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  EXPECT_EQ(runtimeState(task), nQZMAS100::kRuntimeDone);
  ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
}

// --- Logging ---

class LoggingTest : public RunningTest {
 protected:
  // A finite task of 100 samples at 1 kS/s on two channels.
  tTask* twoChannels(const std::string& name) {
    tTask* task = create(name, "Dev1/ai0:1");
    EXPECT_EQ(sampleClock(task, kFinite, 100), 0) << text(errorText);
    return task;
  }
  // Start, wait and stop as one step, for tests that need no access in between. The logs are read
  // only after the stop.
  void run(tTask* task) {
    ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
  }
  // Every row holds each channel's value of its sample, `first` on.
  static void expectSamples(tTask* task, const std::vector<std::vector<double>>& rows, uint64_t first = 0) {
    for (size_t k = 0; k < rows.size(); ++k) {
      // Checks the width first, because the comparison below indexes both channels.
      ASSERT_EQ(rows[k].size(), 2u) << "sample " << first + k;
      // The doubles are compared for exact equality, so a log that rounded its values would fail.
      // Row k is sample `first` + k: with `first` 200, row 3 must hold sample 203.
      for (uint32_t c = 0; c < 2; ++c)
        ASSERT_EQ(rows[k][c], qzvyxTesting::expectedScaledValue(task, c, first + k))
            << "channel " << c << ", sample " << first + k;
    }
  }
  // A read with its own text handle (a read takes the caller's handle itself).
  int32_t read(tTask* task, int32_t samples, LStrHandle text) {
    // The data array starts empty and its contents are not checked here; the tests that use this
    // look at the returned code and the text.
    return VyrReadNChanNSamp2DF64(task, samples, 10.0, array(std::vector<double>{}), text);
  }
};

TEST_F(LoggingTest, AFiniteRunLogsExactlyItsSamplesWhetherReadOrNot) {
  tTask* task = twoChannels("logged");
  ASSERT_EQ(configureLogging(task, file("run.log"), kLogAndRead, kCreateOrReplace, "group 1"), 0) << text(errorText);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  LStrHandle readText = str("");
  // Reading 30 of the 100 samples must not take them away from the log, which is checked for all
  // 100 below.
  EXPECT_STATUS(0, read(task, 30, readText), readText) << "log and read reads as without logging";
  ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
  const tLog log = readLog(file("run.log"));
  // Checked on its own, so that a file that could not be read is not reported as one with wrong
  // contents.
  ASSERT_TRUE(log.read);
  EXPECT_EQ(log.group, "group 1");
  EXPECT_EQ(log.channels, (std::vector<std::string>{"Dev1/ai0", "Dev1/ai1"}));
  ASSERT_EQ(log.rows.size(), 100u);
  expectSamples(task, log.rows);
}

TEST_F(LoggingTest, LogOnlyRefusesReadsAndStillLogsEverySample) {
  tTask* task = twoChannels("logOnly");
  ASSERT_EQ(configureLogging(task, file("only.log"), kLogOnly), 0) << text(errorText);
  LStrHandle readText = str("");
  // The read is refused as soon as the logging is configured, before any start.
  EXPECT_STATUS(kErrorReadWhileLoggingOnly, read(task, 10, readText), readText);
  EXPECT_NE(text(readText).find("log only"), std::string::npos) << text(readText);
  // The refused read must leave the task fit to run and its logging in place.
  run(task);
  const tLog log = readLog(file("only.log"));
  ASSERT_EQ(log.rows.size(), 100u);
  expectSamples(task, log.rows);
}

TEST_F(LoggingTest, NewFilesDuringARunHoldEachSampleOnceInOrder) {
  tTask* task = create("split", "Dev1/ai0:1");
  // Two seconds of samples, so that the three new files below are asked for
  // well inside the run even on a machine that is slow to wake this thread.
  ASSERT_EQ(sampleClock(task, kFinite, 600, 300.0), 0) << text(errorText);
  ASSERT_EQ(configureLogging(task, file("split.log"), kLogOnly), 0) << text(errorText);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  std::this_thread::sleep_for(120ms);
  // Gives the new file's path. The two later requests give none and get numbered names made from
  // the configured path: split_1.log and split_2.log, not other_1.log.
  ASSERT_EQ(VyrStartNewFile1620(task, str(file("other.log")), &errorText), 0) << text(errorText);
  std::this_thread::sleep_for(120ms);
  ASSERT_EQ(VyrStartNewFile(task, &errorText), 0) << text(errorText);
  std::this_thread::sleep_for(120ms);
  ASSERT_EQ(VyrStartNewFile(task, &errorText), 0) << "the request commits again: " << text(errorText);
  ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
  // Holds the number of samples in the files read so far. If split.log holds 36 rows, other.log
  // has to begin with sample 36, so a sample lost or doubled at a change of file shows up at once.
  uint64_t first = 0;
  // In the order in which the files were opened, which is not the order of their names.
  for (const char* name : {"split.log", "other.log", "split_1.log", "split_2.log"}) {
    const tLog log = readLog(file(name));
    ASSERT_TRUE(log.read) << name;
    expectSamples(task, log.rows, first);
    first += log.rows.size();
  }
  // The exact split depends on timing, so only the sum is fixed.
  EXPECT_EQ(first, 600u);
  // The named file does not use up a number: three requests make just two numbered files.
  EXPECT_FALSE(fs::exists(file("split_3.log")));
}

TEST_F(LoggingTest, TheFileOperationAndTheSettingsAreCheckedWithText) {
  tTask* task = twoChannels("refusals");
  // The stream is a temporary, so the file is written and closed when the statement ends, before
  // the library looks at it.
  std::ofstream(file("there.log"), std::ios::binary) << "kept\n";
  // Each case has one thing wrong: a create on a file that exists, an open on one that does not,
  // an empty path, and a mode and an operation outside the accepted values.
  struct Case {
    std::string path;
    int32_t mode, operation, code;
  } cases[] = {
      {file("there.log"), kLogOnly, kCreate, kErrorLoggingFileExists},
      {file("missing.log"), kLogOnly, kOpen, kErrorLoggingFileMissing},
      {"", kLogAndRead, kCreateOrReplace, kErrorLoggingPathEmpty},
      {file("a.log"), 1, kCreateOrReplace, kErrorLoggingModeInvalid},
      {file("a.log"), kLogOnly, 2, kErrorLoggingOperationInvalid},
  };
  for (const Case& c : cases) {
    EXPECT_STATUS(c.code, configureLogging(task, c.path, c.mode, c.operation), errorText);
    EXPECT_NE(text(errorText).find("refusals"), std::string::npos) << "the text names the task: " << text(errorText);
  }
  // The lambda makes the call first and then returns the handle, so the text that is searched
  // belongs to this call.
  EXPECT_NE(text([&] {
              configureLogging(task, file("there.log"), kLogOnly, kCreate);
              return errorText;
            }())
                .find("there.log"),
            std::string::npos)
      << "the text names the file";
  // "kept" and a line end are 5 bytes and no valid log, so the file must fail to read as one and
  // keep its size.
  EXPECT_EQ(readLog(file("there.log")).read, false);
  EXPECT_EQ(fs::file_size(file("there.log")), 5u) << "the existing file is left alone";
  // The refused open must not have created the file it was looking for.
  EXPECT_FALSE(fs::exists(file("missing.log")));
  // None of the refused settings above took effect, so the task still counts as not logging.
  EXPECT_STATUS(kErrorLoggingModeInvalid, VyrStartNewFile1620(task, str(""), &errorText), errorText)
      << "a task that does not log has no new file";
  // Runs without logging, only to show that logging cannot be configured during a run. The abort
  // then ends the run.
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  EXPECT_STATUS(kErrorTaskIsRunning, configureLogging(task, file("a.log"), kLogOnly), errorText);
  ASSERT_EQ(VyrAbort(task, 6, &errorText), 0) << text(errorText);
}

TEST_F(LoggingTest, AFailedWriteEndsLoggingAndTheNextControlCallReportsItOnce) {
  tTask* task = twoChannels("fullDisk");
  ASSERT_EQ(configureLogging(task, file("full.log"), kLogOnly), 0) << text(errorText);
  // Set before the start so that the run's own writes fail.
  ASSERT_TRUE(qzvyxTesting::failLogWrites(task, 1));
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  // The failed write does not end the acquisition: the wait still reaches the end and gives 0. The
  // error is kept until the stop below, which reports it.
  ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  EXPECT_STATUS(kErrorLoggingFileNotWritable, VyrControl(task, 1, &errorText), errorText);
  // The first stop handed over the error, so the second has nothing left to report.
  EXPECT_EQ(VyrControl(task, 1, &errorText), 0) << "reported once: " << text(errorText);
  EXPECT_EQ(readLog(file("full.log")).rows.size(), 0u);
}

// --- Debug sessions and synchronisation tests ---

TEST_F(RunningTest, TheDebugSessionExportsRefuseEveryCallWithText) {
  tTask* task = create("debug");
  // Gives VyrGetDebugTargets a pointer that is not null; the refusal is the same with and without
  // one.
  int unused = 0;
  for (int32_t code : {VyrCommitDebugSession(task, &errorText), VyrCommitDebugSession(nullptr, &errorText),
                       VyrGetDebugTargets(nullptr, &errorText), VyrGetDebugTargets(&unused, &errorText)}) {
    EXPECT_STATUS(kErrorOperationNotSupported, code, errorText);
    EXPECT_FALSE(text(errorText).empty());
    EXPECT_EQ(qzvyxTesting::lastReportedStatus().file, "oxktask");
  }
  EXPECT_EQ(VyrCommitDebugSession(task, nullptr), kErrorOperationNotSupported) << "without a text handle";
}

TEST_F(RunningTest, ADestroyOnASecondThreadFinishesInsideTheLongWait) {
  tTask* task = create("sync");
  uint32_t waitBefore = 0, waitAfter = 0, destroyBefore = 0, destroyAfter = 0;
  int32_t waited = 1;
  // The wait runs on its own thread while this one destroys the task. The four times they record
  // show how the two calls overlapped.
  std::thread wait([&] { waited = VyrSyncTestLongWait(task, &waitBefore, &waitAfter); });
  // Waits until the long wait holds the task's lock; a destroy before that would not test the
  // overlap. The loop also ends if the task's lock can no longer be queried.
  for (qzvyxTesting::tTaskLockState lock; qzvyxTesting::taskLockState(task, lock) && lock.lockCount == 0;)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(VyrSyncTestDestroyTask(task, &destroyBefore, &destroyAfter), 0);
  // `waited` and the wait's two times are written by the other thread, so they may be read only
  // after the join.
  wait.join();
  EXPECT_EQ(waited, 0);
  // The difference of unsigned values stays right even if the counter wraps between the two
  // readings.
  EXPECT_GE(waitAfter - waitBefore, 1000u) << "the wait under the lock";
  // Together with the next check this puts the destroy wholly inside the wait: it began after the
  // wait did and was over before the wait ended.
  EXPECT_LE(waitBefore, destroyBefore);
  EXPECT_LE(destroyAfter, waitAfter) << "the destroy did not wait for the lock";
  EXPECT_EQ(stateOf(task), 0xFFFFFFFFu) << "the task is gone";
  EXPECT_EQ(VyrSyncTestDestroyTask(task, &destroyBefore, &destroyAfter), 0) << "also for a task that is gone";
  EXPECT_EQ(VyrSyncTestDestroyTask(task, nullptr, nullptr), 0) << "nothing written through null pointers";
  EXPECT_EQ(VyrSyncTestLongWait(nullptr, nullptr, nullptr), kErrorInvalidTask);
}

// --- Watchdogs ---

TEST_F(RunningTest, AWatchdogResetInTimeDoesNotExpireAndOneLeftAloneDoes) {
  // A time-out of 0.1 seconds against resets every 20 ms leaves room for about five resets in each
  // period.
  tTask* dog = watchdog("dog", 0.1);
  ASSERT_NE(dog, nullptr);
  // The export takes one array each for the outputs, their values and their states, matched by
  // position. The temporary arrays live until the end of the full statement, so their `data()`
  // pointers are valid during the call.
  ASSERT_EQ(VyrCfgWatchdogAOExpirStates(dog, std::array{names({"Dev1/ao0"})}.data(),
                                        std::array{array(std::vector<double>{2.5})}.data(),
                                        std::array{array(std::vector<int32_t>{nQZVYXA100::kWatchdogAOVoltage})}.data(),
                                        &errorText),
            0)
      << text(errorText);
  LStrArrayHandle counters = names({"Dev1/ctr0"});
  UHandle high = array(std::vector<int32_t>{nQZVYXA100::kWatchdogCOHigh});
  ASSERT_EQ(VyrCfgWatchdogCOExpirStates(dog, &counters, &high, &errorText), 0) << text(errorText);
  // A whole port takes a single state, which then holds for each of its lines; line7 is checked
  // for that below.
  LStrArrayHandle port = names({"Dev1/port1"});
  UHandle low = array(std::vector<int32_t>{nQZVYXA100::kLevelLow});
  ASSERT_EQ(VyrCfgWatchdogDOExpirStates(dog, &port, &low, &errorText), 0) << text(errorText);
  // Forgets earlier levels. An output that nothing has set since then reads -1, which cannot be
  // mistaken for a low level of 0 or a high one of 1.
  qzvyxTesting::resetOutputLevels();
  // Tasks that wait for the expiry: on the device's terminal, and where the
  // watchdog routes its signal.
  nQZMDBG100::tStatus2 routed;
  nQZMSAI100::MAPIExportHWSignalMostSignals(dog, nQZVYXA100::kSignalWatchdogTimerExpiredEvent, u"/Dev1/PFI7", routed);
  ASSERT_TRUE(routed.isNotFatal()) << routed.getCode();
  tTask* onEvent = create("onEvent", "Dev1/port2/line1");
  tTask* onRoute = create("onRoute", "Dev1/ai1");
  // Both tasks are started before the watchdog, so they are already armed when its signal comes
  // and cannot miss the edge.
  for (auto [task, source] : {std::pair{onEvent, "/Dev1/WatchdogExpiredEvent"}, std::pair{onRoute, "/Dev1/PFI7"}}) {
    ASSERT_EQ(sampleClock(task, kFinite, 10), 0) << text(errorText);
    ASSERT_EQ(VyrCfgDigEdgeStartTrig(task, str(source), kRising, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  }
  auto armed = [&](tTask* task) { return runtimeState(task) == nQZMAS100::kRuntimeArmed; };
  ASSERT_EQ(VyrControl(dog, 0, &errorText), 0) << text(errorText);
  // Resets for 300 ms, three times the time-out, so the watchdog would surely have expired if the
  // resets had no effect.
  for (auto end = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < end;) {
    ASSERT_EQ(VyrWatchdogControl(dog, 0, &errorText), 0) << text(errorText);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(expired(dog)) << "reset every 20 ms";
  EXPECT_EQ(level(u"Dev1/ao0"), -1.0) << "no output touched yet";
  EXPECT_TRUE(armed(onEvent) && armed(onRoute)) << "no expiry signal yet";
  // The same 300 ms without a reset.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(expired(dog)) << "left alone for three time-outs";
  EXPECT_EQ(level(u"Dev1/ao0"), 2.5);
  // The expiry sets each output to its own state: the high counter reads 1, as does the line given
  // at creation, and the low port reads 0.
  EXPECT_EQ(level(u"Dev1/ctr0"), 1.0);
  EXPECT_EQ(level(u"Dev1/port0/line0"), 1.0) << "the creation's line";
  EXPECT_EQ(level(u"Dev1/port1/line7"), 0.0) << "a line of the port";
  EXPECT_FALSE(armed(onEvent)) << "triggered on /Dev1/WatchdogExpiredEvent";
  EXPECT_FALSE(armed(onRoute)) << "triggered where the signal is routed";
  // Both runs must also finish their 10 samples, which shows that the edge really started them.
  for (tTask* task : {onEvent, onRoute}) EXPECT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
  // Once expired, the watchdog refuses a reset with action 0 until action 1 has cleared the
  // expiry.
  EXPECT_STATUS(kErrorWatchdogExpired, VyrWatchdogControl(dog, 0, &errorText), errorText);
  EXPECT_EQ(VyrWatchdogControl(dog, 1, &errorText), 0) << text(errorText);
  EXPECT_FALSE(expired(dog)) << "cleared";
  // A failing program's resets are skipped: the watchdog expires although it calls.
  for (auto end = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < end;) {
    // The third argument is the caller's incoming status. With -1 the call still returns 0 but
    // does not reset the timer, so these calls do not keep the watchdog from expiring.
    ASSERT_EQ(VyrWatchdogControl1620(dog, 0, -1, &errorText), 0) << text(errorText);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(expired(dog)) << "a negative incoming status skips the reset";
  // The incoming status holds back only the reset: clearing with action 1 works despite the -1.
  EXPECT_EQ(VyrWatchdogControl1620(dog, 1, -1, &errorText), 0) << "and still clears: " << text(errorText);
  EXPECT_FALSE(expired(dog));
  EXPECT_EQ(VyrControl(dog, 1, &errorText), 0) << text(errorText);
}

TEST_F(RunningTest, TheWatchdogExportsRefuseWhatTheFrameworkRefusesWithText) {
  // The time-out of one second plays no part, because this watchdog is never started. That is also
  // what the "not started" case relies on.
  tTask* dog = watchdog("checked", 1.0);
  tTask* plain = create("plain");
  // These arrays are combined below so that each call breaks one rule, such as one line with two
  // states, or a digital line with a counter's state.
  UHandle one = array(std::vector<int32_t>{nQZVYXA100::kLevelHigh});
  UHandle two = array(std::vector<int32_t>{nQZVYXA100::kLevelHigh, nQZVYXA100::kLevelLow});
  UHandle counterHigh = array(std::vector<int32_t>{nQZVYXA100::kWatchdogCOHigh});
  // 20 volts comes with a valid kind of state, so the refusal in the "value" case is about the
  // number itself.
  UHandle volts = array(std::vector<double>{20.0});
  UHandle voltage = array(std::vector<int32_t>{nQZVYXA100::kWatchdogAOVoltage});
  LStrArrayHandle line = names({"Dev1/port0/line1"}), input = names({"Dev1/ai0"}), none = names({});
  UHandle empty = array(std::vector<int32_t>{});
  // A null pointer in place of the array of handles, unlike `none` and `empty`, which are real
  // arrays without elements.
  UHandle* absent = nullptr;
  // The calls are made while the table is being built, in the order written. They share one
  // `errorText`, so the table compares codes only and the texts are checked separately below.
  struct Case {
    const char* what;
    int32_t code;
    int32_t result;
  } cases[] = {
      {"not a watchdog", kErrorNotAWatchdogTask, VyrWatchdogControl(plain, 0, &errorText)},
      {"action 2", kErrorWatchdogActionInvalid, VyrWatchdogControl(dog, 2, &errorText)},
      {"not started", kErrorTaskNotRunning, VyrWatchdogControl(dog, 0, &errorText)},
      {"lengths", kErrorWatchdogExpirationCount, VyrCfgWatchdogDOExpirStates(dog, &line, &two, &errorText)},
      {"no outputs", kErrorWatchdogNoOutputs, VyrCfgWatchdogDOExpirStates(dog, &none, &empty, &errorText)},
      {"absent states", kErrorWatchdogNoOutputs, VyrCfgWatchdogDOExpirStates(dog, &line, absent, &errorText)},
      {"kind", kErrorPhysicalChannelKind, VyrCfgWatchdogDOExpirStates(dog, &input, &one, &errorText)},
      {"state", kErrorWatchdogStateInvalid, VyrCfgWatchdogDOExpirStates(dog, &line, &counterHigh, &errorText)},
      {"value", kErrorWatchdogStateInvalid,
       VyrCfgWatchdogAOExpirStates(dog, std::array{names({"Dev1/ao1"})}.data(), &volts, &voltage, &errorText)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.code) << c.what;
  EXPECT_STATUS(kErrorPhysicalChannelKind, VyrCfgWatchdogCOExpirStates(dog, &line, &one, &errorText), errorText);
  // The text has to name the channel that was refused, so that a user with many outputs can find
  // it.
  EXPECT_NE(text(errorText).find("Dev1/port0/line1"), std::string::npos) << text(errorText);

  // Leaves only the next call in the log, so that the arguments passed on to the framework can be
  // read from it.
  qzvyxTesting::clearCallLog();
  // The names and states are given and only the values are absent. Any error will do here; what
  // counts is what the framework was handed.
  ASSERT_NE(VyrCfgWatchdogAOExpirStates(dog, &line, absent, &one, &errorText), 0);
  auto calls = qzvyxTesting::callsTo("CfgWatchdogAOExpirStates");
  ASSERT_EQ(calls.size(), 1u);
  // The call still reaches the framework, but with nothing in it: the names and states that were
  // present are dropped as well, so it never sees vectors that do not belong together.
  EXPECT_EQ(calls[0]["channels"], "[]") << "an absent array leaves every vector empty";
  EXPECT_EQ(calls[0]["values"], "0");
  EXPECT_EQ(calls[0]["states"], "0");
}

}  // namespace
