// The binding to the host's timed-loop library: made once per process by
// full path in the library's own directory (a test names another), retried
// after a failure, and the same for creations on many threads at once.
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "programDirectory.h"
#include "timingSourceTestSupport.h"

namespace {

using namespace timingSourceTest;
namespace fs = std::filesystem;

class TimedLoopBinding : public TimingSourceTest {
 protected:
  void TearDown() override {
    nQZOXKAI100::timedLoopTesting::setLibraryDirectory(nullptr);
    TimingSourceTest::TearDown();
  }
  int32_t createOn(const std::string& taskName) {
    RefnumCookie refnum = 0;
    clockedTask(taskName, refnum);
    return VyrCreateTimingSourceSignal_150(nullptr, refnum, nQZVYXA100::kSignalSampleClock, text(taskName + "Loop"),
                                           0, &errorText);
  }
};

// Each case runs in a process of its own on Linux; under Wine the cases of
// this file share one, in order: the failures come before any binding, and
// the binding from many threads runs once more in a process of its own.
TEST_F(TimedLoopBinding, AMissingLibraryIsAnErrorWithItsDetailAndTheNextCreationTriesAgain) {
  if (nQZOXKAI100::timedLoopTesting::bound()) GTEST_SKIP() << "bound by an earlier case of this process";
  // A library of that name in the working directory is never taken.
  const fs::path empty = fs::temp_directory_path() / "qzTimedLoopEmpty";
  fs::create_directories(empty);
  const fs::path before = fs::current_path();
  fs::current_path(testSupport::programDirectory());
  nQZOXKAI100::timedLoopTesting::setLibraryDirectory(empty.string().c_str());
  EXPECT_EQ(createOn("missing"), kErrorInvalidParameter);
  const std::string detail = oxkrtTest::text(errorText);
  EXPECT_NE(detail.find("oxkalarms"), std::string::npos) << detail;
  EXPECT_FALSE(nQZOXKAI100::timedLoopTesting::bound());
  EXPECT_EQ(oxkalarmsTesting::registerCalls(), 0);
  fs::current_path(before);

  nQZOXKAI100::timedLoopTesting::setLibraryDirectory(nullptr);
  EXPECT_EQ(createOn("retried"), 0) << oxkrtTest::text(errorText);
  EXPECT_TRUE(nQZOXKAI100::timedLoopTesting::bound());
  oxkalarmsTesting::reset();
}

TEST_F(TimedLoopBinding, CreationsOnManyThreadsBindOnceAndLaterOnesLookUpNothing) {
  const bool wasBound = nQZOXKAI100::timedLoopTesting::bound();
  const uint64_t lookups = nQZOXKAI100::timedLoopTesting::symbolLookups();
  std::vector<RefnumCookie> refnums(8);
  for (size_t i = 0; i < refnums.size(); ++i) clockedTask("thread" + std::to_string(i), refnums[i]);
  std::vector<LStrHandle> names;
  for (size_t i = 0; i < refnums.size(); ++i) names.push_back(text());
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < refnums.size(); ++i)
    threads.emplace_back([&, i] {
      if (VyrCreateTimingSourceSignal_150(nullptr, refnums[i], nQZVYXA100::kSignalSampleClock, names[i], 0, nullptr))
        ++failures;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(oxkalarmsTesting::registerCalls(), 8);
  // Register, info and capabilities entries, once.
  EXPECT_EQ(nQZOXKAI100::timedLoopTesting::symbolLookups() - lookups, wasBound ? 0u : 3u);
  EXPECT_EQ(createOn("later"), 0);
  EXPECT_EQ(nQZOXKAI100::timedLoopTesting::symbolLookups() - lookups, wasBound ? 0u : 3u);
  oxkalarmsTesting::reset();
}

}  // namespace
