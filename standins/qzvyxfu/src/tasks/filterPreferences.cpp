// The filter preferences: per filter kind a value and a list of names, kept
// as a "[FilterPreferences <kind>]" section of the default store ("Value"
// and "Names"), so that every change is one change of the store and a later
// process reads what an earlier one set. Storage sessions skip the section:
// it is no stored object.
#include <qzvyx/attributes/attributeCatalogue.h>
#include <qzvyx/configurationFiles.h>

#include <qzmhwcf/qzmhwcf.h>

#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/configSessions.h"

namespace nQZMSAI100 {

using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;

namespace {

constexpr const char* kFile = "filterPreferences";

// Kind 3 gives "FilterPreferences 3". Reader and writer both build the title here, which is what
// lets one find the section that the other stored.
tWideString sectionTitle(uint32_t filterKind) { return u"FilterPreferences " + numberText(uint64_t(filterKind)); }

// The defaults double as the answer for a kind that has never been set: value 0 and no names.
struct tPreference {
  uint32_t value = 0;
  std::vector<tWideString> names;
};

// The kind's preference as the default store holds it (0 and none when it
// holds none); kErrorConfigurationSyntax for a section that cannot be read.
tPreference readPreference(uint32_t filterKind, tStatus2& status) {
  // Stays at its defaults on each early exit below, so a caller that ignores the status still gets
  // 0 and no names.
  tPreference preference;
  std::vector<tIniSection> sections;
  readStore(tLocation{}, sections, status);
  if (status.isFatal()) return preference;
  guardAllocation(status, kFile, __LINE__, [&] {
    const tWideString title = sectionTitle(filterKind);
    // The first section with the kind's title decides, and the return at the end of the body ends
    // the search there. When no section matches, the loop falls through and the defaults stand,
    // without an error.
    for (const tIniSection& section : sections) {
      if (!namesEqual(section.name, title)) continue;
      // Either key may be absent, in which case its half of the preference keeps the default. Only
      // a key that is present but cannot be read is an error.
      const tIniEntry* value = section.find(u"Value");
      const tIniEntry* names = section.find(u"Names");
      if ((value && !readNumber(value->value, preference.value)) || (names && !readList(names->value, preference.names))) {
        // The value may already have been read when the names turn out to be unreadable, so both
        // halves are reset and no half-read preference is handed back.
        preference = {};
        tErrorReport().context(section.name).text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(section.line)))
            .raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
      }
      return;
    }
  });
  return preference;
}

// Maps a class word to the owner kind that catalogue entries carry. `owner` is written only on a
// match; for another word the function returns false and the caller raises the error.
bool ownerOfClass(std::u16string_view name, tAttributeOwnerKind& owner) {
  static constexpr std::pair<std::u16string_view, tAttributeOwnerKind> kClasses[] = {
      {u"task", tAttributeOwnerKind::kTask},       {u"channel", tAttributeOwnerKind::kChannel},
      {u"timing", tAttributeOwnerKind::kTiming},   {u"trigger", tAttributeOwnerKind::kTrigger},
      {u"reader", tAttributeOwnerKind::kReader},   {u"writer", tAttributeOwnerKind::kWriter},
      {u"device", tAttributeOwnerKind::kDevice},
  };
  for (const auto& [word, kind] : kClasses)
    if (namesEqual(name, word)) return owner = kind, true;
  return false;
}

}  // namespace

// The one instance is built on the first call. It holds no preference itself, as each method goes
// to the default store or the hardware configuration.
tFilterPreferences* tFilterPreferences::getInstance(tStatus2&) {
  static tFilterPreferences preferences;
  return &preferences;
}

void tFilterPreferences::getFilteredIDs(uint32_t filterKind, const tWideString& className, uint32_t& value,
                                        std::vector<int32_t>& identifiers, tStatus2& status) {
  tCallLogEntry("getFilteredIDs").number("filterKind", filterKind).text("className", className).number("value", value);
  if (status.isFatal()) return;
  // `value` is both input and output: 0 asks for the stored preference, which is handed back
  // through the same parameter. With nothing stored it stays 0, and a mask of 0 matches no
  // attribute, so the list comes out empty.
  if (value == 0) value = readPreference(filterKind, status).value;
  tAttributeOwnerKind owner{};
  if (status.isFatal()) return;
  if (!ownerOfClass(className, owner))
    return tErrorReport().context(className).raise(status, kErrorFilterClassUnknown, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<int32_t> found;
    size_t count = 0;
    const tAttributeCatalogueEntry* catalogue = getAttributeCatalogue(count);
    // An attribute is listed when it belongs to the class and shares at least one level bit with
    // the mask. With value 5 (bits 0 and 2), an entry with levels 4 is taken and one with levels 2
    // is not.
    for (size_t i = 0; i < count; ++i)
      if (catalogue[i].owner == owner && (catalogue[i].filterLevels & value) != 0)
        found.push_back(int32_t(catalogue[i].identifier));
    // The result is swapped in only once complete, so the caller's list keeps its old content if
    // memory runs out.
    identifiers.swap(found);
  });
}

void tFilterPreferences::getConfDevices(uint32_t filterKind, std::vector<tWideString>& names, tStatus2& status) {
  tCallLogEntry("getConfDevices").number("filterKind", filterKind);
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tWideString> devices;
    // The names come from the hardware configuration, not from the names stored with the
    // preference.
    for (const nQZMHWCF100::tDevicePtr& device : nQZMHWCF100::tHardwareConfiguration::getInstance().getDevices())
      devices.push_back(device->name);
    names.swap(devices);
  });
}

void tFilterPreferences::setFilterPref(uint32_t filterKind, uint32_t value, const std::vector<tWideString>& names,
                                       tStatus2& status) {
  tCallLogEntry log("setFilterPref");
  log.number("filterKind", filterKind).number("value", value);
  for (const tWideString& name : names) log.text("name", name);
  if (status.isFatal()) return;
  // The whole edit runs inside one change of the default store, and errors inside it go to `s`,
  // the status that the change hands in.
  changeStore(tLocation{}, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    guardAllocation(s, kFile, __LINE__, [&] {
      const tWideString title = sectionTitle(filterKind);
      tWideString list;
      // The separator goes before each name but the first, so three names get two separators and
      // an empty list gives an empty text. readPreference takes the text apart again with
      // readList.
      for (size_t i = 0; i < names.size(); ++i) list += (i ? u", " : u"") + quotedText(names[i]);
      tIniSection section{title, 0, {{u"Value", numberText(uint64_t(value)), 0}, {u"Names", list, 0}}};
      // An existing section is replaced in its place, which keeps one section per kind; only a
      // kind without one is appended.
      for (tIniSection& existing : sections)
        if (namesEqual(existing.name, title)) return void(existing = std::move(section));
      sections.push_back(std::move(section));
    });
  }, status);
}

void tFilterPreferences::getFilterPref(uint32_t filterKind, uint32_t& value, std::vector<tWideString>& names,
                                       tStatus2& status) {
  tCallLogEntry("getFilterPref").number("filterKind", filterKind);
  if (status.isFatal()) return;
  // Reads into a local first, so both outputs keep their old content when the section cannot be
  // read.
  tPreference preference = readPreference(filterKind, status);
  if (status.isFatal()) return;
  value = preference.value;
  names.swap(preference.names);
}

}  // namespace nQZMSAI100
