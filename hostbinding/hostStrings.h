// Host string handles and the library's strings.
//
// A host string handle is a relocatable handle to an i32 byte count followed
// by the bytes: multibyte text in the system code page, with no terminator of
// its own. A null handle, a handle whose block is null and a count of 0 all
// read as the empty string; text the host wrote may end in one NUL byte, which
// reading drops. A negative count is not a string: reading it gives kErrorOutOfMemory.
//
// The handle primitives return the host memory manager's result (0 success,
// 2 when a new handle was not made, 1 for a negative size or count) and raise
// nothing. Every conversion comes in two forms: the core form reports into a
// C status record and does nothing while the record holds an error (a warning
// lets it run); the bridged form takes a Status and runs the core inside one
// status bridge. Counts handed to the host are i32: text longer than 2^31 - 1
// bytes cannot be written (kErrorOutOfMemory), and every non-zero host result becomes
// kErrorOutOfMemory at the conversion that called the primitive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <oxkrt/hostTypes.h>
#include <qzstatus/statusCodes.h>
#include <qzstatus/statusSources.h>

#include "utilities/caseInsensitive.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// The source files the conversions' statuses name.
inline constexpr const char* kConvertSource = nStatusSource::kConvert;
inline constexpr const char* kInternalUtilsSource = nStatusSource::kInternalUtils;

// The largest count the host takes.
inline constexpr uint64_t kMaxHostCount = 0x7FFFFFFF;

// A host string-array handle: an i32 element count, four bytes of alignment,
// then one host string handle per element from byte 8.
struct tHostStringArray {
  int32_t count;
  int32_t alignment;
  LStrHandle strings[1];
};
using tHostStringArrayHandle = tHostStringArray**;
static_assert(offsetof(tHostStringArray, strings) == 8, "string slots start at byte 8");
static_assert(sizeof(LStrHandle) == 8, "a slot is 8 bytes");

// --- Handle primitives ---

// The first byte after the count; null when the handle or its block is null.
uint8_t* getHostStringBytes(const LStrHandle& handle);

// Sizes the handle to hold n bytes (n + 4 in all), making it when it is null
// (stored into `handle`; 2 when none was made). On success the count becomes n.
MgErr resizeHostString(LStrHandle& handle, int32_t n);

// Resizes to n and copies the n source bytes after the count.
MgErr setHostStringBytes(LStrHandle& handle, const void* source, int32_t n);

// The address just past the last slot; null when the pointer, the handle or
// its block is null, or the count is negative.
LStrHandle* hostStringArrayEnd(tHostStringArrayHandle* array);

// Disposes of the caller's array and its strings and stores a new array of n
// empty strings through `array`. 2 when a handle was not made (the slots from
// the failing one on are null), 2 for a null `array`, 1 for a negative n or an
// old array with a negative count (then nothing is touched).
MgErr resizeHostStringArray(tHostStringArrayHandle* array, int32_t n);

// Disposes of a host string (null is fine) and nulls the caller's variable.
void disposeHostString(LStrHandle& handle);
// Disposes of an array, its strings with it, and nulls the caller's variable.
void disposeHostStringArray(tHostStringArrayHandle& array);

// --- Conversions, core form ---

// The handle's text, converted from the system code page.
void convertHostStringToWideString(const LStrHandle& handle, tCaseInsensitiveWString& out,
                                   tStatusRecord& status);
// The text converted to the system code page and stored in the handle. An
// empty text leaves a string of count 0. The count is the converted length;
// from a NUL character on, the stored bytes are all zero.
void convertWideStringToHostString(std::u16string_view text, LStrHandle& handle, tStatusRecord& status);
// The handle's bytes as stored (one trailing NUL dropped).
void convertHostStringToByteString(const LStrHandle& handle, std::string& out, tStatusRecord& status);
// The bytes stored in the handle, NULs included, less one trailing NUL.
void convertByteStringToHostString(std::string_view bytes, LStrHandle& handle, tStatusRecord& status);

// UTF-8 counterparts for the extended error text and task names given in
// UTF-8: the handle's bytes read as UTF-8 (one trailing NUL dropped), and a
// wide text written as UTF-8 bytes, or UTF-8 bytes written as they are (no
// NUL dropped or added). An empty text leaves a string of count 0.
void convertUtf8HostStringToWideString(const LStrHandle& handle, tCaseInsensitiveWString& out,
                                       tStatusRecord& status);
void convertWideStringToUtf8HostString(std::u16string_view text, LStrHandle& handle, tStatusRecord& status);
void setHostStringUtf8Bytes(std::string_view utf8, LStrHandle& handle, tStatusRecord& status);

// --- Bridged forms ---

void hostStringToWideString(const LStrHandle& handle, tCaseInsensitiveWString& out, tStatus2& status);
void wideStringToHostString(std::u16string_view text, LStrHandle& handle, tStatus2& status);
// Removes leading and trailing space, tab, CR, LF, form feed and vertical tab.
void trimWideStringWithStatus(tCaseInsensitiveWString& text, tStatus2& status);
// An export's working string, with room for a short text; false, raising
// kErrorOutOfMemory at the export's `source` and `line` (while the status
// holds no error), when it cannot be made.
bool makeWorkingString(std::u16string& text, const char* source, uint32_t line, tStatus2& status);
inline bool makeWorkingString(tCaseInsensitiveWString& text, const char* source, uint32_t line, tStatus2& status) {
  return makeWorkingString(text.str(), source, line, status);
}

}  // namespace nQZOXKAI100
