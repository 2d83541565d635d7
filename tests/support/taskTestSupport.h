// What the task tests share: a host fixture that names the host run-time and
// leaves no task behind, and tasks made through the exports as a program does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/enums.h>
#include <qzvyx/taskApi.h>
#include <qzvyxfu_testing.h>

#include "oxkrtTestSupport.h"

namespace taskTest {

using nQZMSAI100::tTask;

inline constexpr int32_t kRising = nQZVYXA100::kEdgeRising;
inline constexpr int32_t kFinite = nQZVYXA100::kAcquisitionFinite;
inline constexpr int32_t kContinuous = nQZVYXA100::kAcquisitionContinuous;

// The session the host holds for a refnum; null when none.
inline tTask* sessionOf(RefnumCookie refnum) {
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  return static_cast<tTask*>(session);
}

inline uint32_t stateOf(tTask* task) {
  nQZMDBG100::tStatus2 status;
  uint32_t state = 0xFFFFFFFFu;
  nQZMSAI100::MAPIGetTaskState(task, &state, status);
  return status.isFatal() ? 0xFFFFFFFFu : state;
}

class TaskTest : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    qzvyxTesting::clearCallLog();
    tasksBefore_ = qzvyxTesting::liveTaskCount();
  }
  void TearDown() override {
    for (tTask* task : made_) VyrDestroyTask(task, nullptr);  // stale ones give an error, nothing else
    EXPECT_EQ(qzvyxTesting::liveTaskCount(), tasksBefore_) << "tasks left behind";
    if (errorText) oxkrtTest::dispose(errorText);
    SetOXKRTModule(0);
    HostTest::TearDown();
  }

  // A task of the channels made with VyrCreateTask110 under a new refnum.
  tTask* create(const std::string& name, const std::string& channels = "Dev1/ai0", uint8_t autoCleanup = 1,
                RefnumCookie* refnumOut = nullptr) {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    LStrHandle n = oxkrtTest::hostString(name), c = oxkrtTest::hostString(channels);
    const int32_t code = VyrCreateTask110(refnum, n, nullptr, autoCleanup, c, &errorText);
    oxkrtTest::dispose(n);
    oxkrtTest::dispose(c);
    EXPECT_EQ(code, 0) << oxkrtTest::text(errorText);
    if (refnumOut) *refnumOut = refnum;
    tTask* task = sessionOf(refnum);
    if (task) made_.push_back(task);
    return task;
  }
  int32_t sampleClock(tTask* task, int32_t mode, uint64_t samples, double rate = 1000.0) {
    return VyrCfgSampClkTiming(task, nullptr, rate, kRising, mode, samples, &errorText);
  }

  LStrHandle errorText = nullptr;

 private:
  std::vector<tTask*> made_;
  size_t tasksBefore_ = 0;
};

}  // namespace taskTest
