/*
 * Checks that values written to a byte array come out big-endian and read back unchanged, and what
 * happens when the data or the memory runs out. Writers and readers take the caller's status code
 * by reference, and it carries over from call to call: an error already in it stops the work,
 * while a warning lets it go on. The allocation test arms a failure with failAllocation(1) and
 * ends with failAllocation(0).
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "qzpalu_testing.h"
#include "utilities/byteStream.h"

using namespace nQZWQSL100;

namespace {

std::vector<uint8_t> bytesOf(const tByteArray& a) { return {a.data(), a.data() + a.size()}; }

tWideString wide(const char16_t* text) { return text; }

TEST(ByteStreamWriter, WritesEveryKindBigEndian) {
  struct Case {
    const char* what;
    // One row's lambda captures someBytes by reference, so that array has to be filled before the
    // loop runs and outlive it.
    std::function<void(iDataWriter&, int32_t&)> write;
    std::vector<uint8_t> bytes;
  };
  tByteArray someBytes;
  someBytes.push_back(0xAB);
  someBytes.push_back(0x01);
  // A wide string and a byte array start with a 32-bit count, which for the string counts code
  // units and not bytes: u"AB" gives 0, 0, 0, 2 and then four bytes.
  const Case cases[] = {
      {"i8", [](iDataWriter& w, int32_t& c) { w.writeInt8(int8_t(-2), c); }, {0xFE}},
      {"u8", [](iDataWriter& w, int32_t& c) { w.writeInt8(uint8_t(0x81), c); }, {0x81}},
      {"i16", [](iDataWriter& w, int32_t& c) { w.writeInt16(int16_t(-2), c); }, {0xFF, 0xFE}},
      {"u16", [](iDataWriter& w, int32_t& c) { w.writeInt16(uint16_t(0x1234), c); }, {0x12, 0x34}},
      {"i32", [](iDataWriter& w, int32_t& c) { w.writeInt32(int32_t(258), c); }, {0, 0, 1, 2}},
      {"u32", [](iDataWriter& w, int32_t& c) { w.writeInt32(uint32_t(0xDEADBEEF), c); }, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"i64", [](iDataWriter& w, int32_t& c) { w.writeInt64(int64_t(-1), c); }, std::vector<uint8_t>(8, 0xFF)},
      {"u64", [](iDataWriter& w, int32_t& c) { w.writeInt64(uint64_t(0x0102030405060708), c); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"f32", [](iDataWriter& w, int32_t& c) { w.writeFloat32(1.0f, c); }, {0x3F, 0x80, 0, 0}},
      {"f64", [](iDataWriter& w, int32_t& c) { w.writeFloat64(1.0, c); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"wide", [](iDataWriter& w, int32_t& c) { w.writeWideString(wide(u"AB"), c); }, {0, 0, 0, 2, 0, 0x41, 0, 0x42}},
      {"empty wide", [](iDataWriter& w, int32_t& c) { w.writeWideString(tWideString(), c); }, {0, 0, 0, 0}},
      {"bytes", [&](iDataWriter& w, int32_t& c) { w.writeByteArray(someBytes, c); }, {0, 0, 0, 2, 0xAB, 0x01}},
  };
  for (const auto& c : cases) {
    tByteArray out;
    tVirtualDataWriter writer(out);
    int32_t code = 0;
    c.write(writer, code);
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_EQ(bytesOf(out), c.bytes) << c.what;
  }
}

TEST(ByteStream, RoundTripsEveryKind) {
  tByteArray out;
  // Reserving must leave the size at 0, because the reader below starts at the first byte and
  // expects the -5 there.
  ASSERT_TRUE(reserveByteArray(out));
  EXPECT_EQ(out.capacity(), 1024u);
  tVirtualDataWriter w(out);
  int32_t code = 0;
  w.writeInt8(int8_t(-5), code);
  w.writeInt16(uint16_t(65535), code);
  w.writeInt32(int32_t(-70000), code);
  w.writeInt64(uint64_t(1) << 63, code);
  w.writeFloat32(-0.375f, code);
  w.writeFloat64(6.02214076e23, code);
  w.writeWideString(wide(u"\u00e9\U0001F600"), code);
  ASSERT_EQ(code, 0);

  // The bytes hold no type tags, so the reads must repeat the order and widths of the writes.
  tVirtualDataReader r(out.data(), uint32_t(out.size()));
  EXPECT_EQ(r.readInt8(code), -5);
  EXPECT_EQ(r.readUInt16(code), 65535);
  EXPECT_EQ(r.readInt32(code), -70000);
  EXPECT_EQ(r.readUInt64(code), uint64_t(1) << 63);
  EXPECT_EQ(r.readFloat32(code), -0.375f);
  EXPECT_EQ(r.readFloat64(code), 6.02214076e23);
  tWideString s = r.readWideString(code);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s, u"\u00e9\U0001F600");
  EXPECT_EQ(code, 0);
  // The numbers take 1 + 2 + 4 + 8 + 4 + 8 = 27 bytes, the string's count 4 and its three units 6,
  // so both sides are 37.
  EXPECT_EQ(r.position(), out.size());
}

TEST(ByteStreamReader, EndOfDataGivesTheWarningAndZeroes) {
  const uint8_t two[] = {0x12, 0x34};
  tVirtualDataReader r(two, 2);
  int32_t code = 0;
  EXPECT_EQ(r.readUInt32(code), 0x12340000u);  // the bytes that were there, the rest 0
  EXPECT_EQ(code, kWarningEndOfData);
  EXPECT_EQ(r.readUInt8(code), 0u);
  EXPECT_EQ(r.readByteArray(code).size(), 0u);
  EXPECT_EQ(code, kWarningEndOfData);

  tVirtualDataReader none(nullptr, 0);
  // A warning stays in the code, so without this reset the check below would pass on the old one.
  code = 0;
  EXPECT_EQ(none.readInt16(code), 0);
  EXPECT_EQ(code, kWarningEndOfData);
}

TEST(ByteStreamReader, CountBeyondTheDataGivesWhatTheDataHolds) {
  // The count announces 5 bytes (or 0xFFFFFFFF) and 2 remain: the reader returns
  // the 2, with the warning, and reserves no more than that.
  const uint8_t five[] = {0, 0, 0, 5, 0xAA, 0xBB};
  // Reserving for this count would ask for about 4 GiB. Both arrays are 6 bytes long, which the
  // loop's fixed size relies on.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB};
  for (const uint8_t* data : {five, huge}) {
    tVirtualDataReader r(data, 6);
    int32_t code = 0;
    tByteArray got = r.readByteArray(code);
    EXPECT_EQ(code, kWarningEndOfData);
    EXPECT_EQ(bytesOf(got), (std::vector<uint8_t>{0xAA, 0xBB}));
  }
  // A wide string whose data ends inside a code unit keeps that unit's first byte.
  const uint8_t odd[] = {0, 0, 0, 2, 0x00, 0x41, 0x42};
  // Seven bytes: four of count, two for 'A', and 0x42 alone, which becomes the high byte of a unit
  // whose low byte is 0, hence 0x4200.
  tVirtualDataReader r(odd, 7);
  int32_t code = 0;
  tWideString w = r.readWideString(code);
  EXPECT_EQ(code, kWarningEndOfData);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], u'A');
  EXPECT_EQ(w[1], 0x4200);
}

TEST(ByteStream, CallerCodeRules) {
  const uint8_t data[] = {1, 2, 3, 4};
  struct Case {
    int32_t before, after;
    uint32_t value;
  };
  const Case cases[] = {
      {-7, -7, 0},              // an error: nothing is read
      {5, 5, 0x01020304},       // a warning stays, the read goes on
      {kWarningEndOfData, kWarningEndOfData, 0x01020304},
  };
  for (const auto& c : cases) {
    tVirtualDataReader r(data, 4);
    int32_t code = c.before;
    EXPECT_EQ(r.readUInt32(code), c.value) << c.before;
    EXPECT_EQ(code, c.after);
    // In the warning rows the four bytes are used up, so this read meets the end of the data; the
    // 5 must still not turn into kWarningEndOfData.
    EXPECT_EQ(r.readUInt8(code), 0u);
    EXPECT_EQ(code, c.after);  // a warning never replaces a warning or an error
  }
  tByteArray out;
  tVirtualDataWriter w(out);
  // The writer follows the same rule: with an error already in the code it appends nothing, not
  // even the string's count.
  int32_t code = -1;
  w.writeInt32(int32_t(1), code);
  w.writeWideString(wide(u"x"), code);
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(code, -1);
}

TEST(ByteStream, AllocationFailures) {
  tByteArray out;
  tVirtualDataWriter w(out);
  int32_t code = 0;
  // The array has no storage yet, so the first write has to allocate and meets the armed failure.
  qzpalTesting::failAllocation(1);
  w.writeInt32(int32_t(7), code);
  EXPECT_EQ(code, kErrorOutOfMemory);
  EXPECT_TRUE(out.allocationFailed());

  const uint8_t data[] = {0, 0, 0, 3, 'a', 'b', 'c'};
  tVirtualDataReader r(data, 7);
  code = 200;  // a warning is replaced by the error
  qzpalTesting::failAllocation(1);
  EXPECT_EQ(r.readByteArray(code).size(), 0u);
  EXPECT_EQ(code, kErrorOutOfMemory);
  qzpalTesting::failAllocation(0);
}

}  // namespace
