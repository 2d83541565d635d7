// Eight threads ask the attribute filter map for classes of their own and a
// shared one at once: each gets its identifiers in the host's order, and
// every class is fetched from the host once.
#include <string>
#include <thread>
#include <vector>

#include <oxkrt_testing.h>

#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"
#include "storeTestSupport.h"

namespace {

TEST(AttributeFilterMapThreads, EachThreadGetsTheHostsOrderAndEachClassIsFetchedOnce) {
  constexpr uint32_t kThreads = 8, kRounds = 50;
  oxkrtTesting::reset();
  oxkrtTesting::setClassPropertyIds("QZVYR", "Shared", {0x1500, 0x1200, 0x1300});
  // Every class is registered before the first thread starts. The identifiers descend, 0x2003 then
  // 0x1003 for thread 3, while the threads ask for them in ascending order, so a result in the
  // request's order would be noticed.
  for (uint32_t t = 0; t < kThreads; ++t)
    oxkrtTesting::setClassPropertyIds("QZVYR", "Own" + std::to_string(t), {0x2000 + t, 0x1000 + t});
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (uint32_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&wrong, t] {
      const std::string own = "Own" + std::to_string(t);
      const std::u16string ownName(own.begin(), own.end());
      for (uint32_t round = 0; round < kRounds; ++round) {
        UHandle ids = nullptr;
        nQZMDBG100::tStatus2 status;
        nQZOXKAI100::getFilteredAttributeIds(u"Shared", {0x1300, 0x1500, 0x9999}, &ids, status);
        const uint32_t* shared = reinterpret_cast<const uint32_t*>(*ids + 4);
        // The failures are counted per thread and turned into expectations after the join; each
        // thread writes its own element only.
        wrong[t] += !status.isOK() || *reinterpret_cast<int32_t*>(*ids) != 2 || shared[0] != 0x1500 || shared[1] != 0x1300;
        nQZOXKAI100::getFilteredAttributeIds(ownName, {int32_t(0x1000 + t), int32_t(0x2000 + t)}, &ids, status);
        // Taken from the handle again: the second call reuses it and may move its block, after
        // which the pointer named shared must not be used.
        const uint32_t* mine = reinterpret_cast<const uint32_t*>(*ids + 4);
        wrong[t] += !status.isOK() || mine[0] != 0x2000 + t || mine[1] != 0x1000 + t;
        DSDisposeHandle(ids);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (uint32_t t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  size_t fetches = 0;
  for (const auto& call : oxkrtTesting::objectManagerCalls()) fetches += call.function == "OMGetClassPropListIds";
  // Eight own classes and the shared one make nine fetches, although the threads ask 8 * 50 * 2 =
  // 800 times.
  EXPECT_EQ(fetches, size_t(kThreads + 1));
}

}  // namespace
