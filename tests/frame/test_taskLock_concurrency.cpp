// The task lock across threads: callers on one task take turns, callers on
// different tasks never wait for each other.
#include "taskLockFixture.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using nQZMSAI100::tTask;
using nQZOXKAI100::tStatus2;
using nQZOXKAI100::tTaskMutexLock;

using TaskLockThreads = TaskFixture;

// Waits (bounded) until the task's lock count reaches `count`.
bool waitForLockCount(const tTask* task, int32_t count) {
  for (int i = 0; i < 5000; ++i) {
    qzvyxTesting::tTaskLockState state;
    if (qzvyxTesting::taskLockState(task, state) && state.lockCount == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST_F(TaskLockThreads, TheSecondCallerWaitsOnTheEventUntilTheFirstReleases) {
  tStatus2 status;
  std::optional<tTaskMutexLock> first;
  first.emplace(task, status);
  std::atomic<bool> entered{false};
  std::thread second([&] {
    tStatus2 s;
    tTaskMutexLock lock(task, s);
    entered = true;
  });
  ASSERT_TRUE(waitForLockCount(task, 2));  // counted, and waiting or about to
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  first.reset();
  second.join();
  EXPECT_TRUE(entered.load());
  auto state = lockState(task);
  EXPECT_EQ(state.waits, 1u);
  EXPECT_EQ(state.signals, 1u);
  EXPECT_EQ(state.lockCount, 0);
  EXPECT_EQ(state.useCount, 1);
}

TEST_F(TaskLockThreads, CallersOnOneTaskNeverOverlap) {
  constexpr int kThreads = 4, kRounds = 3000;
  long counter = 0;  // guarded by the task lock alone
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        tStatus2 s;
        tTaskMutexLock lock(task, s);
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++counter;
        inside.fetch_sub(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(counter, long{kThreads} * kRounds);
  auto state = lockState(task);
  EXPECT_EQ(state.lockCount, 0);
  EXPECT_EQ(state.useCount, 1);
  EXPECT_EQ(state.waits, state.signals);  // every wait was ended by one hand-over
}

TEST_F(TaskLockThreads, CallersOnDifferentTasksNeverWait) {
  constexpr int kThreads = 4, kRounds = 3000;
  std::vector<tTask*> tasks;
  for (int t = 0; t < kThreads; ++t) tasks.push_back(qzvyxTesting::createTask(u"parallel"));
  // One task stays held throughout: the others go on regardless.
  tStatus2 status;
  tTaskMutexLock held(task, status);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        tStatus2 s;
        tTaskMutexLock lock(tasks[t], s);
      }
    });
  for (auto& t : threads) t.join();
  for (tTask* t : tasks) {
    auto state = lockState(t);
    EXPECT_EQ(state.waits, 0u);
    EXPECT_EQ(state.signals, 0u);
    qzvyxTesting::destroyTask(t);
  }
}

// Lookups of live tasks race with tasks being made and destroyed.
TEST_F(TaskLockThreads, TasksComeAndGoWhileOthersAreLocked) {
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) qzvyxTesting::destroyTask(qzvyxTesting::createTask(u"short-lived"));
  });
  for (int i = 0; i < 3000; ++i) {
    tStatus2 s;
    tTaskMutexLock lock(task, s);
    EXPECT_TRUE(lock.holds());
  }
  stop = true;
  churn.join();
  EXPECT_EQ(lockState(task).useCount, 1);
}

}  // namespace
