// The storage token manager on a small range: tokens 0x10 to 0x1F, none 0x20.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include <qzvyx/storage.h>
#include <qzvyxfu_testing.h>

namespace {

// An allocator that fails while `failing` is set.
std::atomic<bool> failing{false};
// Plugs into the manager in place of its normal allocator. It has no state of its own: the flag is
// global because the tests cannot reach the allocator inside the manager.
template <class T>
struct FailingAllocator {
  using value_type = T;
  FailingAllocator() = default;
  // Containers convert an allocator to one for their own internal types, so this constructor has
  // to exist even though it copies nothing.
  template <class U>
  FailingAllocator(const FailingAllocator<U>&) {}
  T* allocate(size_t n) {
    if (failing) throw std::bad_alloc();
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  // All instances are equal because memory from one can be given back through another.
  friend bool operator==(const FailingAllocator&, const FailingAllocator&) { return true; }
};

// Just the addresses matter: each stands for a different stored object.
int values[32];
using Small = nQZMS100::tStorageTokenManager<int*, 0x10, 0x1F, 0x20>;
using SmallFailing = nQZMS100::tStorageTokenManager<int*, 0x10, 0x1F, 0x20, FailingAllocator>;

uint32_t add(Small& manager, int i) {
  int32_t code = 0;
  const uint32_t token = manager.addToken(&values[i], code);
  EXPECT_EQ(code, 0);
  return token;
}
void remove(Small& manager, uint32_t token) {
  int32_t code = 0;
  // The expected pointer comes from the token's low four bits: 0x13 & 0xF is 3, so values[3]. This
  // holds as long as a test stores values[i] under token 0x10 + i.
  EXPECT_EQ(manager.removeToken(token, code), &values[token & 0xF]);
  EXPECT_EQ(code, 0);
}

TEST(StorageTokens, AFreshManagerIssuesConsecutiveTokensFromItsCounter) {
  Small manager(0x14);
  for (uint32_t expected = 0x14; expected <= 0x16; ++expected) EXPECT_EQ(add(manager, int(expected & 0xF)), expected);
  int32_t code = 0;
  EXPECT_EQ(manager.findToken(0x15, code), &values[5]);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(manager.issuedTokens(), (std::vector<uint32_t>{0x14, 0x15, 0x16}));
}

TEST(StorageTokens, TheLastTokenWrapsTheCounterToTheFirst) {
  Small manager(0x1E);
  EXPECT_EQ(add(manager, 14), 0x1Eu);
  EXPECT_EQ(add(manager, 15), 0x1Fu);
  // The counter goes from 0x1F back to 0x10 and does not run on to 0x20, which means no token.
  EXPECT_EQ(add(manager, 0), 0x10u);
}

TEST(StorageTokens, AfterTheWrapTheRingHoldsFreedTokensBackUnlessItHasNoCapacity) {
  for (size_t capacity : {size_t(16), size_t(0)}) {
    Small manager(0x10, capacity);
    for (int i = 0; i < 16; ++i) add(manager, i);  // the whole range: the counter wraps
    // All sixteen tokens are issued, so the one removed here is the single candidate for the next
    // add, and the ring alone decides whether it may be used.
    remove(manager, 0x13);
    int32_t code = 0;
    const uint32_t next = manager.addToken(&values[3], code);
    if (capacity) {
      // Held back: no other token is free.
      EXPECT_EQ(next, 0x20u);
      EXPECT_EQ(code, kErrorItemNotSupported);
    } else {
      EXPECT_EQ(next, 0x13u);
      EXPECT_EQ(code, 0);
    }
  }
  // A freed token comes back once later removals pushed it out of the ring.
  Small manager(0x10, 2);
  for (int i = 0; i < 16; ++i) add(manager, i);
  remove(manager, 0x13);
  remove(manager, 0x15);
  int32_t code = 0;
  EXPECT_EQ(manager.addToken(&values[3], code), 0x20u);  // both in the ring
  EXPECT_EQ(code, kErrorItemNotSupported);
  // The ring holds two tokens, so this third removal pushes out the oldest, 0x13. 0x15 and 0x17
  // stay held back, which makes 0x13 the one token to issue.
  remove(manager, 0x17);
  EXPECT_EQ(add(manager, 3), 0x13u);
}

TEST(StorageTokens, UnknownTokensAndHeldErrorsChangeNothing) {
  Small manager;
  const uint32_t token = add(manager, 0);
  remove(manager, token);
  // Four kinds of unknown token: one already removed, one in range but not issued, the value for
  // no token, and one below the range.
  for (uint32_t unknown : {token, 0x1Fu, 0x20u, 0u}) {
    int32_t code = 0;
    EXPECT_EQ(manager.removeToken(unknown, code), nullptr);
    EXPECT_EQ(code, kErrorNoSuchToken);
    // Cleared because an error still held would stop the lookup before it searched.
    code = 0;
    EXPECT_EQ(manager.findToken(unknown, code), nullptr);
    EXPECT_EQ(code, kErrorNoSuchToken);
  }
  const uint32_t live = add(manager, 1);
  // With an error already held, the three calls return their empty results and keep the code. The
  // list of issued tokens then shows that the add stored nothing and the remove took nothing.
  int32_t held = -7;
  EXPECT_EQ(manager.addToken(&values[2], held), 0x20u);
  EXPECT_EQ(manager.findToken(live, held), nullptr);
  EXPECT_EQ(manager.removeToken(live, held), nullptr);
  EXPECT_EQ(held, -7);
  EXPECT_EQ(manager.issuedTokens(), std::vector<uint32_t>{live});
  // A warning stays when the operation succeeds.
  int32_t warning = 5;
  EXPECT_EQ(manager.findToken(live, warning), &values[1]);
  EXPECT_EQ(warning, 5);
}

TEST(StorageTokens, AnAllocationFailureIssuesNothingAndLeavesTheTable) {
  SmallFailing manager;
  int32_t code = 0;
  const uint32_t first = manager.addToken(&values[0], code);
  // The flag is set for this one add and cleared before the checks, so the manager can allocate
  // normally again.
  failing = true;
  const uint32_t none = manager.addToken(&values[1], code);
  failing = false;
  EXPECT_EQ(none, 0x20u);
  EXPECT_EQ(code, kErrorOutOfMemory);
  EXPECT_EQ(manager.issuedTokens(), std::vector<uint32_t>{first});
  code = 0;
  // 0x11 would have been the next token after 0x10; the failed add must not have left a partial
  // entry under it.
  EXPECT_EQ(manager.findToken(0x11, code), nullptr);
  EXPECT_EQ(code, kErrorNoSuchToken);
}

TEST(StorageTokens, TheMutexIsReentrantAndAGuardTakesNothingOnAnError) {
  Small manager;
  int32_t code = 0;
  {
    // Both guards lock the same mutex on the same thread; a mutex that is not reentrant would
    // block here.
    Small::tGuard outer(manager, &code), inner(manager, &code);
    EXPECT_NE(outer.mutex, nullptr);
    EXPECT_NE(inner.mutex, nullptr);
    // The lookup that takes no lock itself is used under the guards. The error it leaves in the
    // code is what makes the next guard refuse.
    EXPECT_EQ(manager.findUnlocked(0x10, code), nullptr);
    EXPECT_EQ(code, kErrorNoSuchToken);
    Small::tGuard refused(manager, &code);
    EXPECT_EQ(refused.mutex, nullptr);
  }
  // Released twice over: another thread takes it.
  std::thread other([&] {
    // This has to be another thread: the first one could take the reentrant mutex again even if a
    // lock had been left behind, while this one would wait.
    int32_t local = 0;
    Small::tGuard guard(manager, &local);
    EXPECT_NE(guard.mutex, nullptr);
  });
  other.join();
}

TEST(StorageTokens, TheFrameworksManagersHaveTheirRangesAndOverlap) {
  using namespace nQZMS100::nStorageTokenManagers;
  EXPECT_EQ(nQZMS100::tSessionTokenManager::kNoToken, 0xCCFFFFFFu);
  EXPECT_EQ(nQZMS100::tSessionWriterTokenManager::kFirstToken, 0xCCCC0000u);
  EXPECT_EQ(nQZMS100::tConfigUISessionTokenManager::kLastToken, 0xCFFFFFFEu);
  // Moves the session counter to the start of the writers' range, so both managers issue the same
  // number and the overlap is put to the test.
  qzvyxTesting::setSessionTokenCounter(0xCCCC0000);
  int32_t code = 0;
  // Both pointers serve as distinct addresses to store and compare, not as real objects.
  auto* session = reinterpret_cast<nQZMS100::iStorageSession*>(&values[0]);
  auto* writer = reinterpret_cast<nQZMS100::tStorageSessionWriterWithLock*>(&values[1]);
  const uint32_t sessionToken = getSessionTokenManager()->addToken(session, code);
  const uint32_t writerToken = getSessionWriterTokenManager()->addToken(writer, code);
  EXPECT_EQ(sessionToken, writerToken);
  EXPECT_EQ(getSessionTokenManager()->findToken(sessionToken, code), session);
  // The same number leads to a different object in each manager, and removing it from one leaves
  // the other's entry in place.
  EXPECT_EQ(getSessionWriterTokenManager()->removeToken(writerToken, code), writer);
  EXPECT_EQ(getSessionTokenManager()->removeToken(sessionToken, code), session);
  EXPECT_EQ(code, 0);
}

}  // namespace
