// The host's memory manager: handles, pointer blocks, the numeric array
// resize, and the fault injection and leak counts tests rely on.
#include <cstring>
#include <numeric>
#include <vector>

#include "oxkrtTestSupport.h"

namespace {

using oxkrtTest::HostTest;
using namespace oxkrtTesting;

using MemoryTest = HostTest;

// Where NumericArrayResize puts the elements: after the dimension sizes, at
// the next multiple of the element size.
struct ResizeCase {
  int32_t typeCode, numDims;
  // A dimension size takes 4 bytes. One dimension of F64 rounds 4 up to 8, one of I32 stays at 4,
  // and two dimensions need 8 whichever of these types follows.
  size_t elementSize, elementOffset;
};
const ResizeCase kResize[] = {
    {kHostTypeI8, 1, 1, 4},  {kHostTypeU8, 1, 1, 4},  {kHostTypeI16, 1, 2, 4}, {kHostTypeU16, 1, 2, 4},
    {kHostTypeI32, 1, 4, 4}, {kHostTypeU32, 1, 4, 4}, {kHostTypeI64, 1, 8, 8}, {kHostTypeU64, 1, 8, 8},
    {kHostTypeF64, 1, 8, 8}, {kHostTypeI8, 2, 1, 8},  {kHostTypeU16, 2, 2, 8}, {kHostTypeI32, 2, 4, 8},
    {kHostTypeF64, 2, 8, 8},
};

TEST_F(MemoryTest, NumericArrayResizeSizesByTypeAndDimensions) {
  for (const auto& c : kResize) {
    UHandle h = nullptr;
    ASSERT_EQ(NumericArrayResize(c.typeCode, c.numDims, &h, 0), 0) << c.typeCode;
    // With no elements the block still holds the dimension sizes and any padding up to the first
    // element.
    EXPECT_EQ(handleSize(h), int64_t(c.elementOffset)) << "type " << c.typeCode << " dims " << c.numDims;
    UHandle made = h;
    ASSERT_EQ(NumericArrayResize(c.typeCode, c.numDims, &h, 3), 0);
    EXPECT_EQ(h, made) << "a resize keeps the handle";
    // For F64 with one dimension, 3 elements make 8 + 3 * 8 = 32 bytes.
    EXPECT_EQ(handleSize(h), int64_t(c.elementOffset + 3 * c.elementSize)) << "type " << c.typeCode;
    EXPECT_EQ(DSDisposeHandle(h), 0);
  }
}

TEST_F(MemoryTest, NumericArrayResizeRefusesBadArguments) {
  struct Bad {
    int32_t typeCode, numDims;
    size_t count;
    MgErr result;
  };
  // The limit is on the whole block, header included. U8 with 0x7FFFFFFC elements and a 4-byte
  // header needs 0x80000000 bytes, one more than a signed 32-bit size can hold; F64 with two
  // dimensions reaches the same size as 0x7FFFFFF8 + 8.
  const Bad kBad[] = {
      {0, 1, 1, kHostArgumentError},
      {9, 1, 1, kHostArgumentError},
      {11, 1, 1, kHostArgumentError},
      {-1, 1, 1, kHostArgumentError},
      {kHostTypeI32, 0, 1, kHostArgumentError},
      {kHostTypeI32, 3, 1, kHostArgumentError},
      {kHostTypeI32, 1, size_t(-1), kHostArgumentError},         // a negative count
      {kHostTypeF64, 1, size_t(0x80000000u), kHostOutOfMemory},  // bytes beyond i32
      {kHostTypeU8, 1, size_t(0x7FFFFFFF - 3), kHostOutOfMemory},  // one byte too many
      {kHostTypeF64, 2, size_t(0x0FFFFFFF), kHostOutOfMemory},
  };
  for (const auto& c : kBad) {
    UHandle h = nullptr;
    EXPECT_EQ(NumericArrayResize(c.typeCode, c.numDims, &h, c.count), c.result) << c.typeCode << "/" << c.count;
    // A refused request must not leave a new handle behind in a null variable.
    EXPECT_EQ(h, nullptr);
  }
  EXPECT_EQ(NumericArrayResize(kHostTypeI32, 1, nullptr, 1), kHostArgumentError);
}

TEST_F(MemoryTest, ResizeKeepsDataWhenTheBlockMoves) {
  // Forces the move that a real resize makes just now and then, so that code keeping a pointer
  // into the old block shows up.
  setMoveOnResize(true);
  UHandle h = nullptr;
  ASSERT_EQ(NumericArrayResize(kHostTypeF64, 1, &h, 3), 0);
  const double values[3] = {1.5, -2.25, 3e10};
  int32_t n = 3;
  std::memcpy(*h, &n, 4);
  std::memcpy(*h + 8, values, sizeof values);
  uint8_t* block = *h;

  ASSERT_EQ(NumericArrayResize(kHostTypeF64, 1, &h, 1000), 0);
  EXPECT_NE(*h, block) << "the block was expected to move";
  int32_t dim;
  std::memcpy(&dim, *h, 4);
  // The resize makes room for 1000 elements but leaves the header at 3. Whoever resizes must write
  // the new dimension, or readers will go by the old one.
  EXPECT_EQ(dim, 3) << "the dimension size is the caller's to write";
  EXPECT_EQ(std::memcmp(*h + 8, values, sizeof values), 0);

  // 12 bytes are the 8 before the elements and half of the first F64, so 4 bytes of data are left
  // to compare.
  ASSERT_EQ(DSSetHandleSize(h, 12), 0);
  EXPECT_EQ(handleSize(h), 12);
  EXPECT_EQ(std::memcmp(*h + 8, values, 4), 0);
  EXPECT_EQ(DSDisposeHandle(h), 0);
}

TEST_F(MemoryTest, FailedAllocationsLeaveHandlesAsTheyWere) {
  UHandle h = DSNewHandle(8);
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, "abcdefgh", 8);

  // Counts from the next allocation, so 1 fails the very next one. The same request then succeeds.
  failAllocation(1);
  EXPECT_EQ(DSSetHandleSize(h, 64), kHostOutOfMemory);
  EXPECT_EQ(DSSetHandleSize(h, 64), 0) << "only the n-th allocation fails";
  ASSERT_EQ(DSSetHandleSize(h, 8), 0);

  failAllocation(1);
  // A copy is passed, so that a handle replaced by the failed call would differ from h.
  UHandle grown = h;
  EXPECT_EQ(NumericArrayResize(kHostTypeU8, 1, &grown, 100), kHostOutOfMemory);
  EXPECT_EQ(grown, h);
  EXPECT_EQ(handleSize(h), 8);
  EXPECT_EQ(std::memcmp(*h, "abcdefgh", 8), 0);

  // The second allocation from here fails: the handle is made, the pointer block is not, and the
  // array after it is made again.
  failAllocation(2);
  UHandle first = DSNewHClr(4);
  EXPECT_EQ(DSNewPClr(4), nullptr);
  UHandle made = nullptr;
  EXPECT_EQ(NumericArrayResize(kHostTypeI32, 1, &made, 2), 0);
  EXPECT_NE(first, nullptr);

  // Counting allocations lets a test fail each step of an operation in turn.
  long before = allocationCount();
  UHandle a = DSNewHandle(1);
  UPtr p = DSNewPClr(1);
  // A handle counts as one allocation, just as a pointer block does.
  EXPECT_EQ(allocationCount() - before, 2);

  for (UHandle x : {h, first, made, a}) EXPECT_EQ(DSDisposeHandle(x), 0);
  EXPECT_EQ(DSDisposePtr(p), 0);
}

TEST_F(MemoryTest, TooLargeSizesFail) {
  EXPECT_EQ(DSNewHandle(size_t(0x80000000u)), nullptr);
  EXPECT_EQ(DSNewPClr(size_t(-1)), nullptr);
  // Size 0 is valid and gives a real handle, which has to be disposed of like others.
  UHandle h = DSNewHandle(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(handleSize(h), 0);
  EXPECT_EQ(DSSetHandleSize(h, size_t(0x80000000u)), kHostOutOfMemory);
  EXPECT_EQ(handleSize(h), 0);
  EXPECT_EQ(DSDisposeHandle(h), 0);
}

TEST_F(MemoryTest, DisposedAndUnknownHandlesAreRefused) {
  long live = liveHandleCount();
  UHandle h = DSNewHandle(16);
  UPtr p = DSNewPClr(16);
  // Two blocks were made but the count rose by one: pointer blocks are not part of it.
  EXPECT_EQ(liveHandleCount(), live + 1);
  EXPECT_EQ(DSDisposeHandle(h), 0);
  EXPECT_EQ(DSDisposePtr(p), 0);
  EXPECT_EQ(liveHandleCount(), live);

  // Disposal takes h and p by value, so both variables still hold their old addresses and can be
  // passed again.
  EXPECT_EQ(DSDisposeHandle(h), kHostArgumentError);
  EXPECT_EQ(DSSetHandleSize(h, 4), kHostArgumentError);
  EXPECT_EQ(NumericArrayResize(kHostTypeI32, 1, &h, 4), kHostArgumentError);
  EXPECT_EQ(DSDisposePtr(p), kHostArgumentError);

  uint8_t local[16];
  uint8_t* master = local;
  // Has the shape of a handle, a pointer to a pointer to readable memory, but did not come from
  // the memory manager.
  EXPECT_EQ(DSDisposeHandle(&master), kHostArgumentError);
  EXPECT_EQ(DSSetHandleSize(nullptr, 4), kHostArgumentError);
  EXPECT_EQ(DSDisposePtr(local), kHostArgumentError);
  // Null is nothing to dispose of and succeeds, whereas resizing a null handle is refused.
  EXPECT_EQ(DSDisposeHandle(nullptr), 0);
  EXPECT_EQ(DSDisposePtr(nullptr), 0);
}

TEST_F(MemoryTest, ClearedBlocksAndOverlappingMoves) {
  UHandle h = DSNewHClr(64);
  UPtr p = DSNewPClr(64);
  ASSERT_TRUE(h && p);
  std::vector<uint8_t> zeros(64, 0);
  EXPECT_EQ(std::memcmp(*h, zeros.data(), 64), 0);
  EXPECT_EQ(std::memcmp(p, zeros.data(), 64), 0);

  char text[] = "abcdefgh";
  // The ranges overlap. Copying forward byte by byte would read bytes already overwritten and give
  // "abababgh".
  MoveBlock(text, text + 2, 4);
  EXPECT_STREQ(text, "ababcdgh");
  // The overlap the other way round, where copying from the end backwards would give "cdcdcdgh".
  MoveBlock(text + 2, text, 4);
  EXPECT_STREQ(text, "abcdcdgh");
  MoveBlock(nullptr, text, 0);
  MoveBlock(text, nullptr, 4);  // ignored, not a crash
  EXPECT_STREQ(text, "abcdcdgh");

  EXPECT_EQ(DSDisposeHandle(h), 0);
  EXPECT_EQ(DSDisposePtr(p), 0);
}

}  // namespace
