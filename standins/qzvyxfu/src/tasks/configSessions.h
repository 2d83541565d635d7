// The stores behind the configuration sessions: each store (an INI file, or
// this system's default store in memory) is read whole and changed only
// through its session, which holds the store's lock for the change.
#pragma once

#include <functional>
#include <vector>

#include "tasks/storeLocation.h"

namespace nQZMSAI100 {

// The sections of the location's store ("Store", "Task <name>", "Chan <name>"
// and whatever else it holds); a store whose file does not exist yet is empty.
void readStore(const tLocation& location, std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status);

// Under the store's lock: reads the store, lets `change` change its sections
// and, when that leaves no error, writes it back whole with the next change
// number (a temporary file beside the store, flushed and renamed over it).
// A failed write gives kErrorFileNotWritable naming the path and leaves the
// store as it was.
void changeStore(const tLocation& location,
                 const std::function<void(std::vector<nQZMHWCF100::tIniSection>&, tStatus2&)>& change,
                 tStatus2& status);

// A new GUID text, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (throws std::bad_alloc).
tWideString newGuidText();

}  // namespace nQZMSAI100
