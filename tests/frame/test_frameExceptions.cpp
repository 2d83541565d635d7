// The frame's exception barrier: an exception out of any step of an export
// (its parameter trace, its work, its result trace, the task-name trace, the
// caller's error text) becomes the call's status with its text, the lock is
// released and the trace closed, and nothing reaches the host as a C++
// exception. This program replaces the global operator new with one that can
// fail on request (failingNew.h), so that the standard containers inside the
// frame throw as they do when the process runs out of memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyxfu_testing.h>

#include "expectStatus.h"
#include "failingNew.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "tracingFixture.h"

using failingNew::failNew;

namespace nQZOXKAI100 {
namespace {

constexpr int32_t kErrorOutOfMemory = -50352;

enum class tStep { kParameters, kWork, kResults };

class FrameExceptions : public tracingTests::tTraced<oxkrtTest::HostTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    task = qzvyxTesting::createTask(u"barrierTask");
    isTracingOn();  // the tool examined before any allocation fails
  }
  void TearDown() override {
    failNew(0);
    qzvyxTesting::destroyTask(task);
    if (errorText) oxkrtTest::dispose(errorText);
    SetOXKRTModule(0);
    tTraced::TearDown();
  }
  int32_t lockCount() {
    qzvyxTesting::tTaskLockState state;
    EXPECT_TRUE(qzvyxTesting::taskLockState(task, state));
    return state.lockCount;
  }
  std::string text() const { return errorText && *errorText ? oxkrtTest::text(errorText) : ""; }

  nQZMSAI100::tTask* task = nullptr;
  LStrHandle errorText = nullptr;
};

TEST_F(FrameExceptions, AnExceptionOutOfAnyStepIsTheStatusWithItsTextAndTheTraceIsClosed) {
  struct tCase {
    tStep step;
    bool allocation;  // std::bad_alloc, else another exception
    int32_t code;
  } cases[] = {
      {tStep::kParameters, true, kErrorOutOfMemory}, {tStep::kWork, true, kErrorOutOfMemory},
      {tStep::kResults, true, kErrorOutOfMemory},    {tStep::kParameters, false, kErrorUnexpectedException},
      {tStep::kWork, false, kErrorUnexpectedException}, {tStep::kResults, false, kErrorUnexpectedException},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(int(c.step));
    SCOPED_TRACE(c.allocation ? "std::bad_alloc" : "std::runtime_error");
    tool->clear();
    bool worked = false;
    auto raise = [&](tStep step) {
      if (step != c.step) return;
      if (c.allocation) throw std::bad_alloc();
      throw std::runtime_error("unexpected");
    };
    int32_t code = 0;
    EXPECT_NO_THROW(code = runTaskExport(
                        "VyrBarrier", task, &errorText, [&](tTraceDescriptors&) { raise(tStep::kParameters); },
                        [&](tStatus2&) {
                          raise(tStep::kWork);
                          worked = true;
                        },
                        [&](tTraceDescriptors&) { raise(tStep::kResults); }));
    EXPECT_STATUS(c.code, code, errorText);
    EXPECT_NE(text().find(std::to_string(c.code)), std::string::npos);
    EXPECT_EQ(worked, c.step == tStep::kResults) << "the work runs only after its parameters were traced";
    EXPECT_EQ(lockCount(), 0);
    const qzpeekrTesting::tCall* call = only("VyrBarrier");
    ASSERT_NE(call, nullptr);
    EXPECT_GE(call->paramsEnded, 0);
    ASSERT_FALSE(call->results.empty());
    EXPECT_TRUE(call->results.back().functionReturn);
    EXPECT_EQ(call->returnsEnded, int32_t(call->results.size()));
  }
}

// Each operator new of the call failing in turn, until the call makes no
// more: in the caller's error text (naming the task, or the task a host
// string names), and in the task-name trace of an export that takes no lock.
TEST_F(FrameExceptions, AFailedAllocationInTheTextOrTheUnlockedTaskNameTraceThrowsNothing) {
  LStrHandle name = oxkrtTest::hostString("barrierTask");
  auto raising = [](int32_t code) { return [code](tStatus2& status) { QZ_SET_STATUS(status, code); }; };
  const struct {
    const char* what;
    bool traced;
    int32_t raised;  // by the work
    std::function<int32_t()> call;
  } cases[] = {
      {"the caller's error text", false, -200220,
       [&] { return runTaskExport("VyrBarrier", task, &errorText, tTraceNothing{}, raising(-200220)); }},
      {"the caller's error text naming a task", false, -200220,
       [&] { return runExport("VyrBarrierNamed", name, &errorText, tTraceNothing{}, raising(-200220)); }},
      {"the task-name trace", true, 0,
       [&] { return runUnlockedTaskExport("VyrBarrierUnlocked", task, &errorText, tTraceNothing{}, raising(0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tool->setMode(c.traced ? 1 : 0);
    const int32_t code = failingNew::eachFailedAllocation(
        [&] {
          if (errorText) oxkrtTest::dispose(errorText);
        },
        c.call,
        [&](long n, int32_t failedCode) {
          // The work's own error stands; a failure in the trace before the work
          // is the call's, and one that cost the trace alone costs the call nothing.
          if (failedCode != c.raised) {
            EXPECT_STATUS(kErrorOutOfMemory, failedCode, errorText) << "allocation " << n;
          }
        });
    EXPECT_STATUS(c.raised, code, errorText);
  }
  oxkrtTest::dispose(name);
}

}  // namespace
}  // namespace nQZOXKAI100
