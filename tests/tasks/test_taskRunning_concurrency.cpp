// The exports that take no task lock get through while another thread holds
// it (the long wait of the synchronisation test), and VyrStartNewFile waits.
#include <array>
#include <chrono>
#include <thread>

#include "runningTestSupport.h"

namespace {

using namespace runningTest;
using oxkrtTest::text;
using tClock = std::chrono::steady_clock;

// A thread that holds the task's lock for the long wait's 1000 ms.
class tLockHolder {
 public:
  explicit tLockHolder(tTask* task)
      : _thread([this, task] { code = VyrSyncTestLongWait(task, nullptr, nullptr); }) {
    for (qzvyxTesting::tTaskLockState lock; qzvyxTesting::taskLockState(task, lock) && lock.lockCount == 0;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    heldFrom = tClock::now();
  }
  ~tLockHolder() { _thread.join(); }
  // Whether the lock is still held (less than the wait has passed).
  bool stillHeld() const { return tClock::now() - heldFrom < std::chrono::milliseconds(900); }

  tClock::time_point heldFrom;
  int32_t code = 1;

 private:
  std::thread _thread;
};

TEST_F(RunningTest, TheUnlockedExportsFinishWhileAnotherThreadHoldsTheLock) {
  tTask* task = create("held", "Dev1/ai0");
  tTask* dog = watchdog("heldDog", 1.0);
  ASSERT_NE(dog, nullptr);
  LStrArrayHandle ao = names({"Dev1/ao0"}), ctr = names({"Dev1/ctr1"}), line = names({"Dev1/port2/line0"});
  UHandle volts = array(std::vector<double>{1.0});
  UHandle aoState = array(std::vector<int32_t>{nQZVYXA100::kWatchdogAOVoltage});
  UHandle coState = array(std::vector<int32_t>{nQZVYXA100::kWatchdogCOLow});
  UHandle doState = array(std::vector<int32_t>{nQZVYXA100::kLevelLow});
  {
    tLockHolder onTask(task), onDog(dog);
    EXPECT_EQ(configureLogging(task, file("held.log"), kLogOnly), 0) << text(errorText);
    EXPECT_EQ(VyrStartNewFile1620(task, str(file("next.log")), &errorText), 0) << text(errorText);
    EXPECT_EQ(VyrWatchdogControl1620(dog, 1, 0, &errorText), 0) << text(errorText);
    EXPECT_EQ(VyrCfgWatchdogAOExpirStates(dog, &ao, &volts, &aoState, &errorText), 0) << text(errorText);
    EXPECT_EQ(VyrCfgWatchdogCOExpirStates(dog, &ctr, &coState, &errorText), 0) << text(errorText);
    EXPECT_EQ(VyrCfgWatchdogDOExpirStates(dog, &line, &doState, &errorText), 0) << text(errorText);
    EXPECT_TRUE(onTask.stillHeld() && onDog.stillHeld()) << "all of them came through the held locks";
    EXPECT_EQ(VyrStartNewFile(task, &errorText), 0) << text(errorText);
    EXPECT_GE(tClock::now() - onTask.heldFrom, std::chrono::milliseconds(900)) << "it waited for the lock";
  }
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(dog, snapshot));
  EXPECT_EQ(snapshot.watchdog.expirations.size(), 3u);
}

}  // namespace
