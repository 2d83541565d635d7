// Per-thread state of the Linux platform layer: last error, thread-local slots,
// critical sections.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qzwin32.h>

namespace {

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_MOD_NOT_FOUND);
  // Starts at 1, so the 0 expected below must have come from the new thread's own last error.
  DWORD seen = 1;
  DWORD otherId = 0;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_PROC_NOT_FOUND);
    otherId = GetCurrentThreadId();
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(otherId, GetCurrentThreadId());
}

TEST(ThreadLocalSlots, HoldOneValuePerThread) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 0, theirs = 0;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  // Starts non-null, so the null expected later proves that the new thread didn't see this
  // thread's value.
  void* seenBefore = &mine;
  void* seenAfter = nullptr;
  std::thread([&] {
    seenBefore = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seenAfter = TlsGetValue(slot);
  }).join();
  EXPECT_EQ(seenBefore, nullptr);
  EXPECT_EQ(seenAfter, &theirs);
  SetLastError(ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // a null value is told from an error by it

  // A freed slot reads as null in every thread once it is handed out again.
  ASSERT_TRUE(TlsFree(slot));
  SetLastError(0);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DWORD again = TlsAlloc();
  // The null check that follows means something only if the same slot comes back, since that is
  // the one this thread had filled with &mine.
  ASSERT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(TlsFree(again));
}

TEST(ThreadLocalSlots, RefuseBadIndexesAndRunOut) {
  // Index 1088 must lie past the last slot, so the layer may offer at most 1088, while the loop
  // below asks for at least 1000.
  for (DWORD bad : {DWORD{1088}, TLS_OUT_OF_INDEXES}) {
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsSetValue(bad, &bad));
    EXPECT_FALSE(TlsFree(bad));
  }
  std::vector<DWORD> slots;
  // The call that ends the loop is the failed one, and its error code is checked after it.
  for (DWORD s; (s = TlsAlloc()) != TLS_OUT_OF_INDEXES;) slots.push_back(s);
  EXPECT_GE(slots.size(), 1000u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  for (DWORD s : slots) EXPECT_TRUE(TlsFree(s));
  EXPECT_FALSE(TlsFree(slots.front()));  // twice
}

TEST(CriticalSections, AreRecursiveForTheirOwner) {
  CRITICAL_SECTION cs;
  std::memset(&cs, 0xA5, sizeof cs);  // InitializeCriticalSection takes any storage
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // Tries from a new thread each time, because the owner could enter again and would learn
  // nothing. A successful try is released at once, so the section is free for the next step.
  auto otherEnters = [&] {
    BOOL entered = FALSE;
    std::thread([&] {
      entered = TryEnterCriticalSection(&cs);
      if (entered) LeaveCriticalSection(&cs);
      else LeaveCriticalSection(&cs);  // not the owner: changes nothing
    }).join();
    return entered;
  };
  EXPECT_FALSE(otherEnters());
  // Two entries were made, by Enter and by TryEnter, so this first leave must not let others in.
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(otherEnters());  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherEnters());
  DeleteCriticalSection(&cs);
}

TEST(CriticalSections, ExcludeOtherThreads) {
  static CRITICAL_SECTION cs;  // zero-filled: initialised on first use
  // A plain long that relies on the section: lost updates would leave it below 160000.
  long counter = 0;
  // Atomic, so that it can reveal an overlap even if the section fails to exclude.
  std::atomic<int> inside{0};
  bool overlapped = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        // Entered twice, so the inner leave is also tested with other threads waiting.
        EnterCriticalSection(&cs);
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++counter;
        inside.fetch_sub(1);
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, 8 * 20000);
  DeleteCriticalSection(&cs);
}

}  // namespace
