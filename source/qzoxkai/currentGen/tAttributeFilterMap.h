// The process-wide attribute filter map of the editor support: for each
// host property class (a case-insensitive name) the host's list of its
// property identifiers, fetched from the host once per process and kept in
// the host's order, so that the identifiers a filter allows come back in
// that order. Made on first use; torn down once at module end.
#pragma once

#include <cstdint>
#include <vector>

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>

#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

class tAttributeFilterMap;

// The map, or null when it was never made.
tAttributeFilterMap* attributeFilterMapIfCreated();

// Under the map's lock, making the map on first need (kErrorOutOfMemory
// when it cannot be): writes into the caller's u32 array (a null handle gets
// a new one) those of `allowed` that the host lists for the class, in the
// host's order, with their count. The class's list is fetched from the host
// ("QZVYR", the class name) the first time and kept; a list that could not
// be made whole is not kept. Nothing while the status holds an error.
void getFilteredAttributeIds(const tCaseInsensitiveWString& className, const std::vector<int32_t>& allowed,
                             UHandle* identifiers, nQZMDBG100::tStatus2& status);

// Frees every entry and the bucket table, leaving the map empty; cannot fail.
void destroyAttributeFilterMap(tAttributeFilterMap& map);

// Module end: destroys the map if it was ever made, and frees it.
void releaseAttributeFilterMap();

}  // namespace nQZOXKAI100
