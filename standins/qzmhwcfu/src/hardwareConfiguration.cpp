// The configured devices: read from INI text, looked up by name and GUID.
#include <qzmhwcf/qzmhwcf.h>
#include <qzmhwcf/deviceClasses.h>
#include <qzmhwcf/teds.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <shared_mutex>


namespace nQZMHWCF100 {

namespace {

// Turns INI text into shared device objects and TEDS records, and answers look-ups of devices,
// physical channels and terminals. parseConfiguration builds both lists aside, passing every key
// through readEntry, and hands them over only after the last check, so a faulty text changes
// nothing. The installed list is not edited in place: loading, adding and removing put a new list
// behind a shared pointer, so a snapshot taken earlier stays intact. Reset and self-test counts
// have their own mutex and are kept by name, apart from the list. Handles to issued
// tMHWConfiguration objects live in a separate registry with its own lock.
constexpr const char* kFile = "hardwareConfiguration";
using tDeviceList = std::vector<tDevicePtr>;

// --- Reading a device section ---

struct tNamedBit {
  const char16_t* name;
  uint32_t bit;
};
// The words a list value may hold for this mask. parseBits refuses a value with a word outside its
// table, so a flag can be configured only once its word stands here.
constexpr tNamedBit kTimingTypeNames[] = {
    {u"OnDemand", kTimingOnDemand},
    {u"SampleClock", kTimingSampleClock},
    {u"Handshake", kTimingHandshake},
    {u"Implicit", kTimingImplicit},
    {u"ChangeDetection", kTimingChangeDetection},
    {u"BurstHandshake", kTimingBurstHandshake},
    {u"PipelinedSampleClock", kTimingPipelinedSampleClock},
};
constexpr tNamedBit kTriggerTypeNames[] = {
    {u"DigitalEdge", kTriggerDigitalEdge},
    {u"AnalogEdge", kTriggerAnalogEdge},
    {u"AnalogWindow", kTriggerAnalogWindow},
    {u"AnalogMultiEdge", kTriggerAnalogMultiEdge},
    {u"DigitalPattern", kTriggerDigitalPattern},
    {u"Time", kTriggerTime},
};
constexpr tNamedBit kSampleModeNames[] = {
    {u"Finite", kModeFinite},
    {u"Continuous", kModeContinuous},
    {u"HWTimedSinglePoint", kModeHardwareTimedSinglePoint},
};
constexpr tNamedBit kTerminalConfigurationNames[] = {
    {u"RSE", kTerminalReferencedSingleEnded},
    {u"NRSE", kTerminalNonReferencedSingleEnded},
    {u"Differential", kTerminalDifferential},
    {u"PseudoDifferential", kTerminalPseudoDifferential},
};

constexpr tNamedBit kMeasurementNames[] = {
    {u"Bridge", kMeasureBridge},
    {u"IEPE", kMeasureIEPE},
    {u"ACExcitation", kMeasureACExcitation},
    {u"Charge", kMeasureCharge},
    {u"BuiltInTemperature", kMeasureBuiltInTemperature},
};
constexpr tNamedBit kBridgeCompletionNames[] = {
    {u"Half", kCompletesHalfBridge},
    {u"Quarter", kCompletesQuarterBridge},
};

// Blank text gives no items, but an empty place between commas gives an empty item: "a,,b" yields
// "a", "" and "b", and "a," yields "a" and "". The parsers below rely on this to refuse stray
// commas. The items are views into the caller's text, which must outlive them.
std::vector<tWideText> splitList(tWideText text) {
  std::vector<tWideText> items;
  text = trimName(text);
  if (text.empty()) return items;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(u',', start);
    items.push_back(trimName(text.substr(start, comma == tWideText::npos ? tWideText::npos : comma - start)));
    if (comma == tWideText::npos) break;
    start = comma + 1;
  }
  return items;
}

// Reads the whole trimmed text as decimal or, after 0x, as hex: "0x7A01" gives 31233. A sign,
// trailing characters or a value past 32 bits give false. `value` may already be overwritten when
// the result is false, as "12x" stores 12 first.
bool parseU32(tWideText text, uint32_t& value) {
  std::string narrow = utf8FromWide(trimName(text));
  int base = 10;
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  // The length must exceed 2, so a bare "0x" stays decimal, stops at the 'x' and is refused.
  if (narrow.size() > 2 && narrow[0] == '0' && (narrow[1] == 'x' || narrow[1] == 'X')) {
    base = 16;
    begin += 2;
  }
  // from_chars stops quietly at the first character it cannot use; comparing its end pointer with
  // the text's end is what refuses trailing characters.
  auto result = std::from_chars(begin, end, value, base);
  return begin != end && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

bool parseConfigurationReal(tWideText text, double& value) {
  std::string narrow = utf8FromWide(trimName(text));
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  // from_chars takes a minus sign but no plus, so the plus is skipped by hand.
  if (begin != end && *begin == '+') ++begin;
  auto result = std::from_chars(begin, end, value);
  // from_chars also reads "inf" and "nan"; the isfinite test keeps both out, so range and limit
  // checks further on compare ordinary numbers.
  return begin != end && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

namespace {

bool parseDouble(tWideText text, double& value) { return parseConfigurationReal(text, value); }

// Leaves `value` alone when the text is none of the listed words. "pass" and "fail" are here for
// the SelfTest key.
bool parseBool(tWideText text, bool& value) {
  text = trimName(text);
  for (const char16_t* yes : {u"1", u"true", u"yes", u"pass"})
    if (namesEqual(text, yes)) return value = true, true;
  // The comma expression stores the false and then returns true, which tells the caller that the
  // text was readable, not what it said.
  for (const char16_t* no : {u"0", u"false", u"no", u"fail"})
    if (namesEqual(text, no)) return value = false, true;
  return false;
}

// Builds the mask from zero, so a device's own key replaces the mask its class gave instead of
// adding to it. "RSE, Differential" gives those two flags ORed together; an empty value gives 0
// and succeeds. One unknown word fails the whole value.
template <size_t N>
bool parseBits(tWideText text, const tNamedBit (&names)[N], uint32_t& bits) {
  bits = 0;
  for (tWideText item : splitList(text)) {
    bool known = false;
    for (const tNamedBit& named : names)
      if (namesEqual(item, named.name)) bits |= named.bit, known = true;
    if (!known) return false;
  }
  return true;
}

// Reads a list such as "-10:10, -5:5" into ranges in the order given. An empty value succeeds with
// no ranges, but an empty item fails because it has no colon. Limits must ascend strictly, so
// "5:5" is refused.
bool parseRanges(tWideText text, std::vector<tRange>& ranges) {
  ranges.clear();
  for (tWideText item : splitList(text)) {
    // "-10:10": the colon that follows a number separates the two limits.
    size_t colon = item.find(u':', 1);
    tRange range{};
    if (colon == tWideText::npos || !parseDouble(item.substr(0, colon), range.minimum) ||
        !parseDouble(item.substr(colon + 1), range.maximum) || !(range.minimum < range.maximum))
      return false;
    ranges.push_back(range);
  }
  return true;
}

// Positive values, in a list.
bool parsePositives(tWideText text, std::vector<double>& values) {
  values.clear();
  for (tWideText item : splitList(text)) {
    double value = 0;
    // Written as a negated comparison, so zero is refused along with negative values.
    if (!parseDouble(item, value) || !(value > 0)) return false;
    values.push_back(value);
  }
  return true;
}

// Each item may be a single name or a range that expandNameRange appends as separate names; the
// default's "k0:15" becomes 16 relays.
bool parseNames(tWideText text, std::vector<tWideString>& names) {
  names.clear();
  // The expansion reports through a status, while the readers here answer with a bool; the local
  // status collects a failure and is turned into the result at the end.
  tStatus2 local;
  for (tWideText item : splitList(text)) expandNameRange(item, names, local);
  for (const tWideString& name : names)
    if (name.empty()) return false;
  return local.isOK();
}

// Decimal only, with an optional minus sign. "0x10" is refused, because reading stops at the 'x'.
bool parseI32(tWideText text, int32_t& value) {
  std::string narrow = utf8FromWide(trimName(text));
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  auto result = std::from_chars(begin, end, value);
  return begin != end && result.ec == std::errc() && result.ptr == end;
}

// `parse` decides which notation the list accepts: with parseU32 items may be hex, with parseI32
// they may be negative. The first unreadable item fails the list, and the values read before it
// stay in `values`.
template <class T, class Parse>
bool parseNumbers(tWideText text, std::vector<T>& values, Parse parse) {
  values.clear();
  for (tWideText item : splitList(text)) {
    T value{};
    if (!parse(item, value)) return false;
    values.push_back(value);
  }
  return true;
}

// Texts in a list, as given (no ranges: a text may hold spaces).
bool parseTexts(tWideText text, std::vector<tWideString>& texts) {
  texts.clear();
  for (tWideText item : splitList(text)) {
    // Refuses "Short,,Reference" and a trailing comma, where splitList gives an empty item.
    if (item.empty()) return false;
    texts.emplace_back(item);
  }
  return true;
}

// Checks the form {8-4-4-4-12}: 32 hex digits, 4 dashes and 2 braces make the 38 characters.
bool isGuidText(tWideText text) {
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    char16_t c = text[i];
    // Index 0 is the brace, so the dashes follow the groups of 8, 4, 4 and 4 digits at 9, 14, 19
    // and 24.
    bool dash = (i == 9 || i == 14 || i == 19 || i == 24);
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (dash ? c != u'-' : !hex) return false;
  }
  return true;
}

// A GUID made from the name, for devices configured without one.
tWideString guidFromName(tWideText name) {
  // The hash depends only on the folded name, so a device without a GUID key gets the same GUID at
  // each load. Unsigned multiplication wraps around, which is well defined.
  uint64_t hash = 1469598103934665603ull;
  for (char16_t c : foldName(name)) hash = (hash ^ c) * 1099511628211ull;
  const char16_t* hex = u"0123456789ABCDEF";
  tWideString guid = u"{00000000-0000-4000-8000-000000000000}";
  // Puts the low 48 bits of the hash into the last group, from right to left: i = 0 writes index
  // 36, just before the closing brace, and i = 11 writes index 25, just after the last dash.
  // Should two names give the same digits, the duplicate check in parseConfiguration refuses the
  // second device.
  for (int i = 0; i < 12; ++i) guid[36 - i] = hex[(hash >> (4 * i)) & 0xF];
  return guid;
}

// The slash has to stay out of names, because findPhysicalChannel and findTerminal end the device
// name at the first one. Commas and colons are excluded too; they separate items and ranges in
// name lists.
bool isDeviceName(tWideText name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
              c == u'-';
    if (!ok) return false;
  }
  return true;
}

// The subsystems that a key prefix configures.
bool subsystemsOfPrefix(tWideText prefix, uint32_t& first, uint32_t& count) {
  struct tPrefix {
    const char16_t* name;
    // A prefix covers `count` consecutive subsystems starting at `first`, and readEntry applies
    // the value to each of them.
    uint32_t first, count;
  };
  static constexpr tPrefix prefixes[] = {
      {u"AI", kSubsystemAnalogInput, 1},   {u"AO", kSubsystemAnalogOutput, 1},
      {u"DI", kSubsystemDigitalInput, 1},  {u"DO", kSubsystemDigitalOutput, 1},
      {u"CI", kSubsystemCounterInput, 1},  {u"CO", kSubsystemCounterOutput, 1},
  };
  for (const tPrefix& p : prefixes)
    if (namesEqual(prefix, p.name)) return first = p.first, count = p.count, true;
  return false;
}

// Declared ahead because applyClassHardware feeds class keys through the same reader as a
// section's keys.
bool readEntry(const tIniEntry& entry, tDevice& device);

// The class's hardware keys, read as a device section's.
bool applyClassHardware(const tDeviceClass& deviceClass, tDevice& device) {
  for (size_t i = 0; i < deviceClass.hardwareKeys; ++i) {
    tWideText text = deviceClass.hardware[i];
    // Splits at the first '=', so the value may contain further ones.
    const size_t equals = text.find(u'=');
    const tIniEntry entry{tWideString(trimName(text.substr(0, equals))), tWideString(trimName(text.substr(equals + 1))),
                          0};
    if (!readEntry(entry, device)) return false;
  }
  return true;
}

// A device whose ProductNumber names a class of the catalogue starts as that
// class: its product name, category and hardware; the section's own keys
// then override them. False for a class hardware key that cannot be read.
bool applyDeviceClass(const tIniSection& section, tDevice& device) {
  const tIniEntry* number = section.find(u"ProductNumber");
  uint32_t productNumber = 0;
  // A missing number simply means no class. An unreadable one passes here as well, and is refused
  // when readEntry meets the same key, which gives the error that key's own line.
  if (!number || !parseU32(number->value, productNumber)) return true;
  const tDeviceClass* deviceClass = findDeviceClass(productNumber);
  // A number outside the catalogue is allowed: the device then has what its section says and the
  // defaults for the rest.
  if (!deviceClass) return true;
  device.productType = deviceClass->productName;
  device.category = deviceClass->category;
  return applyClassHardware(*deviceClass, device);
}

// Reads one entry into the device; false when the key is unknown or the
// value cannot be read.
bool readEntry(const tIniEntry& entry, tDevice& device) {
  tWideText key = entry.key;
  tWideText value = entry.value;
  // Keys are compared with namesEqual against the whole key, so "CalAccessory.Connections" does
  // not catch "CalAccessory.Connections.ai3".
  auto is = [&](const char16_t* name) { return namesEqual(key, name); };
  // The form is checked before storing, and the GUID is kept folded.
  if (is(u"GUID")) return isGuidText(value) ? (device.guid = foldName(value), true) : false;
  if (is(u"ProductType")) return device.productType = value, true;
  // Stores first and tests afterwards. An empty category fails the entry, and with it the load, so
  // the stored empty text goes nowhere.
  if (is(u"Category")) return device.category = value, !value.empty();
  if (is(u"ProductNumber")) return parseU32(value, device.productNumber);
  if (is(u"SerialNumber")) return parseU32(value, device.serialNumber);
  if (is(u"Simulated")) return parseBool(value, device.simulated);
  if (is(u"Watchdog")) return parseBool(value, device.watchdog);
  if (is(u"SelfTest")) return parseBool(value, device.selfTestPasses);
  if (is(u"AI.Channels")) return parseU32(value, device.analogInputs);
  if (is(u"AO.Channels")) return parseU32(value, device.analogOutputs);
  if (is(u"DIO.Ports")) return parseU32(value, device.ports);
  // Up to 32 lines are accepted. Zero is accepted too, and leaves the digital subsystems absent in
  // parseConfiguration.
  if (is(u"DIO.LinesPerPort")) return parseU32(value, device.linesPerPort) && device.linesPerPort <= 32;
  if (is(u"CTR.Channels")) return parseU32(value, device.counters);
  if (is(u"AI.Ranges")) return parseRanges(value, device.analogInputRanges);
  if (is(u"AO.Ranges")) return parseRanges(value, device.analogOutputRanges);
  if (is(u"AI.TerminalConfigurations"))
    return parseBits(value, kTerminalConfigurationNames, device.terminalConfigurations);
  if (is(u"AI.Measurements")) return parseBits(value, kMeasurementNames, device.analogInputMeasurements);
  if (is(u"AI.ExcitationVoltages")) return parsePositives(value, device.excitationVoltages);
  if (is(u"AI.ExcitationCurrents")) return parsePositives(value, device.excitationCurrents);
  if (is(u"AI.BridgeCompletion")) return parseBits(value, kBridgeCompletionNames, device.bridgeCompletions);
  if (is(u"AI.ChargeRanges")) return parseRanges(value, device.chargeRanges);
  if (is(u"AO.CurrentRanges")) return parseRanges(value, device.analogOutputCurrentRanges);
  if (is(u"AO.Loopback")) return parseBool(value, device.analogOutputLoopback);
  if (is(u"Power.Channels")) return parseU32(value, device.powerChannels);
  // Both keys take exactly one range; a list of two or an empty value is refused, where AI.Ranges
  // would accept either.
  if (is(u"Power.VoltageRange") || is(u"Power.CurrentRange")) {
    std::vector<tRange> ranges;
    if (!parseRanges(value, ranges) || ranges.size() != 1) return false;
    (is(u"Power.VoltageRange") ? device.powerVoltageRange : device.powerCurrentRange) = ranges[0];
    return true;
  }
  if (is(u"AO.FuncGenMaxFrequency"))
    return parseDouble(value, device.functionGeneratorMaximumFrequency) && device.functionGeneratorMaximumFrequency > 0;
  if (is(u"Terminals")) return parseNames(value, device.terminals);
  if (is(u"Bus.Type")) return parseI32(value, device.busType);
  // One PCI key is enough to mark the device as having PCI data. The mark is set before the value
  // is read, which does no harm because an unreadable value discards the device.
  if (is(u"PCI.BusNum")) return device.hasPci = true, parseU32(value, device.pciBus);
  if (is(u"PCI.DevNum")) return device.hasPci = true, parseU32(value, device.pciDevice);
  if (is(u"PCI.BAR0")) return device.hasPci = true, parseU32(value, device.pciBar0);
  if (is(u"PCI.BAR1")) return device.hasPci = true, parseU32(value, device.pciBar1);
  if (is(u"PXI.ChassisNum")) return device.hasPxi = true, parseU32(value, device.pxiChassis);
  if (is(u"PXI.SlotNum")) return device.hasPxi = true, parseU32(value, device.pxiSlot);
  if (is(u"Chassis.Name")) return device.chassisName = value, !value.empty();
  if (is(u"Chassis.Slot")) return parseU32(value, device.chassisSlot);
  if (is(u"Backplane.Name")) return device.backplaneChassisName = value, !value.empty();
  if (is(u"Backplane.Slot")) return parseU32(value, device.backplaneSlot);
  if (is(u"Chassis.Modules")) return parseNames(value, device.moduleNames);
  if (is(u"Chassis.SyncPorts")) return parseNames(value, device.syncPorts);
  // The logic families go through parseI32 and so must be decimal, unlike the accessory numbers
  // below, which may be hex.
  if (is(u"DIO.LogicFamilies")) return parseNumbers(value, device.logicFamilies, parseI32);
  if (is(u"TCPIP.Hostname")) return device.hostName = value, true;
  if (is(u"TCPIP.EthernetIP")) return device.ethernetAddress = value, true;
  if (is(u"TCPIP.WirelessIP")) return device.wirelessAddress = value, true;
  if (is(u"Accessory.ProductTypes")) return parseTexts(value, device.accessoryTypes);
  if (is(u"Accessory.ProductNums")) return parseNumbers(value, device.accessoryNumbers, parseU32);
  if (is(u"Accessory.SerialNums")) return parseNumbers(value, device.accessorySerials, parseU32);
  if (is(u"CarrierSerialNumber")) return parseU32(value, device.carrierSerialNumber);
  if (is(u"Bank.DevName")) return device.bankDeviceName = value, true;
  if (is(u"Bank.DevNames")) return parseNames(value, device.bankDeviceNames);
  if (is(u"AI.InternalChannels")) return parseU32(value, device.internalAnalogInputs);
  if (is(u"AI.MeasTypes")) return parseNumbers(value, device.analogInputMeasurementTypes, parseI32);
  if (is(u"AO.OutputTypes")) return parseNumbers(value, device.analogOutputTypes, parseI32);
  if (is(u"CI.MeasTypes")) return parseNumbers(value, device.counterInputMeasurementTypes, parseI32);
  if (is(u"CO.OutputTypes")) return parseNumbers(value, device.counterOutputTypes, parseI32);
  if (is(u"TEDS.HWTEDSSupported")) return parseBool(value, device.hardwareTeds);
  if (is(u"Advanced.LegacyCompatibility")) return parseBool(value, device.legacyCompatibility);
  if (is(u"SelfCal.Supported")) return parseBool(value, device.selfCalibration);
  if (is(u"ExtCal.Supported")) return parseBool(value, device.externalCalibration);
  if (is(u"SelfCal.LastTemp")) return parseDouble(value, device.selfCalibrationTemperature);
  if (is(u"ExtCal.LastTemp")) return parseDouble(value, device.externalCalibrationTemperature);
  if (is(u"ExtCal.RecommendedInterval")) return parseU32(value, device.externalCalibrationInterval);
  if (is(u"DevTemp")) return parseDouble(value, device.temperature);
  if (is(u"Cal.UserDefinedInfo")) return device.userCalibrationText = value, true;
  if (is(u"Cal.UserDefinedInfo.MaxSize")) return parseU32(value, device.userCalibrationTextMaximum);
  if (is(u"AccConnectionCount")) return parseU32(value, device.accessoryConnections);
  if (is(u"AccConnectionCountLimit")) return parseU32(value, device.accessoryConnectionLimit);
  if (is(u"CalAccessory.Connections")) return parseTexts(value, device.calAccessoryConnections);
  // The input's number is part of the key: "CalAccessory.Connections.ai3 = Short, Reference" adds
  // the pair of 3 and those two texts. The number is not compared with the device's input count
  // here, since AI.Channels may come later in the section.
  static constexpr tWideText kInputConnections = u"CalAccessory.Connections.ai";
  // The key must be longer than the prefix; one that ends at "ai" falls through to the subsystem
  // keys and is refused there.
  if (key.size() > kInputConnections.size() && namesEqual(key.substr(0, kInputConnections.size()), kInputConnections)) {
    std::pair<uint32_t, std::vector<tWideString>> input;
    if (!parseU32(key.substr(kInputConnections.size()), input.first) || !parseTexts(value, input.second)) return false;
    device.calAccessoryInputConnections.push_back(std::move(input));
    return true;
  }
  if (is(u"Switch.Channels")) return parseNames(value, device.switchChannels);
  if (is(u"Switch.Rows")) return parseNames(value, device.switchRows);
  if (is(u"Switch.Columns")) return parseNames(value, device.switchColumns);
  if (is(u"Switch.Relays")) return parseNames(value, device.relays);
  if (is(u"Switch.Topologies")) return parseTexts(value, device.switchTopologies);
  // Zero is a valid settling time; a negative one is refused.
  if (is(u"Switch.SettlingTime")) return parseDouble(value, device.settlingTime) && device.settlingTime >= 0;
  using tLimits = tDevice::tSwitchChannelLimits;
  // Pairs each key with the member it fills, so one loop can read and check them all. A new limit
  // of type double needs just a row here.
  static constexpr std::pair<const char16_t*, double tLimits::*> kSwitchLimitKeys[] = {
      {u"Switch.MaxACCarryCurrent", &tLimits::maxACCarryCurrent}, {u"Switch.MaxACSwitchCurrent", &tLimits::maxACSwitchCurrent},
      {u"Switch.MaxACCarryPower", &tLimits::maxACCarryPower},     {u"Switch.MaxACSwitchPower", &tLimits::maxACSwitchPower},
      {u"Switch.MaxDCCarryCurrent", &tLimits::maxDCCarryCurrent}, {u"Switch.MaxDCSwitchCurrent", &tLimits::maxDCSwitchCurrent},
      {u"Switch.MaxDCCarryPower", &tLimits::maxDCCarryPower},     {u"Switch.MaxDCSwitchPower", &tLimits::maxDCSwitchPower},
      {u"Switch.MaxACVoltage", &tLimits::maxACVoltage},           {u"Switch.MaxDCVoltage", &tLimits::maxDCVoltage},
      {u"Switch.Bandwidth", &tLimits::bandwidth},                 {u"Switch.Impedance", &tLimits::impedance}};
  for (const auto& limit : kSwitchLimitKeys)
    if (is(limit.first)) return parseDouble(value, device.switchLimits.*limit.second) && device.switchLimits.*limit.second >= 0;
  // Kept apart from the table because it is read as an unsigned integer, not as a real.
  if (is(u"Switch.WireMode")) return parseU32(value, device.switchLimits.wireMode);

  // What is left must be "<subsystem>.<property>", such as "AI.MaxRate". Keys with the same
  // prefixes but device-wide meaning, such as "AI.Channels", have to be matched above, as they
  // would be refused here.
  size_t dot = key.find(u'.');
  uint32_t first = 0, count = 0;
  if (dot == tWideText::npos || !subsystemsOfPrefix(key.substr(0, dot), first, count)) return false;
  tWideText property = key.substr(dot + 1);
  for (uint32_t s = first; s < first + count; ++s) {
    tSubsystemCapabilities& caps = device.subsystems[s];
    // Stays false for an unknown property as well as for an unreadable value, so one test below
    // covers both.
    bool ok = false;
    if (namesEqual(property, u"TimingTypes")) ok = parseBits(value, kTimingTypeNames, caps.timingTypes);
    else if (namesEqual(property, u"TriggerTypes")) ok = parseBits(value, kTriggerTypeNames, caps.triggerTypes);
    else if (namesEqual(property, u"SampleModes")) ok = parseBits(value, kSampleModeNames, caps.sampleModes);
    else if (namesEqual(property, u"MinRate")) ok = parseDouble(value, caps.minimumRate) && caps.minimumRate >= 0;
    else if (namesEqual(property, u"MaxRate")) ok = parseDouble(value, caps.maximumRate) && caps.maximumRate > 0;
    if (!ok) return false;
  }
  return true;
}

// Reads a whole configuration or nothing: on failure `devices` and `teds` keep what they held,
// `status` gets the error and `errorLine`, if given, the line at fault. Devices are added in the
// order of their sections, and that order is what getDevices returns.
void parseConfiguration(tWideText text, tDeviceList& devices, std::vector<tTedsEntry>& teds, tStatus2& status,
                        uint32_t* errorLine) {
  std::vector<tIniSection> sections;
  readIniText(text, sections, status, errorLine);
  if (status.isFatal()) return;
  // Takes two lines: that of the configuration text, for whoever wrote it, and that of this
  // source, for the status.
  auto fail = [&](uint32_t line, uint32_t sourceLine) {
    if (errorLine) *errorLine = line;
    status.setCode(kErrorConfigurationSyntax, kComponent, kFile, sourceLine);
  };
  tDeviceList read;
  std::vector<tTedsEntry> sheets;
  for (const tIniSection& section : sections) {
    tWideText title = section.name;
    // The data sheet of a sensor on a physical channel (teds.h).
    if (title.size() > 5 && namesEqual(title.substr(0, 5), u"TEDS ")) {
      // The entry's channel is not compared with the devices here; its section may stand before
      // the device it refers to.
      tTedsEntry entry;
      uint32_t line = 0;
      if (!readTedsSection(section, entry, line)) return fail(line, __LINE__);
      sheets.push_back(std::move(entry));
      continue;
    }
    // "Device " takes seven characters, so a title of at least eight has something after it. A
    // title that is neither this nor a TEDS section fails the load instead of being skipped.
    if (title.size() < 8 || !namesEqual(title.substr(0, 7), u"Device ")) return fail(section.line, __LINE__);
    auto device = std::make_shared<tDevice>();
    device->name = trimName(title.substr(7));
    if (!isDeviceName(device->name)) return fail(section.line, __LINE__);
    // The starting category; a class may replace it, and a Category key replaces either.
    device->category = u"Multifunction";
    // Has to run before the section's own keys are read. In the other order the class would
    // overwrite what the section sets.
    if (!applyDeviceClass(section, *device)) return fail(section.line, __LINE__);
    for (const tIniEntry& entry : section.entries)
      if (!readEntry(entry, *device)) return fail(entry.line, __LINE__);
    // Waits until all keys are read, since the GUID may stand anywhere in the section.
    if (device->guid.empty()) device->guid = guidFromName(device->name);
    // Look-ups return the first match, so a second device with the same name or GUID could not be
    // reached. GUIDs made from names are checked as well.
    for (const tDevicePtr& earlier : read)
      if (namesEqual(earlier->name, device->name) || namesEqual(earlier->guid, device->guid))
        return fail(section.line, __LINE__);
    // Presence follows from the counts, so it is worked out after every key has been read. A
    // supply with power channels and no analog inputs still gets the analog input subsystem, and
    // the digital ones need both ports and lines.
    tSubsystemCapabilities* caps = device->subsystems;
    // A power supply's measurements are timed as analog inputs are.
    caps[kSubsystemAnalogInput].present = device->analogInputs > 0 || device->powerChannels > 0;
    caps[kSubsystemAnalogOutput].present = device->analogOutputs > 0;
    caps[kSubsystemDigitalInput].present = caps[kSubsystemDigitalOutput].present =
        device->ports > 0 && device->linesPerPort > 0;
    caps[kSubsystemCounterInput].present = caps[kSubsystemCounterOutput].present = device->counters > 0;
    // The two rates arrive as separate keys in any order, so they can be compared only now. A
    // minimum of 10 with a maximum of 5 is refused; equal rates pass.
    for (uint32_t s = 0; s < kSubsystemCount; ++s)
      if (caps[s].minimumRate > caps[s].maximumRate) return fail(section.line, __LINE__);
    // One relay for each row and column.
    if (!device->relays.empty() && device->relays.size() != device->switchRows.size() * device->switchColumns.size())
      return fail(section.line, __LINE__);
    read.push_back(std::move(device));
  }
  // Reached only when every section has passed. Swapping vectors does not throw, so the caller
  // gets both lists or neither.
  devices.swap(read);
  teds.swap(sheets);
}

// "ai12" after "ai": 12; false without a number or past 32 bits.
bool numberAfter(tWideText text, tWideText prefix, uint32_t& number) {
  // At least one character must follow the prefix. For "aoloop0" the prefix "ao" leaves "loop0",
  // which is not a number, so that name gets past the "ao" test to its own.
  if (text.size() <= prefix.size() || !namesEqual(text.substr(0, prefix.size()), prefix)) return false;
  tWideText digits = text.substr(prefix.size());
  // The largest 32-bit value, 4294967295, has ten digits. Stopping there keeps the 64-bit sum from
  // overflowing before the range check below. Leading zeros are accepted: "ai007" gives 7.
  if (digits.size() > 10) return false;
  uint64_t value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + uint32_t(c - u'0');
  }
  if (value > 0xFFFFFFFFu) return false;
  number = uint32_t(value);
  return true;
}

tWideString withNumber(tWideText prefix, uint32_t number) {
  tWideString text(prefix);
  std::string digits = std::to_string(number);
  // Widens character by character, which is enough because the digits are ASCII.
  text.append(digits.begin(), digits.end());
  return text;
}

}  // namespace

// `mutex` guards the pointer to the list, not the devices behind it, so it is held briefly.
// `countMutex` guards the two counter maps, so counting does not hold up look-ups.
struct tHardwareConfiguration::tState {
  mutable std::shared_mutex mutex;
  // Points to a list that must not change once it is stored here, because snapshots share it.
  // Replace the pointer instead.
  std::shared_ptr<const tDeviceList> devices;
  mutable std::mutex countMutex;
  std::map<tWideString, uint64_t> resets;  // by folded name
  std::map<tWideString, uint64_t> selfTests;

  // Copies the pointer under the lock. As long as the caller keeps the copy, the list lives on,
  // even if another thread installs a new one.
  std::shared_ptr<const tDeviceList> snapshot() const {
    std::shared_lock lock(mutex);
    return devices;
  }
  void install(tDeviceList list) {
    // The list is built before the lock is taken, so readers wait only for the pointer to change,
    // and a failed allocation leaves the old list in place.
    auto fresh = std::make_shared<const tDeviceList>(std::move(list));
    std::unique_lock lock(mutex);
    devices = std::move(fresh);
  }
};

// Writes a small configuration text and parses it, so the device passes the same class look-up and
// checks as a configured one. It is not installed: it joins the configuration only through
// addDevice. A product number outside the catalogue still gives a device, just without class
// hardware.
tDevicePtr deviceOfClass(tWideText name, tWideText guid, uint32_t productNumber, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  try {
    // The longest text, "0xFFFFFFFF", needs 11 characters with its terminator.
    char number[16];
    std::snprintf(number, sizeof number, "0x%X", unsigned(productNumber));
    const tWideString text = u"[Device " + tWideString(name) + u"]\nGUID = " + tWideString(guid) +
                             u"\nProductNumber = " + wideFromUtf8(number) + u"\nSimulated = 1\n";
    tDeviceList devices;
    std::vector<tTedsEntry> teds;
    parseConfiguration(text, devices, teds, status, nullptr);
    // Tests the status first; front() is reached only with a device in the list.
    return status.isFatal() || devices.empty() ? nullptr : devices.front();
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
    return nullptr;
  }
}

tHardwareConfiguration& tHardwareConfiguration::getInstance() {
  static tHardwareConfiguration* instance = new tHardwareConfiguration;  // outlives every caller
  return *instance;
}

tHardwareConfiguration::tHardwareConfiguration() : _state(new tState) {
  // Must come first: the list pointer starts out null and the look-ups use a snapshot without
  // testing it. Even an empty list counts as installed.
  restoreDefault();
  // A configuration file named by the environment replaces the default; one
  // that cannot be read leaves the default in place.
  if (const char* path = std::getenv("QZ_HARDWARE_CONFIGURATION"); path && *path) {
    tStatus2 local;
    // Going through char8_t makes the path read as UTF-8 whatever the platform's narrow encoding
    // is. The local status is dropped, as loading reports no error to whoever first asked for the
    // instance.
    loadConfigurationFile(std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path))), local);
  }
}

// Also runs inside the constructor, while getInstance is still initialising its static. What it
// calls must therefore not call tHardwareConfiguration::getInstance, because entering that
// initialisation again on the same thread is undefined.
void tHardwareConfiguration::restoreDefault() {
  tDeviceList devices;
  std::vector<tTedsEntry> teds;
  tStatus2 local;
  tWideString text = wideFromUtf8(embeddedDefaultConfiguration());
  parseConfiguration(text, devices, teds, local, nullptr);
  _state->install(std::move(devices));
  tTedsStore::getInstance().replace(std::move(teds));
}

// Replaces devices and sensor records together. With a text that does not parse, the configuration
// in force stays as it is.
void tHardwareConfiguration::loadConfiguration(tWideText text, tStatus2& status, uint32_t* errorLine) {
  if (status.isFatal()) return;
  tDeviceList devices;
  std::vector<tTedsEntry> teds;
  try {
    parseConfiguration(text, devices, teds, status, errorLine);
    if (status.isFatal()) return;
    // Moved in only after the fatal test above; devices go in before the records that refer to
    // their channels.
    _state->install(std::move(devices));
    tTedsStore::getInstance().replace(std::move(teds));
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

// `device` must not be null. Its name and GUID are compared with those of the installed devices,
// and either one being taken gives kErrorDeviceNameInUse.
void tHardwareConfiguration::addDevice(tDevicePtr device, tStatus2& status) {
  if (status.isFatal()) return;
  try {
    // Held from the comparison to the replacement; otherwise two threads could both find a name
    // free and both add it.
    std::unique_lock lock(_state->mutex);
    for (const tDevicePtr& earlier : *_state->devices)
      if (namesEqual(earlier->name, device->name) || namesEqual(earlier->guid, device->guid))
      {
        status.setCode(kErrorDeviceNameInUse, kComponent, kFile, __LINE__);
        return;
      }
    // Copies the pointers, not the devices, because the old list may still be in use through a
    // snapshot.
    auto fresh = std::make_shared<tDeviceList>(*_state->devices);
    fresh->push_back(std::move(device));
    _state->devices = std::move(fresh);
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

// Takes the device off the list only. Whoever holds a tDevicePtr to it can go on using it, and its
// reset and self-test counts stay.
void tHardwareConfiguration::removeDevice(tWideText name, tStatus2& status) {
  if (status.isFatal()) return;
  name = trimName(name);
  try {
    std::unique_lock lock(_state->mutex);
    // The copy is searched, not the installed list, so that the iterator found can be used for
    // erasing. If nothing is found the copy is discarded.
    auto fresh = std::make_shared<tDeviceList>(*_state->devices);
    auto gone = std::find_if(fresh->begin(), fresh->end(),
                             [&](const tDevicePtr& device) { return namesEqual(device->name, name); });
    if (gone == fresh->end()) {
      status.setCode(kErrorDeviceNotFound, kComponent, kFile, __LINE__);
      return;
    }
    fresh->erase(gone);
    _state->devices = std::move(fresh);
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

void tHardwareConfiguration::loadConfigurationFile(const std::filesystem::path& path, tStatus2& status,
                                                   uint32_t* errorLine) {
  tWideString text;
  readTextFile(path, text, status);
  // Needs no test of its own after the read: loadConfiguration returns at once if the status is
  // already fatal, and so the configuration stays.
  loadConfiguration(text, status, errorLine);
}

std::vector<tDevicePtr> tHardwareConfiguration::getDevices() const { return *_state->snapshot(); }

std::vector<tWideString> tHardwareConfiguration::getDeviceGUIDs() const {
  std::vector<tWideString> guids;
  for (const tDevicePtr& device : *_state->snapshot()) guids.push_back(device->guid);
  return guids;
}

namespace {
// The device whose name or GUID (the member) is `key`.
tDevicePtr findIn(const tDeviceList& devices, tWideString tDevice::*member, tWideText key, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  key = trimName(key);
  for (const tDevicePtr& device : devices)
    if (namesEqual((*device).*member, key)) return device;
  status.setCode(kErrorDeviceNotFound, kComponent, kFile, __LINE__);
  return nullptr;
}
}  // namespace

tDevicePtr tHardwareConfiguration::findDevice(tWideText name, tStatus2& status) const {
  // The temporary snapshot lives until the end of this statement, so the list cannot vanish while
  // findIn walks through it.
  return findIn(*_state->snapshot(), &tDevice::name, name, status);
}

tDevicePtr tHardwareConfiguration::findDeviceByGUID(tWideText guid, tStatus2& status) const {
  return findIn(*_state->snapshot(), &tDevice::guid, guid, status);
}

// Splits the name at its first slash, finds the device and tries each kind of channel on the rest.
// The canonical name uses the device's own spelling and a plain number, so "Dev2/ai04" becomes
// "Dev2/ai4". An unknown device and an unknown channel give different errors, and `channel` is
// written only on success.
bool tHardwareConfiguration::findPhysicalChannel(tWideText name, tPhysicalChannel& channel, tStatus2& status) const {
  if (status.isFatal()) return false;
  name = trimName(name);
  size_t slash = name.find(u'/');
  // Without a slash the whole text is taken as the device; the rest is then empty, matches no kind
  // and ends as a channel that was not found.
  tDevicePtr device = findDevice(name.substr(0, slash), status);
  if (!device) return false;
  tWideText rest = slash == tWideText::npos ? tWideText() : name.substr(slash + 1);
  tWideString canonical = device->name + u'/';
  uint32_t number = 0;
  // Filled step by step and moved out at the end, so a failure halfway leaves the caller's channel
  // alone.
  tPhysicalChannel found;
  found.device = device;
  bool ok = false;
  // Numbers start at 0: a device with 8 inputs has ai0 to ai7, and "ai8" matches no later kind
  // either.
  if (numberAfter(rest, u"ai", number) && number < device->analogInputs) {
    found.kind = kPhysicalAnalogInput;
    canonical += withNumber(u"ai", number);
    ok = true;
  } else if (numberAfter(rest, u"ao", number) && number < device->analogOutputs) {
    found.kind = kPhysicalAnalogOutput;
    canonical += withNumber(u"ao", number);
    ok = true;
  } else if (numberAfter(rest, u"aoloop", number) && number < device->analogOutputs &&
             device->analogOutputLoopback) {
    // A loopback channel is an input that belongs to an output; loopbackOutput names that output,
    // so "aoloop1" refers to the device's "ao1".
    found.kind = kPhysicalAnalogInput;
    canonical += withNumber(u"aoloop", number);
    found.loopbackOutput = device->name + u'/' + withNumber(u"ao", number);
    ok = true;
  } else if (numberAfter(rest, u"power", number) && number < device->powerChannels) {
    found.kind = kPhysicalPower;
    canonical += withNumber(u"power", number);
    ok = true;
  } else if (numberAfter(rest, u"ctr", number) && number < device->counters) {
    found.kind = kPhysicalCounter;
    canonical += withNumber(u"ctr", number);
    ok = true;
  } else {
    // Digital names have one or two parts: "port0" is the whole port and "port0/line3" one line of
    // it. A further part, as in "port0/line3/x", fails because "3/x" is not a number.
    size_t lineSlash = rest.find(u'/');
    uint32_t line = 0;
    if (numberAfter(rest.substr(0, lineSlash), u"port", number) && number < device->ports &&
        device->linesPerPort > 0) {
      canonical += withNumber(u"port", number);
      if (lineSlash == tWideText::npos) {
        found.kind = kPhysicalPort;
        ok = true;
      } else if (numberAfter(rest.substr(lineSlash + 1), u"line", line) && line < device->linesPerPort) {
        found.kind = kPhysicalLine;
        found.line = line;
        canonical += u'/';
        canonical += withNumber(u"line", line);
        ok = true;
      }
    }
  }
  if (!ok) {
    status.setCode(kErrorPhysicalChannelNotFound, kComponent, kFile, __LINE__);
    return false;
  }
  // For a line this is the number of its port; the line's own number is in found.line.
  found.index = number;
  found.name = std::move(canonical);
  channel = std::move(found);
  return true;
}

// Expects "/<device>/<terminal>". The canonical name takes both parts from the configuration, not
// from the caller's text, and `canonical` is untouched on failure.
bool tHardwareConfiguration::findTerminal(tWideText name, tWideString& canonical, tStatus2& status) const {
  if (status.isFatal()) return false;
  name = trimName(name);
  if (name.size() < 2 || name.front() != u'/') {
    status.setCode(kErrorTerminalNotFound, kComponent, kFile, __LINE__);
    return false;
  }
  // Drops the leading slash so that the next one ends the device name.
  name.remove_prefix(1);
  size_t slash = name.find(u'/');
  if (slash == tWideText::npos) {
    status.setCode(kErrorTerminalNotFound, kComponent, kFile, __LINE__);
    return false;
  }
  tDevicePtr device = findDevice(name.substr(0, slash), status);
  if (!device) return false;
  // Everything after the second slash is compared as a whole, so a terminal's name may itself
  // contain slashes.
  tWideText terminal = name.substr(slash + 1);
  for (const tWideString& own : device->terminals) {
    if (namesEqual(own, terminal)) {
      canonical = u'/' + device->name + u'/' + own;
      return true;
    }
  }
  status.setCode(kErrorTerminalNotFound, kComponent, kFile, __LINE__);
  return false;
}

// Counts the reset and changes nothing on the device. An unknown device leaves the error from
// findDevice in `status` and is not counted.
void tHardwareConfiguration::resetDevice(tWideText name, tStatus2& status) {
  tDevicePtr device = findDevice(name, status);
  if (!device) return;
  std::lock_guard lock(_state->countMutex);
  // The key comes from the device's configured name, so different spellings that find the same
  // device share one count. A first use starts from 0.
  ++_state->resets[foldName(device->name)];
}

// The outcome comes from the SelfTest key of the device. The run is counted before the outcome is
// looked at, so failed tests count too.
void tHardwareConfiguration::selfTestDevice(tWideText name, tStatus2& status) {
  tDevicePtr device = findDevice(name, status);
  if (!device) return;
  {
    std::lock_guard lock(_state->countMutex);
    ++_state->selfTests[foldName(device->name)];
  }
  if (!device->selfTestPasses) status.setCode(kErrorSelfTestFailed, kComponent, kFile, __LINE__);
}

// Folds and trims the name as counting does. A name without a count gives 0, not an error, even if
// no such device is configured; loading another configuration does not clear the counts.
uint64_t tHardwareConfiguration::getResetCount(tWideText name) const {
  std::lock_guard lock(_state->countMutex);
  auto it = _state->resets.find(foldName(trimName(name)));
  return it == _state->resets.end() ? 0 : it->second;
}

uint64_t tHardwareConfiguration::getSelfTestCount(tWideText name) const {
  std::lock_guard lock(_state->countMutex);
  auto it = _state->selfTests.find(foldName(trimName(name)));
  return it == _state->selfTests.end() ? 0 : it->second;
}

namespace {

// Owns the issued configurations. `mutex` guards both the counter and the map.
struct tIssuedConfigurations {
  std::mutex mutex;
  // Goes up by one with each issue and is not set back by withdraw, so a withdrawn handle does not
  // soon come to mean another configuration.
  uint32_t next = 0x4D480001;
  std::map<uint32_t, std::unique_ptr<tMHWConfiguration>> issued;
};
tIssuedConfigurations& issuedConfigurations() {
  static auto* issued = new tIssuedConfigurations;  // outlives every caller
  return *issued;
}

}  // namespace

// Gives null for a handle that was not issued or has been withdrawn. The registry keeps ownership
// and the lock covers just the look-up, so the pointer must not be used once its handle is
// withdrawn.
tMHWConfiguration* tMHWConfiguration::handleToPtr(uint32_t handle) {
  tIssuedConfigurations& c = issuedConfigurations();
  std::lock_guard lock(c.mutex);
  auto found = c.issued.find(handle);
  return found == c.issued.end() ? nullptr : found->second.get();
}

uint32_t tMHWConfiguration::issue(tWideText system) {
  tIssuedConfigurations& c = issuedConfigurations();
  // Built before the lock is taken, which keeps the constructor's work out of the locked part.
  std::unique_ptr<tMHWConfiguration> configuration(new tMHWConfiguration(system));
  std::lock_guard lock(c.mutex);
  // Taken under the lock, so two concurrent callers get different handles.
  const uint32_t handle = c.next++;
  c.issued.emplace(handle, std::move(configuration));
  return handle;
}

void tMHWConfiguration::withdraw(uint32_t handle) {
  tIssuedConfigurations& c = issuedConfigurations();
  std::lock_guard lock(c.mutex);
  // Destroys the configuration; an unknown handle does nothing. The destructor runs while the lock
  // is held, so it must not call back into these three functions, as the mutex is not recursive.
  c.issued.erase(handle);
}

}  // namespace nQZMHWCF100
