// A blocked waveform read ended by the host's abort procedure on another
// thread: the read returns the abort with the samples it had, every waveform
// sized to them and given back, and the procedure's registration cleared.
#include <chrono>
#include <future>
#include <thread>

#include "waveformReadSupport.h"

namespace {

using namespace waveformTest;
using tClock = std::chrono::steady_clock;

TEST_F(WaveformReadTest, TheHostsAbortProcedureEndsABlockedWaveformRead) {
  tTask* task = voltageTask("Dev1/ai0:1");
  ASSERT_EQ(sampleClock(task, kContinuous, 1000, 100.0), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  void* array = waveformArray();
  const auto begun = tClock::now();
  std::future<int32_t> read = std::async(std::launch::async, [&] {
    return VyrReadNChanNSamp1DWfm(task, 100000, -1.0, array, nullptr);
  });
  // The user aborts once the read holds the task's lock and waits for its
  // samples.
  qzvyxTesting::tTaskLockState lock;
  for (int i = 0; i < 2000 && qzvyxTesting::taskLockState(task, lock) && lock.lockCount == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int32_t procedureResult = 1;
  EXPECT_EQ(oxkrtTesting::runCleanupProcedures(&procedureResult), 1);
  EXPECT_EQ(procedureResult, 0);
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(read.get(), kErrorTaskAborted);
  EXPECT_LT(std::chrono::duration<double>(tClock::now() - begun).count(), 10.0);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0) << "the registration is cleared after the read";
  const std::vector<iHostWaveform*> elements = elementsOf(array);
  ASSERT_EQ(elements.size(), 2u);
  const tWaveformContent first = contentOf(elements[0]);
  EXPECT_GT(first.samples, 0) << "the samples read before the abort";
  EXPECT_LT(first.samples, 100000) << "sized to what was read";
  EXPECT_DOUBLE_EQ(first.dt, 0.01) << "with their timing";
  EXPECT_EQ(contentOf(elements[1]).samples, first.samples);
  expectNothingTaken(array);
}

}  // namespace
