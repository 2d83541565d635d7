/*
 * Checks how a status turns into bytes and back. A status is built, written to a memory sink, and
 * read through a safe reader into a fresh status for comparison. Writer and reader report through
 * an int32_t owned by the caller, separate from the code inside the status being moved. Later
 * tests cut the bytes short, name an unregistered class, claim a huge count, or start with an
 * error already set.
 */
#include "memoryStream.h"
#include "reportablesTesting.h"

#include <qzorb/tSafeObjectStream.h>
#include <qzpalu_testing.h>
#include <qzvyx/tGenericStatusDescription.h>

#include "source/qzoxkai/text/oxkstatusDescription.h"

using namespace reportablesTesting;
using nQZORB100::tSafeObjectReader;
using nQZORB100::tSafeObjectWriter;

namespace {

// An error with every kind of item.
tStatus2 describedError() {
  tStatus2 local;
  // The status that receives this description in setCode also releases it; the block count in
  // ShortDataEndsTheReadingSafely depends on that.
  auto* description = new tStatus2Description;
  description->addHeader(3, local);
  tIntrinsicTypeReportable<uint32_t> u32(7, local);
  tIntrinsicTypeReportable<double> f64(2.5, local);
  // Two strings, one with a character outside ASCII, so both the value count and the wide
  // characters have to survive the trip.
  tIntrinsicTypeReportable<tWideString> names(tVector<tWideString>{u"ai0", u"\u00e9"}, local);
  // This is -1099511627776, which does not fit in 32 bits, so losing the upper half would show up
  // in the comparison.
  tIntrinsicTypeReportable<int64_t> i64(-(int64_t(1) << 40), local);
  tIntrinsicTypeReportable<int32_t> i32(-3, local);
  tIntrinsicTypeReportable<uint64_t> u64(~uint64_t(0), local);
  tPropertyIDReportable property(0x1225, local);
  tEnumPropertyReportable allowed(0x1225, tVector<int32_t>{10287, 10140}, local);
  const iVariantReportable* all[] = {&u32, &f64, &names, &i64, &i32, &u64, &property, &allowed};
  int32_t key = 100;
  // Keys run from 100 to 107 in array order, so a reader that mixed up the items would be noticed.
  for (const iVariantReportable* r : all) description->addReportItem(key++, *r, local);
  EXPECT_EQ(local.getCode(), 0);
  tStatus2 status;
  status.setCode(kErrorTimingAttributesDisagree, "qzoxkai_nr_mbcs", "genericAttributes", 42, description);
  return status;
}

// Also checks that writing raised no error, so callers can use the bytes directly.
std::vector<uint8_t> written(const tStatus2& status) {
  tMemoryWriter sink;
  int32_t code = 0;
  tSafeObjectWriter writer(sink, code);
  status.writeExternal(writer);
  EXPECT_EQ(code, 0);
  return sink.bytes;
}

TEST(ExternalForm, AStatusComesBackWithItsDescription) {
  tStatus2 original = describedError();
  tMemoryReader source(written(original));
  int32_t code = 0;
  tSafeObjectReader reader(source, code);
  tStatus2 restored;
  restored.readExternal(reader);
  EXPECT_EQ(code, 0);
  // The reader must consume exactly what the writer produced, with no bytes left over.
  EXPECT_EQ(source.position, source.bytes.size());
  EXPECT_EQ(restored.getCode(), kErrorTimingAttributesDisagree);
  EXPECT_STREQ(restored.getComponent(), "qzoxkai_nr_mbcs");
  EXPECT_STREQ(restored.getFile(), "genericAttributes");
  EXPECT_EQ(restored.getLine(), 42u);
  const tStatus2Description* a = original.getDescription();
  const tStatus2Description* b = restored.getDescription();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->getReportItemCount(), a->getReportItemCount());
  ASSERT_EQ(b->getHeaders().size(), 1u);
  EXPECT_EQ(b->getHeaders()[0], 3u);
  // One status serves every comparison below. isEqualTo answers false once it holds an error, so
  // it is checked after the loop too.
  tStatus2 compare;
  for (size_t i = 0; i < a->getReportItemCount(); ++i) {
    EXPECT_EQ(b->getReportItem(i).key, a->getReportItem(i).key);
    EXPECT_TRUE(b->getReportItem(i).reportable->isEqualTo(*a->getReportItem(i).reportable, compare)) << i;
  }
  EXPECT_EQ(compare.getCode(), 0);
}

TEST(ExternalForm, TheBytesOfASimpleStatus) {
  tStatus2 status;
  status.setCode(5, "ab", "f", 258);
  // Numbers take four bytes, high byte first: 258 is 0x0102, hence 0, 0, 1, 2. Each text is
  // preceded by its length and has no terminator. The last byte tells whether a description
  // follows.
  const std::vector<uint8_t> expected = {0, 0, 0, 5,  0, 0, 0, 2, 'a', 'b', 0, 0, 0, 1, 'f',
                                         0, 0, 1, 2,  0};  // no description
  EXPECT_EQ(written(status), expected);
  // A status with code 0 is written as its code alone.
  EXPECT_EQ(written(tStatus2()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ExternalForm, TheFrameworkDescriptionKeepsItsEntries) {
  tStatus2 local;
  auto* generic = new nQZMSTS100::tGenericStatusDescription;
  generic->set(0, u"Dev1/ai0", local);
  tStatus2 status;
  status.setCode(-1, "c", "f", 1, generic);
  tMemoryReader source(written(status));
  int32_t code = 0;
  tSafeObjectReader reader(source, code);
  tStatus2 restored;
  restored.readExternal(reader);
  // The cast succeeds only if reading made an object of the framework's own class, not a plain
  // status description.
  auto* back = nQZORB100::orbCast<nQZMSTS100::tGenericStatusDescription>(restored.getDescription());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->getText(0), nullptr);
  EXPECT_EQ(*back->getText(0), u"Dev1/ai0");
}

// Cut anywhere, the data gives the end-of-data warning or no status, never a
// crash or a leak; a status that does come back keeps its code.
TEST(ExternalForm, ShortDataEndsTheReadingSafely) {
  // Taken before the inner block, so every status and buffer made there must be gone when the
  // count is compared.
  const long live = qzpalTesting::liveBlockCount();
  {
    tStatus2 original = describedError();
    std::vector<uint8_t> bytes = written(original);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      tMemoryReader source(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
      int32_t code = 0;
      tSafeObjectReader reader(source, code);
      tStatus2 restored;
      restored.readExternal(reader);
      EXPECT_EQ(code, kWarningEndOfData);
      // The code fills the first four bytes. With a cut of 0 to 3 it is incomplete and the status
      // stays 0; from 4 on it is kept, even though the rest is missing.
      EXPECT_EQ(restored.getCode(), cut >= 4 ? kErrorTimingAttributesDisagree : 0);
    }
  }
  EXPECT_EQ(qzpalTesting::liveBlockCount(), live);
}

TEST(ExternalForm, DamagedDataGivesAnError) {
  // A class name nobody registered.
  tMemoryWriter sink;
  int32_t code = 0;
  tSafeObjectWriter writer(sink, code);
  writer.writeInt32(-1);
  writer.writeText("c");
  writer.writeText("f");
  writer.writeUInt32(1);
  // A 1 here announces a description, so its class name comes next.
  writer.writeInt8(1);
  writer.writeText("nQZMDBG100::tNoSuchDescription");
  tMemoryReader source(sink.bytes);
  tSafeObjectReader reader(source, code);
  tStatus2 restored;
  restored.readExternal(reader);
  EXPECT_EQ(code, kErrorWrongClass);
  EXPECT_EQ(restored.getCode(), 0);  // left as it was

  // A count far beyond the data stops with the data.
  tMemoryWriter huge;
  // The code still holds kErrorWrongClass from the first part. It is reset as the writer is made,
  // because a writer does nothing while an error is set.
  tSafeObjectWriter hugeWriter(huge, code = 0);
  hugeWriter.writeInt32(-1);
  hugeWriter.writeText("c");
  hugeWriter.writeText("f");
  hugeWriter.writeUInt32(1);
  hugeWriter.writeInt8(1);
  hugeWriter.writeText("nQZMDBG100::tStatus2Description");
  hugeWriter.writeUInt32(0xFFFFFFFFu);  // headers
  tMemoryReader hugeSource(huge.bytes);
  tSafeObjectReader hugeReader(hugeSource, code);
  restored.readExternal(hugeReader);
  EXPECT_EQ(code, kWarningEndOfData);
  // Unlike the unknown class above, running out of data still delivers the code that was read.
  EXPECT_EQ(restored.getCode(), -1);
}

TEST(ExternalForm, NothingHappensAfterAnError) {
  tMemoryWriter sink;
  // The error is in the stream's code, not in the status, and the writer must neither write a byte
  // nor replace it.
  int32_t code = -5;
  tSafeObjectWriter writer(sink, code);
  describedError().writeExternal(writer);
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(code, -5);
}

}  // namespace
