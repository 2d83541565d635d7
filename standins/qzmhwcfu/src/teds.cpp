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

constexpr const char* kFile = "teds";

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
  std::string narrow = utf8FromWide(trimName(text));
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  auto result = std::from_chars(begin, end, value);
  return begin != end && result.ec == std::errc() && result.ptr == end;
}

// The keys of a record, by field.
struct tRealKey {
  const char16_t* key;
  double tTedsRecord::*field;
};
struct tEnumKey {
  const char16_t* key;
  int32_t tTedsRecord::*field;
};
struct tU32Key {
  const char16_t* key;
  uint32_t tTedsRecord::*field;
};
constexpr tRealKey kRealKeys[] = {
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
constexpr tEnumKey kEnumKeys[] = {
    {u"SensitivityUnits", &tTedsRecord::sensitivityUnits},
    {u"ThermocoupleType", &tTedsRecord::thermocoupleType},
    {u"RTDType", &tTedsRecord::rtdType},
    {u"BridgeConfiguration", &tTedsRecord::bridgeConfiguration},
    {u"ElectricalUnits", &tTedsRecord::electricalUnits},
    {u"PhysicalUnits", &tTedsRecord::physicalUnits},
    {u"Units", &tTedsRecord::units},
};

constexpr tU32Key kU32Keys[] = {
    {u"UseExcitationForScaling", &tTedsRecord::useExcitationForScaling},
    {u"ManufacturerID", &tTedsRecord::manufacturerId},
    {u"ModelNumber", &tTedsRecord::modelNumber},
    {u"VersionNumber", &tTedsRecord::versionNumber},
    {u"SerialNumber", &tTedsRecord::serialNumber},
};

bool isVersionLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

bool readTedsEntry(const tIniEntry& entry, tTedsRecord& record, bool& sensorGiven) {
  if (namesEqual(entry.key, u"Sensor")) return sensorGiven = tedsSensorKindOfName(entry.value, record.kind);
  if (namesEqual(entry.key, u"VersionLetter")) {
    tWideText letter = trimName(entry.value);
    return letter.size() == 1 && isVersionLetter(letter[0]) && (record.versionLetter = letter[0], true);
  }
  for (const tU32Key& k : kU32Keys)
    if (namesEqual(entry.key, k.key)) return readInteger(entry.value, record.*k.field);
  for (const tRealKey& k : kRealKeys)
    if (namesEqual(entry.key, k.key)) return parseConfigurationReal(entry.value, record.*k.field);
  for (const tEnumKey& k : kEnumKeys)
    if (namesEqual(entry.key, k.key)) return readInteger(entry.value, record.*k.field);
  return false;
}

// Little-endian fields of the bitstream, written and read in one order.
class tBitstreamWriter {
 public:
  explicit tBitstreamWriter(std::string& bytes) : _bytes(bytes) {}
  void u32(uint32_t v) {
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
  explicit tBitstreamReader(std::string_view bytes) : _bytes(bytes) {}
  uint32_t u32() { return uint32_t(take(4)); }
  uint64_t u64() { return take(8); }
  uint8_t byte() { return uint8_t(take(1)); }

 private:
  uint64_t take(int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v |= uint64_t(uint8_t(_bytes[_at + i])) << (8 * i);
    _at += count;
    return v;
  }
  std::string_view _bytes;
  size_t _at = 0;
};

uint8_t byteSum(std::string_view bytes) {
  uint8_t sum = 0;
  for (char c : bytes) sum = uint8_t(sum + uint8_t(c));
  return sum;
}

// The fields after the basic TEDS and the template, in bitstream order: the
// configuration's key tables give the order once.
void visitPayload(auto&& visitReal, auto&& visitEnum, auto&& visitU32) {
  for (const tRealKey& k : kRealKeys) visitReal(k.field);
  for (const tEnumKey& k : kEnumKeys) visitEnum(k.field);
  visitU32(&tTedsRecord::useExcitationForScaling);
}

}  // namespace

uint32_t tedsTemplateId(tTedsSensorKind kind) { return kind < kTedsSensorKindCount ? kTemplateIds[kind] : 0; }

bool tedsSensorKindOfTemplate(uint32_t templateId, tTedsSensorKind& kind) {
  for (uint32_t k = 0; k < kTedsSensorKindCount; ++k)
    if (kTemplateIds[k] == templateId) return kind = tTedsSensorKind(k), true;
  return false;
}

std::string encodeTedsBitstream(const tTedsRecord& record, tStatus2& status) {
  std::string bytes;
  if (status.isFatal()) return bytes;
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
    visitPayload([&](double tTedsRecord::*f) { out.u64(std::bit_cast<uint64_t>(record.*f)); },
                 [&](int32_t tTedsRecord::*f) { out.u32(uint32_t(record.*f)); },
                 [&](uint32_t tTedsRecord::*f) { out.u32(record.*f); });
    out.byte(uint8_t(0u - byteSum(bytes)));
  } catch (const std::bad_alloc&) {
    bytes.clear();
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
  return bytes;
}

void decodeTedsBitstream(std::string_view bytes, tTedsRecord& record, tStatus2& status) {
  if (status.isFatal()) return;
  auto refuse = [&](int line) { status.setCode(kErrorTedsBitstreamInvalid, kComponent, kFile, line); };
  if (bytes.size() != kTedsBitstreamSize || byteSum(bytes) != 0) return refuse(__LINE__);
  tTedsRecord r;
  tBitstreamReader in(bytes);
  r.manufacturerId = in.u32();
  r.modelNumber = in.u32();
  r.versionNumber = in.u32();
  r.serialNumber = in.u32();
  r.versionLetter = char16_t(in.byte());
  if (!isVersionLetter(r.versionLetter) || !tedsSensorKindOfTemplate(in.byte(), r.kind)) return refuse(__LINE__);
  bool finite = true;
  visitPayload(
      [&](double tTedsRecord::*f) {
        r.*f = std::bit_cast<double>(in.u64());
        finite = finite && std::isfinite(r.*f);
      },
      [&](int32_t tTedsRecord::*f) { r.*f = int32_t(in.u32()); },
      [&](uint32_t tTedsRecord::*f) { r.*f = in.u32(); });
  if (!finite) return refuse(__LINE__);
  record = r;
}

const char16_t* tedsSensorKindName(tTedsSensorKind kind) {
  return kind < kTedsSensorKindCount ? kKindNames[kind] : u"";
}

bool tedsSensorKindOfName(tWideText name, tTedsSensorKind& kind) {
  for (uint32_t k = 0; k < kTedsSensorKindCount; ++k)
    if (namesEqual(trimName(name), kKindNames[k])) return kind = tTedsSensorKind(k), true;
  return false;
}

bool readTedsSection(const tIniSection& section, tTedsEntry& entry, uint32_t& errorLine) {
  entry.physicalChannel = tWideString(trimName(tWideText(section.name).substr(5)));
  entry.record = tTedsRecord{};
  if (entry.physicalChannel.empty()) return errorLine = section.line, false;
  bool sensorGiven = false;
  for (const tIniEntry& e : section.entries)
    if (!readTedsEntry(e, entry.record, sensorGiven)) return errorLine = e.line, false;
  if (!sensorGiven) return errorLine = section.line, false;
  return true;
}

struct tTedsStore::tState {
  mutable std::mutex mutex;
  std::vector<tTedsEntry> entries;
};

tTedsStore& tTedsStore::getInstance() {
  static tTedsStore* instance = new tTedsStore;  // outlives every caller
  return *instance;
}

tTedsStore::tTedsStore() : _state(new tState) {}

bool tTedsStore::find(tWideText physicalChannel, tTedsRecord& record) const {
  physicalChannel = trimName(physicalChannel);
  std::lock_guard lock(_state->mutex);
  for (const tTedsEntry& e : _state->entries)
    if (namesEqual(e.physicalChannel, physicalChannel)) return record = e.record, true;
  return false;
}

void tTedsStore::write(tWideText physicalChannel, const tTedsRecord& record, tStatus2& status) {
  if (status.isFatal()) return;
  tPhysicalChannel channel;
  if (!tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, status)) return;
  try {
    std::lock_guard lock(_state->mutex);
    for (tTedsEntry& e : _state->entries)
      if (namesEqual(e.physicalChannel, channel.name)) return (void)(e.record = record);
    _state->entries.push_back({channel.name, record});
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

bool tTedsStore::erase(tWideText physicalChannel) {
  physicalChannel = trimName(physicalChannel);
  std::lock_guard lock(_state->mutex);
  for (auto it = _state->entries.begin(); it != _state->entries.end(); ++it)
    if (namesEqual(it->physicalChannel, physicalChannel)) return _state->entries.erase(it), true;
  return false;
}

std::vector<tTedsEntry> tTedsStore::entries() const {
  std::lock_guard lock(_state->mutex);
  return _state->entries;
}

void tTedsStore::replace(std::vector<tTedsEntry> entries) {
  std::lock_guard lock(_state->mutex);
  _state->entries.swap(entries);
}

}  // namespace nQZMHWCF100
