/*
 * Turns task configurations and channels into text entries and back, and works out which store a
 * name or location refers to. On the way in, text is split into sections of entries,
 * applyTaskSection hands the entries to readTaskEntry, and parts listed by index are gathered
 * first and added to the configuration afterwards, before the checks run. On the way out,
 * taskSection builds the entries and writeConfigurationSections makes text of them. Both
 * directions must keep the same key names, quoting and list form. The small field readers only
 * return false; their callers raise the error into the tStatus2.
 */
#include "tasks/storeLocation.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <new>
#include <span>

#include <qzvyx/attributes/tValue.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tConfigSessionManager.h>

#include "channels/channelAttributes.h"
#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;
using nQZMHWCF100::trimName;

namespace {
// Declared ahead because isStoreKey calls it before its definition further down. The unnamed
// namespace blocks in one source file are the same namespace, so that later definition belongs to
// this declaration.
bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view start);
}  // namespace

// The name ends up in a section title such as "[Task Name]", so square brackets and control
// characters, line breaks among them, are refused: they would change where the title ends when the
// text is read again. An empty name raises a different error from a bad character. A status that
// is already fatal gives false without looking at the name.
bool checkStoredName(std::u16string_view name, tStatus2& status) {
  if (status.isFatal()) return false;
  if (name.empty()) return setError(status, kErrorNameEmpty, "storeLocation", __LINE__), false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'[' || c == u']')
      return tErrorReport().context(name).raise(status, kErrorNameInvalidCharacter, "storeLocation", __LINE__), false;
  return true;
}

// A number as text that reads back to the same value.
tWideString exactText(double value) {
  char buffer[40];
  // 17 significant digits are enough to tell any two doubles apart, so 0.1 becomes
  // "0.10000000000000001" and reads back as the same value. The longest results, such as
  // "-1.7976931348623157e+308", take 24 characters and fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return tWideString(buffer, buffer + std::char_traits<char>::length(buffer));
}

// The elements of a stored list: quoted texts or plain ones, separated by
// commas. False for a quoted element that does not end.
bool readList(std::u16string_view text, std::vector<tWideString>& elements) {
  // Elements are appended to what the vector already holds, so a caller that wants only the stored
  // list must clear the vector first.
  size_t at = 0;
  text = trimName(text);
  if (text.empty()) return true;
  while (true) {
    while (at < text.size() && text[at] == u' ') ++at;
    size_t start = at;
    if (at < text.size() && text[at] == u'"') {
      // Looks for the closing quote and steps over the character after a backslash, so that an
      // escaped quote does not end the element. For "a, b", c the comma inside the quotes is
      // passed over and the elements are a, b and c, two in number.
      for (++at; at < text.size() && text[at] != u'"'; ++at)
        if (text[at] == u'\\') ++at;
      // A backslash at the very end carries the position one past the size, so this must be a
      // comparison with >= and not with ==.
      if (at >= text.size()) return false;
      ++at;
      // The quotes are part of the piece handed over, since unquotedValue undoes escapes only when
      // it sees both of them.
      elements.push_back(unquotedValue(text.substr(start, at - start)));
      while (at < text.size() && text[at] == u' ') ++at;
    } else {
      // A plain element runs to the next comma or to the end. After a trailing comma the position
      // equals the size, so "a," gives two elements, "a" and an empty one.
      at = std::min(text.find(u',', at), text.size());
      elements.emplace_back(trimName(text.substr(start, at - start)));
    }
    if (at >= text.size()) return true;
    // Only a quoted element can stop at something other than a comma, for instance "a" b, and such
    // a list is refused.
    if (text[at] != u',') return false;
    ++at;
  }
}


// Keys that describe the stored object and not its configuration. readTaskEntry and
// channelFromSection accept them without using their values, so a section that carries them does
// not fail as one with unknown keys.
bool isStoreKey(std::u16string_view key) {
  for (const char16_t* known : {u"GUID", u"Author", u"AllowInteractiveEditing", u"AllowInteractiveDeletion",
                                u"SavedFromAPI", u"StorageClass", u"Parent", u"ClassID", u"Simulated",
                                u"Dependencies"})
    if (namesEqual(key, known)) return true;
  return startsWithIgnoringCase(key, kStoredValuePrefix);
}

// An empty host counts as this system. parseLocation depends on that: an empty location text
// passes and leaves both the store path and the memory name empty.
bool isThisSystem(std::u16string_view host) {
  host = trimName(host);
  return host.empty() || host == u"." || host == u"127.0.0.1" || namesEqual(host, u"localhost");
}

namespace {

// The source name given with errors raised below this point. Functions above it write the same
// text out, because the constant is not declared yet there.
constexpr const char* kFile = "storeLocation";
constexpr std::u16string_view kStorePrefix = u"INIFILESTORAGE=";
constexpr std::u16string_view kMemoryStorePrefix = u"MEMORYSTORAGE=";
constexpr std::u16string_view kChannelPrefix = u"Channel";
// The "0x" belongs to the prefix, so what follows it in a key is hexadecimal digits alone.
// appendChannelEntries writes the digits in that same form.
constexpr std::u16string_view kAttributePrefix = u"Attribute.0x";
constexpr std::u16string_view kExpirationPrefix = u"Watchdog.Expiration";
constexpr std::u16string_view kRoutePrefix = u"Route";

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view start) {
  return text.size() >= start.size() && namesEqual(text.substr(0, start.size()), start);
}

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && namesEqual(text.substr(text.size() - end.size()), end);
}

// Copies character by character, which is right only for ASCII. The callers pass digits, signs and
// hexadecimal letters.
tWideString widen(const std::string& narrow) { return tWideString(narrow.begin(), narrow.end()); }

struct tNamedValue {
  const char16_t* name;
  int32_t value;
};
// The enumerations a stored task names its values of, in the order a name is
// looked up (codegen/enumerations.tsv).
constexpr std::span<const nQZVYXA100::tEnumerationName> kEnumNames[] = {
    nQZVYXA100::kSampleTimingTypeNames, nQZVYXA100::kAcquisitionTypeNames, nQZVYXA100::kEdgeNames,
    nQZVYXA100::kTriggerTypeNames};

// Used in both directions: readTaskKind looks a value up by name, and taskSection looks a name up
// by value.
constexpr tNamedValue kTaskKindNames[] = {
    {u"Channels", kTaskKindChannels},
    {u"Dummy", kTaskKindDummy},
    {u"SwitchScan", kTaskKindSwitchScan},
    {u"Watchdog", kTaskKindWatchdog},
};

// Accepts a name from the tables or else a plain number, so a value that enumText had no name for
// still reads back. The tables are not tied to the field being read: the first match in table
// order wins. The caller's value changes here only on a match, or as readNumber leaves it.
bool readEnum(std::u16string_view text, int32_t& value) {
  text = trimName(text);
  for (const auto& names : kEnumNames)
    for (const nQZVYXA100::tEnumerationName& named : names)
      if (namesEqual(text, named.wideName)) return value = named.value, true;
  return readNumber(text, value);
}

template <class T>
tWideString integerText(T value) {
  return widen(std::to_string(value));
}

bool readChannelKind(std::u16string_view text, tChannelKind& kind) {
  uint32_t value = 0;
  // The upper bound is tested before the cast, so a number past the last kind never becomes a
  // tChannelKind. The comma expression makes the result true after the assignment; without it, a
  // kind whose value is zero would look like a failure.
  return readNumber(text, value) && value <= kChannelCounterOutput && (kind = tChannelKind(value), true);
}

// --- Attribute values as stored text ---

tWideString valueText(const tValue& value) {
  using T = tAttributeValueType;
  // Joins with a comma and a space, the form readList takes apart again. It works on the attribute
  // vectors by index; the function template joined does the same for std::vector.
  auto join = [](const auto& values, auto each) {
    tWideString joined;
    for (size_t i = 0; i < values.size(); ++i) joined += (i ? u", " : u"") + each(values[i]);
    return joined;
  };
  // The type chooses the case, but the stored representation is still asked for by pointer. If the
  // value does not hold what its type suggests, the case breaks out to the fallback at the end
  // instead of reading through a null pointer.
  switch (value.getType()) {
    case T::kU32:
    case T::kBool:
      if (const uint32_t* v = value.get<uint32_t>()) return integerText(*v);
      if (const tU32Vector* v = value.get<tU32Vector>()) return join(*v, integerText<uint32_t>);
      break;
    case T::kI32:
      if (const int32_t* v = value.get<int32_t>()) return integerText(*v);
      break;
    case T::kU64:
      if (const uint64_t* v = value.get<uint64_t>()) return integerText(*v);
      break;
    case T::kI64:
      if (const int64_t* v = value.get<int64_t>()) return integerText(*v);
      break;
    case T::kF64:
      if (const double* v = value.get<double>()) return exactText(*v);
      break;
    case T::kTime:
      if (const auto* v = value.get<nQZMEL200::tSSTimeAbsolute>())
        return integerText(v->seconds) + u" " + integerText(v->fraction);
      break;
    case T::kString:
    case T::kChannelName:
    case T::kScaleName:
      if (const tAttributeWString* v = value.get<tAttributeWString>()) return quotedText(v->view());
      break;
    case T::kI32Vector:
      if (const tI32Vector* v = value.get<tI32Vector>()) return join(*v, integerText<int32_t>);
      break;
    case T::kF64Vector:
      if (const tF64Vector* v = value.get<tF64Vector>()) return join(*v, exactText);
      break;
    case T::kStringVector:
      if (const tWStringVector* v = value.get<tWStringVector>())
        return join(*v, [](const tAttributeWString& s) { return quotedText(s.view()); });
      break;
  }
  // Reached when the type has no case or the value does not hold the expected representation. An
  // empty quoted text keeps the entry well formed.
  return u"\"\"";
}

// A stored value of the attribute's type; false when it cannot be read.
bool valueFromText(tAttributeValueType type, std::u16string_view text, tValue& value) {
  using T = tAttributeValueType;
  std::vector<tWideString> elements;
  switch (type) {
    case T::kU32:
    case T::kBool: {
      // Bool values are kept as uint32_t, so both types are read alike, and the type is passed
      // along to keep them apart in the tValue.
      uint32_t v = 0;
      return readNumber(text, v) && (value = tValue(v, type), true);
    }
    case T::kI32: {
      int32_t v = 0;
      return readNumber(text, v) && (value = tValue(v), true);
    }
    case T::kU64: {
      uint64_t v = 0;
      return readNumber(text, v) && (value = tValue(v), true);
    }
    case T::kI64: {
      int64_t v = 0;
      return readNumber(text, v) && (value = tValue(v), true);
    }
    case T::kF64: {
      double v = 0;
      return readNumber(text, v) && (value = tValue(v), true);
    }
    case T::kTime: {
      // "<seconds> <fraction>", as a time trigger's time.
      nQZMEL200::tSSTimeAbsolute time;
      std::u16string_view parts = trimName(text);
      // The text is split at the first space: "12 500" gives seconds 12 and fraction 500. Without
      // a space the test below stops before the parts are cut out, and the value is refused.
      const size_t space = parts.find(u' ');
      if (space == std::u16string_view::npos || !readNumber(parts.substr(0, space), time.seconds) ||
          !readNumber(parts.substr(space + 1), time.fraction))
        return false;
      value = tValue(time);
      return true;
    }
    case T::kString:
    case T::kChannelName:
    case T::kScaleName:
      value = tValue(tAttributeWString(unquotedValue(text)), type);
      return true;
    case T::kI32Vector: {
      tI32Vector v;
      if (!readList(text, elements)) return false;
      // One element that is not a number, or one that the vector does not take, refuses the whole
      // list. The result is assigned only after the loop, so value is untouched on failure.
      for (const tWideString& e : elements) {
        int32_t n = 0;
        if (!readNumber(e, n) || !v.push_back(n)) return false;
      }
      value = tValue(v);
      return true;
    }
    case T::kF64Vector: {
      tF64Vector v;
      if (!readList(text, elements)) return false;
      for (const tWideString& e : elements) {
        double n = 0;
        if (!readNumber(e, n) || !v.push_back(n)) return false;
      }
      value = tValue(v);
      return true;
    }
    case T::kStringVector: {
      tWStringVector v;
      if (!readList(text, elements)) return false;
      for (const tWideString& e : elements)
        if (!v.push_back(tAttributeWString(e))) return false;
      value = tValue(v);
      return true;
    }
  }
  // A type without a case above cannot be read, so the entry that carries it ends as a syntax
  // error at the caller.
  return false;
}

// --- Channels as entries ---

// A channel being read from its entries.
struct tStoredChannel {
  tChannel channel;
  // Attributes wait here as identifier and value until finishChannel makes them, because the
  // channel's name, which goes with them, may come in a later entry.
  tChannelSettings settings;
  // Records that a name was given at all, which the text alone cannot show since a stored name may
  // be empty. finishChannel refuses a channel without it.
  bool named = false;
};

// Reads one field of a channel (the key without its prefix); false for an
// unknown field or a value that cannot be read.
bool readChannelField(std::u16string_view field, std::u16string_view value, tStoredChannel& stored) {
  tChannel& channel = stored.channel;
  // Field names are compared without regard to case, as the keys elsewhere are.
  auto is = [&](const char16_t* key) { return namesEqual(field, key); };
  if (is(u"Name")) return channel.name = unquotedValue(value), stored.named = true;
  if (is(u"PhysicalChannel")) return channel.physicalChannel = unquotedValue(value), true;
  if (is(u"Device")) return channel.device = unquotedValue(value), true;
  if (is(u"CustomScale")) return channel.customScale = unquotedValue(value), true;
  if (is(u"Kind")) return readChannelKind(value, channel.kind);
  if (is(u"Minimum")) return readNumber(value, channel.minimum);
  if (is(u"Maximum")) return readNumber(value, channel.maximum);
  if (is(u"Units")) return readNumber(value, channel.units);
  if (is(u"TerminalConfiguration")) return readNumber(value, channel.terminalConfiguration);
  if (is(u"Lines")) {
    // Cleared first because readList appends; a second "Lines" entry then replaces the first
    // instead of adding to it.
    channel.lines.clear();
    return readList(value, channel.lines);
  }
  if (startsWithIgnoringCase(field, kAttributePrefix)) {
    uint32_t identifier = 0;
    // The digits must be used up completely: "1A" reads as 26, while "1Ax" is refused because
    // reading stops before the end. An empty text after the prefix is refused too.
    std::string hex = nQZMHWCF100::utf8FromWide(field.substr(kAttributePrefix.size()));
    auto read = std::from_chars(hex.data(), hex.data() + hex.size(), identifier, 16);
    if (hex.empty() || read.ec != std::errc() || read.ptr != hex.data() + hex.size()) return false;
    // The catalogue supplies the type that tells how the text is to be read. An identifier that is
    // not listed there, or that belongs to something other than a channel, makes the entry
    // unreadable.
    const tAttributeCatalogueEntry* entry = findAttributeCatalogueEntry(identifier);
    tValue parsed;
    if (!entry || entry->owner != tAttributeOwnerKind::kChannel || !valueFromText(entry->type, value, parsed))
      return false;
    stored.settings.emplace_back(identifier, std::move(parsed));
    return true;
  }
  return false;
}

// The channel whose fields were read: its device found when not stored,
// its attributes made from the stored ones (with its name).
bool finishChannel(tStoredChannel& stored, tStatus2& status) {
  tChannel& channel = stored.channel;
  if (status.isFatal()) return false;
  // Returns false without raising anything when the physical channel or the name is missing. The
  // callers see that status is not fatal and raise a syntax error that names the section or
  // channel.
  if (channel.physicalChannel.empty() || !stored.named) return false;
  // The device is taken from the first name in the physical channel text. An error from the lookup
  // stays in status, and the caller then does not raise a second one over it.
  if (channel.device.empty()) {
    tVector<tWideString> names;
    parseColonSyntaxStringToVectorW(channel.physicalChannel, names, status);
    nQZMHWCF100::tPhysicalChannel physical;
    if (names.empty() || !lookUpPhysicalChannel(names[0], physical, status)) return false;
    channel.device = physical.device->name;
  }
  // Without stored attributes the channel keeps its attributes pointer as it was, and
  // appendChannelEntries then writes only the plain fields.
  if (stored.settings.empty()) return true;
  // Made under a parent of their own that goes at once: the task that takes
  // the channel copies them under its own.
  tAttributeOwner parent(tAttributeOwnerKind::kTask);
  // The channel's own name wins over a stored name attribute, and one is added when none was
  // stored. The attributes made below therefore carry the same name as the channel's name field.
  for (tChannelSetting& setting : stored.settings)
    if (setting.identifier == kAttributeChannelName) setting = textSetting(kAttributeChannelName, channel.name);
  bool hasName = false;
  for (const tChannelSetting& setting : stored.settings) hasName = hasName || setting.identifier == kAttributeChannelName;
  if (!hasName) stored.settings.push_back(textSetting(kAttributeChannelName, channel.name));
  // The fields stay as stored: they are what the task's fields were, which
  // follow its attributes from their first change on.
  channel.attributes = makeChannelAttributes(parent, stored.settings, status);
  return status.isNotFatal();
}

// Does nothing when status is already fatal, so a more exact error raised while the value was
// being read is kept. The report carries the entry's key and the line it was read from.
void raiseSyntax(const tIniEntry& entry, tStatus2& status, uint32_t line) {
  if (status.isNotFatal())
    tErrorReport()
        .context(entry.key)
        .text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(entry.line)))
        .raise(status, kErrorConfigurationSyntax, kFile, line);
}

// --- Triggers as entries ---

constexpr std::u16string_view kStartPrefix = u"StartTrigger.";
constexpr std::u16string_view kReferencePrefix = u"RefTrigger.";

template <class T>
bool readNumbers(std::u16string_view text, std::vector<T>& values) {
  // The old values are cleared only after the list itself could be taken apart. A bad number later
  // on still leaves the numbers before it in values, so the result is usable only when this
  // returns true.
  std::vector<tWideString> elements;
  if (!readList(text, elements)) return false;
  values.clear();
  for (const tWideString& element : elements) {
    T value{};
    if (!readNumber(element, value)) return false;
    values.push_back(value);
  }
  return true;
}

// Reads one field of a trigger (the key without its prefix).
bool readTriggerField(std::u16string_view field, std::u16string_view value, tTrigger& trigger) {
  auto is = [&](const char16_t* key) { return namesEqual(field, key); };
  if (is(u"Type")) return readEnum(value, trigger.type);
  if (is(u"Source")) return trigger.source = unquotedValue(value), true;
  if (is(u"Edge")) return readEnum(value, trigger.edge);
  if (is(u"Slope")) return readNumber(value, trigger.slope);
  if (is(u"Level")) return readNumber(value, trigger.level);
  if (is(u"WindowCondition")) return readNumber(value, trigger.windowCondition);
  if (is(u"WindowTop")) return readNumber(value, trigger.windowTop);
  if (is(u"WindowBottom")) return readNumber(value, trigger.windowBottom);
  // The comma operator clears the list before readList appends to it, and the result is still that
  // of readList. The timing and watchdog lists in readTaskEntry are read in the same way.
  if (is(u"Sources")) return trigger.sources.clear(), readList(value, trigger.sources);
  if (is(u"Slopes")) return readNumbers(value, trigger.slopes);
  if (is(u"Levels")) return readNumbers(value, trigger.levels);
  if (is(u"Pattern")) return trigger.pattern = unquotedValue(value), true;
  if (is(u"PatternCondition")) return readNumber(value, trigger.patternCondition);
  if (is(u"Time")) {
    tValue time;
    if (!valueFromText(tAttributeValueType::kTime, value, time)) return false;
    // The pointer can be followed without a test because valueFromText returned true for kTime,
    // and then it has stored a time.
    trigger.time = *time.get<nQZMEL200::tSSTimeAbsolute>();
    return true;
  }
  if (is(u"Timescale")) return readNumber(value, trigger.timescale);
  return false;
}


// What a task's section lists by index: its own channels, the expiration
// states configured after the watchdog's creation, and the signal routes.
struct tIndexedParts {
  // The maps let the fields of one part come in any order and mixed with others, and hand the
  // parts on in numeric order: Channel10 follows Channel2, whatever the order in the text. Gaps
  // between indexes do no harm, since only the order is used.
  std::map<uint32_t, tStoredChannel> channels;
  std::map<uint32_t, tWatchdogExpiration> expirations;
  std::map<uint32_t, tSignalRoute> routes;
};

// A key "<prefix><index>.<field>": its index and field; false for another key.
bool indexedKey(std::u16string_view key, std::u16string_view prefix, uint32_t& index, std::u16string_view& field) {
  if (!startsWithIgnoringCase(key, prefix)) return false;
  // The search starts behind the prefix because a prefix can hold a dot itself, as
  // "Watchdog.Expiration" does. For "Channel3.Attribute.0x1A" the first dot found gives index 3
  // and field "Attribute.0x1A". "Channels" has no dot and is not an indexed key.
  const size_t dot = key.find(u'.', prefix.size());
  if (dot == std::u16string_view::npos || !readNumber(key.substr(prefix.size(), dot - prefix.size()), index))
    return false;
  // A view into the key, so it is valid only as long as the entry's key is.
  field = key.substr(dot + 1);
  return true;
}

// Takes a name from the table or a number no greater than kTaskKindWatchdog. A larger number is
// refused, so that no value past the last kind reaches the configuration.
bool readTaskKind(std::u16string_view text, tTaskKind& kind) {
  text = trimName(text);
  uint32_t value = 0;
  for (const tNamedValue& named : kTaskKindNames)
    if (namesEqual(text, named.name)) return kind = tTaskKind(named.value), true;
  return readNumber(text, value) && value <= kTaskKindWatchdog && (kind = tTaskKind(value), true);
}

bool readExpirationField(std::u16string_view field, std::u16string_view value, tWatchdogExpiration& expiration) {
  auto is = [&](const char16_t* key) { return namesEqual(field, key); };
  if (is(u"Output")) return expiration.output = unquotedValue(value), true;
  if (is(u"Kind")) return readChannelKind(value, expiration.kind);
  if (is(u"State")) return readNumber(value, expiration.state);
  if (is(u"Value")) return readNumber(value, expiration.value);
  return false;
}

bool readRouteField(std::u16string_view field, std::u16string_view value, tSignalRoute& route) {
  if (namesEqual(field, u"Signal")) return readNumber(value, route.signal);
  if (namesEqual(field, u"Terminal")) return route.terminal = unquotedValue(value), true;
  return false;
}

// Reads one entry into the configuration; false for an unknown key or a
// value that cannot be read.
bool readTaskEntry(const tIniEntry& entry, const tLocation& store, tTaskConfiguration& configuration,
                   tIndexedParts& parts, tStatus2& status, const std::vector<tIniSection>* storeSections) {
  auto is = [&](const char16_t* key) { return namesEqual(entry.key, key); };
  tWatchdogSettings& watchdog = configuration.watchdog;
  tTimingSettings& timing = configuration.timing;
  tTriggerSettings& triggers = configuration.triggers;
  // Names of channels held elsewhere, physical or stored, which are looked up and added at once.
  // True only means that the key is known; a failed lookup is left in status, which
  // applyTaskSection tests before the next entry.
  if (is(u"Channels")) {
    std::vector<tChannel> channels;
    channelsFromList(unquotedValue(entry.value), store, channels, status, storeSections);
    configuration.channels.add(channels, status);
    return true;
  }
  if (isStoreKey(entry.key)) return true;
  if (is(u"AssistantData")) return configuration.assistantData = unquotedValue(entry.value), true;
  if (is(u"Timing.Type")) return readEnum(entry.value, timing.timingType);
  if (is(u"Timing.SampleMode")) return readEnum(entry.value, timing.sampleMode);
  if (is(u"Timing.SamplesPerChannel")) return readNumber(entry.value, timing.samplesPerChannel);
  if (is(u"Timing.Rate")) return readNumber(entry.value, timing.rate);
  if (is(u"Timing.Source")) return timing.clockSource = unquotedValue(entry.value), true;
  if (is(u"Timing.ActiveEdge")) return readEnum(entry.value, timing.activeEdge);
  if (is(u"Timing.RisingEdgeLines"))
    return timing.risingEdgeLines.clear(), readList(entry.value, timing.risingEdgeLines);
  if (is(u"Timing.FallingEdgeLines"))
    return timing.fallingEdgeLines.clear(), readList(entry.value, timing.fallingEdgeLines);
  if (is(u"Timing.ClockOutputTerminals"))
    return timing.clockOutputTerminals.clear(), readList(entry.value, timing.clockOutputTerminals);
  if (is(u"Timing.PulsePolarity")) return readNumber(entry.value, timing.pulsePolarity);
  if (is(u"Timing.PauseWhen")) return readNumber(entry.value, timing.pauseWhen);
  if (is(u"Timing.ReadyForTransferActiveLevel")) return readNumber(entry.value, timing.readyForTransferActiveLevel);
  // Must come before the trigger prefixes further down. Otherwise the key would match
  // "RefTrigger." and readTriggerField would refuse "PretriggerSamples" as an unknown field.
  if (is(u"RefTrigger.PretriggerSamples")) return readNumber(entry.value, triggers.pretriggerSamples);
  if (is(u"TaskKind")) return readTaskKind(entry.value, configuration.kind);
  if (is(u"ScanList")) return configuration.scanList.clear(), readList(entry.value, configuration.scanList);
  if (is(u"Watchdog.Device")) return watchdog.device = unquotedValue(entry.value), true;
  if (is(u"Watchdog.Timeout")) return readNumber(entry.value, watchdog.timeout);
  if (is(u"Watchdog.ExpirationLines"))
    return watchdog.expirationLines.clear(), readList(entry.value, watchdog.expirationLines);
  if (is(u"Watchdog.ExpirationStates")) return readNumbers(entry.value, watchdog.expirationStates);
  std::u16string_view key = entry.key;
  uint32_t index = 0;
  std::u16string_view field;
  // Indexing the map makes the part when its first field appears and finds the same one for later
  // fields. The parts move into the configuration only when applyTaskSection has seen the whole
  // section.
  if (indexedKey(key, kExpirationPrefix, index, field))
    return readExpirationField(field, entry.value, parts.expirations[index]);
  if (indexedKey(key, kRoutePrefix, index, field)) return readRouteField(field, entry.value, parts.routes[index]);
  // The pairs match a key prefix with the trigger it fills, so start and reference triggers share
  // one reader. Once a prefix matches, an unknown field fails right here and is not tried against
  // the channel keys.
  for (auto [prefix, trigger] : {std::pair{kStartPrefix, &triggers.start}, std::pair{kReferencePrefix, &triggers.reference}})
    if (startsWithIgnoringCase(key, prefix)) return readTriggerField(key.substr(prefix.size()), entry.value, *trigger);
  if (indexedKey(key, kChannelPrefix, index, field)) return readChannelField(field, entry.value, parts.channels[index]);
  return false;
}

// The line number is 0 because an entry made here has not been read from a text.
void appendEntry(std::vector<tIniEntry>& entries, tWideString key, tWideString value) {
  entries.push_back(tIniEntry{std::move(key), std::move(value), 0});
}

// Gives a name only for a value listed in among, the values that suit the field being written. The
// name itself comes from the first table that holds the value, the same order in which readEnum
// searches. Null means that there is no such name.
const char16_t* enumName(int32_t value, std::initializer_list<int32_t> among) {
  for (const auto& names : kEnumNames)
    for (const nQZVYXA100::tEnumerationName& named : names)
      if (named.value == value)
        for (int32_t candidate : among)
          if (candidate == value) return named.wideName;
  return nullptr;
}

// Falls back to the number when enumName finds nothing, and readEnum takes that number back.
tWideString enumText(int32_t value, std::initializer_list<int32_t> among) {
  const char16_t* name = enumName(value, among);
  return name ? tWideString(name) : integerText(value);
}

// Puts a comma and a space before the second and later elements, so an empty vector gives an empty
// text, which readList reads as a list without elements.
template <class T, class F>
tWideString joined(const std::vector<T>& values, F each) {
  tWideString text;
  for (size_t i = 0; i < values.size(); ++i) text += (i ? u", " : u"") + each(values[i]);
  return text;
}

// Names as a stored list, each quoted.
tWideString quotedNames(const std::vector<tWideString>& names) {
  return joined(names, [](const tWideString& name) { return quotedText(name); });
}

// The entries of a trigger: its kind, and the fields that kind uses.
void appendTriggerEntries(const tTrigger& trigger, std::u16string_view prefix, std::vector<tIniEntry>& entries) {
  const tWideString p(prefix);
  appendEntry(entries, p + u"Type",
              enumText(trigger.type, {kTriggerNone, kTriggerDigitalEdge, kTriggerAnalogEdge, kTriggerAnalogWindow,
                                      kTriggerAnalogMultiEdge, kTriggerDigitalPattern, kTriggerTime}));
  // The source of any kind that has one (a multi-edge trigger keeps its list there too).
  if (trigger.type != kTriggerNone && !trigger.source.empty())
    appendEntry(entries, p + u"Source", quotedValue(trigger.source));
  // Only the fields that belong to the kind are written. When the entries are read back, the
  // fields of other kinds keep whatever the receiving configuration already had.
  switch (trigger.type) {
    case kTriggerDigitalEdge:
      appendEntry(entries, p + u"Edge", enumText(trigger.edge, {kEdgeRising, kEdgeFalling}));
      break;
    case kTriggerAnalogEdge:
      appendEntry(entries, p + u"Slope", integerText(trigger.slope));
      appendEntry(entries, p + u"Level", exactText(trigger.level));
      break;
    case kTriggerAnalogWindow:
      appendEntry(entries, p + u"WindowCondition", integerText(trigger.windowCondition));
      appendEntry(entries, p + u"WindowTop", exactText(trigger.windowTop));
      appendEntry(entries, p + u"WindowBottom", exactText(trigger.windowBottom));
      break;
    case kTriggerAnalogMultiEdge:
      appendEntry(entries, p + u"Sources", quotedNames(trigger.sources));
      appendEntry(entries, p + u"Slopes", joined(trigger.slopes, integerText<int32_t>));
      appendEntry(entries, p + u"Levels", joined(trigger.levels, exactText));
      break;
    case kTriggerDigitalPattern:
      appendEntry(entries, p + u"Sources", quotedNames(trigger.sources));
      appendEntry(entries, p + u"Pattern", quotedValue(trigger.pattern));
      appendEntry(entries, p + u"PatternCondition", integerText(trigger.patternCondition));
      break;
    case kTriggerTime:
      appendEntry(entries, p + u"Time", integerText(trigger.time.seconds) + u" " + integerText(trigger.time.fraction));
      appendEntry(entries, p + u"Timescale", integerText(trigger.timescale));
      break;
    default:
      break;
  }
}

}  // namespace

// --- Values ---

tWideString quotedValue(std::u16string_view text) {
  // A plain text can stand as it is unless reading would change it. Spaces or tabs at its ends
  // could be trimmed away, a leading quote could be taken for quoting, an empty text needs to be
  // visible, and control characters could break the line. So Dev1/ai0 stays bare, while a text
  // that starts with a space is quoted.
  bool plain = !text.empty() && text.front() != u' ' && text.back() != u' ' && text.front() != u'"' &&
               text.front() != u'\t' && text.back() != u'\t';
  for (char16_t c : text) plain = plain && c >= 0x20 && c != 0x7F;
  return plain ? tWideString(text) : quotedText(text);
}

// Escapes the quote and the backslash, and writes line breaks and tabs as letters so that the
// value stays on one line and free of the tab-delimited form's separator. The text a"b becomes
// "a\"b", and unquotedValue reverses it.
tWideString quotedText(std::u16string_view text) {
  tWideString quoted = u"\"";
  for (char16_t c : text) {
    switch (c) {
      case u'\\': quoted += u"\\\\"; break;
      case u'"': quoted += u"\\\""; break;
      case u'\n': quoted += u"\\n"; break;
      case u'\r': quoted += u"\\r"; break;
      case u'\t': quoted += u"\\t"; break;
      default: quoted += c;
    }
  }
  return quoted + u"\"";
}

tWideString unquotedValue(std::u16string_view text) {
  // Text without a quote at both ends is returned as it is, backslashes included, so a bare path
  // like C:\new does not have its \n turned into a line break.
  if (text.size() < 2 || text.front() != u'"' || text.back() != u'"') return tWideString(text);
  tWideString plain;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    char16_t c = text[i];
    // The second condition asks for a character between the backslash and the closing quote. In
    // "a\" the backslash is the last character inside the quotes, so it is kept as itself and the
    // closing quote is not pulled into the value.
    if (c == u'\\' && i + 2 < text.size()) {
      c = text[++i];
      // A character other than n, r and t stands for itself after a backslash, which covers both
      // the escaped quote and the escaped backslash.
      c = c == u'n' ? u'\n' : c == u'r' ? u'\r' : c == u't' ? u'\t' : c;
    }
    plain += c;
  }
  return plain;
}

// --- Locations and names ---

bool parseLocation(const tWideString& text, tLocation& location, tStatus2& status) {
  if (status.isFatal()) return false;
  std::u16string_view view = trimName(text);
  // Both parts start out empty and at most one is filled below. When both stay empty, the text
  // named this system without naming a store.
  location.storePath.clear();
  location.memoryName.clear();
  bool ok = true;
  guardAllocation(status, kFile, __LINE__, [&] {
    size_t colon = view.find(u':');
    // The marker counts only directly after the first colon. In C:\tasks.ini what follows the
    // colon is not a marker, so the text goes on to be recognised as a path. At least one
    // character must follow the memory marker, while the file marker below may end the text.
    if (colon != std::u16string_view::npos && view.size() > colon + 1 + kMemoryStorePrefix.size() &&
        namesEqual(view.substr(colon + 1, kMemoryStorePrefix.size()), kMemoryStorePrefix)) {
      ok = isThisSystem(view.substr(0, colon));
      if (ok) location.memoryName = nQZMHWCF100::foldName(trimName(view.substr(colon + 1 + kMemoryStorePrefix.size())));
    } else if (colon != std::u16string_view::npos && view.size() >= colon + 1 + kStorePrefix.size() &&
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
  // A host that is not this system is refused here, whichever form it was given in. That includes
  // a bare word that is neither a path nor a name for this system.
  if (!ok) tErrorReport().context(view).raise(status, kErrorRemoteTargetNotSupported, kFile, __LINE__);
  return ok;
}

bool parseQualifiedName(const tWideString& text, tWideString& name, tLocation& location, tStatus2& status) {
  if (status.isFatal()) return false;
  // Without the marker this is npos, and the name below is then the whole text, trimmed.
  size_t marker = text.find(kSessionMarker);
  tWideString where;
  guardAllocation(status, kFile, __LINE__, [&] {
    name = trimName(std::u16string_view(text).substr(0, marker));
    if (marker == tWideString::npos) return;
    std::u16string_view rest = std::u16string_view(text).substr(marker + kSessionMarker.size());
    // Anything after the marker that does not start with "URL=" leaves the location text empty,
    // which parseLocation accepts as this system without a store of its own.
    if (startsWithIgnoringCase(rest, u"URL=")) where = rest.substr(4);
  });
  return parseLocation(where, location, status);
}

bool readStoredName(const tWideString& text, const tLocation& otherwise, tWideString& name, tLocation& store,
                    tStatus2& status) {
  // The location is read into a local, so store keeps its old value when the text cannot be read.
  // A marker always decides the store, even one that gives no location; otherwise is used only
  // when the marker is absent.
  tLocation marked;
  if (!parseQualifiedName(text, name, marked, status)) return false;
  if (text.find(kSessionMarker) == tWideString::npos) marked = otherwise;
  store = std::move(marked);
  return true;
}

// --- Configuration texts ---

void readConfigurationSections(tURL::tFileFormat format, const tWideString& text, std::vector<tIniSection>& sections,
                               tStatus2& status) {
  if (status.isFatal()) return;
  // Sections are built here and swapped in at the end, so a text that fails halfway leaves the
  // caller's sections as they were.
  std::vector<tIniSection> read;
  if (format == tURL::kFileFormatINI) {
    uint32_t line = 0;
    // A status of its own catches the reader's error, so that it can be raised again for the
    // caller with the same code and the number of the line that failed.
    tStatus2 local;
    nQZMHWCF100::readIniText(text, read, local, &line);
    if (local.isFatal())
      return tErrorReport().text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(line)))
          .raise(status, local.getCode(), kFile, __LINE__);
  } else if (format == tURL::kFileFormatTabDelimited) {
    std::u16string_view rest = text;
    uint32_t lineNumber = 0;
    while (!rest.empty()) {
      size_t end = rest.find(u'\n');
      std::u16string_view line = rest.substr(0, end);
      rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
      // Counted before blank lines are skipped, so that reported numbers match the lines of the
      // text.
      ++lineNumber;
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      if (trimName(line).empty()) continue;
      size_t tab = line.find(u'\t');
      std::u16string_view key = tab == std::u16string_view::npos ? line : trimName(line.substr(0, tab));
      std::u16string_view value = tab == std::u16string_view::npos ? std::u16string_view() : trimName(line.substr(tab + 1));
      // A row whose key is Task, Chan or Scale opens a section: "Task", a tab and "Scan A" become
      // the section "Task Scan A", titled as in the INI form. Other rows belong to the section
      // opened last.
      if (tab != std::u16string_view::npos &&
          (namesEqual(key, u"Task") || namesEqual(key, u"Chan") || namesEqual(key, u"Scale"))) {
        read.push_back(tIniSection{tWideString(key) + u" " + tWideString(value), lineNumber, {}});
      } else if (tab == std::u16string_view::npos || read.empty() || key.empty() || read.back().find(key)) {
        // Refused are a row without a tab, an entry before the first section, an empty key, and a
        // key that the section already has. The test for an empty list comes before back() is
        // called, which needs at least one section.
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

tWideString writeConfigurationSections(tURL::tFileFormat format, const std::vector<tIniSection>& sections) {
  tWideString text;
  for (const tIniSection& section : sections) {
    // Any format other than INI is written in the tab-delimited form here; no error is raised for
    // it.
    if (format == tURL::kFileFormatINI) {
      text += u"[" + section.name + u"]\n";
      for (const tIniEntry& entry : section.entries) text += entry.key + u" = " + entry.value + u"\n";
      text += u"\n";
    } else {
      // The title is cut at its first space only, so "Task Scan A" gives the class "Task" and the
      // name "Scan A", and spaces inside the name survive.
      size_t space = section.name.find(u' ');
      if (space == tWideString::npos) continue;  // only stored objects ("<class> <name>") have a tab-delimited form
      text += section.name.substr(0, space) + u"\t" + section.name.substr(space + 1) + u"\n";
      for (const tIniEntry& entry : section.entries) text += entry.key + u"\t" + entry.value + u"\n";
    }
  }
  return text;
}

void readTaskSections(tURL::tFileFormat format, const tWideString& text, std::vector<tIniSection>& sections,
                      tStatus2& status) {
  std::vector<tIniSection> all;
  readConfigurationSections(format, text, all, status);
  if (status.isFatal()) return;
  std::vector<tIniSection> read;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (tIniSection& section : all) {
      std::u16string_view title = section.name;
      // "Task " takes five characters, and the sixth makes sure that a name follows. The class is
      // removed from the title, so "Task Scan A" is passed on as "Scan A".
      if (title.size() < 6 || !namesEqual(title.substr(0, 5), u"Task ")) continue;  // a store holds other objects too
      section.name = trimName(title.substr(5));
      read.push_back(std::move(section));
    }
  });
  if (status.isNotFatal()) sections.swap(read);
}

// Expects sections from readTaskSections, whose names no longer carry the class. For titles with
// the class still in front, findStoredSection is the one to use.
const tIniSection* findTaskSection(const std::vector<tIniSection>& sections, std::u16string_view name) {
  for (const tIniSection& section : sections)
    if (namesEqual(section.name, trimName(name))) return &section;
  return nullptr;
}

// Compares a title of the form "<kind> <name>", without regard to case. The size test comes first
// because the character after the kind is then read. The pointer leads into the vector and holds
// only while that vector is not changed.
tIniSection* findStoredSection(std::vector<tIniSection>& sections, std::u16string_view kind, std::u16string_view name) {
  name = trimName(name);
  for (tIniSection& section : sections) {
    std::u16string_view title = section.name;
    if (title.size() > kind.size() && namesEqual(title.substr(0, kind.size()), kind) && title[kind.size()] == u' ' &&
        namesEqual(trimName(title.substr(kind.size() + 1)), name))
      return &section;
  }
  return nullptr;
}

bool findStoredTask(const tLocation& location, std::u16string_view name, tIniSection& section, tStatus2& status) {
  if (status.isFatal()) return false;
  // A name with the store marker is looked for in the store it names.
  tWideString plain;
  tLocation store;
  bool read = false;
  guardAllocation(status, kFile, __LINE__,
                  [&] { read = readStoredName(tWideString(name), location, plain, store, status); });
  if (!read) return false;
  std::vector<tIniSection> sections;
  readStore(store, sections, status);
  tIniSection* found = status.isNotFatal() ? findStoredSection(sections, u"Task", plain) : nullptr;
  // A task that is not in the store gives false with no error raised here. A caller tells that
  // apart from a failed read by looking at status.
  if (!found) return false;
  section = std::move(*found);
  // Drops "Task " from the title, so the section looks like those from readTaskSections.
  section.name = trimName(std::u16string_view(section.name).substr(5));
  return true;
}

void applyTaskSection(const tIniSection& section, const tLocation& store, tTaskConfiguration& configuration,
                      tStatus2& status, const std::vector<tIniSection>* storeSections) {
  // Works in two steps: the entries are read in the order they stand, and the indexed parts are
  // then finished and added. Checks come last, because a setting and the task kind or the channels
  // it depends on may stand in any order in the section.
  tIndexedParts parts;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tIniEntry& entry : section.entries) {
      // Needed because readTaskEntry can return true and leave a fatal status, as it does when a
      // listed channel is not found.
      if (status.isFatal()) return;
      if (!readTaskEntry(entry, store, configuration, parts, status, storeSections))
        return raiseSyntax(entry, status, __LINE__);
    }
    std::vector<tChannel> channels;
    for (auto& [index, stored] : parts.channels) {
      // An error already set by finishChannel is kept. If there is none, a required field was
      // missing, and the error names the section and the channel's index.
      if (!finishChannel(stored, status)) {
        if (status.isNotFatal())
          tErrorReport().context(section.name).text(nQZMDBG100::kReportKeyAttributeValue, numberText(uint64_t(index)))
              .raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
        return;
      }
      channels.push_back(std::move(stored.channel));
    }
    // Channels named in a "Channels" entry were added while the entries were read, so they come
    // before the section's own channels, wherever that entry stands.
    configuration.channels.add(channels, status);
    for (auto& [index, expiration] : parts.expirations) configuration.watchdog.expirations.push_back(std::move(expiration));
    // The routes as exportSignal takes them: a signal it routes, to a terminal of the task's devices.
    for (auto& [index, route] : parts.routes) {
      if (status.isFatal()) return;
      if (!isRoutableSignal(route.signal))
        return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, route.signal)
            .raise(status, kErrorSignalNotRoutable, kFile, __LINE__);
      tWideString canonical;
      if (!resolveTerminal(route.terminal, configuration.channels, canonical, status)) return;
      configuration.routes.push_back(tSignalRoute{route.signal, std::move(canonical)});
    }
  });
  if (configuration.kind == kTaskKindWatchdog) checkWatchdog(configuration.watchdog, status);
  if (configuration.kind == kTaskKindSwitchScan) checkScanList(configuration.scanList, status);
  checkTimingValues(configuration.timing, configuration.channels, status);
  // With no channels there are no devices to compare the timing with, so only the checks on the
  // values themselves run.
  if (!configuration.channels.empty()) checkTimingAgainstDevices(configuration.timing, configuration.channels, status);
  checkTriggerValues(configuration.triggers, configuration.channels, status);
}

void channelsFromList(const tWideString& list, const tLocation& store, std::vector<tChannel>& channels,
                      tStatus2& status, const std::vector<tIniSection>* storeSections) {
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(list, names, status);
  std::vector<tIniSection> sections;
  // A caller that has already read the store passes its sections, and they are used instead of
  // reading the store again.
  if (storeSections) sections = *storeSections;
  bool storeRead = storeSections != nullptr;
  for (const tWideString& name : names) {
    if (status.isFatal()) return;
    nQZMHWCF100::tPhysicalChannel physical;
    // A failed lookup is expected here, since the name may be that of a stored channel, so its
    // error goes into a status that is dropped. A physical channel wins over a stored one of the
    // same name.
    tStatus2 notPhysical;
    if (lookUpPhysicalChannel(name, physical, notPhysical)) {
      std::vector<tChannel> one;
      // This is the overload without a store, which makes channels from a physical name. They are
      // inserted at this place, so the result keeps the order of the list.
      channelsFromList(name, one, status);
      channels.insert(channels.end(), one.begin(), one.end());
      continue;
    }
    // The store is read only when the first name turns out not to be physical, and at most once
    // for the whole list. A list of physical channels therefore works without a readable store.
    if (!storeRead) readStore(store, sections, status);
    storeRead = true;
    tIniSection* global = status.isNotFatal() ? findStoredSection(sections, u"Chan", name) : nullptr;
    tChannel channel;
    if (!global) {
      // Neither: the physical channel's error, naming it.
      lookUpPhysicalChannel(name, physical, status);
      return;
    }
    if (!channelFromSection(*global, name, channel, status)) return;
    channels.push_back(std::move(channel));
  }
}

// The prefix is "Channel0." and so on inside a task. The names after it are the ones
// readChannelField looks for, so a field added here needs a matching line there.
void appendChannelEntries(const tChannel& channel, std::u16string_view prefix, std::vector<tIniEntry>& entries,
                          tStatus2& status) {
  tWideString p(prefix);
  appendEntry(entries, p + u"Name", quotedValue(channel.name));
  appendEntry(entries, p + u"PhysicalChannel", quotedValue(channel.physicalChannel));
  appendEntry(entries, p + u"Device", quotedValue(channel.device));
  appendEntry(entries, p + u"Kind", integerText(uint32_t(channel.kind)));
  appendEntry(entries, p + u"Minimum", exactText(channel.minimum));
  appendEntry(entries, p + u"Maximum", exactText(channel.maximum));
  appendEntry(entries, p + u"Units", integerText(channel.units));
  appendEntry(entries, p + u"TerminalConfiguration", integerText(channel.terminalConfiguration));
  if (!channel.customScale.empty()) appendEntry(entries, p + u"CustomScale", quotedValue(channel.customScale));
  if (!channel.lines.empty()) {
    tWideString lines;
    for (size_t i = 0; i < channel.lines.size(); ++i) lines += (i ? u", " : u"") + channel.lines[i];
    appendEntry(entries, p + u"Lines", lines);
  }
  if (!channel.attributes) return;
  const tAttributeOwner& owner = *channel.attributes;
  for (size_t i = 0; i < owner.getAttributeCount() && status.isNotFatal(); ++i) {
    iAttribute* attribute = owner.getAttributeAt(i);
    const tAttributeID identifier = attribute->getID(status);
    if (identifier == kAttributeChannelName) continue;  // the name is the channel's own, given where it is read
    tValue value;
    getAttributeValue(*attribute, value, status);
    // The allocation failure is turned back into an exception, which neither this function nor
    // taskSection catches, so their callers must be ready for it.
    if (value.allocationFailed()) throw std::bad_alloc();
    char hex[16];
    // Upper-case digits without "0x", which the prefix already has: identifier 26 in channel 0
    // gives the key "Channel0.Attribute.0x1A".
    std::snprintf(hex, sizeof hex, "%X", unsigned(identifier));
    appendEntry(entries, p + tWideString(kAttributePrefix) + widen(hex), valueText(value));
  }
}

// Reads a section whose keys have no channel prefix, the fields standing directly in it. The
// caller's channel is assigned only when the whole section could be read.
bool channelFromSection(const tIniSection& section, std::u16string_view name, tChannel& channel, tStatus2& status) {
  if (status.isFatal()) return false;
  tStoredChannel stored;
  bool ok = true;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const tIniEntry& entry : section.entries) {
      if (isStoreKey(entry.key) || namesEqual(entry.key, u"AssistantData")) continue;
      if (!readChannelField(entry.key, entry.value, stored)) {
        ok = false;
        return raiseSyntax(entry, status, __LINE__);
      }
    }
    // Set after the entries, so the name asked for replaces a "Name" stored in the section, and
    // finishChannel's demand for a name is met even when none is stored.
    stored.channel.name = trimName(name);
    stored.named = true;
    tWideString global = stored.channel.name;
    ok = finishChannel(stored, status);
    stored.channel.globalChannel = std::move(global);
    if (ok) channel = std::move(stored.channel);
  });
  // Covers a channel that finishChannel refused without raising an error, such as one without a
  // physical channel. An unreadable entry has already raised its own, and status is then fatal.
  if (!ok && status.isNotFatal())
    tErrorReport().context(name).raise(status, kErrorConfigurationSyntax, kFile, __LINE__);
  return ok && status.isNotFatal();
}

tIniSection taskSection(const tTaskConfiguration& configuration, std::u16string_view name, tStatus2& status) {
  tIniSection section{u"Task " + tWideString(name), 0, {}};
  std::vector<tIniEntry>& entries = section.entries;
  const tChannelList& channels = configuration.channels;
  // Channels are written out field by field, with indexes from 0, and not as a "Channels" list of
  // names. Reading them back therefore needs no stored channels, and the index order restores the
  // order of the list.
  for (size_t i = 0; i < channels.size(); ++i)
    appendChannelEntries(channels[i], tWideString(kChannelPrefix) + integerText(i) + u".", entries, status);
  const tTimingSettings& timing = configuration.timing;
  appendEntry(entries, u"Timing.Type",
              enumText(timing.timingType, {kTimingSampleClock, kTimingOnDemand, kTimingHandshake, kTimingImplicit,
                                           kTimingChangeDetection, kTimingBurstHandshake, kTimingPipelinedSampleClock}));
  appendEntry(entries, u"Timing.SampleMode",
              enumText(timing.sampleMode, {kAcquisitionFinite, kAcquisitionContinuous, kAcquisitionHWTimedSinglePoint}));
  appendEntry(entries, u"Timing.SamplesPerChannel", integerText(timing.samplesPerChannel));
  appendEntry(entries, u"Timing.Rate", exactText(timing.rate));
  if (!timing.clockSource.empty()) appendEntry(entries, u"Timing.Source", quotedValue(timing.clockSource));
  appendEntry(entries, u"Timing.ActiveEdge", enumText(timing.activeEdge, {kEdgeRising, kEdgeFalling}));
  // The lists for change detection and the burst handshake settings are written only for their own
  // timing type, so other tasks do not carry values that have no use there.
  if (timing.timingType == kTimingChangeDetection) {
    appendEntry(entries, u"Timing.RisingEdgeLines", quotedNames(timing.risingEdgeLines));
    appendEntry(entries, u"Timing.FallingEdgeLines", quotedNames(timing.fallingEdgeLines));
  }
  if (timing.timingType == kTimingBurstHandshake) {
    appendEntry(entries, u"Timing.ClockOutputTerminals", quotedNames(timing.clockOutputTerminals));
    appendEntry(entries, u"Timing.PulsePolarity", integerText(timing.pulsePolarity));
    appendEntry(entries, u"Timing.PauseWhen", integerText(timing.pauseWhen));
    appendEntry(entries, u"Timing.ReadyForTransferActiveLevel", integerText(timing.readyForTransferActiveLevel));
  }
  const tTriggerSettings& triggers = configuration.triggers;
  appendTriggerEntries(triggers.start, kStartPrefix, entries);
  appendTriggerEntries(triggers.reference, kReferencePrefix, entries);
  // Pretrigger samples mean something only together with a reference trigger, so the entry is left
  // out when there is none.
  if (triggers.reference.type != kTriggerNone)
    appendEntry(entries, u"RefTrigger.PretriggerSamples", integerText(triggers.pretriggerSamples));
  // A plain channel task has no "TaskKind" entry. Reading it back leaves the kind as the receiving
  // configuration had it, so that must start out as kTaskKindChannels.
  if (configuration.kind != kTaskKindChannels) {
    const char16_t* kind = u"";
    for (const tNamedValue& named : kTaskKindNames)
      if (named.value == int32_t(configuration.kind)) kind = named.name;
    appendEntry(entries, u"TaskKind", kind);
  }
  if (configuration.kind == kTaskKindSwitchScan) appendEntry(entries, u"ScanList", quotedNames(configuration.scanList));
  if (configuration.kind == kTaskKindWatchdog) {
    const tWatchdogSettings& watchdog = configuration.watchdog;
    appendEntry(entries, u"Watchdog.Device", quotedValue(watchdog.device));
    appendEntry(entries, u"Watchdog.Timeout", exactText(watchdog.timeout));
    appendEntry(entries, u"Watchdog.ExpirationLines", quotedNames(watchdog.expirationLines));
    appendEntry(entries, u"Watchdog.ExpirationStates", joined(watchdog.expirationStates, integerText<int32_t>));
    // Numbered from 0 like the channels, so that the map in tIndexedParts returns the expiration
    // states in this order. The routes below follow the same scheme.
    for (size_t i = 0; i < watchdog.expirations.size(); ++i) {
      const tWatchdogExpiration& e = watchdog.expirations[i];
      const tWideString p = tWideString(kExpirationPrefix) + integerText(i) + u".";
      appendEntry(entries, p + u"Output", quotedValue(e.output));
      appendEntry(entries, p + u"Kind", integerText(uint32_t(e.kind)));
      appendEntry(entries, p + u"State", integerText(e.state));
      appendEntry(entries, p + u"Value", exactText(e.value));
    }
  }
  for (size_t i = 0; i < configuration.routes.size(); ++i) {
    const tWideString p = tWideString(kRoutePrefix) + integerText(i) + u".";
    appendEntry(entries, p + u"Signal", integerText(configuration.routes[i].signal));
    appendEntry(entries, p + u"Terminal", quotedValue(configuration.routes[i].terminal));
  }
  if (!configuration.assistantData.empty())
    appendEntry(entries, u"AssistantData", quotedValue(configuration.assistantData));
  return section;
}

}  // namespace nQZMSAI100
