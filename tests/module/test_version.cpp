/*
 * Tests the version getters and compareVersion, which checks a caller's desired range against the
 * installed one and reports through an in-out status. The cases pin down which failure a range
 * gives, how an incoming status is kept or replaced, and what a failed check traces. The trace
 * test reads records shared between calls, so it clears them before each part.
 */
#include <gtest/gtest.h>

#include <qzmdbgu_testing.h>
#include <qzoxkai_nr_mbcs.h>

namespace {

using nQZOXKAI100::compareVersion;

constexpr uint32_t kCurrent = 419545093u, kOldest = 17842179u;

TEST(VersionExports, AnswerTheVersionsWithoutTouchingTheStatus) {
  // A nonzero start value makes even a write of 0 show.
  int32_t status = 7;
  EXPECT_EQ(nQZOXKAI100::getCurrentVersion(status), kCurrent);
  EXPECT_EQ(nQZOXKAI100::getOldestCompatibleVersion(status), kOldest);
  EXPECT_EQ(status, 7);
}

TEST(CompareVersion, ResultsByRangeAndIncomingStatus) {
  struct Case {
    uint32_t upper, lower;
    int32_t before, after;
  };
  // The upper bound comes first. An upper bound just under kOldest is too old, and a lower bound
  // just over kCurrent needs a newer version. The range 5 to 6 also lies under kOldest, yet the
  // reversed bounds are what is reported.
  const Case cases[] = {
      {kCurrent, kOldest, 0, 0},
      {kOldest, kOldest, 0, 0},
      {kOldest - 1, 0, 0, kErrorVersionTooOld},
      {1u << 29, kCurrent + 1, 0, kErrorNewerVersionRequired},
      {5, 6, 0, kErrorRangeBoundsReversed},
      {kCurrent, kOldest, 200, 200},    // a warning stays over a success
      {5, 6, 200, kErrorRangeBoundsReversed},              // and gives way to a failure
      {5, 6, -1, -1},                   // an error is left as it was
  };
  for (const Case& c : cases) {
    int32_t status = c.before;
    compareVersion(c.upper, c.lower, status, "caller");
    EXPECT_EQ(status, c.after) << c.upper << " " << c.lower << " " << c.before;
  }
}

TEST(CompareVersion, AFailedCheckIsTracedAsAWarningNamingTheRange) {
  qzmdbgTesting::clearChecks();
  int32_t status = 0;
  compareVersion(5, 6, status, "qzcaller");
  compareVersion(5, 6, status, nullptr);  // holds an error now: nothing more
  // The status must be reset, or the error from the first call would silence this one as well.
  status = 0;
  compareVersion(kOldest - 1, 0, status, nullptr);
  std::vector<qzmdbgTesting::tRecordedCheck> checks = qzmdbgTesting::recordedChecks();
  // Three calls leave two records, as the one entered with an error adds none. The assertion also
  // guards the indexing below.
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].level, "warning");
  EXPECT_EQ(checks[0].component, "qzoxkai_nr_mbcs");
  EXPECT_EQ(checks[0].file, "version");
  EXPECT_EQ(checks[0].checkText, "CHECK(palStatusIsNonfatal(status))");
  std::vector<std::string> lines = qzmdbgTesting::recordedTraceLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("version check failed with status = -50000. Component 'qzcaller' desires the range "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("however the installed range is "), std::string::npos);
  EXPECT_NE(lines[1].find("version check failed with status = -50253. The calling component desires the range "),
            std::string::npos)
      << lines[1];

  // Without clearing, the two earlier lines would still be recorded and the emptiness check would
  // fail.
  qzmdbgTesting::clearChecks();
  status = 0;
  compareVersion(kCurrent, kOldest, status, "qzcaller");  // a passing check traces nothing
  EXPECT_TRUE(qzmdbgTesting::recordedTraceLines().empty());
}

}  // namespace
