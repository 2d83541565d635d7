// A timed-loop library without the capabilities entry: bound without an
// error, and its sources are the scheduler's (never blocking ones), whatever
// environment the task's loop runs in.
#include "programDirectory.h"
#include "timingSourceTestSupport.h"
#include "utilities/moduleDirectory.h"

namespace {

using namespace timingSourceTest;

TEST_F(TimingSourceTest, ALibraryWithoutCapabilitiesGetsPlainSources) {
  const std::string directory = (testSupport::programDirectory() / "oxkalarms_nocaps").string();
  nQZOXKAI100::timedLoopTesting::setLibraryDirectory(directory.c_str());
  RefnumCookie refnum = 0;
  tTask* task = clockedTask("older", refnum);
  setEnvironment(task, 2);
  EXPECT_EQ(VyrCreateTimingSourceSignal_150(nullptr, refnum, nQZVYXA100::kSignalSampleClock, text("olderLoop"), 0,
                                            &errorText),
            0)
      << oxkrtTest::text(errorText);
  nQZOXKAI100::timedLoopTesting::setLibraryDirectory(nullptr);

  const std::string path = directory + nQZOXKAI100::kPathSeparator +
#if defined(_WIN32)
                           "oxkalarms.dll";
#else
                           "liboxkalarms.so";
#endif
  HMODULE variant = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(variant, nullptr);
  const oxkalarmsTesting::tControl* control = oxkalarmsTesting::controlIn(variant);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->capabilitiesCalls(), 0);
  const oxkalarmsTesting::tLoopResult loop = control->runLoop("olderLoop", 3, 10.0, 1000);
  EXPECT_TRUE(loop.found);
  EXPECT_FALSE(loop.blocking);
  EXPECT_TRUE(loop.completed);
  // In the alternate environment the scheduler's alternate action is fired.
  EXPECT_EQ(loop.alternateFires, loop.ticks);
  EXPECT_EQ(control->liveSources(), 0);
  FreeLibrary(variant);
}

}  // namespace
