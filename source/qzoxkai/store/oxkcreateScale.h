// What the custom-scale exports share: their strings, the scale form of a
// name and the created name written back. Their own errors name
// oxkcreateScale, at the line the export gives.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>

#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

// A host string as a local wide string (null: empty), trimmed when asked;
// kErrorOutOfMemory at `line` when the string cannot be made. Nothing but
// the empty string while the status holds an error.
tCaseInsensitiveWString scaleString(LStrHandle text, bool trim, nQZMDBG100::tStatus2& status, uint32_t line);

// A name without "::||::" (any letter case) gets "::||::URL=" and the store
// of the host application (none when it has none); others stay as typed.
void qualifyScaleName(uint32_t* applicationReference, tCaseInsensitiveWString& name, nQZMDBG100::tStatus2& status);

// The name the framework created the scale under, cut at its store part,
// into the caller's handle (nothing for a null handle). Runs after a failed
// call too: the handle then gets what the framework left. A failed cut or
// conversion writes the empty text; its error joins the status by the merge
// rule, and a store part that cannot be made raises at `line`.
void returnScaleName(tCaseInsensitiveWString& created, LStrHandle out, nQZMDBG100::tStatus2& status, uint32_t line);

}  // namespace nQZOXKAI100
