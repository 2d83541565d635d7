/*
 * Serves storage sessions over stores kept as INI sections: the sections are parsed into a
 * tStoreState, cached per store and shared as a read-only snapshot until the store's stamp
 * changes. A reader keeps the snapshot it began with, while a writer edits its own copy and
 * records each change as a function. Saving runs these functions again on the store's current
 * sections and writes back only the objects marked as changed. Sessions and operations are raw
 * pointers owned by the maps in tLive, so they must be ended through the functions here. One lock
 * guards those maps, another each store's snapshot.
 */
#include "tasks/storageSessions.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include <qzvyxfu_testing.h>

#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;
using nQZMHWCF100::trimName;

namespace {

constexpr const char* kFile = "storageSessions";

// Only A to Z are lowered; other letters keep their case. The name index and guidOfTitle both
// build on this result, so a change to the folding would alter which names collide and which GUIDs
// are made from titles.
std::u16string folded(std::u16string_view text) {
  std::u16string f(text);
  for (char16_t& c : f)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return f;
}

// Each byte becomes one UTF-16 unit, which is right only for ASCII. The callers pass digits,
// hexadecimal and GUID text.
tWideString widen(const std::string& narrow) { return tWideString(narrow.begin(), narrow.end()); }

// Parses into a local first, so guid keeps its old value when the text is no GUID. Blanks around
// the text are allowed.
bool readGuid(std::u16string_view text, tSSGUID& guid) {
  std::string narrow = nQZMHWCF100::utf8FromWide(trimName(text));
  tSSGUID parsed;
  int32_t code = 0;
  parsed._fromString(narrow.c_str(), code);
  return code >= 0 && (guid = parsed, true);
}

// The GUID of an object whose section has none (written before objects
// kept one): made from its title, so that it stays the same.
tSSGUID guidOfTitle(std::u16string_view title) {
  // Two 64-bit hashes run over the folded title with the same xor-and-multiply step but different
  // starting values, which together fill the GUID. Titles that differ only in ASCII case give the
  // same GUID. Changing a constant would give every object without a stored GUID a new identity,
  // and the parents and dependencies that name it would no longer find it.
  uint64_t halves[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
  for (char16_t c : folded(title))
    for (uint64_t& h : halves) h = (h ^ c) * 0x100000001b3ull;
  tSSGUID guid;
  guid.data1 = uint32_t(halves[0] >> 32);
  guid.data2 = uint16_t(halves[0] >> 16);
  // The low twelve bits of the first hash are kept and the top four are set to 8, so this field
  // lies between 0x8000 and 0x8FFF and the made GUID can never be all zeros.
  guid.data3 = uint16_t((halves[0] & 0x0FFF) | 0x8000);
  // The second hash is laid out byte by byte, the lowest first, so the result does not depend on
  // the machine's byte order.
  for (int i = 0; i < 8; ++i) guid.data4[i] = uint8_t(halves[1] >> (8 * i));
  return guid;
}

template <class T>
tWideString integerText(T value) {
  return widen(std::to_string(value));
}

// Puts a comma and a blank between the elements and none after the last: 1, 2 and 3 become "1, 2,
// 3", and an empty vector becomes an empty text. The stored lists are read back with readList.
template <class T, class F>
tWideString joined(const std::vector<T>& values, F each) {
  tWideString text;
  for (size_t i = 0; i < values.size(); ++i) text += (i ? u", " : u"") + each(values[i]);
  return text;
}

// Writes the value without its type word, which writeChangedObjects puts in front. Each form has
// to stay readable by the matching case of readValue. The final branch takes what the earlier ones
// leave, the vectors of integers, so a new alternative of the variant needs its own branch before
// it.
tWideString valueText(const tStoredValue& value) {
  return std::visit(
      [](const auto& v) -> tWideString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) return exactText(v);
        else if constexpr (std::is_integral_v<T>) return integerText(v);
        else if constexpr (std::is_same_v<T, tWideString>) return quotedText(v);
        else if constexpr (std::is_same_v<T, std::vector<double>>) return joined(v, exactText);
        else if constexpr (std::is_same_v<T, std::vector<tWideString>>)
          return joined(v, [](const tWideString& s) { return quotedText(s); });
        else if constexpr (std::is_same_v<T, nQZMEL200::tSSTimeAbsolute>)
          return integerText(v.seconds) + u" " + integerText(v.fraction);
        else if constexpr (std::is_same_v<T, tSSGUID>) return storedGuidText(v);
        else return joined(v, [](auto n) { return integerText(n); });
      },
      value);
}

// Appends the numbers one by one, so a bad element leaves the earlier ones in values. The caller
// must drop the vector when this returns false, as readStoredKey does with its parsed value.
template <class T>
bool readNumbers(std::u16string_view text, std::vector<T>& values) {
  std::vector<tWideString> elements;
  if (!readList(text, elements)) return false;
  for (const tWideString& element : elements) {
    T n{};
    if (!readNumber(element, n)) return false;
    values.push_back(n);
  }
  return true;
}

// Reads "<type word> <value>".
bool readValue(std::u16string_view text, tStoredValue& value) {
  text = trimName(text);
  // Without a space the whole text is the type word and the rest is empty; the min keeps both
  // substr calls within the text.
  const size_t space = std::min(text.find(u' '), text.size());
  const std::u16string_view word = text.substr(0, space), rest = trimName(text.substr(space));
  // The position of the word in kStorageValueTypeWords serves as the enumerator here and as the
  // variant's index when writing, so the three orders must agree. An unknown word runs to the end
  // of the table, matches no case and gives false.
  size_t type = 0;
  while (type < std::size(kStorageValueTypeWords) && !namesEqual(word, kStorageValueTypeWords[type])) ++type;
  switch (tStorageValueType(type)) {
    // Each case first makes the alternative of the named type and then reads into it. On failure
    // the variant is left holding that type with an incomplete value, so the result counts only
    // when this returns true.
    case tStorageValueType::kI32: return readNumber(rest, value.emplace<int32_t>());
    case tStorageValueType::kU32: return readNumber(rest, value.emplace<uint32_t>());
    case tStorageValueType::kF64: return readNumber(rest, value.emplace<double>());
    case tStorageValueType::kI64: return readNumber(rest, value.emplace<int64_t>());
    case tStorageValueType::kU64: return readNumber(rest, value.emplace<uint64_t>());
    case tStorageValueType::kString: return value.emplace<tWideString>(unquotedValue(rest)), true;
    case tStorageValueType::kI32Vector: return readNumbers(rest, value.emplace<std::vector<int32_t>>());
    case tStorageValueType::kU32Vector: return readNumbers(rest, value.emplace<std::vector<uint32_t>>());
    case tStorageValueType::kF64Vector: return readNumbers(rest, value.emplace<std::vector<double>>());
    case tStorageValueType::kI64Vector: return readNumbers(rest, value.emplace<std::vector<int64_t>>());
    case tStorageValueType::kU64Vector: return readNumbers(rest, value.emplace<std::vector<uint64_t>>());
    case tStorageValueType::kStringVector: return readList(rest, value.emplace<std::vector<tWideString>>());
    // A time is two numbers parted by the first space, seconds and then fraction, as valueText
    // writes them: "5 9" gives 5 seconds and a fraction of 9. A single number is refused.
    case tStorageValueType::kTime: {
      auto& time = value.emplace<nQZMEL200::tSSTimeAbsolute>();
      const size_t gap = rest.find(u' ');
      return gap != std::u16string_view::npos && readNumber(rest.substr(0, gap), time.seconds) &&
             readNumber(rest.substr(gap + 1), time.fraction);
    }
    case tStorageValueType::kGUID: return readGuid(rest, value.emplace<tSSGUID>());
  }
  return false;
}

// The element is added before it is read, so a failure leaves an unread GUID at the end of the
// list. Callers must not use the list after false.
bool readGuids(std::u16string_view text, std::vector<tSSGUID>& guids) {
  std::vector<tWideString> elements;
  if (!readList(text, elements)) return false;
  for (const tWideString& element : elements)
    if (!readGuid(element, guids.emplace_back())) return false;
  return true;
}

// The stored keys of an object's section; false for one that cannot be read.
bool readStoredKey(const tIniEntry& entry, tStoredObject& object, bool& hasGuid) {
  std::u16string_view key = entry.key, value = entry.value;
  auto is = [&](const char16_t* name) { return namesEqual(key, name); };
  // The flag is set for an unreadable GUID too, but the false returned with it ends the whole
  // reading, so guidOfTitle never stands in for a damaged GUID.
  if (is(u"GUID")) return hasGuid = true, readGuid(value, object.guid);
  // The class was already set from the section's title. This key only confirms it, and a number
  // that differs from the title's class counts as a syntax error.
  if (is(u"StorageClass")) {
    uint32_t storageClass = 0;
    return readNumber(value, storageClass) && storageClass == object.storageClass;
  }
  // An empty value means no parent and leaves the GUID as it was made. The writer leaves the key
  // out altogether when the GUID is null.
  if (is(u"Parent")) return trimName(value).empty() || readGuid(value, object.parent);
  if (is(u"ClassID")) return trimName(value).empty() || readGuid(value, object.classID);
  // Only 0 and 1 are accepted, so a stored 2 makes the section unreadable.
  if (is(u"Simulated")) return readNumber(value, object.simulated) && object.simulated <= 1;
  if (is(u"Dependencies")) return readGuids(value, object.dependencies);
  // The saver's options: a flag that is no number reads as absent.
  if (is(u"Author")) return object.author = unquotedValue(value), true;
  // The number is kept as it stands, without a check for 0 or 1. An absent flag stays an empty
  // optional, which namedStoredObjectGet turns into its attribute error.
  if (is(u"AllowInteractiveEditing") || is(u"AllowInteractiveDeletion")) {
    uint32_t flag = 0;
    if (readNumber(value, flag))
      (is(u"AllowInteractiveEditing") ? object.allowInteractiveEditing : object.allowInteractiveDeletion) = flag;
    return true;
  }
  // The key must be longer than the prefix. A key that is the prefix alone falls through and is
  // passed over like any key of the object's class.
  if (key.size() > kStoredValuePrefix.size() && namesEqual(key.substr(0, kStoredValuePrefix.size()), kStoredValuePrefix)) {
    uint32_t identifier = 0;
    std::string hex = nQZMHWCF100::utf8FromWide(key.substr(kStoredValuePrefix.size()));
    // The digits after the prefix are hexadecimal and must be used up to the last one: "1A" gives
    // 26, while "1AZ" stops at the Z and is refused. A number beyond 32 bits sets the error code
    // and is refused as well.
    auto read = std::from_chars(hex.data(), hex.data() + hex.size(), identifier, 16);
    if (read.ec != std::errc() || read.ptr != hex.data() + hex.size()) return false;
    // The value is read into a local so that a bad one leaves no entry among the attributes.
    tStoredValue parsed;
    if (!readValue(value, parsed)) return false;
    // Keys that give the same number, such as "1a" and "1A", share one entry, and the later one in
    // the section wins.
    object.attributes[identifier] = std::move(parsed);
  }
  return true;  // a key of the object's class
}

// Here line is the place in the store's text, which goes into the report for the user, and
// sourceLine the place in this source that raised it.
void raiseSyntax(std::u16string_view key, uint32_t line, tStatus2& status, uint32_t sourceLine) {
  tErrorReport().context(key).text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(line)))
      .raise(status, kErrorConfigurationSyntax, kFile, sourceLine);
}

// Tells the keys writeChangedObjects makes anew from those it carries over. The four names
// excepted here must be carried over because nothing writes them from the object; without the
// exceptions a changed object would lose them when saved.
bool isStoredKeyName(std::u16string_view key) {
  return isStoreKey(key) && !namesEqual(key, u"Author") && !namesEqual(key, u"AllowInteractiveEditing") &&
         !namesEqual(key, u"AllowInteractiveDeletion") && !namesEqual(key, u"SavedFromAPI");
}

}  // namespace

// The text is 38 characters, 36 of digits and hyphens and two braces, and with its end mark it
// fits the 40 of the buffer. The digits are in upper case.
tWideString storedGuidText(const tSSGUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.data1),
                unsigned(guid.data2), unsigned(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return widen(text);
}

// --- The objects of a store ---

void addStoredObject(tStoreState& state, tStoredObject object) {
  // Without a section of its own the object gets a new one at the end when it is written. Its
  // GUID, and its name within the class, should be new to the state, because index keeps only the
  // first object of each key and a second one could not be found.
  object.section = kNoSection;
  object.changed = true;
  state.objects.push_back(std::move(object));
  state.index();
}

tSSGUID newStoredGuid() {
  tSSGUID guid;
  readGuid(newGuidText(), guid);
  return guid;
}

// The maps hold positions in objects, so they must be rebuilt after an object is added, removed or
// renamed, or given another GUID. With equal keys emplace keeps the first object.
// readStoredObjects relies on this to notice a GUID used twice.
void tStoreState::index() {
  byGuid.clear();
  byName.clear();
  for (size_t i = 0; i < objects.size(); ++i) {
    byGuid.emplace(objects[i].guid, i);
    byName.emplace(std::make_pair(uint32_t(objects[i].storageClass), folded(objects[i].name)), i);
  }
}

// The pointer leads into the objects vector and holds only until an object is added or removed.
// Edits that erase must look their object up again.
const tStoredObject* tStoreState::find(const tSSGUID& guid) const {
  auto found = byGuid.find(guid);
  return found == byGuid.end() ? nullptr : &objects[found->second];
}

// Reuses the lookup above. The cast only takes back the const added here, since this overload is
// called on a state that may be changed.
tStoredObject* tStoreState::find(const tSSGUID& guid) {
  return const_cast<tStoredObject*>(static_cast<const tStoreState*>(this)->find(guid));
}

// The class is part of the key, so a task and a scale may share a name. Case is ignored for ASCII
// letters only.
const tStoredObject* tStoreState::findByName(tStorageClass storageClass, std::u16string_view name) const {
  auto found = byName.find(std::make_pair(uint32_t(storageClass), folded(name)));
  return found == byName.end() ? nullptr : &objects[found->second];
}

void readStoredObjects(const std::vector<tIniSection>& sections, tStoreState& state, tStatus2& status) {
  if (status.isFatal()) return;
  // Everything is read into a local and moved to the caller at the end, so an error leaves the
  // caller's state as it was.
  tStoreState read;
  guardAllocation(status, kFile, __LINE__, [&] {
    // The returns below leave only the lambda. The fatal status they raise is what keeps the
    // half-read state from being handed over after it.
    for (size_t i = 0; i < sections.size() && status.isNotFatal(); ++i) {
      const tIniSection& section = sections[i];
      const std::u16string_view title = section.name;
      // This section describes the store itself and makes no object. A missing change number keeps
      // its default, but one that is no number is a syntax error at its line.
      if (namesEqual(title, u"Store")) {
        if (const tIniEntry* number = section.find(u"ChangeNumber"); number && !readNumber(number->value, read.changeNumber))
          return raiseSyntax(number->key, number->line, status, __LINE__);
        continue;
      }
      // The title is the class's word, a space and the object's name. Only the first space parts
      // them, so the name may contain spaces. A title without one gives an empty name.
      const size_t space = std::min(title.find(u' '), title.size());
      const tStorageClassInfo* info = nullptr;
      for (const tStorageClassInfo& c : kStorageClasses)
        if (namesEqual(title.substr(0, space), c.word)) info = &c;
      if (!info) continue;  // a section of something else
      // The reference stays valid through the pass because nothing else is added to objects before
      // the next section.
      tStoredObject& object = read.objects.emplace_back();
      object.storageClass = info->storageClass;
      object.name = trimName(title.substr(space));
      // The position ties the object to its section for writeChangedObjects, so the same vector of
      // sections, with none moved, must be passed there.
      object.section = i;
      bool hasGuid = false;
      for (const tIniEntry& entry : section.entries)
        if (!readStoredKey(entry, object, hasGuid)) return raiseSyntax(entry.key, entry.line, status, __LINE__);
      // The whole title is hashed, with the class's word. Once the object is changed and saved its
      // GUID is written out, so a later renaming no longer alters it.
      if (!hasGuid) object.guid = guidOfTitle(title);
    }
    if (status.isFatal()) return;
    read.index();
    // The index holds one entry per GUID, so a difference in size proves that one is used twice.
    // The slower search for the place runs only then.
    if (read.byGuid.size() != read.objects.size()) {
      // Two sections of one GUID: the second names the line.
      std::set<tSSGUID> seen;
      for (const tStoredObject& object : read.objects)
        if (!seen.insert(object.guid).second)
          return raiseSyntax(sections[object.section].name, sections[object.section].line, status, __LINE__);
    }
  });
  if (status.isNotFatal()) state = std::move(read);
}

// Sections of unchanged objects and of other things keep their entries untouched. Positions
// recorded when reading stay good throughout the loop because new sections go to the end, and
// sections are taken out only after it.
void writeChangedObjects(const tStoreState& state, std::vector<tIniSection>& sections) {
  for (const tStoredObject& object : state.objects) {
    if (!object.changed) continue;
    // The push comes before the reference below is taken, since growing the vector may move its
    // sections.
    if (object.section == kNoSection) sections.push_back({tWideString(), 0, {}});
    tIniSection& section = object.section == kNoSection ? sections.back() : sections[object.section];
    section.name = tWideString(findStorageClass(object.storageClass)->word) + u" " + object.name;
    // The order becomes the GUID, then the carried entries in their old order, then the keys made
    // from the object. The old forms of those keys are left behind here, which also makes a parent
    // that was cleared disappear from the store.
    std::vector<tIniEntry> entries{{u"GUID", storedGuidText(object.guid), 0}};
    for (tIniEntry& entry : section.entries)
      if (!isStoredKeyName(entry.key)) entries.push_back(std::move(entry));
    entries.push_back({u"StorageClass", integerText(uint32_t(object.storageClass)), 0});
    if (!object.parent.isNull()) entries.push_back({u"Parent", storedGuidText(object.parent), 0});
    if (!object.classID.isNull()) entries.push_back({u"ClassID", storedGuidText(object.classID), 0});
    entries.push_back({u"Simulated", integerText(object.simulated), 0});
    if (!object.dependencies.empty())
      entries.push_back({u"Dependencies", joined(object.dependencies, storedGuidText), 0});
    for (const auto& [identifier, value] : object.attributes) {
      // The identifier is written in hexadecimal without leading zeros, the form readStoredKey
      // takes back: 26 becomes "1A". Eight digits at most and the end mark fit the buffer.
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", unsigned(identifier));
      // The variant's index picks the type word, so the word table has to follow the order of the
      // variant's alternatives.
      entries.push_back({tWideString(kStoredValuePrefix) + widen(hex),
                         tWideString(kStorageValueTypeWords[value.index()]) + u" " + valueText(value), 0});
    }
    section.entries = std::move(entries);
  }
  std::vector<size_t> deleted = state.deletedSections;
  // Sections are taken out from the highest position down, so the lower positions stay right: with
  // 2 and 5, removing 2 first would move section 5 to position 4.
  std::sort(deleted.begin(), deleted.end());
  deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
  for (auto at = deleted.rbegin(); at != deleted.rend(); ++at) sections.erase(sections.begin() + ptrdiff_t(*at));
}

// --- Stores, sessions and operations ---

// A store as the sessions see it: its committed objects, read again only
// when the store's stamp changed.
struct tStoreCache {
  // The location is set when the cache is made and read afterwards without the lock. The lock
  // guards the stamp and the snapshot, which belong together.
  tLocation location;
  std::mutex lock;
  tStoreStamp stamp;
  std::shared_ptr<const tStoreState> snapshot;
};

namespace {

// Holds nothing but the store, so operations begun on a session do not need it once they exist.
struct tStorageSession final : nQZMS100::iStorageSession {
  explicit tStorageSession(tStoreCache* store) : store(store) {}
  tStoreCache* store;  // lives as long as the process
};

// Shares the snapshot instead of copying it. The reader goes on seeing the state it began with,
// even after a save has put a newer one into the cache, and its own pointer keeps that state
// alive.
struct tReadOperation final : nQZMS100::tStorageSessionReaderWithLock {
  explicit tReadOperation(std::shared_ptr<const tStoreState> state) : snapshot(std::move(state)) {
    _view = snapshot.get();
  }
  std::shared_ptr<const tStoreState> snapshot;
};

using tEdit = std::function<void(tStoreState&, tStatus2&)>;

// The readers' methods work on a writer too, because its view points at the edited copy: what was
// set is seen at once, before any save.
struct tWriteOperation final : nQZMS100::tStorageSessionWriterWithLock {
  tWriteOperation(tStoreCache* store, std::unique_ptr<tStoreState> state) : store(store), copy(std::move(state)) {
    _view = copy.get();
  }
  // The view must follow the copy, as the old state is freed by the assignment above it.
  void reset(std::unique_ptr<tStoreState> state) {
    copy = std::move(state);
    _view = copy.get();
  }
  tStoreCache* store;
  std::unique_ptr<tStoreState> copy;  // the committed state with this writer's edits
  std::vector<tEdit> edits;           // made again on the latest state when saved
  std::vector<std::function<void(const tLocation&)>> afterSave;  // run once saved
};

// What is live: the stores (never freed, so that a writer's store outlives
// its session) and the sessions and operations handed out.
struct tLive {
  // Guards the four maps and not the objects in them. It is held for a lookup or a change of a
  // map, never while a store is read, so a slow store does not hold up the others.
  std::mutex lock;
  std::map<const void*, std::unique_ptr<tStoreCache>> stores;
  std::map<const void*, std::unique_ptr<tStorageSession>> sessions;
  std::map<const void*, std::unique_ptr<tReadOperation>> readers;
  std::map<const void*, std::unique_ptr<tWriteOperation>> writers;
};
tLive& live() {
  static auto* l = new tLive;  // lives as long as the process
  return *l;
}

// The key is the object's address, compared with the base pointer the caller hands back, so the
// two addresses must be the same. A pointer that is not in the map, such as one already ended, is
// never followed and gives the invalid-session error.
template <class T>
T* findLive(std::map<const void*, std::unique_ptr<T>>& map, const void* object, tStatus2& status, uint32_t line) {
  if (status.isFatal()) return nullptr;
  std::lock_guard<std::mutex> guard(live().lock);
  auto found = map.find(object);
  if (found == map.end()) return setError(status, kErrorInvalidSession, kFile, line), nullptr;
  return found->second.get();
}

template <class T>
void endLive(std::map<const void*, std::unique_ptr<T>>& map, const void* object, tStatus2& status, uint32_t line) {
  if (status.isFatal()) return;
  // Declared before the guard, so that it is destroyed after the lock is released. Freeing a large
  // state then does not block the other callers.
  std::unique_ptr<T> ended;
  std::lock_guard<std::mutex> guard(live().lock);
  auto found = map.find(object);
  if (found == map.end()) return setError(status, kErrorInvalidSession, kFile, line);
  ended = std::move(found->second);
  map.erase(found);
}

// The map takes ownership and the raw pointer becomes the handle. If the insertion throws, the
// object is freed with its unique pointer and no handle gets out.
template <class T>
T* addLive(std::map<const void*, std::unique_ptr<T>>& map, std::unique_ptr<T> object) {
  T* raw = object.get();
  std::lock_guard<std::mutex> guard(live().lock);
  map.emplace(raw, std::move(object));
  return raw;
}

// The store's committed objects, read again when its stamp changed.
std::shared_ptr<const tStoreState> committed(tStoreCache& store, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  // Held over the whole reading, so that threads asking for the same store wait for one reading
  // instead of each making their own.
  std::lock_guard<std::mutex> guard(store.lock);
  // The stamp is taken before the store is read. If the store changes in between, the newer
  // contents are kept under the older stamp, and the next call sees a difference and reads again.
  // Taken afterwards, the stamp could hide that change.
  const tStoreStamp now = storeStamp(store.location);
  if (store.snapshot && now == store.stamp) return store.snapshot;
  std::vector<tIniSection> sections;
  readStore(store.location, sections, status);
  auto state = std::make_shared<tStoreState>();
  readStoredObjects(sections, *state, status);
  // After an error the former snapshot and stamp stay in place, so the next call tries again while
  // the readers keep what they have.
  if (status.isFatal()) return nullptr;
  store.snapshot = std::move(state);
  store.stamp = now;
  return store.snapshot;
}

void raiseNotFound(const tSSGUID& guid, tStatus2& status, uint32_t line) {
  tErrorReport().context(storedGuidText(guid)).raise(status, kErrorStoredObjectNotFound, kFile, line);
}

const tStoredObject* findObject(const tStoreState& state, const tSSGUID& guid, tStatus2& status, uint32_t line) {
  if (status.isFatal()) return nullptr;
  const tStoredObject* object = state.find(guid);
  if (!object) raiseNotFound(guid, status, line);
  return object;
}

// Refuses a class number that findStorageClass does not know, so that the callers can look objects
// up without a check of their own.
bool checkClass(uint32_t storageClass, tStatus2& status, uint32_t line) {
  if (status.isFatal()) return false;
  if (findStorageClass(storageClass)) return true;
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, storageClass)
      .raise(status, kErrorStorageClassNotSupported, kFile, line);
  return false;
}

// Tells three failures apart: no such object, no such attribute, and an attribute of another type.
// Nothing is converted, so an int32_t read as uint32_t is a type mismatch even when the number
// would fit. The pointer leads into the state and holds only as long as the attribute does.
template <class T>
const T* findValue(const tStoreState& state, const tSSGUID& guid, tAttributeID attribute, tStatus2& status,
                   uint32_t line) {
  const tStoredObject* object = findObject(state, guid, status, line);
  if (!object) return nullptr;
  auto found = object->attributes.find(attribute);
  if (found == object->attributes.end()) {
    tErrorReport().context(storedGuidText(guid)).property(attribute)
        .raise(status, kErrorStoredAttributeNotFound, kFile, line);
    return nullptr;
  }
  const T* value = std::get_if<T>(&found->second);
  if (!value)
    tErrorReport().context(storedGuidText(guid)).property(attribute)
        .raise(status, kErrorStoredAttributeTypeMismatch, kFile, line);
  return value;
}

// After an error the result is the type's zero value, which may also be a stored value. Only the
// status tells the two apart.
template <class T>
T scalarValue(const tStoreState& state, const tSSGUID& guid, tAttributeID attribute, tStatus2& status) {
  const T* value = findValue<T>(state, guid, attribute, status, __LINE__);
  return value ? *value : T{};
}

// On an error the caller's value is left as it was.
template <class T>
void copyValue(const tStoreState& state, const tSSGUID& guid, tAttributeID attribute, T& out, tStatus2& status) {
  const T* value = findValue<T>(state, guid, attribute, status, __LINE__);
  if (value) guardAllocation(status, kFile, __LINE__, [&] { out = *value; });
}

// The objects of a class in name order (folded, then as written).
std::vector<const tStoredObject*> objectsOfClass(const tStoreState& state, uint32_t storageClass) {
  std::vector<const tStoredObject*> objects;
  // The index is ordered by class and then by folded name, and the empty name sorts before the
  // others, so this is the start of the class's run. The loop ends at the first entry of another
  // class.
  auto first = state.byName.lower_bound(std::make_pair(storageClass, std::u16string()));
  for (auto at = first; at != state.byName.end() && at->first.first == storageClass; ++at)
    objects.push_back(&state.objects[at->second]);
  return objects;
}

// The illegal state's reason, or no error.
void illegalReason(const tStoredObject& object, const tStoreState& state, const tStoreState* destination,
                   tStatus2& reason) {
  // Without a destination the object must be in the state itself. With one, it counts as present
  // when the destination has its GUID, or has an object of the same class and name as the one the
  // GUID means here. That lets a reference match a counterpart with a GUID of its own.
  auto present = [&](const tSSGUID& guid) {
    if (state.find(guid) && !destination) return true;
    if (!destination) return false;
    if (destination->find(guid)) return true;
    const tStoredObject* source = state.find(guid);
    return source && destination->findByName(source->storageClass, source->name);
  };
  // Only the first thing missing is reported, the parent before the dependencies. A null parent
  // means none and is in order.
  if (!object.parent.isNull() && !present(object.parent))
    return tErrorReport().context(storedGuidText(object.parent)).raise(reason, kErrorStoredParentMissing, kFile, __LINE__);
  for (const tSSGUID& dependency : object.dependencies)
    if (!present(dependency))
      return tErrorReport().context(storedGuidText(dependency))
          .raise(reason, kErrorStoredDependencyMissing, kFile, __LINE__);
}

tWideString uniqueName(uint32_t storageClass, const tWideString& name, const tStoreState& state,
                       const tStoreState* destination) {
  // A candidate is used when either store has it in this class, compared without regard to ASCII
  // case.
  auto used = [&](std::u16string_view candidate) {
    return state.findByName(tStorageClass(storageClass), candidate) ||
           (destination && destination->findByName(tStorageClass(storageClass), candidate));
  };
  if (!used(name)) return name;
  // Counts up from 1 until a name is free: if "Volts" and "Volts 1" are used, the result is "Volts
  // 2". A number already in the name is not taken apart, so a used "Volts 1" leads to "Volts 1 1".
  // The name is not reserved, and a later call may return it again.
  for (uint64_t n = 1;; ++n) {
    tWideString candidate = name + u" " + integerText(n);
    if (!used(candidate)) return candidate;
  }
}

void eraseObject(tStoreState& state, const tSSGUID& guid) {
  auto found = state.byGuid.find(guid);
  if (found == state.byGuid.end()) return;
  state.deletedSections.push_back(state.objects[found->second].section);
  state.objects.erase(state.objects.begin() + ptrdiff_t(found->second));
  state.index();
}

// Goes down depth first and adds each descendant once. The check against the list also ends the
// descent when parents form a circle, provided that the caller has put the starting object in the
// list.
void collectChildren(const tStoreState& state, const tSSGUID& guid, std::vector<tSSGUID>& all) {
  for (const tStoredObject& object : state.objects)
    if (object.parent == guid && std::find(all.begin(), all.end(), object.guid) == all.end()) {
      all.push_back(object.guid);
      collectChildren(state, object.guid, all);
    }
}

// The cast is unchecked, so the pointer must be a writer from beginWriteOperation that has not
// been ended.
tWriteOperation& operation(nQZMS100::tStorageSessionWriterWithLock* writer) {
  return *static_cast<tWriteOperation*>(writer);
}

// Runs an edit on the writer's copy and keeps it for the save.
void edit(nQZMS100::tStorageSessionWriterWithLock* writer, tStatus2& status, tEdit change) {
  if (status.isFatal()) return;
  tWriteOperation& op = operation(writer);
  guardAllocation(status, kFile, __LINE__, [&] {
    // The edit runs on the copy now and once more in save on the newest state. It must therefore
    // capture GUIDs and values, never pointers into the copy. A failed edit is not kept, and the
    // copy is not rolled back, so an edit should raise its errors before it alters anything.
    change(*op.copy, status);
    if (status.isNotFatal()) op.edits.push_back(std::move(change));
  });
}

// Sets the attribute to a copy of the value.
template <class T>
void setValue(nQZMS100::tStorageSessionWriterWithLock* writer, const tSSGUID& guid, tAttributeID attribute,
              const T& value, tStatus2& status) {
  if (status.isFatal()) return;
  // The value is copied into the variant outside the edit, and the function owns that copy, so the
  // caller's value may be gone by the time of the save. An existing attribute is replaced whatever
  // its type was.
  tStoredValue stored;
  guardAllocation(status, kFile, __LINE__, [&] { stored = value; });
  edit(writer, status, [guid, attribute, stored = std::move(stored)](tStoreState& state, tStatus2& s) {
    tStoredObject* object = state.find(guid);
    if (!object) return raiseNotFound(guid, s, __LINE__);
    object->attributes[attribute] = stored;
    object->changed = true;
  });
}

}  // namespace

const tStoreState& storeView(const nQZMS100::tStorageSessionReaderWithLock& reader) {
  // The view is the reader's own member; a derived name reaches it.
  struct tView : nQZMS100::tStorageSessionReaderWithLock {
    // The member pointer has the type of the base, so it applies to a reader of either kind.
    static const tStoreState* of(const nQZMS100::tStorageSessionReaderWithLock& r) { return r.*(&tView::_view); }
  };
  return *tView::of(reader);
}

void editStore(nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& status, tEdit change) {
  edit(&writer, status, std::move(change));
}

void discardWriterEdits(nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& status) {
  if (status.isFatal()) return;
  // The newest committed state is fetched before anything is dropped. If that fails the writer
  // keeps its copy, its edits and its functions to run after the save.
  tWriteOperation& op = operation(&writer);
  std::shared_ptr<const tStoreState> latest = committed(*op.store, status);
  guardAllocation(status, kFile, __LINE__, [&] {
    if (!latest) return;
    op.reset(std::make_unique<tStoreState>(*latest));
    op.edits.clear();
    op.afterSave.clear();  // what a dropped edit would have done once saved goes with it
  });
}

void afterSave(nQZMS100::tStorageSessionWriterWithLock& writer, std::function<void(const tLocation&)> saved) {
  // These functions are not run again like the edits: each runs once, after a save that succeeded,
  // and goes when the edits are discarded.
  operation(&writer).afterSave.push_back(std::move(saved));
}

}  // namespace nQZMSAI100

namespace nQZMS100 {

using namespace nQZMSAI100;
using namespace nQZVYXA100;
using nQZMHWCF100::tIniSection;
using nQZMHWCF100::trimName;

// --- Reading ---

void tStorageSessionReaderWithLock::appendObjectsForStorageClassSortedByName(tStorageClass storageClass,
                                                                             std::vector<tSSGUID>& objects,
                                                                             tStatus2& status) const {
  // An unknown class is an error, while a known class without objects adds nothing. What the
  // vector already holds stays in front.
  if (!checkClass(storageClass, status, __LINE__)) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tStoredObject* object : objectsOfClass(*_view, storageClass)) objects.push_back(object->guid);
  });
}

void tStorageSessionReaderWithLock::appendObjectNamesForStorageClassSortedByName(tStorageClass storageClass,
                                                                                 std::vector<tWideString>& names,
                                                                                 tStatus2& status) const {
  if (!checkClass(storageClass, status, __LINE__)) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tStoredObject* object : objectsOfClass(*_view, storageClass)) names.push_back(object->name);
  });
}

void tStorageSessionReaderWithLock::getChildren(const tSSGUID& guid, std::vector<tSSGUID>& children,
                                                tStatus2& status) const {
  // The lookup serves only to tell an unknown object, which is an error, from one without
  // children, which adds nothing.
  if (!findObject(*_view, guid, status, __LINE__)) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<const tStoredObject*> found;
    for (const tStoredObject& object : _view->objects)
      if (object.parent == guid) found.push_back(&object);
    // Sorted by class and then by folded name. Only direct children are given; collectChildren
    // goes through the levels below.
    std::sort(found.begin(), found.end(), [](const tStoredObject* a, const tStoredObject* b) {
      return std::make_pair(uint32_t(a->storageClass), folded(a->name)) <
             std::make_pair(uint32_t(b->storageClass), folded(b->name));
    });
    for (const tStoredObject* object : found) children.push_back(object->guid);
  });
}

void tStorageSessionReaderWithLock::getDependencies(const tSSGUID& guid, std::vector<tSSGUID>& dependencies,
                                                    tStatus2& status) const {
  if (const tStoredObject* object = findObject(*_view, guid, status, __LINE__))
    guardAllocation(status, kFile, __LINE__, [&] { dependencies = object->dependencies; });
}

void tStorageSessionReaderWithLock::getSupportedStorageClasses(std::vector<tStorageClass>& classes,
                                                               tStatus2& status) const {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    classes.clear();
    for (const tStorageClassInfo& info : kStorageClasses) classes.push_back(info.storageClass);
  });
}

void tStorageSessionReaderWithLock::getObjectGUIDFromName(tStorageClass storageClass, const tWideString& name,
                                                          tSSGUID& guid, tStatus2& status) const {
  if (!checkClass(storageClass, status, __LINE__)) return;
  const tStoredObject* object = nullptr;
  // The lookup folds the name into a new string, so it may run out of memory. The status is
  // therefore checked before an empty result is taken for a missing object.
  guardAllocation(status, kFile, __LINE__, [&] { object = _view->findByName(storageClass, name); });
  if (object) guid = object->guid;
  else if (status.isNotFatal())
    tErrorReport().context(name).raise(status, kErrorStoredObjectNotFound, kFile, __LINE__);
}

tStorageClass tStorageSessionReaderWithLock::getStorageClassForObject(const tSSGUID& guid, tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  return object ? object->storageClass : tStorageClass(0);
}

void tStorageSessionReaderWithLock::getUniqueName(tStorageClass storageClass, const tWideString& name,
                                                  tWideString& unique, tStatus2& status) const {
  if (!checkClass(storageClass, status, __LINE__)) return;
  guardAllocation(status, kFile, __LINE__, [&] { unique = uniqueName(storageClass, name, *_view, nullptr); });
}

// The two macros make one getter for each stored type. Scalars are returned, with zero after an
// error, and the larger types are copied into the caller's value, which an error leaves alone.
#define QZVYX_SCALAR_GETTER(Suffix, Type)                                                                    \
  Type tStorageSessionReaderWithLock::getAttribute##Suffix(const tSSGUID& guid, tAttributeID attribute,         \
                                                           tStatus2& status) const {                             \
    return scalarValue<Type>(*_view, guid, attribute, status);                                                 \
  }
#define QZVYX_COPY_GETTER(Suffix, Type)                                                                      \
  void tStorageSessionReaderWithLock::getAttribute##Suffix(const tSSGUID& guid, tAttributeID attribute,         \
                                                           Type& value, tStatus2& status) const {                \
    copyValue(*_view, guid, attribute, value, status);                                                         \
  }
QZVYX_STORED_SCALARS(QZVYX_SCALAR_GETTER)
QZVYX_STORED_COPIES(QZVYX_COPY_GETTER)
#undef QZVYX_SCALAR_GETTER
#undef QZVYX_COPY_GETTER

uint32_t tStorageSessionReaderWithLock::isSimulated(const tSSGUID& guid, tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  return object ? object->simulated : 0;
}

void tStorageSessionReaderWithLock::getName(const tSSGUID& guid, tWideString& name, tStatus2& status) const {
  if (const tStoredObject* object = findObject(*_view, guid, status, __LINE__))
    guardAllocation(status, kFile, __LINE__, [&] { name = object->name; });
}

void tStorageSessionReaderWithLock::getClassIDForObject(const tSSGUID& guid, tSSGUID& classID,
                                                        tStatus2& status) const {
  if (const tStoredObject* object = findObject(*_view, guid, status, __LINE__)) classID = object->classID;
}

void tStorageSessionReaderWithLock::getParent(const tSSGUID& guid, tSSGUID& parent, tStatus2& status) const {
  if (const tStoredObject* object = findObject(*_view, guid, status, __LINE__)) parent = object->parent;
}

uint32_t tStorageSessionReaderWithLock::isInIllegalState(const tSSGUID& guid, tStatus2& reason,
                                                         tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  if (!object) return 0;
  // The reason is collected in a status of its own, so that an illegal object does not make the
  // call itself fail. The caller's reason is written only when 1 is returned.
  tStatus2 found;
  illegalReason(*object, *_view, nullptr, found);
  if (found.isNotFatal()) return 0;
  reason = found;
  return 1;
}

uint32_t tStorageSessionReaderWithLock::isInInvalidState(const tSSGUID& guid, tStatus2& reason,
                                                         tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  if (!object) return 0;
  // Judges the name alone, with the same check setName applies. Such a name can still come from a
  // store's text, which is read without that check.
  tStatus2 found;
  if (checkStoredName(object->name, found)) return 0;
  reason = found;
  return 1;
}

uint64_t tStorageSessionReaderWithLock::getLastChangeNumber(tStatus2& status) const {
  return status.isFatal() ? 0 : _view->changeNumber;
}

void tStorageSessionReaderWithLock::getUniqueName(tStorageClass storageClass, const tWideString& name,
                                                  const tStorageSessionReaderWithLock& destination,
                                                  tWideString& unique, tStatus2& status) const {
  if (!checkClass(storageClass, status, __LINE__)) return;
  guardAllocation(status, kFile, __LINE__,
                  [&] { unique = uniqueName(storageClass, name, *_view, destination._view); });
}

// Asks whether the object would find its parent and dependencies in the destination. Being present
// in this reader's store alone is not enough.
uint32_t tStorageSessionReaderWithLock::isInIllegalStateForDestination(
    const tSSGUID& guid, const tStorageSessionReaderWithLock& destination, tStatus2& reason, tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  if (!object) return 0;
  tStatus2 found;
  guardAllocation(status, kFile, __LINE__, [&] { illegalReason(*object, *_view, destination._view, found); });
  if (status.isFatal() || found.isNotFatal()) return 0;
  reason = found;
  return 1;
}

void tStorageSessionReaderWithLock::getMatchingObjectsInDestination(const tSSGUID& guid, uint32_t context,
                                                                    const tStorageSessionReaderWithLock& destination,
                                                                    std::vector<tSSGUID>& matches, tSSGUID& best,
                                                                    tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  if (!object) return;
  if (context > kMatchByGUID)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, context)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // The GUID match is put in first and so becomes the best one when both kinds are asked for. It
  // must be of the same class. An object that matches by GUID and by name is listed once, and
  // without a match best is a default GUID.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tSSGUID> found;
    const tStoredObject* byGuid = destination._view->find(guid);
    if (context != kMatchByName && byGuid && byGuid->storageClass == object->storageClass) found.push_back(guid);
    if (context != kMatchByGUID)
      if (const tStoredObject* byName = destination._view->findByName(object->storageClass, object->name))
        if (std::find(found.begin(), found.end(), byName->guid) == found.end()) found.push_back(byName->guid);
    best = found.empty() ? tSSGUID() : found.front();
    // Assigned last, so an allocation that fails while matching leaves the caller's list as it
    // was.
    matches = std::move(found);
  });
}

uint32_t tStorageSessionReaderWithLock::isSimulatableInDestination(const tSSGUID& guid,
                                                                   const tStorageSessionReaderWithLock& destination,
                                                                   tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  // An object of a class that cannot be simulated gives 0 without a look at the destination.
  // Otherwise only a real object of the same name there stands in the way.
  if (!object || !findStorageClass(object->storageClass)->simulatable) return 0;
  const tStoredObject* there = destination._view->findByName(object->storageClass, object->name);
  return !there || there->simulated ? 1 : 0;
}

uint32_t tStorageSessionReaderWithLock::isNameInUseInDestination(const tSSGUID& guid,
                                                                 const tStorageSessionReaderWithLock& destination,
                                                                 tSSGUID& other, tStatus2& status) const {
  const tStoredObject* object = findObject(*_view, guid, status, __LINE__);
  if (!object) return 0;
  const tStoredObject* there = destination._view->findByName(object->storageClass, object->name);
  // The same object under its own GUID is no conflict. The caller's other GUID is written only
  // when 1 is returned.
  if (!there || there->guid == guid) return 0;
  other = there->guid;
  return 1;
}

// --- Writing ---

void tStorageSessionWriterWithLock::save(tStatus2& status) {
  if (status.isFatal()) return;
  tWriteOperation& op = operation(this);
  // The edits are run again on the sections as changeStore hands them over and not on the writer's
  // copy, so changes saved by others since the writer began are kept. An edit whose object has
  // been deleted meanwhile raises its error and ends the save. Parsing and writing use the same
  // vector, as the recorded positions require.
  changeStore(op.store->location, [&](std::vector<tIniSection>& sections, tStatus2& s) {
    tStoreState latest;
    readStoredObjects(sections, latest, s);
    for (const tEdit& change : op.edits)
      if (s.isNotFatal()) change(latest, s);
    if (s.isNotFatal()) writeChangedObjects(latest, sections);
  }, status);
  if (status.isFatal()) return;  // the store as it was; the edits stay
  op.edits.clear();
  std::vector<std::function<void(const tLocation&)>> afterwards;
  // The list is emptied before its functions run, so a function that registers another one does
  // not disturb this loop, and none runs twice.
  afterwards.swap(op.afterSave);
  for (const auto& run : afterwards) run(op.store->location);
  std::shared_ptr<const tStoreState> saved = committed(*op.store, status);
  guardAllocation(status, kFile, __LINE__, [&] {
    // The writer goes on from what was committed, including changes others have saved, and may be
    // edited and saved again.
    if (saved) op.reset(std::make_unique<tStoreState>(*saved));
  });
}

void tStorageSessionWriterWithLock::autoSelectSimulationFlags(tStatus2& status) {
  edit(this, status, [](tStoreState& state, tStatus2&) {
    // Passes are repeated until one changes nothing, because a child may stand before its parent:
    // in the order grandchild, child, simulated parent, the first pass sets the child and the
    // second the grandchild. The loop ends because a flag is only ever set, never cleared.
    for (bool more = true; more;) {
      more = false;
      for (tStoredObject& object : state.objects) {
        const tStoredObject* parent = object.parent.isNull() ? nullptr : state.find(object.parent);
        if (!object.simulated && parent && parent->simulated && findStorageClass(object.storageClass)->simulatable)
          object.simulated = 1, object.changed = true, more = true;
      }
    }
  });
}

// Each setter records an edit through setValue. Nothing reaches the store before save.
#define QZVYX_SCALAR_SETTER(Suffix, Type)                                                                    \
  void tStorageSessionWriterWithLock::setAttribute##Suffix(const tSSGUID& guid, tAttributeID attribute, Type value, \
                                                           tStatus2& status) {                                   \
    setValue(this, guid, attribute, value, status);                                                            \
  }
#define QZVYX_COPY_SETTER(Suffix, Type)                                                                      \
  void tStorageSessionWriterWithLock::setAttribute##Suffix(const tSSGUID& guid, tAttributeID attribute,         \
                                                           const Type& value, tStatus2& status) {                \
    setValue(this, guid, attribute, value, status);                                                            \
  }
QZVYX_STORED_SCALARS(QZVYX_SCALAR_SETTER)
QZVYX_STORED_COPIES(QZVYX_COPY_SETTER)
#undef QZVYX_SCALAR_SETTER
#undef QZVYX_COPY_SETTER

void tStorageSessionWriterWithLock::setName(const tSSGUID& guid, const tWideString& name, uint32_t replace,
                                            tStatus2& status) {
  if (!checkStoredName(name, status)) return;
  // A title's blanks at either end do not survive the store: refused.
  if (trimName(name).size() != name.size())
    return tErrorReport().context(name).raise(status, trimName(name).empty() || name.front() <= u' '
                                                          ? kErrorNameLeadingSpace
                                                          : kErrorNameTrailingSpace,
                                              kFile, __LINE__);
  tWideString copy;
  guardAllocation(status, kFile, __LINE__, [&] { copy = name; });
  edit(this, status, [guid, newName = std::move(copy), replace](tStoreState& state, tStatus2& s) {
    tStoredObject* object = state.find(guid);
    if (!object) return raiseNotFound(guid, s, __LINE__);
    // An object found under its own GUID is no conflict, which allows a change of case alone, from
    // "volts" to "Volts".
    const tStoredObject* other = state.findByName(object->storageClass, newName);
    if (other && other->guid != guid) {
      if (!replace) return tErrorReport().context(newName).raise(s, kErrorStoredNameInUse, kFile, __LINE__);
      eraseObject(state, other->guid);
      // The erasure moved the later objects down by one, so the earlier pointer may now mean
      // another object.
      object = state.find(guid);
    }
    object->name = newName;
    object->changed = true;
    // The index still has the old name, and later edits that look objects up by name need the new
    // one.
    state.index();
  });
}

void tStorageSessionWriterWithLock::setSimulation(const tSSGUID& guid, uint32_t simulated, tStatus2& status) {
  edit(this, status, [guid, simulated](tStoreState& state, tStatus2& s) {
    tStoredObject* object = state.find(guid);
    if (!object) return raiseNotFound(guid, s, __LINE__);
    // Refused even when the flag is to be cleared, so the call is an error for such a class
    // whatever the value.
    if (!findStorageClass(object->storageClass)->simulatable)
      return tErrorReport().context(object->name).raise(s, kErrorStoredObjectNotSimulatable, kFile, __LINE__);
    object->simulated = simulated ? 1 : 0;
    object->changed = true;
  });
}

void tStorageSessionWriterWithLock::deleteObject(const tSSGUID& guid, uint32_t withChildren, tStatus2& status) {
  edit(this, status, [guid, withChildren](tStoreState& state, tStatus2& s) {
    if (!state.find(guid)) return raiseNotFound(guid, s, __LINE__);
    // The GUIDs are collected before anything is erased, since each erasure shifts the objects.
    // The object itself comes first in the list, which lets collectChildren stop at a circle.
    // Without children asked for, they stay and keep a parent that is gone, which isInIllegalState
    // then reports.
    std::vector<tSSGUID> doomed{guid};
    if (withChildren) collectChildren(state, guid, doomed);
    for (const tSSGUID& each : doomed) eraseObject(state, each);
  });
}

}  // namespace nQZMS100

// --- Sessions and token managers ---

namespace nQZMS100::nStorageTokenManagers {

// Made on first use, which the language guards against two threads at once, and never freed. The
// other two managers are made the same way.
tSessionTokenManager* getSessionTokenManager() {
  static auto* manager = new tSessionTokenManager;  // its tokens may be used until the process ends
  return manager;
}
tSessionWriterTokenManager* getSessionWriterTokenManager() {
  static auto* manager = new tSessionWriterTokenManager;
  return manager;
}
tConfigUISessionTokenManager* getConfigUISessionTokenManager() {
  static auto* manager = new tConfigUISessionTokenManager;
  return manager;
}

}  // namespace nQZMS100::nStorageTokenManagers

namespace nQZMSAI100 {

namespace {

// The cache of the store at the location, made on first use (null after an error).
tStoreCache* storeCacheFor(const tLocation& location, tStatus2& status) {
  const void* identity = storeIdentity(location, status);
  if (status.isFatal()) return nullptr;
  tStoreCache* store = nullptr;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::lock_guard<std::mutex> guard(live().lock);
    std::unique_ptr<tStoreCache>& entry = live().stores[identity];
    // An entry left empty by a failed allocation is filled by the next call. Locations with the
    // same identity share one cache, and with it the lock and the snapshot.
    if (!entry) {
      entry = std::make_unique<tStoreCache>();
      entry->location = location;
    }
    store = entry.get();
  });
  return store;
}

}  // namespace

std::shared_ptr<const tStoreState> committedStoreState(const tLocation& location, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tStoreCache* store = storeCacheFor(location, status);
  return store ? committed(*store, status) : nullptr;
}

bool storageSessionLocation(const nQZMS100::iStorageSession* session, tLocation& location, tStatus2& status) {
  // The session is looked up before it is used, so one already released gives an error and false,
  // and location stays as it was.
  const tStorageSession* open = findLive(live().sessions, session, status, __LINE__);
  if (!open) return false;
  guardAllocation(status, kFile, __LINE__, [&] { location = open->store->location; });
  return status.isNotFatal();
}

}  // namespace nQZMSAI100

namespace nQZDPAI100 {

using namespace nQZMSAI100;

nQZMS100::iStorageSession* getSession(const tWideString& url, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tLocation location;
  if (!parseLocation(url, location, status)) return nullptr;
  tStoreCache* store = storeCacheFor(location, status);
  if (!store) return nullptr;
  std::unique_ptr<tStorageSession> session;
  guardAllocation(status, kFile, __LINE__, [&] { session = std::make_unique<tStorageSession>(store); });
  // A store that cannot be read opens no session.
  if (!committed(*store, status)) return nullptr;
  tStorageSession* opened = nullptr;
  guardAllocation(status, kFile, __LINE__, [&] { opened = addLive(live().sessions, std::move(session)); });
  return opened;
}

void releaseSession(nQZMS100::iStorageSession* session, tStatus2& status) {
  // Operations begun on the session stay live after this: they hold the store or its snapshot and
  // have to be ended on their own.
  endLive(live().sessions, session, status, __LINE__);
}

namespace {
// An operation on the committed state of a live session: `make(session,
// state)` makes it, kept live in `operations`; null with the error of an
// unknown session or a store that cannot be read.
template <class Operations, class Make>
auto beginOperation(Operations& operations, nQZMS100::iStorageSession* session, tStatus2& status, uint32_t line,
                    Make&& make) -> typename Operations::mapped_type::element_type* {
  tStorageSession* open = findLive(live().sessions, session, status, line);
  // The committed state is fetched before the operation is made, so each operation begins with the
  // store as its stamp shows it at that moment.
  std::shared_ptr<const tStoreState> state = open ? committed(*open->store, status) : nullptr;
  if (!state) return nullptr;
  typename Operations::mapped_type::element_type* operation = nullptr;
  guardAllocation(status, kFile, line, [&] { operation = addLive(operations, make(*open, std::move(state))); });
  return operation;
}
}  // namespace

nQZMS100::tStorageSessionReaderWithLock* beginReadOperation(nQZMS100::iStorageSession* session, tStatus2& status) {
  return beginOperation(live().readers, session, status, __LINE__,
                        [](tStorageSession&, std::shared_ptr<const tStoreState> state) {
                          return std::make_unique<tReadOperation>(std::move(state));
                        });
}

void endReadOperation(nQZMS100::tStorageSessionReaderWithLock* reader, tStatus2& status) {
  endLive(live().readers, reader, status, __LINE__);
}

nQZMS100::tStorageSessionWriterWithLock* beginWriteOperation(nQZMS100::iStorageSession* session, tStatus2& status) {
  return beginOperation(live().writers, session, status, __LINE__,
                        [](tStorageSession& open, std::shared_ptr<const tStoreState> state) {
                          // The writer gets a full copy, since the snapshot is shared with
                          // readers. No other writer is shut out here: several may be open on one
                          // store, and their edits meet only when each is saved.
                          return std::make_unique<tWriteOperation>(open.store, std::make_unique<tStoreState>(*state));
                        });
}

void endWriteOperation(nQZMS100::tStorageSessionWriterWithLock* writer, tStatus2& status) {
  // Edits that were not saved are dropped with the writer, and so are the functions waiting for a
  // save.
  endLive(live().writers, writer, status, __LINE__);
}

}  // namespace nQZDPAI100

namespace qzvyxTesting {

void dropLoadedStores() {
  nQZMSAI100::tLive& l = nQZMSAI100::live();
  // The pointers are gathered under the one lock and the snapshots dropped under each store's own,
  // so the two are never held together. The pointers stay good in between because stores are never
  // freed.
  std::vector<nQZMSAI100::tStoreCache*> stores;
  {
    std::lock_guard<std::mutex> guard(l.lock);
    for (auto& [identity, store] : l.stores) stores.push_back(store.get());
  }
  for (nQZMSAI100::tStoreCache* store : stores) {
    std::lock_guard<std::mutex> guard(store->lock);
    // Without a snapshot the next use reads the store again even if its stamp is the same. Readers
    // already open keep theirs.
    store->snapshot.reset();
  }
}

void setSessionTokenCounter(uint32_t counter) {
  nQZMS100::nStorageTokenManagers::getSessionTokenManager()->setCounter(counter);
}

void setSessionWriterTokenCounter(uint32_t counter) {
  nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager()->setCounter(counter);
}

void limitLiveSessionTokens(size_t sessions, size_t writers) {
  nQZMS100::nStorageTokenManagers::getSessionTokenManager()->setLiveLimit(sessions);
  nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager()->setLiveLimit(writers);
}

size_t readStoredObjectsFromText(const std::u16string& text, nQZMDBG100::tStatus2& status) {
  std::vector<nQZMHWCF100::tIniSection> sections;
  nQZMSAI100::readConfigurationSections(nQZMSAI100::tURL::kFileFormatINI, text, sections, status);
  nQZMSAI100::tStoreState state;
  nQZMSAI100::readStoredObjects(sections, state, status);
  // An error gives 0, as does a text without objects, so the status has to be looked at as well.
  return status.isFatal() ? 0 : state.objects.size();
}

}  // namespace qzvyxTesting
