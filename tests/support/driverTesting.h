// What the tests of the simulated driver share: tasks that a test makes and
// the fixture destroys, and readers of a status's description.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/taskApi.h>
#include <qzvyx/tGenericStatusDescription.h>

#include "qzmhwcfu_testing.h"
#include "qzvyxfu_testing.h"

namespace driverTesting {

using namespace nQZMSAI100;
using namespace nQZVYXA100;
using nQZMAS100::tTaskState;

inline std::string utf8(const std::u16string& text) { return nQZMHWCF100::utf8FromWide(text); }

// The text of a report key in the framework's description of the status; "" when none.
inline std::u16string reportText(const tStatus2& status, int32_t key) {
  auto* generic = nQZORB100::orbCast<nQZMSTS100::tGenericStatusDescription>(status.getDescription());
  const std::u16string* text = generic ? generic->getText(uint32_t(key)) : nullptr;
  return text ? *text : std::u16string();
}

// The attribute of report item 43; 0 when none.
inline uint32_t reportedAttribute(const tStatus2& status) {
  const nQZMDBG100::tStatus2Description* description = status.getDescription();
  const nQZMDBG100::tReportItem* item = description ? description->findReportItem(nQZMDBG100::kReportKeyPropertyID) : nullptr;
  auto* property = item ? nQZORB100::orbCast<nQZMDBG100::tPropertyIDReportable>(item->reportable) : nullptr;
  return property ? property->getPropertyID() : 0;
}

// Makes tasks for one test and destroys those still live after it; checks
// that no task outlives the test.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { _liveBefore = qzvyxTesting::liveTaskCount(); }
  void TearDown() override {
    for (tTask* task : _tasks) {
      tStatus2 ignored;
      MAPIDestroyTask(task, nullptr, ignored);
    }
    EXPECT_EQ(qzvyxTesting::liveTaskCount(), _liveBefore) << "a task outlived the test";
  }

  // A task of these physical channels; null (and a failure) when it cannot be made.
  tTask* makeTask(const std::u16string& channels, const std::u16string& name = u"") {
    tStatus2 status;
    tTask* task = nullptr;
    std::u16string taskName = name;
    MAPICreateTask(task, taskName, u"", channels, nullptr, status);
    EXPECT_TRUE(status.isOK()) << "code " << status.getCode();
    if (task) _tasks.push_back(task);
    return task;
  }
  tTask* adopt(tTask* task) {
    if (task) _tasks.push_back(task);
    return task;
  }

  static int32_t control(tTask* task, uint32_t action, uint32_t* flush = nullptr) {
    tStatus2 status;
    uint32_t flag = 1;
    MAPIControl130(task, action, flag, status);
    if (flush) *flush = flag;
    return status.getCode();
  }
  static uint32_t stateOf(tTask* task) {
    tStatus2 status;
    uint32_t state = 99;
    MAPIGetTaskState(task, &state, status);
    EXPECT_TRUE(status.isOK());
    return state;
  }
  static int32_t sampleClock(tTask* task, double rate, tAcquisitionType mode, uint64_t samples,
                             const std::u16string& source = u"") {
    tStatus2 status;
    MAPICfgSampClkTiming(task, source, rate, kEdgeRising, mode, samples, status);
    return status.getCode();
  }

 private:
  size_t _liveBefore = 0;
  std::vector<tTask*> _tasks;
};

}  // namespace driverTesting
