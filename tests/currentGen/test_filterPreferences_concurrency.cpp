// Eight host threads set and read filter preferences of kinds of their own
// at once: each reads what it set last, whatever the others did.
#include <string>
#include <thread>
#include <vector>

#include "storeTestSupport.h"

namespace {

using storeTest::StoreTest;

TEST_F(StoreTest, ThreadsKeepFilterPreferencesOfTheirOwnKinds) {
  constexpr uint32_t kThreads = 8, kRounds = 20;
  std::vector<std::thread> threads;
  // Each thread adds to its own element and the expectations run after the join, so the counters
  // need no lock.
  std::vector<int> wrong(kThreads, 0);
  for (uint32_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (uint32_t round = 1; round <= kRounds; ++round) {
        const std::string name = "thread" + std::to_string(t) + "-" + std::to_string(round);
        // Sixteen bytes make an array of one string: the int32 count at 0, padding up to 8 and one
        // eight-byte handle at 8.
        UHandle made = DSNewHandle(16);
        *reinterpret_cast<int32_t*>(*made) = 1;
        reinterpret_cast<LStrHandle*>(*made + 8)[0] = oxkrtTest::hostString(name);
        LStrArrayHandle in = reinterpret_cast<LStrArrayHandle>(made);
        wrong[t] += VyrexSetFilterPref120(t, round, in) != 0;
        uint32_t value = 0;
        LStrArrayHandle out = nullptr;
        wrong[t] += VyrexGetFilterPref120(t, &value, &out) != 0 || value != round;
        // Both arrays are emptied and disposed in every round, strings before the array that holds
        // them; a get that left out null is skipped.
        for (LStrArrayHandle a : {in, out}) {
          if (!a) continue;
          LStrHandle* slots = reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*a) + 8);
          // The count is tested first, so slot 0 is read only from an array that has exactly one
          // element. A wrong count or a wrong text adds one.
          if (a == out) wrong[t] += *reinterpret_cast<int32_t*>(*a) != 1 || oxkrtTest::text(slots[0]) != name;
          for (int32_t i = 0; i < *reinterpret_cast<int32_t*>(*a); ++i) oxkrtTest::dispose(slots[i]);
          DSDisposeHandle(reinterpret_cast<UHandle>(a));
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (uint32_t t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
