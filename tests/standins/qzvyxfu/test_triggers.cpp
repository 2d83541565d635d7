// Start and reference triggers gating the simulated acquisition, signals
// routed to terminals, software triggers and the input buffer.
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include <qzvyx/channelApi.h>
#include <qzvyx/runningTaskApi.h>

#include "readerTesting.h"

using namespace readerTesting;
using qzvyxTesting::expectedLineStates;
using qzvyxTesting::expectedScaledValue;

namespace {

class Triggered : public ReaderTest {
 protected:
  // Gives the number of the clock tick, counted from the start of the acquisition, whose sample
  // was delivered first. A trigger that fires later makes it larger; a run that starts at once
  // gives 0, which is also the result when the query fails.
  static uint64_t firstDelivered(tTask* task) {
    uint64_t sample = 0;
    EXPECT_TRUE(qzvyxTesting::firstDeliveredSample(task, sample));
    return sample;
  }
  // Returns the code instead of checking it, because some callers expect the timeout.
  static int32_t waitUntilDone(tTask* task, double timeout) {
    tStatus2 status;
    MAPIWaitUntilDone(task, timeout, status);
    return status.getCode();
  }
  static double secondsOf(const tSSTimeAbsolute& t) { return t.toSeconds(); }
  // Seconds since the epoch of the system clock as a double, to be compared with the task's
  // timestamps. The trigger times handed to the tasks are built from it as well.
  static double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  static uint32_t runtimeState(tTask* task) {
    tStatus2 status;
    uint32_t state = 99;
    MAPIGetRuntimeState(task, &state, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return state;
  }
  // Waits up to two seconds for the event, so it can be called before the trigger has come.
  static tSSTimeAbsolute timestamp(tTask* task, tTimestampEvent event) {
    tStatus2 status;
    tSSTimeAbsolute time;
    MAPIWaitForValidTimestamp(task, event, 2.0, time, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return time;
  }
  // The time of sample k of the delivered data, not of tick k since the start: with a reference
  // trigger, sample 100 is the trigger's own sample when 100 are kept before it.
  static double sampleTime(tTask* task, uint64_t k) {
    tSSTimeAbsolute time;
    EXPECT_TRUE(qzvyxTesting::expectedSampleTime(task, k, time));
    return time.toSeconds();
  }
};

// The task is started first and waits. Two reads time out, one with no edge at all and one after
// an edge of the wrong direction, before the right edge lets the run begin.
TEST_F(Triggered, ADigitalEdgeStartsTheRunAndTheFirstSampleIsTheNextClock) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 100);
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(task, u"PFI0", kEdgeRising, status);
  ASSERT_EQ(control(task, kActionStart), 0);
  setTimeout(task, 0.2);
  std::vector<double> data;
  uint64_t read = 0;
  EXPECT_EQ(readF64(task, 10, data, read), kErrorReadTimedOut);
  EXPECT_EQ(read, 0u);
  qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI0", false);  // the other edge
  setTimeout(task, 0.05);
  EXPECT_EQ(readF64(task, 10, data, read), kErrorReadTimedOut);
  EXPECT_EQ(read, 0u);

  // The returned time of the edge is what all later times in this test are measured against. The
  // name in lower case must reach the same terminal.
  const tSSTimeAbsolute edge = qzvyxTesting::driveTerminalEdge(u"/dev1/pfi0", true);
  setTimeout(task, 2.0);
  // A waveform read: its t0 is the first clock after the edge.
  data.assign(100, -999.0);
  tRecordingReceiver receiver;
  tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, data.data(), 8);
  readerOf(task)->readWithAttributes(kSampleClassAnalog, 100, &strategy, &read, &receiver, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  ASSERT_EQ(read, 100u);
  for (uint64_t k = 0; k < 100; ++k) ASSERT_EQ(data[k], expectedScaledValue(task, 0, k)) << k;
  // The clock period is 1 ms and the tolerance half of it, which keeps the edge and the first
  // sample apart: the trigger is at the edge, sample 0 is 1 ms after it.
  EXPECT_NEAR(secondsOf(timestamp(task, kTimestampStartTrigger)), secondsOf(edge), 0.0005);
  ASSERT_EQ(receiver.t0s.size(), 1u);
  EXPECT_NEAR(secondsOf(receiver.t0s[0]) - secondsOf(edge), 0.001, 0.0005);
  EXPECT_NEAR(sampleTime(task, 0) - secondsOf(edge), 0.001, 0.0005);
  // The run is done 100 / 1000 s after the edge, its last sample then.
  EXPECT_EQ(waitUntilDone(task, 1.0), 0);
  EXPECT_GE(wallNow(), secondsOf(edge) + 0.1 - 0.0005);
  // Sample k comes k + 1 periods after the edge, so sample 99 comes 100 periods after it, at 0.1
  // s.
  EXPECT_NEAR(sampleTime(task, 99) - secondsOf(edge), 0.1, 0.0005);
}

TEST_F(Triggered, StopAndAbortEndAReadAwaitingTheTriggerAtOnce) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 100);
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(task, u"PFI3", kEdgeRising, status);
  // The same task is started again for the second action, so a stop during a waiting read must
  // also leave it able to start.
  for (uint32_t action : {uint32_t(kActionStop), uint32_t(kActionAbort)}) {
    ASSERT_EQ(control(task, kActionStart), 0);
    // Far longer than the 500 ms allowed below, so a read that returns in time was ended by the
    // action and not by its own timeout.
    setTimeout(task, 10.0);
    auto reading = std::async(std::launch::async, [&] {
      std::vector<double> data;
      uint64_t read = 0;
      return readF64(task, 10, data, read);
    });
    // Gives the other thread time to get into its wait; without it the action could come before
    // the read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    control(task, action);
    // The result is waited for with a limit before it is fetched, since get alone would block for
    // as long as the read does.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(2)), std::future_status::ready) << action;
    EXPECT_NE(reading.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  }
}

// The same channel as the triggered one, not running: its planned run has
// the triggered run's signal from sample 0 on.
TEST_F(Triggered, AnalogTriggersFireWhereTheSignalCrossesOrEntersAndNeverWhereItCannot) {
  tTask* plain = clockedTask(u"Dev1/ai1", 10000, 100);
  struct tCase {
    const char* what;
    std::function<void(tTask*, tStatus2&)> configure;
    // Takes two neighbouring samples, the earlier one first, and says whether the trigger should
    // fire at the later one. Reaching the level counts as crossing it.
    std::function<bool(double, double)> fires;
  };
  const tCase cases[] = {
      {"rising through 2", [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeStartTrig(t, u"Dev1/ai1", kSlopeRising, 2, s); },
       [](double a, double b) { return a < 2 && b >= 2; }},
      {"falling through -3",
       [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeStartTrig(t, u"Dev1/ai1", kSlopeFalling, -3, s); },
       [](double a, double b) { return a > -3 && b <= -3; }},
      {"entering [4, 5]", [](tTask* t, tStatus2& s) {
         // The top of the window is given first: 5, then 4.
         MAPICfgAnlgWindowStartTrig(t, u"Dev1/ai1", kWindowEnteringWindow, 5, 4, s);
       }, [](double a, double b) { return !(a >= 4 && a <= 5) && b >= 4 && b <= 5; }},
      {"leaving [-1, 1]", [](tTask* t, tStatus2& s) {
         MAPICfgAnlgWindowStartTrig(t, u"Dev1/ai1", kWindowLeavingWindow, 1, -1, s);
       }, [](double a, double b) { return a >= -1 && a <= 1 && !(b >= -1 && b <= 1); }},
  };
  for (const tCase& c : cases) {
    tTask* task = clockedTask(u"Dev1/ai1", 10000, 100);
    tStatus2 status;
    c.configure(task, status);
    ASSERT_TRUE(status.isOK()) << c.what;
    std::vector<double> data;
    uint64_t read = 0;
    // The task is not started explicitly; the read does it.
    ASSERT_EQ(readF64(task, 100, data, read), 0) << c.what;
    const uint64_t first = firstDelivered(task);
    // A crossing needs a sample before it. This also protects the check below, where first - 1
    // would wrap around for 0.
    ASSERT_GE(first, 1u) << c.what;
    EXPECT_EQ(data[0], expectedScaledValue(plain, 0, first)) << c.what;
    EXPECT_TRUE(c.fires(expectedScaledValue(plain, 0, first - 1), data[0])) << c.what;
    // Goes through all earlier pairs of the plain run, so a trigger that fires at a true crossing,
    // but not the first one, fails too.
    for (uint64_t k = 1; k < first; ++k)
      ASSERT_FALSE(c.fires(expectedScaledValue(plain, 0, k - 1), expectedScaledValue(plain, 0, k)))
          << c.what << ": an earlier sample at " << k;
    control(task, kActionStop);
  }
  // ai1 stays within 9 V of 0: a level of 9.5 is never reached.
  tTask* never = clockedTask(u"Dev1/ai1", 10000, 100);
  tStatus2 status;
  MAPICfgAnlgEdgeStartTrig(never, u"Dev1/ai1", kSlopeRising, 9.5, status);
  setTimeout(never, 0.2);
  std::vector<double> data;
  uint64_t read = 0;
  EXPECT_EQ(readF64(never, 10, data, read), kErrorReadTimedOut);
  EXPECT_EQ(read, 0u);
}

// Several sources, each with its slope and level: the run starts at the
// first sample where any of them crosses its level.
TEST_F(Triggered, AMultiEdgeTriggerFiresWhereTheFirstOfItsSourcesCrosses) {
  // A task that is only asked for its expected values. The triggered tasks see the same signal, so
  // the tick where they should start can be worked out from it.
  tTask* plain = clockedTask(u"Dev1/ai0:1", 1000, 10);
  auto crossing = [](int32_t slope, double level, double a, double b) {
    return slope == kSlopeFalling ? a > level && b <= level : a < level && b >= level;
  };
  // The first sample of the plain run at which source i crosses (0: none in
  // two seconds, two periods of the slower sine).
  auto firstCrossing = [&](uint32_t i, int32_t slope, double level) -> uint64_t {
    for (uint64_t k = 1; k < 2000; ++k)
      if (crossing(slope, level, expectedScaledValue(plain, i, k - 1), expectedScaledValue(plain, i, k))) return k;
    // The search starts at 1, so 0 is free to mean that nothing was found.
    return 0;
  };
  struct tCase {
    const char* what;
    // The entries of both arrays follow the order of the channels, ai0 and then ai1.
    int32_t slopes[2];
    double levels[2];
  };
  // Each sine stays within 9 V of 0: a level of 9.5 is never crossed.
  const tCase cases[] = {
      {"ai1 alone can cross", {kSlopeRising, kSlopeFalling}, {9.5, -2}},
      {"ai0 alone can cross", {kSlopeFalling, kSlopeRising}, {1, 9.5}},
      {"both can cross", {kSlopeRising, kSlopeRising}, {3, -4}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    tTask* task = clockedTask(u"Dev1/ai0:1", 1000, 10);
    tVector<int32_t> slopes;
    tVector<double> levels;
    for (int i = 0; i < 2; ++i) slopes.push_back(c.slopes[i]), levels.push_back(c.levels[i]);
    tStatus2 status;
    MAPICfgAnlgMultiEdgeStartTrig(task, u"Dev1/ai0, Dev1/ai1", slopes, levels, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
    std::vector<uint64_t> at;
    for (uint32_t i = 0; i < 2; ++i) at.push_back(firstCrossing(i, c.slopes[i], c.levels[i]));
    // A 0 must not win the comparison, so a source that does not cross is left out first. With
    // crossings at 0 and 37 the result is 37; with 12 and 37 it is 12.
    const uint64_t expected = !at[0] ? at[1] : !at[1] ? at[0] : std::min(at[0], at[1]);
    // Fails if neither source crosses, which would mean a useless entry in the table.
    ASSERT_GT(expected, 0u);
    std::vector<double> data;
    uint64_t read = 0;
    ASSERT_EQ(readF64(task, 10, data, read), 0);
    EXPECT_EQ(firstDelivered(task), expected);
    // Both channels begin at the same tick, also when only one of them crossed.
    EXPECT_EQ(data[0], expectedScaledValue(plain, 0, expected));
    EXPECT_EQ(data[1], expectedScaledValue(plain, 1, expected));
    control(task, kActionStop);
  }
}

// Of the 1000 samples delivered, 100 lie before the trigger. Sample 99 is therefore the last one
// below 0 and sample 100 the first at or above it, and the trigger sits at tick first + 100 of the
// plain run.
TEST_F(Triggered, AReferenceTriggerKeepsItsPretriggerSamplesBeforeIt) {
  tTask* task = clockedTask(u"Dev1/ai2", 10000, 1000);
  tTask* plain = clockedTask(u"Dev1/ai2", 10000, 1000);
  tStatus2 status;
  MAPICfgAnlgEdgeRefTrig(task, u"Dev1/ai2", kSlopeRising, 0.0, 100, status);
  ASSERT_TRUE(status.isOK());
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(task, 1000, data, read), 0);
  ASSERT_EQ(read, 1000u);
  const uint64_t first = firstDelivered(task);
  EXPECT_LT(data[99], 0.0);
  EXPECT_GE(data[100], 0.0);
  // The first crossing once the 100 pretrigger samples exist.
  for (uint64_t k = 100; k < first + 100; ++k)
    ASSERT_FALSE(expectedScaledValue(plain, 0, k - 1) < 0 && expectedScaledValue(plain, 0, k) >= 0) << k;
  // The data must be one unbroken stretch of the signal, with no gap or repeat where the samples
  // before the trigger meet those after it.
  for (uint64_t k = 0; k < 1000; ++k) ASSERT_EQ(data[k], expectedScaledValue(plain, 0, first + k)) << k;
  EXPECT_NEAR(secondsOf(timestamp(task, kTimestampReferenceTrigger)), sampleTime(task, 100), 1e-6);
}

TEST_F(Triggered, APatternFiresAtTheFirstSampleThatMatchesOrStopsMatching) {
  tTask* plain = clockedTask(u"Dev1/port1/line0:2", 1000, 20);
  // Three channels of one line each; line 1 may be anything.
  auto matches = [](tTask* t, uint64_t k, const std::u16string& pattern) {
    return expectedLineStates(t, 0, k) == std::vector<uint8_t>{uint8_t(pattern[0] - u'0')} &&
           expectedLineStates(t, 2, k) == std::vector<uint8_t>{uint8_t(pattern[2] - u'0')};
  };
  // What lines 0 and 2 show at the plain run's first sample: a run waiting
  // for them to stop matching cannot start there.
  std::u16string atFirst = u"0X0";
  // Turns a state of 0 or 1 into its digit. The first sample then matches by construction, and a
  // wait for the match to end has to last at least one tick.
  atFirst[0] = char16_t(u'0' + expectedLineStates(plain, 0, 0).at(0));
  atFirst[2] = char16_t(u'0' + expectedLineStates(plain, 2, 0).at(0));
  struct tCase {
    std::u16string pattern;
    int32_t condition;
  };
  // The x is in lower case in one pattern and in upper case in the other; both are accepted.
  const tCase cases[] = {{u"0x0", kPatternMatches}, {atFirst, kPatternDoesNotMatch}};
  for (const tCase& c : cases) {
    const bool wanted = c.condition == kPatternMatches;
    SCOPED_TRACE(wanted ? "matches" : "stops matching");
    tTask* lines = clockedTask(u"Dev1/port1/line0:2", 1000, 20);
    tStatus2 status;
    tVector<std::u16string> source;
    source.push_back(u"Dev1/port1/line0:2");
    MAPICfgDigPatternStartTrig(lines, source, c.pattern, c.condition, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
    ASSERT_EQ(control(lines, kActionStart), 0);
    const uint64_t first = firstDelivered(lines);
    // Sample 0 of the triggered task is the one that fired, while the loop below counts ticks of
    // the plain run, which lead up to it.
    EXPECT_EQ(matches(lines, 0, c.pattern), wanted);
    EXPECT_GT(first, 0u);
    for (uint64_t k = 0; k < first; ++k) ASSERT_NE(matches(plain, k, c.pattern), wanted) << k;
    control(lines, kActionStop);
  }
}

// A time ahead places the first sample one clock after it and comes back as
// the start trigger's time, its 16 bytes as given; a time past starts the run
// at once; a time beyond any run keeps the task armed until it stops.
TEST_F(Triggered, ATimeTriggerStartsTheRunAtItsTimeOrAtOnceWhenPast) {
  // Splits seconds into a whole part and a fraction in units of 2 to the power -64. For 10.25 that
  // is 10 and a quarter of 2 to the power 64. Rounding down keeps the fraction from being negative
  // and below one, so it fits the 64 bits.
  auto timeAt = [](double at) {
    tSSTimeAbsolute when;
    when.seconds = int64_t(std::floor(at));
    when.fraction = uint64_t(std::ldexp(at - double(when.seconds), 64));
    return when;
  };
  tTask* timed = clockedTask(u"Dev1/ai3", 1000, 10);
  tStatus2 status;
  std::vector<double> data;
  uint64_t read = 0;

  const double at = wallNow() + 0.1;
  const tSSTimeAbsolute when = timeAt(at);
  MAPICfgTimeStartTrig(timed, when, kTimescaleHostTime, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(control(timed, kActionStart), 0);
  EXPECT_EQ(timestamp(timed, kTimestampStartTrigger), when) << "the 16 bytes as given";
  // One clock period of 1 ms after the set time, as with an edge.
  EXPECT_NEAR(sampleTime(timed, 0), at + 0.001, 0.002);
  ASSERT_EQ(readF64(timed, 10, data, read), 0);
  EXPECT_GE(wallNow(), at);
  control(timed, kActionStop);

  MAPICfgTimeStartTrig(timed, timeAt(wallNow() - 10), kTimescaleHostTime, status);
  ASSERT_TRUE(status.isOK());
  // The run should start during the call, so the trigger time has to lie between the two readings
  // of the clock, give or take half a period.
  const double before = wallNow();
  ASSERT_EQ(control(timed, kActionStart), 0);
  const double after = wallNow();
  EXPECT_EQ(firstDelivered(timed), 0u);
  const double started = secondsOf(timestamp(timed, kTimestampStartTrigger));
  EXPECT_GE(started, before - 0.0005);
  EXPECT_LE(started, after + 0.0005);
  EXPECT_NEAR(sampleTime(timed, 0) - started, 0.001, 0.0005);
  setTimeout(timed, 2.0);
  ASSERT_EQ(readF64(timed, 10, data, read), 0);
  control(timed, kActionStop);

  // Two billion seconds ahead: far past what the run's clock can reach.
  MAPICfgTimeStartTrig(timed, timeAt(wallNow() + 2e9), kTimescaleHostTime, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(control(timed, kActionStart), 0);
  EXPECT_EQ(runtimeState(timed), uint32_t(nQZMAS100::kRuntimeArmed));
  setTimeout(timed, 0.2);
  EXPECT_EQ(readF64(timed, 10, data, read), kErrorReadTimedOut);
  EXPECT_EQ(read, 0u);
  // Zero or more is accepted, as the run ends before it has acquired anything and a positive code
  // is not a failure.
  EXPECT_GE(control(timed, kActionStop), 0);
  EXPECT_EQ(runtimeState(timed), uint32_t(nQZMAS100::kRuntimeIdle));
}

// The digital task is started first and shown to be waiting, then the analog one is started and
// sets it off. This is done once through the routed terminal and once through the device's
// internal signal, which needs no route.
TEST_F(Triggered, AStartTriggerRoutedToATerminalAndTheInternalOneStartOtherTasks) {
  tTask* analog = clockedTask(u"Dev1/ai0", 1000, 1000);
  tTask* digital = clockedTask(u"Dev1/port0/line0", 1000, 10);
  tStatus2 status;
  // Spaces and a line end around the terminal name must not matter.
  MAPIExportHWSignalMostSignals(analog, kSignalStartTrigger, u"  /Dev1/PFI5\r\n", status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  for (const char16_t* source : {u"PFI5", u"/Dev1/ai/StartTrigger"}) {
    MAPICfgDigEdgeStartTrig(digital, source, kEdgeRising, status);
    ASSERT_EQ(control(digital, kActionStart), 0);
    setTimeout(digital, 0.1);
    EXPECT_EQ(waitUntilDone(digital, 0.1), kErrorWaitUntilDoneTimedOut) << "armed";
    ASSERT_EQ(control(analog, kActionStart), 0);
    EXPECT_NEAR(secondsOf(timestamp(digital, kTimestampStartTrigger)),
                secondsOf(timestamp(analog, kTimestampStartTrigger)), 0.002);
    EXPECT_EQ(waitUntilDone(digital, 1.0), 0);
    // Both tasks are stopped so that the next round can arm and start them again.
    control(digital, kActionStop);
    control(analog, kActionStop);
  }
  // Another task cannot drive the same terminal; a signal without a route is refused.
  tTask* other = clockedTask(u"Dev1/ai1", 1000, 10);
  // The analog task is no longer running here. Its export setting alone keeps the terminal taken.
  MAPIExportHWSignalMostSignals(other, kSignalSampleClock, u"/Dev1/PFI5", status);
  EXPECT_EQ(status.getCode(), kErrorTerminalAlreadyRouted);
  tStatus2 unknown;
  // Uses a new status, as the old one holds an error, and a terminal that the analog task did not
  // route, so the signal is the one thing to refuse.
  MAPIExportHWSignalMostSignals(other, 12485, u"/Dev1/PFI6", unknown);
  EXPECT_EQ(unknown.getCode(), kErrorSignalNotRoutable);
}

// The trigger a software trigger fires is the task's own, whatever its kind:
// the run starts, or its reference comes, when it is sent.
TEST_F(Triggered, ASoftwareTriggerFiresTheConfiguredTriggerOfARunningTask) {
  tTask* edge = clockedTask(u"Dev1/ai0", 1000, 20);
  tStatus2 notRunning;
  MAPICfgDigEdgeStartTrig(edge, u"PFI9", kEdgeRising, notRunning);
  // The trigger is configured but the task has not been started, so there is nothing to fire yet.
  MAPISendSoftwareTrigger(edge, kSoftwareTriggerStart, notRunning);
  EXPECT_EQ(notRunning.getCode(), kErrorTaskNotRunning);
  ASSERT_EQ(control(edge, kActionStart), 0);
  tStatus2 reference;
  // The task runs now, but it has only a start trigger; asking for the reference one must not fire
  // the other.
  MAPISendSoftwareTrigger(edge, kSoftwareTriggerReference, reference);
  EXPECT_EQ(reference.getCode(), kErrorSoftwareTriggerNotConfigured);
  control(edge, kActionStop);

  struct tCase {
    const char* what;
    std::function<void(tTask*, tStatus2&)> configure;
    int32_t trigger;
    // The event whose timestamp shows when the software trigger took effect.
    tTimestampEvent event;
  };
  // ai1 stays within 9 V of 0: a level of 9.5 is never reached.
  const tCase cases[] = {
      {"a digital edge", [](tTask* t, tStatus2& s) { MAPICfgDigEdgeStartTrig(t, u"PFI9", kEdgeRising, s); },
       kSoftwareTriggerStart, kTimestampStartTrigger},
      {"an analog level never reached",
       [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeStartTrig(t, u"Dev1/ai1", kSlopeRising, 9.5, s); },
       kSoftwareTriggerStart, kTimestampStartTrigger},
      {"a reference level never reached",
       [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeRefTrig(t, u"Dev1/ai1", kSlopeRising, 9.5, 100, s); },
       kSoftwareTriggerReference, kTimestampReferenceTrigger},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    tTask* task = clockedTask(u"Dev1/ai1", 10000, 1000);
    tStatus2 status;
    c.configure(task, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
    ASSERT_EQ(control(task, kActionStart), 0);
    std::vector<double> data;
    uint64_t read = 0;
    // At 10000 samples per second this is time for about 1000 samples, so the 100 that the
    // reference case keeps before its trigger exist when the trigger is sent.
    setTimeout(task, 0.1);
    EXPECT_EQ(readF64(task, 10, data, read), kErrorReadTimedOut) << "awaiting its trigger";
    EXPECT_EQ(read, 0u);
    const double before = wallNow();
    tStatus2 fired;
    MAPISendSoftwareTrigger(task, c.trigger, fired);
    const double after = wallNow();
    ASSERT_TRUE(fired.isOK()) << fired.getCode();
    setTimeout(task, 2.0);
    EXPECT_EQ(readF64(task, 1000, data, read), 0);
    EXPECT_EQ(read, 1000u);
    // A reference trigger's time is that of its first sample after it.
    const double at = secondsOf(timestamp(task, c.event));
    EXPECT_GE(at, before - 0.0005);
    // 0.0001 s is one clock period, by which a reference trigger may come after the call; the rest
    // is tolerance.
    EXPECT_LE(at, after + 0.0001 + 0.0005);
    control(task, kActionStop);
  }
}

// Each pulse of a train rises one period after the one before and falls
// half a period later: a task armed on the terminal starts at the first
// edge of its polarity only.
TEST_F(Triggered, ATrainStartsATaskAtItsFirstEdgeOfTheTaskPolarity) {
  struct tCase {
    const char16_t* channels;
    tEdge edge;
    double periods;  // from the train's start to the edge that fires
  };
  // With a period of 0.05 s the first rising edge comes 0.05 s after the start of the train and
  // the first falling edge at 0.075 s. The second pulse rises at 0.1 s, well outside the tolerance
  // of either task.
  const tCase cases[] = {{u"Dev1/ai0", kEdgeRising, 1.0}, {u"Dev1/port0/line0", kEdgeFalling, 1.5}};
  // Both tasks are armed on the same terminal before the train begins, so one train serves both
  // and neither can miss its edge.
  std::vector<tTask*> tasks;
  tStatus2 status;
  for (const tCase& c : cases) {
    tTask* task = clockedTask(c.channels, 1000, 10);
    MAPICfgDigEdgeStartTrig(task, u"PFI4", c.edge, status);
    ASSERT_EQ(control(task, kActionStart), 0);
    tasks.push_back(task);
  }
  const double period = 0.05;
  const double before = wallNow();
  qzvyxTesting::driveTerminalTrain(u"/Dev1/PFI4", 3, period);
  const double after = wallNow();
  for (size_t i = 0; i < tasks.size(); ++i) {
    SCOPED_TRACE(i);
    const double at = secondsOf(timestamp(tasks[i], kTimestampStartTrigger));
    // The train's start is known only to lie between the two clock readings, so the edge is
    // allowed the same span.
    EXPECT_GE(at, before + cases[i].periods * period - 0.0005);
    EXPECT_LE(at, after + cases[i].periods * period + 0.0005);
    EXPECT_EQ(waitUntilDone(tasks[i], 2.0), 0);
    control(tasks[i], kActionStop);
  }
}

// The device's internal sample clock of a running task, and a reference
// trigger routed to a terminal, start a task armed on them: at the clock's
// first tick, one period after the start, and at the reference trigger.
TEST_F(Triggered, AnotherTasksSampleClockOrRoutedReferenceTriggerStartsATask) {
  tTask* clocked = clockedTask(u"Dev1/ai0", 1000, 0);
  tTask* referenced = clockedTask(u"Dev1/ai2", 1000, 1000);
  tStatus2 status;
  MAPICfgAnlgEdgeRefTrig(referenced, u"Dev1/ai2", kSlopeRising, 0.0, 100, status);
  MAPIExportHWSignalMostSignals(referenced, kSignalReferenceTrigger, u"/Dev1/PFI6", status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  struct tCase {
    tTask* source;
    const char16_t* terminal;
    tTimestampEvent event;
    // One period of 1 ms for the sample clock, whose first tick follows the start; nothing for the
    // reference trigger, which is itself the event.
    double later;  // the follower's start after the source's event
  };
  const tCase cases[] = {{clocked, u"/Dev1/ai/SampleClock", kTimestampStartTrigger, 0.001},
                         {referenced, u"PFI6", kTimestampReferenceTrigger, 0.0}};
  tTask* follower = clockedTask(u"Dev1/port0/line0", 1000, 10);
  for (const tCase& c : cases) {
    SCOPED_TRACE(utf8(c.terminal));
    MAPICfgDigEdgeStartTrig(follower, c.terminal, kEdgeRising, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
    // The follower has to be armed before its source starts, or the first tick could pass unseen.
    ASSERT_EQ(control(follower, kActionStart), 0);
    ASSERT_EQ(control(c.source, kActionStart), 0);
    // The tolerance of 0.3 ms is well below the period of 1 ms, so a follower set off by the start
    // or by the second tick would fail.
    EXPECT_NEAR(secondsOf(timestamp(follower, kTimestampStartTrigger)),
                secondsOf(timestamp(c.source, c.event)) + c.later, 0.0003);
    EXPECT_EQ(waitUntilDone(follower, 2.0), 0);
    control(follower, kActionStop);
    control(c.source, kActionStop);
  }
}

// A kind of trigger that a subsystem of the task lacks is refused when set
// on a task with such channels, and at verify when the channels come after it.
TEST_F(Triggered, ATriggerKindTheSubsystemLacksIsRefusedWhenSetAndAtVerify) {
  struct tCase {
    const char* what;
    std::function<void(tTask*, tStatus2&)> configure;
    std::function<void(tTask*, tStatus2&)> addChannel;
  };
  const auto pattern = [](tTask* t, tStatus2& s) {
    tVector<std::u16string> lines;
    lines.push_back(u"Dev1/port0/line0");
    MAPICfgDigPatternStartTrig(t, lines, u"1", kPatternMatches, s);
  };
  const auto analogEdge = [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeStartTrig(t, u"Dev1/ai0", kSlopeRising, 1, s); };
  const auto aiChannel = [](tTask* t, tStatus2& s) {
    tVector<tWideString> names;
    MAPICreateAIVoltageChan(t, u"Dev1/ai0", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"", names, s);
  };
  const auto diChannel = [](tTask* t, tStatus2& s) {
    tVector<tWideString> names;
    MAPICreateDILineChan(t, u"Dev1/port0/line1", u"", names, s);
  };
  const tCase cases[] = {{"a pattern on analog inputs", pattern, aiChannel},
                         {"an analog edge on lines", analogEdge, diChannel}};
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    tTask* task = makeTask(u"");
    tStatus2 status;
    c.addChannel(task, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
    c.configure(task, status);
    EXPECT_EQ(status.getCode(), kErrorTriggerTypeNotSupported) << "when set";

    // A new task, since the first one already has its channel.
    tTask* later = makeTask(u"");
    tStatus2 set;
    c.configure(later, set);
    ASSERT_TRUE(set.isOK()) << "no channel yet: " << set.getCode();
    c.addChannel(later, set);
    ASSERT_TRUE(set.isOK()) << set.getCode();
    EXPECT_EQ(control(later, kActionVerify), kErrorTriggerTypeNotSupported) << "at verify";
  }
}

TEST_F(Triggered, TheInputBufferIsTheConfiguredSizeAndZeroRefusesATimedStart) {
  tTask* task = clockedTask(u"Dev1/ai0", 10000, 0);
  tStatus2 status;
  MAPIInputBufferConfig(task, 1000, status);
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 1000u);
  ASSERT_EQ(control(task, kActionStart), 0);
  // The buffer of 1000 samples holds 0.1 s at this rate. After 0.2 s about 2000 samples have come
  // in, so the oldest unread ones are gone and the read must say so instead of skipping ahead.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<double> data;
  uint64_t read = 0;
  EXPECT_EQ(readF64(task, 10, data, read), kErrorReadOverwritten);
  ASSERT_EQ(control(task, kActionStop), 0);
  // The size of 0 is refused at the start of the timed run, after the task has been stopped and
  // could otherwise start again.
  MAPIInputBufferConfig(task, 0, status);
  EXPECT_EQ(control(task, kActionStart), kErrorBufferSizeZero);
}

}  // namespace
