// Timing sources that the host's scheduler wakes (a timed-loop library
// without blocking sources): creation from a task, the tasks made for a
// source, refusals, registration failures and the release.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <qzvyx/events.h>

#include "qzstatus/statusCodes.h"
#include "timingSourceTestSupport.h"

namespace {

using namespace timingSourceTest;
using nQZMSAI100::kAttributeTimingSourceObserver;
using nQZMSAI100::kAttributeTimingSourceSignal;
using nQZMSAI100::kAttributeTimingSourceSleepTime;

// Both signals are held as int32_t, the type of the signal fields in the tables below, so that
// what timingI32 reads back compares without a cast.
constexpr int32_t kSampleClock = nQZVYXA100::kSignalSampleClock;
constexpr int32_t kCounterOutput = nQZVYXA100::kSignalCounterOutputEvent;

// Cases on the scheduler's sources. The fixture adds one helper, for sources whose ticks are edges
// on a terminal: it has to run the loop on one thread while the edges are driven from another.
class TimingSources : public TimingSourceTest {
 protected:
  // Runs the named loop for `ticks` ticks on a scheduler thread and, once
  // its task runs, drives the edges (terminal, rising) 20 ms apart.
  static oxkalarmsTesting::tLoopResult runLoopOnEdges(const std::string& loop, tTask* task, uint32_t ticks,
                                                      const std::vector<std::pair<std::u16string, bool>>& edges) {
    // The loop runs on a thread of its own because runLoop returns only when the loop is over, and
    // the edges have to come before that. The lambda holds references to the parameters, which
    // stay valid because the result is fetched before the return.
    auto result = std::async(std::launch::async, [&] { return oxkalarmsTesting::runLoop(loop, ticks, 10.0, 1000); });
    // An edge driven before the task runs would not be counted, so the state is polled first. The
    // poll gives up after 10000 sleeps of 1 ms, at least 10 s; the edges are then driven all the
    // same and the caller's checks on the loop result show the failure.
    for (int i = 0; i < 10000 && taskTest::stateOf(task) != uint32_t(nQZMAS100::kTaskRunning); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const auto& [terminal, rising] : edges) {
      // The pause comes before each edge, the first included, so the edges stay separate events
      // and the task has a moment after it reaches the running state.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      qzvyxTesting::driveTerminalEdge(terminal, rising);
    }
    // Waits for the loop's end, so that after the return a caller can check what the release left
    // behind.
    return result.get();
  }
};

// The name handle serves both ways: it goes in empty, the task's own name is taken for it, and the
// same handle comes back with that name.
TEST_F(TimingSources, EmptyNameRegistersTheTasksNameAndTheLoopGetsItsTicks) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("loopTask", refnum);
  LStrHandle name = text();
  ASSERT_EQ(VyrCreateTimingSourceSignal_150(nullptr, refnum, kSampleClock, name, 0, &errorText), 0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(oxkrtTest::text(name), "loopTask");
  const auto registrations = oxkalarmsTesting::registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].name, "loopTask");
  // A scheduler's source registers with flags 1; a blocking one registers with 3.
  EXPECT_EQ(registrations[0].flags, 1u);
  EXPECT_EQ(timingI32(task, kAttributeTimingSourceSignal), kSampleClock);

  const oxkalarmsTesting::tLoopResult loop = oxkalarmsTesting::runLoop("loopTask", 10, 10.0, 1000);
  ASSERT_TRUE(loop.found);
  EXPECT_FALSE(loop.blocking);
  EXPECT_TRUE(loop.completed);
  // A lower bound only: ticks that arrive while the loop is being ended may be counted too. A
  // blocking loop, which asks for its ticks one by one, is held to the exact number.
  EXPECT_GE(loop.ticks, 10u);
  EXPECT_TRUE(loop.errors.empty());
  // Released with its task kept: the observer is gone and the identifier cleared.
  EXPECT_EQ(taskTest::sessionOf(refnum), task);
  EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  EXPECT_EQ(timingU32(task, kAttributeTimingSourceObserver), 0xFFFFFFFFu);
}

// The two older exports take no host context. The _140 form also takes a sleep time, which has to
// arrive in the task's attribute; the other form has none to set, so nothing is checked for it.
TEST_F(TimingSources, OlderFormsForwardWithoutHostContext) {
  struct tCase {
    const char* name;
    bool withSleep;
  };
  for (const tCase& c : {tCase{"plain", false}, tCase{"sleeping", true}}) {
    SCOPED_TRACE(c.name);
    RefnumCookie refnum = 0;
    tTask* task = clockedTask(c.name, refnum);
    // The source's name differs from the task's, which shows that a name given by the caller is
    // kept and not replaced by the task's.
    LStrHandle name = text(std::string(c.name) + "Source");
    const int32_t code = c.withSleep
                             ? VyrCreateTimingSourceSignal_140(refnum, kSampleClock, 0.25, name, 0, &errorText)
                             : VyrCreateTimingSourceSignal(refnum, kSampleClock, name, 0, &errorText);
    ASSERT_EQ(code, 0) << oxkrtTest::text(errorText);
    EXPECT_EQ(oxkrtTest::text(name), std::string(c.name) + "Source");
    if (c.withSleep) {
      // 0.25 has an exact binary form, so the comparison of doubles needs no tolerance.
      EXPECT_EQ(timingF64(task, kAttributeTimingSourceSleepTime), 0.25);
    }
    EXPECT_TRUE(oxkalarmsTesting::runLoop(std::string(c.name) + "Source", 2, 10.0, 1000).completed);
  }
}

// Unlike the signal exports, this one has separate handles for the name in and the name out. The
// empty name in resolves to the task's name, and the result appears in the second handle.
TEST_F(TimingSources, ControlLoopSetsSleepTimeAndWaitModeAndWritesTheNameOut) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("control", refnum);
  LStrHandle out = text();
  ASSERT_EQ(VyrCreateTimingSourceControlLoopFromTask(nullptr, refnum, 0.5, text(), out, &errorText), 0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(oxkrtTest::text(out), "control");
  EXPECT_EQ(timingF64(task, kAttributeTimingSourceSleepTime), 0.5);
  EXPECT_EQ(deviceI32(task, nQZMSAI100::kAttributeTimedLoopWaitMode), 12524);
  const auto configured = qzvyxTesting::callsTo("configureTimingSourceSignalFromTask");
  ASSERT_EQ(configured.size(), 1u);
  EXPECT_EQ(configured[0]["name"], "control");
  // The call log holds arguments as text, so the signal is compared as the digits of its number.
  // The caller names no signal here: the export picks the sample clock by itself.
  EXPECT_EQ(configured[0]["signal"], "12487");
  EXPECT_TRUE(oxkalarmsTesting::runLoop("control", 1, 10.0, 1000).completed);
}

// The refnum starts with a name and no task. The export makes the task, puts it under the refnum
// and lets the source own it, so sessionOf finds a task during the run and none after the release.
TEST_F(TimingSources, FrequencySourceMakesAPulseOfHalfTheFrequencyAndOwnsItsTask) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("pulses");
  LStrHandle out = text();
  ASSERT_EQ(VyrCreateTimingSourceFrequency(nullptr, refnum, text("Dev1/ctr0"), 1000.0, text("pulseLoop"), out,
                                           &errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(oxkrtTest::text(out), "pulseLoop");
  const auto pulses = qzvyxTesting::callsTo("MAPICreateCOPulseChanFreq");
  ASSERT_EQ(pulses.size(), 1u);
  // 1000.0 was asked for and 1000 / 2 = 500 is passed on, with a duty cycle of one half.
  EXPECT_EQ(pulses[0]["freq"], "500");
  EXPECT_EQ(pulses[0]["dutyCycle"], "0.5");
  tTask* task = taskTest::sessionOf(refnum);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(timingI32(task, kAttributeTimingSourceSignal), kCounterOutput);
  // The pulses go to the loop alone: no terminal carries them.
  EXPECT_TRUE(changedWithoutError(nQZMSAI100::kAttributeCOTimedLoopTerminal));
  EXPECT_EQ(channelText(task, nQZMSAI100::kAttributeCOTimedLoopTerminal), u"");

  // The loop's ticks are the pulses at 500 per second: the pulses counted
  // over a stretch of the run lie within the pulses that 500/s gives over
  // the shortest and the longest span that the two counts can be apart.
  auto running = std::async(std::launch::async, [] { return oxkalarmsTesting::runLoop("pulseLoop", 500, 10.0, 1000); });
  using tClock = std::chrono::steady_clock;
  // A count cannot be read at an exactly known time, so the clock is read on both sides of it: the
  // count was taken somewhere between before and after.
  auto countNow = [&](tClock::time_point& before, tClock::time_point& after) {
    before = tClock::now();
    const uint64_t count = qzvyxTesting::taskSignalOccurrences(task, kCounterOutput);
    after = tClock::now();
    return count;
  };
  tClock::time_point before1, after1, before2, after2;
  // Bounds the wait for the first pulse. If none comes within 5 s, first is still 0 and the
  // assertion below ends the case instead of the loop spinning on.
  const tClock::time_point deadline = tClock::now() + std::chrono::seconds(5);
  uint64_t first = 0;
  while ((first = countNow(before1, after1)) == 0 && tClock::now() < deadline) std::this_thread::yield();
  ASSERT_GT(first, 0u) << "the pulses never began";
  // 500 ticks at 500 per second last about one second, so after 200 ms the loop is still running
  // and the second count is taken from a live task.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint64_t second = countNow(before2, after2);
  // The shortest span runs from the end of the first reading to the start of the second, the
  // longest from the start of the first to the end of the second. With readings at 0 to 1 ms and
  // 201 to 203 ms these are 200 ms and 203 ms.
  const double shortest = std::chrono::duration<double>(before2 - after1).count();
  const double longest = std::chrono::duration<double>(after2 - before1).count();
  const double counted = double(second - first);
  // One pulse is allowed on either side, since a span need not begin or end on a pulse. For spans
  // of 200 ms and 203 ms the limits are 500 * 0.200 - 1 = 99 and 500 * 0.203 + 1 = 102.5, so 99 to
  // 102 pulses pass.
  EXPECT_GE(counted, 500.0 * shortest - 1.0) << first << " then " << second;
  EXPECT_LE(counted, 500.0 * longest + 1.0) << first << " then " << second;

  // From here on the task pointer must not be used: the end of the loop releases the source, and
  // the source destroys its task.
  const oxkalarmsTesting::tLoopResult loop = running.get();
  EXPECT_TRUE(loop.completed);
  EXPECT_GE(loop.occurrences, 500u);
  // The source owned its task: the release destroyed it and cleared the refnum.
  EXPECT_EQ(taskTest::sessionOf(refnum), nullptr);
}

// The initial delay is the edge count plus one. For 5 that is 6; for 0xFFFFFFFF the sum no longer
// fits in 32 bits and would wrap to 0, so the export refuses the count before it asks for a pulse.
TEST_F(TimingSources, EdgeCounterPulsesEveryEdgeCountEdgesAndRefusesACountWithoutRoom) {
  struct tCase {
    uint32_t edgeCount;
    int32_t code;
    const char* delay;
  };
  for (const tCase& c : {tCase{5, 0, "6"}, tCase{0xFFFFFFFFu, kErrorValueBeyond32Bits, nullptr}}) {
    SCOPED_TRACE(c.edgeCount);
    // Without this the second case would still find the pulse call of the first and its check for
    // an empty log would fail.
    qzvyxTesting::clearCallLog();
    RefnumCookie refnum = oxkrtTesting::newRefnum("edges" + std::to_string(c.edgeCount));
    LStrHandle out = text();
    const int32_t code = VyrCreateTimingSourceDigitalEdgeUsingCounter(
        nullptr, refnum, text("Dev1/ctr1"), text("/Dev1/PFI0"), nQZVYXA100::kEdgeFalling, c.edgeCount, text(), out,
        &errorText);
    // Not fatal, since a refusal is one of the expected results and the checks that follow differ
    // for the two cases.
    EXPECT_EQ(code, c.code) << oxkrtTest::text(errorText);
    const auto ticks = qzvyxTesting::callsTo("MAPICreateCOPulseChanTicks");
    if (c.delay) {
      ASSERT_EQ(ticks.size(), 1u);
      EXPECT_EQ(ticks[0]["initialDelay"], c.delay);
      EXPECT_EQ(ticks[0]["lowTicks"], "5");
      EXPECT_EQ(ticks[0]["highTicks"], "5");
      // No name was given, so the one written out is compared with the one registered rather than
      // with a fixed text.
      EXPECT_EQ(oxkrtTest::text(out), oxkalarmsTesting::registrations().at(0).name);
      // The pulse counts the source's edges of the given kind and appears on no terminal.
      tTask* task = taskTest::sessionOf(refnum);
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(channelI32(task, nQZMSAI100::kAttributeCOTimebaseActiveEdge), nQZVYXA100::kEdgeFalling);
      EXPECT_TRUE(changedWithoutError(nQZMSAI100::kAttributeCOTimedLoopTerminal));
      EXPECT_EQ(channelText(task, nQZMSAI100::kAttributeCOTimedLoopTerminal), u"");
      // The release of the source it owns destroys the task made for it.
      oxkalarmsTesting::reset();
      EXPECT_EQ(taskTest::sessionOf(refnum), nullptr);
    } else {
      // Never a delay of 0: the framework was not asked for the pulse, and the
      // task made for the source stays under the refnum for the host.
      EXPECT_TRUE(ticks.empty());
      // The first case did register a source; its reset at the end of that branch also puts this
      // count back to 0.
      EXPECT_EQ(oxkalarmsTesting::registerCalls(), 0);
      // The result 0 shows that the refnum still held a task that could be destroyed. It also
      // clears that task away, as no source exists that would do so.
      EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
    }
  }
}

// A count of one takes another path than larger counts: instead of a pulse it makes an
// edge-counting channel whose sample clock is the source terminal, and the signal is therefore the
// sample clock and not the counter output.
TEST_F(TimingSources, EdgeCountOfOneClocksTheCountOnTheSourceAtOneKilohertz) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("counting");
  ASSERT_EQ(VyrCreateTimingSourceDigitalEdgeUsingCounter(nullptr, refnum, text("Dev1/ctr0"), text("/Dev1/PFI3"),
                                                         nQZVYXA100::kEdgeRising, 1, text("edgeLoop"), text(),
                                                         &errorText),
            0)
      << oxkrtTest::text(errorText);
  ASSERT_EQ(qzvyxTesting::callsTo("MAPICreateCICountEdgesChan").size(), 1u);
  const auto clock = qzvyxTesting::callsTo("MAPICfgSampClkTiming");
  ASSERT_EQ(clock.size(), 1u);
  EXPECT_EQ(clock[0]["source"], "/Dev1/PFI3");
  EXPECT_EQ(clock[0]["rate"], "1000");
  tTask* task = taskTest::sessionOf(refnum);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(timingI32(task, kAttributeTimingSourceSignal), kSampleClock);

  // Each rising edge driven on the source while the loop runs is one tick.
  const oxkalarmsTesting::tLoopResult result =
      runLoopOnEdges("edgeLoop", task, 3, {{u"/Dev1/PFI3", true}, {u"/Dev1/PFI3", false}, {u"/Dev1/PFI3", true},
                                        {u"/Dev1/PFI3", false}, {u"/Dev1/PFI3", true}, {u"/Dev1/PFI3", false}});
  EXPECT_TRUE(result.completed);
  // Six edges are driven, three rising and three falling. Only the rising ones are ticks; the
  // falling ones bring the line back down so that the next rising one is an edge again.
  EXPECT_EQ(result.occurrences, 3u);
  EXPECT_EQ(taskTest::sessionOf(refnum), nullptr);
}

// Only the first of the two line lists is filled, and it is the falling one. The channel's lines
// have to come from it alone, and the empty list has to reach the framework as an empty list and
// not as an error.
TEST_F(TimingSources, ChangeDetectionWithOnlyFallingLinesUsesThem) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("changes");
  ASSERT_EQ(VyrCreateTimingSourceDigitalChangeDetection(nullptr, refnum, text("Dev1/port0/line0:1"), text(),
                                                        text("changeLoop"), text(), &errorText),
            0)
      << oxkrtTest::text(errorText);
  const auto port = qzvyxTesting::callsTo("MAPICreateDIPortChan");
  ASSERT_EQ(port.size(), 1u);
  EXPECT_EQ(port[0]["lines"], "Dev1/port0/line0:1");
  const auto timing = qzvyxTesting::callsTo("MAPICfgChangeDetectionTiming");
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(timing[0]["risingEdgeLines"], "[]");
  // The text "line0:1" does not contain "line1", so a match shows that the range was expanded into
  // its separate lines.
  EXPECT_NE(timing[0]["fallingEdgeLines"].find("line1"), std::string::npos) << timing[0]["fallingEdgeLines"];

  // A falling edge on either line while the loop runs is one tick.
  tTask* task = taskTest::sessionOf(refnum);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(timingI32(task, kAttributeTimingSourceSignal), nQZVYXA100::kSignalChangeDetectionEvent);
  // One edge on each of the two lines, so that two ticks are reached only if both are watched.
  const oxkalarmsTesting::tLoopResult loop =
      runLoopOnEdges("changeLoop", task, 2, {{u"/Dev1/port0/line1", false}, {u"/Dev1/port0/line0", false}});
  EXPECT_TRUE(loop.completed);
  EXPECT_EQ(loop.occurrences, 2u);
  EXPECT_EQ(taskTest::sessionOf(refnum), nullptr);
}

// Four tasks, each unfit for another reason and each refused with a code of its own. The refusals
// come before the registration, which the count at the end checks for all four together.
TEST_F(TimingSources, TasksThatCannotServeAreRefusedWithoutASource) {
  RefnumCookie onDemandRefnum = 0;
  // A channel but no sample clock timing, so there is no clock whose ticks a source could pass on.
  create("onDemand", "Dev1/ai0", 1, &onDemandRefnum);
  EXPECT_EQ(VyrCreateTimingSourceSignal_150(nullptr, onDemandRefnum, kSampleClock, text(), 0, &errorText),
            kErrorTimingSourceTaskNotUsable);
  EXPECT_NE(oxkrtTest::text(errorText).find("onDemand"), std::string::npos) << oxkrtTest::text(errorText);

  RefnumCookie eventRefnum = 0;
  tTask* withEvent = clockedTask("withEvent", eventRefnum);
  // Does nothing when called: the refusal depends on an event being registered for the signal, not
  // on what its action does.
  struct tIgnore final : nQZMSAI100::iSignalEventAction {
    void onSignal(uint64_t&) override {}
  };
  tStatus2 status;
  // Registered for the same signal that the source is to use. The creation then reports the
  // existing registration instead of taking the signal over.
  nQZMSAI100::registerSignalEvent(withEvent, kSampleClock, new tIgnore, 0, status);
  ASSERT_EQ(status.getCode(), 0);
  EXPECT_EQ(VyrCreateTimingSourceSignal_150(nullptr, eventRefnum, kSampleClock, text(), 0, &errorText),
            kErrorTimingSourceSignalEventRegistered);

  RefnumCookie watchdogRefnum = oxkrtTesting::newRefnum("watchdog");
  LStrHandle watchdogName = text("watchdog");
  ASSERT_EQ(VyrCreateWatchdogTimerTask(watchdogRefnum, watchdogName, text("Dev1"), 1, &errorText), 0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(VyrCreateTimingSourceSignal_150(nullptr, watchdogRefnum, kSampleClock, text(), 0, &errorText),
            kErrorItemNotSupported);
  VyrDestroyTask110(watchdogRefnum, nullptr);

  RefnumCookie withoutManagerRefnum = 0;
  tTask* withoutManager = clockedTask("withoutManager", withoutManagerRefnum);
  // Has to succeed, as with its observer manager in place this task would be an ordinary usable
  // one and the refusal below would not come.
  ASSERT_TRUE(qzvyxTesting::withholdObserverManager(withoutManager, true));
  EXPECT_EQ(VyrCreateTimingSourceSignal_150(nullptr, withoutManagerRefnum, kSampleClock, text(), 0, &errorText),
            kErrorWrongClass);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  EXPECT_EQ(qzvyxTesting::timingObserverCount(withoutManager), 0u);
  EXPECT_EQ(oxkalarmsTesting::registerCalls(), 0);
}

// The creation succeeds because the task is idle then. The host starts the task afterwards, so the
// conflict shows only when the loop starts its source, and it reaches the scheduler as a reported
// error, not as a return code.
TEST_F(TimingSources, ARunningTaskIsReportedToTheScheduler) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("running", refnum);
  ASSERT_EQ(VyrCreateTimingSourceSignal_150(nullptr, refnum, kSampleClock, text("runningLoop"), 0, &errorText), 0);
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionStart, &errorText), 0);
  const oxkalarmsTesting::tLoopResult loop = oxkalarmsTesting::runLoop("runningLoop", 1, 0.5, 100);
  // Fatal, because the next lines read the first element.
  ASSERT_FALSE(loop.errors.empty());
  EXPECT_EQ(loop.errors[0].code, kErrorTimingSourceTaskNotUsable);
  EXPECT_NE(loop.errors[0].text.find("timing source"), std::string::npos) << loop.errors[0].text;
  VyrControl(task, nQZMSAI100::kActionStop, &errorText);
}

// A positive code from the library counts as a failure just as a negative one does, and is
// returned unchanged. When the registration itself fails the info entry is not called, hence 0
// info calls in the first two cases and 1 in the others.
TEST_F(TimingSources, RegistrationErrorsReleaseTheSource) {
  struct tCase {
    const char* name;
    int32_t registerError, infoError;
    long infoCalls;
  };
  for (const tCase& c : {tCase{"refused", -5, 0, 0}, tCase{"warned", 5, 0, 0}, tCase{"infoRefused", 0, -7, 1},
                         tCase{"infoWarned", 0, 7, 1}}) {
    SCOPED_TRACE(c.name);
    // Drops the error scripted by the previous case. The capabilities are then set anew, so that
    // each case again gets a scheduler's source.
    oxkalarmsTesting::reset();
    oxkalarmsTesting::setCapabilities(0);
    oxkalarmsTesting::setRegisterError(c.registerError);
    oxkalarmsTesting::setInfoError(c.infoError);
    RefnumCookie refnum = 0;
    clockedTask(c.name, refnum);
    // Taken after the task was made, so the release of the source that owns it leaves exactly one
    // task fewer.
    const size_t tasks = qzvyxTesting::liveTaskCount();
    LStrHandle name = text("unchanged");
    // The source owns its task: its release, and only that, destroys the task.
    const int32_t code = VyrCreateTimingSourceSignal_150(nullptr, refnum, kSampleClock, name, 1, &errorText);
    // At most one of the two errors is set in a case; the export returns the one that is.
    EXPECT_EQ(code, c.registerError ? c.registerError : c.infoError);
    EXPECT_EQ(oxkalarmsTesting::infoCalls(), c.infoCalls);
    EXPECT_EQ(oxkalarmsTesting::liveSources(), 0);
    EXPECT_EQ(taskTest::sessionOf(refnum), nullptr) << "the source was not released";
    EXPECT_EQ(qzvyxTesting::liveTaskCount(), tasks - 1);
    // The name is written out only on success: a failed creation leaves the caller's handle as it
    // was.
    EXPECT_EQ(oxkrtTest::text(name), "unchanged");
  }
}

// The end of a loop releases its source, so a run is used here to bring about the release in both
// halves.
TEST_F(TimingSources, ReleaseOfAnOwnedTaskOrOfAGoneRefnum) {
  // autoCleanup 1: the release destroys the task and its refnum.
  RefnumCookie owned = 0;
  clockedTask("owned", owned);
  ASSERT_EQ(VyrCreateTimingSourceSignal_150(nullptr, owned, kSampleClock, text("ownedLoop"), 1, &errorText), 0);
  // Counted after the creation and before the run, so that the difference of one belongs to the
  // release.
  const size_t before = qzvyxTesting::liveTaskCount();
  EXPECT_TRUE(oxkalarmsTesting::runLoop("ownedLoop", 1, 10.0, 1000).completed);
  EXPECT_EQ(qzvyxTesting::liveTaskCount(), before - 1);
  EXPECT_EQ(taskTest::sessionOf(owned), nullptr);

  // The host disposed of the refnum first: only the object goes.
  RefnumCookie gone = 0;
  clockedTask("gone", gone);
  ASSERT_EQ(VyrCreateTimingSourceSignal_150(nullptr, gone, kSampleClock, text("goneLoop"), 0, &errorText), 0);
  ASSERT_EQ(VyrAutoDestroyTask(taskTest::sessionOf(gone)), 0);  // as the host's refnum clean-up does
  // Zero ticks are asked for and the result is ignored: with the task gone the loop has nothing to
  // wait for, and it runs only to have the source released.
  oxkalarmsTesting::runLoop("goneLoop", 0, 0.5, 100);
  EXPECT_EQ(oxkalarmsTesting::liveSources(), 0);
}

TEST_F(TimingSources, NoTaskForTheRefnumIsAnError) {
  // A refnum whose task cannot be made on the fly: its name is another task's.
  create("taken");
  RefnumCookie refnum = oxkrtTesting::newRefnum("taken");
  LStrHandle name = text("kept");
  // The clash of names surfaces as an invalid task: the caller learns that the refnum has none.
  // The name handle keeps its text and the error text is filled.
  EXPECT_EQ(VyrCreateTimingSourceSignal_150(nullptr, refnum, kSampleClock, name, 0, &errorText), kErrorInvalidTask);
  EXPECT_EQ(oxkrtTest::text(name), "kept");
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
}

// These exports take a task instead of a refnum and register nothing; they set the signal and pass
// the name on to the framework's function of the matching name.
TEST_F(TimingSources, ConfigurationExportsSetTheSignalOfAnExistingTask) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("configured", refnum);
  struct tCase {
    const char* entryPoint;  // the framework's
    // A wrapper gives the four exports one shape, since the edge counter's takes an edge count as
    // well.
    std::function<int32_t(tTask*, LStrHandle, int32_t)> configure;
    int32_t signal;
  };
  // Each signal another than the one before it.
  const tCase cases[] = {
      {"configureTimingSourceFrequency",
       [&](tTask* t, LStrHandle n, int32_t s) { return VyrConfigureTimingSourceFrequency(t, n, s, &errorText); },
       kCounterOutput},
      {"configureTimingSourceDigitalChangeDetection",
       [&](tTask* t, LStrHandle n, int32_t s) {
         return VyrConfigureTimingSourceDigitalChangeDetection(t, n, s, &errorText);
       },
       nQZVYXA100::kSignalChangeDetectionEvent},
      {"configureTimingSourceDigitalEdgeUsingCounter",
       [&](tTask* t, LStrHandle n, int32_t s) {
         return VyrConfigureTimingSourceDigitalEdgeUsingCounter(t, n, s, 3, &errorText);
       },
       kCounterOutput},
      {"configureTimingSourceSignalFromTask",
       [&](tTask* t, LStrHandle n, int32_t s) { return VyrConfigureTimingSourceSignalFromTask(t, n, s, &errorText); },
       kSampleClock},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.entryPoint);
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(c.configure(task, text("named"), c.signal), 0) << oxkrtTest::text(errorText);
    // As neighbouring cases differ in their signal, a value left over from the case before cannot
    // pass for this one's.
    EXPECT_EQ(timingI32(task, kAttributeTimingSourceSignal), c.signal);
    const auto calls = qzvyxTesting::callsTo(c.entryPoint);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["name"], "named");
    // Refused: a signal no source takes, and no task.
    EXPECT_EQ(c.configure(task, text(), 4711), kErrorValueNotSupported);
    // The refused signal has not replaced the one set before.
    EXPECT_EQ(timingI32(task, kAttributeTimingSourceSignal), c.signal);
    EXPECT_EQ(c.configure(nullptr, text(), c.signal), kErrorInvalidTask);
  }
}

}  // namespace

namespace {

using namespace timingSourceTest;

// A scheduler's action that counts what the source tells it.
struct tCountingAction final : nQZOXKTL100::iSchedulerAction {
  // Atomic because the test polls it while the source may fire from another thread.
  std::atomic<uint64_t> fired{0};
  std::atomic<int> errors{0};
  // Not owned; null stands for an action without an alternate.
  nQZOXKTL100::iSchedulerAction* alternate = nullptr;
  void reportError(int32_t, const char*) override { ++errors; }
  // Adds the occurrences reported, not the number of calls, since one call may stand for several.
  void fire(uint64_t occurrences) override { fired += occurrences; }
  nQZOXKTL100::iSchedulerAction* getAlternateAction() override { return alternate; }
};

// A second action replaces the first: the source's one observer fires the
// newest action (its alternate in the alternate environment), never the first.
TEST_F(TimingSourceTest, EachSchedulerActionGetsTheObserverOfItsOwn) {
  // 2 is the alternate environment, 0 the ordinary one; together they cover both choices between
  // an action and its alternate.
  for (uint32_t environment : {0u, 2u}) {
    SCOPED_TRACE(environment);
    RefnumCookie refnum = 0;
    tTask* task = clockedTask("replacedAction" + std::to_string(environment), refnum);
    setEnvironment(task, environment);
    tStatus2 status;
    nQZOXKTL100::iTimingSource* made = nullptr;
    {
      // The task's lock is held for the making of the source only. The block ends it before the
      // source is prepared and started.
      nQZOXKAI100::tTaskMutexLock lock(task, status);
      nQZOXKAI100::tCaseInsensitiveWString name;
      nQZOXKAI100::makeTimingSource(refnum, task, nQZVYXA100::kSignalSampleClock, 0, name, made, status);
    }
    ASSERT_EQ(status.getCode(), 0);
    auto* source = dynamic_cast<nQZOXKAI100::tTimingSource*>(made);
    ASSERT_NE(source, nullptr);
    // The source keeps using the actions after they are set, so they have to outlive it; they are
    // locals of the loop body, and the release comes before its end.
    tCountingAction first, firstAlternate, second, secondAlternate;
    first.alternate = &firstAlternate;
    second.alternate = &secondAlternate;
    source->setSchedulerAction(first);
    source->setSchedulerAction(second);
    // The second action must not add an observer beside the first one's, or each tick would be
    // fired twice.
    EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 1u);
    source->prepare();
    source->start();
    tCountingAction& expected = environment == 2 ? secondAlternate : second;
    // Waits for the first tick, at least 5 s at most tries; if none comes the check on the
    // expected action fails after the source was stopped.
    for (int i = 0; i < 5000 && expected.fired.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    source->stop();
    source->unprepare();
    EXPECT_GT(expected.fired.load(), 0u);
    EXPECT_EQ(first.fired.load() + firstAlternate.fired.load(), 0u);
    EXPECT_EQ(second.errors.load(), 0);
    // Nothing was registered with the library, so no loop releases this source and the test has
    // to.
    source->release();
    EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  }
}

TEST_F(TimingSourceTest, AnObserverThatCannotWatchTheSignalIsDestroyedAndReported) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("unwatchable", refnum);
  // The creation does not check the signal and returns 0 even for 4711, a number that the
  // configuration exports refuse. The error comes up only when the loop's action needs an observer
  // for it.
  ASSERT_EQ(VyrCreateTimingSourceSignal_150(nullptr, refnum, 4711, text("unwatchableLoop"), 0, &errorText), 0);
  const oxkalarmsTesting::tLoopResult loop = oxkalarmsTesting::runLoop("unwatchableLoop", 1, 0.3, 100);
  ASSERT_FALSE(loop.errors.empty());
  EXPECT_EQ(loop.errors[0].code, kErrorEventSignalNotSupported);
  EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  EXPECT_EQ(timingU32(task, nQZMSAI100::kAttributeTimingSourceObserver), 0xFFFFFFFFu);
}

}  // namespace
