// Fuzzes the reader of configuration stores as a storage session reads a
// store's file: the INI sections, then the stored objects' keys (GUIDs,
// parents, dependencies, typed values). Input bytes are taken as UTF-16
// units one byte each, or two bytes each when the first byte is odd. A text
// is either read whole or refused with a syntax error; it is never half read.
#include <cstdint>
#include <string>

#include <qzstatus/statusCodes.h>
#include <qzvyxfu_testing.h>

#include "fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string text;
  if (data[0] & 1) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
  } else {
    for (size_t i = 1; i < size; ++i) text.push_back(char16_t(data[i]));
  }
  nQZMDBG100::tStatus2 status;
  const size_t objects = qzvyxTesting::readStoredObjectsFromText(text, status);
  const int32_t code = status.getCode();
  FUZZ_CHECK(code == 0 || code == kErrorConfigurationSyntax || code == kErrorOutOfMemory);
  size_t sections = 0;
  for (char16_t c : text) sections += c == u'[';
  FUZZ_CHECK(code == 0 ? objects <= sections : objects == 0);
  return 0;
}
