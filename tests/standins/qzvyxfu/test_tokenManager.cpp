// The framework's token manager.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <qzvyx/tTokenManager.h>

namespace {

using nQZMDBG100::tStatus2;
using nQZMSAI100::tTokenManager;

// The instance is shared by the whole process, so the test compares tokens with each other and
// makes no claim about their values beyond not being 0.
TEST(TokenManager, TokensStandForTheirPointersUntilDeleted) {
  tTokenManager& manager = tTokenManager::getInstance();
  EXPECT_EQ(&manager, &tTokenManager::getInstance());
  int a = 0, b = 0;
  tStatus2 status;
  uint32_t ta = manager.addPointer(&a, status), tb = manager.addPointer(&b, status);
  ASSERT_TRUE(status.isOK());
  EXPECT_NE(ta, 0u);
  EXPECT_NE(tb, 0u);
  EXPECT_NE(ta, tb);
  EXPECT_EQ(manager.getPointer(ta, status), &a);
  EXPECT_EQ(manager.getPointer(tb, status), &b);

  manager.deleteToken(ta, status);
  EXPECT_TRUE(status.isOK());
  // A failed lookup reports twice, by a null pointer and by the code. The status keeps the error,
  // so later steps use new ones.
  EXPECT_EQ(manager.getPointer(ta, status), nullptr);
  EXPECT_EQ(status.getCode(), kErrorNoSuchToken);

  tStatus2 again;
  manager.deleteToken(ta, again);
  EXPECT_EQ(again.getCode(), kErrorNoSuchToken);
  // A token issued after the deletion is another one: the stale one stays dead.
  tStatus2 fresh;
  uint32_t tc = manager.addPointer(&a, fresh);
  EXPECT_NE(tc, ta);
  // Removes what is left of this test from the shared instance.
  manager.deleteToken(tb, fresh);
  manager.deleteToken(tc, fresh);
  EXPECT_TRUE(fresh.isOK());
}

TEST(TokenManager, UnknownTokensNullPointersAndErrorsComingIn) {
  // A manager of its own, so the count below starts at 0.
  tTokenManager manager;
  tStatus2 status;
  EXPECT_EQ(manager.getPointer(0, status), nullptr);
  EXPECT_EQ(status.getCode(), kErrorNoSuchToken);

  tStatus2 null;
  EXPECT_EQ(manager.addPointer(nullptr, null), 0u);
  EXPECT_EQ(null.getCode(), kErrorMissingObject);

  int a = 0;
  tStatus2 failed;
  // With an error already in the status, nothing is added and the caller's code is kept.
  failed.setCode(-1, "caller", "here", 1);
  EXPECT_EQ(manager.addPointer(&a, failed), 0u);
  EXPECT_EQ(manager.getTokenCount(), 0u);
  EXPECT_EQ(failed.getCode(), -1);
}

// Each thread writes only to its own entry of kept, which has its full size beforehand, so the
// test needs no lock.
TEST(TokenManager, ConcurrentCallersGetTokensOfTheirOwn) {
  tTokenManager manager;
  constexpr int kThreads = 8, kRounds = 500;
  std::vector<std::vector<uint32_t>> kept(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> values(kRounds);
      for (int i = 0; i < kRounds; ++i) {
        tStatus2 status;
        uint32_t token = manager.addPointer(&values[i], status);
        if (manager.getPointer(token, status) != &values[i] || token == 0) ++wrong;
        // Odd rounds delete their token and even ones keep it: 250 per thread, 2000 in all.
        if (i % 2) manager.deleteToken(token, status);
        else kept[t].push_back(token);
        if (status.isFatal()) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  std::set<uint32_t> all;
  for (auto& tokens : kept) all.insert(tokens.begin(), tokens.end());
  // A set drops duplicates, so a token issued twice would make it smaller than 2000.
  EXPECT_EQ(all.size(), size_t(kThreads * kRounds / 2));
  EXPECT_EQ(manager.getTokenCount(), all.size());
}

}  // namespace
