// A call run with each of its allocations failing in turn, for any
// allocator that fails on request (operator new in failingNew.h, the
// platform's or the host's allocator of their testing headers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace allocationSweep {

// Runs `call()` with its first allocation failing, then its second, and so
// on, until a run reaches no failed allocation, whose code it returns.
// `fail(n)` arms the allocator to fail its n-th allocation from now (0:
// none) and `count()` gives the allocations so far. `prepare()` runs before
// each run, with no failure armed; `failed(n, code)` sees each run in which
// allocation n failed. A run that throws, or a call still allocating after
// `limit` runs, fails the test.
template <class Fail, class Count, class Prepare, class Call, class Failed>
int32_t eachFailedAllocation(Fail&& fail, Count&& count, Prepare&& prepare, Call&& call, Failed&& failed,
                             long limit) {
  for (long n = 1; n <= limit; ++n) {
    prepare();
    const long before = count();
    fail(n);
    int32_t code = 0;
    bool threw = false;
    try {
      code = call();
    } catch (...) {
      threw = true;
    }
    fail(0);
    EXPECT_FALSE(threw) << "allocation " << n;
    if (count() - before < n) return code;
    failed(n, code);
  }
  ADD_FAILURE() << "still allocating after " << limit << " runs";
  return 0;
}

}  // namespace allocationSweep
