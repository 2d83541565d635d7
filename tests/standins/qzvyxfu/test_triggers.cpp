// Start and reference triggers gating the simulated acquisition, signals
// routed to terminals, software triggers and the input buffer.
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "readerTesting.h"

using namespace readerTesting;
using qzvyxTesting::expectedLineStates;
using qzvyxTesting::expectedScaledValue;

namespace {

class Triggered : public ReaderTest {
 protected:
  static uint64_t firstDelivered(tTask* task) {
    uint64_t sample = 0;
    EXPECT_TRUE(qzvyxTesting::firstDeliveredSample(task, sample));
    return sample;
  }
  static int32_t waitUntilDone(tTask* task, double timeout) {
    tStatus2 status;
    MAPIWaitUntilDone(task, timeout, status);
    return status.getCode();
  }
  static double secondsOf(const tSSTimeAbsolute& t) { return t.toSeconds(); }
  static tSSTimeAbsolute timestamp(tTask* task, tTimestampEvent event) {
    tStatus2 status;
    tSSTimeAbsolute time;
    MAPIWaitForValidTimestamp(task, event, 2.0, time, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return time;
  }
  static double sampleTime(tTask* task, uint64_t k) {
    tSSTimeAbsolute time;
    EXPECT_TRUE(qzvyxTesting::expectedSampleTime(task, k, time));
    return time.toSeconds();
  }
};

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

  const tSSTimeAbsolute edge = qzvyxTesting::driveTerminalEdge(u"/dev1/pfi0", true);
  setTimeout(task, 2.0);
  ASSERT_EQ(readF64(task, 100, data, read), 0);
  ASSERT_EQ(read, 100u);
  for (uint64_t k = 0; k < 100; ++k) ASSERT_EQ(data[k], expectedScaledValue(task, 0, k)) << k;
  EXPECT_NEAR(secondsOf(timestamp(task, kTimestampStartTrigger)), secondsOf(edge), 0.0005);
  EXPECT_NEAR(sampleTime(task, 0) - secondsOf(edge), 0.001, 0.0005);
  EXPECT_EQ(waitUntilDone(task, 1.0), 0);
}

TEST_F(Triggered, StopAndAbortEndAReadAwaitingTheTriggerAtOnce) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 100);
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(task, u"PFI3", kEdgeRising, status);
  for (uint32_t action : {uint32_t(kActionStop), uint32_t(kActionAbort)}) {
    ASSERT_EQ(control(task, kActionStart), 0);
    setTimeout(task, 10.0);
    auto reading = std::async(std::launch::async, [&] {
      std::vector<double> data;
      uint64_t read = 0;
      return readF64(task, 10, data, read);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    control(task, action);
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
    std::function<bool(double, double)> fires;
  };
  const tCase cases[] = {
      {"rising through 2", [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeStartTrig(t, u"Dev1/ai1", kSlopeRising, 2, s); },
       [](double a, double b) { return a < 2 && b >= 2; }},
      {"falling through -3",
       [](tTask* t, tStatus2& s) { MAPICfgAnlgEdgeStartTrig(t, u"Dev1/ai1", kSlopeFalling, -3, s); },
       [](double a, double b) { return a > -3 && b <= -3; }},
      {"entering [4, 5]", [](tTask* t, tStatus2& s) {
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
    ASSERT_EQ(readF64(task, 100, data, read), 0) << c.what;
    const uint64_t first = firstDelivered(task);
    ASSERT_GE(first, 1u) << c.what;
    EXPECT_EQ(data[0], expectedScaledValue(plain, 0, first)) << c.what;
    EXPECT_TRUE(c.fires(expectedScaledValue(plain, 0, first - 1), data[0])) << c.what;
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
  for (uint64_t k = 0; k < 1000; ++k) ASSERT_EQ(data[k], expectedScaledValue(plain, 0, first + k)) << k;
  EXPECT_NEAR(secondsOf(timestamp(task, kTimestampReferenceTrigger)), sampleTime(task, 100), 1e-6);
}

TEST_F(Triggered, APatternFiresAtTheFirstMatchingSampleAndATimeAtItsTime) {
  tTask* lines = clockedTask(u"Dev1/port1/line0:2", 1000, 20);
  tTask* plain = clockedTask(u"Dev1/port1/line0:2", 1000, 20);
  tStatus2 status;
  tVector<std::u16string> source;
  source.push_back(u"Dev1/port1/line0:2");
  // Three channels of one line each; line 1 may be anything.
  MAPICfgDigPatternStartTrig(lines, source, u"0x0", kPatternMatches, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  ASSERT_EQ(control(lines, kActionStart), 0);
  const uint64_t first = firstDelivered(lines);
  auto matches = [](tTask* t, uint64_t k) {
    return expectedLineStates(t, 0, k) == std::vector<uint8_t>{0} && expectedLineStates(t, 2, k) == std::vector<uint8_t>{0};
  };
  EXPECT_TRUE(matches(lines, 0));
  EXPECT_GT(first, 0u);
  for (uint64_t k = 0; k < first; ++k) ASSERT_FALSE(matches(plain, k)) << k;
  control(lines, kActionStop);

  tTask* timed = clockedTask(u"Dev1/ai3", 1000, 10);
  const double at = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 0.1;
  tSSTimeAbsolute when;
  when.seconds = int64_t(at);
  when.fraction = uint64_t(std::ldexp(at - double(when.seconds), 64));
  MAPICfgTimeStartTrig(timed, when, kTimescaleHostTime, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(control(timed, kActionStart), 0);
  const tSSTimeAbsolute start = timestamp(timed, kTimestampStartTrigger);
  EXPECT_EQ(start, when) << "the 16 bytes as given";
  EXPECT_NEAR(sampleTime(timed, 0), at + 0.001, 0.002);
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(timed, 10, data, read), 0);
  EXPECT_GE(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(), at);
}

TEST_F(Triggered, AStartTriggerRoutedToATerminalAndTheInternalOneStartOtherTasks) {
  tTask* analog = clockedTask(u"Dev1/ai0", 1000, 1000);
  tTask* digital = clockedTask(u"Dev1/port0/line0", 1000, 10);
  tStatus2 status;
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
    control(digital, kActionStop);
    control(analog, kActionStop);
  }
  // Another task cannot drive the same terminal; a signal without a route is refused.
  tTask* other = clockedTask(u"Dev1/ai1", 1000, 10);
  MAPIExportHWSignalMostSignals(other, kSignalSampleClock, u"/Dev1/PFI5", status);
  EXPECT_EQ(status.getCode(), kErrorTerminalAlreadyRouted);
  tStatus2 unknown;
  MAPIExportHWSignalMostSignals(other, 12485, u"/Dev1/PFI6", unknown);
  EXPECT_EQ(unknown.getCode(), kErrorSignalNotRoutable);
}

TEST_F(Triggered, ASoftwareTriggerFiresTheConfiguredTriggerOfARunningTask) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 20);
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(task, u"PFI9", kEdgeRising, status);
  MAPISendSoftwareTrigger(task, kSoftwareTriggerStart, status);
  EXPECT_EQ(status.getCode(), kErrorTaskNotRunning);
  ASSERT_EQ(control(task, kActionStart), 0);
  tStatus2 reference;
  MAPISendSoftwareTrigger(task, kSoftwareTriggerReference, reference);
  EXPECT_EQ(reference.getCode(), kErrorSoftwareTriggerNotConfigured);
  tStatus2 fired;
  MAPISendSoftwareTrigger(task, kSoftwareTriggerStart, fired);
  ASSERT_TRUE(fired.isOK()) << fired.getCode();
  std::vector<double> data;
  uint64_t read = 0;
  setTimeout(task, 1.0);
  EXPECT_EQ(readF64(task, 20, data, read), 0);
  EXPECT_EQ(read, 20u);
}

TEST_F(Triggered, TheInputBufferIsTheConfiguredSizeAndZeroRefusesATimedStart) {
  tTask* task = clockedTask(u"Dev1/ai0", 10000, 0);
  tStatus2 status;
  MAPIInputBufferConfig(task, 1000, status);
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 1000u);
  ASSERT_EQ(control(task, kActionStart), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<double> data;
  uint64_t read = 0;
  EXPECT_EQ(readF64(task, 10, data, read), kErrorReadOverwritten);
  ASSERT_EQ(control(task, kActionStop), 0);
  MAPIInputBufferConfig(task, 0, status);
  EXPECT_EQ(control(task, kActionStart), kErrorBufferSizeZero);
}

}  // namespace
