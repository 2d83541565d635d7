// Writes into running outputs: waiting for space within the timeout, the
// host's abort procedure and a stop from other threads ending a blocked
// write at once, regeneration, an underflow, and samples kept for a start.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <qzvyx/taskSync.h>

#include "writeTestSupport.h"

namespace {

using namespace writeTest;

class RunningWrites : public WriteTest {
 protected:
  // A continuous analog output at `rate` with `period` samples written and
  // running (auto-start), regeneration as asked.
  tTask* running(const std::string& name, double rate, bool regeneration, const std::vector<double>& period) {
    tTask* task = create(name, "Dev1/ao0");
    EXPECT_EQ(sampleClock(task, kContinuous, 1000, rate), 0) << oxkrtTest::text(errorText);
    allowRegeneration(task, regeneration);
    EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 10.0, 1, hostArray<double>(1, int32_t(period.size()), period), &written,
                                      errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_EQ(stateOf(task), uint32_t(nQZMAS100::kTaskRunning));
    return task;
  }
  static std::vector<double> steps(size_t n, double first) {
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = first + 0.01 * double(i);
    return values;
  }
};

TEST_F(RunningWrites, AWriteBeyondTheFreeSpaceWaitsAndOneThatCannotFinishTimesOutWithItsCount) {
  tTask* task = running("wait", 200, false, steps(20, 0.0));
  // 20 more fit once the device has taken them: about 0.1 s.
  ASSERT_EQ(VyrWriteNChanNSamp2DF64(task, 5.0, 1, hostArray<double>(1, 20, steps(20, 1.0)), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 20);
  // 400 need two seconds; 0.2 s gives part of them.
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 0.2, 1, hostArray<double>(1, 400, steps(400, 2.0)), &written, errorOut),
            kErrorWriteTimedOut);
  EXPECT_LT(written, 400);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
}

// The host's abort procedure, run on its own thread while the write blocks
// without a time limit, ends the write; so does a stop. Each comes once the
// write has taken samples past the 10 written first, so that it finds the
// write waiting (one that came before would find no write, and the write's
// auto-start would start the task again).
TEST_F(RunningWrites, TheHostsAbortAndAStopEndABlockedWriteAtOnce) {
  auto onceWaiting = [](tTask* task, auto end) {
    return std::thread([task, end] {
      qzvyxTesting::tOutputBuffer buffer;
      for (int i = 0; i < 10000 && qzvyxTesting::outputBuffer(task, 0, buffer) && buffer.written <= 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      end(task);
    });
  };
  tTask* task = running("abort", 10, false, steps(10, 0.0));
  long ran = 0;
  std::thread aborter = onceWaiting(task, [&ran](tTask*) { ran = oxkrtTesting::runCleanupProcedures(nullptr); });
  const auto start = std::chrono::steady_clock::now();
  // 1000 samples at 10 per second (0 to 9.99 V, inside the range): 100 s
  // unless something ends it.
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, -1.0, 1, hostArray<double>(1, 1000, steps(1000, 0.0)), &written, errorOut),
            kErrorTaskAborted);
  aborter.join();
  EXPECT_EQ(ran, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

  tTask* stopped = running("stop", 10, false, steps(10, 0.0));
  std::thread stopper = onceWaiting(stopped, [](tTask* t) { VyrControl(t, 1, nullptr); });
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(stopped, -1.0, 1, hostArray<double>(1, 1000, steps(1000, 0.0)), &written,
                                    errorOut), kErrorWriteRunEnded);
  stopper.join();
}

TEST_F(RunningWrites, RegenerationRepeatsThePeriodAndWithoutItAnEmptiedBufferIsAnUnderflow) {
  const std::vector<double> period = steps(50, -1.0);
  tTask* regenerated = running("regenerated", 2000, true, period);
  std::vector<double> history;
  for (int i = 0; i < 500 && (history = historyOf(regenerated, 0)).size() < 150; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(history.size(), 150u);
  for (size_t i = 0; i < 150; ++i) ASSERT_EQ(history[i], period[i % 50]) << i;
  ASSERT_EQ(VyrControl(regenerated, 1, nullptr), 0);  // the output is one resource

  tTask* once = running("once", 2000, false, period);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(once, 1.0, 1, hostArray<double>(1, 2, {0.0, 0.0}), &written, errorOut),
            kErrorWriteUnderflow);
  EXPECT_EQ(historyOf(once, 0), period);
}

TEST_F(RunningWrites, WithoutAutoStartTheSamplesWaitForTheStart) {
  tTask* task = create("kept", "Dev1/ao0");
  ASSERT_EQ(sampleClock(task, kFinite, 40, 2000), 0);
  const std::vector<double> samples = steps(40, 0.5);
  ASSERT_EQ(VyrWriteNChanNSamp2DF64(task, 10.0, 0, hostArray<double>(1, 40, samples), &written, errorOut), 0);
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning));
  EXPECT_TRUE(historyOf(task, 0).empty());
  ASSERT_EQ(VyrControl(task, 0, nullptr), 0);
  EXPECT_EQ(VyrWaitUntilDone(task, 5.0, nullptr), 0);
  EXPECT_EQ(historyOf(task, 0), samples);
}

// A stop while several threads write without a time limit and with
// auto-start: the one blocked in the run ends with the run; those that waited
// for the task behind it end the same way, without starting the task again;
// and the stop returns within its own work, whichever writer holds the task
// when it flushes.
TEST_F(RunningWrites, AStopEndsEveryWaitingWriterAndReturnsWithoutWaitingBehindThem) {
  for (int writers = 1; writers <= 4; ++writers) {
    SCOPED_TRACE(std::to_string(writers) + " writers");
    tTask* task = running("writers" + std::to_string(writers), 10, false, steps(10, 0.0));
    const UHandle samples = hostArray<double>(1, 1000, steps(1000, 0.0));
    std::vector<int32_t> results(size_t(writers), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i)
      threads.emplace_back([&, i] {
        int32_t count = 0;
        results[size_t(i)] = VyrWriteNChanNSamp2DF64(task, -1.0, 1, samples, &count, nullptr);
      });
    // Once one writer waits in the run for space and the others for the task.
    auto lockCount = [task] {
      tStatus2 status;
      nQZMSAI100::tMutexWrapper* lock = nQZMSAI100::tTaskSyncManager::getInstance().getTaskMutex(task, status);
      if (!lock) return -1;
      const int32_t count = lock->lockCount.load();
      lock->useCount.fetch_sub(1);
      return count;
    };
    qzvyxTesting::tOutputBuffer buffer;
    for (int i = 0; i < 10000 && !(qzvyxTesting::outputBuffer(task, 0, buffer) && buffer.written > 10 &&
                                   lockCount() == writers);
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(lockCount(), writers);

    std::atomic<bool> stopped{false};
    int32_t stopResult = 1;
    std::thread stopper([&] {
      stopResult = VyrControl(task, 1, nullptr);
      stopped = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stopped && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(stopped) << "the stop waits behind a writer";
    // A stop that hangs is ended by aborting each writer that took the task again.
    while (!stopped) {
      VyrAbort(task, 6, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stopper.join();
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(stopResult, 0);
    for (int32_t result : results) EXPECT_EQ(result, kErrorWriteRunEnded);
    EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning)) << "a writer started the task again";
  }
}

}  // namespace
