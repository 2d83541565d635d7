// What a host program that misuses the task exports meets: a stale task
// pointer after its task was destroyed, controls sent while another thread
// blocks inside the task, and values the device cannot take set through the
// accessors.
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include <qzvyx/channelApi.h>

#include "callOnThread.h"
#include "taskTestSupport.h"

namespace {

using namespace taskTest;
using oxkrtTest::hostString;
using oxkrtTest::text;
namespace vyx = nQZMSAI100;

constexpr int32_t kVolts = nQZVYXA100::kVoltageUnitsVolts;
constexpr int32_t kTerminalDefault = nQZVYXA100::kTerminalDefault;

// A voltage channel made through a refnum, as a host program adds one.
int32_t addVoltageChannel(RefnumCookie refnum, const std::string& physical, LStrHandle errorText) {
  LStrHandle channel = hostString(physical), none = hostString(""), names = hostString("");
  const int32_t code = VyrCreateAIVoltageChan(nullptr, refnum, channel, none, kTerminalDefault, -10.0, 10.0, kVolts,
                                              none, names, errorText);
  for (LStrHandle h : {channel, none, names}) oxkrtTest::dispose(h);
  return code;
}

// --- A stale task pointer ---

class StaleTaskTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    qzvyxTesting::reuseFreedTaskBlocks(true);  // as a heap that hands a freed block straight back
  }
  void TearDown() override {
    qzvyxTesting::reuseFreedTaskBlocks(false);
    TaskTest::TearDown();
  }
};

TEST_F(StaleTaskTest, APointerToADestroyedTaskNeverReachesALaterTask) {
  RefnumCookie oldRefnum = 0, newRefnum = 0;
  tTask* old = create("old", "Dev1/ai0", 1, &oldRefnum);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(VyrDestroyTask(old, &errorText), 0) << text(errorText);
  EXPECT_EQ(sessionOf(oldRefnum), nullptr) << "the destroy by pointer clears the refnum that held the task";

  tTask* later = create("later", "Dev1/ai1", 1, &newRefnum);
  ASSERT_NE(later, nullptr);
  EXPECT_NE(later, old) << "a destroyed task's address is not handed out again";

  EXPECT_EQ(VyrCfgSampClkTiming(old, nullptr, 5000.0, kRising, kFinite, 10, &errorText), kErrorInvalidTask);
  EXPECT_EQ(VyrDestroyTask(old, &errorText), kErrorInvalidTask);
  // The old refnum makes a task of its own on the fly; the host's clean-up
  // of it destroys that one.
  EXPECT_EQ(addVoltageChannel(oldRefnum, "Dev1/ai2", nullptr), 0);
  tTask* onTheFly = sessionOf(oldRefnum);
  EXPECT_NE(onTheFly, later);
  int32_t result = 1;
  EXPECT_EQ(oxkrtTesting::runRefnumCleanup(oldRefnum, &result), 0);

  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(later, snapshot)) << "the later task is still live";
  EXPECT_EQ(snapshot.timing.rate, vyx::tTimingSettings().rate);
  ASSERT_EQ(snapshot.channels.size(), 1u);
  EXPECT_EQ(snapshot.channels[0].physicalChannel, u"Dev1/ai1");
  EXPECT_EQ(sessionOf(newRefnum), later);
}

TEST_F(StaleTaskTest, EveryDestroyFormRetiresTheAddress) {
  // The host's clean-up of the refnum, and the destroy by refnum.
  for (int form = 0; form < 2; ++form) {
    RefnumCookie refnum = 0;
    tTask* task = create("form" + std::to_string(form), "Dev1/ai0", 1, &refnum);
    ASSERT_NE(task, nullptr);
    if (form == 0)
      EXPECT_EQ(oxkrtTesting::runRefnumCleanup(refnum, nullptr), 0);
    else
      EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), 0) << text(errorText);
    EXPECT_EQ(sessionOf(refnum), nullptr) << form;
    tTask* next = create("next" + std::to_string(form));
    EXPECT_NE(next, task) << form;
    EXPECT_EQ(VyrControl(task, 2, nullptr), kErrorInvalidTask) << form;
  }
}

// --- Controls while another thread blocks inside the task ---

using testSupport::tCallOnThread;

constexpr std::chrono::milliseconds kPrompt{5000};

// Whether VyrControl(action) returns promptly. When it does not, the task is
// aborted, which ends whatever blocks in it, so that the control returns too.
bool controlGetsThrough(tTask* task, uint32_t action) {
  tCallOnThread control([=] { return VyrControl(task, action, nullptr); });
  if (control.returnedWithin(kPrompt)) return true;
  VyrAbort(task, 6, nullptr);
  return false;
}

// Until the other thread holds the task lock, and a while more, so that it
// is past its own checks and blocks.
void waitUntilLockHeld(tTask* task) {
  qzvyxTesting::tTaskLockState lock;
  for (int i = 0; i < 1000 && qzvyxTesting::taskLockState(task, lock) && lock.lockCount == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST_F(TaskTest, ControlsGetThroughWhileAReadWithoutTimeoutBlocks) {
  tTask* task = create("reading");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  UHandle data = DSNewHandle(0);
  {
    tCallOnThread read([=] { return VyrRead1ChanNSamp1DF64(task, 1000000, -1.0, data, nullptr); });
    waitUntilLockHeld(task);
    for (uint32_t action : {2u, 3u, 4u, 7u}) EXPECT_TRUE(controlGetsThrough(task, action)) << "action " << action;
    EXPECT_TRUE(controlGetsThrough(task, 1)) << "stop";
    EXPECT_TRUE(read.returnedWithin(kPrompt)) << "the stop ends the read";
    VyrAbort(task, 6, nullptr);  // nothing blocks any more when all went well
  }
  DSDisposeHandle(data);
}

TEST_F(TaskTest, StopUnreserveAndUncommitEndATimestampWaitOnATaskThatNeverStarted) {
  tTask* task = create("waiting");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  struct tCase {
    int32_t before;  // the action that brings the task to its state (-1: none)
    uint32_t ending;
  };
  for (const tCase& c : {tCase{-1, 1}, tCase{4, 5}, tCase{3, 7}}) {
    if (c.before >= 0) {
      ASSERT_EQ(VyrControl(task, uint32_t(c.before), &errorText), 0) << text(errorText);
    }
    tCallOnThread wait([=] {
      uint32_t words[4] = {};
      return VyrWaitForValidTimestamp(task, 12491, -1.0, words, nullptr);
    });
    waitUntilLockHeld(task);
    for (uint32_t action : {2u, 4u}) EXPECT_TRUE(controlGetsThrough(task, action)) << action << " before " << c.ending;
    EXPECT_TRUE(controlGetsThrough(task, c.ending)) << c.ending;
    ASSERT_TRUE(wait.returnedWithin(kPrompt)) << c.ending << " ends the wait";
    EXPECT_EQ(wait.result(), kErrorTimestampNotAvailable) << c.ending;
  }
}

// --- Values the device cannot take, through the accessors ---

TEST_F(TaskTest, TheRateThroughItsAccessorIsRefusedAtTheSetAsTheTimingCallRefusesIt) {
  tTask* task = create("rated");
  ASSERT_EQ(sampleClock(task, kFinite, 100, 2000.0), 0);
  constexpr uint32_t kRate = 0x1344;
  const double inf = std::numeric_limits<double>::infinity();
  // Dev1's analog inputs run from 0.1 S/s to 250 kS/s.
  for (double rate : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, -1.0, 0.05, 250001.0, 1e9}) {
    EXPECT_EQ(VyrCfgSampClkTiming(task, nullptr, rate, kRising, kFinite, 100, &errorText), kErrorRateOutOfRange)
        << rate;
    const std::string timingText = text(errorText);
    EXPECT_EQ(setTimingF64AP(task, nullptr, kRate, &rate, &errorText), kErrorRateOutOfRange) << rate;
    EXPECT_EQ(text(errorText), timingText) << rate;
  }
  double rate = 0;
  EXPECT_EQ(getTimingF64AP(task, nullptr, kRate, &rate, &errorText), 0) << text(errorText);
  EXPECT_EQ(rate, 2000.0) << "a refused set changes nothing";
  const double accepted = 250000.0;
  EXPECT_EQ(setTimingF64AP(task, nullptr, kRate, &accepted, &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);
}

// --- The reader's counts of a run ---

TEST_F(TaskTest, TheReadersSampleCountsFollowAContinuousRun) {
  tTask* task = create("counted");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000, 1000.0), 0);
  constexpr uint32_t kAvailable = 0x7A32, kAcquired = 0x7A33;
  uint32_t available = 7;
  uint64_t acquired = 7;
  auto counts = [&] {
    EXPECT_EQ(getReaderU32AP(task, nullptr, kAvailable, &available, &errorText), 0) << text(errorText);
    EXPECT_EQ(getReaderU64AP(task, nullptr, kAcquired, &acquired, &errorText), 0) << text(errorText);
  };
  counts();
  EXPECT_EQ(available, 0u);
  EXPECT_EQ(acquired, 0u);

  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  counts();
  EXPECT_GE(available, 200u) << "200 ms at 1 kS/s, nothing read";
  EXPECT_GE(acquired, available);

  UHandle data = DSNewHandle(0);
  ASSERT_EQ(VyrRead1ChanNSamp1DF64(task, 150, 10.0, data, nullptr), 0);
  const uint64_t before = acquired;
  counts();
  EXPECT_GE(acquired, before);
  EXPECT_LE(available, acquired - 150) << "the samples read are no longer there to read";

  ASSERT_EQ(VyrControl(task, 1, &errorText), 0);
  counts();
  const uint64_t atStop = acquired;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  counts();
  EXPECT_EQ(acquired, atStop) << "a stopped run acquires no more";
  DSDisposeHandle(data);
}

}  // namespace
