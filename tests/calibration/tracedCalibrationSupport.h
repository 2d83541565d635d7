// What the traced calibration tests share: a case of an export as a host
// calls it, and the check of its trace and of the one entry point it calls.
#pragma once

#include <functional>

#include "calibrationTestSupport.h"
#include "tracingFixture.h"

namespace readTest {

// An export called once: its traced name and parameters and returns (as
// tracingTests::shape gives them), and the entry point it calls in the call
// log with its argument names in order.
struct tTracedCase {
  const char* traced;
  std::function<int32_t()> call;
  const char* params;
  const char* results;
  const char* entry;      // in the call log
  const char* arguments;  // its argument names, in order
};

class tTracedCalibration : public tracingTests::tTraced<Calibration> {
 protected:
  // Calls the case with the trace and the call log cleared; the call
  // succeeds, its one trace has the case's shapes, each list ended where it
  // ends, and its one entry point call has the case's arguments. `call` and
  // `logged` receive the trace and the entry point call. Wrap it in
  // ASSERT_NO_FATAL_FAILURE: a failed call or a missing entry stops the test.
  void checkTracedCase(const tTracedCase& c, qzpeekrTesting::tCall& call, qzvyxTesting::tCall& logged) {
    tool->clear();
    qzvyxTesting::clearCallLog();
    ASSERT_EQ(c.call(), 0) << oxkrtTest::text(errorOut);
    call = single(c.traced);
    EXPECT_EQ(tracingTests::shape(call.params), c.params);
    EXPECT_EQ(call.paramsEnded, int32_t(call.params.size()));
    EXPECT_EQ(tracingTests::shape(call.results), c.results);
    EXPECT_EQ(call.returnsEnded, int32_t(call.results.size()));
    const auto entries = qzvyxTesting::callsTo(c.entry);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].names(), c.arguments);
    logged = entries[0];
  }
};

}  // namespace readTest
