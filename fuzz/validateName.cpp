// Fuzzes the name checks: validation by kind, trimming and the local-host test.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utilities/parse.h"

using namespace nQZOXKAI100;

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
bool isBlank(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t kind = data[0] % 8;  // 6 and 7 are no kinds
  // An odd last byte is dropped: 6 bytes of input give a name of 2 units.
  std::u16string name((size - 1) / 2, u'\0');
  // Copied as bytes because data + 1 need not be aligned for char16_t.
  if (!name.empty()) std::memcpy(name.data(), data + 1, name.size() * 2);

  tStatusRecord status;
  // Out of range for names of up to 77 units, so a call that leaves it unwritten fails the check
  // below.
  int64_t position = 77;
  validateName(name, kind, status, &position);
  check(position >= -1 && position < int64_t(name.size()));
  if (status.code == 0) check(position == -1);
  if (position >= 0) check(status.code == kErrorNameInvalidCharacter);
  if (kind == 6 || kind == 7) check(status.code == (name.empty() ? kErrorNameEmpty : kErrorNameInvalidCharacter));

  tStatus2 reported;
  validateNameReportingPosition(name, kind, reported);
  check(reported.getCode() == status.code);

  tStatusRecord trimmed;
  std::u16string text = name;
  trimWhitespaceW(text, trimmed);
  check(text.empty() || (!isBlank(text.front()) && !isBlank(text.back())));
  // What is left must be one unbroken piece of the name; empty text is found at 0 and passes.
  check(name.find(text) != std::u16string::npos);
  isLocalHost(name, trimmed);
  return 0;
}
