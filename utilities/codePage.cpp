/*
 * Converts text between multibyte code pages and UTF-16 through the platform's two conversion
 * calls. Both directions share one template, convertChars, which checks lengths, calls the
 * platform, sorts its failures into status codes and adds the optional terminator. The string
 * forms run that routine twice, once to measure and once to fill, with a resize in between. The
 * public functions only choose a code page and pass on, and the status record carries every
 * failure from one step to the next.
 */
#include "utilities/codePage.h"

#include <cstring>

#include <qzwin32.h>
#include <qzstatus/statusSources.h>

#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {

namespace {

// The source every code-page error names.
constexpr const char* kStringSource = nStatusSource::kString;

// Larger values would change in the int casts of the platform wrappers: 0xFFFFFFFF would become
// -1, which the platform reads as "the source is NUL-terminated".
constexpr uint64_t kMaxLength = 0x7FFFFFFFu;  // the platform counts in int

#if defined(_WIN32)
using tPlatformWide = wchar_t;
static_assert(sizeof(wchar_t) == sizeof(char16_t));
#else
using tPlatformWide = char16_t;
#endif

// The casts rest on both types being 16 bits wide, which the assertion above checks where the
// platform type is wchar_t.
inline tPlatformWide* platform(char16_t* p) { return reinterpret_cast<tPlatformWide*>(p); }
inline const tPlatformWide* platform(const char16_t* p) { return reinterpret_cast<const tPlatformWide*>(p); }

// Looks at no unit past `length`, and returns `length` itself when there is no NUL within it.
template <class Unit>
uint64_t lengthBeforeNul(const Unit* source, uint64_t length) {
  for (uint64_t i = 0; i < length; ++i)
    if (source[i] == 0) return i;
  return length;
}

int platformToWide(uint16_t codePage, const char* source, uint64_t length, char16_t* buffer, uint64_t capacity) {
  // A capacity of 0 asks the platform for the needed length and writes nothing; convertChars
  // relies on this to measure.
  return MultiByteToWideChar(codePage, 0, source, int(length), platform(buffer), int(capacity));
}

int platformToMultiByte(uint16_t codePage, const char16_t* source, uint64_t length, char* buffer,
                        uint64_t capacity) {
  // The last two arguments, a replacement character and a flag telling that it was used, must be
  // null for UTF-8, so they are null for every code page. A character the code page lacks is
  // therefore not reported here.
  return WideCharToMultiByte(codePage, 0, platform(source), int(length), buffer, int(capacity), nullptr, nullptr);
}

// The buffer conversion in either direction.
template <class From, class To, class Convert>
uint64_t convertChars(const From* source, uint64_t sourceLength, To* buffer, uint64_t capacity,
                      tStatusRecord& status, int32_t terminate, int32_t failure, Convert convert) {
  if (status.isFatal()) return 0;
  // Must come before the conversion, whose wrappers narrow both values to int.
  if (sourceLength > kMaxLength || capacity > kMaxLength) {
    QZ_SET_STATUS_FROM(status, kErrorInvalidParameter, kStringSource);
    return 0;
  }
  // The source is cut before the conversion, so its own NUL is neither converted nor counted.
  if (terminate == 1) sourceLength = lengthBeforeNul(source, sourceLength);
  uint64_t count = 0;
  // The platform treats a source length of 0 as an error, so empty text skips the call and goes on
  // with a count of 0.
  if (sourceLength != 0) {
    // A real buffer without room is refused here, because the platform would take the zero
    // capacity as a request to measure and report success with nothing written.
    if (buffer && capacity == 0) {
      QZ_SET_STATUS_FROM(status, kErrorBufferTooSmall, kStringSource);
      return 0;
    }
    int converted = convert(source, sourceLength, buffer, buffer ? capacity : 0);
    if (converted <= 0) {
      // The last error is read straight after the failed call, before anything else can replace
      // it. A buffer that is too small returns its capacity, while any other failure returns 0
      // with the code of the conversion's direction.
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        QZ_SET_STATUS_FROM(status, kErrorBufferTooSmall, kStringSource);
        return capacity;
      }
      QZ_SET_STATUS_FROM(status, failure, kStringSource);
      return 0;
    }
    count = uint64_t(converted);
  }
  // The count leaves out the terminator, when measuring too, so a caller needs room for one unit
  // more. With "abc" and a capacity of 3, the three units are written but the call ends in
  // kErrorBufferTooSmall and returns 3; with a capacity of 4 the NUL goes to index 3.
  if (buffer && terminate == 1) {
    if (count >= capacity) {
      QZ_SET_STATUS_FROM(status, kErrorBufferTooSmall, kStringSource);
      return count;
    }
    buffer[count] = 0;
  }
  return count;
}

uint64_t toWideChars(const char* source, uint64_t sourceLength, char16_t* buffer, uint64_t capacity,
                     uint16_t codePage, tStatusRecord& status, int32_t terminate) {
  return convertChars(source, sourceLength, buffer, capacity, status, terminate, kErrorConversionToWide,
                      [codePage](const char* s, uint64_t n, char16_t* b, uint64_t c) {
                        return platformToWide(codePage, s, n, b, c);
                      });
}

uint64_t toMultiByteChars(const char16_t* source, uint64_t sourceLength, char* buffer, uint64_t capacity,
                          uint16_t codePage, tStatusRecord& status, int32_t terminate) {
  return convertChars(source, sourceLength, buffer, capacity, status, terminate, kErrorConversionToMultiByte,
                      [codePage](const char16_t* s, uint64_t n, char* b, uint64_t c) {
                        return platformToMultiByte(codePage, s, n, b, c);
                      });
}

// Sizes a string: one that cannot grow is the code page's own
// kErrorOutOfMemory, as every code-page error names "nstring"; a wide one
// at the wide conversion's own place.
template <class String>
bool sizeString(String& out, uint64_t size, tStatusRecord& status) {
  // The exception is caught here instead of at the frame so that the status can name this source.
  if (allocationSucceeded([&] { out.resize(size_t(size)); })) return true;
  // The width of the string's unit picks the branch at compile time, so one template serves both
  // directions.
  if constexpr (sizeof(*out.data()) == sizeof(char16_t))
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kStringWideGrowth);
  else
    QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kStringSource);
  return false;
}

// The string conversion: measure, size the output once, convert into it.
template <class From, class String, class Convert>
void convertString(const From* source, uint64_t sourceLength, String& out, tStatusRecord& status, Convert convert) {
  if (status.isFatal()) return;
  // Empty input empties the output, so no earlier text remains in it.
  if (sourceLength == 0) {
    out.clear();
    return;
  }
  // The null buffer makes this pass only measure. The UTF-8 bytes C3 A9 give 1, so `out` is
  // resized to one unit and the second pass writes U+00E9 into it.
  uint64_t needed = convert(source, sourceLength, nullptr, 0, status);
  // A failed measurement leaves the old contents of `out` in place.
  if (status.isFatal() || !sizeString(out, needed, status)) return;
  // The returned count is not needed, since `out` already has the measured size; a failure shows
  // only in `status`, and `out` then keeps its new size.
  convert(source, sourceLength, out.data(), out.size(), status);
}

template <class String>
void toWideString(const char* source, uint64_t sourceLength, String& out, uint16_t codePage, tStatusRecord& status) {
  convertString(source, sourceLength, out, status,
                [codePage](const char* s, uint64_t n, char16_t* b, uint64_t c, tStatusRecord& r) {
                  // With the terminate flag 0, NULs inside the source are converted like any other
                  // unit and the measured size has no extra unit.
                  return toWideChars(s, n, b, c, codePage, r, 0);
                });
}

void toMultiByteString(const char16_t* source, uint64_t sourceLength, std::string& out, uint16_t codePage,
                       tStatusRecord& status) {
  convertString(source, sourceLength, out, status,
                [codePage](const char16_t* s, uint64_t n, char* b, uint64_t c, tStatusRecord& r) {
                  return toMultiByteChars(s, n, b, c, codePage, r, 0);
                });
}

}  // namespace

// An unknown selector is not rejected here. It yields a code page the platform refuses, so the
// error appears later as the conversion's own failure code.
uint16_t codePageOfSelector(int32_t selector) {
  switch (selector) {
    case 0: return kCodePageSystem;
    case 1:
    case 2:
    case 3: return 1252;
    case 4: return 932;
    case 5: return 949;
    case 6: return 936;
    default: return kCodePageNone;
  }
}

uint64_t multiByteToWideChars(const char* source, uint64_t sourceLength, char16_t* buffer, uint64_t capacity,
                              uint16_t codePage, tStatusRecord& status, int32_t terminate) {
  return toWideChars(source, sourceLength, buffer, capacity, codePage, status, terminate);
}

uint64_t wideToMultiByteChars(const char16_t* source, uint64_t sourceLength, char* buffer, uint64_t capacity,
                              uint16_t codePage, tStatusRecord& status, int32_t terminate) {
  return toMultiByteChars(source, sourceLength, buffer, capacity, codePage, status, terminate);
}

uint64_t multiByteToWideCharsBySelector(const char* source, uint64_t sourceLength, char16_t* buffer,
                                        uint64_t capacity, int32_t selector, tStatusRecord& status,
                                        int32_t terminate) {
  if (status.isFatal()) return 0;
  return toWideChars(source, sourceLength, buffer, capacity, codePageOfSelector(selector), status, terminate);
}

uint64_t wideToMultiByteCharsBySelector(const char16_t* source, uint64_t sourceLength, char* buffer,
                                        uint64_t capacity, int32_t selector, tStatusRecord& status,
                                        int32_t terminate) {
  if (status.isFatal()) return 0;
  return toMultiByteChars(source, sourceLength, buffer, capacity, codePageOfSelector(selector), status, terminate);
}

void multiByteToWideString(const char* source, uint64_t sourceLength, tCaseInsensitiveWString& out,
                           tStatusRecord& status) {
  // Both wide string types go through the same template, which needs only clear, resize, data and
  // size from them.
  toWideString(source, sourceLength, out, kCodePageSystem, status);
}

void multiByteToWideString(const char* source, uint64_t sourceLength, std::u16string& out, tStatusRecord& status) {
  toWideString(source, sourceLength, out, kCodePageSystem, status);
}

void wideToMultiByteString(const char16_t* source, uint64_t sourceLength, std::string& out, int32_t selector,
                           tStatusRecord& status) {
  toMultiByteString(source, sourceLength, out, codePageOfSelector(selector), status);
}

void utf8ToWideString(const char* source, uint64_t sourceLength, tCaseInsensitiveWString& out,
                      tStatusRecord& status) {
  toWideString(source, sourceLength, out, kCodePageUtf8, status);
}

void utf8ToWideString(const char* source, uint64_t sourceLength, std::u16string& out, tStatusRecord& status) {
  toWideString(source, sourceLength, out, kCodePageUtf8, status);
}

void wideToUtf8String(const char16_t* source, uint64_t sourceLength, std::string& out, tStatusRecord& status) {
  toMultiByteString(source, sourceLength, out, kCodePageUtf8, status);
}

// The view's length is passed along explicitly, so the text it refers to needs no terminating NUL.
void multiByteToWideStringWithStatus(std::string_view source, tCaseInsensitiveWString& out, tStatus2& status) {
  tStatusBridge bridge(status);
  multiByteToWideString(source.data(), source.size(), out, bridge);
}

void wideToMultiByteStringWithStatus(std::u16string_view source, std::string& out, int32_t selector,
                                     tStatus2& status) {
  tStatusBridge bridge(status);
  wideToMultiByteString(source.data(), source.size(), out, selector, bridge);
}

void wideToUtf8StringWithStatus(std::u16string_view source, std::string& out, tStatus2& status) {
  tStatusBridge bridge(status);
  wideToUtf8String(source.data(), source.size(), out, bridge);
}

}  // namespace nQZOXKAI100
