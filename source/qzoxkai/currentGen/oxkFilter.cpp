// The filter preferences: four operations on the framework's preferences,
// each in a 120 form that takes the filter kind and an old form that is the
// 120 form with kind 0. None is traced or writes error text: the status
// code alone reports the outcome. The filtered identifiers come back as the
// host's property identifiers through the attribute filter map.
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/configurationFiles.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/allocationOutcome.h"

using namespace nQZOXKAI100;
using nQZMSAI100::tFilterPreferences;

namespace {

constexpr const char* kSource = nStatusSource::kFilter;
// Where the identifier list and the class name are made.
constexpr uint32_t kListLine = 88;
constexpr uint32_t kNameLine = 91;
// Where the conversions report a names array that cannot be rebuilt.
constexpr uint32_t kNamesArrayLine = 867;

// Runs `work(status, preferences)` once the framework's preferences are
// there; their failure is the call's status, before any argument is read.
template <class Work>
int32_t runPreferences(Work&& work) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tFilterPreferences* preferences = tFilterPreferences::getInstance(status);
        if (status.isNotFatal()) work(status, *preferences);
      },
      kSource);
}

// The names into the caller's string array, rebuilt to their count and
// filled in order (the first failure stops; the rest stay empty).
void writeNames(std::vector<nQZMSAI100::tWideString>& names, LStrArrayHandle* out, tStatus2& status) {
  if (!out) return void(status.setCode(kErrorOutOfMemory, kComponent, kConvertSource, kNamesArrayLine));
  std::vector<tCaseInsensitiveWString> texts;
  texts.reserve(names.size());
  for (nQZMSAI100::tWideString& name : names) texts.emplace_back(std::move(name));
  tStatusBridge bridge(status);
  convertWideStringsToHostStringArray(texts, reinterpret_cast<tHostStringArrayHandle*>(out), bridge);
}

}  // namespace

QZOXKAI_API int32_t VyrexGetFilteredIDs120(LStrHandle* className, uint32_t* filterValue, UHandle* identifiers,
                                           uint32_t filterKind) {
  return runPreferences([&](tStatus2& status, tFilterPreferences& preferences) {
    if (!filterValue) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kSource));
    std::vector<int32_t> allowed;
    if (!allocationSucceeded([&] { allowed.reserve(1); }))
      return void(status.setCode(kErrorOutOfMemory, kComponent, kSource, kListLine));
    tCaseInsensitiveWString name;
    if (!makeWorkingString(name, kSource, kNameLine, status)) return;
    hostStringToWideString(className ? *className : nullptr, name, status);
    uint32_t value = *filterValue;
    preferences.getFilteredIDs(filterKind, name.str(), value, allowed, status);
    *filterValue = value;  // the framework's value, whatever it answered
    if (value == 0) return;
    if (!identifiers) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kSource));
    getFilteredAttributeIds(name, allowed, identifiers, status);
  });
}

QZOXKAI_API int32_t VyrexGetFilteredIDs(LStrHandle* className, uint32_t* filterValue, UHandle* identifiers) {
  return VyrexGetFilteredIDs120(className, filterValue, identifiers, 0);
}

QZOXKAI_API int32_t VyrexGetConfDevices120(uint32_t filterKind, LStrArrayHandle* names) {
  return runPreferences([&](tStatus2& status, tFilterPreferences& preferences) {
    std::vector<nQZMSAI100::tWideString> devices;
    preferences.getConfDevices(filterKind, devices, status);
    if (status.isNotFatal()) writeNames(devices, names, status);
  });
}

QZOXKAI_API int32_t VyrexGetConfDevices(LStrArrayHandle* names) { return VyrexGetConfDevices120(0, names); }

QZOXKAI_API int32_t VyrexSetFilterPref120(uint32_t filterKind, uint32_t filterValue, LStrArrayHandle names) {
  return runPreferences([&](tStatus2& status, tFilterPreferences& preferences) {
    std::vector<tCaseInsensitiveWString> texts;
    hostStringArrayToWideStrings(reinterpret_cast<tHostStringArrayHandle>(names), texts, status);
    std::vector<nQZMSAI100::tWideString> list;
    list.reserve(texts.size());
    for (tCaseInsensitiveWString& text : texts) list.push_back(std::move(text.str()));
    preferences.setFilterPref(filterKind, filterValue, list, status);
  });
}

QZOXKAI_API int32_t VyrexSetFilterPref(uint32_t filterValue, LStrArrayHandle names) {
  return VyrexSetFilterPref120(0, filterValue, names);
}

QZOXKAI_API int32_t VyrexGetFilterPref120(uint32_t filterKind, uint32_t* filterValue, LStrArrayHandle* names) {
  return runPreferences([&](tStatus2& status, tFilterPreferences& preferences) {
    if (!filterValue) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kSource));
    std::vector<nQZMSAI100::tWideString> list;
    preferences.getFilterPref(filterKind, *filterValue, list, status);
    if (status.isNotFatal()) writeNames(list, names, status);
  });
}

QZOXKAI_API int32_t VyrexGetFilterPref(uint32_t* filterValue, LStrArrayHandle* names) {
  return VyrexGetFilterPref120(0, filterValue, names);
}
