// Fuzzes the unescaping of JSON string content on its own: any bytes (no
// terminator after them, so a read past the length is caught) into a block of
// exactly length + 1 bytes. What decodes is valid for the writer: escaping it
// and unescaping again gives it back, and a string made of the escaped form
// parses to the same content.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzzCheck.h"
#include "utilities/json.h"

using namespace nQZOXKAI100;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto content = std::make_unique<char[]>(size ? size : 1);
  if (size) std::memcpy(content.get(), data, size);
  auto out = std::make_unique<char[]>(size + 1);
  char* end = unescapeJsonString(content.get(), size, out.get());
  // Always terminated: at the end on success, after what decoded otherwise.
  const size_t decodedLength = std::strlen(out.get());
  FUZZ_CHECK(decodedLength <= size);
  if (!end) return 0;
  FUZZ_CHECK(end == out.get() + decodedLength);

  const std::string decoded(out.get(), decodedLength);
  std::string quoted = "\"";
  quoted.resize(1 + escapedJsonLength(decoded.c_str()));
  FUZZ_CHECK(escapeJsonString(quoted.data() + 1, decoded.c_str()) == quoted.data() + quoted.size());
  quoted += '"';
  JsonToken token;
  FUZZ_CHECK(parseJsonValue(quoted.c_str(), &token) == quoted.c_str() + quoted.size());
  FUZZ_CHECK(token.kind == kJsonTokenString && token.length == quoted.size() - 2);
  auto again = std::make_unique<char[]>(token.length + 1);
  char* againEnd = unescapeJsonString(token.start, token.length, again.get());
  FUZZ_CHECK(againEnd && std::string(again.get(), againEnd) == decoded);
  return 0;
}
