// The export frame around a task's work: the status it returns, the error
// text it writes for the caller (or leaves alone), and the task lock.
#include <gtest/gtest.h>

#include <algorithm>

#include <qzvyxfu_testing.h>

#include <qzoxkai_nr_mbcs.h>

#include "oxkrtTestSupport.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/text/oxkstringPack.h"

namespace nQZOXKAI100 {
namespace {

using oxkrtTest::text;

class Frame : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    task = qzvyxTesting::createTask(u"frameTask");
  }
  void TearDown() override {
    qzvyxTesting::destroyTask(task);
    setErrorReportStringFormat(0);
    useDefaultReportLanguage();
    if (errorText) oxkrtTest::dispose(errorText);
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
  // An export on the task whose work raises `code`.
  int32_t raising(int32_t code) {
    return runTaskExport("frameTest", task, &errorText, tTraceNothing{},
                         [code](tStatus2& status) { QZ_SET_STATUS(status, code); });
  }
  nQZMSAI100::tTask* task = nullptr;
  LStrHandle errorText = nullptr;
};

TEST_F(Frame, AnErrorWritesTheReportNamingTheTaskIntoANewHandle) {
  EXPECT_EQ(raising(kErrorOutOfMemory), kErrorOutOfMemory);
  ASSERT_NE(errorText, nullptr);  // made for the caller
  const std::string report = text(errorText);
  EXPECT_NE(report.find("frameTask"), std::string::npos) << report;
  EXPECT_NE(report.find("-50352"), std::string::npos) << report;
}

TEST_F(Frame, AWarningLeavesTheHandleUntouched) {
  errorText = oxkrtTest::hostString("before");
  EXPECT_EQ(raising(kWarningStoppedBeforeDone), kWarningStoppedBeforeDone);
  EXPECT_EQ(text(errorText), "before");
  EXPECT_EQ(raising(0), 0);
  EXPECT_EQ(text(errorText), "before");
}

TEST_F(Frame, TheTextFollowsTheStringFormat) {
  setReportLanguageOverride(3);  // Japanese: text the system code page 1252 cannot hold
  raising(kErrorOutOfMemory);
  const std::string inCodePage = text(errorText);
  setErrorReportStringFormat(1);
  raising(kErrorOutOfMemory);
  const std::string utf8 = text(errorText);
  EXPECT_NE(utf8, inCodePage);
  EXPECT_NE(inCodePage.find('?'), std::string::npos);  // unmappable in 1252
  EXPECT_TRUE(std::any_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0xE0) == 0xE0; }))
      << "no three-byte UTF-8 sequence";
}

TEST_F(Frame, WorkRunsUnderTheTaskLock) {
  qzvyxTesting::tTaskLockState during{}, after{};
  runTaskExport("frameTest", task, &errorText, tTraceNothing{},
                [&](tStatus2&) { qzvyxTesting::taskLockState(task, during); });
  ASSERT_TRUE(qzvyxTesting::taskLockState(task, after));
  EXPECT_EQ(during.lockCount, 1);
  EXPECT_EQ(after.lockCount, 0);
}

TEST_F(Frame, ATaskThatIsNotLiveGivesAnErrorAndSkipsTheWork) {
  nQZMSAI100::tTask* gone = qzvyxTesting::createTask(u"gone");
  ASSERT_TRUE(qzvyxTesting::destroyTask(gone));
  bool worked = false;
  const int32_t code = runTaskExport("frameTest", gone, &errorText, tTraceNothing{},
                                     [&](tStatus2&) { worked = true; });
  EXPECT_LT(code, 0);
  EXPECT_FALSE(worked);
  EXPECT_NE(errorText, nullptr);  // the error is reported even without a name
}

TEST_F(Frame, FailedAllocationsLeaveNoHandleBehind) {
  for (long n = 1; n <= 6; ++n) {
    oxkrtTesting::failAllocation(n);
    EXPECT_EQ(raising(kErrorOutOfMemory), kErrorOutOfMemory) << n;  // the export's own status is kept
    oxkrtTesting::failAllocation(0);
    if (errorText) oxkrtTest::dispose(errorText);
  }
}

}  // namespace
}  // namespace nQZOXKAI100
