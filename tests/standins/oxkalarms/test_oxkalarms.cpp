// The timed-loop library stand-in: registration, ownership of the sources
// handed over, and the order in which its scheduler drives a loop.
#include <oxkalarms_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nQZOXKTL100::iBlockingTimingSource;
using nQZOXKTL100::iSchedulerAction;
using nQZOXKTL100::iTimingSource;
using oxkalarmsTesting::tLoopResult;

// What the fake sources saw, kept past their release.
struct tTrace {
  // Taken by add, so that a source may record a call from whichever thread drives it. The tests
  // read calls without it, once runLoop has returned.
  std::mutex mutex;
  std::vector<std::string> calls;
  int released = 0;
  void add(const char* call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
};

// Fires the action from a thread of its own between start and stop, as the
// framework's event thread does; `batch` occurrences per fire.
class tFiringSource : public iTimingSource {
 public:
  // The defaults give a source that fires the plain action with one occurrence per round. With
  // `fires` false, start is recorded but makes no thread, so a loop on it sees no ticks.
  tFiringSource(tTrace& trace, uint64_t batch = 1, bool useAlternate = false, bool fires = true)
      : _trace(trace), _batch(batch), _useAlternate(useAlternate), _fires(fires) {}
  // Destroying a std::thread that is still joinable ends the program, so the thread is joined here
  // too, for a source released without a stop.
  ~tFiringSource() override { halt(); }
  void release() override {
    _trace.add("release");
    // The trace belongs to the test and outlives the source. It is updated before `delete this`,
    // since no member may be touched after that.
    ++_trace.released;
    delete this;
  }
  // Has to run before prepare and start, which use _action; it is null until then.
  void setSchedulerAction(iSchedulerAction& action) override {
    _trace.add("setSchedulerAction");
    _action = _useAlternate ? action.getAlternateAction() : &action;
  }
  void prepare() override {
    _trace.add("prepare");
    // Reported on the first prepare as well, whatever the text says: it is a scripted error that
    // the ordering test looks for in the loop's result.
    _action->reportError(-200740, "prepared twice");
  }
  void start() override {
    _trace.add("start");
    if (!_fires) return;
    // Set before the thread exists. Were it set afterwards, the new thread could find it false and
    // end without having fired.
    _running = true;
    _thread = std::thread([this] {
      while (_running) {
        _action->fire(_batch);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  // Returns after the firing thread has been joined, so no fire can reach the action during
  // unprepare or after the release.
  void stop() override {
    _trace.add("stop");
    halt();
  }
  void unprepare() override { _trace.add("unprepare"); }

 private:
  // Ends the thread after its current fire and sleep. The joinable check makes a second call
  // harmless, as when stop is followed by the destructor, and covers a source that never started.
  // It must not run on the firing thread, which would then join itself.
  void halt() {
    _running = false;
    if (_thread.joinable()) _thread.join();
  }
  tTrace& _trace;
  uint64_t _batch;
  bool _useAlternate, _fires;
  iSchedulerAction* _action = nullptr;
  std::atomic<bool> _running{false};
  std::thread _thread;
};

// Answers every wait at once with the next count, or the scripted status.
class tWaitingSource : public iBlockingTimingSource {
 public:
  // failAtWait counts from 1, so the default 0 matches no wait and the source keeps succeeding.
  tWaitingSource(tTrace& trace, int failAtWait = 0) : _trace(trace), _failAt(failAtWait) {}
  void release() override {
    ++_trace.released;
    delete this;
  }
  void setSchedulerAction(iSchedulerAction&) override {}
  void prepare() override {}
  void start() override {}
  void stop() override {}
  void unprepare() override {}
  void wait(int32_t& status, uint64_t& value, uint32_t waitArgument) override {
    // Counted before it is compared. With failAtWait 2 the first wait gives status 0 and value 10,
    // the second status -50150 and value 20.
    ++_waits;
    if (lastArgument) *lastArgument = waitArgument;
    status = _waits == _failAt ? -50150 : 0;
    value = uint64_t(_waits) * 10;
  }
  // Points at a variable of the test rather than holding the value, because the loop deletes the
  // source before the test looks. The variable must outlive the loop.
  uint32_t* lastArgument = nullptr;

 private:
  tTrace& _trace;
  int _failAt;
  int _waits = 0;
};

// Registers `name` and hands over `source`; the identifier, 0 on a refusal.
uint32_t hand(const char* name, iTimingSource* source, uint32_t flags = 1, int32_t* registerError = nullptr,
              int32_t* infoError = nullptr) {
  uint32_t id = 0;
  int32_t error = 0;
  RegisterTSrcExternal__QUELLAND_ZORTRONICS_oxkalarms(name, &id, flags, &error);
  if (registerError) *registerError = error;
  // A refused registration ends here: the source is not handed over, and infoError keeps what the
  // caller put in it.
  if (error != 0) return 0;
  SetTSrcInfoExternal__QUELLAND_ZORTRONICS_oxkalarms(id, source, &error);
  if (infoError) *infoError = error;
  // Zero means that the source was not accepted and still belongs to the caller; otherwise the
  // library owns it and releases it.
  return error == 0 ? id : 0;
}

// The library's counts, scripted errors and held sources outlast a single test, so they are reset
// on both sides of each one.
class TimedLoopLibrary : public ::testing::Test {
 protected:
  void SetUp() override { oxkalarmsTesting::reset(); }
  void TearDown() override { oxkalarmsTesting::reset(); }
};

TEST_F(TimedLoopLibrary, ALoopDrivesThePlainSourceInOrderAndReleasesIt) {
  tTrace trace;
  ASSERT_NE(hand("loop", new tFiringSource(trace, 2), 3), 0u);
  EXPECT_EQ(oxkalarmsTesting::liveSources(), 1);

  tLoopResult result = oxkalarmsTesting::runLoop("loop", 10);
  EXPECT_TRUE(result.found);
  EXPECT_FALSE(result.blocking);
  EXPECT_TRUE(result.completed);
  // At least 10 rather than exactly 10, because the source fires on its own thread and can get
  // further ticks in before it is stopped.
  EXPECT_GE(result.ticks, 10u);
  // Each fire carries the batch of 2, so 10 ticks make 20 occurrences.
  EXPECT_EQ(result.occurrences, 2 * result.ticks);
  EXPECT_EQ(result.alternateFires, 0u);
  const std::vector<std::string> order = {"setSchedulerAction", "prepare", "start", "stop", "unprepare", "release"};
  EXPECT_EQ(result.operations, order);
  // The library's own record and the source's must agree, which shows that the operations listed
  // were really called on the source.
  EXPECT_EQ(trace.calls, order);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].code, -200740);
  EXPECT_EQ(result.errors[0].text, "prepared twice");
  EXPECT_EQ(trace.released, 1);
  EXPECT_EQ(oxkalarmsTesting::liveSources(), 0);
  // The loop took the source: its name holds none now.
  EXPECT_FALSE(oxkalarmsTesting::runLoop("loop", 1).found);

  // The record of a registration stays after its source has been taken and released.
  const auto registered = oxkalarmsTesting::registrations();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].name, "loop");
  EXPECT_EQ(registered[0].flags, 3u);
  EXPECT_EQ(oxkalarmsTesting::registerCalls(), 1);
  EXPECT_EQ(oxkalarmsTesting::infoCalls(), 1);
}

TEST_F(TimedLoopLibrary, FiresOnTheAlternateActionCountAsTicks) {
  tTrace trace;
  ASSERT_NE(hand("alt", new tFiringSource(trace, 1, true)), 0u);
  tLoopResult result = oxkalarmsTesting::runLoop("alt", 5);
  EXPECT_TRUE(result.completed);
  EXPECT_GE(result.ticks, 5u);
  // The source fires solely through the action that getAlternateAction gave it, so both counts
  // must match.
  EXPECT_EQ(result.alternateFires, result.ticks);
}

TEST_F(TimedLoopLibrary, ALoopThatGetsNoTicksEndsAtItsTimeoutAndStillReleases) {
  tTrace trace;
  ASSERT_NE(hand("silent", new tFiringSource(trace, 1, false, false)), 0u);
  // No tick will come, so 0.05 is what ends this run instead of the count of 3.
  tLoopResult result = oxkalarmsTesting::runLoop("silent", 3, 0.05);
  EXPECT_FALSE(result.completed);
  EXPECT_EQ(result.ticks, 0u);
  EXPECT_EQ(result.operations.back(), "release");
  EXPECT_EQ(trace.released, 1);
}

TEST_F(TimedLoopLibrary, ABlockingLoopWaitsOncePerIterationAndStopsAtAnError) {
  tTrace trace;
  auto* source = new tWaitingSource(trace);
  ASSERT_NE(hand("blocking", source), 0u);
  uint32_t argument = 0;
  // Can still be set after the handover, since the source is first used by runLoop. It has to come
  // before that call, which deletes the source.
  source->lastArgument = &argument;
  tLoopResult result = oxkalarmsTesting::runLoop("blocking", 4, 10.0, 250);
  EXPECT_EQ(argument, 250u);
  EXPECT_TRUE(result.blocking);
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(result.ticks, 4u);
  EXPECT_EQ(result.waitValues, (std::vector<uint64_t>{10, 20, 30, 40}));
  // This is the value of the last wait, neither the 4 ticks nor the sum of the values, 100.
  EXPECT_EQ(result.occurrences, 40u);
  EXPECT_EQ(result.operations, (std::vector<std::string>{"setSchedulerAction", "prepare", "start", "wait", "wait",
                                                         "wait", "wait", "stop", "unprepare", "release"}));
  EXPECT_EQ(trace.released, 1);

  ASSERT_NE(hand("failing", new tWaitingSource(trace, 2)), 0u);
  result = oxkalarmsTesting::runLoop("failing", 5);
  EXPECT_FALSE(result.completed);
  // The first wait succeeds and counts; the second fails, which ends the loop. Its status is kept
  // but it makes no tick.
  EXPECT_EQ(result.ticks, 1u);
  EXPECT_EQ(result.waitStatuses, (std::vector<int32_t>{0, -50150}));
  // Both sources share the trace, so the failed loop's release brings the count from 1 to 2.
  EXPECT_EQ(trace.released, 2);
}

// One source goes through five refused attempts. Had the library kept it after one of them, the
// release at the end would be a second one.
TEST_F(TimedLoopLibrary, RefusedRegistrationsAndInfoLeaveTheSourceWithTheCaller) {
  tTrace trace;
  auto* source = new tFiringSource(trace);
  int32_t registerError = 0, infoError = 0;

  oxkalarmsTesting::setRegisterError(-5);
  EXPECT_EQ(hand("a", source, 1, &registerError), 0u);
  EXPECT_EQ(registerError, -5);
  // hand stops at the refused registration, so the second entry was not reached.
  EXPECT_EQ(oxkalarmsTesting::infoCalls(), 0);
  oxkalarmsTesting::setRegisterError(0);

  // Here the registration succeeds and the handover of the source is what fails.
  oxkalarmsTesting::setInfoError(5);
  EXPECT_EQ(hand("a", source, 1, &registerError, &infoError), 0u);
  EXPECT_EQ(infoError, 5);
  oxkalarmsTesting::setInfoError(0);

  // Flags other than 1 and 3, a null name and an identifier never given out.
  EXPECT_EQ(hand("a", source, 2, &registerError), 0u);
  EXPECT_NE(registerError, 0);
  EXPECT_EQ(hand(nullptr, source, 1, &registerError), 0u);
  EXPECT_NE(registerError, 0);
  int32_t error = 0;
  SetTSrcInfoExternal__QUELLAND_ZORTRONICS_oxkalarms(999, source, &error);
  EXPECT_NE(error, 0);

  EXPECT_EQ(oxkalarmsTesting::liveSources(), 0);
  EXPECT_EQ(trace.released, 0);
  // Nobody took the source, so the test still owns it and has to release it.
  source->release();
}

TEST_F(TimedLoopLibrary, ANameGivenANewSourceReleasesTheOldOneAndResetReleasesTheRest) {
  tTrace trace;
  ASSERT_NE(hand("same", new tFiringSource(trace)), 0u);
  ASSERT_NE(hand("same", new tFiringSource(trace)), 0u);
  // The second handover under the name released the first source at once, without a loop having
  // run.
  EXPECT_EQ(trace.released, 1);
  EXPECT_EQ(oxkalarmsTesting::liveSources(), 1);
  oxkalarmsTesting::reset();
  EXPECT_EQ(trace.released, 2);
  EXPECT_EQ(oxkalarmsTesting::liveSources(), 0);
}

TEST_F(TimedLoopLibrary, CapabilitiesAreScriptedAndCounted) {
  EXPECT_EQ(GetExtTSrcClientCapabilities_oxkalarms(), 1u);
  oxkalarmsTesting::setCapabilities(0);
  EXPECT_EQ(GetExtTSrcClientCapabilities_oxkalarms(), 0u);
  EXPECT_EQ(oxkalarmsTesting::capabilitiesCalls(), 2);
}

std::string variantPath() {
  char exe[1024];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string path(exe, n);
  size_t slash = path.find_last_of("/\\");
  const char separator = slash == std::string::npos ? '/' : path[slash];
  // For "C:\t\x.exe" this gives the folder "C:\t\oxkalarms_nocaps\" and the module's file name.
  // Without a slash, npos + 1 wraps to 0, so the prefix is empty and the path is relative.
  return path.substr(0, slash + 1) + "oxkalarms_nocaps" + separator + OXKALARMS_MODULE_FILE;
}

TEST_F(TimedLoopLibrary, TheVariantLacksTheCapabilitiesEntryAndKeepsItsOwnState) {
  HMODULE variant = LoadLibraryExA(variantPath().c_str(), nullptr, 0);
  ASSERT_NE(variant, nullptr) << variantPath();
  EXPECT_EQ(GetProcAddress(variant, "GetExtTSrcClientCapabilities_oxkalarms"), nullptr);
  auto registerEntry = reinterpret_cast<decltype(&RegisterTSrcExternal__QUELLAND_ZORTRONICS_oxkalarms)>(
      reinterpret_cast<void*>(GetProcAddress(variant, "RegisterTSrcExternal__QUELLAND_ZORTRONICS_oxkalarms")));
  ASSERT_NE(registerEntry, nullptr);
  EXPECT_NE(GetProcAddress(variant, "SetTSrcInfoExternal__QUELLAND_ZORTRONICS_oxkalarms"), nullptr);
  const oxkalarmsTesting::tControl* control = oxkalarmsTesting::controlIn(variant);
  ASSERT_NE(control, nullptr);
  // Different control tables show that a second module was loaded, not the one the test already
  // uses.
  ASSERT_NE(control, oxkalarmsTestingControl());

  // The variant has its own state, so it is cleared through its own table, before its use and
  // after.
  control->reset();
  uint32_t id = 0;
  int32_t error = 0;
  registerEntry("elsewhere", &id, 1, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(control->registerCalls(), 1);
  EXPECT_EQ(oxkalarmsTesting::registerCalls(), 0);
  control->reset();
}

}  // namespace
