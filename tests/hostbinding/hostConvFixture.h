// What the host-data conversion tests share: host strings, string arrays and
// numeric arrays made and read with the host's own functions, a text buffer
// longer than the host takes, and a run with each host allocation failing in
// turn. The fixture (HostTest) checks that a test leaves no handle behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hostbinding/hostArrays.h"
#include "oxkrtTestSupport.h"

namespace hostConvTest {

using nQZOXKAI100::tHostStringArrayHandle;
using oxkrtTest::hostString;
using oxkrtTest::text;

inline tHostStringArrayHandle hostStringArray(const std::vector<std::optional<std::string>>& strings) {
  auto array = reinterpret_cast<tHostStringArrayHandle>(::DSNewHandle(8 + 8 * strings.size()));
  (*array)->count = int32_t(strings.size());
  for (size_t i = 0; i < strings.size(); ++i) (*array)->strings[i] = strings[i] ? hostString(*strings[i]) : nullptr;
  return array;
}

// The strings of an array, "<null>" for a null slot.
inline std::vector<std::string> texts(tHostStringArrayHandle array) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < (*array)->count; ++i) out.push_back(text((*array)->strings[i]));
  return out;
}

inline void disposeArray(tHostStringArrayHandle& array) {
  if (!array) return;
  if (*array)
    for (int32_t i = 0; i < (*array)->count; ++i) ::DSDisposeHandle(reinterpret_cast<UHandle>((*array)->strings[i]));
  ::DSDisposeHandle(reinterpret_cast<UHandle>(array));
  array = nullptr;
}

inline void disposeHandle(UHandle& handle) {
  ::DSDisposeHandle(handle);
  handle = nullptr;
}

inline int32_t dimensionSize(UHandle handle) {
  int32_t n;
  std::memcpy(&n, *handle, 4);
  return n;
}

// A 1-D host numeric array of `count` elements of `element` bytes from `offset`.
inline UHandle hostNumbers(const void* elements, int32_t count, size_t element, size_t offset) {
  UHandle h = ::DSNewHandle(offset + size_t(count) * element);
  std::memcpy(*h, &count, 4);
  std::memcpy(*h + offset, elements, size_t(count) * element);
  return h;
}

// 2^31 bytes, one more than the host takes; never touched, so it costs
// address space only.
struct OversizedText {
  static constexpr size_t kSize = size_t(1) << 31;
  OversizedText() : bytes(static_cast<char*>(std::malloc(kSize))) {}
  ~OversizedText() { std::free(bytes); }
  std::string_view view() const { return {bytes, kSize}; }
  char* bytes;
};

// Runs `run` (which returns its status code) with the k-th host allocation
// failing, for k = 1, 2, ..., until a run needs fewer than k allocations and
// must succeed. Every earlier run must end in kErrorOutOfMemory, and after `cleanup` no
// handle may be left. `setup` makes a run's inputs before the failure is
// armed. Returns the number of failing runs.
template <class Setup, class Run, class Cleanup>
long failEachAllocation(Setup setup, Run run, Cleanup cleanup) {
  for (long k = 1;; ++k) {
    const long live = oxkrtTesting::liveHandleCount();
    setup();
    const long before = oxkrtTesting::allocationCount();
    oxkrtTesting::failAllocation(k);
    const int32_t code = run();
    const long made = oxkrtTesting::allocationCount() - before;
    oxkrtTesting::failAllocation(0);
    cleanup();
    EXPECT_EQ(oxkrtTesting::liveHandleCount(), live) << "handles leaked with allocation " << k << " failing";
    if (made < k) {
      EXPECT_EQ(code, 0) << "no allocation failed";
      return k - 1;
    }
    EXPECT_EQ(code, kErrorOutOfMemory) << "allocation " << k << " failing";
    if (code == 0) return k;  // stop a run that ignores failures
  }
}

}  // namespace hostConvTest
