// The data sheets of the sensors on the physical channels.
#include <qzmhwcf/teds.h>

#include <charconv>
#include <cmath>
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

bool readTedsEntry(const tIniEntry& entry, tTedsRecord& record, bool& sensorGiven) {
  if (namesEqual(entry.key, u"Sensor")) return sensorGiven = tedsSensorKindOfName(entry.value, record.kind);
  if (namesEqual(entry.key, u"UseExcitationForScaling")) return readInteger(entry.value, record.useExcitationForScaling);
  for (const tRealKey& k : kRealKeys)
    if (namesEqual(entry.key, k.key)) return parseConfigurationReal(entry.value, record.*k.field);
  for (const tEnumKey& k : kEnumKeys)
    if (namesEqual(entry.key, k.key)) return readInteger(entry.value, record.*k.field);
  return false;
}

}  // namespace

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
