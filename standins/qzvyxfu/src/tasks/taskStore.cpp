// Saving tasks and channels into the configuration store, deleting them,
// rendering a task as configuration text, copying global channels, and the
// tests for the configuration assistant's data.
#include <qzvyx/taskApi.h>
#include <qzvyx/tConfigSessionManager.h>

#include "support/callLog.h"
#include "tasks/configSessions.h"
#include "tasks/storeLocation.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;
using nQZMHWCF100::trimName;

namespace {

// Each public call logs its arguments first, and with a status that is already fatal it goes no
// further than that and touches no store. Saving copies the live task's configuration out, works
// out the target store and name, then builds and places the section inside the changeStore
// callback, so the task itself is no longer needed by then. Deleting and cloning work on stored
// sections alone. Where a call takes both a name and a location for the object it looks up, a
// store marker in the name wins over the location.
constexpr const char* kFile = "taskStore";

// What every saved object holds first: its GUID (kept when it replaces an
// object), the author as given and the options.
std::vector<tIniEntry> storeEntries(const tIniSection* replaced, const tWideString& author, uint32_t editing,
                                    uint32_t deletion, uint32_t fromAPI) {
  const tIniEntry* guid = replaced ? replaced->find(u"GUID") : nullptr;
  // Any non-zero flag is stored as 1, so a caller's 5 and 1 give the same entry.
  auto flag = [](uint32_t value) { return tWideString(value ? u"1" : u"0"); };
  // Without a replaced object, or when it has no GUID entry, a new GUID is made. The 0 that ends
  // each entry is the same for all five.
  return {{u"GUID", guid ? guid->value : newGuidText(), 0},
          {u"Author", author.empty() ? tWideString(u"\"\"") : quotedValue(author), 0},
          {u"AllowInteractiveEditing", flag(editing), 0},
          {u"AllowInteractiveDeletion", flag(deletion), 0},
          {u"SavedFromAPI", flag(fromAPI), 0}};
}

// Puts the section into the store in place of the object of its title, or
// after the others; an object of that title with overwrite 0 is refused.
void putSection(std::vector<tIniSection>& sections, std::u16string_view kind, std::u16string_view name,
                uint32_t overwrite, tIniSection section, tStatus2& status) {
  tIniSection* existing = findStoredSection(sections, kind, name);
  if (existing && !overwrite)
    return tErrorReport().context(name).raise(status, kErrorStoredNameInUse, kFile, __LINE__);
  // Assigning in place keeps the object's position among the sections. The pointer into the vector
  // stays valid because push_back, which may move the elements, runs only when nothing was found.
  if (existing)
    *existing = std::move(section);
  else
    sections.push_back(std::move(section));
}

// The configuration of a live task, and its name.
bool liveConfiguration(tTask* task, tTaskConfiguration& configuration, tWideString& name, tStatus2& status) {
  // The reference lasts until this function returns, so the task's contents cannot be freed while
  // they are copied, even if another thread destroys the task. Callers then work on the copies
  // with no hold on the task.
  tTaskUse use(task, status);
  if (!use) return false;
  guardAllocation(status, kFile, __LINE__, [&] {
    configuration = use.model().configuration();
    name = task->getName();
  });
  return status.isNotFatal();
}

// The store named by a location text.
bool storeOf(const tWideString& location, tLocation& store, tStatus2& status) {
  return parseLocation(location, store, status);
}

// A null targetMachine means the caller gave none, and the store then comes from parsing the task
// name.
void deleteTask(const tWideString& taskName, const tWideString* targetMachine, tStatus2& status) {
  if (status.isFatal()) return;
  tWideString name;
  tLocation store;
  if (!parseQualifiedName(taskName, name, store, status)) return;
  // The machine's location replaces the parsed store only when the name has no marker of its own.
  if (targetMachine && taskName.find(kSessionMarker) == tWideString::npos && !storeOf(*targetMachine, store, status))
    return;
  changeStore(store, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    tIniSection* found = findStoredSection(sections, u"Task", name);
    if (!found) return tErrorReport().context(name).raise(s, kErrorTaskNotFound, kFile, __LINE__);
    // The pointer is turned into an iterator through its offset: for the third section, found -
    // data() is 2 and begin() + 2 is erased.
    sections.erase(sections.begin() + (found - sections.data()));
  }, status);
}

// Removes the entries of the task's own channel of that name; false when it has none.
bool eraseOwnChannel(tIniSection& task, std::u16string_view channel) {
  // A task's own channel is a group of entries sharing a key prefix, and its name is the value of
  // the prefix's Name key. For a channel V stored as "a.Name", this finds that entry and then
  // removes "a.Name", "a.Min" and whatever else starts with "a.".
  for (const tIniEntry& entry : task.entries) {
    std::u16string_view key = entry.key;
    size_t dot = key.find(u'.');
    // The key is split at its first dot, so "a.b.Name" leaves "b.Name" and does not count as a
    // channel's name.
    if (dot == std::u16string_view::npos || !namesEqual(key.substr(dot + 1), u"Name") ||
        !namesEqual(unquotedValue(entry.value), trimName(channel)))
      continue;
    // The prefix must be a copy, since key views a string that erase_if may move or destroy. It
    // keeps the dot, so that "a1." does not also match the entries of "a10.".
    const tWideString prefix(key.substr(0, dot + 1));
    std::erase_if(task.entries, [&](const tIniEntry& e) {
      return e.key.size() > prefix.size() && namesEqual(std::u16string_view(e.key).substr(0, prefix.size()), prefix);
    });
    // The loop must end here, as the erase has invalidated its iterators. Only the first channel
    // of that name is removed.
    return true;
  }
  return false;
}

void deleteChannel(const tWideString& taskName, const tWideString& channelName, const tWideString* targetMachine,
                   tStatus2& status) {
  if (status.isFatal()) return;
  tWideString task, channel;
  tLocation store, channelStore;
  if (!parseQualifiedName(taskName, task, store, status) ||
      !parseQualifiedName(channelName, channel, channelStore, status))
    return;
  // A global channel names its store with its own name.
  if (task.empty()) store = channelStore;
  // The marker is looked for in the name that decided the store: the channel's when the task name
  // is empty, else the task's.
  const tWideString& qualified = task.empty() ? channelName : taskName;
  if (targetMachine && qualified.find(kSessionMarker) == tWideString::npos && !storeOf(*targetMachine, store, status))
    return;
  changeStore(store, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    // A global channel is a section of its own and goes as a whole; a task's channel loses only
    // its entries, and the task's section stays.
    if (task.empty()) {
      tIniSection* found = findStoredSection(sections, u"Chan", channel);
      if (!found) return tErrorReport().context(channel).raise(s, kErrorStoredChannelNotFound, kFile, __LINE__);
      sections.erase(sections.begin() + (found - sections.data()));
      return;
    }
    tIniSection* found = findStoredSection(sections, u"Task", task);
    if (!found) return tErrorReport().context(task).raise(s, kErrorTaskNotFound, kFile, __LINE__);
    if (!eraseOwnChannel(*found, channel))
      tErrorReport().context(channel).raise(s, kErrorStoredChannelNotFound, kFile, __LINE__);
  }, status);
}

void saveTaskToString(const char* entryPoint, const tURL& storeURL, tTask* task, const tWideString& name,
                      tURL::tFileFormat format, tWideString& text, tStatus2& status) {
  tCallLogEntry(entryPoint).text("store", storeURL.location).task("task", task).text("name", name)
      .number("format", uint32_t(format));
  if (status.isFatal()) return;
  tTaskConfiguration configuration;
  tWideString taskName;
  tLocation store;
  // The location is parsed before the task is looked up, and both come before the format check, so
  // a call with several bad arguments reports the first of these in that order.
  if (!storeOf(storeURL.location, store, status) || !liveConfiguration(task, configuration, taskName, status)) return;
  if (format != tURL::kFileFormatINI && format != tURL::kFileFormatTabDelimited)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(format))
        .raise(status, kErrorUnsupportedFileFormat, kFile, __LINE__);
  // A blank name falls back to the task's own, while "  Run  " is saved as "Run".
  const tWideString saved = trimName(name).empty() ? taskName : tWideString(trimName(name));
  if (!checkStoredName(saved, status)) return;
  tWideString rendered;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tIniSection> sections{taskSection(configuration, saved, status)};
    // The global channels the task's channels were made from, as the store holds them.
    std::vector<tIniSection> stored;
    // The store is read at most once, and only when a channel refers to a global one. The flag is
    // set even after a failed read, so the read is not repeated for the next channel.
    bool read = false;
    for (const tChannel& channel : configuration.channels.channels()) {
      // Two channels made from the same global channel give one section, since the second finds it
      // already in the list.
      if (channel.globalChannel.empty() || findStoredSection(sections, u"Chan", channel.globalChannel)) continue;
      if (!read) readStore(store, stored, status);
      read = true;
      // A global channel that the store does not hold is left out without an error.
      if (tIniSection* global = findStoredSection(stored, u"Chan", channel.globalChannel)) sections.push_back(*global);
    }
    // Building the task's section or reading the store may have failed through status without an
    // exception, so nothing is rendered from incomplete sections.
    if (status.isNotFatal()) rendered = writeConfigurationSections(format, sections);
  });
  // The caller's text is replaced only on success; after a failure it still holds what it held
  // before.
  if (status.isNotFatal()) text.swap(rendered);
}

// Whether the stored object's section holds the assistant's data.
void assistantDataPresent(std::u16string_view kind, int32_t notFound, const tWideString& qualified, uint32_t& present,
                          tStatus2& status) {
  // The answer is cleared before the status check, so the caller reads 0 after every failure too.
  present = 0;
  if (status.isFatal()) return;
  tWideString name;
  tLocation store;
  if (!parseQualifiedName(qualified, name, store, status)) return;
  std::vector<tIniSection> sections;
  readStore(store, sections, status);
  if (status.isFatal()) return;
  const tIniSection* found = findStoredSection(sections, kind, name);
  if (!found) return tErrorReport().context(name).raise(status, notFound, kFile, __LINE__);
  const tIniEntry* data = found->find(u"AssistantData");
  // An entry whose value is empty once unquoted counts as no data, the same as a missing entry.
  present = data && !unquotedValue(data->value).empty() ? 1 : 0;
}

}  // namespace

void MAPISaveTask(tTask* task, const tWideString& saveAs, const tWideString& author, uint32_t overwrite,
                  uint32_t allowInteractiveEditing, uint32_t allowInteractiveDeletion, uint32_t isSavedFromAPI,
                  tStatus2& status) {
  tCallLogEntry("MAPISaveTask").task("task", task).text("saveAs", saveAs).text("author", author)
      .number("overwrite", overwrite).number("allowInteractiveEditing", allowInteractiveEditing)
      .number("allowInteractiveDeletion", allowInteractiveDeletion).number("isSavedFromAPI", isSavedFromAPI);
  if (status.isFatal()) return;
  tTaskConfiguration configuration;
  tWideString name;
  tLocation store;
  // The task's own name and configured location are the defaults, which a non-blank saveAs may
  // replace below.
  if (!liveConfiguration(task, configuration, name, status) || !storeOf(configuration.location, store, status)) return;
  // A name with the store marker saves into the store it names, where
  // delete and load look for it.
  if (!trimName(saveAs).empty() && !readStoredName(saveAs, store, name, store, status)) return;
  if (!checkStoredName(name, status)) return;
  changeStore(store, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    tIniSection section = taskSection(configuration, name, s);
    // The object to be replaced is looked up before putSection overwrites it, because its GUID has
    // to be carried into the new entries.
    std::vector<tIniEntry> entries = storeEntries(findStoredSection(sections, u"Task", name), author,
                                                  allowInteractiveEditing, allowInteractiveDeletion, isSavedFromAPI);
    section.entries.insert(section.entries.begin(), entries.begin(), entries.end());
    // taskSection reports its failures in s, and an incomplete section must not replace a stored
    // task.
    if (s.isNotFatal()) putSection(sections, u"Task", name, overwrite, std::move(section), s);
  }, status);
}

void MAPISaveChannel(tTask* task, const tWideString& channel, const tWideString& saveAs, const tWideString& author,
                     uint32_t overwrite, uint32_t allowInteractiveEditing, uint32_t allowInteractiveDeletion,
                     uint32_t isSavedFromAPI, tStatus2& status) {
  tCallLogEntry("MAPISaveChannel").task("task", task).text("channel", channel).text("saveAs", saveAs)
      .text("author", author).number("overwrite", overwrite).number("allowInteractiveEditing", allowInteractiveEditing)
      .number("allowInteractiveDeletion", allowInteractiveDeletion).number("isSavedFromAPI", isSavedFromAPI);
  if (status.isFatal()) return;
  tTaskConfiguration configuration;
  tWideString taskName;
  tLocation store;
  if (!liveConfiguration(task, configuration, taskName, status) || !storeOf(configuration.location, store, status))
    return;
  // The pointer leads into the local configuration copy, which outlives the callback that uses it
  // below.
  const tChannel* saved = configuration.channels.find(tWideString(trimName(channel)));
  if (!saved) return tErrorReport().context(channel).raise(status, kErrorChannelNotInTask, kFile, __LINE__);
  tWideString name = saved->name;
  if (!trimName(saveAs).empty() && !readStoredName(saveAs, store, name, store, status)) return;
  if (!checkStoredName(name, status)) return;
  changeStore(store, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    tIniSection section{u"Chan " + name, 0,
                        storeEntries(findStoredSection(sections, u"Chan", name), author, allowInteractiveEditing,
                                     allowInteractiveDeletion, isSavedFromAPI)};
    // The empty prefix gives the entries bare keys, as the section belongs to this one channel.
    appendChannelEntries(*saved, u"", section.entries, s);
    // The section's title names the channel.
    std::erase_if(section.entries, [](const tIniEntry& e) { return namesEqual(e.key, u"Name"); });
    // The assistant's data comes from the task's configuration and is written under the key that
    // assistantDataPresent looks for; empty data leaves no entry.
    if (!configuration.assistantData.empty())
      section.entries.push_back({u"AssistantData", quotedValue(configuration.assistantData), 0});
    if (s.isNotFatal()) putSection(sections, u"Chan", name, overwrite, std::move(section), s);
  }, status);
}

void MAPIDeleteTaskConfig(const tWideString& taskName, tStatus2& status) {
  tCallLogEntry("MAPIDeleteTaskConfig").text("taskName", taskName);
  deleteTask(taskName, nullptr, status);
}

void MAPIDeleteTaskConfig(const tWideString& taskName, const tWideString& targetMachine, tStatus2& status) {
  tCallLogEntry("MAPIDeleteTaskConfig").text("taskName", taskName).text("targetMachine", targetMachine);
  // The pointer is never null here, so even an empty machine text is parsed as a location when the
  // name has no marker.
  deleteTask(taskName, &targetMachine, status);
}

void MAPIDeleteChannelConfig(const tWideString& taskName, const tWideString& channelName, tStatus2& status) {
  tCallLogEntry("MAPIDeleteChannelConfig").text("taskName", taskName).text("channelName", channelName);
  deleteChannel(taskName, channelName, nullptr, status);
}

void MAPIDeleteChannelConfig(const tWideString& taskName, const tWideString& channelName,
                             const tWideString& targetMachine, tStatus2& status) {
  tCallLogEntry("MAPIDeleteChannelConfig").text("taskName", taskName).text("channelName", channelName)
      .text("targetMachine", targetMachine);
  deleteChannel(taskName, channelName, &targetMachine, status);
}

void MAPISaveTaskToString(const tURL& store, tTask* task, const tWideString& name, tURL::tFileFormat format,
                          tWideString& text, tStatus2& status) {
  saveTaskToString("MAPISaveTaskToString", store, task, name, format, text, status);
}

void MAPISaveTaskToUTF8INIString(const tURL& store, tTask* task, const tWideString& name, tURL::tFileFormat format,
                                 tWideString& text, tStatus2& status) {
  // This gives the same text as MAPISaveTaskToString; only the logged entry point differs.
  saveTaskToString("MAPISaveTaskToUTF8INIString", store, task, name, format, text, status);
}

void MAPICloneGlobalChannel(const tWideString& channel, const tWideString& copyName, const tWideString& readStore_,
                            const tWideString& writeStore, tStatus2& status) {
  tCallLogEntry("MAPICloneGlobalChannel").text("channel", channel).text("copyName", copyName)
      .text("readStore", readStore_).text("writeStore", writeStore);
  if (status.isFatal()) return;
  tWideString name, copy;
  tLocation from, to, marked;
  if (!parseQualifiedName(channel, name, from, status) || !parseQualifiedName(copyName, copy, marked, status)) return;
  // readStore_ is used only when the channel's name has no marker, as with the machine in the
  // delete calls.
  if (channel.find(kSessionMarker) == tWideString::npos && !storeOf(readStore_, from, status)) return;
  if (!storeOf(writeStore, to, status) || !checkStoredName(copy, status)) return;
  std::vector<tIniSection> sections;
  readStore(from, sections, status);
  if (status.isFatal()) return;
  const tIniSection* found = findStoredSection(sections, u"Chan", name);
  if (!found) return tErrorReport().context(name).raise(status, kErrorStoredChannelNotFound, kFile, __LINE__);
  // The section is copied out of the source list, so that its title and GUID can be changed
  // without altering what was read.
  tIniSection section = *found;
  changeStore(to, [&](std::vector<tIniSection>& target, tStatus2& s) {
    section.name = u"Chan " + copy;
    // The copy is an object of its own and gets a fresh GUID. A source without a GUID entry gives
    // a copy without one.
    for (tIniEntry& entry : section.entries)
      if (namesEqual(entry.key, u"GUID")) entry.value = newGuidText();
    // Overwrite is fixed at 0, so a global channel already stored under the copy's name is refused
    // with kErrorStoredNameInUse.
    putSection(target, u"Chan", copy, 0, std::move(section), s);
  }, status);
}

void persistedTaskAssistantBLObPresent(const tWideString& name, uint32_t& present, tStatus2& status) {
  tCallLogEntry("persistedTaskAssistantBLObPresent").text("name", name);
  assistantDataPresent(u"Task", kErrorTaskNotFound, name, present, status);
}

void persistedChannelAssistantBLObPresent(const tWideString& name, uint32_t& present, tStatus2& status) {
  tCallLogEntry("persistedChannelAssistantBLObPresent").text("name", name);
  assistantDataPresent(u"Chan", kErrorStoredChannelNotFound, name, present, status);
}

}  // namespace nQZMSAI100
