// Host string handles and the library's strings: reading drops one trailing
// NUL, writing keeps the converted length, the primitives create or keep the
// caller's handle, and every failure of the host leaves an error and no leak.
#include <cstring>
#include <functional>

#include "hostConvFixture.h"

using namespace nQZOXKAI100;
using namespace hostConvTest;

namespace {

using HostStrings = oxkrtTest::HostTest;

// One host string and what the two readers must make of it: wide is decoded from the system code
// page, bytes is the text as stored.
struct ReadCase {
  std::string stored;
  std::u16string wide;
  std::string bytes;
};
const ReadCase kReads[] = {
    {std::string("abc\0\0", 5), std::u16string(u"abc\0", 4), std::string("abc\0", 4)},  // one NUL dropped
    {std::string(1, '\0'), u"", ""},
    {"", u"", ""},
    {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},  // an inner NUL stays
    {"Dev1/ai0", u"Dev1/ai0", "Dev1/ai0"},
    {"caf\xE9", u"caf\u00E9", "caf\xE9"},  // the system code page is 1252
};

// Just one NUL goes, and only at the end: five bytes "abc", NUL, NUL read as four, and a lone NUL
// reads as empty.
TEST_F(HostStrings, ReadingDropsOneTrailingNul) {
  for (const auto& c : kReads) {
    LStrHandle h = hostString(c.stored);
    tStatusRecord record;
    // Old contents in both outputs show that an empty host string really clears them.
    tCaseInsensitiveWString wide(u"old");
    std::string bytes = "old";
    convertHostStringToWideString(h, wide, record);
    convertHostStringToByteString(h, bytes, record);
    EXPECT_EQ(record.code, 0);
    EXPECT_EQ(wide.str(), c.wide) << c.stored.size();
    EXPECT_EQ(bytes, c.bytes) << c.stored.size();
    EXPECT_EQ(text(h), c.stored) << "reading leaves the handle as it was";
    oxkrtTest::dispose(h);
  }
}

// A host block need not be aligned: its count and text read the same at an
// odd address (run under the undefined-behaviour sanitizer to see the loads).
TEST_F(HostStrings, AnUnalignedBlockReadsAsAnAlignedOne) {
  // An LStrHandle is a pointer to a block pointer, so the address of a local pointer can stand for
  // one. This block did not come from the host and must not be disposed of.
  alignas(8) uint8_t storage[16] = {};
  uint8_t* block = storage + 1;
  const int32_t count = 3;
  // Written with memcpy for the same reason the library has to read it that way: an int32_t access
  // at an odd address is undefined behaviour.
  std::memcpy(block, &count, sizeof count);
  std::memcpy(block + 4, "ai0", 3);
  const LStrHandle h = reinterpret_cast<LStrHandle>(&block);
  tStatusRecord record;
  tCaseInsensitiveWString wide;
  std::string bytes;
  convertHostStringToWideString(h, wide, record);
  convertHostStringToByteString(h, bytes, record);
  EXPECT_EQ(record.code, 0);
  EXPECT_EQ(wide.str(), u"ai0");
  EXPECT_EQ(bytes, "ai0");
}

TEST_F(HostStrings, NullHandleAndNullBlockReadAsEmpty) {
  uint8_t* noBlock = nullptr;
  // Two ways to have no text: no handle at all, and a handle whose block pointer is null. Both
  // read as empty and without an error, so a caller need not tell them apart.
  const LStrHandle handles[] = {nullptr, reinterpret_cast<LStrHandle>(&noBlock)};
  for (LStrHandle h : handles) {
    tStatusRecord record;
    tCaseInsensitiveWString wide(u"old");
    std::string bytes = "old";
    convertHostStringToWideString(h, wide, record);
    convertHostStringToByteString(h, bytes, record);
    convertUtf8HostStringToWideString(h, wide, record);
    EXPECT_EQ(record.code, 0);
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(getHostStringBytes(h), nullptr);
  }
}

TEST_F(HostStrings, NegativeCountIsRefused) {
  LStrHandle h = hostString("abc");
  (*h)->cnt = -1;
  using Read = std::function<void(tStatusRecord&)>;
  tCaseInsensitiveWString wide(u"old");
  std::string bytes = "old";
  // The UTF-8 reader is included because it decodes differently but has to apply the same check on
  // the count.
  const Read reads[] = {
      [&](tStatusRecord& r) { convertHostStringToWideString(h, wide, r); },
      [&](tStatusRecord& r) { convertHostStringToByteString(h, bytes, r); },
      [&](tStatusRecord& r) { convertUtf8HostStringToWideString(h, wide, r); },
  };
  for (const auto& read : reads) {
    // A new record each time, or the first error would keep the other reads from running.
    tStatusRecord record;
    read(record);
    EXPECT_EQ(record.code, kErrorOutOfMemory);
    EXPECT_STREQ(record.file, "nOXKConvert");
  }
  EXPECT_EQ(wide.str(), u"old");
  EXPECT_EQ(bytes, "old");
  LStrHandle before = h;
  // Refused with 1, not the 2 that a failed allocation gives, and the caller's handle stays in
  // place.
  EXPECT_EQ(resizeHostString(h, -1), 1);
  EXPECT_EQ(h, before);
  EXPECT_EQ((*h)->cnt, -1);
  oxkrtTest::dispose(h);
}

struct WideWriteCase {
  std::u16string wide;
  std::string stored;
};
// Wide text converts to as many bytes as it has characters in these rows. The row with an inner
// NUL stores "ab" and three zeros: the text after the NUL is lost, but the count stays 5.
const WideWriteCase kWideWrites[] = {
    {u"Dev1/ai0", "Dev1/ai0"},
    {u"caf\u00E9", "caf\xE9"},
    {std::u16string(u"ab\0cd", 5), std::string("ab\0\0\0", 5)},  // zero from the NUL on, full count
    {std::u16string(u"ab\0", 3), std::string("ab\0", 3)},        // no NUL dropped or added
    {u"", ""},
};

TEST_F(HostStrings, WritingWideTextKeepsTheConvertedLength) {
  for (const auto& c : kWideWrites) {
    for (bool existing : {false, true}) {
      // "previous text" is longer than any row, so leftovers would show if the count were not
      // brought down.
      LStrHandle h = existing ? hostString("previous text") : nullptr;
      const LStrHandle given = h;
      tStatusRecord record;
      convertWideStringToHostString(c.wide, h, record);
      EXPECT_EQ(record.code, 0);
      ASSERT_NE(h, nullptr) << "an empty text to a null handle still makes one";
      if (existing) {
        EXPECT_EQ(h, given) << "the caller's handle is resized in place";
      }
      EXPECT_EQ(text(h), c.stored) << c.wide.size();
      oxkrtTest::dispose(h);
    }
  }
}

struct ByteWriteCase {
  std::string bytes, stored;
};
// Unlike wide text, bytes lose one trailing NUL when written: four bytes "ab", NUL, NUL are stored
// as three. E9 FF passes through unchanged, since no code page conversion takes place.
const ByteWriteCase kByteWrites[] = {
    {std::string("ab\0", 3), "ab"},
    {std::string("ab\0\0", 4), std::string("ab\0", 3)},
    {std::string("a\0b", 3), std::string("a\0b", 3)},
    {"\xE9\xFF", "\xE9\xFF"},
    {std::string(1, '\0'), ""},
    {"", ""},
};

TEST_F(HostStrings, WritingBytesDropsOneTrailingNul) {
  for (const auto& c : kByteWrites) {
    LStrHandle h = nullptr;
    tStatusRecord record;
    convertByteStringToHostString(c.bytes, h, record);
    EXPECT_EQ(record.code, 0);
    EXPECT_EQ(text(h), c.stored) << c.bytes.size();
    oxkrtTest::dispose(h);
  }
}

TEST_F(HostStrings, Utf8WritersStoreUtf8Bytes) {
  LStrHandle h = hostString("x");
  tStatusRecord record;
  // Five characters become six bytes: three letters, C3 A9 for U+00E9, and the NUL, which is kept.
  // The count must come from the encoded length, not from the number of characters.
  convertWideStringToUtf8HostString(std::u16string(u"caf\u00E9\0", 5), h, record);
  EXPECT_EQ(text(h), std::string("caf\xC3\xA9\0", 6));
  // Keeps the trailing NUL that convertByteStringToHostString would drop, so the two byte writers
  // are not interchangeable.
  setHostStringUtf8Bytes(std::string("a\0", 2), h, record);
  EXPECT_EQ(text(h), std::string("a\0", 2)) << "bytes as given";
  convertWideStringToUtf8HostString(u"", h, record);
  EXPECT_EQ(text(h), "");
  EXPECT_EQ(record.code, 0);

  oxkrtTest::dispose(h);
  h = hostString("caf\xC3\xA9");
  tCaseInsensitiveWString wide;
  convertUtf8HostStringToWideString(h, wide, record);
  EXPECT_EQ(wide.str(), u"caf\u00E9");
  oxkrtTest::dispose(h);
}

TEST_F(HostStrings, ResizeCreatesOrKeepsTheHandle) {
  LStrHandle h = nullptr;
  ASSERT_EQ(resizeHostString(h, 3), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ((*h)->cnt, 3);
  // The 4-byte count plus three characters, with no room added for a terminator.
  EXPECT_EQ(oxkrtTesting::handleSize(reinterpret_cast<UHandle>(h)), 7);
  const LStrHandle made = h;
  // Grows the string from 3 to 5 bytes. The handle stays the same while its block is resized, so
  // copies of the handle held elsewhere remain good.
  ASSERT_EQ(setHostStringBytes(h, "hello", 5), 0);
  EXPECT_EQ(h, made);
  EXPECT_EQ(text(h), "hello");
  oxkrtTest::dispose(h);

  // With no handle to begin with, a failure must leave the variable null and not a half-made
  // string.
  oxkrtTesting::failAllocation(1);
  EXPECT_EQ(resizeHostString(h, 3), 2) << "no handle made";
  EXPECT_EQ(h, nullptr);
}

TEST_F(HostStrings, TextLongerThanTheHostTakesIsRefused) {
  OversizedText big;
  if (!big.bytes) GTEST_SKIP() << "no address space for 2^31 bytes";
  using Write = std::function<void(LStrHandle&, tStatusRecord&)>;
  const Write writes[] = {
      [&](LStrHandle& h, tStatusRecord& r) { convertByteStringToHostString(big.view(), h, r); },
      [&](LStrHandle& h, tStatusRecord& r) { setHostStringUtf8Bytes(big.view(), h, r); },
  };
  for (const auto& write : writes) {
    LStrHandle h = hostString("kept");
    // Read after the handle is made, so that its own allocation is not counted.
    const long allocations = oxkrtTesting::allocationCount();
    tStatusRecord record;
    write(h, record);
    EXPECT_EQ(record.code, kErrorOutOfMemory);
    EXPECT_STREQ(record.file, "nOXKInternalUtils");
    EXPECT_EQ(oxkrtTesting::allocationCount(), allocations);
    // The length is checked before the old text is touched, so a refusal costs the caller nothing.
    EXPECT_EQ(text(h), "kept");
    oxkrtTest::dispose(h);
  }
}

// Every routine, run on a record that already holds a code.
using StringRoutine = std::function<void(LStrHandle&, tCaseInsensitiveWString&, std::string&, tStatusRecord&)>;
// All rows share one signature and ignore the arguments they do not need. Writing an empty text
// has its own row because it too must obey the record. The error test and the warning test both go
// through this table, so a routine added here is covered by both.
const StringRoutine kStringRoutines[] = {
    [](LStrHandle& h, tCaseInsensitiveWString& w, std::string&, tStatusRecord& r) { convertHostStringToWideString(h, w, r); },
    [](LStrHandle& h, tCaseInsensitiveWString&, std::string& b, tStatusRecord& r) { convertHostStringToByteString(h, b, r); },
    [](LStrHandle& h, tCaseInsensitiveWString& w, std::string&, tStatusRecord& r) { convertUtf8HostStringToWideString(h, w, r); },
    [](LStrHandle& h, tCaseInsensitiveWString&, std::string&, tStatusRecord& r) { convertWideStringToHostString(u"new", h, r); },
    [](LStrHandle& h, tCaseInsensitiveWString&, std::string&, tStatusRecord& r) { convertWideStringToHostString(u"", h, r); },
    [](LStrHandle& h, tCaseInsensitiveWString&, std::string&, tStatusRecord& r) { convertByteStringToHostString("new", h, r); },
    [](LStrHandle& h, tCaseInsensitiveWString&, std::string&, tStatusRecord& r) { convertWideStringToUtf8HostString(u"new", h, r); },
    [](LStrHandle& h, tCaseInsensitiveWString&, std::string&, tStatusRecord& r) { setHostStringUtf8Bytes("new", h, r); },
};

TEST_F(HostStrings, RecordHoldingAnErrorStopsEveryRoutine) {
  for (size_t i = 0; i < std::size(kStringRoutines); ++i) {
    // With a null handle, a writer that ignored the error would create one, and the live count
    // would give it away.
    for (bool nullHandle : {false, true}) {
      LStrHandle h = nullHandle ? nullptr : hostString("host");
      const LStrHandle given = h;
      tCaseInsensitiveWString wide(u"wide");
      std::string bytes = "bytes";
      tStatusRecord record;
      setStatusRecordCode(record, -1, "before", "before.cpp", 1);
      const long allocations = oxkrtTesting::allocationCount(), live = oxkrtTesting::liveHandleCount();
      kStringRoutines[i](h, wide, bytes, record);
      EXPECT_EQ(record.code, -1) << i;
      EXPECT_EQ(oxkrtTesting::allocationCount(), allocations) << i;
      EXPECT_EQ(oxkrtTesting::liveHandleCount(), live) << i;
      EXPECT_EQ(h, given) << i;
      // The text helper renders a null handle as "<null>", which lets one comparison cover both
      // cases.
      EXPECT_EQ(text(h), nullHandle ? "<null>" : "host") << i;
      EXPECT_EQ(wide.str(), u"wide") << i;
      EXPECT_EQ(bytes, "bytes") << i;
      if (h) oxkrtTest::dispose(h);
    }
  }
}

TEST_F(HostStrings, WarningLetsEveryRoutineRun) {
  for (size_t i = 0; i < std::size(kStringRoutines); ++i) {
    // Results of the clean run at index 0 and of the warned run at index 1. Comparing the two
    // avoids listing what each routine should produce.
    struct Outcome {
      std::string host, bytes;
      std::u16string wide;
    } outcomes[2];
    for (int warned : {0, 1}) {
      LStrHandle h = hostString("host");
      tCaseInsensitiveWString wide(u"wide");
      std::string bytes = "bytes";
      tStatusRecord record;
      // A positive code is a warning. The routine must do its work and leave the 5 in place, as
      // success does not reset the record.
      if (warned) setStatusRecordCode(record, 5, "before", "before.cpp", 1);
      kStringRoutines[i](h, wide, bytes, record);
      EXPECT_EQ(record.code, warned ? 5 : 0) << i;
      outcomes[warned] = {text(h), bytes, wide.str()};
      oxkrtTest::dispose(h);
    }
    EXPECT_EQ(outcomes[1].host, outcomes[0].host) << i;
    EXPECT_EQ(outcomes[1].bytes, outcomes[0].bytes) << i;
    EXPECT_EQ(outcomes[1].wide, outcomes[0].wide) << i;
  }
}

TEST_F(HostStrings, BridgedFormsCarryTheErrorIntoTheStatus) {
  LStrHandle h = nullptr;
  tStatus2 status;
  oxkrtTesting::failAllocation(1);
  // Failing the first allocation puts an error into this status. The file, component and line must
  // come across with the code, and the status is used again below to show that it blocks later
  // calls.
  wideStringToHostString(u"abc", h, status);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  EXPECT_STREQ(status.getFile(), "nOXKConvert");
  EXPECT_STREQ(status.getComponent(), "qzoxkai_n");
  EXPECT_NE(status.getLine(), 0u);
  EXPECT_EQ(h, nullptr);

  // A second status is needed, since the first now holds an error and would stop the calls that
  // follow.
  tStatus2 warning;
  warning.setCode(7, "before", "before.cpp", 1);
  // Fills the handle that the failed call left null; the rest of the test reads from it.
  wideStringToHostString(u"abc", h, warning);
  // Leads with all six ASCII white-space characters and ends with two, so trimming is checked at
  // both ends.
  tCaseInsensitiveWString wide, trimmed(u" \t\r\n\f\vDev1 \n");
  hostStringToWideString(h, wide, warning);
  trimWideStringWithStatus(trimmed, warning);
  EXPECT_EQ(warning.getCode(), 7);
  EXPECT_STREQ(warning.getFile(), "before.cpp");
  EXPECT_EQ(wide.str(), u"abc");
  EXPECT_EQ(trimmed.str(), u"Dev1");

  tCaseInsensitiveWString untouched(u"  x  ");
  // The handle holds "abc" by now, so a read that went ahead would replace the text, and a trim
  // would remove its spaces.
  hostStringToWideString(h, untouched, status);
  trimWideStringWithStatus(untouched, status);
  EXPECT_EQ(untouched.str(), u"  x  ") << "a Status holding an error stops the bridged forms";
  oxkrtTest::dispose(h);
}

TEST_F(HostStrings, EveryFailingAllocationGivesAnErrorAndNoLeak) {
  // The same ASCII text in both forms, so all four writers must store the same bytes and one
  // comparison does for them.
  const std::u16string wide = u"Dev1/ai0:3";
  const std::string bytes = "Dev1/ai0:3";
  using Write = std::function<void(LStrHandle&, tStatusRecord&)>;
  const Write writes[] = {
      [&](LStrHandle& h, tStatusRecord& r) { convertWideStringToHostString(wide, h, r); },
      [&](LStrHandle& h, tStatusRecord& r) { convertByteStringToHostString(bytes, h, r); },
      [&](LStrHandle& h, tStatusRecord& r) { convertWideStringToUtf8HostString(wide, h, r); },
      [&](LStrHandle& h, tStatusRecord& r) { setHostStringUtf8Bytes(bytes, h, r); },
  };
  for (const auto& write : writes) {
    for (bool existing : {false, true}) {
      LStrHandle h = nullptr;
      // Run 1 fails its only allocation. Run 2 makes one allocation, fewer than the 2 it would
      // take to fail, so it must succeed, and the result is 1.
      const long failures = failEachAllocation(
          [&] { h = existing ? hostString("old") : nullptr; },
          [&] {
            tStatusRecord record;
            write(h, record);
            if (record.code == 0) {
              EXPECT_EQ(text(h), bytes);
            }
            return record.code;
          },
          [&] {
            // A failed write to a null handle leaves it null, so there may be nothing to dispose
            // of.
            if (h) oxkrtTest::dispose(h);
          });
      EXPECT_EQ(failures, 1) << "one host allocation per write";
    }
  }
}

}  // namespace
