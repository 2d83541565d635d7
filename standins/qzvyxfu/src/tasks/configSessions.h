// The stores behind the configuration sessions: each store (an INI file, or
// this system's default store in memory) is read whole and changed only
// through its session, which holds the store's lock for the change.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tasks/storeLocation.h"

namespace nQZMSAI100 {

// The sections of the location's store ("Store", "Task <name>", "Chan <name>"
// and whatever else it holds); a store whose file does not exist yet is empty.
void readStore(const tLocation& location, std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status);

// Under the store's lock: reads the store, lets `change` change its sections
// and, when that leaves no error, writes it back whole with the next change
// number (a temporary file beside the store, named for this process and
// write, synced and renamed over it), under an OS lock that other processes
// changing the store take too, so that their changes merge.
// A failed write gives kErrorFileNotWritable naming the path and leaves the
// store as it was.
void changeStore(const tLocation& location,
                 const std::function<void(std::vector<nQZMHWCF100::tIniSection>&, tStatus2&)>& change,
                 tStatus2& status);

// Writes the bytes to the file whole or not at all, as a store's change is
// written (a temporary file beside it, synced, then renamed over it); with
// `replace` false an existing file stays (exists). Failed when the file is
// read-only or a step fails; the file is then as it was.
enum class tWriteOutcome { written, exists, failed };
tWriteOutcome writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, bool replace);

// The store a location names: the same value for every spelling of it (a
// store lives as long as the process); null on an error.
const void* storeIdentity(const tLocation& location, tStatus2& status);

// What changes whenever the store is changed, by this process or another:
// the changes written by this process and the file's identity, size and
// time. Equal stamps: the store holds what it held.
struct tStoreStamp {
  uint64_t changes = ~uint64_t(0);
  bool exists = false;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t modified = 0;
  friend bool operator==(const tStoreStamp&, const tStoreStamp&) = default;
};
tStoreStamp storeStamp(const tLocation& location);

// A new GUID text, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (throws std::bad_alloc).
tWideString newGuidText();

}  // namespace nQZMSAI100
