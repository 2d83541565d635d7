// The task lock on one thread: what it holds, what a failed lookup leaves,
// and the framework services behind it.
#include "taskLockFixture.h"

#include <string>

namespace {

using nQZMSAI100::tEvent;
using nQZMSAI100::tTask;
using nQZMSAI100::tTaskSyncManager;
using nQZOXKAI100::tStatus2;
using nQZOXKAI100::tTaskMutexLock;

using TaskLock = TaskFixture;

TEST_F(TaskLock, UncontendedHoldTakesAReferenceAndNeverTouchesTheEvent) {
  tStatus2 status;
  {
    tTaskMutexLock lock(task, status);
    EXPECT_TRUE(lock.holds());
    auto held = lockState(task);
    EXPECT_EQ(held.lockCount, 1);
    EXPECT_EQ(held.useCount, 2);  // the manager's and the holder's
  }
  auto after = lockState(task);
  EXPECT_EQ(after.lockCount, 0);
  EXPECT_EQ(after.useCount, 1);
  EXPECT_EQ(after.waits, 0u);
  EXPECT_EQ(after.signals, 0u);  // the only holder's release does not signal
  EXPECT_TRUE(status.isOK());
}

TEST_F(TaskLock, TheLockIsHeldAgainAfterItsRelease) {
  for (int i = 0; i < 3; ++i) {
    tStatus2 status;
    tTaskMutexLock lock(task, status);
    EXPECT_TRUE(lock.holds());
    EXPECT_EQ(lockState(task).lockCount, 1);
  }
  EXPECT_EQ(lockState(task).signals, 0u);
}

// A task the framework does not know holds nothing, leaves the error in the
// caller's status, and its release does nothing.
TEST_F(TaskLock, LookupFailureHoldsNothingAndKeepsTheError) {
  tTask* destroyed = qzvyxTesting::createTask(u"gone");
  ASSERT_TRUE(qzvyxTesting::destroyTask(destroyed));
  int notATask = 0;
  const struct {
    const char* what;
    const tTask* task;
  } cases[] = {
      {"null", nullptr},
      {"unknown", reinterpret_cast<const tTask*>(&notATask)},
      {"destroyed", destroyed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tStatus2 status;
    {
      tTaskMutexLock lock(c.task, status);
      EXPECT_FALSE(lock.holds());
    }
    EXPECT_EQ(status.getCode(), kErrorInvalidTask);
    EXPECT_STREQ(status.getComponent(), nQZMSAI100::kFrameworkComponent);
  }
  auto state = lockState(task);  // the live task is untouched
  EXPECT_EQ(state.lockCount, 0);
  EXPECT_EQ(state.useCount, 1);
}

// A framework that gives neither a lock object nor an error: the lock and
// the abort paths' reference hold nothing and say kErrorInvalidTask
// themselves; a live task's reference holds its object without the lock.
TEST_F(TaskLock, ALookupWithNeitherLockNorErrorIsInvalidTask) {
  {
    tStatus2 status;
    qzvyxTesting::giveNoTaskLock(1);
    tTaskMutexLock lock(task, status);
    EXPECT_FALSE(lock.holds());
    EXPECT_EQ(status.getCode(), kErrorInvalidTask);
  }
  {
    tStatus2 status;
    qzvyxTesting::giveNoTaskLock(1);
    nQZOXKAI100::tTaskLockReference reference(task, status);
    EXPECT_FALSE(reference.holds());
    EXPECT_EQ(status.getCode(), kErrorInvalidTask);
  }
  qzvyxTesting::giveNoTaskLock(0);
  tStatus2 status;
  {
    nQZOXKAI100::tTaskLockReference reference(task, status);
    EXPECT_TRUE(reference.holds());
    EXPECT_EQ(lockState(task).useCount, 2);
    EXPECT_EQ(lockState(task).lockCount, 0);
  }
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(lockState(task).useCount, 1);
}

TEST_F(TaskLock, AnEarlierErrorLooksNothingUpAndAWarningDoesNotStopTheLock) {
  tStatus2 failed;
  failed.setCode(-50001, "caller", "earlier.cpp", 7);
  {
    tTaskMutexLock lock(task, failed);
    EXPECT_FALSE(lock.holds());
    EXPECT_EQ(lockState(task).useCount, 1);
  }
  EXPECT_EQ(failed.getCode(), -50001);
  EXPECT_STREQ(failed.getFile(), "earlier.cpp");

  tStatus2 warned;
  warned.setCode(50001, "caller", "earlier.cpp", 8);
  {
    tTaskMutexLock lock(task, warned);
    EXPECT_TRUE(lock.holds());
  }
  EXPECT_EQ(warned.getCode(), 50001);
  EXPECT_EQ(lockState(task).lockCount, 0);
}

// A holder may outlive its task: the lock object stays until its release.
TEST_F(TaskLock, ATaskDestroyedWhileHeldIsReleasedSafely) {
  tTask* doomed = qzvyxTesting::createTask(u"doomed");
  tStatus2 status;
  {
    tTaskMutexLock lock(doomed, status);
    ASSERT_TRUE(lock.holds());
    ASSERT_TRUE(qzvyxTesting::destroyTask(doomed));
    tStatus2 later;
    EXPECT_EQ(tTaskSyncManager::getInstance().getTaskMutex(doomed, later), nullptr);
    EXPECT_EQ(later.getCode(), kErrorInvalidTask);
  }
  EXPECT_TRUE(status.isOK());
  // Registry changes free the retired lock object; the live task's lock still works.
  tTask* next = qzvyxTesting::createTask(u"next");
  {
    tTaskMutexLock lock(next, status);
    EXPECT_TRUE(lock.holds());
  }
  EXPECT_TRUE(qzvyxTesting::destroyTask(next));
}

TEST_F(TaskLock, TaskNamesComeOnlyFromLiveTasks) {
  tTaskSyncManager& manager = tTaskSyncManager::getInstance();
  tStatus2 status;
  std::u16string name = u"stale";
  manager.getTaskName(task, name, status);
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(name, u"Task A");

  tTask* destroyed = qzvyxTesting::createTask(u"gone");
  ASSERT_TRUE(qzvyxTesting::destroyTask(destroyed));
  for (const tTask* t : {static_cast<const tTask*>(nullptr), static_cast<const tTask*>(destroyed)}) {
    tStatus2 refused;
    std::u16string untouched = u"kept";
    manager.getTaskName(t, untouched, refused);
    EXPECT_EQ(refused.getCode(), kErrorInvalidTask);
    EXPECT_EQ(untouched, u"kept");
  }
  EXPECT_FALSE(qzvyxTesting::destroyTask(destroyed));  // not twice
}

// The lock relies on this: a signal given before anyone waits is kept for the
// next waiter, and only one.
TEST(TaskEvent, KeepsOneSignalUntilAWaiterTakesIt) {
  tEvent event;
  EXPECT_FALSE(event.wait(0));
  event.signal();
  EXPECT_TRUE(event.wait(0));
  EXPECT_FALSE(event.wait(0));  // taken
  event.signal();
  event.signal();
  EXPECT_TRUE(event.wait(tEvent::kWaitForever));
  EXPECT_FALSE(event.wait(10));
}

}  // namespace
