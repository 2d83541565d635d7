/*
 * Checks comparison, search and hashing on case-folded UTF-16, the string type built on them, and
 * the folding itself against Unicode's table where the machine has it. One code unit can fold to
 * as many as three, so strings of different lengths can be equal, and matches are judged on folded
 * units while positions count raw ones. Equality and hash have to agree, or the string type would
 * fail as a key in hashed containers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "utilities/caseInsensitive.h"

using namespace nQZOXKAI100;

namespace {

int32_t compare(std::u16string_view a, std::u16string_view b) {
  return compareCaseInsensitiveW(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

TEST(CaseInsensitive, Compare) {
  struct {
    std::u16string a, b;
    int32_t result;
  } const kCases[] = {
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"a", u"", 1},
      {u"Stra\u00dfe", u"STRASSE", 0},
      {u"STRASSE", u"stra\u00dfe", 0},
      {u"\ufb03", u"FFI", 0},
      {u"xx\ufb03x", u"XXffIX", 0},
      {u"Z", u"a", 1},    // folded order, not raw order
      {u"a", u"B", -1},
      {u"\u0130", u"i", 1},  // i and U+0307
      {u"\u0130", u"i\u0307", 0},
      {u"\u03a3", u"\u03c3", -1},  // Greek, Cyrillic and U+1E9E stay as they are
      {u"\u0416", u"\u0436", -1},
      {u"\u1e9e", u"ss", 1},
      {u"\u212a", u"k", 1},
      {u"\u00df", u"ss", 0},
      {u"\u00df", u"s", 1},  // a proper prefix orders first
      {u"s", u"\u00df", -1},
      {u"\u00dfa", u"ssb", -1},
      {u"\u2160\u24b6\uff21", u"\u2170\u24d0\uff41", 0},
      {u"\u1e00\u0149", u"\u1e01\u02bcN", 0},
      {u"ab\xd800", u"AB\xd800", 0},  // surrogate halves fold to themselves
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(compare(c.a, c.b), c.result) << std::string(c.a.begin(), c.a.end());
    // Swapping the operands must flip the sign, so each row tests both orders; this needs results
    // of exactly -1, 0 or 1.
    EXPECT_EQ(compare(c.b, c.a), -c.result);
    if (c.result == 0) {
      EXPECT_EQ(hashCaseInsensitiveW(c.a), hashCaseInsensitiveW(c.b));
    }
  }
}

TEST(CaseInsensitive, Find) {
  struct {
    std::u16string haystack;
    size_t start;
    std::u16string needle;
    // An index in the haystack's own code units, not folded ones, or -1 for no match; an empty
    // needle counts as no match.
    int64_t result;
  } const kCases[] = {
      {u"xxSTRASSE", 0, u"stra\u00dfe", 2},
      {u"a\u00df", 0, u"as", 0},  // the needle may end inside a later unit's folding
      {u"\u00df", 0, u"s", -1},   // but must take in the first unit's whole folding
      {u"x\u00dfy", 0, u"ssY", 1},
      {u"abc", 3, u"c", -1},
      {u"abc", 0, u"", -1},
      {u"abcABC", 1, u"a", 3},
      {u"dev1::||::URL=x", 0, u"::||::url=", 4},
      {u"\ufb03", 0, u"ff", -1},
      {u"\ufb03x", 0, u"FFIX", 0},
      {u"aaab", 0, u"AAB", 1},
  };
  // In the last row the attempt at 0 fails on its third unit, and the search must go on from 1
  // rather than from behind the units that matched, or "aaab" would lose its match.
  for (const auto& c : kCases)
    EXPECT_EQ(findCaseInsensitiveW(c.haystack.data(), c.haystack.size(), c.start, c.needle.data(), c.needle.size()),
              c.result)
        << std::string(c.haystack.begin(), c.haystack.end()) << " / " << std::string(c.needle.begin(), c.needle.end());
}

TEST(CaseInsensitive, Hash) {
  // The values fit 5381 * 33 = 177573 plus a pair of folded units, the second shifted left by 16.
  // A lone 'a' gives 177573 + 97 = 177670, and "ab" gives 177573 + 97 + 98 * 65536 = 6600198.
  EXPECT_EQ(hashCaseInsensitiveW(u""), 5381u);
  EXPECT_EQ(hashCaseInsensitiveW(u"A"), 177670u);
  EXPECT_EQ(hashCaseInsensitiveW(u"a"), 177670u);
  EXPECT_EQ(hashCaseInsensitiveW(u"ab"), 6600198u);
  EXPECT_EQ(hashCaseInsensitiveW(u"\u00df"), 7714328u);
  EXPECT_EQ(hashCaseInsensitiveW(u"ss"), 7714328u);
  EXPECT_EQ(hashCaseInsensitiveW(u"SS"), 7714328u);
  // Pairs of folded units span code units: one long string hashes as its folding.
  std::u16string folded, raw;
  for (int i = 0; i < 300; ++i) {
    // Each group of three raw units folds to "ssaa", so one pair comes from a single unit and the
    // next from two; 300 raw units make 400 folded ones.
    raw += (i % 3 == 0) ? u"\u00df" : u"A";
    folded += (i % 3 == 0) ? u"ss" : u"a";
  }
  EXPECT_EQ(hashCaseInsensitiveW(raw), hashCaseInsensitiveW(folded));
}

TEST(CaseInsensitive, StringType) {
  tCaseInsensitiveWString a(u"Dev1/AI0"), b(u"dev1/ai0"), c(u"Dev2");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_LT(a, c);
  EXPECT_EQ(a.find(u"AI"), 5u);
  EXPECT_EQ(a.find(u"x"), tCaseInsensitiveWString::npos);
  std::unordered_set<tCaseInsensitiveWString> names{a, c};
  // The lookup succeeds only if both the hash and the equality ignore case.
  EXPECT_EQ(names.count(u"DEV1/ai0"), 1u);
  std::map<tCaseInsensitiveWString, int> sorted{{u"b", 2}, {u"A", 1}, {u"C", 3}};
  EXPECT_EQ(sorted.begin()->second, 1);
  EXPECT_EQ(sorted.at(u"c"), 3);
}

// The folding of every code unit against Unicode's table: within the folded
// ranges each unit folds as its simple and full foldings say, and no unit
// outside them folds.
TEST(CaseInsensitive, FoldingFollowsUnicode) {
  std::ifstream file("/usr/share/unicode/CaseFolding.txt");
  if (!file) GTEST_SKIP() << "no CaseFolding.txt here";
  std::map<uint32_t, std::vector<uint16_t>> expected;
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    unsigned code;
    char status;
    char mapping[64];
    if (std::sscanf(line.c_str(), "%x; %c; %63[0-9A-F ];", &code, &status, mapping) != 3) continue;
    // Statuses C and F together make the full folding. A T line would overwrite the entry of the
    // same code: for 0049 it maps to 0131 instead of 0069.
    if (status != 'C' && status != 'F') continue;
    std::vector<uint16_t> units;
    std::istringstream in(mapping);
    unsigned u;
    while (in >> std::hex >> u) units.push_back(uint16_t(u));
    // Mappings above 0xFFFF are cut to 16 bits, which does no harm because the loop below looks up
    // no code that high.
    expected[code] = units;
  }
  ASSERT_GT(expected.size(), 1000u);
  const std::pair<uint32_t, uint32_t> kRanges[] = {{0x0041, 0x0232}, {0x1E00, 0x1E9B}, {0x2160, 0x216F},
                                                   {0x24B6, 0x24CF}, {0xFB00, 0xFB06}, {0xFF21, 0xFF3A}};
  // The counter is wider than a code unit, since a 16-bit one would wrap to 0 and never end the
  // loop.
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    bool inRange = false;
    for (const auto& r : kRanges) inRange |= unit >= r.first && unit <= r.second;
    std::vector<uint16_t> want{uint16_t(unit)};
    auto it = expected.find(unit);
    if (inRange && it != expected.end()) want = it->second;
    uint16_t out[3];
    uint32_t n = foldCaseW(uint16_t(unit), out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + n), want) << std::hex << unit;
  }
}

}  // namespace
