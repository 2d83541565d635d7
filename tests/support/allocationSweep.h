// A call run with each of its allocations failing in turn, for any
// allocator that fails on request (operator new in failingNew.h, the
// platform's or the host's allocator of their testing headers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace allocationSweep {

// Runs `call()` with its first allocation failing, then its second, and so
// on, until a run reaches no failed allocation, whose code it returns.
// `fail(n)` arms the allocator to fail its n-th allocation from now (0:
// none) and `count()` gives the allocations so far. `prepare()` runs before
// each run, with no failure armed; `failed(n, code)` sees each run in which
// allocation n failed. Each such run is followed by one with nothing failing,
// which must end as the last run does: a failure fails the call it happened
// in, never a later one. A run that throws, or a call still allocating after
// `limit` runs, fails the test.
template <class Fail, class Count, class Prepare, class Call, class Failed>
int32_t eachFailedAllocation(Fail&& fail, Count&& count, Prepare&& prepare, Call&& call, Failed&& failed,
                             long limit) {
  // The allocations before the call (after prepare()'s own) go to `before`.
  auto run = [&](long n, long& before) {
    prepare();
    before = count();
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
    return code;
  };
  std::vector<std::pair<long, int32_t>> afterFailure;  // allocation n failed, then the next call's code
  for (long n = 1; n <= limit; ++n) {
    long before = 0, unused = 0;
    const int32_t code = run(n, before);
    if (count() - before < n) {
      for (const auto& [failedAt, again] : afterFailure)
        EXPECT_EQ(again, code) << "the call after the one whose allocation " << failedAt << " failed";
      return code;
    }
    failed(n, code);
    afterFailure.emplace_back(n, run(0, unused));
  }
  ADD_FAILURE() << "still allocating after " << limit << " runs";
  return 0;
}

}  // namespace allocationSweep
