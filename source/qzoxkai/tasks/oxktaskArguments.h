// What the task and timing exports do with their host arguments: the
// conversions and derived values of the argument language of the export
// tables (codegen/taskCreation.tsv, codegen/timingExports.tsv), which the
// hand-written exports of oxktask and oxktiming share.
#pragma once

#include <cstdint>
#include <string>

#include <oxkrt/hostTypes.h>
#include <qzpal/tVector.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

using tNameVector = nQZPAL100::tVector<std::u16string>;
using tI32Vector = nQZPAL100::tVector<int32_t>;

// A host string as the framework takes names: converted, then white-space
// filtered (kind "name").
void filteredName(LStrHandle handle, tCaseInsensitiveWString& out, tStatus2& status);
// A host string converted and trimmed at both ends (kind "trimmed").
void trimmedName(LStrHandle handle, tCaseInsensitiveWString& out, tStatus2& status);
// The same split into names, ranges expanded (kind "names"); the second
// form converts into the caller's `text`, made beforehand.
void filteredNames(LStrHandle handle, tNameVector& out, tStatus2& status);
void filteredNames(LStrHandle handle, tCaseInsensitiveWString& text, tNameVector& out, tStatus2& status);
// A host string array as names (kind "strings"), a host array of 32-bit
// values as int32_t (kind "u32array"); -50352 (oxktask) for a vector that
// cannot grow.
void hostNames(LStrArrayHandle handle, tNameVector& out, tStatus2& status);
void hostI32Values(UHandle handle, tI32Vector& out, tStatus2& status);

// The store location of a host context (application reference 0 for a null
// pointer): the "location" of a creation.
void storeLocation(const uint32_t* hostContext, tCaseInsensitiveWString& location, tStatus2& status);
// The registration mode of an auto-cleanup flag.
inline uint32_t registrationMode(uint32_t autoCleanup) {
  return autoCleanup ? kRegisterWithCleanup : kRegisterWithoutCleanup;
}

// The error text for a warning too, as the assistant and configuration-text
// creators and the control exports give it.
void reportWarning(const tStatus2& status, const nQZMSAI100::tTask* task, LStrHandle name, LStrHandle* errorText);

// makeWorkingString (hostbinding/hostStrings.h) makes the string a host
// argument is converted into.

// A code the task exports raise themselves, at `line` of oxktask.
void raiseTaskError(tStatus2& status, int32_t code, uint32_t line);

}  // namespace nQZOXKAI100
