// A GUID's text (utilities/guidText.h) into a host string.
#pragma once

#include <cstddef>
#include <span>

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>
#include <qzpal/tSSGUID.h>

#include "hostbinding/hostStrings.h"
#include "utilities/guidText.h"

namespace nQZOXKAI100 {

// The 36 characters into an existing host string, resized in place. A null
// handle is left alone: a handle made here could not reach the caller.
void guidToHostString(const tGuid& guid, LStrHandle handle, nQZMDBG100::tStatus2& status);

// The GUID a host string's text names ("8-4-4-4-12", braces optional), read
// as its bytes (one trailing NUL dropped). Nothing while the status holds an
// error; a text that does not parse leaves the parse's bare code (the GUID
// stays all zero), a text that cannot be held kErrorOutOfMemory.
nQZPAL100::tSSGUID guidFromHostString(LStrHandle text, nQZMDBG100::tStatus2& status);

// The texts of `count` GUIDs (each 16 bytes laid out as tGuid, in order) into
// the caller's host string array, rebuilt to that count; nothing while the
// status holds an error. Texts that cannot be held raise kErrorOutOfMemory at
// `source` and `line`.
void guidsToHostStringArray(const void* guids, size_t count, tHostStringArrayHandle* array,
                            nQZMDBG100::tStatus2& status, const char* source, uint32_t line);
template <class Guid>
void guidsToHostStringArray(std::span<const Guid> guids, tHostStringArrayHandle* array, nQZMDBG100::tStatus2& status,
                            const char* source, uint32_t line) {
  static_assert(sizeof(Guid) == sizeof(tGuid), "a GUID of 16 bytes");
  guidsToHostStringArray(guids.data(), guids.size(), array, status, source, line);
}

}  // namespace nQZOXKAI100
