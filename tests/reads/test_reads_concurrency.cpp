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
  // A running continuous task of two channels, and a read of 100000 samples
  // per channel of it on a thread of its own, with a timeout far beyond what
  // the tests wait for; returns once the read has blocked.
  std::future<tOutcome> blockedRead(const std::string& name, tTask*& task, UHandle data) {
    task = analogTask(name, "Dev1/ai0:1", kContinuous, 1000, 100.0);
    EXPECT_EQ(VyrControl(task, 0, &errorText), 0);
    std::future<tOutcome> read = readOnItsOwnThread(task, data);
    waitUntilBlocked();
    return read;
  }
  static std::future<tOutcome> readOnItsOwnThread(tTask* task, UHandle data) {
    return std::async(std::launch::async, [task, data] {
      tOutcome outcome;
      const auto begun = tClock::now();
      outcome.code = VyrReadNChanNSamp2DF64(task, 100000, 15.0, data, nullptr);
      outcome.seconds = std::chrono::duration<double>(tClock::now() - begun).count();
      outcome.samples = dim(data, 1);
      return outcome;
    });
  }
  // Waits until the read has registered the host's abort procedure (just
  // before it calls the reader) and has had time to block. An abort that
  // came before the reader's read would be undone by the read, which starts
  // a task that is not running.
  static void waitUntilBlocked() {
    for (int i = 0; i < 5000 && oxkrtTesting::cleanupProcedureCount() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
};

TEST_F(ReadConcurrency, TheHostsAbortProcedureEndsABlockedRead) {
  tTask* task = nullptr;
  UHandle data = array();
  std::future<tOutcome> read = blockedRead("abortedRead", task, data);
  int32_t procedureResult = 1;
  EXPECT_EQ(oxkrtTesting::runCleanupProcedures(&procedureResult), 1);
  EXPECT_EQ(procedureResult, 0);
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const tOutcome outcome = read.get();
  EXPECT_EQ(outcome.code, kErrorTaskAborted);
  EXPECT_LT(outcome.seconds, 10.0);  // well before its timeout
  EXPECT_GE(outcome.samples, 0);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0) << "the registration is cleared after the read";
}

TEST_F(ReadConcurrency, AStopThroughControlEndsABlockedRead) {
  tTask* task = nullptr;
  UHandle data = array();
  std::future<tOutcome> read = blockedRead("stoppedRead", task, data);
  LStrHandle stopText = nullptr;
  const auto stopped = tClock::now();
  EXPECT_GE(VyrControl(task, 1, &stopText), 0);
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const tOutcome outcome = read.get();
  EXPECT_EQ(outcome.code, kErrorReadBeyondFinalSample);
  EXPECT_LT(std::chrono::duration<double>(tClock::now() - stopped).count(), 10.0);
  // What came before the stop is delivered, in its rows.
  ASSERT_GT(outcome.samples, 0);
  for (int32_t s = 0; s < outcome.samples; ++s)
    ASSERT_EQ(at<double>(data, 2, size_t(outcome.samples) + s), expected(task, 1, s));
  if (stopText) oxkrtTest::dispose(stopText);
}

}  // namespace
}  // namespace readTest
