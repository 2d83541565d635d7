// Conversions between multibyte text and wide (UTF-16) text.
//
// Host names arrive as multibyte text in the system code page and become wide
// strings here; status text goes back in the system code page, in the code
// page of the report language, or in UTF-8. Lengths and capacities count
// units: bytes for multibyte text, 16-bit units for wide text. Every routine
// reports into a C status record and does nothing while the record holds an
// error; the forms ending in WithStatus take a Status through a bridge.
//
// Terminate flag: 1 means that the source ends at its first NUL within the
// given length and that a NUL follows the converted units in the buffer; any
// other value uses the length as given and writes no NUL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utilities/caseInsensitive.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

inline constexpr uint16_t kCodePageSystem = 0;
inline constexpr uint16_t kCodePageUtf8 = 65001;
inline constexpr uint16_t kCodePageNone = 0xFFFF;  // names no code page: every conversion fails

// The code page a selector names: 0 the system code page, 1 to 3 1252
// (English, French, German), 4 932 (Japanese), 5 949 (Korean), 6 936
// (simplified Chinese); any other value kCodePageNone.
uint16_t codePageOfSelector(int32_t selector);

// Into a caller's buffer, or measuring when `buffer` is null. Returns the
// number of units written or needed (see the failure codes in codePage.cpp).
uint64_t multiByteToWideChars(const char* source, uint64_t sourceLength, char16_t* buffer, uint64_t capacity,
                              uint16_t codePage, tStatusRecord& status, int32_t terminate);
uint64_t wideToMultiByteChars(const char16_t* source, uint64_t sourceLength, char* buffer, uint64_t capacity,
                              uint16_t codePage, tStatusRecord& status, int32_t terminate);
uint64_t multiByteToWideCharsBySelector(const char* source, uint64_t sourceLength, char16_t* buffer,
                                        uint64_t capacity, int32_t selector, tStatusRecord& status,
                                        int32_t terminate);
uint64_t wideToMultiByteCharsBySelector(const char16_t* source, uint64_t sourceLength, char* buffer,
                                        uint64_t capacity, int32_t selector, tStatusRecord& status,
                                        int32_t terminate);

// Into a string sized to the converted text (measured first, then converted
// once). The output holds exactly the converted units, no terminator.
void multiByteToWideString(const char* source, uint64_t sourceLength, tCaseInsensitiveWString& out,
                           tStatusRecord& status);  // system code page
void multiByteToWideString(const char* source, uint64_t sourceLength, std::u16string& out, tStatusRecord& status);
void wideToMultiByteString(const char16_t* source, uint64_t sourceLength, std::string& out, int32_t selector,
                           tStatusRecord& status);
void utf8ToWideString(const char* source, uint64_t sourceLength, tCaseInsensitiveWString& out,
                      tStatusRecord& status);
void utf8ToWideString(const char* source, uint64_t sourceLength, std::u16string& out, tStatusRecord& status);
void wideToUtf8String(const char16_t* source, uint64_t sourceLength, std::string& out, tStatusRecord& status);

// The same over whole strings, reporting into a Status.
void multiByteToWideStringWithStatus(std::string_view source, tCaseInsensitiveWString& out, tStatus2& status);
void wideToMultiByteStringWithStatus(std::u16string_view source, std::string& out, int32_t selector,
                                     tStatus2& status);
void wideToUtf8StringWithStatus(std::u16string_view source, std::string& out, tStatus2& status);

}  // namespace nQZOXKAI100
