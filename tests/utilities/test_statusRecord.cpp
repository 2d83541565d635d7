/*
 * Checks how a status code is stored and how it travels between tStatus2 and the plain
 * tStatusRecord. One table of current and incoming codes is run through both setters, so the two
 * must agree. Further tests fix what a set leaves in the record's text, line and extra fields,
 * also for a record that states a smaller size. The rest follow a code from record to record, from
 * record to status, and through a bridge whose result is read after its scope ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utilities/statusRecord.h"

using namespace nQZOXKAI100;
using nQZMDBG100::tStatus2;

namespace {

// The set rule, on tStatus2 and on the record alike.
struct SetRuleCase {
  int32_t current, incoming;
  bool stored;
};
// Zero gives way to a nonzero code, a warning (positive) gives way to an error (negative) but not
// to another warning or to zero, and an error gives way to nothing. The plain 1 and -1 show that
// the sign decides, not the particular constant.
const SetRuleCase kSetRule[] = {
    {0, kErrorOutOfMemory, true},
    {0, kWarningStoppedBeforeDone, true},
    {0, 0, false},
    {kWarningStoppedBeforeDone, kErrorOutOfMemory, true},
    {kWarningStoppedBeforeDone, 1, false},
    {kWarningStoppedBeforeDone, 0, false},
    {kErrorOutOfMemory, kWarningStoppedBeforeDone, false},
    {kErrorOutOfMemory, -1, false},
    {kErrorOutOfMemory, 0, false},
};

TEST(StatusSetRule, AppliesAlikeToStatusAndRecord) {
  for (const auto& c : kSetRule) {
    tStatus2 status;
    if (c.current) status.setCode(c.current, "before", "before.cpp", 1);
    EXPECT_EQ(status.setCode(c.incoming, "after", "after.cpp", 2), c.stored) << c.current << " <- " << c.incoming;
    EXPECT_EQ(status.getCode(), c.stored ? c.incoming : c.current);

    tStatusRecord record;
    if (c.current) setStatusRecordCode(record, c.current, "before", "before.cpp", 1);
    EXPECT_EQ(setStatusRecordCode(record, c.incoming, "after", "after.cpp", 2), c.stored);
    EXPECT_EQ(record.code, c.stored ? c.incoming : c.current);
    // The file name tells whose details the record holds: a refused set must leave the earlier
    // file in place, not just the earlier code.
    EXPECT_STREQ(record.file, c.stored ? "after.cpp" : (c.current ? "before.cpp" : ""));
  }
}

TEST(StatusRecord, FreshRecordAndComponentCut) {
  tStatusRecord record;
  EXPECT_EQ(record.size, 208u);
  EXPECT_EQ(record.code, 0);
  EXPECT_STREQ(record.component, "");
  EXPECT_EQ(record.line, 0u);
  // Preset so that the 0 expected below shows the set clearing old extra words.
  record.extra[0] = 7;
  ASSERT_TRUE(setStatusRecordCode(record, -1, kComponent, "f.cpp", 9));
  EXPECT_STREQ(record.component, "qzoxkai_n");  // the first 9 characters
  EXPECT_EQ(record.line, 9u);
  EXPECT_EQ(record.extra[0], 0u);
}

TEST(StatusRecord, LongFilePathsKeepBothEnds) {
  struct Case {
    size_t length;
    std::string expected;
  };
  std::string p100(100, 'a'), p101;
  for (int i = 0; i < 101; ++i) p101 += char('A' + i % 26);
  const Case cases[] = {
      {100, p100},
      {101, p101.substr(0, 49) + ".." + p101.substr(101 - 49)},
  };
  for (const auto& c : cases) {
    tStatusRecord record;
    const std::string path = c.length == 100 ? p100 : p101;
    setStatusRecordCode(record, -1, "c", path.c_str(), 1);
    EXPECT_EQ(std::string(record.file), c.expected);
    EXPECT_EQ(std::strlen(record.file), 100u);
  }
}

TEST(StatusRecord, ShortRecordCarriesItsCodeOnly) {
  tStatusRecord record;
  // 120 is below the full 208, and the setter goes by this field: it stores the code but leaves
  // the text fields empty.
  record.size = 120;
  ASSERT_TRUE(setStatusRecordCode(record, kErrorOutOfMemory, "comp", "file.cpp", 12));
  EXPECT_EQ(record.code, kErrorOutOfMemory);
  EXPECT_STREQ(record.file, "");
  EXPECT_STREQ(record.component, "");

  tStatus2 status;
  mergeRecordIntoStatus(record, status);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  EXPECT_STREQ(status.getComponent(), "");
  EXPECT_STREQ(status.getFile(), "");
  EXPECT_EQ(status.getLine(), 0u);
}

TEST(StatusRecord, MergeCopiesExtraWordsUpToTheFirstZero) {
  tStatusRecord source;
  setStatusRecordCode(source, -3, "c", "f", 1);
  for (int i = 0; i < 10; ++i) source.extra[i] = 100 + i;
  source.extra[3] = 0;
  tStatusRecord destination;
  // A nonzero preset separates words the merge wrote from words it left: word 3 becomes 0, word 4
  // keeps its 9.
  for (auto& w : destination.extra) w = 9;
  ASSERT_TRUE(mergeStatusRecord(destination, source));
  EXPECT_EQ(destination.extra[2], 102u);
  EXPECT_EQ(destination.extra[3], 0u);
  EXPECT_EQ(destination.extra[4], 9u);  // nothing past the first zero word

  for (int i = 0; i < 10; ++i) source.extra[i] = 200 + i;
  tStatusRecord full;
  ASSERT_TRUE(mergeStatusRecord(full, source));
  EXPECT_EQ(full.extra[9], 209u);  // ten words when none is zero

  tStatusRecord holdsError;
  setStatusRecordCode(holdsError, -1, "c", "f", 1);
  EXPECT_FALSE(mergeStatusRecord(holdsError, source));  // an error is never replaced
  EXPECT_EQ(holdsError.extra[0], 0u);
}

TEST(StatusBridge, LeavesTheStatusUnlessTheRoutineRaises) {
  tStatus2 warned;
  warned.setCode(kWarningStoppedBeforeDone, "c", "w.cpp", 5);
  { tStatusBridge bridge(warned); }
  EXPECT_EQ(warned.getCode(), kWarningStoppedBeforeDone);

  {
    tStatusRecord zero;
    mergeRecordIntoStatus(zero, warned);  // a zero record changes nothing
  }
  EXPECT_EQ(warned.getCode(), kWarningStoppedBeforeDone);
  EXPECT_STREQ(warned.getFile(), "w.cpp");

  {
    tStatusBridge bridge(warned);
    QZ_SET_STATUS(bridge.record(), kErrorInvalidParameter);
  }
  EXPECT_EQ(warned.getCode(), kErrorInvalidParameter);
  EXPECT_STREQ(warned.getComponent(), "qzoxkai_n");

  tStatus2 failed;
  failed.setCode(-1, "c", "e.cpp", 1);
  {
    tStatusBridge bridge(failed);
    // -2 is refused because the bridge's record already carries the status's -1; a blank record
    // would have taken it.
    EXPECT_FALSE(QZ_SET_STATUS(bridge.record(), -2));  // the routine finds the error and does nothing
  }
  EXPECT_EQ(failed.getCode(), -1);
}

}  // namespace
