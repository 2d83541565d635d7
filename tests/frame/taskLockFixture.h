// A live task for each test, and what its lock object holds.
#pragma once

#include <gtest/gtest.h>

#include <qzvyxfu_testing.h>

#include "source/qzoxkai/frame/tTaskMutexLock.h"

class TaskFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(task, nullptr); }
  void TearDown() override { qzvyxTesting::destroyTask(task); }

  static qzvyxTesting::tTaskLockState lockState(const nQZMSAI100::tTask* t) {
    qzvyxTesting::tTaskLockState state;
    EXPECT_TRUE(qzvyxTesting::taskLockState(t, state));
    return state;
  }

  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"Task A");
};
