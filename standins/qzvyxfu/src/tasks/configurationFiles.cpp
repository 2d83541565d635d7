// The tasks, global channels and scales of a store written to a
// configuration file and read back into a store. The file holds the
// objects' sections as the store holds them, less the keys that tie them to
// one store (their GUIDs, parents and dependencies): objects refer to each
// other by name. An import reads and checks the whole file, then makes one
// change of the target store, so that it adds everything or nothing.
#include <qzvyx/configurationFiles.h>

#include <filesystem>
#include <set>
#include <string>

#include <qzvyxfu_testing.h>

#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/configSessions.h"
#include "tasks/storageSessions.h"

namespace nQZMSAI100 {

using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;
using nQZMHWCF100::trimName;

namespace {

constexpr const char* kFile = "configurationFiles";
// A file larger than this is no configuration file.
constexpr uintmax_t kLargestFile = uintmax_t(64) << 20;
// The classes a configuration file carries, by the first word of their titles.
constexpr std::u16string_view kFileClasses[] = {u"Task", u"Chan", u"Scale"};

// The class word of a section title that a configuration file carries, and
// the name after it; false for another title.
bool fileObject(std::u16string_view title, std::u16string_view& word, std::u16string_view& name) {
  const size_t space = std::min(title.find(u' '), title.size());
  for (std::u16string_view known : kFileClasses)
    if (namesEqual(title.substr(0, space), known)) {
      word = known;
      name = trimName(title.substr(space));
      return true;
    }
  return false;
}

// The keys that name other objects of one store by GUID.
bool isStoreTie(std::u16string_view key) {
  return namesEqual(key, u"GUID") || namesEqual(key, u"Parent") || namesEqual(key, u"Dependencies");
}

// A section as a file carries it: its title and its keys less the ties.
tIniSection fileSection(const tIniSection& section) {
  tIniSection carried{section.name, section.line, {}};
  for (const tIniEntry& entry : section.entries)
    if (!isStoreTie(entry.key)) carried.entries.push_back(entry);
  return carried;
}

bool validFormat(tURL::tFileFormat format, tStatus2& status) {
  if (format == tURL::kFileFormatINI || format == tURL::kFileFormatTabDelimited) return true;
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(format))
      .raise(status, kErrorUnsupportedFileFormat, kFile, __LINE__);
  return false;
}

bool filePath(const tWideString& text, std::filesystem::path& path, tStatus2& status) {
  const std::u16string_view trimmed = trimName(text);
  if (trimmed.empty()) {
    tErrorReport().context(text).raise(status, kErrorFileNotReadable, kFile, __LINE__);
    return false;
  }
  path = std::filesystem::path(std::u16string(trimmed));
  return true;
}

void raiseAtLine(int32_t code, std::u16string_view context, uint32_t line, tStatus2& status, uint32_t sourceLine) {
  tErrorReport().context(context).text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(line)))
      .raise(status, code, kFile, sourceLine);
}

// The objects of a configuration text, each checked on its own: a title of
// a carried class with a valid name, given once; other stored classes and
// the store's own section are skipped, any other title refused.
void readFileObjects(tURL::tFileFormat format, const tWideString& text, std::vector<tIniSection>& objects,
                     tStatus2& status) {
  std::vector<tIniSection> sections;
  readConfigurationSections(format, text, sections, status);
  if (status.isFatal()) return;
  std::vector<tIniSection> read;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::set<std::pair<std::u16string, std::u16string>> seen;
    for (const tIniSection& section : sections) {
      std::u16string_view word, name;
      if (!fileObject(section.name, word, name)) {
        const size_t space = std::min(section.name.find(u' '), section.name.size());
        bool stored = namesEqual(section.name, u"Store");
        for (const nQZVYXA100::tStorageClassInfo& c : nQZVYXA100::kStorageClasses)
          stored = stored || namesEqual(std::u16string_view(section.name).substr(0, space), c.word);
        if (stored) continue;
        return raiseAtLine(kErrorConfigurationSyntax, section.name, section.line, status, __LINE__);
      }
      if (!checkStoredName(name, status)) return;
      std::u16string folded(name);
      for (char16_t& c : folded) c = nQZMHWCF100::foldNameUnit(c);
      if (!seen.emplace(std::u16string(word), folded).second)
        return raiseAtLine(kErrorConfigurationSyntax, section.name, section.line, status, __LINE__);
      tIniSection object = fileSection(section);
      object.name = tWideString(word) + u" " + tWideString(name);
      read.push_back(std::move(object));
    }
    // The stored keys (classes, typed values) as a store reads them.
    tStoreState state;
    readStoredObjects(read, state, status);
  });
  if (status.isNotFatal()) objects.swap(read);
}

// Adds the file's objects to a store's sections: a new one at the end with
// a new GUID, one of a class and name in use in its place with the GUID it
// had (refused with `replace` 0). Then every added task and global channel
// is read as a load would read it, against the store as it will be.
void mergeFileObjects(std::vector<tIniSection>& sections, const std::vector<tIniSection>& objects,
                      const tLocation& location, uint32_t replace, tStatus2& status) {
  std::vector<tIniSection> merged = sections;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tIniSection& object : objects) {
      std::u16string_view word, name;
      fileObject(object.name, word, name);
      tIniSection* found = findStoredSection(merged, word, name);
      tWideString guid;
      if (found) {
        if (!replace) return tErrorReport().context(name).raise(status, kErrorStoredNameInUse, kFile, __LINE__);
        if (const tIniEntry* kept = found->find(u"GUID")) guid = kept->value;
      } else {
        found = &merged.emplace_back();
      }
      *found = object;
      found->entries.insert(found->entries.begin(), tIniEntry{u"GUID", guid.empty() ? newGuidText() : guid, 0});
    }
  });
  if (status.isFatal()) return;
  for (const tIniSection& object : objects) {
    if (status.isFatal()) return;
    std::u16string_view word, name;
    fileObject(object.name, word, name);
    if (word == u"Task") {
      tTaskConfiguration configuration;
      tIniSection task = object;
      task.name = tWideString(name);
      applyTaskSection(task, location, configuration, status, &merged);
    } else if (word == u"Chan") {
      tChannel channel;
      channelFromSection(object, name, channel, status);
    }
  }
  tStoreState state;
  readStoredObjects(merged, state, status);
  if (status.isNotFatal()) sections.swap(merged);
}

void readFileText(const std::filesystem::path& path, tWideString& text, tStatus2& status) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kLargestFile)
    return tErrorReport().context(path.u16string()).raise(status, kErrorFileNotReadable, kFile, __LINE__);
  tStatus2 local;
  nQZMHWCF100::readTextFile(path, text, local);
  if (local.isFatal()) tErrorReport().context(path.u16string()).raise(status, local.getCode(), kFile, __LINE__);
}

}  // namespace

void exportTasksChannelsScalesToFile(const tWideString& file, const tWideString& store, tURL::tFileFormat format,
                                     uint32_t replace, tStatus2& status) {
  tCallLogEntry("exportTasksChannelsScalesToFile")
      .text("file", file)
      .text("store", store)
      .number("format", uint32_t(format))
      .number("replace", replace);
  if (status.isFatal() || !validFormat(format, status)) return;
  tLocation location;
  std::filesystem::path path;
  if (!parseLocation(store, location, status) || !filePath(file, path, status)) return;
  std::vector<tIniSection> sections;
  readStore(location, sections, status);
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tIniSection> carried;
    for (const tIniSection& section : sections) {
      std::u16string_view word, name;
      if (fileObject(section.name, word, name)) carried.push_back(fileSection(section));
    }
    const tWideString text = writeConfigurationSections(format, carried);
    // What cannot be read back as written (a key or name that the form
    // cannot hold) is not written.
    std::vector<tIniSection> again;
    tStatus2 reread;
    readConfigurationSections(format, text, again, reread);
    bool same = reread.isNotFatal() && again.size() == carried.size();
    for (size_t i = 0; same && i < carried.size(); ++i) {
      same = again[i].name == carried[i].name && again[i].entries.size() == carried[i].entries.size();
      for (size_t k = 0; same && k < carried[i].entries.size(); ++k)
        same = again[i].entries[k].key == carried[i].entries[k].key &&
               again[i].entries[k].value == carried[i].entries[k].value;
      if (!same) return tErrorReport().context(carried[i].name).raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
    }
    if (!same) return tErrorReport().context(path.u16string()).raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
    switch (writeFileAtomically(path, nQZMHWCF100::utf8FromWide(text), replace != 0)) {
      case tWriteOutcome::written: return;
      case tWriteOutcome::exists:
        return tErrorReport().context(path.u16string()).raise(status, kErrorFileExists, kFile, __LINE__);
      case tWriteOutcome::failed:
        return tErrorReport().context(path.u16string()).raise(status, kErrorFileNotWritable, kFile, __LINE__);
    }
  });
}

void importTasksChannelsScalesFromFile(const tWideString& file, tURL::tFileFormat format, const tWideString& store,
                                       uint32_t replace, tStatus2& status) {
  tCallLogEntry("importTasksChannelsScalesFromFile")
      .text("file", file)
      .number("format", uint32_t(format))
      .text("store", store)
      .number("replace", replace);
  if (status.isFatal() || !validFormat(format, status)) return;
  tLocation location;
  std::filesystem::path path;
  if (!parseLocation(store, location, status) || !filePath(file, path, status)) return;
  tWideString text;
  readFileText(path, text, status);
  std::vector<tIniSection> objects;
  readFileObjects(format, text, objects, status);
  if (status.isFatal()) return;
  changeStore(location, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    mergeFileObjects(sections, objects, location, replace, s);
  }, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

int32_t checkConfigurationText(const std::u16string& text, uint32_t format) {
  nQZMDBG100::tStatus2 status;
  std::vector<nQZMHWCF100::tIniSection> objects, sections;
  nQZMSAI100::readFileObjects(nQZMSAI100::tURL::tFileFormat(format), text, objects, status);
  if (status.isFatal()) return status.getCode();
  nQZMSAI100::mergeFileObjects(sections, objects, nQZMSAI100::tLocation{}, 0, status);
  if (status.isNotFatal() && sections.size() != objects.size()) return -1;
  return status.getCode();
}

}  // namespace qzvyxTesting
