// No tracing tool where the library looks (its own directory): one look
// turns tracing off for good. Also the "taskName" value, which needs no tool.
#include "tracingFixture.h"

#include <qzpalu_testing.h>
#include <qzvyxfu_testing.h>
#if !defined(_WIN32)
#include <qzwin32_codepage_testing.h>
#endif

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "source/qzoxkai/frame/taskNameTrace.h"

namespace {

using namespace nQZOXKAI100;

TEST(TracingWithoutTool, OneLookTurnsTracingOffForGood) {
  // A caller's record that holds an error examines nothing.
  tStatusRecord failed;
  failed.code = -50001;
  checkTracingOnce(failed);
  EXPECT_EQ(tracingTesting::criticalSectionEntries(), 0u);
  EXPECT_EQ(gTracingExamined.load(), 0);
  EXPECT_EQ(gTraceModePointer.load(), &kTraceModeOn);

  // The first traced call examines and finds nothing: the library's own
  // directory lacks the tool, and one in the current directory is not taken.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(tracingTests::toolDirectory());
  tTraceCall first("VyrFirst");
  std::filesystem::current_path(before);
  EXPECT_FALSE(first.on());
  EXPECT_EQ(tracingTesting::criticalSectionEntries(), 1u);
  EXPECT_EQ(gTracingExamined.load(), 1);
  EXPECT_EQ(gTraceModePointer.load(), &kTraceModeOff);
  EXPECT_FALSE(tracingTesting::toolBound());

  // Later calls stop at the mode word; their descriptor calls do nothing.
  for (int i = 0; i < 1000; ++i) {
    tTraceCall call("VyrLater");
    EXPECT_FALSE(call.on());
    traceTaskNameUnderLock(call, nullptr);
    call.params.scalar("value", i, kTraceI32);
    call.endParams();
    call.functionReturn(i);
  }
  EXPECT_EQ(tracingTesting::criticalSectionEntries(), 1u);

  // The missing tool is no error of the caller's.
  tStatusRecord record;
  checkTracingOnce(record);
  EXPECT_EQ(record.code, 0);
}

class TaskNameForTrace : public ::testing::Test {
 protected:
  void TearDown() override {
    qzpalTesting::failAllocation(0);
    qzvyxTesting::destroyTask(task);
  }
  // `failAt`: the allocation of the lookup that fails (0: none).
  std::string nameOf(const nQZMSAI100::tTask* t, long failAt = 0) {
    tNarrowString name;
    name.assign("stale");
    qzpalTesting::failAllocation(failAt);
    getTaskNameForTrace(t, name);
    qzpalTesting::failAllocation(0);
    return name.c_str();
  }
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"T\u00e2che 1");
};

TEST_F(TaskNameForTrace, IsTheNameInTheSystemCodePageReadUnderTheTaskLock) {
  EXPECT_EQ(nameOf(task), "T\xe2" "che 1");  // code page 1252
  qzvyxTesting::tTaskLockState state;
  ASSERT_TRUE(qzvyxTesting::taskLockState(task, state));
  EXPECT_EQ(state.lockCount, 0);  // taken and released
  EXPECT_EQ(state.useCount, 1);
}

TEST_F(TaskNameForTrace, NullTaskIsNamedAndEveryFailureGivesEmptyText) {
  EXPECT_EQ(nameOf(nullptr), "_invalidTask");
  int notATask = 0;
  EXPECT_EQ(nameOf(reinterpret_cast<const nQZMSAI100::tTask*>(&notATask)), "");
  EXPECT_EQ(nameOf(task, 1), "");  // the text's storage not obtained
  nQZMSAI100::tTask* unnamed = qzvyxTesting::createTask(u"");
  EXPECT_EQ(nameOf(unnamed), "");
  qzvyxTesting::destroyTask(unnamed);
}

#if !defined(_WIN32)
// The text follows the system code page, whichever it is (the layer's can be set).
TEST_F(TaskNameForTrace, FollowsTheSystemCodePage) {
  nQZMSAI100::tTask* japanese = qzvyxTesting::createTask(u"\u30bf\u30b9\u30af");
  ASSERT_TRUE(QzwSetSystemCodePage(932));
  EXPECT_EQ(nameOf(japanese), "\x83\x5e\x83\x58\x83\x4e");
  QzwSetSystemCodePage(1252);
  qzvyxTesting::destroyTask(japanese);
}
#endif

// The name lookup takes the task lock as the exports do: a holder makes it wait.
TEST_F(TaskNameForTrace, WaitsForTheTaskLock) {
  tStatus2 status;
  std::optional<tTaskMutexLock> held;
  held.emplace(task, status);
  std::string name;
  std::thread reader([&] { name = nameOf(task); });
  for (int i = 0; i < 5000; ++i) {
    qzvyxTesting::tTaskLockState state;
    qzvyxTesting::taskLockState(task, state);
    if (state.lockCount == 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(name, "");
  held.reset();
  reader.join();
  EXPECT_EQ(name, "T\xe2" "che 1");
}

}  // namespace
