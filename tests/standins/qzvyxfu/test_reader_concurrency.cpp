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

class ReaderConcurrency : public ReaderTest {};

struct tOutcome {
  int32_t code = 0;
  uint64_t read = 0;
  double seconds = 0;
};

// Reads 100000 samples without a timeout on another thread, holding a
// reference to the task's lock object as a caller inside the task does.
std::future<tOutcome> blockedRead(tTask* task, std::atomic<bool>& reading) {
  return std::async(std::launch::async, [task, &reading] {
    tOutcome outcome;
    tStatus2 status;
    tMutexWrapper* reference = tTaskSyncManager::getInstance().getTaskMutex(task, status);
    if (!reference) return outcome;
    iTaskReader* reader = task->getReader();
    std::vector<double> data(100000);
    tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, data.data(), 8);
    auto begun = std::chrono::steady_clock::now();
    reading = true;
    reader->read(kSampleClassAnalog, 100000, &strategy, &outcome.read, nullptr, status);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    outcome.code = status.getCode();
    reference->useCount.fetch_sub(1, std::memory_order_acq_rel);
    return outcome;
  });
}

TEST_F(ReaderConcurrency, StopAbortAndDestroyWakeABlockedReadAtOnce) {
  struct tCase {
    const char* what;
    int32_t code;
  } cases[] = {{"stop", kErrorReadBeyondFinalSample}, {"abort", kErrorTaskAborted}, {"destroy", kErrorInvalidTask}};
  for (const tCase& c : cases) {
    tTask* task = clockedTask(u"Dev1/ai0", 1000, 0);
    setTimeout(task, -1.0);
    ASSERT_EQ(control(task, kActionStart), 0);
    std::atomic<bool> reading{false};
    std::future<tOutcome> outcome = blockedRead(task, reading);
    while (!reading) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tStatus2 status;
    if (c.code == kErrorReadBeyondFinalSample) control(task, kActionStop);
    if (c.code == kErrorTaskAborted) MAPIAbort(task, status);
    if (c.code == kErrorInvalidTask) MAPIDestroyTask(task, nullptr, status);
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.what << " left the read blocked";
    tOutcome result = outcome.get();
    EXPECT_EQ(result.code, c.code) << c.what;
    EXPECT_GT(result.read, 10u) << c.what << ": the samples read before it";
    EXPECT_LT(result.read, 100000u) << c.what;
    EXPECT_LT(result.seconds, 2.0) << c.what;
  }
}

TEST_F(ReaderConcurrency, ReadsAndQueriesFromSeveralThreadsOfOneTaskDeliverEverySampleOnce) {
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
