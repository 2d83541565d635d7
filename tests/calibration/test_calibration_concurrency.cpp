// Calibration sessions from several threads: sessions on two devices
// adjusted and committed side by side, and a close racing adjustments of the
// same session, which then fail with the closed session's error. The
// calibrations of a task's channels under the task's lock: they wait for a
// read that holds it, and calls on another task do not.
#include <oxkrt_testing.h>
#include <qzvyxfu_testing.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "callOnThread.h"
#include "readTestSupport.h"

namespace readTest {
namespace {

class CalibrationConcurrency : public ReadTest {
 protected:
  void SetUp() override {
    ReadTest::SetUp();
    qzvyxTesting::closeAllCalibrationSessions();
    qzvyxTesting::resetDeviceStates();
  }
  void TearDown() override {
    qzvyxTesting::closeAllCalibrationSessions();
    qzvyxTesting::resetDeviceStates();
    ReadTest::TearDown();
  }
};

TEST_F(CalibrationConcurrency, SessionsOnTwoDevicesRunSideBySide) {
  std::atomic<int> failures{0};
  auto calibrate = [&](const char* device) {
    LStrHandle name = hostString(device), password = hostString("calibrate");
    for (int round = 0; round < 20; ++round) {
      uint32_t handle = 0;
      if (VyrInitExtCal(name, password, &handle, nullptr) != 0) ++failures;
      for (int i = 0; i < 5; ++i)
        if (VyrGorlineCalAdjust(handle, 1.0 + i, nullptr) != 0) ++failures;
      if (VyrCloseExtCal(handle, round % 2, nullptr) != 0) ++failures;
    }
    oxkrtTest::dispose(name);
    oxkrtTest::dispose(password);
  };
  std::thread one(calibrate, "Dev1"), two(calibrate, "Dev2");
  one.join();
  two.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(CalibrationConcurrency, ACloseRacingAdjustmentsEndsThemWithAnError) {
  uint32_t handle = 0;
  LStrHandle name = str("Dev1"), password = str("calibrate");
  ASSERT_EQ(VyrInitExtCal(name, password, &handle, nullptr), 0);
  std::atomic<bool> closed{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> adjusters;
  for (int t = 0; t < 3; ++t)
    adjusters.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const bool wasClosed = closed.load();
        const int32_t code = VyrGorlineCalAdjust(handle, 2.0, nullptr);
        if (code != 0 && code != kErrorCalibrationSessionNotFound) ++unexpected;
        if (wasClosed && code == 0) ++unexpected;
      }
    });
  std::thread closer([&] {
    EXPECT_EQ(VyrCloseExtCal(handle, 0, nullptr), 0);
    closed = true;
  });
  closer.join();
  for (std::thread& t : adjusters) t.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(VyrGorlineCalAdjust(handle, 2.0, nullptr), kErrorCalibrationSessionNotFound);
}

using testSupport::tCallOnThread;

constexpr std::chrono::milliseconds kPrompt{10000};

// Holders plus waiters of the task's lock, once it reaches `count` (or a
// while has passed).
int32_t lockCountReaching(tTask* task, int32_t count) {
  qzvyxTesting::tTaskLockState lock;
  for (int i = 0; i < 2500 && qzvyxTesting::taskLockState(task, lock) && lock.lockCount < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return lock.lockCount;
}

// Each of the task's calibrations on a task of voltage channels: those with
// a skip flag skip them, the others refuse them.
struct tTaskCalibration {
  const char* name;
  int32_t code;
  std::function<int32_t(tTask*, LStrHandle)> call;
};
std::vector<tTaskCalibration> taskCalibrations() {
  const int32_t refused = kErrorCalibrationChannelUnsuitable;
  return {
      {"BridgeOffsetNulling", refused,
       [](tTask* t, LStrHandle c) { return VyrPerformBridgeOffsetNullingCalibration(t, c, nullptr); }},
      {"BridgeOffsetNulling110", 0,
       [](tTask* t, LStrHandle c) { return VyrPerformBridgeOffsetNullingCalibration110(t, c, 1, nullptr); }},
      {"ThermocoupleLeadOffsetNulling", 0,
       [](tTask* t, LStrHandle c) { return VyrexPerformThermocoupleLeadOffsetNullingCalibration(t, c, 1, nullptr); }},
      {"StrainShunt", 0,
       [](tTask* t, LStrHandle c) { return VyrPerformStrainShuntCalibration(t, c, 1e5, 12465, 1, nullptr); }},
      {"StrainShuntEx", refused,
       [](tTask* t, LStrHandle c) {
         return VyrPerformStrainShuntCalibrationEx(t, c, 1e5, 12465, 12513, 10200, 0, nullptr);
       }},
      {"BridgeShunt", 0,
       [](tTask* t, LStrHandle c) { return VyrPerformBridgeShuntCalibration(t, c, 1e5, 12465, 350, 1, nullptr); }},
      {"BridgeShuntEx", refused,
       [](tTask* t, LStrHandle c) {
         return VyrPerformBridgeShuntCalibrationEx(t, c, 1e5, 12465, 12513, 10200, 350, 0, nullptr);
       }},
  };
}

class TaskCalibrationConcurrency : public CalibrationConcurrency {
 protected:
  // A read on its own thread that holds the task's lock until the task stops.
  std::unique_ptr<tCallOnThread> blockingRead(tTask* task) {
    EXPECT_EQ(VyrControl(task, 0, &errorText), 0) << oxkrtTest::text(errorText);
    UHandle data = array();
    auto read = std::make_unique<tCallOnThread>(
        [=] { return VyrRead1ChanNSamp1DF64(task, 1000000, -1.0, data, nullptr); });
    EXPECT_GE(lockCountReaching(task, 1), 1) << "the read holds the lock";
    // And a while more, so that it is past its own checks and blocks (a stop
    // before that would be followed by the read's own start).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return read;
  }
  // The stopped task's read has returned; else it is aborted, so that nothing is left blocking.
  static void stopped(tTask* task, tCallOnThread& read) {
    if (read.returnedWithin(kPrompt)) return;
    ADD_FAILURE() << "the stop did not end the read";
    VyrAbort(task, 6, nullptr);
  }
};

TEST_F(TaskCalibrationConcurrency, EveryCalibrationWaitsWhileAReadHoldsTheTaskLock) {
  tTask* task = analogTask("heldByRead", "Dev1/ai0", kContinuous, 1000, 1000.0);
  LStrHandle channels = str("");
  const std::vector<tTaskCalibration> calls = taskCalibrations();
  std::unique_ptr<tCallOnThread> read = blockingRead(task);
  std::vector<std::unique_ptr<tCallOnThread>> waiting;
  for (const tTaskCalibration& c : calls)
    waiting.push_back(std::make_unique<tCallOnThread>([&c, task, channels] { return c.call(task, channels); }));
  // Every call is a waiter of the lock the read holds, and none has returned.
  EXPECT_EQ(lockCountReaching(task, int32_t(calls.size()) + 1), int32_t(calls.size()) + 1);
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_FALSE(waiting[i]->returnedWithin({})) << calls[i].name;
  // The stop ends the read, which lets them through one after the other.
  EXPECT_EQ(VyrControl(task, 1, nullptr), 0);
  stopped(task, *read);
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_TRUE(waiting[i]->returnedWithin(kPrompt)) << calls[i].name;
    EXPECT_EQ(waiting[i]->result(), calls[i].code) << calls[i].name;
  }
  qzvyxTesting::tTaskLockState lock;
  ASSERT_TRUE(qzvyxTesting::taskLockState(task, lock));
  EXPECT_EQ(lock.lockCount, 0) << "every holder released the lock";
}

TEST_F(TaskCalibrationConcurrency, CalibrationsOfAnotherTaskDoNotWait) {
  tTask* held = analogTask("heldByRead", "Dev1/ai0", kContinuous, 1000, 1000.0);
  tTask* other = analogTask("notHeld", "Dev1/ai1", kFinite, 0, 0.0);
  LStrHandle channels = str("");
  std::unique_ptr<tCallOnThread> read = blockingRead(held);
  // From threads of their own, several rounds of each, side by side.
  std::vector<std::unique_ptr<tCallOnThread>> calibrating;
  for (const tTaskCalibration& c : taskCalibrations())
    calibrating.push_back(std::make_unique<tCallOnThread>([c, other, channels] {
      for (int round = 0; round < 20; ++round)
        if (const int32_t code = c.call(other, channels); code != c.code) return code == 0 ? 1 : code;
      return 0;
    }));
  for (auto& call : calibrating) {
    ASSERT_TRUE(call->returnedWithin(kPrompt)) << "a call waited for another task's lock";
    EXPECT_EQ(call->result(), 0);
  }
  EXPECT_FALSE(read->returnedWithin({})) << "the read still holds its task";
  EXPECT_EQ(VyrControl(held, 1, nullptr), 0);
  stopped(held, *read);
}

}  // namespace
}  // namespace readTest
