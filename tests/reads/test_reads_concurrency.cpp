// A read blocked on one thread ends promptly, with the samples read so far,
// when the host's abort procedure runs on another thread and when another
// thread stops the task through VyrControl; neither takes the read's lock.
#include <chrono>
#include <future>
#include <thread>

#include <oxkrt_testing.h>

#include "readTestSupport.h"

namespace readTest {
namespace {

using tClock = std::chrono::steady_clock;

struct tOutcome {
  int32_t code = 0;
  int32_t samples = -1;
  double seconds = 0;
};

class ReadConcurrency : public ReadTest {
 protected:
  // A read of 100000 samples per channel, with no timeout to end it, on a
  // thread of its own.
  std::future<tOutcome> blockedRead(tTask* task, UHandle data) {
    return std::async(std::launch::async, [task, data] {
      tOutcome outcome;
      const auto begun = tClock::now();
      outcome.code = VyrReadNChanNSamp2DF64(task, 100000, -1.0, data, nullptr);
      outcome.seconds = std::chrono::duration<double>(tClock::now() - begun).count();
      outcome.samples = dim(data, 1);
      return outcome;
    });
  }
  // Waits until the read holds the task's lock and has had time to block.
  static void waitUntilBlocked(tTask* task) {
    qzvyxTesting::tTaskLockState lock;
    for (int i = 0; i < 2000 && qzvyxTesting::taskLockState(task, lock) && lock.lockCount == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
};

TEST_F(ReadConcurrency, TheHostsAbortProcedureEndsABlockedRead) {
  tTask* task = analogTask("abortedRead", "Dev1/ai0:1", kContinuous, 1000, 100.0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  UHandle data = array();
  oxkrtTesting::runCleanupProceduresWhenRegistered(10000);
  std::future<tOutcome> read = blockedRead(task, data);
  int32_t procedureResult = 1;
  EXPECT_EQ(oxkrtTesting::joinCleanupRun(&procedureResult), 1);
  EXPECT_EQ(procedureResult, 0);
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const tOutcome outcome = read.get();
  EXPECT_EQ(outcome.code, nQZMSAI100::kErrorTaskAborted);
  EXPECT_LT(outcome.seconds, 10.0);
  EXPECT_GE(outcome.samples, 0);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0) << "the registration is cleared after the read";
}

TEST_F(ReadConcurrency, AStopThroughControlEndsABlockedRead) {
  tTask* task = analogTask("stoppedRead", "Dev1/ai0:1", kContinuous, 1000, 100.0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  UHandle data = array();
  std::future<tOutcome> read = blockedRead(task, data);
  waitUntilBlocked(task);
  LStrHandle stopText = nullptr;
  const auto stopped = tClock::now();
  EXPECT_GE(VyrControl(task, 1, &stopText), 0);
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const tOutcome outcome = read.get();
  EXPECT_EQ(outcome.code, nQZMSAI100::kErrorReadBeyondFinalSample);
  EXPECT_LT(std::chrono::duration<double>(tClock::now() - stopped).count(), 10.0);
  // What came before the stop is delivered, in its rows.
  ASSERT_GT(outcome.samples, 0);
  for (int32_t s = 0; s < outcome.samples; ++s)
    ASSERT_EQ(at<double>(data, 2, size_t(outcome.samples) + s), expected(task, 1, s));
  if (stopText) oxkrtTest::dispose(stopText);
}

}  // namespace
}  // namespace readTest
