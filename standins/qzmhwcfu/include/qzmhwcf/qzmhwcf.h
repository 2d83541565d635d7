// The hardware-configuration library: the devices configured on this system,
// by GUID and by name, with what each can do.
//
// Every device here is simulated. The configuration comes from a built-in
// default (the embedded default: a multifunction device "Dev1" and a sensor
// device "Dev2") unless a configuration file replaces it: the file named by
// the environment variable QZ_HARDWARE_CONFIGURATION at first use, or a text
// or file loaded later.
// A configuration is INI text, one section per device (the embedded default,
// embeddedDefaultConfiguration(), shows every key).
//
// Lookups hand out shared, immutable device records, so a configuration that
// is replaced while a caller still holds a record leaves that record intact.
// Every operation is safe for concurrent callers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qzexport.h>
#include <qzmdbg/tStatus2.h>
#include <qzstatus/statusCodes.h>

#if defined(QZ_BUILDING_QZMHWCFU)
#define QZMHWCFU_API QZ_DLL_EXPORT
#else
#define QZMHWCFU_API QZ_DLL_IMPORT
#endif

namespace nQZMHWCF100 {

using nQZMDBG100::tStatus2;
using tWideString = std::u16string;
using tWideText = std::u16string_view;

// The library's source component name, carried by the codes it raises.
inline constexpr const char* kComponent = "qzmhwcfu";

// --- Names ---

// Case folding of the names of devices, channels and terminals: Basic Latin
// letters fold; everything else compares as itself.
inline char16_t foldNameUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }
inline bool namesEqual(tWideText a, tWideText b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldNameUnit(a[i]) != foldNameUnit(b[i])) return false;
  return true;
}
inline tWideString foldName(tWideText text) {
  tWideString folded(text);
  for (char16_t& c : folded) c = foldNameUnit(c);
  return folded;
}

// White space of names and lists: space, tab, carriage return, line feed,
// form feed, vertical tab.
inline bool isNameSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
inline tWideText trimName(tWideText text) {
  while (!text.empty() && isNameSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isNameSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The most names one range may expand to.
inline constexpr uint32_t kMaximumRangeLength = 65536;

// Appends the names of one list element: a plain name, or a range whose
// last number runs from one value to another ("Dev1/ai0:3", "PFI7:4",
// "port0/line0:port0/line7"). Errors: kErrorInvalidListSyntax (a range end
// that is not a number, or a second name with another prefix),
// kErrorListTooLong (more than kMaximumRangeLength names), kErrorOutOfMemory.
QZMHWCFU_API void expandNameRange(tWideText element, std::vector<tWideString>& names, tStatus2& status);

// UTF-8 bytes to UTF-16 (invalid sequences become U+FFFD) and back.
QZMHWCFU_API tWideString wideFromUtf8(std::string_view bytes);
QZMHWCFU_API std::string utf8FromWide(tWideText text);

// --- INI text ---

struct tIniEntry {
  tWideString key;
  tWideString value;
  uint32_t line;
};
struct QZMHWCFU_API tIniSection {
  tWideString name;  // the text between the brackets, trimmed
  uint32_t line;
  std::vector<tIniEntry> entries;

  // The value of `key` (compared ignoring case), or null.
  const tIniEntry* find(tWideText key) const;
};

// Reads INI text: "[section]" lines, "key = value" lines, blank lines and
// comment lines (first character ';' or '#'). Keys and values are trimmed.
// kErrorConfigurationSyntax for a line that is none of these, an entry
// before the first section or a key given twice in one section; `errorLine`
// (when given) receives its line number.
QZMHWCFU_API void readIniText(tWideText text, std::vector<tIniSection>& sections, tStatus2& status,
                              uint32_t* errorLine = nullptr);

// Reads a whole file as UTF-8 text; kErrorFileNotReadable when it cannot.
QZMHWCFU_API void readTextFile(const std::filesystem::path& path, tWideString& text, tStatus2& status);

// --- Devices ---

enum tSubsystem : uint32_t {
  kSubsystemAnalogInput = 0,
  kSubsystemAnalogOutput = 1,
  kSubsystemDigitalInput = 2,
  kSubsystemDigitalOutput = 3,
  kSubsystemCounterInput = 4,
  kSubsystemCounterOutput = 5,
  kSubsystemCount = 6,
};

// Ways of timing samples, as bits.
enum : uint32_t {
  kTimingOnDemand = 1u << 0,
  kTimingSampleClock = 1u << 1,
  kTimingHandshake = 1u << 2,
  kTimingImplicit = 1u << 3,
  kTimingChangeDetection = 1u << 4,
  kTimingBurstHandshake = 1u << 5,
  kTimingPipelinedSampleClock = 1u << 6,
};
// Sample modes, as bits.
enum : uint32_t {
  kModeFinite = 1u << 0,
  kModeContinuous = 1u << 1,
  kModeHardwareTimedSinglePoint = 1u << 2,
};
// Kinds of trigger a subsystem's tasks can start (and, for inputs, keep
// pretrigger samples) on, as bits.
enum : uint32_t {
  kTriggerDigitalEdge = 1u << 0,
  kTriggerAnalogEdge = 1u << 1,
  kTriggerAnalogWindow = 1u << 2,
  kTriggerAnalogMultiEdge = 1u << 3,
  kTriggerDigitalPattern = 1u << 4,
  kTriggerTime = 1u << 5,
};
// Analog-input terminal configurations, as bits.
enum : uint32_t {
  kTerminalReferencedSingleEnded = 1u << 0,
  kTerminalNonReferencedSingleEnded = 1u << 1,
  kTerminalDifferential = 1u << 2,
  kTerminalPseudoDifferential = 1u << 3,
};

struct tRange {
  double minimum;
  double maximum;
};

// What analog inputs measure beyond voltages, currents, resistances and
// temperatures of external sensors, as bits (AI.Measurements).
enum : uint32_t {
  kMeasureBridge = 1u << 0,          // bridges and sensors excited by a voltage
  kMeasureIEPE = 1u << 1,            // sensors excited by a constant current
  kMeasureACExcitation = 1u << 2,    // differential transformers
  kMeasureCharge = 1u << 3,          // charge inputs
  kMeasureBuiltInTemperature = 1u << 4,  // the device's own temperature sensor
};
// The bridges a device completes besides full ones, as bits (AI.BridgeCompletion).
enum : uint32_t {
  kCompletesHalfBridge = 1u << 0,
  kCompletesQuarterBridge = 1u << 1,
};

struct tSubsystemCapabilities {
  bool present = false;
  uint32_t timingTypes = kTimingOnDemand;
  uint32_t sampleModes = kModeFinite | kModeContinuous;
  uint32_t triggerTypes = kTriggerDigitalEdge;
  double minimumRate = 0.0;      // samples per second per channel; a rate must exceed 0 as well
  double maximumRate = 1000000.0;
};

struct tDevice {
  tWideString name;         // as configured ("Dev1")
  tWideString guid;         // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case
  tWideString productType;  // what the device is, for people
  tWideString category;     // "Multifunction", "DigitalIO", "Switch", ...
  uint32_t productNumber = 0;
  uint32_t serialNumber = 0;
  bool simulated = true;
  bool watchdog = false;        // has a watchdog timer
  bool selfTestPasses = true;

  uint32_t analogInputs = 0;
  uint32_t analogOutputs = 0;
  uint32_t ports = 0;
  uint32_t linesPerPort = 0;
  uint32_t counters = 0;
  std::vector<tRange> analogInputRanges;
  std::vector<tRange> analogOutputRanges;
  uint32_t terminalConfigurations = 0;
  uint32_t analogInputMeasurements = 0;
  std::vector<double> excitationVoltages;  // what its internal voltage excitation gives
  std::vector<double> excitationCurrents;  // what its internal current excitation gives
  uint32_t bridgeCompletions = 0;
  std::vector<tRange> chargeRanges;               // coulombs
  std::vector<tRange> analogOutputCurrentRanges;  // amperes
  double functionGeneratorMaximumFrequency = 0.0; // hertz; 0 when its outputs generate no functions
  bool analogOutputLoopback = false;  // each analog output n has an internal analog input "aoloop<n>" reading it
  // Source-measure outputs "power<n>" (Power.Channels) and the voltage and
  // current setpoints they take (Power.VoltageRange, Power.CurrentRange).
  uint32_t powerChannels = 0;
  tRange powerVoltageRange{0.0, 0.0};
  tRange powerCurrentRange{0.0, 0.0};
  std::vector<tWideString> terminals;       // without the device part: "PFI0", "ai/SampleClock"
  std::vector<tWideString> switchChannels;  // of a switch: "ch0", "com0"
  // A switch's relays join its rows (Switch.Rows) to its columns
  // (Switch.Columns): relay r * columns + c of Switch.Relays joins row r to
  // column c. The topologies it takes (Switch.Topologies, the first its
  // default) and the time its relays take to settle (Switch.SettlingTime,
  // seconds).
  std::vector<tWideString> switchRows, switchColumns, relays, switchTopologies;
  double settlingTime = 0.0;
  // What each channel of a switch can carry and switch (Switch.MaxACCarryCurrent,
  // Switch.MaxACSwitchCurrent, ... amperes, watts and volts), its bandwidth
  // (Switch.Bandwidth, hertz), impedance (Switch.Impedance, ohms) and wire
  // mode (Switch.WireMode).
  struct tSwitchChannelLimits {
    double maxACCarryCurrent = 0, maxACSwitchCurrent = 0, maxACCarryPower = 0, maxACSwitchPower = 0;
    double maxDCCarryCurrent = 0, maxDCSwitchCurrent = 0, maxDCCarryPower = 0, maxDCSwitchPower = 0;
    double maxACVoltage = 0, maxDCVoltage = 0, bandwidth = 0, impedance = 0;
    uint32_t wireMode = 0;
  } switchLimits;
  tSubsystemCapabilities subsystems[kSubsystemCount];

  // Identity and bus (the framework's enumeration values, passed through):
  // Bus.Type, PCI.BusNum, PCI.DevNum, PCI.BAR0, PCI.BAR1, PXI.ChassisNum,
  // PXI.SlotNum. A coordinate the bus has not (a PXI slot of a PCI device)
  // is absent.
  int32_t busType = 0;  // 0: none (a simulated or chassis-mounted device)
  bool hasPci = false, hasPxi = false;
  uint32_t pciBus = 0, pciDevice = 0, pciBar0 = 0, pciBar1 = 0;
  uint32_t pxiChassis = 0, pxiSlot = 0;
  // The chassis of a module, of each of the two chassis families (empty
  // name: not in such a chassis), and the modules of a chassis.
  tWideString chassisName, backplaneChassisName;
  uint32_t chassisSlot = 0, backplaneSlot = 0;
  std::vector<tWideString> moduleNames;
  // A chassis's synchronisation ports, without the device part ("SyncOut0").
  std::vector<tWideString> syncPorts;
  // The logic families its digital lines can power up in (the framework's
  // values); the first is the one they take until another is set.
  std::vector<int32_t> logicFamilies;
  // Network names and addresses (empty: not a network device).
  tWideString hostName, ethernetAddress, wirelessAddress;
  // Accessories attached, one entry per accessory in each list.
  std::vector<tWideString> accessoryTypes;
  std::vector<uint32_t> accessoryNumbers, accessorySerials;
  uint32_t carrierSerialNumber = 0;
  tWideString bankDeviceName;                 // a bank's own device name
  std::vector<tWideString> bankDeviceNames;   // the banks of a carrier
  uint32_t internalAnalogInputs = 0;          // "_int<n>" physical channels
  // What each kind of I/O supports: measurement and output types.
  std::vector<int32_t> analogInputMeasurementTypes, analogOutputTypes, counterInputMeasurementTypes,
      counterOutputTypes;
  bool hardwareTeds = false;
  bool legacyCompatibility = false;  // the default of the advanced switch
  // Calibration: temperatures in degrees Celsius, the interval in months.
  bool selfCalibration = false;
  bool externalCalibration = false;  // ExtCal.Supported: sessions, password, adjustments
  double selfCalibrationTemperature = 25.0, externalCalibrationTemperature = 25.0, temperature = 25.0;
  uint32_t externalCalibrationInterval = 12;
  tWideString userCalibrationText;
  uint32_t userCalibrationTextMaximum = 64;
  uint32_t accessoryConnections = 0, accessoryConnectionLimit = 10000;
  // The calibration accessory's connections for the analog inputs
  // (CalAccessory.Connections), and those of inputs that have others
  // (CalAccessory.Connections.ai<n>), by input number; none: no accessory.
  std::vector<tWideString> calAccessoryConnections;
  std::vector<std::pair<uint32_t, std::vector<tWideString>>> calAccessoryInputConnections;

  bool isSwitch() const { return namesEqual(category, u"Switch"); }
  // The calibration accessory's connections for the analog input.
  const std::vector<tWideString>& calAccessoryConnectionsOf(uint32_t input) const {
    for (const auto& [number, connections] : calAccessoryInputConnections)
      if (number == input) return connections;
    return calAccessoryConnections;
  }
};

using tDevicePtr = std::shared_ptr<const tDevice>;

// A terminal of the device (as in tDevice::terminals) by its canonical name, "/Dev1/PFI0".
inline tWideString canonicalTerminal(const tDevice& device, tWideText terminal) {
  return u"/" + device.name + u"/" + tWideString(terminal);
}

enum tPhysicalChannelKind : uint32_t {
  kPhysicalAnalogInput,
  kPhysicalAnalogOutput,
  kPhysicalPort,
  kPhysicalLine,
  kPhysicalCounter,
  kPhysicalPower,  // a source-measure output ("Dev3/power0")
};

struct tPhysicalChannel {
  tWideString name;  // canonical: the device's own name, lower-case kind ("Dev1/port0/line3")
  tDevicePtr device;
  tPhysicalChannelKind kind = kPhysicalAnalogInput;
  uint32_t index = 0;  // channel, port or counter number
  uint32_t line = 0;   // the line of a kPhysicalLine
  // Of an internal loop-back input ("Dev1/aoloop0", a kPhysicalAnalogInput):
  // the output whose level it measures ("Dev1/ao0"); empty otherwise.
  tWideString loopbackOutput;
};

// The built-in configuration, as INI text.
QZMHWCFU_API const char* embeddedDefaultConfiguration();

// A simulated device of the device-class catalogue's class of that product
// number (qzmhwcf/deviceClasses.h), named and identified as given, as a
// device section with those keys would configure it; null with
// kErrorConfigurationSyntax for a name or GUID that cannot be configured.
QZMHWCFU_API tDevicePtr deviceOfClass(tWideText name, tWideText guid, uint32_t productNumber, tStatus2& status);
class tDeviceConfiguration;  // qzmhwcf/deviceConfiguration.h

class QZMHWCFU_API tHardwareConfiguration {
 public:
  static tHardwareConfiguration& getInstance();

  // The configured devices, in configuration order.
  std::vector<tDevicePtr> getDevices() const;
  // Their GUIDs, in configuration order.
  std::vector<tWideString> getDeviceGUIDs() const;
  // The configured devices by GUID, as they are now (qzmhwcf/deviceConfiguration.h).
  tDeviceConfiguration getDeviceConfiguration() const;
  // The device of that name or GUID (compared ignoring case); null, and
  // kErrorDeviceNotFound, when there is none.
  tDevicePtr findDevice(tWideText name, tStatus2& status) const;
  tDevicePtr findDeviceByGUID(tWideText guid, tStatus2& status) const;
  // The physical channel of that name ("Dev1/ai3", "dev1/port0/line7");
  // false, and kErrorDeviceNotFound or kErrorPhysicalChannelNotFound, when
  // it does not exist.
  bool findPhysicalChannel(tWideText name, tPhysicalChannel& channel, tStatus2& status) const;
  // The canonical name ("/Dev1/PFI3") of a terminal given as "/device/terminal";
  // false, and kErrorDeviceNotFound or kErrorTerminalNotFound, when it does
  // not exist.
  bool findTerminal(tWideText name, tWideString& canonical, tStatus2& status) const;

  // Replaces the configuration with the devices of an INI text (or file). On
  // kErrorConfigurationSyntax (with `errorLine`), kErrorFileNotReadable or
  // kErrorOutOfMemory the configuration stays as it was.
  void loadConfiguration(tWideText text, tStatus2& status, uint32_t* errorLine = nullptr);
  void loadConfigurationFile(const std::filesystem::path& path, tStatus2& status, uint32_t* errorLine = nullptr);
  // Back to the embedded default.
  void restoreDefault();

  // Adds one device at the end of the configuration, or removes the device
  // of that name (compared ignoring case). Records callers hold stay as they
  // are, a removed device's too. Errors: kErrorDeviceNameInUse (a device of
  // that name or GUID is configured already), kErrorDeviceNotFound,
  // kErrorOutOfMemory; the configuration then stays as it was.
  void addDevice(tDevicePtr device, tStatus2& status);
  void removeDevice(tWideText name, tStatus2& status);

  // Resets the device: every later self-test and reset counts from here.
  void resetDevice(tWideText name, tStatus2& status);
  // Runs the device's self-test: kErrorSelfTestFailed for a device
  // configured to fail it.
  void selfTestDevice(tWideText name, tStatus2& status);
  // Resets and self-tests of the device of that name since the process
  // started (0 for none).
  uint64_t getResetCount(tWideText name) const;
  uint64_t getSelfTestCount(tWideText name) const;

 private:
  tHardwareConfiguration();
  struct tState;
  tState* _state;
};

// A hardware configuration that a caller holds open on a system by a u32
// handle (handles issued by the testing header, tScopedMHWConfiguration).
class QZMHWCFU_API tMHWConfiguration {
 public:
  // The configuration of an issued handle; null for any other.
  static tMHWConfiguration* handleToPtr(uint32_t handle);
  // Issues a handle on the configuration of a system ("" this one), and
  // withdraws one (its configuration is then freed).
  static uint32_t issue(tWideText system);
  static void withdraw(uint32_t handle);

  // The system whose devices it configures.
  const tWideString& system() const { return _system; }

 private:
  explicit tMHWConfiguration(tWideText system) : _system(system) {}
  tWideString _system;
};

}  // namespace nQZMHWCF100
