// The host events the event thread posts: a finite run's every clock, block
// and end, all from that thread, and none once VyrUnregisterEvent or the
// task's destroy has returned.
#include <mutex>

#include <qzvyx/events.h>

#include "eventTestSupport.h"

namespace {

using namespace eventTest;
using oxkrtTest::text;

// A finite run posts each of its clocks, its blocks and its end, every post
// from the framework's event thread (the thread its own watches run on).
TEST_F(EventTest, AFiniteRunPostsItsClocksBlocksAndEndFromTheEventThread) {
  tTask* clocked = create("clocked");
  ASSERT_EQ(sampleClock(clocked, kFinite, 200, 4000.0), 0) << text(errorText);
  // Guards eventThread, which the watch writes on the event thread and the test reads from its
  // own.
  std::mutex seen;
  std::thread::id eventThread;
  const uint64_t watch = qzvyxTesting::watchTaskSignal(clocked, nQZVYXA100::kSignalSampleClock, [&](uint64_t) {
    std::lock_guard<std::mutex> hold(seen);
    eventThread = std::this_thread::get_id();
  });
  ASSERT_NE(watch, 0u);
  ASSERT_EQ(registerEvent(clocked, kSignal, nQZVYXA100::kSignalSampleClock), 0) << text(errorText);
  // Only this task registers Done, so a single Done post is expected although both runs end.
  ASSERT_EQ(registerEvent(clocked, kDone, 0), 0) << text(errorText);
  tTask* blocks = create("blocks", "Dev2/ai0");
  // 1000 samples in blocks of 100 give the 10 block posts expected below.
  ASSERT_EQ(sampleClock(blocks, kFinite, 1000, 10000.0), 0) << text(errorText);
  ASSERT_EQ(registerEvent(blocks, kEveryNAcquired, 100), 0) << text(errorText);
  for (tTask* task : {clocked, blocks}) ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  for (tTask* task : {clocked, blocks}) ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0) << text(errorText);

  // VyrWaitUntilDone covers the runs, not their posts, so these are awaited separately. The
  // minimum counts end the wait, and the exact counts after the pause catch any surplus.
  ASSERT_TRUE(eventually([] { return postsOf(kSignal).size() >= 200 && postsOf(kEveryNAcquired).size() >= 10 &&
                                     postsOf(kDone).size() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  qzvyxTesting::unwatchTask(watch);
  std::thread::id expectedThread;
  {
    std::lock_guard<std::mutex> hold(seen);
    expectedThread = eventThread;
  }
  // A default id would mean that the watch never ran, leaving nothing to compare the posts with.
  ASSERT_NE(expectedThread, std::thread::id());
  ASSERT_NE(expectedThread, std::this_thread::get_id());
  for (const tObjectManagerCall& post : oxkrtTesting::objectManagerCalls()) {
    if (post.function == "OMEventFired") {
      EXPECT_EQ(post.thread, expectedThread) << post.code;
    }
  }
  const auto clocks = postsOf(kSignal);
  ASSERT_EQ(clocks.size(), 200u);
  for (const tObjectManagerCall& post : clocks) {
    EXPECT_EQ(post.refnum, clocked);
    // A clock post carries no data, whereas block and Done posts do.
    EXPECT_TRUE(post.nullData);
    EXPECT_EQ(post.library, "Types.udr");
    EXPECT_EQ(post.className, "Task");
    EXPECT_NE(post.thread, std::this_thread::get_id());
  }
  const auto everyN = postsOf(kEveryNAcquired);
  ASSERT_EQ(everyN.size(), 10u);
  for (const tObjectManagerCall& post : everyN) {
    EXPECT_EQ(post.refnum, blocks);
    EXPECT_TRUE(post.hasData);
    EXPECT_EQ(post.sampleCount, 100u);
  }
  const auto done = postsOf(kDone);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].hasData);
  EXPECT_FALSE(done[0].errorStatus);
  EXPECT_EQ(done[0].errorCode, 0);
  EXPECT_EQ(done[0].errorSource, "");
}

// Ends the event in the middle of a fast run, in five rounds for each way of ending it, because a
// late post depends on timing and a single round could miss it.
TEST_F(EventTest, NoPostAfterUnregisterOrDestroyReturns) {
  for (bool destroy : {false, true}) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(destroy ? "destroy" : "unregister");
      oxkrtTesting::reset();
      SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
      tTask* task = create("busy" + std::to_string(round) + (destroy ? "d" : "u"));
      ASSERT_EQ(sampleClock(task, kContinuous, 1000, 20000.0), 0) << text(errorText);
      ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalSampleClock), 0) << text(errorText);
      ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
      // More than 100 posts show that the event thread is busy posting when the event is ended.
      ASSERT_TRUE(eventually([] { return postsOf(kSignal).size() > 100; }));
      if (destroy)
        ASSERT_EQ(VyrDestroyTask(task, &errorText), 0) << text(errorText);
      else
        ASSERT_EQ(VyrUnregisterEvent(task, kSignal), 0);
      // Posts made before the call returned are allowed, so the count is taken only now. At 20000
      // clocks a second the 15 ms pause spans about 300 more, so even a briefly surviving notifier
      // would raise it.
      const size_t posted = postsOf(kSignal).size();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      EXPECT_EQ(postsOf(kSignal).size(), posted);
      // Unregistering leaves the task running, so it is stopped here. After a destroy the pointer
      // must not be used again.
      if (!destroy) {
        ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
      }
    }
  }
}

}  // namespace
