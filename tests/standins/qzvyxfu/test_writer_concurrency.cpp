// A write blocked in the writer ends at once when another thread stops,
// aborts or destroys its task, with the samples taken so far; a write
// waiting for a task that does not run goes on when another thread starts it.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <qzvyx/taskSync.h>

#include "writerTesting.h"

using namespace writerTesting;

namespace {

// Each test parks a write on a second thread, acts on the task from its own thread and reads the
// outcome from a future. It first spins on `writing`, then sleeps, since the flag alone does not
// show that the write has filled the buffer and is waiting. Every wait on the future has a limit,
// so a write that stays blocked fails an assertion before get() is reached.
class WriterConcurrency : public WriterTest {};

// Writes 100000 samples without a timeout on another thread.
std::future<tTransferOutcome> blockedWrite(tTask* task, std::atomic<bool>& writing) {
  // The samples and the strategy live inside the lambda, so they last as long as the write that
  // uses them.
  return transferOnAnotherThread(task, writing, [task](tStatus2& status, uint64_t& written) {
    std::vector<double> data(100000, 1.0);
    tWriteStrategy write(iScaler::kScaledF64, tLayout::kInterleaved, data.data(), 8);
    task->getWriter()->write(kSampleClassAnalog, 100000, &write.strategy, written, status);
  });
}

TEST_F(WriterConcurrency, StopAbortAndDestroyWakeABlockedWriteAtOnce) {
  struct tCase {
    const char* what;
    int32_t code;
  } cases[] = {{"stop", kErrorWriteRunEnded}, {"abort", kErrorTaskAborted}, {"destroy", kErrorInvalidTask}};
  for (const tCase& c : cases) {
    tTask* task = outputTask(u"Dev1/ao0", 1000, 0);
    allowRegeneration(task, false);
    uint64_t written = 0;
    ASSERT_EQ(writeF64(task, ramp(100, 0.0, 0.01), 100, written), 0);
    ASSERT_EQ(control(task, kActionStart), 0);
    // With no time limit, and 100000 samples needing about 100 s at 1000 per second, a return
    // within 5 s has to come from the action below.
    setTimeout(task, -1.0);
    std::atomic<bool> writing{false};
    std::future<tTransferOutcome> outcome = blockedWrite(task, writing);
    while (!writing) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tStatus2 status;
    // The expected code also picks the action, so each case runs exactly one of these three calls.
    if (c.code == kErrorWriteRunEnded) control(task, kActionStop);
    if (c.code == kErrorTaskAborted) MAPIAbort(task, status);
    if (c.code == kErrorInvalidTask) MAPIDestroyTask(task, nullptr, status);
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << c.what << " left the write blocked";
    tTransferOutcome result = outcome.get();
    EXPECT_EQ(result.code, c.code) << c.what;
    EXPECT_GT(result.count, 10u) << c.what << ": the samples taken before it";
    EXPECT_LT(result.count, 100000u) << c.what;
    EXPECT_LT(result.seconds, 2.0) << c.what;
  }
}

TEST_F(WriterConcurrency, AWriteWaitingForATaskThatDoesNotRunGoesOnWhenItStarts) {
  tTask* task = outputTask(u"Dev1/ao0", 10000, 0);
  tStatus2 status;
  // The buffer holds 1000 of the 3000 samples, so the write cannot finish until the started task
  // has made room for the rest.
  MAPIOutputBufferConfig(task, 1000, u"", status);
  ASSERT_TRUE(status.isOK());
  setTimeout(task, 10.0);
  std::atomic<bool> writing{false};
  auto writeAll = [task](tStatus2& status, uint64_t& written) {
    std::vector<double> data(3000, 0.5);
    tWriteStrategy write(iScaler::kScaledF64, tLayout::kInterleaved, data.data(), 8);
    task->getWriter()->write(kSampleClassAnalog, 3000, &write.strategy, written, status);
  };
  std::future<tTransferOutcome> outcome = transferOnAnotherThread(task, writing, writeAll);
  while (!writing) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A zero wait only polls: `timeout` means the write is still pending.
  ASSERT_EQ(outcome.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the buffer is full";
  ASSERT_EQ(control(task, kActionStart), 0);
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  tTransferOutcome result = outcome.get();
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.count, 3000u);
  // Queries and loop-back measurements meanwhile from other threads.
  std::atomic<bool> stop{false};
  std::thread query([&] {
    while (!stop) {
      tStatus2 ignored;
      task->getWriter()->getSpaceAvailable(ignored);
      qzvyxTesting::tOutputSample level;
      qzvyxTesting::outputLevel(u"Dev1/ao0", level);
    }
  });
  tTask* back = clockedTask(u"Dev1/aoloop0", 10000, 200);
  std::vector<double> data;
  uint64_t read = 0;
  // This must not be an ASSERT: returning here would destroy a joinable thread, which ends the
  // program, and leave `stop` unset.
  EXPECT_EQ(readF64(back, 200, data, read), 0);
  stop = true;
  query.join();
}

}  // namespace
