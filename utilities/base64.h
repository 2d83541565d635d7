// Base64 with the standard alphabet and '=' padding, written without line
// breaks. The decoder skips every byte outside the alphabet ('=' and line
// breaks included) and drops the bits of an incomplete last group.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQZOXKAI100 {

// The encoded length of `size` bytes, padding included.
constexpr size_t base64EncodedLength(size_t size) { return (size + 2) / 3 * 4; }

// Writes the encoded text (no terminator); returns its end.
char* encodeBase64(const uint8_t* data, size_t size, char* out);

// Decodes `length` bytes of text into `out`, which needs room for
// length * 3 / 4 bytes; returns the number of bytes written.
size_t decodeBase64(const char* text, size_t length, uint8_t* out);

}  // namespace nQZOXKAI100
