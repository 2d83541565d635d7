// A read blocked in the reader ends at once when another thread stops,
// aborts or destroys its task, with the samples read so far.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <qzvyx/taskSync.h>

#include "readerTesting.h"

using namespace readerTesting;

namespace {

// Runs a task on one thread while others read from it. The first test parks a long read on a
// second thread, ends the task from the first and judges what comes back through a future; an
// atomic flag keeps the task from being ended before that thread is about to read. The second lets
// four threads share one finite run and adds up their counts.
class ReaderConcurrency : public ReaderTest {};

// Reads 100000 samples without a timeout on another thread.
std::future<tTransferOutcome> blockedRead(tTask* task, std::atomic<bool>& reading) {
  // The buffer and the strategy that points into it live inside the callback, so they last until
  // the read returns.
  return transferOnAnotherThread(task, reading, [task](tStatus2& status, uint64_t& read) {
    std::vector<double> data(100000);
    tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, data.data(), 8);
    task->getReader()->read(kSampleClassAnalog, 100000, &strategy, &read, nullptr, status);
  });
}

TEST_F(ReaderConcurrency, StopAbortAndDestroyWakeABlockedReadAtOnce) {
  struct tCase {
    const char* what;
    int32_t code;
  } cases[] = {{"stop", kErrorReadBeyondFinalSample}, {"abort", kErrorTaskAborted}, {"destroy", kErrorInvalidTask}};
  for (const tCase& c : cases) {
    // At 1000 samples a second the 100000 wanted would take 100 s, so within the test's limits the
    // read can end through the stop, abort or destroy alone.
    tTask* task = clockedTask(u"Dev1/ai0", 1000, 0);
    setTimeout(task, -1.0);
    ASSERT_EQ(control(task, kActionStart), 0);
    std::atomic<bool> reading{false};
    std::future<tTransferOutcome> outcome = blockedRead(task, reading);
    while (!reading) std::this_thread::yield();
    // The flag may be set just before the read is entered. The pause lets the read block and about
    // 100 samples arrive, well over the 10 checked below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tStatus2 status;
    if (c.code == kErrorReadBeyondFinalSample) control(task, kActionStop);
    if (c.code == kErrorTaskAborted) MAPIAbort(task, status);
    if (c.code == kErrorInvalidTask) MAPIDestroyTask(task, nullptr, status);
    // Waiting with a limit before get() turns a hung read into a failure that names its case.
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.what << " left the read blocked";
    tTransferOutcome result = outcome.get();
    EXPECT_EQ(result.code, c.code) << c.what;
    EXPECT_GT(result.count, 10u) << c.what << ": the samples read before it";
    EXPECT_LT(result.count, 100000u) << c.what;
    EXPECT_LT(result.seconds, 2.0) << c.what;
  }
}

TEST_F(ReaderConcurrency, ReadsAndQueriesFromSeveralThreadsOfOneTaskDeliverEverySampleOnce) {
  // Four threads with ten reads of 1000 ask for exactly the 40000 samples of the run, so one short
  // read lowers the total.
  tTask* task = clockedTask(u"Dev1/ai0:1", 200000, 40000);
  ASSERT_EQ(control(task, kActionStart), 0);
  std::atomic<uint64_t> total{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        std::vector<double> data;
        uint64_t read = 0;
        readF64(task, 1000, data, read);
        total += read;
        tStatus2 status;
        MAPICalculateNumberOfSamplesToRead(task, status);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(total.load(), 40000u);
}

}  // namespace
