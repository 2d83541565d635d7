// A replacement of the global operator new that fails on request, so that the
// standard containers throw std::bad_alloc as they do when the process runs
// out of memory. Include it in one source of a test program only; such a
// program does not run under AddressSanitizer, whose own operator new the
// replacement would pair with the run-time's free.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "allocationSweep.h"

namespace failingNew {

inline std::atomic<long> gNewCalls{0};
inline std::atomic<long> gFailNewAt{0};  // the call of operator new that throws, counted down; 0: none

// Fails the n-th operator new from now (0: none); returns the calls so far.
inline long failNew(long n) {
  gFailNewAt.store(n);
  return gNewCalls.load();
}

// Runs `call()` with each of its operator new calls failing in turn
// (allocationSweep::eachFailedAllocation).
template <class Prepare, class Call, class Failed>
int32_t eachFailedAllocation(Prepare&& prepare, Call&& call, Failed&& failed, long limit = 10000) {
  return allocationSweep::eachFailedAllocation(
      [](long n) { failNew(n); }, [] { return gNewCalls.load(); }, prepare, call, failed, limit);
}

}  // namespace failingNew

// Blocks from std::malloc, given back with std::free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  failingNew::gNewCalls.fetch_add(1, std::memory_order_relaxed);
  if (failingNew::gFailNewAt.load(std::memory_order_relaxed) > 0 && failingNew::gFailNewAt.fetch_sub(1) == 1)
    throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
