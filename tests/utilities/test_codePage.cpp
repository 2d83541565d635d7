/*
 * Checks conversion between code page bytes and UTF-16 in layers: into caller buffers by code page
 * number or by selector, then into strings, then with a Status object. The buffer forms return the
 * number of units or bytes converted and report errors in a status record. A record that already
 * holds an error stops the conversion and leaves the output alone, so cases that expect an error
 * use a new record for each direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "utilities/codePage.h"

using namespace nQZOXKAI100;

namespace {

// One text in every code page a selector names, as bytes and as units.
struct SelectorCase {
  int32_t selector;
  std::string bytes;     // empty: the selector names no code page
  std::u16string wide;
};

// The bytes are chosen to tell the pages apart: 0x80 is U+20AC under selector 6 but U+0080 under
// selector 5. Under selector 4 six bytes become three units, so a count of bytes mistaken for one
// of units would show.
const SelectorCase kSelectors[] = {
    {0, "caf\xe9\x81", u"caf\u00e9\u0081"},  // the system code page, 1252 on both targets
    {1, "caf\xe9\x80", u"caf\u00e9\u20ac"},
    {2, "caf\xe9\x80", u"caf\u00e9\u20ac"},
    {3, "caf\xe9\x80", u"caf\u00e9\u20ac"},
    {4, "\x82\xa0\x8a\xbf\x81\x60", u"\u3042\u6f22\uff5e"},
    {5, "\xb0\xa1\x80", u"\uac00\u0080"},
    {6, "\xc4\xe3\xba\xc3\x80", u"\u4f60\u597d\u20ac"},
    {-1, "", u""},
    {7, "", u""},
};

TEST(CodePage, SelectorsConvertBothWays) {
  for (const auto& c : kSelectors) {
    if (c.bytes.empty()) {
      EXPECT_EQ(codePageOfSelector(c.selector), kCodePageNone);
      // Separate records, since the error of the first conversion would stop the second. The third
      // stays at 0 because an empty source succeeds even with a selector that names no code page.
      tStatusRecord toWide, toBytes, empty;
      char16_t wide[8];
      char bytes[8];
      EXPECT_EQ(multiByteToWideCharsBySelector("ab", 2, wide, 8, c.selector, toWide, 0), 0u);
      EXPECT_EQ(toWide.code, kErrorConversionToWide) << c.selector;
      EXPECT_EQ(wideToMultiByteCharsBySelector(u"ab", 2, bytes, 8, c.selector, toBytes, 0), 0u);
      EXPECT_EQ(toBytes.code, kErrorConversionToMultiByte) << c.selector;
      EXPECT_EQ(multiByteToWideCharsBySelector("", 0, wide, 8, c.selector, empty, 0), 0u);
      EXPECT_EQ(wideToMultiByteCharsBySelector(u"", 0, bytes, 8, c.selector, empty, 0), 0u);
      EXPECT_EQ(empty.code, 0);
      continue;
    }
    tStatusRecord status;
    char16_t wide[16] = {};
    // A null buffer with capacity 0 only measures: the call returns the units needed and, as the
    // check of the status at the end shows, sets no error.
    EXPECT_EQ(multiByteToWideCharsBySelector(c.bytes.data(), c.bytes.size(), nullptr, 0, c.selector, status, 0),
              c.wide.size());
    uint64_t units =
        multiByteToWideCharsBySelector(c.bytes.data(), c.bytes.size(), wide, 16, c.selector, status, 0);
    EXPECT_EQ(std::u16string(wide, units), c.wide) << c.selector;
    std::string bytes;
    wideToMultiByteString(c.wide.data(), c.wide.size(), bytes, c.selector, status);
    EXPECT_EQ(bytes, c.bytes) << c.selector;
    EXPECT_EQ(status.code, 0) << c.selector;
  }
}

TEST(CodePage, TerminateFlag) {
  // The buffers start filled with '#'; `out` is what they hold afterwards.
  struct Case {
    const char* text;
    // The length counts embedded NULs, 5 for "ab\0cd", which the terminate flag decides whether to
    // convert or to stop at.
    uint64_t length, capacity;
    int32_t terminate;
    // The added NUL is not counted: "abc" with room for 4 gives 3, just as it does with room for
    // 3, where only the code tells that the NUL is missing.
    uint64_t result;
    int32_t code;
    // Reaches past the converted text where the row ends in '#', to show that the next element was
    // not written.
    std::string out;
  };
  const Case kCases[] = {
      {"ab\0cd", 5, 8, 1, 2, 0, std::string("ab\0#", 4)},  // stops at the NUL and adds one
      {"ab\0cd", 5, 8, 0, 5, 0, std::string("ab\0cd#", 6)},  // converts it and adds none
      {"", 0, 1, 1, 0, 0, std::string("\0", 1)},             // an empty source still gets its NUL
      {"", 0, 0, 1, 0, kErrorBufferTooSmall, "#"},
      {"abc", 3, 3, 1, 3, kErrorBufferTooSmall, "abc#"},                   // no room for the NUL
      {"abc", 3, 4, 1, 3, 0, std::string("abc\0", 4)},
  };
  for (const auto& c : kCases) {
    char16_t wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    tStatusRecord toWide;
    EXPECT_EQ(multiByteToWideChars(c.text, c.length, wide, c.capacity, 1252, toWide, c.terminate), c.result)
        << c.text << " " << c.capacity;
    EXPECT_EQ(toWide.code, c.code);
    // One expected text serves both directions because the rows are plain ASCII, where each byte
    // matches one unit.
    EXPECT_EQ(std::u16string(wide, c.out.size()), std::u16string(c.out.begin(), c.out.end()));

    // Built from a pointer range, since building it from the text alone would stop at the first
    // NUL.
    const std::u16string source(c.text, c.text + c.length);
    char bytes[8];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    tStatusRecord toBytes;
    EXPECT_EQ(wideToMultiByteChars(source.data(), c.length, bytes, c.capacity, 1252, toBytes, c.terminate), c.result);
    EXPECT_EQ(toBytes.code, c.code);
    EXPECT_EQ(std::string(bytes, c.out.size()), c.out);
  }
}

TEST(CodePage, BufferErrors) {
  char16_t wide[4];
  char bytes[4];
  struct {
    const char* label;
    uint64_t length, capacity;
    // False passes a null pointer. Capacity 0 is an error only with a real buffer; with a null one
    // it asks for the size, as in the selector test.
    bool buffer;
    uint64_t result;
    int32_t code;
  } const kCases[] = {
      {"one unit short", 5, 4, true, 4, kErrorBufferTooSmall},  // the result is the capacity
      {"buffer of capacity 0", 5, 0, true, 0, kErrorBufferTooSmall},
      {"source of 2^31", uint64_t(1) << 31, 4, true, 0, kErrorInvalidParameter},
      {"capacity of 2^31", 5, uint64_t(1) << 31, false, 0, kErrorInvalidParameter},
  };
  // The limit is 2^31 - 1. The literal holds only five characters, so a length of 2^31 must be
  // refused before the source is read.
  for (const auto& c : kCases) {
    tStatusRecord toWide, toBytes;
    EXPECT_EQ(multiByteToWideChars("abcde", c.length, c.buffer ? wide : nullptr, c.capacity, 1252, toWide, 0),
              c.result)
        << c.label;
    EXPECT_EQ(toWide.code, c.code) << c.label;
    EXPECT_EQ(wideToMultiByteChars(u"abcde", c.length, c.buffer ? bytes : nullptr, c.capacity, 1252, toBytes, 0),
              c.result)
        << c.label;
    EXPECT_EQ(toBytes.code, c.code) << c.label;
  }
}

TEST(CodePage, RecordHoldingAnErrorStopsEveryForm) {
  tStatusRecord status;
  setStatusRecordCode(status, -1, "c", "f", 1);
  // The nines show that nothing is written, not even the NUL that the terminate flag asks for.
  char16_t wide[4] = {9, 9, 9, 9};
  EXPECT_EQ(multiByteToWideChars("ab", 2, wide, 4, 1252, status, 1), 0u);
  // Selector 7 would report an error of its own, so the -1 found at the end shows that the first
  // error stays.
  EXPECT_EQ(multiByteToWideCharsBySelector("ab", 2, wide, 4, 7, status, 1), 0u);
  EXPECT_EQ(wide[0], 9);
  tCaseInsensitiveWString text(u"kept");
  // On a clean record this empty source would clear the output, so "kept" proves the early return.
  multiByteToWideString("", 0, text, status);
  utf8ToWideString("ab", 2, text, status);
  EXPECT_EQ(text.str(), u"kept");
  std::string bytes = "kept";
  wideToMultiByteString(u"", 0, bytes, 0, status);
  wideToUtf8String(u"ab", 2, bytes, status);
  EXPECT_EQ(bytes, "kept");
  EXPECT_EQ(status.code, -1);
}

TEST(CodePage, StringForms) {
  tStatusRecord status;
  tCaseInsensitiveWString wide(u"old text");
  multiByteToWideString("", 0, wide, status);  // an empty source empties the output
  EXPECT_TRUE(wide.empty());
  multiByteToWideString("caf\xe9\x00x", 6, wide, status);  // NULs are text here
  EXPECT_EQ(wide.str(), std::u16string(u"caf\u00e9\0x", 6));
  // Three bytes for U+20AC and four for U+1F600 make 7; the second needs a surrogate pair, so the
  // result has three units.
  utf8ToWideString("\xe2\x82\xac\xf0\x9f\x98\x80", 7, wide, status);
  EXPECT_EQ(wide.str(), u"\u20ac\U0001F600");
  std::string utf8;
  wideToUtf8String(wide.data(), wide.size(), utf8, status);
  EXPECT_EQ(utf8, "\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(status.code, 0);

  tStatusRecord tooLong;
  std::string bytes = "kept";
  wideToMultiByteString(u"x", uint64_t(1) << 31, bytes, 0, tooLong);
  EXPECT_EQ(tooLong.code, kErrorInvalidParameter);
  EXPECT_EQ(bytes, "kept");  // a failed measure leaves the output
  tStatusRecord tooLongUtf8;
  utf8ToWideString("x", uint64_t(1) << 31, wide, tooLongUtf8);
  EXPECT_EQ(tooLongUtf8.code, kErrorInvalidParameter);

  tStatusRecord failed;
  wideToMultiByteString(u"ab", 2, bytes, 7, failed);
  EXPECT_EQ(failed.code, kErrorConversionToMultiByte);
}

TEST(CodePage, StatusForms) {
  tStatus2 status;
  tCaseInsensitiveWString wide;
  multiByteToWideStringWithStatus("\x80", wide, status);
  EXPECT_EQ(wide.str(), u"\u20ac");
  std::string bytes;
  wideToMultiByteStringWithStatus(u"\u3042", bytes, 4, status);
  EXPECT_EQ(bytes, "\x82\xa0");
  wideToUtf8StringWithStatus(u"\u3042", bytes, status);
  EXPECT_EQ(bytes, "\xe3\x81\x82");
  EXPECT_TRUE(status.isOK());

  // Selector -1 names no code page. The status was OK until here, so the code and the file name
  // checked below come from this call.
  wideToMultiByteStringWithStatus(u"\u3042", bytes, -1, status);  // the error reaches the Status
  EXPECT_EQ(status.getCode(), kErrorConversionToMultiByte);
  EXPECT_STREQ(status.getFile(), "nstring");

  tStatus2 warned;
  warned.setCode(5, "c", "f", 1);
  wideToMultiByteStringWithStatus(u"\u3042", bytes, 7, warned);  // an error replaces a warning
  EXPECT_EQ(warned.getCode(), kErrorConversionToMultiByte);
  tStatus2 failedBefore;
  // A negative code is an error and blocks the call, unlike the 5 above, which let the conversion
  // run and then gave way to its error.
  failedBefore.setCode(-7, "c", "f", 1);
  bytes = "kept";
  wideToUtf8StringWithStatus(u"ab", bytes, failedBefore);
  EXPECT_EQ(bytes, "kept");
  EXPECT_EQ(failedBefore.getCode(), -7);
}

}  // namespace
