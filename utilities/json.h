// A small JSON library that works in the caller's buffer: a writer that
// inserts members into JSON text in place, and a reader that validates
// values, finds members of an object and converts strings and numbers.
// Neither builds a tree or allocates; the writer grows a buffer only through
// a callback its caller supplies.
//
// A JSON text buffer holds NUL-terminated text at its start, zero bytes after
// the terminator and the end marker 'J' in its last byte; the bytes strictly
// between the terminator and the marker are the free space. Whitespace is
// space, tab, line feed and carriage return.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQZOXKAI100 {

inline constexpr char kJsonEndMarker = 'J';

// Copies `text` (or, when null, keeps the buffer's own text) into the buffer
// and re-establishes the zero fill and the end marker. Requires
// length + 1 < capacity. Returns the position of the text's last character
// (for "{}" the '}', where members are inserted), or null.
char* copyToJsonBuffer(char* buffer, size_t capacity, const char* text);

// Whether the container whose bracket is at `position` is empty: at an opening
// bracket the next non-whitespace byte closes it, at a closing bracket the
// previous one opens it.
bool isEmptyJsonContainer(const char* position);

// Opens room for `count` bytes at `position`: just inside an opening bracket
// (the front of the container) or at the position itself (normally a closing
// bracket: the back), with a separating comma where one is needed. Returns
// where the caller writes the bytes, or null with nothing changed when the
// free space is too small.
char* makeJsonRoom(char* position, size_t count);

// The text's length once escaped, and the escaping itself (no terminator is
// written; returns the end of what was written).
size_t escapedJsonLength(const char* text);
char* escapeJsonString(char* destination, const char* text);

// Insert a member (or, without a name, a bare value) at `position` as
// makeJsonRoom places it. Each returns the position after the inserted text,
// or null when there is no room (or `position` is null). insertJsonObject
// inserts an empty object: its members go in at the returned position minus one.
char* insertJsonString(char* position, const char* name, const char* value);
char* insertJsonInt(char* position, const char* name, int32_t value);
char* insertJsonUint(char* position, const char* name, uint32_t value);
char* insertJsonObject(char* position, const char* name);
char* insertJsonLine(char* position, int32_t line);

// Enlarges the buffer that holds `position` and returns the same position in
// the enlarged buffer, or null to give up.
typedef char* (*tJsonGrowCallback)(char* position, void* context);

// The inserts above, growing the buffer through `grow` until they fit.
char* insertJsonStringGrowing(char* position, const char* name, const char* value, tJsonGrowCallback grow,
                              void* context);
char* insertJsonIntGrowing(char* position, const char* name, int32_t value, tJsonGrowCallback grow,
                           void* context);
char* insertJsonUintGrowing(char* position, const char* name, uint32_t value, tJsonGrowCallback grow,
                            void* context);
char* insertJsonObjectGrowing(char* position, const char* name, tJsonGrowCallback grow, void* context);

enum : uint32_t {
  kJsonTokenError = 0,
  kJsonTokenNull = 1,
  kJsonTokenBoolean = 2,
  kJsonTokenNumber = 3,
  kJsonTokenString = 4,
  kJsonTokenArray = 5,
  kJsonTokenObject = 6,
};

// The reader's description of one value. For a string, `start` is the byte
// after the opening quote and `length` that of the escaped content; for a
// number its text; for a Boolean `start` holds the value (non-null: true).
struct JsonToken {
  uint32_t kind = kJsonTokenError;
  const char* start = nullptr;
  uint32_t length = 0;
  bool hasFractionOrExponent = false;

  bool booleanValue() const { return start != nullptr; }
};

// Parses the value at `position` (no whitespace is skipped before it).
// Returns the position after it, or null when it is not well-formed.
const char* parseJsonValue(const char* position, JsonToken* token);

// The position of the bracket that closes the container at `position`, which
// must be '{' or '['; null when the container is not well-formed.
const char* findJsonContainerEnd(const char* position);
inline char* findJsonContainerEnd(char* position) {
  const char* end = findJsonContainerEnd(static_cast<const char*>(position));
  return end ? position + (end - position) : nullptr;
}

// The position of the value of the object's own member `name` (escapes in the
// member names decoded; case matters), or null.
const char* findJsonMember(const char* text, const char* name);

// Decodes `length` bytes of escaped string content into `destination` (room
// for length + 1 bytes suffices), always terminated. Returns the position of
// the terminator, or null on a bad escape, a trailing backslash or a decoded
// zero byte (the copy stops there).
char* unescapeJsonString(const char* content, size_t length, char* destination);

// The number at `position` (after whitespace) as a u32: an integer as the C
// format "%i" reads it (a leading 0 means octal, a negative value wraps),
// a fraction or exponent truncated toward zero. 0 for anything else.
uint32_t readJsonU32(const char* position);

}  // namespace nQZOXKAI100
