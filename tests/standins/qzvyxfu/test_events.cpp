// The framework's task events: what the event thread tells registered
// actions, the refusals of registration, and who owns an action when.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include <qzvyx/runningTaskApi.h>

#include "eventsTesting.h"
#include "writerTesting.h"

using namespace eventsTesting;
using qzvyxTesting::fireRegisteredDoneStatus;
using qzvyxTesting::fireRegisteredEvent;
using qzvyxTesting::liveEventActionCount;

namespace {

// The register helpers share one ownership rule: they allocate the recorder, hand it over, and
// delete it again only if the registration was refused. They return the code, so a test can expect
// success or a certain refusal.
class Events : public writerTesting::WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    // Taken before the test registers anything, so TearDown can compare against it even if other
    // actions exist in the process.
    _actionsBefore = liveEventActionCount();
  }
  void TearDown() override {
    WriterTest::TearDown();  // destroys the tasks, and with them their actions
    EXPECT_EQ(liveEventActionCount(), _actionsBefore) << "an action outlived its task";
  }

  // The action reports into the record by reference, so the record stays readable after the action
  // has been deleted.
  static int32_t registerSignal(tTask* task, int32_t signal, tRecord& record) {
    tStatus2 status;
    auto* action = new tSignalRecorder(record);
    registerSignalEvent(task, signal, action, 0, status);
    // Only a fatal status means refusal. After a mere warning the action is registered, and
    // deleting it would leave the task with a dangling pointer.
    if (status.isFatal()) delete action;  // a refused action stays the caller's
    return status.getCode();
  }
  static int32_t registerEveryN(tTask* task, int32_t type, uint32_t n, tRecord& record) {
    tStatus2 status;
    auto* action = new tEveryNRecorder(record);
    // Any type other than this one goes to the transferred call, so a wrong constant is not
    // refused here.
    if (type == kEventTypeEveryNSamplesAcquiredIntoBuffer)
      registerEveryNSamplesAcqIntoBufferEvent(task, n, action, 0, status);
    else
      registerEveryNSamplesTransferredFromBufferEvent(task, n, action, 0, status);
    if (status.isFatal()) delete action;
    return status.getCode();
  }
  static int32_t registerDone(tTask* task, tRecord& record) {
    tStatus2 status;
    auto* action = new tDoneRecorder(record);
    registerDoneStatusEvent(task, action, 0, status);
    if (status.isFatal()) delete action;
    return status.getCode();
  }
  static int32_t unregister(tTask* task, int32_t type) {
    tStatus2 status;
    unregisterEvent(task, type, status);
    return status.getCode();
  }
  // A failed ASSERT returns from this helper, not from the test that called it. The task is left
  // done but not stopped, so another start needs kActionStop first.
  static void runToTheEnd(tTask* task) {
    ASSERT_EQ(control(task, kActionStart), 0);
    tStatus2 status;
    MAPIWaitUntilDone(task, 10.0, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
  }

  // Records outlive the tasks (and so the actions) of the test.
  tRecord& record() { return _records.emplace_back(); }

 private:
  int64_t _actionsBefore = 0;
  std::list<tRecord> _records;
};

TEST_F(Events, AFiniteRunTellsItsClocksBlocksAndEndFromTheEventThread) {
  tTask* task = clockedTask(u"Dev1/ai0", 4000, 200);
  tRecord& clocks = record();
  tRecord& done = record();
  // Registration has to come before the start, since a running task refuses it.
  ASSERT_EQ(registerSignal(task, kSignalSampleClock, clocks), 0);
  ASSERT_EQ(registerDone(task, done), 0);
  runToTheEnd(task);
  // Calls arrive from another thread, so the test polls. It compares the total of occurrences, not
  // the number of calls, because one call may carry several ticks.
  ASSERT_TRUE(eventually([&] { return clocks.total() == 200 && done.calls() == 1; })) << clocks.total();
  // The polling ends at the first match, so surplus calls need a moment to show up before the
  // total is checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(clocks.total(), 200u);  // nothing beyond the run's samples
  // The event thread appends to these vectors, so reading them needs the record's mutex.
  std::lock_guard lock(clocks.mutex);
  for (size_t i = 0; i < clocks.threads.size(); ++i) {
    EXPECT_GE(clocks.occurrences[i], 1u);
    EXPECT_NE(clocks.threads[i], std::this_thread::get_id());
    EXPECT_EQ(clocks.threads[i], done.threads[0]) << "one event thread calls every action";
  }
  EXPECT_EQ(done.doneCodes, std::vector<int32_t>{1});  // onDone() without a status
}

TEST_F(Events, OccurrencesWhileAnActionIsBusyComeInItsNextCall) {
  // A clock taken from a terminal ticks on the edges driven there.
  tTask* task = makeTask(u"Dev1/ai0");
  ASSERT_EQ(sampleClock(task, 1000, kAcquisitionFinite, 10, u"/Dev1/PFI3"), 0);
  tRecord& clocks = record();
  // Captured by value as a shared pointer, so the callback keeps the flag alive even if the test
  // body has returned early.
  auto released = std::make_shared<std::atomic<bool>>(false);
  // Runs inside the action's call and so holds up the event thread until the test releases it.
  clocks.during = [released] {
    while (!released->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_EQ(registerSignal(task, kSignalSampleClock, clocks), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  // A rising and a falling edge make one tick: ten pulses complete the ten samples of the finite
  // run.
  auto pulse = [] {
    qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI3", true);
    qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI3", false);
  };
  pulse();
  // The first call must be under way before more pulses come. Otherwise it could start with
  // several ticks and the split checked below would vary.
  ASSERT_TRUE(eventually([&] { return clocks.callsRunning.load() == 1; }));
  for (int i = 0; i < 9; ++i) pulse();  // while the first call is busy
  released->store(true);
  ASSERT_TRUE(eventually([&] { return clocks.total() == 10; })) << clocks.total();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::lock_guard lock(clocks.mutex);
  // Two calls in all: the first with its single tick, then one for the nine that piled up, so none
  // is lost and none gets a call of its own.
  EXPECT_EQ(clocks.occurrences, (std::vector<uint64_t>{1, 9}));
}

TEST_F(Events, EveryNSamplesCountsWholeBlocksOfInputsAndOutputs) {
  tTask* input = clockedTask(u"Dev1/ai0", 10000, 1000);
  tRecord& acquired = record();
  tRecord& transferred = record();
  // The two block types are separate registrations, so one task can hold both at once.
  ASSERT_EQ(registerEveryN(input, kEventTypeEveryNSamplesAcquiredIntoBuffer, 100, acquired), 0);
  ASSERT_EQ(registerEveryN(input, kEventTypeEveryNSamplesTransferredFromBuffer, 300, transferred), 0);
  runToTheEnd(input);
  // Only whole blocks count: 1000 samples make 10 blocks of 100, but 3 blocks of 300, and the last
  // 100 samples cause no event.
  ASSERT_TRUE(eventually([&] { return acquired.total() == 10 && transferred.total() == 3; }));
  {
    std::lock_guard lock(acquired.mutex);
    // The count passed is the block size given at registration, even if one call stands for
    // several blocks.
    for (uint32_t n : acquired.sampleCounts) EXPECT_EQ(n, 100u);
  }

  // An output task: blocks written into its buffer, blocks it generated.
  tTask* output = outputTask(u"Dev1/ao0", 10000, 500);
  tRecord& written = record();
  tRecord& generated = record();
  // For an output the directions turn round: samples enter the buffer by writing and leave it by
  // generation.
  ASSERT_EQ(registerEveryN(output, kEventTypeEveryNSamplesAcquiredIntoBuffer, 100, written), 0);
  ASSERT_EQ(registerEveryN(output, kEventTypeEveryNSamplesTransferredFromBuffer, 250, generated), 0);
  uint64_t count = 0;
  // Written after the registration, so its blocks are counted, and before the start, so there is
  // data to generate. 500 samples give 5 written blocks of 100 and 2 generated blocks of 250.
  ASSERT_EQ(writeF64(output, ramp(500, 0.0, 0.001), 500, count), 0);
  runToTheEnd(output);
  ASSERT_TRUE(eventually([&] { return written.total() == 5 && generated.total() == 2; }))
      << written.total() << " " << generated.total();
}

// Each signal the engine counts, made to occur by its own means.
TEST_F(Events, EachSignalIsCountedInItsRun) {
  struct tCase {
    const char* name;
    int32_t signal;
    std::function<tTask*()> make;
    std::function<void(tTask*)> drive;  // after the start
    uint64_t expected;
  };
  // The wait's status is dropped; a run that did not finish shows in the count of occurrences.
  auto untilDone = [](tTask* t) {
    tStatus2 s;
    MAPIWaitUntilDone(t, 5.0, s);
  };
  // A task awaiting its trigger on a terminal: nothing until the edge there.
  auto triggeredBy = [untilDone](const char16_t* terminal, int32_t signal) {
    // Captures by value, because the returned function is called after the parameters of
    // triggeredBy are gone.
    return [=](tTask* t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // Shows that the start alone does not count as the trigger, so the occurrence seen later
      // comes from the driven edge.
      EXPECT_EQ(qzvyxTesting::taskSignalOccurrences(t, signal), 0u);
      qzvyxTesting::driveTerminalEdge(terminal, true);
      untilDone(t);
    };
  };
  // The trigger is configured on a finished task but before its start, which comes later in the
  // loop over the cases.
  auto triggeredTask = [&](const char16_t* channel, std::function<void(tTask*, tStatus2&)> trigger) {
    tTask* t = clockedTask(channel, 2000, 40);
    tStatus2 s;
    trigger(t, s);
    EXPECT_TRUE(s.isOK()) << s.getCode();
    return t;
  };
  // Each case builds its task, makes the signal occur after the start, and names the exact number
  // expected.
  const std::vector<tCase> cases = {
      {"start trigger, once", kSignalStartTrigger, [&] { return clockedTask(u"Dev1/ai0", 2000, 40); }, untilDone, 1},
      {"start trigger on an edge, once", kSignalStartTrigger,
       [&] {
         return triggeredTask(u"Dev1/ai1",
                              [](tTask* t, tStatus2& s) { MAPICfgDigEdgeStartTrig(t, u"/Dev1/PFI0", kEdgeRising, s); });
       },
       triggeredBy(u"/Dev1/PFI0", kSignalStartTrigger), 1},
      {"reference trigger of a finite run, once", kSignalReferenceTrigger,
       [&] {
         return triggeredTask(u"Dev1/ai2",
                              [](tTask* t, tStatus2& s) { MAPICfgDigEdgeRefTrig(t, u"/Dev1/PFI1", kEdgeRising, 10, s); });
       },
       triggeredBy(u"/Dev1/PFI1", kSignalReferenceTrigger), 1},
      {"counter output pulses", kSignalCounterOutputEvent,
       [&] {
         tTask* t = makeTask(u"");
         tStatus2 s;
         tVector<tWideString> list;
         MAPICreateCOPulseChanFreq(t, u"Dev1/ctr0", u"", kFrequencyUnitsHertz, kLevelLow, 0.0, 1000, 0.5, list, s);
         // Twenty pulses end this run by themselves, which gives the expected 20 and lets
         // untilDone return.
         MAPICfgImplicitTiming(t, kAcquisitionFinite, 20, s);
         EXPECT_TRUE(s.isOK()) << s.getCode();
         return t;
       },
       untilDone, 20},
      {"change detection: the driven edges of its lines", kSignalChangeDetectionEvent,
       [&] {
         tTask* t = makeTask(u"Dev1/port0/line0:1");
         tStatus2 s;
         // The first list is watched for rising edges and the second for falling ones. The four
         // edges driven below therefore give 3: line0 up, line1 down, line0 up again.
         MAPICfgChangeDetectionTiming(t, {u"Dev1/port0/line0"}, {u"Dev1/port0/line1"}, kAcquisitionContinuous,
                                      1000, s);
         EXPECT_TRUE(s.isOK()) << s.getCode();
         return t;
       },
       [](tTask*) {
         qzvyxTesting::driveTerminalEdge(u"/Dev1/port0/line0", true);
         qzvyxTesting::driveTerminalEdge(u"/Dev1/port0/line0", false);  // not watched
         // Counts although line1 was not driven high before: the driven edge itself matters, not a
         // change from an earlier level.
         qzvyxTesting::driveTerminalEdge(u"/Dev1/port0/line1", false);
         qzvyxTesting::driveTerminalEdge(u"/Dev1/port0/line0", true);
       },
       3},
      {"watchdog expired", kSignalWatchdogTimerExpiredEvent,
       [&] {
         tTask* t = nullptr;
         tWideString name;
         tStatus2 s;
         CreateWatchdogTimerTask1620(t, name, u"Dev1", nullptr, 0.01, {}, {}, s);
         EXPECT_TRUE(s.isOK()) << s.getCode();
         // This task was not created by makeTask, so it is handed to the fixture, which destroys
         // it with the others.
         return adopt(t);
       },
       [](tTask*) {}, 1},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    tTask* task = c.make();
    ASSERT_NE(task, nullptr);
    tRecord& seen = record();
    ASSERT_EQ(registerSignal(task, c.signal, seen), 0);
    ASSERT_EQ(control(task, kActionStart), 0);
    c.drive(task);
    // Waits for at least the expected number, so that too many occurrences fail at the exact check
    // below and not as a timeout.
    EXPECT_TRUE(eventually([&] { return seen.total() >= c.expected; })) << seen.total();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(seen.total(), c.expected);
    // A continuous run does not end by itself, so the task is stopped before the next case starts.
    control(task, kActionStop);
  }
}

TEST_F(Events, RefusedRegistrationsLeaveTheActionWithTheCaller) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 0);
  tTask* running = clockedTask(u"Dev1/ai1", 1000, 0);
  ASSERT_EQ(control(running, kActionStart), 0);
  tRecord& first = record();
  // Fills the task's signal registration for the first case below, and must come through all the
  // refusals untouched.
  ASSERT_EQ(registerSignal(task, kSignalSampleClock, first), 0);
  // Taken with the first action already registered, so after each refusal the count has to return
  // to this value.
  const int64_t live = liveEventActionCount();

  struct tCase {
    const char* name;
    std::function<int32_t(tRecord&)> call;
    int32_t code;
  };
  // An address that belongs to no task. The framework has to recognise this without reading
  // through the pointer.
  tTask* stale = reinterpret_cast<tTask*>(uintptr_t(0x10));
  // The first case asks for a different signal than the registered one and is still refused: all
  // signals share one event type, and a task holds one action per type.
  const std::vector<tCase> cases = {
      {"the same type again", [&](tRecord& r) { return registerSignal(task, kSignalStartTrigger, r); },
       kErrorEventAlreadyRegistered},
      {"a running task", [&](tRecord& r) { return registerDone(running, r); }, kErrorEventTaskRunning},
      {"a signal without events", [&](tRecord& r) { return registerSignal(task, 12345, r); },
       kErrorEventSignalNotSupported},
      {"every 0 samples",
       [&](tRecord& r) { return registerEveryN(task, kEventTypeEveryNSamplesAcquiredIntoBuffer, 0, r); },
       kErrorValueNotSupported},
      {"a task that is not live", [&](tRecord& r) { return registerDone(stale, r); }, kErrorInvalidTask},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    tRecord& refused = record();
    EXPECT_EQ(c.call(refused), c.code);
    // The helper's delete must be the only one; a framework that also deleted a refused action
    // would free it twice.
    EXPECT_EQ(refused.deleted.load(), 1) << "deleted by the test, not the framework";
    EXPECT_EQ(liveEventActionCount(), live);
  }
  tStatus2 status;
  registerDoneStatusEvent(task, nullptr, 0, status);
  EXPECT_EQ(status.getCode(), kErrorNullOutput);

  // Unregistering what is not registered, with the text of its code.
  EXPECT_EQ(unregister(task, kEventTypeDoneStatus), kErrorEventNotRegistered);
  // A number that is no event type gets the same answer as a known type without a registration.
  EXPECT_EQ(unregister(task, 4711), kErrorEventNotRegistered);
  EXPECT_EQ(unregister(stale, kEventTypeSignal), kErrorInvalidTask);
  EXPECT_EQ(first.deleted.load(), 0);
}

TEST_F(Events, TheFrameworkDeletesActionsOnUnregisterAndDestroy) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 0);
  tRecord& signal = record();
  tRecord& done = record();
  tRecord& everyN = record();
  ASSERT_EQ(registerSignal(task, kSignalSampleClock, signal), 0);
  ASSERT_EQ(registerDone(task, done), 0);
  ASSERT_EQ(registerEveryN(task, kEventTypeEveryNSamplesTransferredFromBuffer, 10, everyN), 0);
  ASSERT_EQ(unregister(task, kEventTypeSignal), 0);
  // Checked without polling: when unregisterEvent returns on a task that is not running, the
  // action is already gone.
  EXPECT_EQ(signal.deleted.load(), 1);
  EXPECT_EQ(unregister(task, kEventTypeSignal), kErrorEventNotRegistered);
  // Registered again after its unregistration; unregistered while it runs.
  tRecord& again = record();
  ASSERT_EQ(registerSignal(task, kSignalSampleClock, again), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  // Waits for a first call, so that the action is known to be in use when it is unregistered.
  ASSERT_TRUE(eventually([&] { return again.calls() > 0; }));
  ASSERT_EQ(unregister(task, kEventTypeSignal), 0);
  EXPECT_EQ(again.deleted.load(), 1);
  // Once unregistered the count must stand still, although the clock of the running task goes on.
  const size_t calls = again.calls();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(again.calls(), calls);

  tStatus2 status;
  // Destroying the task releases the two actions still registered. Their records belong to the
  // fixture, so the counters can be read afterwards.
  MAPIDestroyTask(task, nullptr, status);
  EXPECT_EQ(done.deleted.load(), 1);
  EXPECT_EQ(everyN.deleted.load(), 1);
}

TEST_F(Events, TheTestingHooksCallTheRegisteredActions) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 100);
  tRecord& signal = record();
  tRecord& done = record();
  tRecord& everyN = record();
  // The task has no reference trigger configured; registration accepts the signal all the same.
  ASSERT_EQ(registerSignal(task, kSignalReferenceTrigger, signal), 0);
  ASSERT_EQ(registerDone(task, done), 0);
  ASSERT_EQ(registerEveryN(task, kEventTypeEveryNSamplesAcquiredIntoBuffer, 100, everyN), 0);
  // The task is never started. The hooks call the actions before they return, so the results can
  // be compared at once, without polling.
  EXPECT_TRUE(fireRegisteredEvent(task, kEventTypeSignal, 3));
  EXPECT_TRUE(fireRegisteredEvent(task, kEventTypeEveryNSamplesAcquiredIntoBuffer, 3));
  EXPECT_TRUE(fireRegisteredDoneStatus(task, kErrorWriteUnderflow));
  EXPECT_TRUE(fireRegisteredDoneStatus(task, 0));
  // Fired as a plain event, the done action gets no status and records 1, which sets it apart from
  // the 0 of the successful status before it.
  EXPECT_TRUE(fireRegisteredEvent(task, kEventTypeDoneStatus, 1));
  // Nothing is registered for this type, and the hook says so by returning false.
  EXPECT_FALSE(fireRegisteredEvent(task, kEventTypeEveryNSamplesTransferredFromBuffer, 1));
  EXPECT_EQ(signal.occurrences, std::vector<uint64_t>{3});
  EXPECT_EQ(everyN.occurrences, std::vector<uint64_t>{3});
  EXPECT_EQ(everyN.sampleCounts, std::vector<uint32_t>{100});
  EXPECT_EQ(done.doneCodes, (std::vector<int32_t>{kErrorWriteUnderflow, 0, 1}));
}

TEST_F(Events, AnActionMayUnregisterItselfFromItsCall) {
  tTask* task = clockedTask(u"Dev1/ai0", 2000, 0);
  tRecord& self = record();
  // Runs inside the action's own call, where unregisterEvent cannot wait for that call to end
  // without blocking itself. The deletion is therefore polled for below.
  self.during = [&] {
    tStatus2 status;
    unregisterEvent(task, kEventTypeSignal, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
  };
  // The callback is set before the registration, so the first call already finds it.
  ASSERT_EQ(registerSignal(task, kSignalSampleClock, self), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  ASSERT_TRUE(eventually([&] { return self.deleted.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The clock keeps ticking after the action is gone, so a second call would mean that a deleted
  // action was used.
  EXPECT_EQ(self.calls(), 1u);
}

}  // namespace

namespace {

using qzvyxTesting::taskSignalOccurrences;
using qzvyxTesting::unwatchTask;
using qzvyxTesting::watchTaskRunEnd;
using qzvyxTesting::watchTaskSignal;

TEST_F(Events, WatchesTellEachRunsOccurrencesAndItsEnd) {
  tTask* task = clockedTask(u"Dev1/ai0", 4000, 100);
  // Written by the watch callbacks while the test polls them, hence atomic.
  std::atomic<uint64_t> clocks{0};
  std::atomic<int> ends{0};
  // A callback receives the occurrences since the last one, so they are added up: the sum over one
  // run is 100, however the calls are split.
  const uint64_t clockWatch = watchTaskSignal(task, kSignalSampleClock, [&](uint64_t n) { clocks += n; });
  const uint64_t endWatch = watchTaskRunEnd(task, [&] { ++ends; });
  // 0 is no valid id; it tells that no watch was set, as for the unknown signal below.
  ASSERT_NE(clockWatch, 0u);
  ASSERT_NE(endWatch, 0u);
  EXPECT_EQ(watchTaskSignal(task, 4711, [](uint64_t) {}), 0u) << "a signal without occurrences";

  runToTheEnd(task);  // done: its end
  EXPECT_EQ(taskSignalOccurrences(task, kSignalSampleClock), 100u);
  ASSERT_TRUE(eventually([&] { return clocks == 100 && ends == 1; })) << clocks << " " << ends;
  // A task that is done still has to be stopped before it can start again.
  ASSERT_EQ(control(task, kActionStop), 0);
  runToTheEnd(task);  // a second run counts from 0 again
  // The watches stay in place across runs: 100 and 100 add up to 200 here, while the task's own
  // count restarts.
  ASSERT_TRUE(eventually([&] { return clocks == 200 && ends == 2; })) << clocks << " " << ends;
  ASSERT_EQ(control(task, kActionStop), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ends.load(), 2) << "the stop of a run that was done ends nothing more";

  // Continuous, so that the next two runs can end only by a stop and by destruction.
  ASSERT_EQ(sampleClock(task, 1000, kAcquisitionContinuous, 1000), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  ASSERT_EQ(control(task, kActionStop), 0);  // stopped
  // The third end, after two runs that finished by themselves. Stopping a run still under way
  // counts as its end.
  ASSERT_TRUE(eventually([&] { return ends == 3; }));
  ASSERT_EQ(control(task, kActionStart), 0);
  tStatus2 status;
  MAPIDestroyTask(task, nullptr, status);  // destroyed while it runs
  ASSERT_TRUE(eventually([&] { return ends == 4; }));
  // The ids remain valid after the task is destroyed. The callbacks refer to local variables, so
  // both watches must be gone before the test returns.
  unwatchTask(clockWatch);
  unwatchTask(endWatch);
  unwatchTask(endWatch);  // an id no longer watched is ignored
}

TEST_F(Events, AWatchMayEndItselfFromItsCallback) {
  tTask* task = clockedTask(u"Dev1/ai0", 2000, 0);
  std::atomic<int> calls{0};
  std::atomic<uint64_t> id{0};
  // The id is assigned before the start, so the callback finds the real one and not the initial 0.
  id = watchTaskSignal(task, kSignalSampleClock, [&](uint64_t) {
    ++calls;
    // Called from within the watch's own callback, so it must not wait for running callbacks to
    // finish.
    unwatchTask(id);
  });
  ASSERT_EQ(control(task, kActionStart), 0);
  ASSERT_TRUE(eventually([&] { return calls > 0; }));
  // Time for further ticks of the running clock, each of which would raise the count if the watch
  // were still active.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
