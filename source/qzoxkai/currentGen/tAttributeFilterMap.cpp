#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "hostFunctions.h"
#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "utilities/allocationOutcome.h"
#include "utilities/hashTable.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = "tAttributeFilterMap";
constexpr uint32_t kChosenLine = 103;  // the result list not grown
constexpr uint32_t kOutputLine = 120;  // the caller's array not made

// One of the host's identifiers of a class, with its 1-based place in the
// host's list.
struct tListedProperty {
  uint32_t identifier;
  uint32_t ordinal;
};

}  // namespace

// Per class name its listed properties, sorted by identifier as signed
// values (equal ones in the host's order).
class tAttributeFilterMap {
 public:
  tHashTable<tCaseInsensitiveWString, std::vector<tListedProperty>, nHashTable::tCaseInsensitiveHash,
             nHashTable::tCaseInsensitiveEqual>
      classes;
};

namespace {

constinit std::atomic<tAttributeFilterMap*> gMap{nullptr};
std::mutex gLock;

void raise(nQZMDBG100::tStatus2& status, uint32_t line) {
  if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kSource, line);
}

// The host's list of the class, sorted for lookup; false when it could not
// be made whole.
bool fetchClass(const tCaseInsensitiveWString& className, std::vector<tListedProperty>& listed,
                nQZMDBG100::tStatus2& status) {
  LStrHandle library = nullptr, name = nullptr;
  UHandle ids = nullptr;
  std::vector<uint32_t> identifiers;
  if (setHostStringBytes(library, "QZVYR", 5) != 0) raise(status, QZ_OWN_LINE);
  wideStringToHostString(className.str(), name, status);
  if (status.isNotFatal()) {
    OMGetClassPropListIds(library, name, &ids);  // its result is not examined: no array is an empty list
    // Each identifier a node of the list, whose failure is the copy's own.
    eachElement<uint32_t>(
        ids ? *ids : nullptr, status,
        [&](uint32_t identifier, tStatusRecord&) {
          return allocationSucceeded([&] { identifiers.push_back(identifier); });
        },
        nStatusLine::kConvertIdentifierList);
  }
  if (ids) DSDisposeHandle(ids);
  disposeHostString(library);
  disposeHostString(name);
  if (status.isFatal()) return false;
  if (!allocationSucceeded([&] {
        listed.clear();
        for (size_t i = 0; i < identifiers.size(); ++i) listed.push_back({identifiers[i], uint32_t(i + 1)});
      }))
    return raise(status, QZ_OWN_LINE), false;
  std::stable_sort(listed.begin(), listed.end(), [](const tListedProperty& a, const tListedProperty& b) {
    return int32_t(a.identifier) < int32_t(b.identifier);
  });
  return true;
}

}  // namespace

tAttributeFilterMap* attributeFilterMapIfCreated() { return gMap.load(); }

void getFilteredAttributeIds(const tCaseInsensitiveWString& className, const std::vector<int32_t>& allowed,
                             UHandle* identifiers, nQZMDBG100::tStatus2& status) {
  std::lock_guard<std::mutex> guard(gLock);
  if (status.isFatal()) return;
  tAttributeFilterMap* map = gMap.load();
  if (!map && allocationSucceeded([&] { map = new tAttributeFilterMap; })) gMap.store(map);
  if (!map) return raise(status, QZ_OWN_LINE);
  std::vector<tListedProperty>* found = map->classes.find(className);
  if (!found) {
    std::vector<tListedProperty> fetched;
    if (!fetchClass(className, fetched, status)) return;
    tCaseInsensitiveWString key;
    if (!allocationSucceeded([&] { key = className; })) return raise(status, QZ_OWN_LINE);
    found = map->classes.insert(std::move(key), std::move(fetched));
    if (!found) return raise(status, QZ_OWN_LINE);  // not kept: the next request fetches it again
  }
  const std::vector<tListedProperty>& listed = *found;
  std::vector<tListedProperty> chosen;
  if (!allocationSucceeded([&] {
        for (int32_t identifier : allowed) {
          auto at = std::lower_bound(listed.begin(), listed.end(), identifier,
                                     [](const tListedProperty& p, int32_t v) { return int32_t(p.identifier) < v; });
          if (at != listed.end() && int32_t(at->identifier) == identifier) chosen.push_back(*at);
        }
      }))
    return raise(status, kChosenLine);
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const tListedProperty& a, const tListedProperty& b) { return a.ordinal < b.ordinal; });
  // The caller's handle made when it is null, otherwise resized: the count
  // after the identifiers.
  if (!identifiers) return;
  const size_t bytes = 4 + 4 * chosen.size();
  if (!*identifiers) {
    *identifiers = DSNewHClr(bytes);
    if (!*identifiers) return raise(status, kOutputLine);
  } else if (DSSetHandleSize(*identifiers, bytes) != 0 || !**identifiers) {
    return raise(status, QZ_OWN_LINE);
  }
  uint8_t* block = **identifiers;
  for (size_t i = 0; i < chosen.size(); ++i) std::memcpy(block + 4 + 4 * i, &chosen[i].identifier, 4);
  const int32_t count = int32_t(chosen.size());
  std::memcpy(block, &count, sizeof count);
}

void destroyAttributeFilterMap(tAttributeFilterMap& map) { map.classes.clear(); }

void releaseAttributeFilterMap() {
  if (tAttributeFilterMap* map = gMap.exchange(nullptr)) {
    destroyAttributeFilterMap(*map);
    delete map;
  }
}

}  // namespace nQZOXKAI100
