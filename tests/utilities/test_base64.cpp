/*
 * Checks Base64 encoding and decoding through two helpers that size the buffers and test the
 * returned end or count, so the table rows exercise those results too. The first table runs both
 * ways on padded text; the second only decodes, with stray bytes, missing padding or a leftover
 * sextet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utilities/base64.h"

using namespace nQZOXKAI100;

namespace {

std::string encode(const std::string& bytes) {
  std::string out(base64EncodedLength(bytes.size()), '?');
  char* end = encodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
  EXPECT_EQ(end, out.data() + out.size());
  return out;
}

std::string decode(const std::string& text) {
  // Four characters carry three bytes, so size * 3 / 4 bounds the output: "TWE" gives 9 / 4 = 2,
  // the length of "Ma". The extra byte keeps the vector from being empty for empty text.
  std::vector<uint8_t> out(text.size() * 3 / 4 + 1, 0xEE);
  size_t n = decodeBase64(text.data(), text.size(), out.data());
  EXPECT_LE(n, text.size() * 3 / 4);
  return std::string(out.begin(), out.begin() + n);
}

// The test vectors of the standard, and the bytes 4D 61 6E.
TEST(Base64, StandardVectorsBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"Man", "TWFu"},
      {"Ma", "TWE="},    {"M", "TQ=="},         {std::string("\xfb\xff\x00", 3), "+/8A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encode(bytes), text);
    EXPECT_EQ(decode(text), bytes) << text;
  }
}

TEST(Base64, DecodingSkipsBytesOutsideTheAlphabet) {
  const std::pair<std::string, std::string> cases[] = {
      {"TW Fu", "Man"},
      {"TWFu\n", "Man"},
      {"T\r\nW=F*u", "Man"},
      {"TWE", "Ma"},    // no padding
      {"TQ", "M"},
      {"TWFuT", "Man"},  // a lone last sextet is dropped
      {"====", ""},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(decode(text), bytes) << text;
}

}  // namespace
