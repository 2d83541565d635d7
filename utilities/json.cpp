/*
 * Edits JSON text in place inside a fixed buffer and parses it back without building a tree. The
 * buffer holds the text, its NUL, zero bytes as free space and an end marker in the last byte;
 * copyToJsonBuffer lays this out and must run before the insert functions, which get their room
 * from makeJsonRoom. An insertion returns the position just past what it wrote, or null when it
 * fails. The parse functions likewise return the position past a value, or null, and can describe
 * it in a token.
 */
#include "utilities/json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nQZOXKAI100 {

namespace {

// Deeper nesting than any status text holds is refused rather than followed
// down the stack.
constexpr int kMaxJsonDepth = 256;

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p) {
  while (isJsonSpace(*p)) ++p;
  return p;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hexadecimal digits at p, or -1.
long fourHex(const char* p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The short escape letter of a byte, or 0.
char shortEscape(unsigned char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case 0x08: return 'b';
    case 0x09: return 't';
    case 0x0A: return 'n';
    case 0x0C: return 'f';
    case 0x0D: return 'r';
    default: return 0;
  }
}

bool needsUnicodeEscape(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Decodes the byte or escape at p (before `end`) into up to four bytes.
// Returns their count, or -1 on a bad or unfinished escape.
int decodeJsonUnit(const char*& p, const char* end, char out[4]) {
  if (*p != '\\') {
    out[0] = *p++;
    return 1;
  }
  if (end - p < 2) return -1;
  const char e = p[1];
  const char* simple = std::strchr("\"\\/bfnrt", e);
  if (e && simple) {
    // Runs parallel to the letter list: 'n' is at index 5 in both, and yields a line feed.
    static const char kDecoded[] = "\"\\/\b\f\n\r\t";
    out[0] = kDecoded[simple - "\"\\/bfnrt"];
    p += 2;
    return 1;
  }
  if (e != 'u' || end - p < 6) return -1;
  long first = fourHex(p + 2);
  if (first < 0) return -1;
  p += 6;
  unsigned long cp = static_cast<unsigned long>(first);
  if (cp >= 0xD800 && cp <= 0xDFFF) {
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
    long second = fourHex(p + 2);
    if (second < 0) return -1;
    p += 6;
    cp = 0x10000 + (((cp - 0xD800) & 0xFFFF) << 10) + ((static_cast<unsigned long>(second) - 0xDC00) & 0xFFFF);
  }
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0x200000) return -1;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Whether escaped content decodes to exactly `wanted`.
bool escapedEquals(const char* content, size_t length, const char* wanted) {
  const char* p = content;
  const char* end = content + length;
  while (p < end) {
    char out[4];
    int n = decodeJsonUnit(p, end, out);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
      // A decoded NUL cannot occur in a C string, so it counts as a mismatch. When wanted runs out
      // first, its own NUL differs from the decoded byte and the scan stops there.
      if (out[i] == 0 || *wanted != out[i]) return false;
      ++wanted;
    }
  }
  return *wanted == 0;
}

// --- The writer ---

char* writeEscaped(char* d, const char* text) {
  // No bounds are checked and no NUL is written: the caller reserves escapedJsonLength(text) bytes
  // first.
  for (; *text; ++text) {
    const unsigned char c = static_cast<unsigned char>(*text);
    if (char e = shortEscape(c)) {
      *d++ = '\\';
      *d++ = e;
    } else if (needsUnicodeEscape(c)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      std::memcpy(d, hex, 6);
      d += 6;
    } else {
      *d++ = *text;
    }
  }
  return d;
}

// Inserts `name`:`value` (or the bare value), the value quoted and escaped or
// written as it is.
char* insertMember(char* position, const char* name, const char* value, bool quoted) {
  if (!position || !value) return nullptr;
  // Must equal the bytes written below, as makeJsonRoom shifts the tail by that much: two quotes
  // for a quoted value, two more and a colon for a name. "line" with 7 takes 1 + 4 + 3 = 8 bytes.
  size_t size = quoted ? escapedJsonLength(value) + 2 : std::strlen(value);
  if (name) size += escapedJsonLength(name) + 3;
  char* d = makeJsonRoom(position, size);
  if (!d) return nullptr;
  if (name) {
    *d++ = '"';
    d = writeEscaped(d, name);
    *d++ = '"';
    *d++ = ':';
  }
  if (quoted) {
    *d++ = '"';
    d = writeEscaped(d, value);
    *d++ = '"';
  } else {
    size_t n = std::strlen(value);
    std::memcpy(d, value, n);
    d += n;
  }
  return d;
}

// Retries the insertion after each call of grow, from the position grow returns, since enlarging
// may have moved the buffer. With no callback the first failure is final; with one, a null from it
// ends the attempts.
template <class tInsert>
char* insertGrowing(char* position, tJsonGrowCallback grow, void* context, tInsert insert) {
  while (position) {
    if (char* end = insert(position)) return end;
    if (!grow) return nullptr;
    position = grow(position, context);
  }
  return nullptr;
}

// --- The reader ---

const char* parseValue(const char* p, JsonToken* token, int depth);

// Returns the position after the closing quote, or null. Escapes are checked but not decoded, so
// the token covers the raw content between the quotes. A NUL is below 0x20 and makes an
// unterminated string an error.
const char* parseString(const char* p, JsonToken* token) {
  if (*p != '"') return nullptr;
  const char* q = p + 1;
  while (*q != '"') {
    const unsigned char c = static_cast<unsigned char>(*q);
    if (c < 0x20) return nullptr;
    if (c != '\\') {
      ++q;
      continue;
    }
    const char e = q[1];
    if (e && std::strchr("\"/\\bfnrt", e)) {
      q += 2;
    } else if (e == 'u' && fourHex(q + 2) >= 0) {
      q += 6;
    } else {
      return nullptr;
    }
  }
  if (token) *token = {kJsonTokenString, p + 1, static_cast<uint32_t>(q - (p + 1)), false};
  return q + 1;
}

const char* parseNumber(const char* p, JsonToken* token) {
  if (*p != '-' && !isDigit(*p)) return nullptr;
  const char* q = p;
  if (*q == '-') ++q;
  while (isDigit(*q)) ++q;
  bool fraction = false;
  if (*q == '.') {
    fraction = true;
    ++q;
    while (isDigit(*q)) ++q;
  }
  if (*q == 'e' || *q == 'E') {
    // An exponent sets the flag too, so 1e3 is later read as a double and not cut to 1.
    fraction = true;
    ++q;
    if (*q != '+' && *q != '-' && !isDigit(*q)) return nullptr;
    ++q;
    while (isDigit(*q)) ++q;
  }
  if (token) *token = {kJsonTokenNumber, p, static_cast<uint32_t>(q - p), fraction};
  return q;
}

// An object ('{', members, '}') or an array ('[', values, ']').
const char* parseContainer(const char* p, JsonToken* token, int depth) {
  const bool object = *p == '{';
  if (!object && *p != '[') return nullptr;
  // The outermost container is at depth 0 and its values at depth 1, so 256 nested levels pass and
  // the next is refused.
  if (depth >= kMaxJsonDepth) return nullptr;
  const char close = object ? '}' : ']';
  const char* q = skipSpace(p + 1);
  if (*q != close) {
    for (;;) {
      if (object) {
        q = parseString(q, nullptr);
        if (!q) return nullptr;
        q = skipSpace(q);
        if (*q != ':') return nullptr;
        q = skipSpace(q + 1);
      }
      q = parseValue(q, nullptr, depth + 1);
      if (!q) return nullptr;
      q = skipSpace(q);
      if (*q == close) break;
      if (*q != ',') return nullptr;
      q = skipSpace(q + 1);
      if (*q == close) return nullptr;  // a trailing comma
    }
  }
  if (token) *token = {object ? kJsonTokenObject : kJsonTokenArray, p, static_cast<uint32_t>(q + 1 - p), false};
  return q + 1;
}

const char* parseWord(const char* p, JsonToken* token) {
  struct Word {
    const char* text;
    uint32_t kind;
    bool value;
  };
  static const Word kWords[] = {{"true", kJsonTokenBoolean, true},
                                {"false", kJsonTokenBoolean, false},
                                {"null", kJsonTokenNull, false}};
  for (const Word& w : kWords) {
    const size_t n = std::strlen(w.text);
    if (std::strncmp(p, w.text, n) != 0) continue;
    if (token) {
      // A Boolean's value is told by start alone: the text position for true, null for false.
      const char* start = w.kind == kJsonTokenBoolean && w.value ? p : nullptr;
      *token = {w.kind, start, static_cast<uint32_t>(n), false};
    }
    return p + n;
  }
  return nullptr;
}

// The kinds can be tried in turn because they begin with different characters and a failed attempt
// leaves the token untouched. Blanks ahead of the value must be skipped beforehand. If nothing
// matches, the token is reset.
const char* parseValue(const char* p, JsonToken* token, int depth) {
  if (!p) return nullptr;
  const char* end = parseString(p, token);
  if (!end) end = parseNumber(p, token);
  if (!end) end = parseContainer(p, token, depth);
  if (!end) end = parseWord(p, token);
  if (!end && token) *token = JsonToken();
  return end;
}

}  // namespace

// For "{}" in 8 bytes the text takes 0 and 1, zeros 2 to 6 and the marker 7. A null text keeps
// what the buffer already holds and lays out the rest anew. Returns the last character, so that an
// insertion there lands before a container's closing bracket; an empty text gives the buffer's
// start.
char* copyToJsonBuffer(char* buffer, size_t capacity, const char* text) {
  if (!buffer) return nullptr;
  const size_t length = text ? std::strlen(text) : strnlen(buffer, capacity);
  if (length + 1 >= capacity) return nullptr;
  if (text) std::memmove(buffer, text, length);
  // Zeroing the whole gap also wipes an end marker left from a smaller capacity, which
  // makeJsonRoom would otherwise take for the end of the buffer.
  std::memset(buffer + length, 0, capacity - length - 1);
  buffer[capacity - 1] = kJsonEndMarker;
  return length ? buffer + length - 1 : buffer;
}

bool isEmptyJsonContainer(const char* position) {
  if (!position) return false;
  switch (*position) {
    case '{': return *skipSpace(position + 1) == '}';
    case '[': return *skipSpace(position + 1) == ']';
    case '}':
    case ']': {
      const char open = *position == '}' ? '{' : '[';
      const char* p = position - 1;
      while (isJsonSpace(*p)) --p;
      return *p == open;
    }
    default: return false;
  }
}

// Opens a gap of count bytes, plus a comma where a neighbour needs one, and returns where to
// write. At an opening bracket the gap comes right behind it and the comma follows the new text;
// elsewhere the gap comes before position and the comma leads. At the brace of {"a":1}, 5 bytes
// for "b":2 shift the brace by 6.
char* makeJsonRoom(char* position, size_t count) {
  if (!position) return nullptr;
  const bool front = *position == '{' || *position == '[';
  char* place = front ? position + 1 : position;
  const bool comma = *place != 0 && !isEmptyJsonContainer(position);
  const size_t needed = count + (comma ? 1 : 0);

  char* terminator = place + std::strlen(place);
  // Free space is the run of zeros up to the marker. Too little of it returns null before anything
  // moves, so a caller can enlarge the buffer and try again.
  char* marker = terminator + 1;
  while (*marker == 0) ++marker;
  if (*marker != kJsonEndMarker) return nullptr;  // not a buffer this writer made
  if (static_cast<size_t>(marker - terminator - 1) < needed) return nullptr;

  // The + 1 carries the NUL along; the bytes from there to the marker are still zero, which the
  // next call relies on.
  std::memmove(place + needed, place, static_cast<size_t>(terminator - place) + 1);
  if (!comma) return place;
  if (front) {
    place[needed - 1] = ',';
    return place;
  }
  place[0] = ',';
  return place + 1;
}

// Must agree with writeEscaped byte for byte: a letter counts 1, a quote or line feed 2, byte 0x01
// 6. Enclosing quotes and a NUL are not counted.
size_t escapedJsonLength(const char* text) {
  size_t n = 0;
  for (; text && *text; ++text) {
    const unsigned char c = static_cast<unsigned char>(*text);
    n += shortEscape(c) ? 2 : needsUnicodeEscape(c) ? 6 : 1;
  }
  return n;
}

char* escapeJsonString(char* destination, const char* text) {
  if (!destination || !text) return destination;
  return writeEscaped(destination, text);
}

char* insertJsonString(char* position, const char* name, const char* value) {
  return insertMember(position, name, value, true);
}

char* insertJsonInt(char* position, const char* name, int32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%i", value);
  return insertMember(position, name, text, false);
}

char* insertJsonUint(char* position, const char* name, uint32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%u", value);
  return insertMember(position, name, text, false);
}

// The returned position is behind the closing brace, so one step back is where members of the new
// object go.
char* insertJsonObject(char* position, const char* name) { return insertMember(position, name, "{}", false); }

char* insertJsonLine(char* position, int32_t line) { return insertJsonInt(position, "line", line); }

char* insertJsonStringGrowing(char* position, const char* name, const char* value, tJsonGrowCallback grow,
                              void* context) {
  return insertGrowing(position, grow, context, [&](char* p) { return insertJsonString(p, name, value); });
}

char* insertJsonIntGrowing(char* position, const char* name, int32_t value, tJsonGrowCallback grow,
                           void* context) {
  return insertGrowing(position, grow, context, [&](char* p) { return insertJsonInt(p, name, value); });
}

char* insertJsonUintGrowing(char* position, const char* name, uint32_t value, tJsonGrowCallback grow,
                            void* context) {
  return insertGrowing(position, grow, context, [&](char* p) { return insertJsonUint(p, name, value); });
}

char* insertJsonObjectGrowing(char* position, const char* name, tJsonGrowCallback grow, void* context) {
  return insertGrowing(position, grow, context, [&](char* p) { return insertJsonObject(p, name); });
}

const char* parseJsonValue(const char* position, JsonToken* token) { return parseValue(position, token, 0); }

const char* findJsonContainerEnd(const char* position) {
  if (!position || (*position != '{' && *position != '[')) return nullptr;
  const char* end = parseValue(position, nullptr, 0);
  return end ? end - 1 : nullptr;
}

// Returns the start of the value, not yet checked, of the first member with that name; later
// duplicates are not reached. Values passed over are parsed in full, so malformed text ahead of
// the wanted member gives null, as does an empty object.
const char* findJsonMember(const char* text, const char* name) {
  if (!text || !name) return nullptr;
  const char* p = skipSpace(text);
  if (*p != '{') return nullptr;
  p = skipSpace(p + 1);
  for (;;) {
    JsonToken member;
    p = parseString(p, &member);
    if (!p) return nullptr;
    const bool wanted = escapedEquals(member.start, member.length, name);
    p = skipSpace(p);
    if (*p != ':') return nullptr;
    p = skipSpace(p + 1);
    if (wanted) return p;
    p = parseValue(p, nullptr, 1);
    if (!p) return nullptr;
    p = skipSpace(p);
    if (*p != ',') return nullptr;
    p = skipSpace(p + 1);
    if (*p == '}') return nullptr;
  }
}

char* unescapeJsonString(const char* content, size_t length, char* destination) {
  if (!destination) return nullptr;
  char* d = destination;
  const char* p = content;
  const char* end = content ? content + length : content;
  while (p < end) {
    char out[4];
    const int n = decodeJsonUnit(p, end, out);
    if (n < 0) {
      *d = 0;
      return nullptr;
    }
    for (int i = 0; i < n; ++i) {
      if (out[i] == 0) {
        *d = 0;
        return nullptr;
      }
      *d++ = out[i];
    }
  }
  *d = 0;
  return d;
}

namespace {

// An integer token as "%i" reads it, in place and of any length: the sign,
// then octal digits after a leading 0, else decimal ones, up to the first
// digit that is not of the base. False when no digit is read or the value is
// outside INT32_MIN..UINT32_MAX.
bool readJsonInteger(const char* text, size_t length, int64_t& value) {
  const char* p = text;
  const char* end = text + length;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // A lone 0 counts as octal with the same result. 010 gives 8; 08 stops at the 8 and gives 0.
  const unsigned base = (p < end && *p == '0') ? 8 : 10;
  constexpr uint64_t kLimit = uint64_t(UINT32_MAX) + 1;  // beyond every value that is kept
  uint64_t magnitude = 0;
  const char* digits = p;
  for (; p < end && *p >= '0' && *p < char('0' + base); ++p) {
    magnitude = magnitude * base + unsigned(*p - '0');
    if (magnitude > kLimit) magnitude = kLimit + 1;  // stays out of range however many digits follow
  }
  if (p == digits) return false;
  // The limits differ by sign: -2147483648 passes and -2147483649 does not, while 4294967295 is
  // the largest positive value.
  if (negative ? magnitude > uint64_t(1) << 31 : magnitude > UINT32_MAX) return false;
  value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return true;
}

}  // namespace

// Returns 0 for missing, malformed or out-of-range input, so a caller cannot tell those from a
// stored 0.
uint32_t readJsonU32(const char* position) {
  if (!position) return 0;
  JsonToken token;
  if (!parseJsonValue(skipSpace(position), &token) || token.kind != kJsonTokenNumber) return 0;
  if (!token.hasFractionOrExponent) {
    int64_t value = 0;
    // Negative values wrap: -1 gives 4294967295.
    return readJsonInteger(token.start, token.length, value) ? static_cast<uint32_t>(value) : 0;
  }
  // The C run-time reads the decimal separator of the process locale: where
  // that is a comma, a copy of the number with its point made a comma, else
  // the number where it stands (its token ends where strtod stops).
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  char text[64];
  const char* number = token.start;
  if (std::strchr(probe, ',')) {
    if (token.length >= sizeof text) return 0;
    std::memcpy(text, token.start, token.length);
    text[token.length] = 0;
    if (char* point = std::strchr(text, '.')) *point = ',';
    number = text;
  }
  char* end = nullptr;
  // Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0.
  const double value = std::trunc(std::strtod(number, &end));
  if (end == number || !std::isfinite(value) || value < INT32_MIN || value > static_cast<double>(UINT32_MAX)) return 0;
  // Goes through int64_t because converting a negative double straight to an unsigned type is
  // undefined; -2.0 gives 4294967294.
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

}  // namespace nQZOXKAI100
