// Fuzzes the JSON reader over text that ends where the input ends: the value
// parser, the container end, member lookup and the number reader, with the
// content of every string the parser accepts unescaped into a block of
// exactly the documented size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzzCheck.h"
#include "utilities/json.h"

using namespace nQZOXKAI100;

namespace {


bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The content of an accepted string decodes into length + 1 bytes, and what
// it decodes to escapes and decodes back to itself.
void unescapeAccepted(const JsonToken& token) {
  auto out = std::make_unique<char[]>(token.length + 1);
  char* end = unescapeJsonString(token.start, token.length, out.get());
  FUZZ_CHECK(!end || (end >= out.get() && end <= out.get() + token.length && *end == 0));
  if (!end) return;
  const std::string decoded(out.get(), end);
  std::string escaped(escapedJsonLength(decoded.c_str()), '\0');
  FUZZ_CHECK(escapeJsonString(escaped.data(), decoded.c_str()) == escaped.data() + escaped.size());
  auto again = std::make_unique<char[]>(escaped.size() + 1);
  char* againEnd = unescapeJsonString(escaped.data(), escaped.size(), again.get());
  FUZZ_CHECK(againEnd && std::string(again.get(), againEnd) == decoded);
}

// Parses the value at `p`, checks what the parser says of it, and follows
// into its members and elements.
const char* parseAndCheck(const char* p, const char* textEnd, int depth) {
  JsonToken token;
  const char* end = parseJsonValue(p, &token);
  if (!end) {
    FUZZ_CHECK(token.kind == kJsonTokenError);
    return nullptr;
  }
  FUZZ_CHECK(end > p && end <= textEnd);
  FUZZ_CHECK(parseJsonValue(p, nullptr) == end);
  switch (token.kind) {
    case kJsonTokenString:
      FUZZ_CHECK(token.start == p + 1 && token.start + token.length + 1 == end && *(end - 1) == '"');
      unescapeAccepted(token);
      break;
    case kJsonTokenNumber:
      FUZZ_CHECK(token.start == p && token.start + token.length == end);
      readJsonU32(p);
      break;
    case kJsonTokenObject:
    case kJsonTokenArray:
      FUZZ_CHECK(token.start == p && token.start + token.length == end);
      FUZZ_CHECK(findJsonContainerEnd(p) == end - 1);
      break;
    case kJsonTokenBoolean:
    case kJsonTokenNull:
      FUZZ_CHECK(token.length == size_t(end - p));
      break;
    default: FUZZ_CHECK(false);
  }
  if (token.kind != kJsonTokenObject && token.kind != kJsonTokenArray) return end;
  if (depth > 8) return end;  // the parser has checked the depths below
  // Each member: its name is found, at its first occurrence, at or before the
  // value that follows it.
  const bool object = token.kind == kJsonTokenObject;
  const char* q = p + 1;
  for (;;) {
    while (isSpace(*q)) ++q;
    if (*q == '}' || *q == ']') break;
    if (object) {
      JsonToken name;
      const char* afterName = parseJsonValue(q, &name);
      FUZZ_CHECK(afterName && name.kind == kJsonTokenString);
      auto decoded = std::make_unique<char[]>(name.length + 1);
      const bool plain = unescapeJsonString(name.start, name.length, decoded.get()) != nullptr;
      q = afterName;
      while (isSpace(*q)) ++q;
      FUZZ_CHECK(*q == ':');
      ++q;
      while (isSpace(*q)) ++q;
      if (plain) {
        const char* found = findJsonMember(p, decoded.get());
        FUZZ_CHECK(found && found <= q);
      }
    }
    q = parseAndCheck(q, end, depth + 1);
    FUZZ_CHECK(q != nullptr);
    while (isSpace(*q)) ++q;
    if (*q == ',') ++q;
  }
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text in a block of exactly its size and terminator.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const char* begin = text.data();
  const char* end = begin + std::strlen(begin);

  parseAndCheck(begin, end, 0);
  const char* close = findJsonContainerEnd(begin);
  FUZZ_CHECK(!close || (close >= begin && close < end));
  readJsonU32(begin);

  // A member name from the input's last line, looked up in what comes before.
  if (const char* newline = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)))) {
    std::string before(begin, newline);
    std::vector<char> name(newline + 1, end + 1);
    const char* found = findJsonMember(before.c_str(), name.data());
    FUZZ_CHECK(!found || (found > before.c_str() && found <= before.c_str() + before.size()));
  }
  return 0;
}
