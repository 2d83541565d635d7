// The platform library stand-in: libraries by locator, counted loads, and the
// time-waster's units.
#include <qzpal/library.h>
#include <qzpal/timing.h>
#include <qzstatus/statusCodes.h>

#include <qzpalu_testing.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace nQZPAL100;

// Stands for a library by its address alone: open hands out handle 0 and neither method touches
// the status.
class tNoKernel final : public iLib {
 public:
  uint64_t open(const char*, uint32_t, uint32_t, int32_t*) override { return 0; }
  void close(uint64_t& handle, int32_t*) override { handle = 0; }
  ~tNoKernel() override = default;
};

class LibraryLoading : public ::testing::Test {
 protected:
  // The library is a member of the fixture and dies with it, so TearDown sets the name back to
  // null before the registered pointer can dangle.
  void SetUp() override { libRegisterKernelTransport("fake", &library); }
  void TearDown() override { libRegisterKernelTransport("fake", nullptr); }
  tNoKernel library;
};

TEST_F(LibraryLoading, AKernelLocatorGivesTheRegisteredLibraryOneReferenceMore) {
  const tLibLoadParameters parameters{1, "palktp://localhost/fake", 0};
  int32_t status = 0;
  EXPECT_EQ(libLoad(&parameters, &status), &library);
  EXPECT_EQ(libLoad(&parameters, &status), &library);
  EXPECT_EQ(status, 0);
  // Both loads returned the same object, so the count and not the pointer shows that there were
  // two. Each needs an unload of its own.
  EXPECT_EQ(qzpalTesting::libraryReferences("fake"), 2);
  libUnload(&library, &status);
  libUnload(&library, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qzpalTesting::libraryReferences("fake"), 0);
  // One unload more than loads, and a library never registered.
  libUnload(&library, &status);
  EXPECT_EQ(status, kErrorLibraryNotLoaded);
  // Cleared before each further call; otherwise the code left by the previous one would satisfy
  // the next check by itself.
  status = 0;
  tNoKernel stranger;
  libUnload(&stranger, &status);
  EXPECT_EQ(status, kErrorLibraryNotLoaded);
  status = 0;
  libUnload(nullptr, &status);
  EXPECT_EQ(status, kErrorLibraryNotLoaded);
}

TEST_F(LibraryLoading, BadLocatorsAndParameterBlocksAreRefused) {
  struct tCase {
    tLibLoadParameters parameters;
    int32_t expected;
  };
  const tCase cases[] = {
      {{2, "palktp://localhost/fake", 0}, kErrorLibraryParametersInvalid},
      {{1, nullptr, 0}, kErrorLibraryParametersInvalid},
      {{1, "palktp://localhost/", 0}, kErrorLibraryLocatorUnknown},
      {{1, "palktp://localhost/fak", 0}, kErrorLibraryLocatorUnknown},
      {{1, "palktp://otherhost/fake", 0}, kErrorLibraryLocatorUnknown},
      {{1, "fake", 0}, kErrorLibraryLocatorUnknown},
  };
  for (const tCase& c : cases) {
    int32_t status = 0;
    EXPECT_EQ(libLoad(&c.parameters, &status), nullptr) << (c.parameters.locator ? c.parameters.locator : "null");
    EXPECT_EQ(status, c.expected) << (c.parameters.locator ? c.parameters.locator : "null");
  }
  int32_t status = 0;
  EXPECT_EQ(libLoad(nullptr, &status), nullptr);
  EXPECT_EQ(status, kErrorLibraryParametersInvalid);
  // A status that already holds an error loads nothing and keeps its code.
  const tLibLoadParameters good{1, "palktp://localhost/fake", 0};
  status = -1;
  EXPECT_EQ(libLoad(&good, &status), nullptr);
  EXPECT_EQ(status, -1);
  // None of the refused loads was counted. A registered library without loads gives 0, a name that
  // was never registered gives -1.
  EXPECT_EQ(qzpalTesting::libraryReferences("fake"), 0);
  EXPECT_EQ(qzpalTesting::libraryReferences("never"), -1);
}

TEST(TimeWasterSleep, SleepsIn100NanosecondStepsOrMicrosecondsAndRecordsTheRequests) {
  // The list of requests outlives a single test, so it is emptied before the counting below.
  qzpalTesting::clearSleepRequests();
  int32_t status = 0;
  const auto before = std::chrono::steady_clock::now();
  tTimerTimeWasterSleep::sleep(20000, kTimeUnit100Nanoseconds, &status);  // 2 ms
  tTimerTimeWasterSleep::sleep(2000, kTimeUnitMicrosecond, &status);      // 2 ms
  // Only a lower bound, since a sleep may last longer than asked: 20000 * 100 ns and 2000 us make
  // 2 ms each.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(4));
  EXPECT_EQ(status, 0);

  qzpalTesting::makeSleepInstant(true);
  const auto instant = std::chrono::steady_clock::now();
  tTimerTimeWasterSleep::sleep(100000000, kTimeUnitMicrosecond, &status);  // 100 s, not slept
  // Anything well under 100 s proves the point; 5 s leaves room for a slow machine. As an EXPECT
  // it lets the test go on to switch real sleeping back on.
  EXPECT_LT(std::chrono::steady_clock::now() - instant, std::chrono::seconds(5));
  qzpalTesting::makeSleepInstant(false);

  tTimerTimeWasterSleep::sleep(1, kTimeUnitMillisecond, &status);
  EXPECT_EQ(status, kErrorTimeUnitUnsupported);

  const auto requests = qzpalTesting::sleepRequests();
  // Four calls but three requests: the instant sleep is recorded, the refused millisecond one is
  // not. An ASSERT, because the indexing below needs all three.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].value, 20000u);
  EXPECT_EQ(requests[0].unit, kTimeUnit100Nanoseconds);
  EXPECT_EQ(requests[1].unit, kTimeUnitMicrosecond);
  EXPECT_EQ(requests[2].value, 100000000u);
}

}  // namespace
