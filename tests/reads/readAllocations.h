// What a read allocates: of the host's memory manager and of the platform
// allocator, so that a test sees that a read makes nothing in proportion to
// its count beyond the host's output array.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include <oxkrt_testing.h>
#include <qzpalu_testing.h>

namespace readTest {

struct tReadAllocations {
  long host = 0;
  long platform = 0;
};

template <class Read>
tReadAllocations allocationsOf(Read&& read) {
  const long host = oxkrtTesting::allocationCount(), platform = qzpalTesting::allocationCount();
  read();
  return {oxkrtTesting::allocationCount() - host, qzpalTesting::allocationCount() - platform};
}

// `read(samples, data)` of `few` and of `many` samples per channel, each into
// an empty host array of its own, allocates alike: the array's one resize and
// nothing of its own that grows with the count. A first read makes what is
// made once.
template <class Read>
void expectAllocationsIndependentOfTheCount(Read&& read, int32_t few, int32_t many) {
  auto readInto = [&](int32_t samples) {
    UHandle data = DSNewHandle(8);
    std::memset(*data, 0, 8);
    const tReadAllocations made = allocationsOf([&] { read(samples, data); });
    DSDisposeHandle(data);
    return made;
  };
  readInto(few);
  const tReadAllocations small = readInto(few);
  const tReadAllocations large = readInto(many);
  EXPECT_EQ(small.host, 1);
  EXPECT_EQ(large.host, small.host);
  EXPECT_EQ(large.platform, small.platform);
}

}  // namespace readTest
