// Records from another library that the JSON status record's readers must
// take as they are: a buffer whose text has no terminator within it, and a
// serialized Status that does not belong to the record's code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utilities/jsonStatusRecord.h"

using namespace nQZOXKAI100;
using nQZMDBG100::tStatus2;

namespace {

const char* descriptionText(const tStatus2& status) {
  auto* json = nQZORB100::orbCast<tJSONStatusDescription>(status.getDescription());
  return json ? json->getJSON() : nullptr;
}

bool refuseGrowth(tJsonStatusRecord*, uint32_t) { return false; }

// The record's text fills its buffer to the last byte; the bytes after the
// buffer (in the same block here, so that a read past it is seen in any
// build) are no part of it.
TEST(JsonStatusRecordFaults, ATextWithoutTerminatorEndsWithItsBuffer) {
  struct Case {
    std::string text, after;
    std::string file;
    uint32_t line;
  };
  const Case cases[] = {
      {R"({"file":"f.cpp","line":3})", "garbage", "f.cpp", 3},
      {R"({"file":"f.cpp")", R"(,"line":3})", "", 0},  // cut inside the object: not well-formed
      {"", R"({"file":"f.cpp"})", "", 0},               // a buffer of no bytes holds no text
  };
  for (const auto& c : cases) {
    std::string block = c.text + c.after;
    tJsonStatusRecord record{-7, uint32_t(c.text.size()), &refuseGrowth, block.data()};

    tStatus2 status;
    EXPECT_TRUE(jsonStatusRecordToStatus(record, status)) << c.text;
    EXPECT_EQ(status.getCode(), -7);
    EXPECT_EQ(status.getFile(), c.file) << c.text;
    EXPECT_EQ(status.getLine(), c.line) << c.text;
    ASSERT_TRUE(descriptionText(status));
    EXPECT_EQ(descriptionText(status), c.text);

    tStatusRecord cRecord;
    EXPECT_TRUE(jsonStatusRecordToStatusRecord(record, cRecord));
    EXPECT_EQ(cRecord.code, -7);
    EXPECT_EQ(std::string(cRecord.file), c.file) << c.text;
    EXPECT_EQ(cRecord.line, c.line) << c.text;
  }
}

std::string base64Of(const tStatus2& status) {
  nQZWQSL100::tByteArray text;
  EXPECT_TRUE(statusToBase64(status, text));
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() - 1);
}

// A serialized Status stands for the record only with the record's code: one
// of success or of another code leaves the record's error and its text.
TEST(JsonStatusRecordFaults, ASerializedStatusOfAnotherCodeDoesNotReplaceTheRecordsCode) {
  tStatus2 other;
  other.setCode(-5, "elsewhere", "other.cpp", 9);
  tStatus2 same;
  same.setCode(-7, "qzvyxfu", "same.cpp", 11);
  struct Case {
    std::string base64;
    std::string file;  // of the resulting Status
  };
  const Case cases[] = {
      {base64Of(tStatus2()), "f.cpp"},
      {base64Of(other), "f.cpp"},
      {base64Of(same), "same.cpp"},
  };
  for (const auto& c : cases) {
    const std::string text =
        R"({"file":"f.cpp","line":3,"translator":"mdbg","translator_info":{"tStatus2_base64":")" + c.base64 +
        R"("}})";
    tJsonStatusRecord record = makeJsonStatusRecord();
    record.code = -7;
    ASSERT_TRUE(setJsonStatusRecordText(record, text.c_str()));
    tStatus2 status;
    EXPECT_TRUE(jsonStatusRecordToStatus(record, status)) << c.base64;
    EXPECT_EQ(status.getCode(), -7) << c.base64;
    EXPECT_STREQ(status.getFile(), c.file.c_str()) << c.base64;
    if (c.file == "f.cpp") {
      ASSERT_TRUE(descriptionText(status)) << c.base64;
      EXPECT_EQ(descriptionText(status), text);
    }
    releaseJsonStatusRecord(record);
  }
}

}  // namespace
