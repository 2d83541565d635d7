// Text checks shared by several exports: trimming white space from names,
// deciding whether a host name means this machine, and validating a name that
// a user proposes for an object before the framework sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <qzstatus/statusCodes.h>

#include "utilities/caseInsensitive.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// Removes leading and trailing space, tab, CR, LF, form feed and vertical tab.
void trimWhitespaceW(tCaseInsensitiveWString& text, tStatusRecord& status);
void trimWhitespaceW(std::u16string& text, tStatusRecord& status);

// True for a null or empty name, "localhost" and "127.0.0.1" (exactly, case
// and all); false otherwise, and false when the record holds an error.
bool isLocalHost(const char16_t* name, size_t length, tStatusRecord& status);
inline bool isLocalHost(std::u16string_view name, tStatusRecord& status) {
  return isLocalHost(name.data(), name.size(), status);
}

// Checks a proposed name by kind (0, 1 and 5: no character of the reserved set
// and no single colon; 2, 3 and 4: no punctuation, space or colon either; 4:
// fewer than 255 code units; any other kind rejects every name). The outcome is
// the record's code; `position` receives the index of the offending code unit,
// or -1 when there is none.
void validateName(std::u16string_view name, uint32_t kind, tStatusRecord& status, int64_t* position = nullptr);

// The same into a Status, whose description then names the name (report key
// 177) and the offending position (report key 194) when one is known.
void validateNameReportingPosition(std::u16string_view name, uint32_t kind, tStatus2& status);

// Attaches the report items of a rejected name to the status's description.
void addNameReportItems(tStatus2& status, std::u16string_view name, int64_t position);

}  // namespace nQZOXKAI100
