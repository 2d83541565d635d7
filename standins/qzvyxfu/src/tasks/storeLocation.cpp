#include "tasks/storeLocation.h"

#include <charconv>
#include <filesystem>
#include <new>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;
using nQZMHWCF100::trimName;

namespace {

constexpr const char* kFile = "storeLocation";
constexpr std::u16string_view kStorePrefix = u"INIFILESTORAGE=";

bool isThisSystem(std::u16string_view host) {
  host = trimName(host);
  return host.empty() || host == u"." || host == u"127.0.0.1" || namesEqual(host, u"localhost");
}

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && namesEqual(text.substr(text.size() - end.size()), end);
}

struct tNamedValue {
  const char16_t* name;
  int32_t value;
};
constexpr tNamedValue kEnumNames[] = {
    {u"SampleClock", kTimingSampleClock},
    {u"OnDemand", kTimingOnDemand},
    {u"Handshake", kTimingHandshake},
    {u"Implicit", kTimingImplicit},
    {u"ChangeDetection", kTimingChangeDetection},
    {u"BurstHandshake", kTimingBurstHandshake},
    {u"PipelinedSampleClock", kTimingPipelinedSampleClock},
    {u"Finite", kAcquisitionFinite},
    {u"Continuous", kAcquisitionContinuous},
    {u"HWTimedSinglePoint", kAcquisitionHWTimedSinglePoint},
    {u"Rising", kEdgeRising},
    {u"Falling", kEdgeFalling},
    {u"None", kTriggerNone},
    {u"DigitalEdge", kTriggerDigitalEdge},
};

bool readEnum(std::u16string_view text, int32_t& value) {
  text = trimName(text);
  for (const tNamedValue& named : kEnumNames)
    if (namesEqual(text, named.name)) return value = named.value, true;
  std::string narrow = nQZMHWCF100::utf8FromWide(text);
  auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return !narrow.empty() && result.ec == std::errc() && result.ptr == narrow.data() + narrow.size();
}

template <class T>
bool readNumber(std::u16string_view text, T& value) {
  std::string narrow = nQZMHWCF100::utf8FromWide(trimName(text));
  auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return !narrow.empty() && result.ec == std::errc() && result.ptr == narrow.data() + narrow.size();
}

// Reads one entry into the configuration; false for an unknown key or a
// value that cannot be read.
bool readTaskEntry(const tIniEntry& entry, tTaskConfiguration& configuration, tStatus2& status) {
  auto is = [&](const char16_t* key) { return namesEqual(entry.key, key); };
  tTimingSettings& timing = configuration.timing;
  tTriggerSettings& triggers = configuration.triggers;
  if (is(u"Channels")) {
    std::vector<tChannel> channels;
    channelsFromList(entry.value, channels, status);
    configuration.channels.add(channels, status);
    return true;
  }
  if (is(u"Timing.Type")) return readEnum(entry.value, timing.timingType);
  if (is(u"Timing.SampleMode")) return readEnum(entry.value, timing.sampleMode);
  if (is(u"Timing.SamplesPerChannel")) return readNumber(entry.value, timing.samplesPerChannel);
  if (is(u"Timing.Rate")) return readNumber(entry.value, timing.rate);
  if (is(u"Timing.Source")) return timing.clockSource = entry.value, true;
  if (is(u"Timing.ActiveEdge")) return readEnum(entry.value, timing.activeEdge);
  if (is(u"StartTrigger.Type")) return readEnum(entry.value, triggers.start.type);
  if (is(u"StartTrigger.Source")) return triggers.start.source = entry.value, true;
  if (is(u"StartTrigger.Edge")) return readEnum(entry.value, triggers.start.edge);
  return false;
}

}  // namespace

bool parseLocation(const tWideString& text, tLocation& location, tStatus2& status) {
  if (status.isFatal()) return false;
  std::u16string_view view = trimName(text);
  location.storePath.clear();
  bool ok = true;
  guardAllocation(status, kFile, __LINE__, [&] {
    size_t colon = view.find(u':');
    if (colon != std::u16string_view::npos && view.size() >= colon + 1 + kStorePrefix.size() &&
        namesEqual(view.substr(colon + 1, kStorePrefix.size()), kStorePrefix)) {
      ok = isThisSystem(view.substr(0, colon));
      if (ok) location.storePath = trimName(view.substr(colon + 1 + kStorePrefix.size()));
    } else if (view.find(u'\\') != std::u16string_view::npos || view.find(u'/') != std::u16string_view::npos ||
               endsWithIgnoringCase(view, u".ini")) {
      location.storePath = view;
    } else {
      ok = isThisSystem(view);
    }
  });
  if (status.isFatal()) return false;
  if (!ok) tErrorReport().context(view).raise(status, kErrorRemoteTargetNotSupported, kFile, __LINE__);
  return ok;
}

void readTaskSections(tURL::tFileFormat format, const tWideString& text, std::vector<tIniSection>& sections,
                      tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tIniSection> read;
  if (format == tURL::kFileFormatINI) {
    std::vector<tIniSection> all;
    uint32_t line = 0;
    tStatus2 local;
    nQZMHWCF100::readIniText(text, all, local, &line);
    if (local.isFatal())
      return tErrorReport().text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(line)))
          .raise(status, local.getCode(), kFile, __LINE__);
    for (tIniSection& section : all) {
      std::u16string_view title = section.name;
      if (title.size() < 6 || !namesEqual(title.substr(0, 5), u"Task ")) continue;  // a store holds other objects too
      section.name = trimName(title.substr(5));
      read.push_back(std::move(section));
    }
  } else if (format == tURL::kFileFormatTabDelimited) {
    std::u16string_view rest = text;
    uint32_t lineNumber = 0;
    while (!rest.empty()) {
      size_t end = rest.find(u'\n');
      std::u16string_view line = rest.substr(0, end);
      rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
      ++lineNumber;
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      if (trimName(line).empty()) continue;
      size_t tab = line.find(u'\t');
      std::u16string_view key = tab == std::u16string_view::npos ? line : trimName(line.substr(0, tab));
      std::u16string_view value = tab == std::u16string_view::npos ? std::u16string_view() : trimName(line.substr(tab + 1));
      if (tab != std::u16string_view::npos && namesEqual(key, u"Task")) {
        read.push_back(tIniSection{tWideString(value), lineNumber, {}});
      } else if (tab == std::u16string_view::npos || read.empty() || key.empty() || read.back().find(key)) {
        return tErrorReport().text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(lineNumber)))
            .raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
      } else {
        read.back().entries.push_back(tIniEntry{tWideString(key), tWideString(value), lineNumber});
      }
    }
  } else {
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(format))
        .raise(status, kErrorUnsupportedFileFormat, kFile, __LINE__);
  }
  sections.swap(read);
}

const tIniSection* findTaskSection(const std::vector<tIniSection>& sections, std::u16string_view name) {
  for (const tIniSection& section : sections)
    if (namesEqual(section.name, trimName(name))) return &section;
  return nullptr;
}

bool findStoredTask(const tLocation& location, std::u16string_view name, tIniSection& section, tStatus2& status) {
  if (status.isFatal() || location.storePath.empty()) return false;
  std::filesystem::path path(location.storePath);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return false;  // an empty store
  tWideString text;
  tStatus2 local;
  nQZMHWCF100::readTextFile(path, text, local);
  if (local.isFatal()) return tErrorReport().context(location.storePath).raise(status, local.getCode(), kFile, __LINE__), false;
  std::vector<tIniSection> sections;
  readTaskSections(tURL::kFileFormatINI, text, sections, status);
  const tIniSection* found = findTaskSection(sections, name);
  if (!found) return false;
  section = *found;
  return true;
}

void applyTaskSection(const tIniSection& section, tTaskConfiguration& configuration, tStatus2& status) {
  for (const tIniEntry& entry : section.entries) {
    if (status.isFatal()) return;
    if (!readTaskEntry(entry, configuration, status) && status.isNotFatal())
      return tErrorReport()
          .context(entry.key)
          .text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(entry.line)))
          .raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
  }
  checkTimingValues(configuration.timing, configuration.channels, status);
  if (!configuration.channels.empty()) checkTimingAgainstDevices(configuration.timing, configuration.channels, status);
  checkTriggerValues(configuration.triggers, configuration.channels, status);
}

}  // namespace nQZMSAI100
