// Fuzzes base64 decoding into a block of exactly the documented size
// (length * 3 / 4 bytes), and checks it against encoding: every text decodes
// as its alphabet characters alone do, and bytes encode and decode back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzzCheck.h"
#include "utilities/base64.h"

using namespace nQZOXKAI100;

namespace {
bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = std::make_unique<char[]>(size ? size : 1);
  if (size) std::memcpy(text.get(), data, size);
  const size_t room = size * 3 / 4;
  auto out = std::make_unique<uint8_t[]>(room ? room : 1);
  const size_t written = decodeBase64(text.get(), size, out.get());
  FUZZ_CHECK(written <= room);

  std::string alphabetOnly;
  for (size_t i = 0; i < size; ++i)
    if (inAlphabet(text[i])) alphabetOnly.push_back(text[i]);
  const size_t sextets = alphabetOnly.size();
  FUZZ_CHECK(written == sextets / 4 * 3 + (sextets % 4 == 3 ? 2 : sextets % 4 == 2 ? 1 : 0));
  auto again = std::make_unique<uint8_t[]>(sextets * 3 / 4 + 1);
  FUZZ_CHECK(decodeBase64(alphabetOnly.data(), sextets, again.get()) == written);
  FUZZ_CHECK(std::memcmp(again.get(), out.get(), written) == 0);

  // The input's bytes as data: encoded in exactly the stated length, and back.
  const size_t encodedLength = base64EncodedLength(size);
  auto encoded = std::make_unique<char[]>(encodedLength ? encodedLength : 1);
  FUZZ_CHECK(encodeBase64(data, size, encoded.get()) == encoded.get() + encodedLength);
  auto back = std::make_unique<uint8_t[]>(encodedLength * 3 / 4 + 1);
  FUZZ_CHECK(decodeBase64(encoded.get(), encodedLength, back.get()) == size);
  FUZZ_CHECK(size == 0 || std::memcmp(back.get(), data, size) == 0);
  return 0;
}
