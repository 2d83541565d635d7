// The name controls' exports: what the rows of codegen/nameControls.tsv call
// (oxknameControl.cpp defines them beside the hand-written exports).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzpal/tSSGUID.h>
#include <qzmdbg/tStatus2.h>

#include "utilities/guidText.h"

namespace nQZOXKAI100 {

// Copies the fixed GUID into the caller's 16-byte record; a null pointer is left alone.
void copyControlGuid(const tGuid& guid, VyrGUID* out) noexcept;

// The GUID of a stored object by name: the name (untrimmed; a null or empty
// handle the empty name) to the framework's `lookUp`, whose GUID (all zeros
// to begin with) goes into the caller's string as its 36 characters only
// without an error. The working name failing gives kErrorOutOfMemory at `line`.
using tGuidLookUp = void (*)(const std::u16string& name, nQZPAL100::tSSGUID& guid, nQZMDBG100::tStatus2& status);
int32_t runObjectGuidExport(LStrHandle* name, LStrHandle* guidText, uint32_t line, tGuidLookUp lookUp);

// A name list of the store: the text trimmed at both ends, the three u32 in
// order, the names into the caller's string array (rebuilt to their count)
// without an error, the error text for an error.
using tStoreNameList = void (*)(const std::u16string& text, uint32_t first, uint32_t second, uint32_t third,
                                std::vector<std::u16string>& names, nQZMDBG100::tStatus2& status);
int32_t runStoreNameListExport(LStrHandle* text, uint32_t first, uint32_t second, uint32_t third,
                               LStrArrayHandle* names, LStrHandle* errorText, uint32_t line, tStoreNameList list);

}  // namespace nQZOXKAI100
