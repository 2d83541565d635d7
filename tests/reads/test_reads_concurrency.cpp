// A read blocked on one thread ends promptly, with the samples read so far,
// when the host's abort procedure runs on another thread and when another
// thread stops the task through VyrControl; neither takes the read's lock.
// The same for a port read of many samples.
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <oxkrt_testing.h>

#include "digitalReadSupport.h"

namespace readTest {
namespace {

using tClock = std::chrono::steady_clock;

struct tOutcome {
  int32_t code = 0;
  int32_t samples = -1;
  double seconds = 0;
};

// A 2-D read of 100000 samples per channel, with a timeout far beyond what
// the tests wait for.
using tBlockingRead = std::function<int32_t(tTask*, UHandle)>;
int32_t readAnalog(tTask* task, UHandle data) { return VyrReadNChanNSamp2DF64(task, 100000, 15.0, data, nullptr); }
int32_t readPorts(tTask* task, UHandle data) { return VyrReadNChanNSamp2DU16Port(task, 100000, 15.0, data, nullptr); }

class ReadConcurrency : public DigitalReadTest {
 protected:
  // A running continuous task (of two analog channels unless given) and the
  // read of it on a thread of its own; returns once the read has blocked.
  std::future<tOutcome> blockedRead(const std::string& name, tTask*& task, UHandle data,
                                    const tBlockingRead& read = readAnalog) {
    if (!task) task = analogTask(name, "Dev1/ai0:1", kContinuous, 1000, 100.0);
    EXPECT_EQ(VyrControl(task, 0, &errorText), 0);
    std::future<tOutcome> outcome = readOnItsOwnThread(task, data, read);
    waitUntilBlocked();
    return outcome;
  }
  static std::future<tOutcome> readOnItsOwnThread(tTask* task, UHandle data, tBlockingRead read) {
    return std::async(std::launch::async, [task, data, read] {
      tOutcome outcome;
      const auto begun = tClock::now();
      outcome.code = read(task, data);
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
  tTask* analog = nullptr;
  tTask* ports = threePorts("abortedPorts", kContinuous, 1000, 100.0);
  for (auto [task, read] : {std::pair{analog, tBlockingRead(readAnalog)}, std::pair{ports, tBlockingRead(readPorts)}}) {
    UHandle data = array();
    std::future<tOutcome> reading = blockedRead("abortedRead", task, data, read);
    int32_t procedureResult = 1;
    EXPECT_EQ(oxkrtTesting::runCleanupProcedures(&procedureResult), 1);
    EXPECT_EQ(procedureResult, 0);
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const tOutcome outcome = reading.get();
    EXPECT_EQ(outcome.code, kErrorTaskAborted);
    EXPECT_LT(outcome.seconds, 10.0);  // well before its timeout
    EXPECT_GE(outcome.samples, 0);
    EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0) << "the registration is cleared after the read";
    if (task == ports) {
      for (int32_t s = 0; s < outcome.samples; ++s)
        ASSERT_EQ(at<uint16_t>(data, 2, size_t(outcome.samples) + s), expectedPort(task, 1, s));
    }
  }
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
