// Timing sources whose loops block in them (a timed-loop library that takes
// blocking sources): the loop's ticks through the kernel side, waits before
// a start and after a stop, the sticky error, sleep requests, the kernel's
// bare codes and serialized statuses, and a stop from a host thread.
#include <chrono>
#include <future>
#include <thread>

#include <qzmdbg/tStatus2Description.h>
#include <qzpalu_testing.h>

#include "timingSourceTestSupport.h"

namespace {

using namespace timingSourceTest;
using nQZOXKAI100::tBlockingTimingSource;

// Cases on sources that block in wait. sourceOf makes one without registering it, so that a case
// can make the scheduler's calls itself, in any order, and has to release the source itself.
class BlockingSources : public TimingSourceTest {
 protected:
  // Decides the kind of source: with 1 the creation makes blocking sources, which register with
  // flags 3.
  uint32_t capabilities() const override { return 1; }
  void SetUp() override {
    TimingSourceTest::SetUp();
    qzpalTesting::clearSleepRequests();
    // Sleeps are recorded but not slept, so a case can ask for a very long one and still read the
    // request at once. The setting outlasts a case, which is why TearDown takes it back.
    qzpalTesting::makeSleepInstant(true);
    qzvyxTesting::clearKernelScripts();
  }
  void TearDown() override {
    qzvyxTesting::clearKernelScripts();
    qzpalTesting::makeSleepInstant(false);
    TimingSourceTest::TearDown();
  }

  // A blocking source of the task, made as the creation exports make it.
  tBlockingTimingSource* sourceOf(tTask* task, RefnumCookie refnum, uint32_t autoCleanup = 0,
                                  int32_t signal = nQZVYXA100::kSignalSampleClock) {
    tStatus2 status;
    nQZOXKTL100::iTimingSource* source = nullptr;
    {
      // Held while the source is made and let go before it is used, so that a later start, stop or
      // wait does not run under the lock of this thread.
      nQZOXKAI100::tTaskMutexLock lock(task, status);
      nQZOXKAI100::tCaseInsensitiveWString name;
      nQZOXKAI100::makeTimingSource(refnum, task, signal, autoCleanup, name, source, status);
    }
    // Not a fatal check, as those are allowed only in functions that return void.
    EXPECT_EQ(status.getCode(), 0);
    // Null if the source made is of another kind.
    return dynamic_cast<tBlockingTimingSource*>(source);
  }
};

TEST_F(BlockingSources, ALoopOfTenIterationsGetsTenTicks) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("blockingLoop", refnum);
  // Blocking sources work only in the alternate environment, 2; in another one prepare fails.
  setEnvironment(task, 2);
  ASSERT_EQ(VyrCreateTimingSourceSignal_150(nullptr, refnum, nQZVYXA100::kSignalSampleClock, text(), 0, &errorText),
            0)
      << oxkrtTest::text(errorText);
  ASSERT_EQ(oxkalarmsTesting::registrations().size(), 1u);
  EXPECT_EQ(oxkalarmsTesting::registrations()[0].flags, 3u);
  const oxkalarmsTesting::tLoopResult loop = oxkalarmsTesting::runLoop("blockingLoop", 10, 10.0, 1000);
  ASSERT_TRUE(loop.found);
  EXPECT_TRUE(loop.blocking);
  EXPECT_TRUE(loop.completed);
  // Exact, since the loop gets one tick from each wait and stops asking after the tenth.
  EXPECT_EQ(loop.ticks, 10u);
  for (int32_t code : loop.waitStatuses) EXPECT_EQ(code, 0);
  EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  EXPECT_EQ(qzvyxTesting::openKernelObjects(), 0);
}

// The three waits differ only in where they fall: before the start, between start and stop, and
// after the stop. The outer two are refused at once and leave the caller's value alone.
TEST_F(BlockingSources, WaitsOnlyBetweenStartAndStop) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("gated", refnum);
  setEnvironment(task, 2);
  tBlockingTimingSource* source = sourceOf(task, refnum);
  ASSERT_NE(source, nullptr);
  int32_t code = 0;
  // A mark that no wait writes here, so an unchanged 77 shows that a refused wait does not touch
  // the value. It is set again before the last wait because the successful one overwrote it.
  uint64_t value = 77;
  source->wait(code, value, 100);
  EXPECT_EQ(code, kErrorItemNotSupported);
  EXPECT_EQ(value, 77u);
  source->prepare();
  source->start();
  source->wait(code, value, 1000);
  EXPECT_EQ(code, 0);
  // A lower bound, as more than one sample clock may have passed by the time the wait returns.
  EXPECT_GE(value, 1u);
  source->stop();
  value = 77;
  source->wait(code, value, 100);
  EXPECT_EQ(code, kErrorItemNotSupported);
  EXPECT_EQ(value, 77u);
  source->release();
}

// The first error stays in the source and turns its later prepare, start and wait into calls that
// do nothing but keep it. The release is the exception: it still takes the observer away and
// destroys an owned task.
TEST_F(BlockingSources, AStickyErrorEndsTheWorkAndTheReleaseStillDetaches) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("sticky", refnum);
  setEnvironment(task, 2);
  tBlockingTimingSource* source = sourceOf(task, refnum);
  source->prepare();
  ASSERT_EQ(qzvyxTesting::timingObserverCount(task), 1u);
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionStart, &errorText), 0);
  source->start();  // the task runs already
  EXPECT_EQ(source->code(), kErrorTimingSourceTaskNotUsable);
  // With the task stopped, the cause of the error is gone and a start could succeed. That the task
  // stays committed below shows that the stored error alone holds the source back.
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionStop, &errorText), 0);
  source->prepare();
  source->start();
  EXPECT_EQ(taskTest::stateOf(task), uint32_t(nQZMAS100::kTaskCommitted));
  int32_t code = 0;
  uint64_t value = 0;
  source->wait(code, value, 100);
  // The stored error takes precedence over the code for a wait without a start.
  EXPECT_EQ(code, kErrorTimingSourceTaskNotUsable);
  source->release();
  EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  EXPECT_EQ(timingU32(task, nQZMSAI100::kAttributeTimingSourceObserver), 0xFFFFFFFFu);

  // Another environment than the alternate one: refused at prepare.
  setEnvironment(task, 0);
  // A new source on the same task begins without the error of the released one.
  tBlockingTimingSource* other = sourceOf(task, refnum);
  other->prepare();
  EXPECT_EQ(other->code(), kErrorItemNotSupported);
  EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  other->release();

  // A source that owns its task destroys it at the release despite the error.
  RefnumCookie ownedRefnum = 0;
  tTask* owned = clockedTask("stickyOwned", ownedRefnum);
  setEnvironment(owned, 2);
  tBlockingTimingSource* owner = sourceOf(owned, ownedRefnum, 1);
  owner->prepare();
  ASSERT_EQ(VyrControl(owned, nQZMSAI100::kActionStart, &errorText), 0);
  owner->start();
  ASSERT_EQ(owner->code(), kErrorTimingSourceTaskNotUsable);
  // Counted right before the release, so the one task fewer is due to it.
  const size_t tasks = qzvyxTesting::liveTaskCount();
  owner->release();
  EXPECT_EQ(taskTest::sessionOf(ownedRefnum), nullptr);
  EXPECT_EQ(qzvyxTesting::liveTaskCount(), tasks - 1);
}

// The kernel's result may ask for a sleep. With only the top bit set the rest is a count of 100 ns
// units: 0x80000005 gives 5. With the next bit set too, or the top bit clear, the whole number is
// taken as microseconds.
TEST_F(BlockingSources, SleepRequestsBareCodesAndSerializedStatuses) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("scripted", refnum);
  setEnvironment(task, 2);
  tBlockingTimingSource* source = sourceOf(task, refnum);
  source->prepare();
  source->start();
  struct tCase {
    uint32_t sleep;
    uint32_t value;
    nQZPAL100::tTimeUnit unit;
  };
  for (const tCase& c : {tCase{0x80000005u, 5, nQZPAL100::kTimeUnit100Nanoseconds},
                         tCase{0xC0000005u, 0xC0000005u, nQZPAL100::kTimeUnitMicrosecond},
                         tCase{0x00000007u, 7, nQZPAL100::kTimeUnitMicrosecond}}) {
    // Leaves just this case's request in the list. The second one would last 3221225477
    // microseconds, almost 54 minutes, if it were really slept.
    qzpalTesting::clearSleepRequests();
    qzvyxTesting::tKernelResult scripted;
    scripted.value = 9;
    scripted.sleepRequest = c.sleep;
    qzvyxTesting::scriptKernelResult("scripted", scripted);
    // Starts at 1 so that a 0 afterwards must have been written by the wait.
    int32_t code = 1;
    uint64_t value = 0;
    source->wait(code, value, 1000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(value, 9u);
    const auto sleeps = qzpalTesting::sleepRequests();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0].value, c.value);
    EXPECT_EQ(sleeps[0].unit, c.unit);
  }

  qzvyxTesting::tKernelResult bare;
  bare.bareCode = -1;
  qzvyxTesting::scriptKernelResult("scripted", bare);
  int32_t code = 0;
  uint64_t value = 0;
  source->wait(code, value, 1000);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(source->code(), 0);  // a wait's error is the loop's, not the source's

  nQZMDBG100::tStatus2 kernel;
  kernel.setCode(kErrorTaskAborted, "kernelComponent", "kernelFile", 42);
  qzvyxTesting::tKernelResult serialized;
  serialized.status = kernel;
  qzvyxTesting::scriptKernelResult("scripted", serialized);
  // This wait reaches the kernel although the one before failed, because a wait's error is not
  // kept in the source.
  source->wait(code, value, 1000);
  EXPECT_EQ(code, kErrorTaskAborted);
  source->stop();
  source->release();
}

// Calls the proxy directly, without a source, because a wait hands out only the code and not the
// component and line checked here.
TEST_F(BlockingSources, TheKernelsStatusKeepsItsOriginOrTakesTheProxysName) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("origins", refnum);
  int32_t open = 0;
  const nQZPAL100::tLibLoadParameters parameters{1, "palktp://localhost/qzvyxfk", 0};
  nQZPAL100::iLib* library = libLoad(&parameters, &open);
  ASSERT_NE(library, nullptr);
  uint64_t handle = library->open("origins", 0, 0, &open);
  ASSERT_NE(handle, 0u);
  // The handle is the kernel object itself as a number. It stays usable until the library closes
  // it, and the close has to precede the unload.
  auto* proxy = reinterpret_cast<nQZPAL100::iKernelObject*>(handle);

  qzvyxTesting::tKernelResult bare;
  bare.bareCode = -1;
  bare.value = 3;
  qzvyxTesting::scriptKernelResult("origins", bare);
  tStatus2 status;
  nQZOXKAI100::tKernelCallResult result{};
  nQZOXKAI100::invokeKernelProxy(*proxy, 100, result, status);
  EXPECT_EQ(status.getCode(), -1);
  EXPECT_STREQ(status.getComponent(), "qzoxkai_nr_mbcs proxy");
  // The line is fixed by the proxy, so a bare code can be told from a status that the kernel
  // filled in itself.
  EXPECT_EQ(status.getLine(), 363u);
  // The value is delivered even though the status carries an error.
  EXPECT_EQ(result.value, 3u);

  tStatus2 kernel;
  kernel.setCode(kErrorTaskAborted, "kernelComponent", "kernelFile", 42);
  qzvyxTesting::tKernelResult serialized;
  serialized.status = kernel;
  qzvyxTesting::scriptKernelResult("origins", serialized);
  // A fresh status, as the first one already holds an error that could hide the new one.
  tStatus2 second;
  nQZOXKAI100::invokeKernelProxy(*proxy, 100, result, second);
  EXPECT_EQ(second.getCode(), kErrorTaskAborted);
  EXPECT_STREQ(second.getComponent(), "kernelComponent");
  EXPECT_EQ(second.getLine(), 42u);

  library->close(handle, &open);
  libUnload(library, &open);
  (void)task;
}

// The scheduler's action means nothing to a blocking source: no observer,
// no call of the action, and the loop runs as without it.
struct tUntouchedAction final : nQZOXKTL100::iSchedulerAction {
  int calls = 0;
  void reportError(int32_t, const char*) override { ++calls; }
  void fire(uint64_t) override { ++calls; }
  // Counts as well, so that even asking for the alternate is noticed.
  nQZOXKTL100::iSchedulerAction* getAlternateAction() override {
    ++calls;
    return nullptr;
  }
};

TEST_F(BlockingSources, ASchedulerActionChangesNothing) {
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("actionless", refnum);
  setEnvironment(task, 2);
  tBlockingTimingSource* source = sourceOf(task, refnum);
  ASSERT_NE(source, nullptr);
  tUntouchedAction action;
  source->setSchedulerAction(action);
  // For a scheduler's source the same call attaches an observer straight away.
  EXPECT_EQ(qzvyxTesting::timingObserverCount(task), 0u);
  source->prepare();
  source->start();
  int32_t code = 0;
  uint64_t value = 0;
  source->wait(code, value, 1000);
  EXPECT_EQ(code, 0);
  source->stop();
  source->release();
  // Read after the release, so it covers the source's whole life.
  EXPECT_EQ(action.calls, 0);
}

// The kernel call's own code is the code alone; only the request's bare
// code takes the proxy's name.
struct tRefusingKernelObject final : nQZPAL100::iKernelObject {
  // Fails the call itself and leaves the output buffer unwritten, so there is no result from which
  // a code or an origin could be taken.
  void call(const void*, uint32_t, void*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t* statusCode) override {
    *statusCode = kErrorTaskAborted;
  }
};

TEST_F(BlockingSources, TheKernelCallsOwnCodeIsTheCodeAlone) {
  tRefusingKernelObject proxy;
  tStatus2 status;
  nQZOXKAI100::tKernelCallResult result{};
  nQZOXKAI100::invokeKernelProxy(proxy, 100, result, status);
  EXPECT_EQ(status.getCode(), kErrorTaskAborted);
  EXPECT_EQ(status.getLine(), 0u);
  // Both a null and an empty component count as none; the null test comes first because a string
  // cannot be built from null.
  EXPECT_TRUE(!status.getComponent() || std::string(status.getComponent()).empty());
}

TEST_F(BlockingSources, AHostThreadsStopEndsABlockedWait) {
  RefnumCookie refnum = 0;
  tTask* task = create("slow", "Dev1/ai0", 1, &refnum);
  ASSERT_EQ(sampleClock(task, taskTest::kContinuous, 1000, 1.0), 0) << oxkrtTest::text(errorText);
  setEnvironment(task, 2);
  tBlockingTimingSource* source = sourceOf(task, refnum);
  source->prepare();
  source->start();
  // The wait needs its own thread, since it blocks until a tick or a stop. The stop is sent only
  // once the kernel reports a blocked call; sent earlier, it would not test the waking of one.
  auto waited = std::async(std::launch::async, [&] {
    int32_t code = 0;
    uint64_t value = 0;
    source->wait(code, value, 20000);
    return code;
  });
  while (qzvyxTesting::blockedKernelCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto stoppedAt = std::chrono::steady_clock::now();
  // The task is stopped through the host's export and not through the source, whose own stop
  // follows only after the waiting thread is done.
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionStop, &errorText), 0);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Far less than the wait's own limit of 20000, so it was the stop that ended it. The code it
  // returned is not checked.
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::milliseconds(900));
  waited.get();
  source->stop();
  source->release();
}

}  // namespace
