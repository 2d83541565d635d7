/*
 * Tests whitespace trimming, local host detection and name checking on UTF-16 text, mainly through
 * tables of input and expected result. The functions take a status that may already hold an error,
 * in which case they leave their input and that error alone; for name checks a warning does not
 * stop the work. validateName yields a code and a position, and validateNameReportingPosition puts
 * the same findings into a tStatus2 as report items, which itemsOf turns into a short text for
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tStatus2Description.h>

#include "utilities/parse.h"

using namespace nQZOXKAI100;

namespace {

// Whitespace goes from both ends and stays inside. Character 0x85 is kept, although Unicode counts
// it as whitespace.
TEST(Parse, TrimWhitespace) {
  struct {
    std::u16string in, out;
  } const kCases[] = {
      {u"\t x \r\n", u"x"}, {u"   ", u""}, {u"", u""}, {u"\f\va b\v", u"a b"}, {u"x", u"x"}, {u"\x85x", u"\x85x"},
  };
  for (const auto& c : kCases) {
    tStatusRecord status;
    tCaseInsensitiveWString text(c.in);
    trimWhitespaceW(text, status);
    EXPECT_EQ(text.str(), c.out);
  }
  tStatusRecord failed;
  setStatusRecordCode(failed, -1, "c", "f", 1);
  std::u16string kept = u" x ";
  trimWhitespaceW(kept, failed);
  EXPECT_EQ(kept, u" x ");
}

// The match is exact, with no case folding, no trimming and no other loopback address. A missing
// or empty host is local, but with an error held the answer is false even for that.
TEST(Parse, IsLocalHost) {
  tStatusRecord status;
  EXPECT_TRUE(isLocalHost(nullptr, 0, status));
  EXPECT_TRUE(isLocalHost(u"", status));
  EXPECT_TRUE(isLocalHost(u"localhost", status));
  EXPECT_TRUE(isLocalHost(u"127.0.0.1", status));
  EXPECT_FALSE(isLocalHost(u"LOCALHOST", status));
  EXPECT_FALSE(isLocalHost(u"localhost ", status));
  EXPECT_FALSE(isLocalHost(u"127.0.0.2", status));
  EXPECT_EQ(status.code, 0);
  setStatusRecordCode(status, -1, "c", "f", 1);
  EXPECT_FALSE(isLocalHost(nullptr, 0, status));
}

struct NameCase {
  std::u16string name;
  uint32_t kind;
  int32_t code;
  int64_t position;
};

// Position -1 means that no single character is reported. Kinds 0, 1 and 5 take colons in pairs:
// in a:::b the characters at 1 and 2 form a pair and the one at 3 stands alone. Kind 4 ends at 254
// characters while kind 3 takes 300. Kind 9 rejects even a plain letter, yet an empty name is
// still reported as empty.
const NameCase kNames[] = {
    {u"a:b", 0, kErrorNameInvalidCharacter, 1},
    {u"a::b", 0, 0, -1},
    {u"a::b:c", 1, kErrorNameInvalidCharacter, 4},
    {u"a:::b", 5, kErrorNameInvalidCharacter, 3},
    {u"::ab", 0, kErrorNameInvalidCharacter, -1},  // a pair at either end still may not start or end a name
    {u"ab::", 0, kErrorNameInvalidCharacter, -1},
    {u"ab ", 0, kErrorNameTrailingSpace, -1},
    {u" ab", 0, kErrorNameLeadingSpace, -1},
    {u"_ab", 0, kErrorNameLeadingUnderscore, -1},
    {u"a_b c!", 0, 0, -1},
    {u"a.b", 0, kErrorNameInvalidCharacter, 1},
    {u"ab\x7f", 1, kErrorNameInvalidCharacter, 2},
    {u"\x01\x07z", 0, 0, -1},  // the reserved set starts at 0x08
    {u"\x01\x07z", 2, 0, -1},
    {u"a\x08", 5, kErrorNameInvalidCharacter, 1},
    {u"a b", 2, kErrorNameInvalidCharacter, 1},
    {u"a.b", 2, kErrorNameInvalidCharacter, 1},
    {u"ab:", 3, kErrorNameInvalidCharacter, 2},
    {u"_ab", 3, kErrorNameLeadingUnderscore, -1},
    {u"a~", 4, kErrorNameInvalidCharacter, 1},
    {std::u16string(254, u'n'), 4, 0, -1},
    {std::u16string(255, u'n'), 4, kErrorNameTooLong, -1},
    {std::u16string(300, u'n'), 3, 0, -1},
    {u"x", 9, kErrorNameInvalidCharacter, 0},
    {u"", 9, kErrorNameEmpty, -1},
    {u"", 0, kErrorNameEmpty, -1},
};

TEST(Parse, ValidateNameByKind) {
  for (const auto& c : kNames) {
    tStatusRecord status;
    // 77 is not an expected result, so a position the call left unwritten shows up; even a valid
    // name has to set it to -1.
    int64_t position = 77;
    validateName(c.name, c.kind, status, &position);
    EXPECT_EQ(status.code, c.code) << std::string(c.name.begin(), c.name.end()) << " kind " << c.kind;
    EXPECT_EQ(position, c.position) << std::string(c.name.begin(), c.name.end()) << " kind " << c.kind;
    if (c.code != 0) {
      EXPECT_STREQ(status.file, "nparseutilities");
    }
  }
}

TEST(Parse, ValidateNameKeepsAnEarlierError) {
  tStatusRecord status;
  setStatusRecordCode(status, -5, "c", "f", 1);
  int64_t position = 77;
  validateName(u"a:b", 0, status, &position);
  EXPECT_EQ(status.code, -5);
  tStatusRecord warned;
  setStatusRecordCode(warned, 5, "c", "f", 1);
  validateName(u"a:b", 0, warned, &position);  // a warning lets it run
  EXPECT_EQ(warned.code, kErrorNameInvalidCharacter);
  EXPECT_EQ(position, 1);
}

// The report items of a rejected name: key 194, the position, when known,
// then key 177, the name.
std::string itemsOf(const tStatus2& status) {
  const nQZMDBG100::tStatus2Description* description = status.getDescription();
  if (!description) return "none";
  std::string all;
  for (size_t i = 0; i < description->getReportItemCount(); ++i) {
    const auto& item = description->getReportItem(i);
    all += (all.empty() ? "" : " ") + std::to_string(item.key) + "=";
    // The reportable's type picks the format; one of neither type adds just its key and the equals
    // sign. Narrowing the name to char suits the ASCII names used here.
    if (auto* u = nQZORB100::orbCast<nQZMDBG100::tIntrinsicTypeReportable<uint32_t>>(item.reportable))
      all += std::to_string(u->getValues()[0]);
    else if (auto* w = nQZORB100::orbCast<nQZMDBG100::tIntrinsicTypeReportable<nQZMDBG100::tWideString>>(item.reportable))
      all += std::string(w->getValues()[0].begin(), w->getValues()[0].end());
  }
  return all;
}

TEST(Parse, ValidateNameReportingPosition) {
  struct {
    std::u16string name;
    uint32_t kind;
    int32_t code;
    std::string items;
  } const kCases[] = {
      {u"a:b", 0, kErrorNameInvalidCharacter, "194=1 177=a:b"},
      {u"::ab", 0, kErrorNameInvalidCharacter, "177=::ab"},
      {u" ab", 0, kErrorNameLeadingSpace, "177= ab"},
      {u"ab ", 0, kErrorNameTrailingSpace, "177=ab "},
      {u"_ab", 3, kErrorNameLeadingUnderscore, "177=_ab"},
      {u"a::b", 0, 0, "none"},
      {u"", 0, kErrorNameEmpty, "none"},
      {std::u16string(255, u'n'), 4, kErrorNameTooLong, "none"},
  };
  for (const auto& c : kCases) {
    tStatus2 status;
    // Where no position is known the 194 item is missing, as for a leading space. Empty and
    // overlong names get no description at all, although the code is set.
    validateNameReportingPosition(c.name, c.kind, status);
    EXPECT_EQ(status.getCode(), c.code) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(itemsOf(status), c.items) << std::string(c.name.begin(), c.name.end());
  }
  // An error already held keeps its own description.
  tStatus2 failed;
  failed.setCode(-5, "c", "f", 1);
  validateNameReportingPosition(u"a:b", 0, failed);
  EXPECT_EQ(failed.getCode(), -5);
  EXPECT_EQ(itemsOf(failed), "none");
  // A warning lets the check run and the error replace it.
  tStatus2 warned;
  warned.setCode(5, "c", "f", 1);
  validateNameReportingPosition(u"a/b", 1, warned);
  EXPECT_EQ(warned.getCode(), kErrorNameInvalidCharacter);
  EXPECT_EQ(itemsOf(warned), "194=1 177=a/b");
}

}  // namespace
