/*
 * Converts between bytes and Base64 text by passing each group through the low 24 bits of a
 * uint32_t, three bytes on one side and four 6-bit values on the other. Neither direction checks
 * the room behind `out`, so the caller must size it first.
 */
#include "utilities/base64.h"

namespace nQZOXKAI100 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextetOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

char* encodeBase64(const uint8_t* data, size_t size, char* out) {
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) *out++ = kAlphabet[(group >> shift) & 0x3F];
  }
  const size_t left = size - i;
  if (left) {
    // The missing bytes count as zero bits. The single byte 0x4D gives the group 0x4D0000, whose
    // top sextets are 19 and 16, hence "TQ==".
    uint32_t group = uint32_t(data[i]) << 16;
    if (left == 2) group |= uint32_t(data[i + 1]) << 8;
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *out++ = '=';
  }
  return out;
}

size_t decodeBase64(const char* text, size_t length, uint8_t* out) {
  size_t written = 0;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < length; ++i) {
    const int sextet = sextetOf(static_cast<unsigned char>(text[i]));
    if (sextet < 0) continue;
    bits = bits << 6 | uint32_t(sextet);
    if (++count == 4) {
      out[written++] = uint8_t(bits >> 16);
      out[written++] = uint8_t(bits >> 8);
      out[written++] = uint8_t(bits);
      bits = 0;
      count = 0;
    }
  }
  // An incomplete last group gives its whole bytes: 2 sextets one byte, 3 two.
  if (count >= 2) out[written++] = uint8_t(bits >> (count == 2 ? 4 : 10));
  // Three sextets hold 18 bits: the line above took bits 10 to 17, this takes 2 to 9.
  if (count == 3) out[written++] = uint8_t(bits >> 2);
  return written;
}

}  // namespace nQZOXKAI100
