// Names and lists of names as the framework's callers pass them: lists are
// comma-separated, and an element may be a range of names whose last number
// runs from one value to another ("Dev1/ai0:3", "/Dev1/PFI7:4").
#pragma once

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

using nQZMDBG100::tWideString;
using nQZPAL100::tVector;

// Removes the white space around the text and around every element of it
// (space, tab, carriage return, line feed, form feed, vertical tab); the
// elements of a list are then separated by ", ". White space inside a name
// stays. Nothing when the status holds an error; kErrorOutOfMemory.
QZVYXFU_API void filterWhiteSpaceW(tWideString& text, tStatus2& status);
// The same on multibyte text (the white space is that of ASCII).
QZVYXFU_API void filterWhiteSpacemb(std::string& text, tStatus2& status);

// The elements of a list, trimmed, ranges kept as they are; an empty text
// gives no element. Nothing when the status holds an error; kErrorOutOfMemory.
QZVYXFU_API void cpStringWcToVector(const tWideString& text, tVector<tWideString>& names, tStatus2& status);

// The names of a list with every range expanded, in order. Errors:
// kErrorInvalidListSyntax (a range that cannot be read), kErrorListTooLong (a range of more than
// 65536 names), kErrorOutOfMemory; the vector is then empty.
QZVYXFU_API void parseColonSyntaxStringToVectorW(const tWideString& text, tVector<tWideString>& names,
                                                 tStatus2& status);

// Joins names into one list text, separated by ", ". kErrorOutOfMemory.
QZVYXFU_API void cpVectorToStringWc(const tVector<tWideString>& names, tWideString& text, tStatus2& status);

// Rewrites a list text in place in range syntax: its names, ranges expanded,
// joined by ", " with every run of names that differ only in a last number
// going up by one written as a range ("Dev1/ai0, Dev1/ai1, Dev1/ai2" gives
// "Dev1/ai0:2"). The errors of parseColonSyntaxStringToVectorW; the text is
// then unchanged.
QZVYXFU_API void combineChannelListUsingRangeSyntaxW(tWideString& text, tStatus2& status);
// The single names of a list text, ranges expanded, in order (as
// parseColonSyntaxStringToVectorW).
QZVYXFU_API void parseStringToChannelListW(const tWideString& text, tVector<tWideString>& names, tStatus2& status);

}  // namespace nQZMSAI100
