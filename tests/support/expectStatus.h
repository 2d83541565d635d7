// EXPECT_STATUS and ASSERT_STATUS: an export's returned status against the
// one expected, with the error text the export wrote printed when they differ.
//
//   EXPECT_STATUS(-200088, VyrWaitUntilDone(task, 1.0, &errorText), errorText);
//
// The error text is a host string handle, or the address of one (the forms
// the exports take); it is read only when the check fails, after the call.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "oxkrtTestSupport.h"

namespace qzTestSupport {

inline std::string errorTextOf(LStrHandle handle) { return oxkrtTest::text(handle); }
inline std::string errorTextOf(const LStrHandle* address) {
  return address ? oxkrtTest::text(*address) : "<no handle>";
}
inline std::string errorTextOf(std::nullptr_t) { return "<no handle>"; }

}  // namespace qzTestSupport

#define EXPECT_STATUS(expected, actual, errorText) \
  EXPECT_EQ((expected), (actual)) << "error text: " << ::qzTestSupport::errorTextOf(errorText)
#define ASSERT_STATUS(expected, actual, errorText) \
  ASSERT_EQ((expected), (actual)) << "error text: " << ::qzTestSupport::errorTextOf(errorText)
