// Where a task's stored configuration lives: the location text of the
// framework's callers, the configuration text of stored tasks and global
// channels (the keys are listed in qzvyx/taskApi.h), and the tasks and
// channels of a store.
#pragma once

#include <charconv>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/enums.h>

#include "tasks/taskModel.h"

namespace nQZMSAI100 {

struct tLocation {
  tWideString storePath;  // the INI file of a local store; empty: this system's default store
  tWideString memoryName;  // a store of its own in memory ("<this system>:MEMORYSTORAGE=<name>")
};

// Whether a host name names this system: empty, ".", "127.0.0.1" or
// "localhost" (ignoring case), blanks around it aside.
bool isThisSystem(std::u16string_view host);

// Reads a location: empty, a name of this system ("127.0.0.1", "localhost",
// "."), "<this system>:INIFILESTORAGE=<path>", or a bare path of an INI file.
// False, with kErrorRemoteTargetNotSupported naming it, for another system.
bool parseLocation(const tWideString& text, tLocation& location, tStatus2& status);

// A stored object's name split from the store it names: "<name>::||::URL=<location>"
// gives the name and that location, a plain name the default store.
bool parseQualifiedName(const tWideString& text, tWideString& name, tLocation& location, tStatus2& status);
// A stored object's name as save, delete and load all read it: the name
// before the store marker and the store the marker names; without a marker
// the (trimmed) name and `otherwise`.
bool readStoredName(const tWideString& text, const tLocation& otherwise, tWideString& name, tLocation& store,
                    tStatus2& status);

// The sections of a configuration text: INI "[<title>]" sections, or
// tab-delimited lines where "Task<TAB><name>", "Chan<TAB><name>" and
// "Scale<TAB><name>" begin the sections "Task <name>", "Chan <name>" and
// "Scale <name>".
void readConfigurationSections(tURL::tFileFormat format, const tWideString& text,
                               std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status);
// The configuration text of sections in `format` (throws std::bad_alloc).
tWideString writeConfigurationSections(tURL::tFileFormat format, const std::vector<nQZMHWCF100::tIniSection>& sections);

// The tasks of a configuration text, one section each, named by the task's
// name: INI "[Task <name>]" sections, or tab-delimited lines.
void readTaskSections(tURL::tFileFormat format, const tWideString& text,
                      std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status);
// The section of that task (ignoring case), or null.
const nQZMHWCF100::tIniSection* findTaskSection(const std::vector<nQZMHWCF100::tIniSection>& sections,
                                                std::u16string_view name);
// The section of that title kind ("Task", "Chan") and name (ignoring case)
// among a store's sections, or null.
nQZMHWCF100::tIniSection* findStoredSection(std::vector<nQZMHWCF100::tIniSection>& sections, std::u16string_view kind,
                                            std::u16string_view name);
// The stored task of that name at the location: false when the store holds
// no such task.
bool findStoredTask(const tLocation& location, std::u16string_view name, nQZMHWCF100::tIniSection& section,
                    tStatus2& status);
// Applies a task's section to a configuration: its channels are added (a
// channel list of physical channels and the global channels of `store`, then
// the task's own channels), its timing and trigger keys replace those
// values, the assistant's data is kept; then the whole is checked as the
// timing and trigger functions check their values. With `storeSections`
// the global channels are those sections' rather than the store's.
void applyTaskSection(const nQZMHWCF100::tIniSection& section, const tLocation& store,
                      tTaskConfiguration& configuration, tStatus2& status,
                      const std::vector<nQZMHWCF100::tIniSection>* storeSections = nullptr);

// The channels of a channel list: physical channels with their defaults and
// the global channels of the store (a physical channel's name wins).
void channelsFromList(const tWideString& list, const tLocation& store, std::vector<tChannel>& channels,
                      tStatus2& status, const std::vector<nQZMHWCF100::tIniSection>* storeSections = nullptr);

// A number of the store: the whole text (blanks around it aside) one value of T.
template <class T>
bool readNumber(std::u16string_view text, T& value) {
  std::string narrow = nQZMHWCF100::utf8FromWide(nQZMHWCF100::trimName(text));
  auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return !narrow.empty() && result.ec == std::errc() && result.ptr == narrow.data() + narrow.size();
}
// A double as text that reads back to the same value (17 digits).
tWideString exactText(double value);
// The elements of a stored list: quoted texts or plain ones, separated by
// commas. False for a quoted element that does not end.
bool readList(std::u16string_view text, std::vector<tWideString>& elements);
// The keys of a stored object that its class's own readers skip: GUID,
// Author, the three options, and the keys of qzvyx/storage.h (StorageClass,
// Parent, ClassID, Simulated, Dependencies, Value.0x<id>).
inline constexpr std::u16string_view kStoredValuePrefix = u"Value.0x";
bool isStoreKey(std::u16string_view key);
// A name as a key of the store: not empty, and nothing that would end its
// section's title or line (kErrorNameEmpty, kErrorNameInvalidCharacter).
bool checkStoredName(std::u16string_view name, tStatus2& status);

// A text value as the store writes it: as it is, or quoted with escapes
// when it has blanks at an end, a quotation mark first or a control
// character (throws std::bad_alloc).
tWideString quotedValue(std::u16string_view text);
// The text quoted with those escapes, always (the elements of stored lists).
tWideString quotedText(std::u16string_view text);
// A value as read: a quoted text unescaped, any other as it is.
tWideString unquotedValue(std::u16string_view text);

// The entries of a channel (prefixed, "Channel0." or ""); throws std::bad_alloc.
void appendChannelEntries(const tChannel& channel, std::u16string_view prefix,
                          std::vector<nQZMHWCF100::tIniEntry>& entries, tStatus2& status);
// A channel from the entries of a global channel's section, named `name`.
bool channelFromSection(const nQZMHWCF100::tIniSection& section, std::u16string_view name, tChannel& channel,
                        tStatus2& status);
// The section of a task's configuration (its channels, timing and triggers,
// and the assistant's data) titled "Task <name>"; throws std::bad_alloc.
nQZMHWCF100::tIniSection taskSection(const tTaskConfiguration& configuration, std::u16string_view name,
                                     tStatus2& status);

}  // namespace nQZMSAI100
