// The transducer electronic data sheets (TEDS) of the sensors on the
// configured devices' physical channels: per physical channel at most one
// record of the sensor that is connected there.
//
// Records come from the configuration ("[TEDS <physical channel>]" sections
// beside the device sections; the embedded default gives some on Dev2's
// inputs) and from writes into the store (the TEDS configuration of a device
// and the tests). A new configuration replaces every record. Every operation
// is safe for concurrent callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>

namespace nQZMHWCF100 {

// What kind of sensor a data sheet describes: each is the sensor of one
// TEDS creation of the framework.
enum tTedsSensorKind : uint32_t {
  kTedsVoltage,
  kTedsCurrent,
  kTedsThermocouple,
  kTedsRTD,
  kTedsThermistorIex,
  kTedsThermistorVex,
  kTedsResistance,
  kTedsStrainGage,
  kTedsForceBridge,
  kTedsPressureBridge,
  kTedsTorqueBridge,
  kTedsBridge,
  kTedsVoltageWithExcitation,
  kTedsLVDT,
  kTedsRVDT,
  kTedsAccelerometer,
  kTedsForceIEPE,
  kTedsMicrophone,
  kTedsSensorKindCount,
};

// The configuration's word of a kind ("Accelerometer"), and back; false
// for a word of no kind.
QZMHWCFU_API const char16_t* tedsSensorKindName(tTedsSensorKind kind);
QZMHWCFU_API bool tedsSensorKindOfName(tWideText name, tTedsSensorKind& kind);

// A sensor's data sheet: what the plain creation of its kind takes that the
// TEDS creation does not. Enumerated values are the framework's; a field
// the kind does not use keeps its default.
struct tTedsRecord {
  tTedsSensorKind kind = kTedsVoltage;
  // The basic TEDS: who made the sensor and which one it is. The template
  // that describes the rest follows from `kind` (tedsTemplateId).
  uint32_t manufacturerId = 0;
  uint32_t modelNumber = 0;
  uint32_t versionNumber = 0;
  char16_t versionLetter = u'A';  // 'A' to 'Z'
  uint32_t serialNumber = 0;
  // Accelerometers, IEPE force sensors, LVDTs, RVDTs; a microphone's in mV/Pa.
  double sensitivity = 0.0;
  int32_t sensitivityUnits = 0;
  int32_t thermocoupleType = 0;
  int32_t rtdType = 0;
  double r0 = 0.0;
  double a = 0.0, b = 0.0, c = 0.0;  // thermistors (Steinhart-Hart)
  int32_t bridgeConfiguration = 0;    // bridges, voltages with excitation; a strain gage's strain configuration
  double nominalResistance = 0.0;     // bridges and strain gages
  double gageFactor = 0.0;
  double poissonRatio = 0.0;
  uint32_t useExcitationForScaling = 0;
  // The two-point calibration of force, pressure and torque bridges.
  double firstElectricalValue = 0.0, secondElectricalValue = 0.0;
  int32_t electricalUnits = 0;
  double firstPhysicalValue = 0.0, secondPhysicalValue = 0.0;
  int32_t physicalUnits = 0;
  // The sensor's own range, in its units.
  double minimum = 0.0, maximum = 0.0;
  int32_t units = 0;
};

// The template identifier of a kind's data sheet, and back (false for an
// identifier of no kind).
QZMHWCFU_API uint32_t tedsTemplateId(tTedsSensorKind kind);
QZMHWCFU_API bool tedsSensorKindOfTemplate(uint32_t templateId, tTedsSensorKind& kind);

// The bitstream of a data sheet, as a virtual TEDS carries it. Every value is
// little-endian and byte-aligned:
//   bytes 0-15   the basic TEDS: manufacturer ID, model number, version
//                number, serial number (u32 each)
//   byte 16      the version letter ('A' to 'Z')
//   byte 17      the template identifier (the sensor's kind)
//   bytes 18-129 the reals (IEEE 754 binary64), in the order of the record:
//                sensitivity, r0, a, b, c, nominal resistance, gage factor,
//                Poisson ratio, first and second electrical value, first
//                and second physical value, minimum, maximum
//   bytes 130-161 the enumerated values (i32): sensitivity units,
//                thermocouple type, RTD type, bridge configuration,
//                electrical units, physical units, units; then
//                useExcitationForScaling (u32)
//   byte 162     the checksum: the sum of all bytes is 0 modulo 256
// A checksum of 0 is an ordinary value: a bitstream may end in a 0 byte.
inline constexpr size_t kTedsBitstreamSize = 163;

// The bitstream of a record. A version letter outside 'A' to 'Z' or a kind
// of no template gives kErrorTedsBitstreamInvalid and an empty result.
QZMHWCFU_API std::string encodeTedsBitstream(const tTedsRecord& record, tStatus2& status);
// The record of a bitstream: kErrorTedsBitstreamInvalid, and `record`
// unchanged, for a wrong length, a bad checksum, an unknown template, a
// version letter outside 'A' to 'Z' or a real that is not finite.
QZMHWCFU_API void decodeTedsBitstream(std::string_view bytes, tTedsRecord& record, tStatus2& status);

// A bitstream as a sensor's memory or a TEDS file holds it: at least the
// basic TEDS and its template (bytes 0-17 above), at most the sensor's
// memory. One of kTedsBitstreamSize bytes is a whole data sheet; any other
// carries the basic TEDS only.
inline constexpr size_t kTedsBasicSize = 18;
inline constexpr size_t kTedsMemorySize = 256;

// The record of a bitstream of kTedsBasicSize to kTedsMemorySize bytes: a
// whole data sheet decodes as decodeTedsBitstream does; another gives the
// basic TEDS and the kind of its template, the rest at its defaults.
// kErrorTedsBitstreamInvalid, and `record` unchanged, for another length, an
// unknown template or a version letter outside 'A' to 'Z'.
QZMHWCFU_API void decodeTedsBasic(std::string_view bytes, tTedsRecord& record, tStatus2& status);

// The name of the units a data sheet gives its range in ("Newtons"), ""
// for units of no name; and back (false for a name of no units).
QZMHWCFU_API const char16_t* tedsUnitsName(int32_t units);
QZMHWCFU_API bool tedsUnitsOfName(tWideText name, int32_t& units);

struct tTedsEntry {
  tWideString physicalChannel;  // canonical ("Dev2/ai4")
  // The channel's configured TEDS: its record, and its bytes as configured
  // (empty: the record's encoding).
  bool configured = true;
  tTedsRecord record;
  std::string bitstream;
  // The sensor connected there with a TEDS memory, and what that holds:
  // the bytes a write puts into it and a scan reads.
  bool hasSensor = false;
  std::string sensorMemory;
};

class QZMHWCFU_API tTedsStore {
 public:
  static tTedsStore& getInstance();

  // The record of the sensor on a physical channel (its name compared
  // ignoring case); false when there is none.
  bool find(tWideText physicalChannel, tTedsRecord& record) const;
  // Puts a record on an existing physical channel (replacing one there):
  // kErrorPhysicalChannelNotFound or kErrorDeviceNotFound otherwise.
  void write(tWideText physicalChannel, const tTedsRecord& record, tStatus2& status);
  // Takes the record off a channel; false when it had none. Its sensor stays.
  bool erase(tWideText physicalChannel);
  // The configured TEDS's bytes (as configured, else the record's
  // encoding); false when the channel has none.
  bool findBitstream(tWideText physicalChannel, std::string& bytes) const;
  // Configures a channel's TEDS from its bytes (decodeTedsBasic), kept as
  // they are; errors as write and decodeTedsBasic give them.
  void writeBitstream(tWideText physicalChannel, const std::string& bytes, tStatus2& status);

  // The sensors: one with a TEDS memory connected to an existing channel
  // (its memory as given), taken off again (false when there was none).
  void attachSensor(tWideText physicalChannel, const std::string& memory, tStatus2& status);
  bool detachSensor(tWideText physicalChannel);
  // What the channel's sensor holds; false without a sensor.
  bool readSensor(tWideText physicalChannel, std::string& memory) const;
  // Writes a bitstream into the channel's sensor: kErrorTedsNotFound without
  // one, kErrorTedsBitstreamInvalid for fewer than kTedsBasicSize or more
  // than kTedsMemorySize bytes (the sensor then keeps what it held).
  void writeSensor(tWideText physicalChannel, const std::string& bytes, tStatus2& status);
  // Every record, in the order they were configured or written.
  std::vector<tTedsEntry> entries() const;
  // The records of a configuration in place of all others.
  void replace(std::vector<tTedsEntry> entries);

 private:
  tTedsStore();
  struct tState;
  tState* _state;
};

// Reads one "[TEDS <physical channel>]" section into an entry (the name as
// written; its sensor's memory holds the record's encoding); false, with `errorLine`, for an unknown key or a value that
// cannot be read, or without a Sensor key.
bool readTedsSection(const tIniSection& section, tTedsEntry& entry, uint32_t& errorLine);
// A finite real of the configuration ("+" allowed); false for other text.
bool parseConfigurationReal(tWideText text, double& value);

}  // namespace nQZMHWCF100
