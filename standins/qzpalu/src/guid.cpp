/*
 * Parses GUID text into the three integer fields and the eight trailing bytes, collecting all
 * sixteen bytes first so that text failing halfway changes nothing.
 */
#include <qzpal/tSSGUID.h>

#include <qzstatus/statusCodes.h>

namespace nQZPAL100 {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void tSSGUID::_fromString(const char* text, int32_t& code) {
  if (code < 0) return;
  constexpr size_t kLength = 36;
  const size_t length = text ? std::strlen(text) : 0;
  const bool braced = length == kLength + 2 && text[0] == '{' && text[kLength + 1] == '}';
  if (!text || (length != kLength && !braced)) {
    code = kErrorGuidTextInvalid;
    return;
  }
  const char* digits = braced ? text + 1 : text;
  uint8_t bytes[16];
  size_t n = 0;
  for (size_t i = 0; i < kLength; ++i) {
    // The hyphens sit at fixed places, and the groups between them (8, 4, 4, 4 and 12 digits) are
    // even, so a digit pair never spans a hyphen and i + 1 stays below 36.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (digits[i] != '-') return void(code = kErrorGuidTextInvalid);
      continue;
    }
    const int high = hexDigit(digits[i]), low = hexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return void(code = kErrorGuidTextInvalid);
    // The first digit is the high half: "3f" gives 3 << 4 | 15, which is 63.
    bytes[n++] = uint8_t(high << 4 | low);
    ++i;
  }
  // The text's digits read most significant first in each of the three fields.
  data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  std::memcpy(data4, bytes + 8, 8);
}

}  // namespace nQZPAL100
