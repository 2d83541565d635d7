// The place that the last status an export reported to the host names: its
// code, source and line against the ones expected, for one call or for a
// table of calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <qzvyxfu_testing.h>

namespace qzTestSupport {

inline void expectReportedAt(int32_t code, const char* file, uint32_t line) {
  const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
  EXPECT_EQ(status.code, code);
  EXPECT_EQ(status.file, file);
  EXPECT_EQ(status.line, line);
}

// A call that fails with `code`, raised at `file` and `line`.
struct tReportedPlaceCase {
  const char* name;
  std::function<int32_t()> call;
  int32_t code;
  const char* file;
  uint32_t line;
};

// Runs each case and checks its code and place; `afterEach` checks what the
// failed call must have left, and `errorText` is printed when a code differs.
inline void expectEachReportedAt(const std::vector<tReportedPlaceCase>& cases,
                                 const std::function<std::string()>& errorText,
                                 const std::function<void()>& afterEach = [] {}) {
  for (const tReportedPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.code) << errorText();
    expectReportedAt(c.code, c.file, c.line);
    afterEach();
  }
}

}  // namespace qzTestSupport
