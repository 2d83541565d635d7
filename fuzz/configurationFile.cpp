// Fuzzes the readers of configuration files as an import reads and checks
// them against an empty store: the INI reader and the tab-delimited one
// (the first byte's low bit chooses), then every object's title, name,
// stored keys, channels and task settings. Input bytes are taken as UTF-16
// units one byte each, or two bytes each when the first byte's second bit
// is set. A text is either taken whole or refused with a status; it is never
// half taken and never crashes the reader.
#include <cstdint>
#include <string>

#include <qzstatus/statusCodes.h>
#include <qzvyxfu_testing.h>

#include "fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string text;
  if (data[0] & 2) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
  } else {
    for (size_t i = 1; i < size; ++i) text.push_back(char16_t(data[i]));
  }
  const int32_t code = qzvyxTesting::checkConfigurationText(text, data[0] & 1);
  FUZZ_CHECK(code <= 0);
  FUZZ_CHECK(code != -1);  // a text taken is taken whole
  return 0;
}
