// Task states and control, time, waits, timestamps, resources and task
// pointers that name no live task.
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "driverTesting.h"

namespace {

using namespace driverTesting;
using namespace std::chrono_literals;
using tSteady = std::chrono::steady_clock;
using nQZMAS100::kTaskAborted;
using nQZMAS100::kTaskCommitted;
using nQZMAS100::kTaskDone;
using nQZMAS100::kTaskReserved;
using nQZMAS100::kTaskRunning;
using nQZMAS100::kTaskUnverified;
using nQZMAS100::kTaskVerified;

// The steady clock never jumps when the wall clock is set, so the measured spans stay valid as
// lower and upper bounds.
double secondsSince(tSteady::time_point start) { return std::chrono::duration<double>(tSteady::now() - start).count(); }

// The fixture reaches each state through the same control actions that the tests examine, and
// checks the state it arrived in before handing the task over.
class TaskControl : public DriverTest {
 protected:
  // A task of Dev1/ai0 brought into a state: running is continuous, done
  // is a finite task that has had its one sample.
  tTask* taskIn(uint32_t state) {
    tTask* task = makeTask(u"Dev1/ai0");
    // Only the done state needs a task that ends by itself: one sample at 1000 per second is over
    // after about 1 ms. A continuous task would never get there, and a finite one might leave the
    // running state before the test looks at it.
    bool finite = state == kTaskDone;
    EXPECT_EQ(sampleClock(task, 1000.0, finite ? kAcquisitionFinite : kAcquisitionContinuous, 1), 0);
    // Unverified has no case because a task that has only been created and configured is already
    // in it; the check after the switch confirms that.
    switch (state) {
      case kTaskVerified: EXPECT_EQ(control(task, kActionVerify), 0); break;
      case kTaskReserved: EXPECT_EQ(control(task, kActionReserve), 0); break;
      case kTaskCommitted: EXPECT_EQ(control(task, kActionCommit), 0); break;
      case kTaskRunning: EXPECT_EQ(control(task, kActionStart), 0); break;
      case kTaskDone: {
        EXPECT_EQ(control(task, kActionStart), 0);
        tStatus2 status;
        MAPIWaitUntilDone(task, 10.0, status);
        EXPECT_TRUE(status.isOK());
        break;
      }
      case kTaskAborted:
        EXPECT_EQ(control(task, kActionStart), 0);
        EXPECT_EQ(control(task, kActionAbort), 0);
        break;
    }
    EXPECT_EQ(stateOf(task), state);
    return task;
  }
  // Tests that walk through many tasks on the same channel call this between them, since a task
  // that still holds its subsystem would make the next one fail to reserve it.
  static void destroy(tTask* task) {
    tStatus2 status;
    MAPIDestroyTask(task, nullptr, status);
    EXPECT_TRUE(status.isOK());
  }
};

// From each state, every action: the state after it, whether the caller's
// flush flag stays set (the action changed something) and the code.
TEST_F(TaskControl, EveryActionFromEveryState) {
  struct tOutcome {
    uint32_t state;
    uint32_t flush;
    int32_t code;
  };
  constexpr int32_t kBusy = kErrorTaskAlreadyRunning;
  constexpr int32_t kUnknown = kErrorInvalidControlAction;
  const uint32_t U = kTaskUnverified, V = kTaskVerified, Rs = kTaskReserved, C = kTaskCommitted, Run = kTaskRunning,
                 D = kTaskDone, A = kTaskAborted;
  // The position in byAction is the number passed as the action. Index 8 lies past the last known
  // action and must be refused in every state without changing anything.
  struct tRow {
    uint32_t from;
    tOutcome byAction[9];  // Start, Stop, Verify, Commit, Reserve, Unreserve, Abort, Uncommit, 8
  };
  // To read a cell, take row Rs, index 5: Unreserve on a reserved task leads to verified, keeps
  // the flush flag at 1 and returns 0. In row V the same action finds nothing to give back, so the
  // state stays and the flag is cleared to 0.
  const tRow rows[] = {
      {U, {{Run, 1, 0}, {U, 0, 0}, {V, 1, 0}, {C, 1, 0}, {Rs, 1, 0}, {U, 0, 0}, {U, 0, 0}, {U, 0, 0}, {U, 0, kUnknown}}},
      {V, {{Run, 1, 0}, {V, 0, 0}, {V, 0, 0}, {C, 1, 0}, {Rs, 1, 0}, {V, 0, 0}, {V, 0, 0}, {V, 0, 0}, {V, 0, kUnknown}}},
      {Rs, {{Run, 1, 0}, {Rs, 0, 0}, {Rs, 0, 0}, {C, 1, 0}, {Rs, 0, 0}, {V, 1, 0}, {A, 1, 0}, {Rs, 0, 0}, {Rs, 0, kUnknown}}},
      {C, {{Run, 1, 0}, {C, 0, 0}, {C, 0, 0}, {C, 0, 0}, {C, 0, 0}, {V, 1, 0}, {A, 1, 0}, {Rs, 1, 0}, {C, 0, kUnknown}}},
      {Run, {{Run, 0, kBusy}, {V, 1, 0}, {Run, 0, 0}, {Run, 0, 0}, {Run, 0, 0}, {V, 1, 0}, {A, 1, 0}, {Run, 0, 0}, {Run, 0, kUnknown}}},
      {D, {{D, 0, kBusy}, {V, 1, 0}, {D, 0, 0}, {D, 0, 0}, {D, 0, 0}, {V, 1, 0}, {A, 1, 0}, {D, 0, 0}, {D, 0, kUnknown}}},
      {A, {{Run, 1, 0}, {A, 0, 0}, {V, 1, 0}, {C, 1, 0}, {Rs, 1, 0}, {V, 1, 0}, {A, 0, 0}, {A, 0, 0}, {A, 0, kUnknown}}},
  };
  for (const tRow& row : rows) {
    for (uint32_t action = 0; action < 9; ++action) {
      const tOutcome& expected = row.byAction[action];
      // Every cell gets a fresh task, 7 states times 9 actions, so no outcome depends on the
      // action tried before it.
      tTask* task = taskIn(row.from);
      // The flag goes in as 1, so a 0 afterwards was written by the call, while a 1 means that the
      // call left it set.
      uint32_t flush = 1;
      EXPECT_EQ(control(task, action, &flush), expected.code) << "from " << row.from << ", action " << action;
      EXPECT_EQ(flush, expected.flush) << "from " << row.from << ", action " << action;
      EXPECT_EQ(stateOf(task), expected.state) << "from " << row.from << ", action " << action;
      destroy(task);
    }
  }
}

TEST_F(TaskControl, StopReturnsToTheStateBeforeStartAndWarnsWhenAFiniteTaskIsCutShort) {
  tTask* task = makeTask(u"Dev1/ai0");
  // 100000 samples at 1000 per second take 100 s, so the stop below is certain to come before the
  // task is done.
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 100000), 0);
  // The explicit commit decides where the stop leads. A task started straight from unverified goes
  // back to verified instead, as the Run row of the table above shows.
  ASSERT_EQ(control(task, kActionCommit), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  EXPECT_EQ(control(task, kActionStop), kWarningStoppedBeforeDone);
  EXPECT_EQ(stateOf(task), kTaskCommitted);  // still holding what it committed
  ASSERT_EQ(control(task, kActionStart), 0);
  EXPECT_EQ(control(task, kActionAbort), 0);
  EXPECT_EQ(stateOf(task), kTaskAborted);
}

TEST_F(TaskControl, TheTasksOwnOperationsAreTheControlActions) {
  tTask* task = makeTask(u"Dev1/ai0");
  // One status runs through all the operations and is checked once at the end, while the state is
  // checked after nearly every step.
  tStatus2 status;
  task->prepare(status);
  EXPECT_EQ(stateOf(task), kTaskCommitted);
  task->start(status);
  EXPECT_EQ(stateOf(task), kTaskRunning);
  task->stop(status);
  EXPECT_EQ(stateOf(task), kTaskCommitted);
  // Unprepare gives up the reservation as well as the commitment, so the task falls back to
  // verified and not to reserved, as Unreserve does from committed.
  task->unprepare(status);
  EXPECT_EQ(stateOf(task), kTaskVerified);
  task->start(status);
  task->abort(status);
  EXPECT_EQ(stateOf(task), kTaskAborted);
  EXPECT_TRUE(status.isOK());
}

TEST_F(TaskControl, AFiniteTaskIsDoneItsSamplesOverItsRateAfterItsStart) {
  // The four channels do not lengthen the run, because the sample count applies to each channel:
  // 100 samples at 1000 per second last 0.1 s.
  tTask* task = makeTask(u"Dev1/ai0:3");
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 100), 0);  // 0.1 s
  tStatus2 status;
  // The 7 is neither of the two answers, so the check shows that the call really wrote its output.
  uint32_t done = 7;
  MAPIIsTaskDone(task, 0, done, status);
  EXPECT_EQ(done, 1u);  // not started: nothing to wait for

  // The time is taken before the start, so the measured span cannot be shorter than the run
  // itself. The bound of 0.099 s leaves 1 ms of tolerance below the nominal 0.1 s.
  tSteady::time_point start = tSteady::now();
  ASSERT_EQ(control(task, kActionStart), 0);
  MAPIIsTaskDone(task, 0, done, status);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(stateOf(task), kTaskRunning);
  MAPIWaitUntilDone(task, 10.0, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  EXPECT_GE(secondsSince(start), 0.099);
  MAPIIsTaskDone(task, 0, done, status);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(stateOf(task), kTaskDone);
  EXPECT_EQ(control(task, kActionStop), 0);  // no warning once done
}

TEST_F(TaskControl, WaitsTimeOutAndRefuseTimeOutsThatAreNoTimes) {
  tTask* task = makeTask(u"Dev1/ai0");
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionContinuous, 1000), 0);
  tStatus2 idle;
  MAPIWaitUntilDone(task, 0.0, idle);
  EXPECT_TRUE(idle.isOK());  // a task that does not run is done

  ASSERT_EQ(control(task, kActionStart), 0);
  tSteady::time_point start = tSteady::now();
  tStatus2 status;
  MAPIWaitUntilDone(task, 0.05, status);
  EXPECT_EQ(status.getCode(), kErrorWaitUntilDoneTimedOut);
  EXPECT_GE(secondsSince(start), 0.049);
  // The value -1 is missing on purpose of the rule: it is accepted as a wait without limit, and
  // the blocked calls further down use it. NaN needs a check of its own because every ordered
  // comparison with it is false, so a test for negative values alone would let it pass.
  for (double invalid : {-2.0, -0.5, std::nan("")}) {
    tStatus2 refused;
    MAPIWaitUntilDone(task, invalid, refused);
    EXPECT_EQ(refused.getCode(), kErrorInvalidTimeout) << invalid;
  }
  EXPECT_EQ(control(task, kActionAbort), 0);
  tStatus2 aborted;
  // An aborted task does not run either, but unlike the idle task above its wait reports the abort
  // instead of success.
  MAPIWaitUntilDone(task, 1.0, aborted);
  EXPECT_EQ(aborted.getCode(), kErrorTaskAborted);

  // A task timed on demand has nothing to wait for.
  tTask* onDemand = makeTask(u"Dev1/ao0");
  ASSERT_EQ(control(onDemand, kActionStart), 0);
  tStatus2 immediate;
  MAPIWaitUntilDone(onDemand, 0.0, immediate);
  EXPECT_TRUE(immediate.isOK());
}

// A call blocked in a task, and what another thread does to the task.
TEST_F(TaskControl, AbortStopAndDestroyWakeEveryBlockedCallPromptly) {
  enum tBlocker { kWaitUntilDone, kNextSampleClock, kTimestamp };
  enum tWaker { kAbort, kOwnAbort, kStop, kDestroy };
  struct tCase {
    tBlocker blocker;
    tWaker waker;
    int32_t code;
  };
  // The code depends on the blocker as well as the waker. A stop ends a wait for done with
  // success, since a stopped task has nothing left to wait for, but ends a sample clock wait with
  // an error because the awaited clock will not come.
  const tCase cases[] = {
      {kWaitUntilDone, kAbort, kErrorTaskAborted},    {kWaitUntilDone, kOwnAbort, kErrorTaskAborted},
      {kWaitUntilDone, kStop, 0},                     {kWaitUntilDone, kDestroy, kErrorInvalidTask},
      {kNextSampleClock, kAbort, kErrorTaskAborted},  {kNextSampleClock, kStop, kErrorTaskNotRunning},
      {kNextSampleClock, kDestroy, kErrorInvalidTask}, {kTimestamp, kAbort, kErrorTaskAborted},
      {kTimestamp, kDestroy, kErrorInvalidTask},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    tTask* task = nullptr;
    std::u16string name;
    MAPICreateTask(task, name, u"", u"Dev1/ai0", nullptr, status);
    ASSERT_TRUE(status.isOK());
    // One sample clock every 5 s: nothing ends on its own during the test.
    MAPICfgSampClkTiming(task, u"", 0.2, kEdgeRising,
                         c.blocker == kNextSampleClock ? kAcquisitionHWTimedSinglePoint : kAcquisitionContinuous, 1,
                         status);
    // The timestamp case leaves its task unstarted. The start trigger then has no time yet, and
    // the call blocks until the waker acts.
    if (c.blocker != kTimestamp) {
      ASSERT_EQ(control(task, kActionStart), 0);
    }
    // The expert pointer is null until this call has been made, so it must come before the thread
    // that uses it is started.
    task->initializeWaitForNextSampleClockExperttInterface(status);
    // The blocked thread holds a reference, as every caller of a task's
    // member operations does; the destroy must not free what it uses.
    tMutexWrapper* reference = tTaskSyncManager::getInstance().getTaskMutex(task, status);
    ASSERT_NE(reference, nullptr);
    // The promise carries the code out of the thread and lets this thread wait with a time limit,
    // which a plain join cannot do.
    std::promise<int32_t> result;
    std::thread blocked([&] {
      tStatus2 local;
      uint32_t late = 0;
      tSSTimeAbsolute time;
      switch (c.blocker) {
        case kWaitUntilDone: MAPIWaitUntilDone(task, -1.0, local); break;
        case kNextSampleClock: task->getWaitForNextSampleClockExpert()->wait(-1.0, late, local); break;
        case kTimestamp: MAPIWaitForValidTimestamp(task, kTimestampStartTrigger, -1.0, time, local); break;
      }
      result.set_value(local.getCode());
    });
    // This gives the thread time to enter its blocking call, so that the waker meets a blocked
    // caller and not one still on its way.
    std::this_thread::sleep_for(50ms);
    tSteady::time_point woken = tSteady::now();
    tStatus2 action;
    switch (c.waker) {
      case kAbort: MAPIAbort(task, action); break;
      case kOwnAbort: task->abort(action); break;
      case kStop: EXPECT_EQ(control(task, kActionStop), 0); break;
      case kDestroy: MAPIDestroyTask(task, nullptr, action); break;
    }
    std::future<int32_t> ended = result.get_future();
    bool prompt = ended.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(prompt) << "blocker " << c.blocker << " did not wake for waker " << c.waker;
    // If the waker had no effect, an abort is tried as well, because the join below would
    // otherwise wait for a thread that may never end.
    if (!prompt) MAPIAbort(task, action);
    // The lambda uses this iteration's locals by reference, so the thread must have ended before
    // they go out of scope.
    blocked.join();
    EXPECT_EQ(ended.get(), c.code) << "blocker " << c.blocker << ", waker " << c.waker;
    EXPECT_LT(secondsSince(woken), 5.0);
    // A member operation on a destroyed task that is still referenced says so.
    tStatus2 after;
    // The reference taken above is still held, which is what allows a member call on a destroyed
    // task at all. After an abort or a stop the same task simply starts again, so 0 is expected
    // there.
    task->start(after);
    EXPECT_EQ(after.getCode(), c.waker == kDestroy ? kErrorInvalidTask : 0);
    // This gives the reference back. Beyond this point the task's members must not be used any
    // more; the pointer is only handed to the destroy function.
    reference->useCount.fetch_sub(1);
    tStatus2 cleanup;
    // For the cases that did not destroy their task this frees Dev1 for the next one. For the
    // others the task is already gone, so the status is deliberately left unchecked.
    MAPIDestroyTask(task, nullptr, cleanup);
  }
}

TEST_F(TaskControl, TheNextSampleClockWaitTellsWhenTheCallerIsLate) {
  tTask* task = makeTask(u"Dev1/ai0");
  ASSERT_EQ(sampleClock(task, 20.0, kAcquisitionHWTimedSinglePoint, 1), 0);  // a clock every 50 ms
  tStatus2 status;
  EXPECT_EQ(task->getWaitForNextSampleClockExpert(), nullptr);
  task->initializeWaitForNextSampleClockExperttInterface(status);
  iWaitForNextSampleClockExpert* expert = task->getWaitForNextSampleClockExpert();
  ASSERT_NE(expert, nullptr);
  uint32_t late = 7;
  expert->wait(1.0, late, status);
  EXPECT_EQ(status.getCode(), kErrorTaskNotRunning);

  ASSERT_EQ(control(task, kActionStart), 0);
  // The status still holds the not-running error of the wait before the start, so it is replaced
  // before the successful waits are collected in it.
  status = tStatus2();
  expert->wait(1.0, late, status);
  EXPECT_EQ(late, 0u);
  // Counted from the clock that ended the last wait, the next ones come after 50, 100 and 150 ms.
  // A sleep of 130 ms therefore passes two of them and ends before the third.
  std::this_thread::sleep_for(130ms);  // misses two clocks
  tSteady::time_point before = tSteady::now();
  expert->wait(1.0, late, status);
  EXPECT_EQ(late, 1u);
  EXPECT_LT(secondsSince(before), 0.04);  // a late caller does not wait
  // Lateness is reported once. The late call has caught up with the clock, so this one waits for
  // the next clock as usual and clears the flag.
  expert->wait(1.0, late, status);
  EXPECT_EQ(late, 0u);
  EXPECT_TRUE(status.isOK()) << status.getCode();

  // A clock every 5 s is not there within 10 ms.
  EXPECT_EQ(control(task, kActionStop), 0);
  // The task was stopped before its timing is changed. The expert fetched at the beginning is used
  // throughout, across stops, new timings and restarts.
  ASSERT_EQ(sampleClock(task, 0.2, kAcquisitionHWTimedSinglePoint, 1), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  expert->wait(0.01, late, status);
  EXPECT_EQ(status.getCode(), kErrorSampleClockWaitTimedOut);

  // A finite task has as many clocks as samples; a task without a clock has none.
  EXPECT_EQ(control(task, kActionStop), 0);
  ASSERT_EQ(sampleClock(task, 20.0, kAcquisitionFinite, 2), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  tStatus2 finite;
  // At 20 samples per second the two clocks of this run come about 50 and 100 ms after the start.
  // The first two waits take them, and the third finds a run that has no clock left.
  expert->wait(1.0, late, finite);
  expert->wait(1.0, late, finite);
  EXPECT_TRUE(finite.isOK());
  expert->wait(1.0, late, finite);
  EXPECT_EQ(finite.getCode(), kErrorTaskNotRunning);
  tTask* onDemand = makeTask(u"Dev1/ao0");
  ASSERT_EQ(control(onDemand, kActionStart), 0);
  tStatus2 unclocked;
  onDemand->initializeWaitForNextSampleClockExperttInterface(unclocked);
  onDemand->getWaitForNextSampleClockExpert()->wait(1.0, late, unclocked);
  EXPECT_EQ(unclocked.getCode(), kErrorNotSampleClockTimed);
}

TEST_F(TaskControl, TimestampsComeFromTheStartOfTheRun) {
  tTask* task = makeTask(u"Dev1/ai0");
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 1000), 0);
  tStatus2 status;
  tSSTimeAbsolute time;
  MAPIWaitForValidTimestamp(task, kTimestampStartTrigger, 0.02, time, status);
  EXPECT_EQ(status.getCode(), kErrorTimestampWaitTimedOut);  // not started
  status = tStatus2();
  // A missing trigger is told apart from a late one: without a reference trigger no time can ever
  // arrive, so the answer is not-available, whereas the unstarted task above ran into a time-out.
  MAPIWaitForValidTimestamp(task, kTimestampReferenceTrigger, 0.0, time, status);
  EXPECT_EQ(status.getCode(), kErrorTimestampNotAvailable);  // no reference trigger
  status = tStatus2();
  MAPIWaitForValidTimestamp(task, tTimestampEvent(12345), 0.0, time, status);
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);

  status = tStatus2();
  MAPICfgDigEdgeRefTrig(task, u"PFI0", kEdgeRising, 100, status);
  // Timestamps are absolute, so they are compared with the system clock and not with the steady
  // clock used for spans. The readings before and after the start bracket the moment the task
  // began.
  auto wallSeconds = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  double before = wallSeconds();
  ASSERT_EQ(control(task, kActionStart), 0);
  double after = wallSeconds();
  tSSTimeAbsolute start, first, reference;
  MAPIWaitForValidTimestamp(task, kTimestampStartTrigger, 1.0, start, status);
  MAPIWaitForValidTimestamp(task, kTimestampFirstSample, 1.0, first, status);
  // An edge before the 100 pretrigger samples exist does not count; one after does.
  qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI0", true);
  // At 1000 samples per second 150 ms yield about 150 samples, enough to pass the 100 pretrigger
  // samples, so the second edge counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const tSSTimeAbsolute edge = qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI0", true);
  MAPIWaitForValidTimestamp(task, kTimestampReferenceTrigger, 5.0, reference, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  EXPECT_GE(start.toSeconds(), before - 0.001);
  EXPECT_LE(start.toSeconds(), after + 0.001);
  // The first sample comes one full period after the start trigger, 1 / 1000 s, and not at the
  // trigger itself.
  EXPECT_NEAR(first.toSeconds() - start.toSeconds(), 0.001, 1e-6);
  // The reference's sample is the first clock at or after the edge.
  EXPECT_GE(reference.toSeconds(), edge.toSeconds() - 0.0005);
  // The next clock follows the edge within 1 ms, and the rest of the 2.5 ms is tolerance. The
  // ignored first edge lies about 150 ms earlier, so a reference taken from it would fail the
  // lower bound.
  EXPECT_LE(reference.toSeconds(), edge.toSeconds() + 0.0025);
  uint32_t words[4];
  // The comparison is exact, so the four words must carry the whole time without rounding.
  start.toWords(words);
  EXPECT_EQ(tSSTimeAbsolute::fromWords(words), start);
  MAPIWaitForValidTimestamp(task, kTimestampArmStartTrigger, 0.0, time, status);
  EXPECT_EQ(status.getCode(), kErrorTimestampNotAvailable);
}

TEST_F(TaskControl, TasksReserveTheSubsystemsOfTheirDevicesAndAResetAbortsThem) {
  tTask* first = makeTask(u"Dev1/ai0");
  tTask* second = makeTask(u"Dev1/ai1");
  tTask* output = makeTask(u"Dev1/ao0");
  ASSERT_EQ(control(first, kActionStart), 0);
  tStatus2 status;
  uint32_t flush = 1;
  // The call is made directly here because the test needs the full status, whose report names the
  // contested device, and not just the code.
  MAPIControl130(second, kActionStart, flush, status);
  EXPECT_EQ(status.getCode(), kErrorResourceReserved);
  EXPECT_EQ(reportText(status, nQZMDBG100::kReportKeyErrorContext), u"Dev1");
  // The refused start had already verified the task before the reservation failed, and that
  // progress is kept: the state is verified, not unverified.
  EXPECT_EQ(stateOf(second), kTaskVerified);
  EXPECT_EQ(control(output, kActionStart), 0);  // another subsystem

  // The count is read first and compared by difference, so resets made earlier in the same process
  // do not matter.
  uint64_t resets = nQZMHWCF100::tHardwareConfiguration::getInstance().getResetCount(u"Dev1");
  tStatus2 reset;
  // The name is given in lower case while the count is asked for as Dev1, so device names have to
  // match without regard to case.
  MAPIDeviceReset(u"dev1", reset);
  EXPECT_TRUE(reset.isOK());
  EXPECT_EQ(nQZMHWCF100::tHardwareConfiguration::getInstance().getResetCount(u"Dev1"), resets + 1);
  EXPECT_EQ(stateOf(first), kTaskAborted);
  EXPECT_EQ(stateOf(output), kTaskAborted);
  EXPECT_EQ(control(second, kActionStart), 0);  // the reset freed the subsystem

  MAPIDeviceReset(u"Dev9", reset);
  EXPECT_EQ(reset.getCode(), kErrorDeviceNotFound);
  tStatus2 test;
  MAPIDeviceSelfTest(u"Dev1", test);
  MAPIDeviceSelfTest(u"Dev1", u"localhost", test);
  EXPECT_TRUE(test.isOK());
  MAPIDeviceSelfTest(u"Dev1", u"far-away-pc", test);
  EXPECT_EQ(test.getCode(), kErrorRemoteTargetNotSupported);
}

TEST_F(TaskControl, TheDoneTestWithAnIncomingErrorSaysDoneWithoutLookingAtTheTask) {
  // The pointer leads to a plain int. With an incoming error the function must answer before it
  // treats the argument as a task, and the error itself is not copied into the status.
  int notATask = 0;
  tStatus2 status;
  uint32_t done = 0;
  MAPIIsTaskDone(reinterpret_cast<tTask*>(&notATask), -50103, done, status);
  EXPECT_EQ(done, 1u);
  EXPECT_TRUE(status.isOK());
  tTask* task = makeTask(u"Dev1/ai0");
  MAPIGetTaskState(task, nullptr, status);
  EXPECT_EQ(status.getCode(), kErrorNullOutput);
}

// Every function that takes a task refuses one that is not live, whatever
// the pointer holds.
TEST_F(TaskControl, ATaskPointerThatNamesNoLiveTaskGivesAnErrorEverywhere) {
  using tCall = std::function<void(tTask*, tStatus2&)>;
  // The other arguments are filled in with usable values, and the table expects the same code from
  // each entry, so the task has to be checked before anything else is reported.
  const std::pair<const char*, tCall> calls[] = {
      {"control", [](tTask* t, tStatus2& s) { uint32_t f = 1; MAPIControl130(t, kActionStart, f, s); }},
      {"abort", [](tTask* t, tStatus2& s) { MAPIAbort(t, s); }},
      {"wait", [](tTask* t, tStatus2& s) { MAPIWaitUntilDone(t, 1.0, s); }},
      {"done", [](tTask* t, tStatus2& s) { uint32_t d; MAPIIsTaskDone(t, 0, d, s); }},
      {"timestamp", [](tTask* t, tStatus2& s) { tSSTimeAbsolute a; MAPIWaitForValidTimestamp(t, kTimestampStartTrigger, 1.0, a, s); }},
      {"state", [](tTask* t, tStatus2& s) { uint32_t v; MAPIGetTaskState(t, &v, s); }},
      {"sample clock", [](tTask* t, tStatus2& s) { MAPICfgSampClkTiming(t, u"", 1000.0, kEdgeRising, kAcquisitionFinite, 10, s); }},
      {"pipelined", [](tTask* t, tStatus2& s) { MAPICfgPipelinedSampClkTiming(t, u"", 1000.0, kEdgeRising, kAcquisitionFinite, 10, s); }},
      {"handshaking", [](tTask* t, tStatus2& s) { MAPICfgHandshakingTiming(t, kAcquisitionFinite, 10, s); }},
      {"implicit", [](tTask* t, tStatus2& s) { MAPICfgImplicitTiming(t, kAcquisitionFinite, 10, s); }},
      {"change detection", [](tTask* t, tStatus2& s) { MAPICfgChangeDetectionTiming(t, {}, {}, kAcquisitionFinite, 10, s); }},
      {"burst import", [](tTask* t, tStatus2& s) {
         MAPICfgBurstHandshakingTimingImportClock(t, kAcquisitionFinite, 10, 1.0, u"", kEdgeRising, kLevelHigh, kPolarityActiveHigh, s);
       }},
      {"burst export", [](tTask* t, tStatus2& s) {
         MAPICfgBurstHandshakingTimingExportClock(t, kAcquisitionFinite, 10, 1.0, {}, kPolarityActiveHigh, kLevelHigh, kPolarityActiveHigh, s);
       }},
      {"start trigger", [](tTask* t, tStatus2& s) { MAPICfgDigEdgeStartTrig(t, u"PFI0", kEdgeRising, s); }},
      {"reference trigger", [](tTask* t, tStatus2& s) { MAPICfgDigEdgeRefTrig(t, u"PFI0", kEdgeRising, 1, s); }},
      {"no start trigger", [](tTask* t, tStatus2& s) { MAPIDisableStartTrig(t, s); }},
      {"no reference trigger", [](tTask* t, tStatus2& s) { MAPIDisableRefTrig(t, s); }},
      {"add channels", [](tTask* t, tStatus2& s) { MAPIAddChannelsToTask(t, u"Dev1/ai0", s); }},
      {"destroy", [](tTask* t, tStatus2& s) { MAPIDestroyTask(t, nullptr, s); }},
  };
  tTask* destroyed = makeTask(u"Dev1/ai0");
  tStatus2 status;
  MAPIDestroyTask(destroyed, nullptr, status);
  ASSERT_TRUE(status.isOK());
  alignas(16) unsigned char notATask[256] = {0xA5};
  // Three kinds of bad pointer are tried: one that was a task until just now, one to memory that
  // never was a task, and null. The first two look like usable addresses, so a null check alone is
  // not enough.
  for (tTask* stale : {destroyed, reinterpret_cast<tTask*>(notATask), static_cast<tTask*>(nullptr)}) {
    for (const auto& [what, call] : calls) {
      tStatus2 refused;
      call(stale, refused);
      EXPECT_EQ(refused.getCode(), kErrorInvalidTask) << what;
    }
  }
}

}  // namespace
