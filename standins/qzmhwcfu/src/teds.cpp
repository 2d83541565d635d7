// The data sheets of the sensors on the physical channels.
#include <qzmhwcf/teds.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace nQZMHWCF100 {

namespace {

// Converts sensor data sheets between configuration text, records and a checksummed byte form, and
// keeps those of each physical channel in one process-wide store. Section parsing fills a record
// and encodes it as the memory of the channel's sensor. An entry in the store can hold a
// configured data sheet, a sensor's memory or both, each with its own flag, and removal drops it
// once it holds neither. Store methods work on the entry list under a single mutex and hand out
// copies. Errors go into the caller's status, and the methods that check it first do nothing when
// it is already fatal.
constexpr const char* kFile = "teds";

// Indexed by sensor kind, like the template table below, so both tables must keep the same order:
// index 2 is "Thermocouple" here and template 36 there.
constexpr const char16_t* kKindNames[kTedsSensorKindCount] = {
    u"Voltage",     u"Current",      u"Thermocouple",      u"RTD",          u"ThermistorIex", u"ThermistorVex",
    u"Resistance",  u"StrainGage",   u"ForceBridge",       u"PressureBridge", u"TorqueBridge", u"Bridge",
    u"VoltageWithExcitation", u"LVDT", u"RVDT",            u"Accelerometer", u"ForceIEPE",     u"Microphone",
};

// The template identifier of each kind's data sheet, by kind.
constexpr uint8_t kTemplateIds[kTedsSensorKindCount] = {
    30, 31, 36, 37, 38, 39, 40, 33, 34, 35, 41, 32, 42, 43, 44, 25, 26, 27,
};

template <class Integer>
bool readInteger(tWideText text, Integer& value) {
  // The number parser works on plain chars, so the trimmed text is narrowed first.
  std::string narrow = utf8FromWide(trimName(text));
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  auto result = std::from_chars(begin, end, value);
  // The whole text has to be a number: "12x" stops before the end and is refused, as are empty
  // text and a value too large for the type. An unsigned field also refuses a minus sign.
  return begin != end && result.ec == std::errc() && result.ptr == end;
}

// The keys of a record, by field.
template <class Value>
struct tKey {
  const char16_t* key;
  // A pointer to member, so the same table can serve the parser, the encoder and the decoder on
  // whatever record they hold.
  Value tTedsRecord::*field;
};
// The order here is also the byte order of these fields in the bitstream, so moving, adding or
// removing a row changes the encoded form and makes stored data sheets read wrongly.
constexpr tKey<double> kRealKeys[] = {
    {u"Sensitivity", &tTedsRecord::sensitivity},
    {u"R0", &tTedsRecord::r0},
    {u"A", &tTedsRecord::a},
    {u"B", &tTedsRecord::b},
    {u"C", &tTedsRecord::c},
    {u"NominalResistance", &tTedsRecord::nominalResistance},
    {u"GageFactor", &tTedsRecord::gageFactor},
    {u"PoissonRatio", &tTedsRecord::poissonRatio},
    {u"FirstElectricalValue", &tTedsRecord::firstElectricalValue},
    {u"SecondElectricalValue", &tTedsRecord::secondElectricalValue},
    {u"FirstPhysicalValue", &tTedsRecord::firstPhysicalValue},
    {u"SecondPhysicalValue", &tTedsRecord::secondPhysicalValue},
    {u"Minimum", &tTedsRecord::minimum},
    {u"Maximum", &tTedsRecord::maximum},
};
// Walked by the bitstream code too, directly after the reals, so this order is fixed in the same
// way.
constexpr tKey<int32_t> kEnumKeys[] = {
    {u"SensitivityUnits", &tTedsRecord::sensitivityUnits},
    {u"ThermocoupleType", &tTedsRecord::thermocoupleType},
    {u"RTDType", &tTedsRecord::rtdType},
    {u"BridgeConfiguration", &tTedsRecord::bridgeConfiguration},
    {u"ElectricalUnits", &tTedsRecord::electricalUnits},
    {u"PhysicalUnits", &tTedsRecord::physicalUnits},
    {u"Units", &tTedsRecord::units},
};

// Only the configuration reader walks this table. In the bitstream the four identification numbers
// go to the front and useExcitationForScaling to the end, so the order here is free.
constexpr tKey<uint32_t> kU32Keys[] = {
    {u"UseExcitationForScaling", &tTedsRecord::useExcitationForScaling},
    {u"ManufacturerID", &tTedsRecord::manufacturerId},
    {u"ModelNumber", &tTedsRecord::modelNumber},
    {u"VersionNumber", &tTedsRecord::versionNumber},
    {u"SerialNumber", &tTedsRecord::serialNumber},
};

// Limiting the letter to A to Z also means that it fits the single byte the bitstream gives it.
bool isVersionLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Stores one key of a section in the record. False means an unknown key or a bad value, and the
// caller then refuses the whole section. A repeated key overwrites the earlier value.
bool readTedsEntry(const tIniEntry& entry, tTedsRecord& record, bool& sensorGiven) {
  if (namesEqual(entry.key, u"Sensor")) return sensorGiven = tedsSensorKindOfName(entry.value, record.kind);
  if (namesEqual(entry.key, u"VersionLetter")) {
    tWideText letter = trimName(entry.value);
    // The comma expression stores the letter only after both checks pass, then yields true
    // whatever the letter is.
    return letter.size() == 1 && isVersionLetter(letter[0]) && (record.versionLetter = letter[0], true);
  }
  for (const tKey<uint32_t>& k : kU32Keys)
    if (namesEqual(entry.key, k.key)) return readInteger(entry.value, record.*k.field);
  for (const tKey<double>& k : kRealKeys)
    if (namesEqual(entry.key, k.key)) return parseConfigurationReal(entry.value, record.*k.field);
  for (const tKey<int32_t>& k : kEnumKeys)
    if (namesEqual(entry.key, k.key)) return readInteger(entry.value, record.*k.field);
  return false;
}

// Little-endian fields of the bitstream, written and read in one order.
class tBitstreamWriter {
 public:
  explicit tBitstreamWriter(std::string& bytes) : _bytes(bytes) {}
  void u32(uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 0x1234 is appended as 34 12 00 00.
    for (int i = 0; i < 4; ++i) _bytes.push_back(char(uint8_t(v >> (8 * i))));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) _bytes.push_back(char(uint8_t(v >> (8 * i))));
  }
  void byte(uint8_t v) { _bytes.push_back(char(v)); }

 private:
  std::string& _bytes;
};

class tBitstreamReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader.
  explicit tBitstreamReader(std::string_view bytes) : _bytes(bytes) {}
  uint32_t u32() { return uint32_t(take(4)); }
  uint64_t u64() { return take(8); }
  uint8_t byte() { return uint8_t(take(1)); }

 private:
  // Does not check the remaining length; the decoders test the size of the whole buffer before
  // they read.
  uint64_t take(int count) {
    uint64_t v = 0;
    // The cast to uint8_t stops a negative char from spreading its sign into the higher bytes, and
    // the one to uint64_t allows shifts up to 56.
    for (int i = 0; i < count; ++i) v |= uint64_t(uint8_t(_bytes[_at + i])) << (8 * i);
    _at += count;
    return v;
  }
  std::string_view _bytes;
  size_t _at = 0;
};

// The sum wraps at 256, which the checksum relies on.
uint8_t byteSum(std::string_view bytes) {
  uint8_t sum = 0;
  for (char c : bytes) sum = uint8_t(sum + uint8_t(c));
  return sum;
}

// The fields after the basic TEDS and the template, in bitstream order: the
// configuration's key tables give the order once.
void visitPayload(auto&& visitReal, auto&& visitEnum, auto&& visitU32) {
  // Makes 14 reals of 8 bytes, 7 enums of 4 and one last 4-byte number, 144 bytes in all. Encoder
  // and decoder both come through here, so their field order cannot drift apart.
  for (const tKey<double>& k : kRealKeys) visitReal(k.field);
  for (const tKey<int32_t>& k : kEnumKeys) visitEnum(k.field);
  visitU32(&tTedsRecord::useExcitationForScaling);
}

}  // namespace

// A kind outside the table gives 0, which is no template's identifier.
uint32_t tedsTemplateId(tTedsSensorKind kind) { return kind < kTedsSensorKindCount ? kTemplateIds[kind] : 0; }

// The inverse of the table lookup: 36 is found at index 2. The identifiers are all different, so
// the first match is the only one, and kind stays untouched when there is none.
bool tedsSensorKindOfTemplate(uint32_t templateId, tTedsSensorKind& kind) {
  for (uint32_t k = 0; k < kTedsSensorKindCount; ++k)
    if (kTemplateIds[k] == templateId) return kind = tTedsSensorKind(k), true;
  return false;
}

// Writes 18 bytes of identification, letter and template, 144 of payload and one checksum byte,
// 163 in total. The result is empty on failure.
std::string encodeTedsBitstream(const tTedsRecord& record, tStatus2& status) {
  std::string bytes;
  if (status.isFatal()) return bytes;
  // The kind indexes the template table below, so it must be in range before that lookup.
  if (record.kind >= kTedsSensorKindCount || !isVersionLetter(record.versionLetter)) {
    status.setCode(kErrorTedsBitstreamInvalid, kComponent, kFile, __LINE__);
    return bytes;
  }
  try {
    bytes.reserve(kTedsBitstreamSize);
    tBitstreamWriter out(bytes);
    out.u32(record.manufacturerId);
    out.u32(record.modelNumber);
    out.u32(record.versionNumber);
    out.u32(record.serialNumber);
    out.byte(uint8_t(record.versionLetter));
    out.byte(kTemplateIds[record.kind]);
    // The reals travel as their raw bits, so decoding gives back exactly the same value with no
    // rounding through text.
    visitPayload([&](double tTedsRecord::*f) { out.u64(std::bit_cast<uint64_t>(record.*f)); },
                 [&](int32_t tTedsRecord::*f) { out.u32(uint32_t(record.*f)); },
                 [&](uint32_t tTedsRecord::*f) { out.u32(record.*f); });
    // The last byte brings the sum of the whole buffer to 0 modulo 256: if the bytes before it add
    // up to 30, it is 226. The sum is taken before this byte is appended.
    out.byte(uint8_t(0u - byteSum(bytes)));
  } catch (const std::bad_alloc&) {
    bytes.clear();
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
  return bytes;
}

// Accepts only the full form with a valid checksum. The caller's record is assigned at the very
// end, so a refused bitstream leaves it as it was.
void decodeTedsBitstream(std::string_view bytes, tTedsRecord& record, tStatus2& status) {
  if (status.isFatal()) return;
  // Takes the line as an argument so that the status names the check that failed, not this lambda.
  auto refuse = [&](int line) { status.setCode(kErrorTedsBitstreamInvalid, kComponent, kFile, line); };
  // The size test must come first, because it is what keeps the reader inside the buffer.
  if (bytes.size() != kTedsBitstreamSize || byteSum(bytes) != 0) return refuse(__LINE__);
  tTedsRecord r;
  tBitstreamReader in(bytes);
  r.manufacturerId = in.u32();
  r.modelNumber = in.u32();
  r.versionNumber = in.u32();
  r.serialNumber = in.u32();
  r.versionLetter = char16_t(in.byte());
  // The template byte follows the letter in the stream, so this read has to stay after the one
  // above.
  if (!isVersionLetter(r.versionLetter) || !tedsSensorKindOfTemplate(in.byte(), r.kind)) return refuse(__LINE__);
  bool finite = true;
  visitPayload(
      [&](double tTedsRecord::*f) {
        r.*f = std::bit_cast<double>(in.u64());
        // The visitor cannot stop the walk, so an infinity or NaN is only noted here and refused
        // once every field is read.
        finite = finite && std::isfinite(r.*f);
      },
      [&](int32_t tTedsRecord::*f) { r.*f = int32_t(in.u32()); },
      [&](uint32_t tTedsRecord::*f) { r.*f = in.u32(); });
  if (!finite) return refuse(__LINE__);
  record = r;
}

void decodeTedsBasic(std::string_view bytes, tTedsRecord& record, tStatus2& status) {
  if (status.isFatal()) return;
  // A buffer of exactly the full size must pass the full decoding with its checksum; it is never
  // retried as basic data.
  if (bytes.size() == kTedsBitstreamSize) return decodeTedsBitstream(bytes, record, status);
  auto refuse = [&](int line) { status.setCode(kErrorTedsBitstreamInvalid, kComponent, kFile, line); };
  if (bytes.size() < kTedsBasicSize || bytes.size() > kTedsMemorySize) return refuse(__LINE__);
  // For other accepted sizes only the first 18 bytes are decoded. The remaining fields keep the
  // defaults of a new record, and no checksum is tested.
  tTedsRecord r;
  tBitstreamReader in(bytes);
  r.manufacturerId = in.u32();
  r.modelNumber = in.u32();
  r.versionNumber = in.u32();
  r.serialNumber = in.u32();
  r.versionLetter = char16_t(in.byte());
  if (!isVersionLetter(r.versionLetter) || !tedsSensorKindOfTemplate(in.byte(), r.kind)) return refuse(__LINE__);
  record = r;
}

namespace {

struct tUnitsName {
  int32_t units;
  const char16_t* name;
};
// The units the data sheets give their ranges in.
constexpr tUnitsName kUnitsNames[] = {
    {10348, u"Volts"},   {10342, u"Amps"},         {10143, u"DegC"},       {10144, u"DegF"},
    {10325, u"Kelvins"}, {10145, u"DegR"},         {10384, u"Ohms"},       {10373, u"Hertz"},
    {10299, u"Strain"},  {10186, u"g"},            {10081, u"Pascals"},    {15876, u"Newtons"},
    {15877, u"Pounds"},  {15881, u"PSI"},          {15884, u"NewtonMeters"}, {15885, u"InchPounds"},
};

}  // namespace

// Unknown units give an empty string, not null, so the result can be used as text directly.
const char16_t* tedsUnitsName(int32_t units) {
  for (const tUnitsName& u : kUnitsNames)
    if (u.units == units) return u.name;
  return u"";
}

bool tedsUnitsOfName(tWideText name, int32_t& units) {
  for (const tUnitsName& u : kUnitsNames)
    if (namesEqual(trimName(name), u.name)) return units = u.units, true;
  return false;
}

// Gives an empty string for a kind outside the table.
const char16_t* tedsSensorKindName(tTedsSensorKind kind) {
  return kind < kTedsSensorKindCount ? kKindNames[kind] : u"";
}

bool tedsSensorKindOfName(tWideText name, tTedsSensorKind& kind) {
  for (uint32_t k = 0; k < kTedsSensorKindCount; ++k)
    if (namesEqual(trimName(name), kKindNames[k])) return kind = tTedsSensorKind(k), true;
  return false;
}

// Turns one section into an entry. On failure errorLine is the line of the bad key, or of the
// section itself when the channel name or the Sensor key is missing.
bool readTedsSection(const tIniSection& section, tTedsEntry& entry, uint32_t& errorLine) {
  // The channel name starts after the first five characters of the section name, so the caller
  // must pass only sections whose name has that prefix.
  entry.physicalChannel = tWideString(trimName(tWideText(section.name).substr(5)));
  entry.record = tTedsRecord{};
  if (entry.physicalChannel.empty()) return errorLine = section.line, false;
  bool sensorGiven = false;
  for (const tIniEntry& e : section.entries)
    if (!readTedsEntry(e, entry.record, sensorGiven)) return errorLine = e.line, false;
  if (!sensorGiven) return errorLine = section.line, false;
  // A record that cannot be encoded does not fail the section; the entry is then just marked as
  // having no sensor.
  tStatus2 local;
  entry.sensorMemory = encodeTedsBitstream(entry.record, local);
  entry.hasSensor = local.isNotFatal();
  return true;
}

struct tTedsStore::tState {
  // Guards entries. It is not recursive, so code that holds it must not call back into the store's
  // public methods.
  mutable std::mutex mutex;
  std::vector<tTedsEntry> entries;
};

tTedsStore& tTedsStore::getInstance() {
  // A function-local static is initialised once even when threads race to the first call.
  static tTedsStore* instance = new tTedsStore;  // outlives every caller
  return *instance;
}

tTedsStore::tTedsStore() : _state(new tState) {}

namespace {

// The entry of a channel (its name compared ignoring case), or null.
template <class Entries>
auto* entryOf(Entries& entries, tWideText physicalChannel) {
  // The returned pointer is good only while the caller holds the mutex and the vector is not
  // changed.
  physicalChannel = trimName(physicalChannel);
  for (auto& e : entries)
    if (namesEqual(e.physicalChannel, physicalChannel)) return &e;
  // The null is cast so that both returns deduce the same type, const or not. The call to front()
  // sits in decltype and is never run, so an empty list is fine.
  return static_cast<decltype(&entries.front())>(nullptr);
}

}  // namespace

bool tTedsStore::find(tWideText physicalChannel, tTedsRecord& record) const {
  std::lock_guard lock(_state->mutex);
  const tTedsEntry* e = entryOf(_state->entries, physicalChannel);
  // An entry may exist only because a sensor is attached, and that does not count as a configured
  // data sheet.
  if (!e || !e->configured) return false;
  record = e->record;
  return true;
}

bool tTedsStore::findBitstream(tWideText physicalChannel, std::string& bytes) const {
  tTedsRecord record;
  {
    std::lock_guard lock(_state->mutex);
    const tTedsEntry* e = entryOf(_state->entries, physicalChannel);
    if (!e || !e->configured) return false;
    // Bytes that were written as a bitstream come back unchanged. They may hold more than the
    // record decoded from them, so encoding the record could not reproduce them.
    if (!e->bitstream.empty()) return bytes = e->bitstream, true;
    record = e->record;
  }
  // Encoding works on the copied record, after the lock is released.
  tStatus2 local;
  bytes = encodeTedsBitstream(record, local);
  return true;
}

namespace {

// Changes the entry of an existing channel, made when it has none.
template <class Change>
void changeEntry(std::mutex& mutex, std::vector<tTedsEntry>& entries, tWideText physicalChannel, tStatus2& status,
                 Change&& change) {
  if (status.isFatal()) return;
  tPhysicalChannel channel;
  // The channel must exist in the hardware configuration. The lookup runs before the store's mutex
  // is taken, so the two are not nested.
  if (!tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, status)) return;
  try {
    std::lock_guard lock(mutex);
    // Searches and stores under the configuration's own spelling of the name, not the caller's.
    tTedsEntry* e = entryOf(entries, channel.name);
    if (!e) {
      tTedsEntry fresh;
      fresh.physicalChannel = channel.name;
      // A new entry starts with no data sheet; the change then sets the flag for what it adds.
      fresh.configured = false;
      entries.push_back(std::move(fresh));
      // Taken after the push, which may move the entries to new storage.
      e = &entries.back();
    }
    change(*e);
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

// Drops the entries that hold neither a configured TEDS nor a sensor.
void dropEmpty(std::vector<tTedsEntry>& entries) {
  std::erase_if(entries, [](const tTedsEntry& e) { return !e.configured && !e.hasSensor; });
}

}  // namespace

void tTedsStore::write(tWideText physicalChannel, const tTedsRecord& record, tStatus2& status) {
  changeEntry(_state->mutex, _state->entries, physicalChannel, status, [&](tTedsEntry& e) {
    e.configured = true;
    e.record = record;
    // Without this, findBitstream would go on returning the bytes of an earlier writeBitstream
    // instead of encoding the new record.
    e.bitstream.clear();
  });
}

void tTedsStore::writeBitstream(tWideText physicalChannel, const std::string& bytes, tStatus2& status) {
  tTedsRecord record;
  // A decoding failure makes the status fatal, and changeEntry then returns before it touches the
  // store.
  decodeTedsBasic(bytes, record, status);
  changeEntry(_state->mutex, _state->entries, physicalChannel, status, [&](tTedsEntry& e) {
    // The copy that can run out of memory comes before the flag and the record are changed.
    e.bitstream = bytes;
    e.configured = true;
    e.record = record;
  });
}

namespace {

// Takes the configured TEDS or the sensor off a channel's entry (the entry
// goes when it then holds neither); false when it had none.
bool takeOff(std::mutex& mutex, std::vector<tTedsEntry>& entries, tWideText physicalChannel, bool tTedsEntry::*held,
             std::string tTedsEntry::*bytes) {
  std::lock_guard lock(mutex);
  tTedsEntry* e = entryOf(entries, physicalChannel);
  if (!e || !(e->*held)) return false;
  e->*held = false;
  (e->*bytes).clear();
  // May remove the entry e points to, so e must not be used after this.
  dropEmpty(entries);
  return true;
}

}  // namespace

// Leaves an attached sensor and its memory in place; detachSensor does the reverse.
bool tTedsStore::erase(tWideText physicalChannel) {
  return takeOff(_state->mutex, _state->entries, physicalChannel, &tTedsEntry::configured, &tTedsEntry::bitstream);
}

void tTedsStore::attachSensor(tWideText physicalChannel, const std::string& memory, tStatus2& status) {
  changeEntry(_state->mutex, _state->entries, physicalChannel, status, [&](tTedsEntry& e) {
    // The memory is copied before the flag is set, so a failed allocation does not mark a sensor
    // as attached.
    e.sensorMemory = memory;
    e.hasSensor = true;
  });
}

bool tTedsStore::detachSensor(tWideText physicalChannel) {
  return takeOff(_state->mutex, _state->entries, physicalChannel, &tTedsEntry::hasSensor, &tTedsEntry::sensorMemory);
}

bool tTedsStore::readSensor(tWideText physicalChannel, std::string& memory) const {
  std::lock_guard lock(_state->mutex);
  const tTedsEntry* e = entryOf(_state->entries, physicalChannel);
  if (!e || !e->hasSensor) return false;
  memory = e->sensorMemory;
  return true;
}

// Overwrites the memory of a sensor that is already attached; unlike attachSensor it never creates
// an entry. The configured data sheet is not changed.
void tTedsStore::writeSensor(tWideText physicalChannel, const std::string& bytes, tStatus2& status) {
  if (status.isFatal()) return;
  // Only the length is checked. The content is stored undecoded, so a later readSensor returns
  // exactly these bytes.
  if (bytes.size() < kTedsBasicSize || bytes.size() > kTedsMemorySize)
    return (void)status.setCode(kErrorTedsBitstreamInvalid, kComponent, kFile, __LINE__);
  try {
    std::lock_guard lock(_state->mutex);
    tTedsEntry* e = entryOf(_state->entries, physicalChannel);
    if (!e || !e->hasSensor) return (void)status.setCode(kErrorTedsNotFound, kComponent, kFile, __LINE__);
    e->sensorMemory = bytes;
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

// Returns a snapshot; later changes to the store do not show in it.
std::vector<tTedsEntry> tTedsStore::entries() const {
  std::lock_guard lock(_state->mutex);
  return _state->entries;
}

void tTedsStore::replace(std::vector<tTedsEntry> entries) {
  std::lock_guard lock(_state->mutex);
  // The swap leaves the old list in the parameter, which is destroyed after the lock is released,
  // so the mutex is held only briefly.
  _state->entries.swap(entries);
}

}  // namespace nQZMHWCF100
