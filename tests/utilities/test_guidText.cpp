/*
 * Checks GUID formatting into a character buffer and into a host string handle. Both must give the
 * same 36 characters, and the buffer form adds a NUL, so it needs 37 bytes. The status is optional
 * for the buffer form.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <qzoxkai_nr_mbcs.h>

#include "boundHostTest.h"
#include "hostbinding/hostGuidText.h"
#include "utilities/guidText.h"

using namespace nQZOXKAI100;

namespace {

// Copies the bytes in memory order. The first three groups of the text then read as little-endian
// integers, so bytes 0, 1, 2, 3 print as 03020100, while the last eight bytes print in order.
tGuid fromBytes(const uint8_t (&bytes)[16]) {
  tGuid guid;
  std::memcpy(&guid, bytes, sizeof guid);
  return guid;
}

TEST(GuidText, FormatsTheStoredBytes) {
  struct Case {
    uint8_t bytes[16];
    const char* text;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "03020100-0504-0706-0809-0a0b0c0d0e0f"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "ffffffff-ffff-ffff-ffff-ffffffffffff"},
      {{}, "00000000-0000-0000-0000-000000000000"},
  };
  for (const auto& c : cases) {
    char buffer[40];
    // The fill makes a write past the 37 bytes visible.
    std::memset(buffer, 'x', sizeof buffer);
    int32_t code = 0;
    guidToText(fromBytes(c.bytes), buffer, &code);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(std::strlen(buffer), kGuidTextLength);
    EXPECT_EQ(buffer[37], 'x');  // the NUL is the last byte written
    EXPECT_EQ(code, 0);
  }
  char buffer[37];
  guidToText(fromBytes(cases[0].bytes), buffer, nullptr);  // no status: a local code
  EXPECT_STREQ(buffer, cases[0].text);
}

TEST(GuidText, NullBuffer) {
  struct Case {
    int32_t before, after;
  };
  // A null buffer is an error that replaces success or a warning, but an earlier error stays.
  const Case cases[] = {{0, kErrorMissingObject}, {5, kErrorMissingObject}, {-1, -1}};
  for (const auto& c : cases) {
    int32_t code = c.before;
    guidToText(tGuid{}, nullptr, &code);
    EXPECT_EQ(code, c.after) << c.before;
  }
  guidToText(tGuid{}, nullptr, nullptr);
}

using GuidHostString = oxkrtTest::BoundHostTest;

TEST_F(GuidHostString, FillsTheGivenHandleInPlace) {
  const uint8_t bytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  LStrHandle handle = oxkrtTest::hostString("old");
  nQZMDBG100::tStatus2 status;
  guidToHostString(fromBytes(bytes), handle, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(oxkrtTest::text(handle), "03020100-0504-0706-0809-0a0b0c0d0e0f");  // 36 bytes, no NUL

  oxkrtTesting::failAllocation(1);
  // The handle already holds text, yet refilling it still allocates and can fail; the test
  // disposes of it afterwards all the same.
  guidToHostString(fromBytes(bytes), handle, status);
  oxkrtTesting::failAllocation(0);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  oxkrtTest::dispose(handle);
}

TEST_F(GuidHostString, ANullHandleIsLeftAloneAndNothingLeaks) {
  nQZMDBG100::tStatus2 status;
  // Unlike the null buffer above, a null handle leaves the status OK.
  guidToHostString(tGuid{}, nullptr, status);
  EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
