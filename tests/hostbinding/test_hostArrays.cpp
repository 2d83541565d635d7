// Host arrays and the library's vectors: elements at byte 4 or byte 8, the
// dimension size, string arrays rebuilt whole, null and negative counts, and
// every failure of the host leaving an error and no leak.
#include <cstdint>
#include <functional>

#include "hostConvFixture.h"

using namespace nQZOXKAI100;
using namespace hostConvTest;

namespace {

using HostArrays = oxkrtTest::HostTest;

// Taking the array by reference keeps its length, so sizeof covers all the elements and not a
// pointer. The length is passed on explicitly because the bytes contain zeros: kI32 gives 12
// bytes, and a C string would end at the first zero byte.
template <class T, size_t N>
std::string rawBytes(const T (&values)[N]) {
  return std::string(reinterpret_cast<const char*>(values), sizeof values);
}

// One row per vector-to-host conversion, so that the layout test and the failing-allocation test
// can run the same steps over all of them. A row's handle must measure offset + 3 * elementSize
// bytes once the three values are in it.
struct NumericWriteCase {
  const char* name;
  // Writes three values (or none) into the caller's handle variable.
  std::function<void(bool empty, UHandle*, tStatusRecord&)> write;
  // In bytes. The offset is 4 for elements of 1 or 4 bytes and 8 for elements of 8 bytes, which
  // leaves bytes 4 to 7 as padding after the 4-byte count.
  size_t elementSize, offset;
  std::string stored;  // the three elements as the host must hold them
};

// Gives conversions of different element types one signature, so they fit in one table. The values
// are captured by copy and live as long as the row. The vector picked by the conditional is a
// temporary, but it lasts until the convert call returns, so the span made from it stays valid
// throughout.
template <class T>
std::function<void(bool, UHandle*, tStatusRecord&)> writer(void (*convert)(std::span<const T>, UHandle*,
                                                                           tStatusRecord&),
                                                           std::vector<T> values) {
  return [=](bool empty, UHandle* h, tStatusRecord& r) { convert(empty ? std::vector<T>{} : values, h, r); };
}

const int32_t kI32[] = {1, -2, 0x7FFFFFFF};
// Also the expected bytes of the "u32 as i32" row: the bit pattern is kept, so 0xFFFFFFFF lands in
// the host array as -1 and nothing is clamped or refused.
const uint32_t kU32[] = {1, 0xFFFFFFFFu, 0x80000000u};
const uint8_t kU8[] = {1, 0xFF, 0};
const double kF64[] = {1.5, -2.25, 1e300};
// What {1, 0, 0x101} must become as Booleans: one byte per element, with 0x101 stored as 1.
const uint8_t kBooleans[] = {1, 0, 1};
const int64_t kI64[] = {1, INT64_MIN, INT64_MAX};
// Read back later through the signed form as well, where the middle value must come out as -1. The
// last value, 2^32, has its one set bit in the upper half, so a 32-bit copy would lose it.
const uint64_t kU64[] = {0, 0xFFFFFFFFFFFFFFFFull, 0x100000000ull};

// The values given to writer and the array behind rawBytes must be kept in step, as they are
// written out separately. In the last two rows the host's element type differs from the vector's,
// so elementSize describes the host side: 1 byte for Booleans made from 4-byte words.
const NumericWriteCase kNumericWrites[] = {
    {"i32", writer<int32_t>(convertI32VectorToHostArray, {1, -2, 0x7FFFFFFF}), 4, 4, rawBytes(kI32)},
    {"u32", writer<uint32_t>(convertU32VectorToHostU32Array, {1, 0xFFFFFFFFu, 0x80000000u}), 4, 4, rawBytes(kU32)},
    {"u8", writer<uint8_t>(convertU8VectorToHostArray, {1, 0xFF, 0}), 1, 4, rawBytes(kU8)},
    {"f64", writer<double>(convertF64VectorToHostArray, {1.5, -2.25, 1e300}), 8, 8, rawBytes(kF64)},
    {"i64", writer<int64_t>(convertI64VectorToHostArray, {1, INT64_MIN, INT64_MAX}), 8, 8, rawBytes(kI64)},
    {"u64", writer<uint64_t>(convertU64VectorToHostArray, {0, 0xFFFFFFFFFFFFFFFFull, 0x100000000ull}), 8, 8,
     rawBytes(kU64)},
    {"u32 as i32", writer<uint32_t>(convertU32VectorToHostI32Array, {1, 0xFFFFFFFFu, 0x80000000u}), 4, 4,
     rawBytes(kU32)},
    {"u32 as Boolean", writer<uint32_t>(convertU32VectorToHostBooleanArray, {1, 0, 0x101}), 1, 4,
     rawBytes(kBooleans)},
};

// Each row runs twice, once with a null handle that the conversion must fill in and once with a
// handle that already holds other data.
TEST_F(HostArrays, NumericElementsStartAtByte4OrByte8) {
  for (const auto& c : kNumericWrites) {
    for (bool existing : {false, true}) {
      // Five doubles take 8 + 40 = 48 bytes, more than any row needs (32 at most), so a conversion
      // that skipped the resize would show up in the size check.
      const double junk[5] = {9, 9, 9, 9, 9};
      UHandle h = existing ? hostNumbers(junk, 5, 8, 8) : nullptr;
      const UHandle given = h;
      tStatusRecord record;
      c.write(false, &h, record);
      EXPECT_EQ(record.code, 0) << c.name;
      ASSERT_NE(h, nullptr) << c.name;
      if (existing) {
        // The caller's variable must keep its value, since other copies of the handle may exist;
        // what changes is the block behind it.
        EXPECT_EQ(h, given) << c.name << ": resized in place";
      }
      EXPECT_EQ(dimensionSize(h), 3) << c.name;
      // The exact size, with no rounding up: 4 + 12 = 16 bytes for i32, 4 + 3 = 7 for u8 and 8 +
      // 24 = 32 for f64.
      EXPECT_EQ(oxkrtTesting::handleSize(h), int64_t(c.offset + 3 * c.elementSize)) << c.name;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(*h + c.offset), 3 * c.elementSize), c.stored) << c.name;

      // Writes into the handle just filled, so the count has to drop from 3 to 0 and the block has
      // to shrink to its header: 4 bytes, or 8 where padding precedes the elements.
      c.write(true, &h, record);
      EXPECT_EQ(record.code, 0);
      EXPECT_EQ(dimensionSize(h), 0) << c.name << ": an empty vector still sizes the handle";
      EXPECT_EQ(oxkrtTesting::handleSize(h), int64_t(c.offset)) << c.name;
      disposeHandle(h);
    }
  }
}

TEST_F(HostArrays, HostArraysReadIntoVectors) {
  const double f64[] = {1.5, -2.25};
  const uint32_t u32[] = {7, 0xFFFFFFFFu};
  UHandle f = hostNumbers(f64, 2, 8, 8), u = hostNumbers(u32, 2, 4, 4);
  // The third string needs its length spelled out to keep both NULs. Reading drops one of them, so
  // four bytes become the three characters "ai" and NUL.
  tHostStringArrayHandle names = hostStringArray({"ai0", std::nullopt, std::string("ai\0\0", 4), ""});
  // One record serves every read in this test. An error in one would stop those after it, so a
  // code of 0 at the end vouches for the whole chain.
  tStatusRecord record;
  // The outputs start with old contents, so a read that appended instead of replacing would be
  // seen.
  std::vector<double> doubles{42};
  std::vector<uint32_t> words{42};
  std::vector<tCaseInsensitiveWString> strings{u"old"};
  convertHostF64ArrayToVector(f, doubles, record);
  convertHostU32ArrayToVector(u, words, record);
  convertHostStringArrayToWideStrings(names, strings, record);
  // The signed and 64-bit forms read from the same offsets.
  const int32_t i32[] = {-7, 0x7FFFFFFF};
  // The same 8-byte block is read as signed and as unsigned, which shows that both forms share the
  // layout and differ only in how they take the bits.
  UHandle i = hostNumbers(i32, 2, 4, 4), wide = hostNumbers(kU64, 3, 8, 8);
  std::vector<int32_t> ints{42};
  std::vector<int64_t> longs;
  std::vector<uint64_t> unsignedLongs;
  convertHostI32ArrayToVector(i, ints, record);
  convertHostI64ArrayToVector(wide, longs, record);
  convertHostU64ArrayToVector(wide, unsignedLongs, record);
  EXPECT_EQ(ints, (std::vector<int32_t>{-7, 0x7FFFFFFF}));
  EXPECT_EQ(unsignedLongs, std::vector<uint64_t>(std::begin(kU64), std::end(kU64)));
  EXPECT_EQ(longs, (std::vector<int64_t>{0, -1, 0x100000000ll}));
  disposeHandle(i);
  disposeHandle(wide);
  EXPECT_EQ(record.code, 0);
  EXPECT_EQ(doubles, (std::vector<double>{1.5, -2.25}));
  EXPECT_EQ(words, (std::vector<uint32_t>{7, 0xFFFFFFFFu}));
  ASSERT_EQ(strings.size(), 4u);
  EXPECT_EQ(strings[0].str(), u"ai0");
  EXPECT_EQ(strings[1].str(), u"") << "a null slot reads as empty";
  EXPECT_EQ(strings[2].str(), std::u16string(u"ai\0", 3));
  EXPECT_EQ(strings[3].str(), u"");

  // A null handle empties each output; a count of 0 reads as empty too.
  UHandle none = nullptr;
  tHostStringArrayHandle noArray = nullptr;
  convertHostF64ArrayToVector(none, doubles, record);
  convertHostU32ArrayToVector(none, words, record);
  convertHostStringArrayToWideStrings(noArray, strings, record);
  EXPECT_TRUE(doubles.empty() && words.empty() && strings.empty());
  doubles = {1};
  const int32_t zero = 0;
  // Overwrites the count alone and leaves the two doubles in the block: the count decides how much
  // is read, not the size of the handle.
  std::memcpy(*f, &zero, 4);
  convertHostF64ArrayToVector(f, doubles, record);
  EXPECT_TRUE(doubles.empty());
  EXPECT_EQ(record.code, 0);

  disposeHandle(f);
  disposeHandle(u);
  disposeArray(names);
}

TEST_F(HostArrays, NegativeHostCountIsRefused) {
  const int32_t negative = -3;
  UHandle numbers = hostNumbers(kF64, 3, 8, 8);
  // The count is patched in afterwards because hostNumbers sizes its block from the count, and -3
  // turned into a size_t would ask for an enormous block.
  std::memcpy(*numbers, &negative, 4);
  tHostStringArrayHandle names = hostStringArray({"a"});
  (*names)->count = -1;
  std::vector<double> doubles{42};
  std::vector<uint32_t> words{42};
  std::vector<tCaseInsensitiveWString> strings{u"old"};
  std::vector<int64_t> longs{42};
  using Read = std::function<void(tStatusRecord&)>;
  // The 4-byte, 8-byte and string layouts are all covered, each read having an output of its own.
  const Read reads[] = {
      [&](tStatusRecord& r) { convertHostF64ArrayToVector(numbers, doubles, r); },
      [&](tStatusRecord& r) { convertHostU32ArrayToVector(numbers, words, r); },
      [&](tStatusRecord& r) { convertHostI64ArrayToVector(numbers, longs, r); },
      [&](tStatusRecord& r) { convertHostStringArrayToWideStrings(names, strings, r); },
  };
  for (const auto& read : reads) {
    // A fresh record for each read: with a shared one, the first error would stop the other reads
    // and they would seem to pass.
    tStatusRecord record;
    read(record);
    EXPECT_EQ(record.code, kErrorOutOfMemory);
    EXPECT_STREQ(record.file, "nOXKConvert");
  }
  // Each of the four outputs started with one element, so a sum of 4 means none was emptied or
  // filled before the count was refused.
  EXPECT_EQ(doubles.size() + words.size() + strings.size() + longs.size(), 4u) << "outputs untouched";

  // An old array whose count is negative is not taken apart.
  const long live = oxkrtTesting::liveHandleCount();
  tStatusRecord record;
  // A write must release the old strings, and a negative count does not say how many there are. It
  // therefore reports an error and neither frees nor makes a handle.
  convertByteStringsToHostStringArray(std::vector<std::string>{"x"}, &names, record);
  EXPECT_EQ(record.code, kErrorOutOfMemory);
  EXPECT_EQ(oxkrtTesting::liveHandleCount(), live);
  // A bad count answers 1, while a null pointer or a failed allocation answers 2.
  EXPECT_EQ(resizeHostStringArray(&names, -1), 1);
  (*names)->count = 1;
  // The count has to be back at 1 before this call: disposeArray frees as many strings as the
  // count says, so with -1 the string "a" would be left behind.
  disposeArray(names);
  disposeHandle(numbers);
}

TEST_F(HostArrays, StringArrayIsRebuiltWhole) {
  // Taken before the array exists, so the later sums count all of its handles: live + 4 is the
  // array and three strings, live + 1 the array alone.
  const long live = oxkrtTesting::liveHandleCount();
  tHostStringArrayHandle array = hostStringArray({"old 1", "old 2"});
  tStatusRecord record;
  const std::vector<tCaseInsensitiveWString> wide{u"Dev1/ai0", u"caf\u00E9", u""};
  convertWideStringsToHostStringArray(wide, &array, record);
  EXPECT_EQ(record.code, 0);
  // U+00E9 becomes the single byte E9, as the host's text is in the system code page.
  EXPECT_EQ(texts(array), (std::vector<std::string>{"Dev1/ai0", "caf\xE9", ""}));
  EXPECT_EQ(oxkrtTesting::liveHandleCount(), live + 4) << "the old strings and array are gone";

  // Byte strings lose one trailing NUL on the way in, so the three bytes given are stored as "ab".
  convertByteStringsToHostStringArray(std::vector<std::string>{std::string("ab\0", 3), "c"}, &array, record);
  EXPECT_EQ(texts(array), (std::vector<std::string>{"ab", "c"}));

  convertByteStringsToHostStringArray(std::vector<std::string>{}, &array, record);
  EXPECT_EQ(record.code, 0);
  EXPECT_EQ((*array)->count, 0);
  // The string pointers start at byte 8, so an array with no strings is 8 bytes long, not 4.
  EXPECT_EQ(oxkrtTesting::handleSize(reinterpret_cast<UHandle>(array)), 8);
  EXPECT_EQ(oxkrtTesting::liveHandleCount(), live + 1);
  disposeArray(array);
}

TEST_F(HostArrays, FailedNameLeavesTheRestEmpty) {
  tHostStringArrayHandle array = nullptr;
  tStatusRecord record;
  // The array, its three empty strings and the first name succeed; the second name's resize fails.
  oxkrtTesting::failAllocation(6);
  convertWideStringsToHostStringArray(std::vector<tCaseInsensitiveWString>{u"one", u"two", u"three"}, &array, record);
  EXPECT_EQ(record.code, kErrorOutOfMemory);
  EXPECT_STREQ(record.file, "nOXKConvert");
  ASSERT_NE(array, nullptr);
  // The third slot keeps the empty string made when the array was sized. With no slot left null,
  // the caller can still read and dispose of the half-filled array.
  EXPECT_EQ(texts(array), (std::vector<std::string>{"one", "", ""}));
  disposeArray(array);
}

TEST_F(HostArrays, ResizeStringArrayEdges) {
  // Without a variable to put the array in there is nothing to make, and the answer is the same as
  // for a failed allocation.
  EXPECT_EQ(resizeHostStringArray(nullptr, 1), 2);
  tHostStringArrayHandle array = nullptr;
  oxkrtTesting::failAllocation(3);  // the array and the first string are made, the second is not
  EXPECT_EQ(resizeHostStringArray(&array, 3), 2);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ((*array)->count, 3);
  // The count is already 3 when the second string fails, so the slots not reached must hold null
  // and not stray bytes; otherwise disposing of the array would free garbage.
  EXPECT_EQ(texts(array), (std::vector<std::string>{"", "<null>", "<null>"}));
  // One past the last slot, worked out from the count, so null slots are included.
  EXPECT_EQ(hostStringArrayEnd(&array), (*array)->strings + 3);
  EXPECT_EQ(hostStringArrayEnd(nullptr), nullptr);
  // Must cope with the two null slots and reset the caller's variable.
  disposeHostStringArray(array);
  EXPECT_EQ(array, nullptr);
}

TEST_F(HostArrays, NullOutputsAreRefusedWithoutCallingTheHost) {
  // Compared at the end: a refusal has to come before any request to the host, or memory would be
  // made with nowhere to go.
  const long allocations = oxkrtTesting::allocationCount();
  tStatus2 f64, i32;
  // The bridged forms take the handle by value and could not hand a new one back, so a null handle
  // is an error here. The record forms take a pointer to the handle, and there only a null pointer
  // is refused; a null handle gets created.
  f64VectorToHostArray(std::vector<double>{1}, nullptr, f64);
  i32VectorToHostArray(std::vector<int32_t>{1}, nullptr, i32);
  for (const tStatus2* s : {&f64, &i32}) {
    EXPECT_EQ(s->getCode(), kErrorNullHandle);
    EXPECT_STREQ(s->getFile(), "nOXKConvert");
  }
  tStatusRecord numbers, names;
  convertF64VectorToHostArray(std::vector<double>{1}, nullptr, numbers);
  convertWideStringsToHostStringArray(std::vector<tCaseInsensitiveWString>{u"a"}, nullptr, names);
  EXPECT_EQ(numbers.code, kErrorNullHandle);
  EXPECT_EQ(names.code, kErrorNullHandle);
  EXPECT_EQ(oxkrtTesting::allocationCount(), allocations);
}

// The conversions' failures that name their own line of nOXKConvert.
TEST_F(HostArrays, RefusedOutputsNameTheirConversionsLine) {
  tStatus2 i32, u32;
  i32VectorToHostArray(std::vector<int32_t>{1}, nullptr, i32);
  u32VectorToHostArray(std::vector<uint32_t>{1}, nullptr, u32);
  tStatusRecord names, resized;
  convertWideStringsToHostStringArray(std::vector<tCaseInsensitiveWString>{u"a"}, nullptr, names);
  UHandle array = nullptr;
  // The array handle is null, so the first allocation is the sizing itself, and the error has to
  // come from the conversion that asked for it.
  oxkrtTesting::failAllocation(1);
  convertU32VectorToHostI32Array(std::vector<uint32_t>{1, 2}, &array, resized);
  oxkrtTesting::failAllocation(0);
  // The line is part of the reported error, so it is checked like the code. The i32 and u32
  // bridged forms share 1076, while the string array and the u32-to-i32 conversion report lines of
  // their own.
  const struct {
    const char* what;
    int32_t code;
    const char* file;
    uint32_t line, expectedLine;
    int32_t expectedCode;
  } rows[] = {
      {"i32 into a null handle", i32.getCode(), i32.getFile(), i32.getLine(), 1076, kErrorNullHandle},
      {"u32 into a null handle", u32.getCode(), u32.getFile(), u32.getLine(), 1076, kErrorNullHandle},
      {"names into a null array", names.code, names.file, names.line, 867, kErrorNullHandle},
      {"u32 into an i32 array not sized", resized.code, resized.file, resized.line, 1342, kErrorOutOfMemory},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.code, row.expectedCode);
    EXPECT_STREQ(row.file, "nOXKConvert");
    EXPECT_EQ(row.line, row.expectedLine);
  }
  if (array) disposeHandle(array);
}

TEST_F(HostArrays, BridgedFormsResizeInPlaceAndReport) {
  UHandle h = hostNumbers(kF64, 1, 8, 8);
  const UHandle given = h;
  tStatus2 status;
  f64VectorToHostArray(std::vector<double>{4, 5}, h, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(dimensionSize(h), 2);
  // The same handle passes from doubles to 4-byte integers. It carries no element type, so the
  // elements move from byte 8 to byte 4 and the size becomes 4 + 12 = 16.
  i32VectorToHostArray(std::vector<int32_t>{6, 7, 8}, h, status);
  EXPECT_EQ(dimensionSize(h), 3);
  EXPECT_EQ(oxkrtTesting::handleSize(h), 16);
  std::vector<uint32_t> words;
  hostU32ArrayToVector(h, words, status);
  EXPECT_EQ(words, (std::vector<uint32_t>{6, 7, 8}));
  UHandle u32 = nullptr;
  u32VectorToHostU32Array(words, &u32, status);
  std::vector<double> doubles;
  // Reading a null handle yields an empty vector and no error, unlike writing to one.
  hostF64ArrayToVector(nullptr, doubles, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(dimensionSize(u32), 3);
  EXPECT_EQ(h, given);

  oxkrtTesting::failAllocation(1);
  // One double needs 8 + 8 = 16 bytes, which is what the handle already has. The armed failure is
  // still met, so the host is asked even when the size stays the same.
  f64VectorToHostArray(std::vector<double>{1}, h, status);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  std::vector<tCaseInsensitiveWString> strings{u"kept"};
  tHostStringArrayHandle names = hostStringArray({"a"});
  hostStringArrayToWideStrings(names, strings, status);
  EXPECT_EQ(strings.size(), 1u) << "a Status holding an error stops the bridged forms";
  disposeArray(names);
  disposeHandle(h);
  disposeHandle(u32);
}

TEST_F(HostArrays, VectorLongerThanTheHostTakesIsRefused) {
  OversizedText big;
  if (!big.bytes) GTEST_SKIP() << "no address space for 2^31 bytes";
  UHandle h = nullptr;
  const long allocations = oxkrtTesting::allocationCount();
  tStatusRecord record;
  // The span carries just a pointer and a length of 2^31, one more than a 32-bit signed count can
  // hold.
  convertU8VectorToHostArray(std::span(reinterpret_cast<const uint8_t*>(big.bytes), big.kSize), &h, record);
  EXPECT_EQ(record.code, kErrorOutOfMemory);
  // The size is refused by a check of its own, before the host is called, hence another file name
  // than for a failed host allocation.
  EXPECT_STREQ(record.file, "nOXKInternalUtils");
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(oxkrtTesting::allocationCount(), allocations);
}

TEST_F(HostArrays, RecordHoldingAnErrorStopsEveryRoutine) {
  UHandle numbers = hostNumbers(kF64, 3, 8, 8);
  tHostStringArrayHandle names = hostStringArray({"a", "b"});
  std::vector<double> doubles{42};
  std::vector<uint32_t> words{42};
  std::vector<tCaseInsensitiveWString> strings{u"old"};
  const std::vector<tCaseInsensitiveWString> wideIn{u"x"};
  const std::vector<std::string> bytesIn{"x"};
  using Routine = std::function<void(tStatusRecord&)>;
  // The writers offer one element to arrays holding three numbers or two strings, and the readers
  // have old outputs to replace, so a routine that ran in spite of the error would leave a visible
  // change.
  const Routine routines[] = {
      [&](tStatusRecord& r) { convertI32VectorToHostArray(std::vector<int32_t>{1}, &numbers, r); },
      [&](tStatusRecord& r) { convertU32VectorToHostU32Array(std::vector<uint32_t>{1}, &numbers, r); },
      [&](tStatusRecord& r) { convertU8VectorToHostArray(std::vector<uint8_t>{1}, &numbers, r); },
      [&](tStatusRecord& r) { convertF64VectorToHostArray(std::vector<double>{1}, &numbers, r); },
      [&](tStatusRecord& r) { convertU32VectorToHostI32Array(std::vector<uint32_t>{1}, &numbers, r); },
      [&](tStatusRecord& r) { convertU32VectorToHostBooleanArray(std::vector<uint32_t>{1}, &numbers, r); },
      [&](tStatusRecord& r) { convertHostF64ArrayToVector(numbers, doubles, r); },
      [&](tStatusRecord& r) { convertHostU32ArrayToVector(numbers, words, r); },
      [&](tStatusRecord& r) { convertHostStringArrayToWideStrings(names, strings, r); },
      [&](tStatusRecord& r) { convertWideStringsToHostStringArray(wideIn, &names, r); },
      [&](tStatusRecord& r) { convertByteStringsToHostStringArray(bytesIn, &names, r); },
  };
  const UHandle givenNumbers = numbers;
  const tHostStringArrayHandle givenNames = names;
  const long allocations = oxkrtTesting::allocationCount(), live = oxkrtTesting::liveHandleCount();
  for (size_t i = 0; i < std::size(routines); ++i) {
    tStatusRecord record;
    // A negative code is an error and stops the routines; a positive one is a warning and does
    // not.
    setStatusRecordCode(record, -1, "before", "before.cpp", 1);
    routines[i](record);
    EXPECT_EQ(record.code, -1) << i;
  }
  EXPECT_EQ(oxkrtTesting::allocationCount(), allocations);
  EXPECT_EQ(oxkrtTesting::liveHandleCount(), live);
  EXPECT_EQ(numbers, givenNumbers);
  EXPECT_EQ(dimensionSize(numbers), 3);
  EXPECT_EQ(names, givenNames);
  EXPECT_EQ(texts(names), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(doubles, std::vector<double>{42});
  EXPECT_EQ(words, std::vector<uint32_t>{42});
  EXPECT_EQ(strings.size(), 1u);
  disposeHandle(numbers);
  disposeArray(names);
}

TEST_F(HostArrays, EveryFailingAllocationGivesAnErrorAndNoLeak) {
  for (const auto& c : kNumericWrites) {
    for (bool existing : {false, true}) {
      UHandle h = nullptr;
      // The setup runs again for every k, since a failed run may have changed or made the handle.
      // The lambdas share h by reference, which lets the cleanup dispose of whatever the run left
      // there.
      const long failures = failEachAllocation(
          [&] { h = existing ? hostNumbers(kF64, 1, 8, 8) : nullptr; },
          [&] {
            tStatusRecord record;
            c.write(false, &h, record);
            return record.code;
          },
          [&] { disposeHandle(h); });
      // Creating and resizing each take one host allocation, so the first run fails and the second
      // succeeds, with or without an existing handle.
      EXPECT_EQ(failures, 1) << c.name;
    }
  }
  const std::vector<tCaseInsensitiveWString> wide{u"Dev1/ai0", u"Dev1/ai1", u"Dev1/ai2"};
  const std::vector<std::string> bytes{"Dev1/ai0", "Dev1/ai1", "Dev1/ai2"};
  using Write = std::function<void(tHostStringArrayHandle*, tStatusRecord&)>;
  const Write writes[] = {
      [&](tHostStringArrayHandle* a, tStatusRecord& r) { convertWideStringsToHostStringArray(wide, a, r); },
      [&](tHostStringArrayHandle* a, tStatusRecord& r) { convertByteStringsToHostStringArray(bytes, a, r); },
  };
  for (const auto& write : writes) {
    for (bool existing : {false, true}) {
      tHostStringArrayHandle array = nullptr;
      const long failures = failEachAllocation(
          [&] { array = existing ? hostStringArray({"old", std::nullopt}) : nullptr; },
          [&] {
            tStatusRecord record;
            write(&array, record);
            if (record.code == 0) {
              // Only the last run gets here. The names are plain ASCII, so one expected list
              // serves both the wide and the byte form.
              EXPECT_EQ(texts(array), bytes);
            }
            return record.code;
          },
          [&] { disposeArray(array); });
      // The same for a new and an existing array: freeing the old strings takes no allocation, and
      // the new ones are made afresh either way.
      EXPECT_EQ(failures, 7) << "the array, three strings, three names";
    }
  }
}

}  // namespace
