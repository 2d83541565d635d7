// The device-class queries: a product number's class, a product type's
// classes, a class's product display names, the plug-in devices that can be
// simulated, the chassis-family modules that can be simulated (sorted by
// name), and a base class's sub-classes. The class attributes are the rows
// of codegen/deviceClassAttributes.tsv on the shape of oxkSDCAccessor.h.
//
// Class IDs go to the host as 36 lowercase characters without braces; a
// list's texts are formatted first (-50352 at the export's line when they
// cannot be held), then written into the caller's string array.
#include "source/qzoxkai/devices/oxkSDCAccessor.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <qzoxkai_nr_mbcs.h>

#include "hostbinding/hostArrays.h"
#include "utilities/allocationOutcome.h"

using namespace nQZOXKAI100;

namespace nQZOXKAI100::nSDC {

std::u16string readHostText(LStrHandle text, uint32_t line, tStatus2& status) {
  tCaseInsensitiveWString wide;
  if (!makeWorkingString(wide, kSource, line, status)) return {};
  hostStringToWideString(text, wide, status);
  return std::move(wide.str());
}

bool outputGiven(const void* output, tStatus2& status) {
  if (output) return true;
  QZ_SET_STATUS_FROM(status, kErrorNullOutput, kSource);
  return false;
}

void stringValueOut(const std::u16string& text, LStrHandle out, tStatus2& status) {
  if (out) wideStringToHostString(text, out, status);
}

}  // namespace nQZOXKAI100::nSDC

namespace {

using namespace nQZOXKAI100::nSDC;
using nQZMS100::tCapabilitiesAccessor;
using nQZPAL100::tSSGUID;

tHostStringArrayHandle* asArray(LStrArrayHandle* array) { return reinterpret_cast<tHostStringArrayHandle*>(array); }

void classIDsOut(const std::vector<tSSGUID>& classIDs, LStrArrayHandle* out, uint32_t line, tStatus2& status) {
  guidsToHostStringArray(std::span<const tSSGUID>(classIDs), asArray(out), status, kSource, line);
}

// The product lists: the first and second names, then the class IDs.
struct tProductLists {
  std::vector<std::u16string> first, second;
  std::vector<tSSGUID> classIDs;

  void writeTo(LStrArrayHandle* firstOut, LStrArrayHandle* secondOut, LStrArrayHandle* classIDsOut_, uint32_t line,
               tStatus2& status) const {
    wideStringsToHostStringArray(first, asArray(firstOut), status);
    wideStringsToHostStringArray(second, asArray(secondOut), status);
    classIDsOut(classIDs, classIDsOut_, line, status);
  }
};

// A candidate's growth into one of the module lists: -50352 at `line` when
// it cannot grow (the candidate is then missing from that list only).
template <class T>
void append(std::vector<T>& list, const T& value, uint32_t line, tStatus2& status) {
  if (!allocationSucceeded([&] { list.push_back(value); }) && status.isNotFatal())
    status.setCode(kErrorOutOfMemory, kComponent, kSource, line);
}

bool lessIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return compareCaseInsensitiveW(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) < 0;
}

nQZDPAI100::tSSRawGUID rawGuid(const tSSGUID& guid) {
  nQZDPAI100::tSSRawGUID raw{guid.data1, guid.data2, guid.data3, {}};
  std::copy(std::begin(guid.data4), std::end(guid.data4), raw.data4);
  return raw;
}

}  // namespace

extern "C" {

// `found` gets the framework's answer whatever the status holds; the class
// ID is written only for a class found without an error.
QZOXKAI_API int32_t VyrSDC_getClassIDFromProductNumber(LStrHandle storeURL, uint32_t productNumber, uint32_t* found,
                                                       LStrHandle classID, LStrHandle errorText) {
  return runClassExport(errorText, [&](tStatus2& status) {
    if (!outputGiven(found, status)) return;
    const nQZMS100::tURL url = readStoreURL(storeURL, 45, status);
    tSSGUID id;
    *found = tCapabilitiesAccessor::getClassIDFromProductNumber(url, productNumber, id, status);
    if (*found != 0 && status.isNotFatal()) {
      tGuid g;
      std::memcpy(&g, &id, sizeof g);
      guidToHostString(g, classID, status);
    }
  });
}

QZOXKAI_API int32_t VyrSDC_getClassIDsFromProductType(LStrHandle storeURL, LStrHandle productType,
                                                      LStrArrayHandle* classIDs, LStrHandle errorText) {
  return runClassExport(errorText, [&](tStatus2& status) {
    const nQZMS100::tURL url = readStoreURL(storeURL, 79, status);
    const std::u16string type = readHostText(productType, 83, status);
    std::vector<tSSGUID> ids;
    tCapabilitiesAccessor::getClassIDsFromProductType(url, type, ids, status);
    classIDsOut(ids, classIDs, 97, status);
  });
}

QZOXKAI_API int32_t VyrSDC_getProductDisplayNamesFromClassID(LStrHandle storeURL, LStrHandle classID,
                                                             LStrArrayHandle* firstNames, LStrArrayHandle* secondNames,
                                                             LStrArrayHandle* classIDs, LStrHandle errorText) {
  return runClassExport(errorText, [&](tStatus2& status) {
    std::u16string location = readHostText(storeURL, 128, status);
    const tSSGUID id = guidFromHostString(classID, status);
    const nQZMS100::tURL url(std::move(location));
    tProductLists lists;
    tCapabilitiesAccessor::getProductDisplayNamesFromClassGUID(url, id, lists.first, lists.second, lists.classIDs,
                                                               status);
    lists.writeTo(firstNames, secondNames, classIDs, 165, status);
  });
}

QZOXKAI_API int32_t VyrSDC_getPluginDevicesSupportingSimulation(LStrHandle storeURL, LStrArrayHandle* firstNames,
                                                                LStrArrayHandle* secondNames,
                                                                LStrArrayHandle* classIDs, LStrHandle errorText) {
  return runClassExport(errorText, [&](tStatus2& status) {
    const nQZMS100::tURL url = readStoreURL(storeURL, 195, status);
    tProductLists lists;
    tCapabilitiesAccessor::getPluginDevicesThatSupportSimulation(url, lists.first, lists.second, lists.classIDs,
                                                                 status);
    lists.writeTo(firstNames, secondNames, classIDs, 228, status);
  });
}

// The modules of the family the family class names (its module-family
// attribute) that derive from the chassis-family module base, can be
// simulated, are not kept out and have a name: the names sorted ignoring
// case, the same names in the framework's order, and their class IDs in
// that order (the second and third arrays are parallel).
QZOXKAI_API int32_t VyrSDC_getjVAKModulesSupportingSimulation(LStrHandle storeURL, LStrHandle familyClassID,
                                                              LStrArrayHandle* sortedNames, LStrArrayHandle* names,
                                                              LStrArrayHandle* classIDs, LStrHandle errorText) {
  return runClassExport(errorText, [&](tStatus2& status) {
    const nQZMS100::tURL url = readStoreURL(storeURL, 256, status);
    const tSSGUID familyClass = guidFromHostString(familyClassID, status);
    std::u16string family;
    makeWorkingString(family, kSource, 265, status);
    tCapabilitiesAccessor::getClassStringAttribute(url, familyClass, nQZMS100::kClassAttributeModuleFamily, family,
                                                   status);
    std::vector<tSSGUID> candidates;
    tCapabilitiesAccessor::getSubClassGUIDsFromBaseClass(url, nQZMS100::kJVAKModuleBaseClass, candidates, status);

    std::vector<std::u16string> sorted, found;
    std::vector<tSSGUID> foundIDs;
    for (const tSSGUID& candidate : candidates) {
      uint32_t keptOut = 0;
      tCapabilitiesAccessor::getClassBoolAttribute(url, candidate, nQZMS100::kClassAttributeNotSimulatable, keptOut,
                                                   status);
      const uint32_t simulatable =
          nQZDPAI100::getDeviceClassSupportsSimulation(url.location.c_str(), rawGuid(candidate));
      if (simulatable == 0 || keptOut != 0) continue;
      std::u16string name;
      makeWorkingString(name, kSource, 308, status);
      tCapabilitiesAccessor::getClassStringAttribute(url, candidate, nQZMS100::kClassAttributeModuleName, name,
                                                     status);
      if (name.empty() || nQZMS100::nStorageSessionJVAK::isModuleInFamily(url, candidate, family, status) == 0)
        continue;
      append(sorted, name, 332, status);
      append(found, name, 333, status);
      append(foundIDs, candidate, 334, status);
    }
    std::stable_sort(sorted.begin(), sorted.end(), lessIgnoringCase);

    wideStringsToHostStringArray(sorted, asArray(sortedNames), status);
    wideStringsToHostStringArray(found, asArray(names), status);
    classIDsOut(foundIDs, classIDs, 350, status);
  });
}

QZOXKAI_API int32_t VyrSDC_getSubClassGUIDsFromBaseClass(LStrHandle storeURL, LStrHandle baseClassID,
                                                         LStrArrayHandle* subClassIDs, LStrHandle errorText) {
  return runClassExport(errorText, [&](tStatus2& status) {
    const tSSGUID base = guidFromHostString(baseClassID, status);
    const nQZMS100::tURL url = readStoreURL(storeURL, 383, status);
    std::vector<tSSGUID> ids;
    tCapabilitiesAccessor::getSubClassGUIDsFromBaseClass(url, base, ids, status);
    classIDsOut(ids, subClassIDs, QZ_OWN_LINE, status);
  });
}

}  // extern "C"
