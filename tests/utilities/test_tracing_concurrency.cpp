// Threads that trace at once: the first calls race into the one examination,
// later calls follow the tool's live word while another thread switches it.
#include "tracingFixture.h"

#include <atomic>
#include <thread>
#include <vector>

#include <qzvyxfu_testing.h>

#include "source/qzoxkai/frame/taskNameTrace.h"

namespace {

using namespace nQZOXKAI100;

// Eight threads start their first calls together, so several may find the tool not yet examined.
// One examination must serve them all, and the 8 x 200 = 1600 calls must be recorded without
// mixing their descriptors.
TEST(TracingThreads, ExamineOnceAndTraceEveryCallWhole) {
  qzpeekrTesting::tTool& tool = tracingTests::toolOfVersion(3, 0);
  ASSERT_NE(tool.module(), nullptr);
  tool.setMode(1);
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"shared");

  constexpr int kThreads = 8, kCalls = 200;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> traced{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The main thread waits for this count to reach 8 before it sets go; otherwise early threads
      // could finish the examination before the others had started.
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kCalls; ++i) {
        tTraceCall trace("VyrConcurrent");
        if (trace.on()) traced.fetch_add(1);
        traceTaskNameUnderLock(trace, task);
        trace.params.scalar("thread", t, kTraceI32);
        trace.endParams();
        trace.functionReturn(i);
      }
    });
  while (ready.load() < kThreads) std::this_thread::yield();
  go = true;
  for (auto& t : threads) t.join();

  EXPECT_EQ(traced.load(), kThreads * kCalls);
  EXPECT_EQ(tool.counts().getVersion, 1);
  EXPECT_EQ(tool.counts().modeLocation, 1);
  std::vector<qzpeekrTesting::tCall> calls = tool.calls();
  ASSERT_EQ(calls.size(), size_t{kThreads} * kCalls);
  for (const auto& call : calls) {
    // A descriptor filed under another thread's call would make one call too long and another too
    // short.
    ASSERT_EQ(call.params.size(), 2u);
    EXPECT_EQ(call.params[0].bytes, "shared");
    EXPECT_EQ(call.paramsEnded, 2);
    EXPECT_EQ(call.returnsEnded, 1);
  }
  EXPECT_EQ(tool.counts().unknownCookie, 0);
  qzvyxTesting::destroyTask(task);
}

TEST(TracingThreads, FollowTheLiveWordWhileItIsSwitched) {
  qzpeekrTesting::tTool& tool = tracingTests::toolOfVersion(3, 0);
  ASSERT_NE(tool.module(), nullptr);
  // Drops calls recorded earlier in the process, which would upset the comparison with traced.
  tool.clear();
  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    for (int i = 0; !stop.load(); ++i) tool.setMode(i & 1);
  });
  std::atomic<int> traced{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        tTraceCall trace("VyrSwitched");
        if (trace.on()) traced.fetch_add(1);
        trace.endParams();
        trace.functionReturn(0);
      }
    });
  // The callers are joined before the switcher is told to stop, so the mode word keeps changing
  // during their 4 x 2000 calls.
  for (auto& t : threads) t.join();
  stop = true;
  switcher.join();
  tool.setMode(1);
  // Every call that got a cookie was traced whole.
  std::vector<qzpeekrTesting::tCall> calls = tool.calls();
  // How many calls find tracing on differs from run to run, so the recordings are compared with
  // the threads' own count. A call that began with tracing on must still end once, even if the
  // word went to 0 meanwhile.
  EXPECT_EQ(calls.size(), static_cast<size_t>(traced.load()));
  for (const auto& call : calls) EXPECT_EQ(call.returnsEnded, 1);
}

}  // namespace
