// The platform's code-page conversions: on Linux the platform layer's, under
// Wine Windows's own. Every case here gives the same answer on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <qzwin32.h>

#if !defined(_WIN32)
#include <iconv.h>

#include "qzwin32_codepage_testing.h"
#endif

namespace {

#if defined(_WIN32)
using tUnit = wchar_t;
#else
using tUnit = char16_t;
#endif

// Holds code units as uint16_t, so the same tables serve wchar_t under Windows and char16_t under
// Linux.
std::vector<uint16_t> units(std::initializer_list<uint16_t> list) { return list; }

// Kept apart from -1, which is a real argument: it tells the conversion to run up to and including
// the NUL.
constexpr int kNull = -9;  // a length that asks for no source pointer

// One MultiByteToWideChar call and its expected answer.
struct ToWideCase {
  const char* label;
  UINT codePage;
  DWORD flags;
  const char* text;  // null with length kNull
  // Counts bytes and is passed on as it stands, apart from kNull. With -1, "abc" gives four units
  // because the terminator is converted too.
  int length;
  int capacity;      // -2: no buffer, capacity 0 (measure); -3: no buffer, capacity 5
  // Counts UTF-16 units, not characters: a character above U+FFFF counts as two.
  int result;
  DWORD error;       // checked when the result is 0
  std::vector<uint16_t> out;
};

// A 932 lead byte before NUL doesn't swallow it: 82 00 7A gives 30FB, 0000, 007A. An invalid pair
// such as 81 7F is taken whole and gives one 30FB. In UTF-8, a lead byte and a second byte outside
// its range share one FFFD, and each continuation byte left over gets its own: ED A0 80 gives two,
// F4 90 80 80 three. C0 and C1 are not lead bytes at all, so C0 80 gives two. A sequence cut
// short, such as E2 82 before z, gives one.
const ToWideCase kToWide[] = {
    {"1252 maps 0x80 and 0x81", 1252, 0, "\x80\x81\x8d\x8f\x90\x9d", 6, 16, 6, 0,
     units({0x20AC, 0x0081, 0x008D, 0x008F, 0x0090, 0x009D})},
    {"system code page is 1252", CP_ACP, 0, "\x81\xe9", 2, 16, 2, 0, units({0x0081, 0x00E9})},
    {"932 single bytes 0x80 0xa0 0xfd", 932, 0, "\x80\xa0\xfd\xff", 4, 16, 4, 0,
     units({0x0080, 0xF8F0, 0xF8F1, 0xF8F3})},
    {"932 wave dash", 932, 0, "\x81\x60", 2, 16, 1, 0, units({0xFF5E})},
    {"932 kana and kanji", 932, 0, "\x82\xa0\x8a\xbf\xb1", 5, 16, 3, 0, units({0x3042, 0x6F22, 0xFF71})},
    {"932 lead byte at the end", 932, 0, "a\x82", 2, 16, 2, 0, units({0x0061, 0x30FB})},
    {"932 lead byte before NUL", 932, 0, "\x82\x00z", 3, 16, 3, 0, units({0x30FB, 0x0000, 0x007A})},
    {"932 invalid pair", 932, 0, "\x81\x7f", 2, 16, 1, 0, units({0x30FB})},
    {"936 0x80 is the euro", 936, 0, "\x80\xc4\xe3\xba\xc3", 5, 16, 3, 0, units({0x20AC, 0x4F60, 0x597D})},
    {"936 lead byte alone", 936, 0, "\x81", 1, 16, 1, 0, units({0x003F})},
    {"949 0x80", 949, 0, "\x80\xb0\xa1", 3, 16, 2, 0, units({0x0080, 0xAC00})},
    {"949 private use", 949, 0, "\xc9\xa1", 2, 16, 1, 0, units({0xE000})},
    {"950 0x80 and a pair", 950, 0, "\x80\xa4\x40", 3, 16, 2, 0, units({0x0080, 0x4E00})},
    {"length -1 takes the NUL", 1252, 0, "abc", -1, 16, 4, 0, units({'a', 'b', 'c', 0})},
    {"measure", 932, 0, "a\x82\xa0", 3, -2, 2, 0, {}},
    {"valid with MB_ERR_INVALID_CHARS", 1252, MB_ERR_INVALID_CHARS, "\x81", 1, 16, 1, 0, units({0x0081})},
    {"932 0xa0 invalid", 932, MB_ERR_INVALID_CHARS, "ab\xa0", 3, 16, 0, ERROR_NO_UNICODE_TRANSLATION, {}},
    {"932 lead byte at the end invalid", 932, MB_ERR_INVALID_CHARS, "a\x82", 2, 16, 0, ERROR_NO_UNICODE_TRANSLATION, {}},
    {"932 invalid pair invalid", 932, MB_ERR_INVALID_CHARS, "\x81\x7f", 2, 1, 0, ERROR_NO_UNICODE_TRANSLATION, {}},
    {"short buffer", 1252, 0, "abcdef", 6, 3, 0, ERROR_INSUFFICIENT_BUFFER, {}},
    {"short buffer at a pair", 932, 0, "a\x82\xa0", 3, 1, 0, ERROR_INSUFFICIENT_BUFFER, {}},
    {"null source", 1252, 0, nullptr, kNull, 16, 0, ERROR_INVALID_PARAMETER, {}},
    {"zero length", 1252, 0, "abc", 0, 16, 0, ERROR_INVALID_PARAMETER, {}},
    {"negative capacity", 1252, 0, "abc", 3, -1, 0, ERROR_INVALID_PARAMETER, {}},
    {"capacity without buffer", 1252, 0, "abc", 3, -3, 0, ERROR_INVALID_PARAMETER, {}},
    {"no such code page", 0xFFFF, 0, "abc", 3, 16, 0, ERROR_INVALID_PARAMETER, {}},
    {"invalid flags", 1252, 0x10, "abc", 3, 16, 0, ERROR_INVALID_FLAGS, {}},
    {"UTF-8", CP_UTF8, 0, "\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbb\xbf", 10, 16, 4, 0,
     units({0x20AC, 0xD83D, 0xDE00, 0xFEFF})},
    {"UTF-8 overlong", CP_UTF8, 0, "\xc0\x80\xe0\x80\x80", 5, 16, 4, 0, units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
    {"UTF-8 surrogate", CP_UTF8, 0, "\xed\xa0\x80", 3, 16, 2, 0, units({0xFFFD, 0xFFFD})},
    {"UTF-8 above U+10FFFF", CP_UTF8, 0, "\xf4\x90\x80\x80", 4, 16, 3, 0, units({0xFFFD, 0xFFFD, 0xFFFD})},
    {"UTF-8 truncated", CP_UTF8, 0, "\xe2\x82z\xf0\x9f\x98", 6, 16, 3, 0, units({0xFFFD, 0x007A, 0xFFFD})},
    {"UTF-8 stray bytes", CP_UTF8, 0, "\x80\xff\xf5\xc1\xbf", 5, 16, 5, 0,
     units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
    {"UTF-8 edges", CP_UTF8, 0, "\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf", 10, 16, 4, 0,
     units({0xD7FF, 0xE000, 0xDBFF, 0xDFFF})},
    {"UTF-8 invalid", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, -2, 0, ERROR_NO_UNICODE_TRANSLATION, {}},
};

TEST(PlatformCodePage, ToWide) {
  for (const auto& c : kToWide) {
    tUnit buffer[16];
    // The fill makes a unit that was counted but not written differ from the expected one.
    for (auto& u : buffer) u = 0xCCCC;
    // A negative capacity passes no buffer. The row with -1 hands that number on unchanged, while
    // -2 and -3 are turned into 0 and 5 below.
    tUnit* out = c.capacity >= 0 ? buffer : nullptr;
    int capacity = c.capacity == -2 ? 0 : c.capacity == -3 ? 5 : c.capacity;
    SetLastError(0);
    // The null source gets a valid length of 3, so that the pointer is the one wrong argument.
    int got = MultiByteToWideChar(c.codePage, c.flags, c.text, c.length == kNull ? 3 : c.length, out, capacity);
    EXPECT_EQ(got, c.result) << c.label;
    if (c.result == 0) {
      // Compared on failure alone, since a successful call need not touch the last error.
      EXPECT_EQ(GetLastError(), c.error) << c.label;
    } else if (out) {
      EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + got), c.out) << c.label;
    }
  }
}

// One WideCharToMultiByte call and its expected answer.
struct ToMultiByteCase {
  const char* label;
  UINT codePage;
  DWORD flags;
  std::vector<uint16_t> text;
  int length;              // kNull: no source pointer
  // Other values are passed on together with the buffer, -1 included.
  int capacity;            // -2: measure
  // Null asks for the code page's own default character, as in the rows that expect a question
  // mark.
  const char* defaultChar;
  // False passes a null pointer for the flag. The UTF-8 rows need that, because Windows rejects a
  // used-default pointer for CP_UTF8.
  bool askUsed;
  int result;
  DWORD error;
  std::string out;
  // Compared when the call succeeds and askUsed is set.
  bool used;
};

// A question mark in the source is an ordinary character and leaves the flag false; one put in for
// an unmappable unit sets it. Code pages work unit by unit, so a surrogate pair becomes two
// defaults in 1252. In 932 a double-byte default takes two bytes of room, hence 4 for two units.
// The long UTF-8 row adds up to 3 + 4 + 3 + 1 + 3 = 14 bytes, with each unpaired surrogate written
// as EF BF BD.
const ToMultiByteCase kToMultiByte[] = {
    {"1252 best fit", 1252, 0, units({0x20AC, 0x0100, 0x4E00, 0x3042}), 4, 16, nullptr, true, 4, 0, "\x80" "A??", true},
    {"1252 no best fit", 1252, WC_NO_BEST_FIT_CHARS, units({0x20AC, 0x0100, 0x4E00}), 3, 16, nullptr, true, 3, 0,
     "\x80??", true},
    {"1252 all mapped", 1252, 0, units({0x0081, 0x00E9, '?'}), 3, 16, nullptr, true, 3, 0, "\x81\xe9?", false},
    {"1252 own default", 1252, 0, units({'?', 0x4E00}), 2, 16, "*", true, 2, 0, "?*", true},
    {"1252 surrogates", 1252, 0, units({'a', 0xD83D, 0xDE00}), 3, 16, nullptr, true, 3, 0, "a??", true},
    {"932 mixed", 932, 0, units({0x20AC, 0x0100, 0x6F22, 0x3042, 0xFF5E}), 5, 16, nullptr, true, 8, 0,
     "??\x8a\xbf\x82\xa0\x81\x60", true},
    {"932 has no U+301C", 932, WC_NO_BEST_FIT_CHARS, units({0x301C}), 1, 16, nullptr, true, 1, 0, "?", true},
    {"932 double-byte default", 932, 0, units({0x20AC, 0x3042}), 2, 16, "\x81\x40", true, 4, 0, "\x81\x40\x82\xa0", true},
    {"932 measure", 932, 0, units({0x20AC, 0x6F22}), 2, -2, nullptr, true, 3, 0, "", true},
    {"936 mixed", 936, 0, units({0x20AC, 0x0100, 0x4E00, 0x3042}), 4, 16, nullptr, true, 7, 0,
     "\x80\xa8\xa1\xd2\xbb\xa4\xa2", false},
    {"949 euro", 949, 0, units({0x20AC, 0xAC00}), 2, 16, nullptr, true, 4, 0, "\xa2\xe6\xb0\xa1", false},
    {"950 pair", 950, 0, units({0x4E00, 0x0080}), 2, 16, nullptr, true, 3, 0, "\xa4\x40\x80", false},
    {"length -1 takes the NUL", 1252, 0, units({'a', 'b', 0, 'c'}), -1, 16, nullptr, false, 3, 0, std::string("ab\0", 3),
     false},
    {"short buffer", 1252, 0, units({'a', 'b', 'c'}), 3, 2, nullptr, false, 0, ERROR_INSUFFICIENT_BUFFER, "", false},
    {"short buffer at a pair", 932, 0, units({0x6F22, 0x3042}), 2, 3, nullptr, false, 0, ERROR_INSUFFICIENT_BUFFER, "",
     false},
    {"null source", 1252, 0, {}, kNull, 16, nullptr, false, 0, ERROR_INVALID_PARAMETER, "", false},
    {"zero length", 1252, 0, units({'a'}), 0, 16, nullptr, false, 0, ERROR_INVALID_PARAMETER, "", false},
    {"negative capacity", 1252, 0, units({'a'}), 1, -1, nullptr, false, 0, ERROR_INVALID_PARAMETER, "", false},
    {"no such code page", 0xFFFF, 0, units({'a'}), 1, 16, nullptr, false, 0, ERROR_INVALID_PARAMETER, "", false},
    {"invalid flags", 1252, 0x1000, units({'a'}), 1, 16, nullptr, false, 0, ERROR_INVALID_FLAGS, "", false},
    {"UTF-8", CP_UTF8, 0, units({0x20AC, 0xD83D, 0xDE00, 0xD800, 'b', 0xDC00}), 6, 16, nullptr, false, 14, 0,
     "\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd" "b\xef\xbf\xbd", false},
    {"UTF-8 invalid", CP_UTF8, 0x80 /* WC_ERR_INVALID_CHARS */, units({'a', 0xD800}), 2, 16, nullptr, false, 0,
     ERROR_NO_UNICODE_TRANSLATION, "", false},
    {"UTF-8 short buffer", CP_UTF8, 0, units({0x20AC}), 1, 2, nullptr, false, 0, ERROR_INSUFFICIENT_BUFFER, "", false},
};

TEST(PlatformCodePage, ToMultiByte) {
  for (const auto& c : kToMultiByte) {
    char buffer[16];
    std::memset(buffer, 0xCC, sizeof buffer);
    char* out = c.capacity == -2 ? nullptr : buffer;
    int capacity = c.capacity == -2 ? 0 : c.capacity;
    // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the comparison.
    BOOL used = 7;
    SetLastError(0);
    // Both types are 16 bits wide, so the units can be passed without a copy.
    const tUnit* text = c.length == kNull ? nullptr : reinterpret_cast<const tUnit*>(c.text.data());
    int got = WideCharToMultiByte(c.codePage, c.flags, text, c.length == kNull ? 1 : c.length, out, capacity,
                                  c.defaultChar, c.askUsed ? &used : nullptr);
    EXPECT_EQ(got, c.result) << c.label;
    if (c.result == 0) {
      EXPECT_EQ(GetLastError(), c.error) << c.label;
      // After a failure neither the buffer nor the flag is compared.
      continue;
    }
    if (out) {
      EXPECT_EQ(std::string(buffer, size_t(got)), c.out) << c.label;
    }
    if (c.askUsed) {
      EXPECT_EQ(used, c.used ? TRUE : FALSE) << c.label;
    }
  }
}

// A digest of every answer of a code page: each single byte and each lead and
// trail pair to wide text (flags 0, and whether MB_ERR_INVALID_CHARS accepts
// it), each valid one back again, and every UTF-16 unit to multibyte text
// (flags 0 and WC_NO_BEST_FIT_CHARS, with the used-default flag).
struct tDigest {
  uint64_t h = 1469598103934665603ull;
  // Mixes in a value as four bytes, lowest first, so the result doesn't depend on the machine's
  // byte order. It does depend on the order of the calls: changing a loop or adding a value in the
  // functions below makes the recorded digests useless.
  void add(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
};

// The gap in 932 from 0xA0 to 0xDF holds single bytes, such as 0xB1 for U+FF71. The digest and the
// iconv comparison both use this to decide which bytes start a pair.
bool isLead(UINT cp, int b) {
  if (cp == 1252) return false;
  if (cp == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}

// Adds the lenient answer, then the strict count, then the way back. The return trip is taken when
// the strict call gave exactly one unit, so refused codes and those that fall apart into two units
// are left out. A code that comes back as other bytes, because two codes share a character, still
// enters the digest but not roundTrips.
void digestBytes(UINT cp, const char* bytes, int n, tDigest& d, uint64_t& roundTrips) {
  tUnit wide[4];
  int got = MultiByteToWideChar(cp, 0, bytes, n, wide, 4);
  d.add(uint32_t(got));
  for (int i = 0; i < got; ++i) d.add(uint16_t(wide[i]));
  int valid = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, n, wide, 4);
  d.add(uint32_t(valid));
  if (valid == 1) {
    char back[4];
    BOOL used = FALSE;
    int m = WideCharToMultiByte(cp, 0, wide, 1, back, 4, nullptr, &used);
    d.add(uint32_t(m));
    for (int i = 0; i < m; ++i) d.add(uint8_t(back[i]));
    d.add(uint32_t(used));
    if (m == n && std::memcmp(back, bytes, size_t(n)) == 0) ++roundTrips;
  }
}

// Tries 256 single bytes and 256 trails for each lead byte: with its 60 leads 932 has 15616
// inputs, and the 126 leads of 936, 949 and 950 give 32512. Lead bytes are also tried alone, which
// records the answer to a cut-off pair.
uint64_t digestCodePage(UINT cp, uint64_t& roundTrips) {
  tDigest d;
  roundTrips = 0;
  for (int b = 0; b < 256; ++b) {
    char one = char(b);
    digestBytes(cp, &one, 1, d, roundTrips);
    if (!isLead(cp, b)) continue;
    for (int t = 0; t < 256; ++t) {
      char two[2] = {char(b), char(t)};
      digestBytes(cp, two, 2, d, roundTrips);
    }
  }
  // The counter is wider than a unit because a 16-bit one would wrap to 0 and the loop would not
  // end. Surrogates are included, each on its own.
  for (uint32_t u = 0; u < 0x10000; ++u) {
    tUnit unit = tUnit(u);
    for (DWORD flags : {DWORD(0), DWORD(WC_NO_BEST_FIT_CHARS)}) {
      char out[4];
      // Goes into the digest below, so a flag left unwritten changes the result.
      BOOL used = 7;
      int m = WideCharToMultiByte(cp, flags, &unit, 1, out, 4, nullptr, &used);
      d.add(uint32_t(m));
      for (int i = 0; i < m; ++i) d.add(uint8_t(out[i]));
      d.add(uint32_t(used));
    }
  }
  return d.h;
}

TEST(PlatformCodePage, EveryCodeConvertsAsOnWindows) {
  struct Expected {
    UINT cp;
    uint64_t digest;
    // Helps to read a digest mismatch: an unchanged count points away from lost round trips. For
    // 1252 it is 256, so every byte comes back as itself.
    uint64_t roundTrips;  // valid codes that convert back to themselves
  };
  const Expected kExpected[] = {
      {1252, 0x202623d48c91c7efull, 256},  {932, 0x7cc2451d8ae1864full, 9398},
      {936, 0x2c403e0d5fd27a08ull, 24069}, {949, 0x182a520ef6c91c1eull, 17365},
      {950, 0xb0d86bcbcf3905a1ull, 19839},
  };
  for (const auto& e : kExpected) {
    uint64_t roundTrips = 0;
    uint64_t digest = digestCodePage(e.cp, roundTrips);
    // Prints the digest that was computed, in hex like the table.
    EXPECT_EQ(digest, e.digest) << e.cp << std::hex << " digest 0x" << digest;
    EXPECT_EQ(roundTrips, e.roundTrips) << e.cp;
  }
}

TEST(PlatformCodePage, SystemCodePageIs1252) { EXPECT_EQ(GetACP(), 1252u); }

#if !defined(_WIN32)

// The setting outlives the test, and other tests here expect CP_ACP to mean 1252, so it is put
// back at the end.
TEST(PlatformCodePage, SystemCodePageCanBeChanged) {
  ASSERT_TRUE(QzwSetSystemCodePage(932));
  EXPECT_EQ(GetACP(), 932u);
  char16_t wide[4];
  // Under 1252 these two bytes would give two units; a single 0x3042 proves that CP_ACP follows
  // the setting.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xa0", 2, wide, 4), 1);
  EXPECT_EQ(wide[0], 0x3042);
  EXPECT_FALSE(QzwSetSystemCodePage(437));
  // A refused code page leaves the earlier choice in force.
  EXPECT_EQ(GetACP(), 932u);
  ASSERT_TRUE(QzwSetSystemCodePage(1252));
}

// The tables against glibc's converter: they agree except where Windows maps
// what the Unix converter rejects: the five unassigned bytes of 1252, the byte
// 0x80 of 932 and 949, and everything Windows maps into the private-use area
// (the user-defined ranges, and the single bytes 0xA0 and 0xFD to 0xFF).
TEST(PlatformCodePage, AgreesWithIconvOutsideWindowsOwnMappings) {
  struct Page {
    UINT cp;
    // Single-byte codes that the platform accepts and iconv rejects. Their number is also the
    // least count of differences expected for the page.
    std::vector<int> onlyWindows;
  };
  const Page kPages[] = {{1252, {0x81, 0x8D, 0x8F, 0x90, 0x9D}}, {932, {0x80}}, {936, {}}, {949, {0x80}}, {950, {}}};
  for (const auto& page : kPages) {
    std::string name = "CP" + std::to_string(page.cp);
    // Naming the byte order keeps iconv from writing a byte order mark, so the first two output
    // bytes are the unit itself.
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == iconv_t(-1)) GTEST_SKIP() << "iconv has no " << name;
    int differences = 0;
    auto check = [&](const char* bytes, int n) {
      char16_t ours[2];
      int got = MultiByteToWideChar(page.cp, MB_ERR_INVALID_CHARS, bytes, n, ours, 2);
      char in[2] = {bytes[0], n > 1 ? bytes[1] : char(0)};
      char out[8];
      char* ip = in;
      char* op = out;
      size_t il = size_t(n), ol = sizeof out;
      // Resets the converter's state, so that a rejected code can't affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Accepted means that all input was used and exactly one unit came out, which leaves 6 of
      // the 8 output bytes.
      bool theirs = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && ol == sizeof out - 2;
      char16_t unit = 0;
      std::memcpy(&unit, out, 2);
      if (theirs == (got == 1) && (!theirs || unit == ours[0])) return;
      ++differences;
      // Puts the lead byte on top: 81 then 40 becomes 0x8140, while a single byte stands for
      // itself.
      int code = n == 1 ? uint8_t(bytes[0]) : (uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]);
      char16_t windows = 0;
      // Asks again without the strict flag, because the private-use test needs the unit even where
      // the strict call refused the code.
      MultiByteToWideChar(page.cp, 0, bytes, n, &windows, 1);
      bool privateUse = windows >= 0xE000 && windows <= 0xF8FF;
      bool listed = std::find(page.onlyWindows.begin(), page.onlyWindows.end(), code) != page.onlyWindows.end();
      // A difference is allowed in one direction alone. If iconv accepts the code and gives
      // another unit, or the platform refuses it, the test fails.
      EXPECT_TRUE((privateUse || listed) && !theirs) << page.cp << " code 0x" << std::hex << code;
    };
    for (int b = 0; b < 256; ++b) {
      char one = char(b);
      // Lead bytes are not compared alone, and their trails start at 1, leaving out NUL.
      if (!isLead(page.cp, b)) check(&one, 1);
      else
        for (int t = 1; t < 256; ++t) {
          char two[2] = {char(b), char(t)};
          check(two, 2);
        }
    }
    iconv_close(cd);
    // Private-use codes can push the count above the list's size, hence no exact match.
    EXPECT_GE(differences, int(page.onlyWindows.size())) << page.cp;
  }
}

#endif

}  // namespace
