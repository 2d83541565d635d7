/*
 * Checks the conversions between three carriers of an error: tJsonStatusRecord, a code with
 * growable JSON text; the status library's tStatus2; and the fixed-size C tStatusRecord. The tests
 * build a source, convert it, often convert it back, and compare code, file, component, line and
 * text. One rule runs through the conversions: an error already held stays, while a warning gives
 * way to an error. A true result from a conversion says that nothing failed, not that anything was
 * copied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>

#include "qzpalu_testing.h"
#include "reportablesTesting.h"
#include "utilities/base64.h"
#include "utilities/json.h"
#include "utilities/jsonStatusRecord.h"

using namespace nQZOXKAI100;
using nQZMDBG100::tStatus2;
using reportablesTesting::itemsOf;

namespace {

// A record as the timed-loop support makes it, released at the end.
struct Record {
  // Keep a Record where it is built: a copy would share the json pointer, and both destructors
  // would release it.
  tJsonStatusRecord r = makeJsonStatusRecord();
  Record() = default;
  Record(int32_t code, const char* text) {
    r.code = code;
    // Null text leaves the record with its code and no buffer, which is not the same as holding an
    // empty object.
    if (text) setJsonStatusRecordText(r, text);
  }
  ~Record() { releaseJsonStatusRecord(r); }
  std::string text() const { return r.json ? r.json : "(null)"; }
};

const tJsonErrorSource kSource = {"dynload", 12, kComponent, "qzapalerr_invalidParameter"};
const char* kSourceJson =
    R"({"error_constant":"qzapalerr_invalidParameter","file":"dynload","line":12,"component":"qzoxkai_nr_mbcs"})";

TEST(JsonStatusBuffer, Growth) {
  Record empty;
  // A request is rounded up, here 100 to 512 and below 600 to 1024, and existing text moves along.
  // A first buffer starts as an empty object with its marker set, ready for inserts.
  ASSERT_TRUE(growJsonStatusBuffer(&empty.r, 100));
  EXPECT_EQ(empty.r.capacity, 512u);
  EXPECT_EQ(empty.text(), "{}");
  EXPECT_EQ(empty.r.json[511], 'J');
  ASSERT_TRUE(growJsonStatusBuffer(&empty.r, 512));  // fits: nothing changes
  EXPECT_EQ(empty.r.capacity, 512u);

  Record holding(0, R"({"a":1})");
  ASSERT_TRUE(growJsonStatusBuffer(&holding.r, 600));
  EXPECT_EQ(holding.r.capacity, 1024u);
  EXPECT_EQ(holding.text(), R"({"a":1})");
  // A request this large fails and leaves the record as it was, whereas a request of 0 succeeds by
  // giving the buffer up.
  EXPECT_FALSE(growJsonStatusBuffer(&holding.r, 0x80000000u));
  EXPECT_EQ(holding.r.capacity, 1024u);
  ASSERT_TRUE(growJsonStatusBuffer(&holding.r, 0));
  EXPECT_EQ(holding.r.capacity, 0u);
  EXPECT_EQ(holding.r.json, nullptr);
}

TEST(JsonStatusBuffer, InsertsGrowTheRecordUntilTheyFit) {
  Record record(0, "{}");
  const std::string big(3000, 'v');
  // The insert may move the text to another buffer, so the next one has to start from the position
  // returned here. Both members together make 3020 characters, hence the 4096 bytes expected
  // below.
  char* p = insertJsonStatusRecordString(record.r, findJsonContainerEnd(record.r.json), "big", big.c_str());
  ASSERT_TRUE(p);
  p = insertJsonStatusRecordLine(record.r, p, -4);
  ASSERT_TRUE(p);
  EXPECT_EQ(record.r.capacity, 4096u);
  EXPECT_EQ(record.text(), R"({"big":")" + big + R"(","line":-4})");

  // A callback that gives up, or one that reports growth it did not make, ends the insert.
  for (tJsonStatusGrow grow : {+[](tJsonStatusRecord*, uint32_t) { return false; },
                               +[](tJsonStatusRecord*, uint32_t) { return true; }}) {
    // 16 bytes cannot hold the 3000 characters, so the callback has to be asked. When it claims
    // success with the capacity unchanged, the insert has to notice, or it would retry forever.
    char buffer[16];
    tJsonStatusRecord fixed{0, sizeof buffer, grow, buffer};
    char* end = copyToJsonBuffer(buffer, sizeof buffer, "{}");
    EXPECT_FALSE(insertJsonStatusRecordString(fixed, end, "big", big.c_str()));
    EXPECT_STREQ(buffer, "{}");
  }
}

TEST(JsonStatusRecordError, TakesTheCodeByTheRule) {
  Record fresh;
  // The result tells whether the record took the new code. A warning such as 200 loses its text as
  // well, which is rebuilt from the source; an earlier error keeps both.
  EXPECT_TRUE(setJsonStatusRecordError(fresh.r, kErrorInvalidParameter, kSource));
  EXPECT_EQ(fresh.r.code, kErrorInvalidParameter);
  EXPECT_EQ(fresh.text(), kSourceJson);

  Record warned(200, R"({"old":1})");
  EXPECT_TRUE(setJsonStatusRecordError(warned.r, kErrorInvalidParameter, kSource));
  EXPECT_EQ(warned.text(), kSourceJson);  // rebuilt

  Record failed(-1, R"({"old":1})");
  EXPECT_FALSE(setJsonStatusRecordError(failed.r, kErrorInvalidParameter, kSource));
  EXPECT_EQ(failed.r.code, -1);
  EXPECT_EQ(failed.text(), R"({"old":1})");
  EXPECT_FALSE(setJsonStatusRecordError(fresh.r, 0, kSource));

  tJsonStatusRecord cannotGrow{0, 0, nullptr, nullptr};
  EXPECT_TRUE(setJsonStatusRecordError(cannotGrow, kErrorMemoryFull, kSource));  // the code, without details
  EXPECT_EQ(cannotGrow.code, kErrorMemoryFull);
  EXPECT_EQ(cannotGrow.json, nullptr);
}

TEST(JsonStatusRecordToStatus, TextsLineAndDescription) {
  struct Case {
    const char* json;
    std::string component, file;
    uint32_t line;
  };
  const std::string file150 = std::string(50, 'a') + std::string(100, 'b');
  const std::string component30 = "abcdefg" + std::string(23, 'c');
  // The escaped file has a backslash pair at the cut: the cut moves past it.
  const std::string cutAtEscape = "x" + std::string(R"(\\)") + std::string(98, 'f');
  const std::string file150Json = R"({"file":")" + file150 + R"(","component":")" + component30 + R"(","line":9})";
  const std::string cutJson = R"({"file":")" + cutAtEscape + R"("})";
  // A tStatus2 gets the last 100 escaped bytes of the file and the last 23 of the component. A
  // line given as a string reads as 0, and text that is not well-formed yields no fields at all.
  const Case cases[] = {
      {R"({"file":"f.cpp","line":12,"component":"other","extra":[1]})", "other", "f.cpp", 12},
      {file150Json.c_str(), std::string(23, 'c'), std::string(100, 'b'), 9},
      {cutJson.c_str(), "", std::string(98, 'f'), 0},
      {R"({"file":"a\nb","line":"7"})", "", "a\nb", 0},
      {R"({"file":"f.cpp","line":1,)", "", "", 0},  // not well-formed
      {"{}", "", "", 0},
  };
  for (const auto& c : cases) {
    Record record(-50103, c.json);
    tStatus2 status;
    EXPECT_TRUE(jsonStatusRecordToStatus(record.r, status)) << c.json;
    EXPECT_EQ(status.getCode(), -50103);
    EXPECT_EQ(status.getComponent(), c.component) << c.json;
    EXPECT_EQ(status.getFile(), c.file) << c.json;
    EXPECT_EQ(status.getLine(), c.line) << c.json;
    // The complete text travels as the description, even when it is not well-formed, so shortening
    // file and component loses nothing and the way back can hand out this very text.
    auto* description = dynamic_cast<tJSONStatusDescription*>(status.getDescription());
    ASSERT_TRUE(description);
    EXPECT_STREQ(description->getJSON(), c.json);

    // Back into a record: the same text, unchanged.
    Record again;
    EXPECT_TRUE(statusToJsonStatusRecord(status, again.r));
    EXPECT_EQ(again.r.code, -50103);
    EXPECT_EQ(again.text(), c.json);
  }
}

TEST(JsonStatusRecordToStatus, CodeRuleAndEmptyRecord) {
  tJsonStatusRecord empty{kErrorOutOfMemory, 0, &growJsonStatusBuffer, nullptr};
  tStatus2 status;
  EXPECT_TRUE(jsonStatusRecordToStatus(empty, status));
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  EXPECT_STREQ(status.getFile(), "json empty mdbgStatus_errStatus");
  EXPECT_STREQ(status.getComponent(), kComponent);
  EXPECT_EQ(status.getLine(), 0u);
  auto* description = dynamic_cast<tJSONStatusDescription*>(status.getDescription());
  ASSERT_TRUE(description);
  EXPECT_STREQ(description->getJSON(), "{}");

  struct Case {
    int32_t statusCode, recordCode, expected;
  };
  // The first error wins, and the first warning stays unless an error follows: 5 holds against 6
  // but gives way to -6.
  const Case cases[] = {{-1, -2, -1}, {5, 6, 5}, {5, -6, -6}, {0, 0, 0}, {0, 7, 7}};
  for (const auto& c : cases) {
    Record record(c.recordCode, R"({"file":"r.cpp"})");
    tStatus2 s;
    if (c.statusCode) s.setCode(c.statusCode, "c", "s.cpp", 1);
    EXPECT_TRUE(jsonStatusRecordToStatus(record.r, s));
    EXPECT_EQ(s.getCode(), c.expected) << c.statusCode << " <- " << c.recordCode;
    // The file shows whose data survived: s.cpp if the status kept its code, empty if neither side
    // had one, r.cpp if the record's was taken.
    EXPECT_STREQ(s.getFile(), c.expected == c.statusCode ? (c.statusCode ? "s.cpp" : "") : "r.cpp");
  }

  // The status library's translator without its details cannot be restored.
  Record noInfo(-3, R"({"file":"f","translator":"mdbg"})");
  tStatus2 s;
  // False reports the lost details; the code has come across all the same.
  EXPECT_FALSE(jsonStatusRecordToStatus(noInfo.r, s));
  EXPECT_EQ(s.getCode(), -3);
}

// An error with a description and report items, raised from a long path.
tStatus2 describedError(const std::string& file) {
  using namespace nQZMDBG100;
  // A separate status collects failures in building the description, so that they cannot mix with
  // the error to be raised.
  tStatus2 local;
  auto* description = new tStatus2Description;
  tPropertyIDReportable property(0x1225, local);
  tIntrinsicTypeReportable<tWideString> channel(tWideString(u"Dev1/ai0"), local);
  tIntrinsicTypeReportable<int32_t> value(-3, local);
  description->addReportItem(kReportKeyPropertyID, property, local);
  description->addReportItem(kReportKeyErrorContext, channel, local);
  description->addReportItem(kReportKeyOffendingValue, value, local);
  EXPECT_EQ(local.getCode(), 0);
  tStatus2 status;
  status.setCode(kErrorTimingAttributesDisagree, kComponent, file.c_str(), 4242, description);
  return status;
}

TEST(StatusJsonRoundTrip, AStatusComesBackWithItsDescription) {
  const std::string file = "C:\\build\\" + std::string(140, 'd') + "\\genericAttributes.cpp";
  const tStatus2 original = describedError(file);
  Record record;
  ASSERT_TRUE(statusToJsonStatusRecord(original, record.r));
  EXPECT_EQ(record.r.code, kErrorTimingAttributesDisagree);
  const std::string text = record.text();
  const std::string head = R"({"file":")" + std::string("C:\\\\build\\\\") + std::string(140, 'd') +
                           R"(\\genericAttributes.cpp","line":4242,"component":"qzoxkai_nr_mbcs","translator":"mdbg","translator_info":{"tStatus2_base64":")";
  // The base64 in the middle is not compared; the head before it and the closing quote and braces
  // after it pin the layout.
  ASSERT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - 3), "\"}}");

  tStatus2 back;
  ASSERT_TRUE(jsonStatusRecordToStatus(record.r, back));
  EXPECT_EQ(back.getCode(), kErrorTimingAttributesDisagree);
  EXPECT_STREQ(back.getComponent(), kComponent);
  EXPECT_EQ(back.getFile(), file);  // restored whole, as serialized
  EXPECT_EQ(back.getLine(), 4242u);
  EXPECT_EQ(itemsOf(back.getDescription()), itemsOf(original.getDescription()));
  // The literal is needed besides the comparison above, which two empty lists would pass as well.
  // It also fixes the order, the one in which the items were added.
  EXPECT_EQ(itemsOf(back.getDescription()), "43=<{p:0x1225 0=<{s:Dev1/ai0 36=<{i:-3");

  // Into a C status record: the component's first 9 bytes, the file's last
  // 100 escaped bytes (the escaped backslash counts 2).
  tStatusRecord c;
  EXPECT_TRUE(jsonStatusRecordToStatusRecord(record.r, c));
  EXPECT_EQ(c.code, kErrorTimingAttributesDisagree);
  EXPECT_STREQ(c.component, "qzoxkai_n");
  // The last 100 escaped bytes are 23 for the backslash pair and the file name plus 77 d's.
  // Decoded, the pair is one character, so 99 remain.
  EXPECT_EQ(std::string(c.file), file.substr(file.size() - 99));
  EXPECT_EQ(c.line, 4242u);
}

std::string base64Of(const std::vector<uint8_t>& bytes) {
  std::string text(base64EncodedLength(bytes.size()), 0);
  encodeBase64(bytes.data(), bytes.size(), text.data());
  return text;
}

TEST(StatusJsonRoundTrip, DamagedOrShortSerializedForms) {
  struct Case {
    std::string base64;
    bool restored;
  };
  const Case cases[] = {
      {"AAAA", true},  // a short stream: the end of the data still counts as success
      // A code, empty texts, line 0, then a description of a class nobody knows.
      {base64Of({0xFF, 0xFF, 0xFF, 0xF9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 'n', 'o', 'p', 'e'}), false},
  };
  for (const auto& c : cases) {
    Record record(-7, (R"({"file":"f.cpp","line":3,"translator":"mdbg","translator_info":{"tStatus2_base64":")" +
                       c.base64 + R"("}})").c_str());
    tStatus2 status;
    EXPECT_EQ(jsonStatusRecordToStatus(record.r, status), c.restored) << c.base64;
    // Whether or not the details could be restored, the result must still be an error.
    EXPECT_LT(status.getCode(), 0);
  }
  // An info object without the base64 member is treated differently from a missing info object,
  // which makes the conversion fail.
  Record noBase64(-7, R"({"file":"f.cpp","translator":"mdbg","translator_info":{}})");
  tStatus2 status;
  EXPECT_TRUE(jsonStatusRecordToStatus(noBase64.r, status));  // the text becomes the description
  EXPECT_EQ(status.getCode(), -7);
  EXPECT_TRUE(nQZORB100::orbCast<tJSONStatusDescription>(status.getDescription()));
}

TEST(StatusJsonRoundTrip, AJsonDescriptionTravelsInTheSerializedForm) {
  Record record(-11, R"({"file":"other.c","detail":[1,2]})");
  tStatus2 status;
  ASSERT_TRUE(jsonStatusRecordToStatus(record.r, status));
  nQZWQSL100::tByteArray text;
  ASSERT_TRUE(statusToBase64(status, text));
  // The array counts its closing zero, which is not part of the base64, so size - 1 goes to the
  // decoder.
  ASSERT_EQ(text[text.size() - 1], 0);
  tStatus2 back;
  ASSERT_TRUE(statusFromBase64(reinterpret_cast<const char*>(text.data()), text.size() - 1, back));
  EXPECT_EQ(back.getCode(), -11);
  EXPECT_STREQ(back.getFile(), "other.c");
  auto* description = nQZORB100::orbCast<tJSONStatusDescription>(back.getDescription());
  ASSERT_TRUE(description);
  EXPECT_STREQ(description->getJSON(), record.r.json);
}

TEST(StatusJsonRoundTrip, SerializationFailureLeavesAnEmptyObject) {
  Record record;
  // Built before the failure is switched on, so that the conversion is what meets it. The switch
  // is set back before the checks.
  const tStatus2 status = describedError("f.cpp");
  qzpalTesting::failAllocation(1);
  EXPECT_FALSE(statusToJsonStatusRecord(status, record.r));
  qzpalTesting::failAllocation(0);
  EXPECT_EQ(record.r.code, kErrorTimingAttributesDisagree);
  EXPECT_EQ(record.text(), "{}");
}

TEST(StatusToJsonStatusRecord, CodeRule) {
  Record record(-1, R"({"keep":1})");
  tStatus2 status;
  // Having nothing to carry and not being allowed to replace an error both count as success, so
  // the caller cannot tell from the result that the record stayed untouched.
  EXPECT_TRUE(statusToJsonStatusRecord(status, record.r));  // code 0: nothing
  status.setCode(-2, "c", "f", 1);
  EXPECT_TRUE(statusToJsonStatusRecord(status, record.r));  // an error is never replaced
  EXPECT_EQ(record.r.code, -1);
  EXPECT_EQ(record.text(), R"({"keep":1})");
}

TEST(StatusRecordToJsonStatusRecord, BothWays) {
  tStatusRecord source;
  // The C record keeps 9 bytes of the component, so the JSON made from it can only say qzoxkai_n.
  setStatusRecordCode(source, kErrorOutOfMemory, kComponent, "dir/file.cpp", 77);
  Record record;
  EXPECT_TRUE(statusRecordToJsonStatusRecord(source, record.r));
  EXPECT_EQ(record.r.code, kErrorOutOfMemory);
  EXPECT_EQ(record.text(), R"({"file":"dir/file.cpp","line":77,"component":"qzoxkai_n"})");

  tStatusRecord back;
  EXPECT_TRUE(jsonStatusRecordToStatusRecord(record.r, back));
  EXPECT_EQ(back.code, kErrorOutOfMemory);
  EXPECT_STREQ(back.file, "dir/file.cpp");
  EXPECT_STREQ(back.component, "qzoxkai_n");
  EXPECT_EQ(back.line, 77u);

  // A short C record carries its code only; a record holding an error keeps it.
  tStatusRecord shortRecord;
  // The size field decides how much of the record is used: at 120 the texts are left out and no
  // JSON buffer is made.
  shortRecord.size = 120;
  shortRecord.code = 300;
  Record fromShort;
  EXPECT_TRUE(statusRecordToJsonStatusRecord(shortRecord, fromShort.r));
  EXPECT_EQ(fromShort.r.code, 300);
  EXPECT_EQ(fromShort.r.json, nullptr);
  EXPECT_TRUE(statusRecordToJsonStatusRecord(source, fromShort.r));
  EXPECT_EQ(fromShort.r.code, kErrorOutOfMemory);
  EXPECT_TRUE(statusRecordToJsonStatusRecord(shortRecord, fromShort.r));
  EXPECT_EQ(fromShort.r.code, kErrorOutOfMemory);

  // These inserts do not grow past 258 bytes: a file that escapes to more fails.
  tStatusRecord control;
  // Each of the 100 control bytes escapes to 6, so the file needs 600. The code is set even though
  // the details fail.
  setStatusRecordCode(control, -9, "", std::string(100, '\x01').c_str(), 1);
  Record tooLong;
  EXPECT_FALSE(statusRecordToJsonStatusRecord(control, tooLong.r));
  EXPECT_EQ(tooLong.r.code, -9);

  // Into a C record: the component's first 9 bytes, the file's last 100.
  const std::string longFile = std::string(20, 'a') + std::string(100, 'z');
  // Here the component keeps its start, whereas the conversion to a tStatus2 keeps its end.
  Record wide(-4, (R"({"component":"abcdefghijkl","file":")" + longFile + R"(","line":3})").c_str());
  tStatusRecord narrow;
  EXPECT_TRUE(jsonStatusRecordToStatusRecord(wide.r, narrow));
  EXPECT_STREQ(narrow.component, "abcdefghi");
  EXPECT_EQ(std::string(narrow.file), std::string(100, 'z'));
  tStatusRecord holds;
  setStatusRecordCode(holds, -1, "c", "f", 1);
  EXPECT_TRUE(jsonStatusRecordToStatusRecord(wide.r, holds));
  EXPECT_EQ(holds.code, -1);
}

}  // namespace
