// The embedded default: the hardware of a system on which nothing else is
// configured.
#include <qzmhwcf/qzmhwcf.h>

namespace nQZMHWCF100 {

// Supplies the INI text that restoreDefault parses when the configuration singleton is built,
// before a file named by the environment can replace it. Device sections become tDevice objects
// and the "[TEDS ...]" sections become sensor records. parseConfiguration takes the text whole or
// not at all, so one unknown key, repeated device name or GUID, or unreadable value here leaves
// the default without devices. Counts must also agree: Switch1 lists relays k0 to k15, 16 in all,
// which has to equal its 8 rows times 2 columns. The returned pointer refers to a string literal,
// so it stays valid and needs no release.
const char* embeddedDefaultConfiguration() {
  return R"ini(; The built-in simulated hardware: a multifunction device, a device for
; sensors, a power supply, a chassis with its modules and a switch.
;
; One section per device, "[Device <name>]". Counts are decimal or 0x hex;
; rates are samples per second per channel; lists are comma-separated, and a
; name list may give ranges ("PFI0:15"). Subsystems: AI, AO, DI and DO (the
; ports of DIO), CI and CO (the counters of CTR). TriggerTypes are the kinds
; of start and reference trigger a subsystem takes (DigitalEdge unless given).
;
; A device whose ProductNumber is a class of the device-class catalogue
; (codegen/deviceClasses.tsv) is of that class: its product type, category
; and hardware (channels, ranges, timing, terminals) are the class's, and
; its section gives what is its own (identity, bus, calibration) and may
; override the class's keys. Devices are simulated and pass their self-test
; unless their section says otherwise.
[Device Dev1]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D001}
ProductNumber = 0x7A01
SerialNumber = 0x00D00001
Watchdog = 1



DIO.LogicFamilies = 14619, 14621, 14620, 16184


; Bus and identity, accessories and calibration (Bus.Type and the type
; lists are the framework's enumeration values).
Bus.Type = 12582
PCI.BusNum = 4
PCI.DevNum = 0
PCI.BAR0 = 0xF7E00000
PCI.BAR1 = 0xF7C00000
Accessory.ProductTypes = Simulated Terminal Block
Accessory.ProductNums = 0x7B01
Accessory.SerialNums = 0x00A00001
CarrierSerialNumber = 0
Advanced.LegacyCompatibility = 0
SelfCal.Supported = 1
ExtCal.Supported = 1
SelfCal.LastTemp = 31.5
ExtCal.LastTemp = 23.0
ExtCal.RecommendedInterval = 24
DevTemp = 33.25
Cal.UserDefinedInfo.MaxSize = 64
AccConnectionCount = 12
AccConnectionCountLimit = 10000


; A device for sensors: bridge completion and excitation, IEPE current
; excitation, AC excitation, charge inputs and its own temperature sensor;
; current outputs and function generation.
[Device Dev2]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D002}
ProductNumber = 0x7A02
SerialNumber = 0x00D00002



Bus.Type = 12583
PXI.ChassisNum = 1
PXI.SlotNum = 3
SelfCal.Supported = 1
ExtCal.Supported = 1
SelfCal.LastTemp = 29.0
ExtCal.LastTemp = 22.5
ExtCal.RecommendedInterval = 12
DevTemp = 30.0
Cal.UserDefinedInfo.MaxSize = 32
AccConnectionCountLimit = 5000
; The calibration accessory of its calibration: the connections of its
; analog inputs, and of an input with fewer.
CalAccessory.Connections = Short, Reference, BridgeOutput
CalAccessory.Connections.ai3 = Short, Reference


; The data sheets (TEDS) of sensors on Dev2's last inputs, one section per
; physical channel, "[TEDS <physical channel>]": the sensor's kind (Sensor)
; and what its plain creation takes that the TEDS one does not, enumerated
; values as the framework's numbers; Minimum, Maximum and Units the sensor's
; own range.
[TEDS Dev2/ai4]
Sensor = Accelerometer
Sensitivity = 100
SensitivityUnits = 12509
Minimum = -50
Maximum = 50
Units = 10186

[TEDS Dev2/ai5]
Sensor = Microphone
Sensitivity = 50
Minimum = -100
Maximum = 100
Units = 10081

[TEDS Dev2/ai6]
Sensor = ForceBridge
BridgeConfiguration = 10182
NominalResistance = 350
FirstElectricalValue = 0
SecondElectricalValue = 2
ElectricalUnits = 15896
FirstPhysicalValue = 0
SecondPhysicalValue = 1000
PhysicalUnits = 15876
Minimum = -1000
Maximum = 1000
Units = 15876

[TEDS Dev2/ai7]
Sensor = StrainGage
BridgeConfiguration = 10271
NominalResistance = 350
GageFactor = 2.1
PoissonRatio = 0.3
Minimum = -0.001
Maximum = 0.001
Units = 10299

; A power supply: two source-measure outputs, each sourcing a voltage into
; its load up to a current limit and measuring the voltage and current it
; delivers. Its measurements are timed as analog inputs are.
[Device Dev3]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D003}
ProductNumber = 0x7A03
SerialNumber = 0x00D00003


Bus.Type = 12590
TCPIP.Hostname = simulated-supply
TCPIP.EthernetIP = 192.168.10.23
TCPIP.WirelessIP = 0.0.0.0
Cal.UserDefinedInfo = rack 2
Cal.UserDefinedInfo.MaxSize = 16


; A chassis of two modules: the chassis names its modules, each module its
; chassis and slot.
[Device Chassis1]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000C001}
ProductNumber = 0x7A10
SerialNumber = 0x00C00001
Bus.Type = 12589
Chassis.Modules = Mod1, Mod2
Chassis.SyncPorts = SyncIn, SyncOut0, SyncOut1

[Device Mod1]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000C011}
ProductNumber = 0x7A11
SerialNumber = 0x00C00011
Chassis.Name = Chassis1
Chassis.Slot = 1

[Device Mod2]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000C012}
ProductNumber = 0x7A12
SerialNumber = 0x00C00012
Chassis.Name = Chassis1
Chassis.Slot = 2
DIO.LogicFamilies = 14619, 14621

; A second chassis, empty, whose synchronisation ports can be cabled to the
; first one's.
[Device Chassis2]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000C002}
ProductNumber = 0x7A10
SerialNumber = 0x00C00002
Bus.Type = 12589
Chassis.SyncPorts = SyncIn, SyncOut0

; A matrix switch of 8 rows and 2 columns: relay kN joins row ch(N / 2) to
; column com(N % 2). Its relays settle 20 ms after they move.
[Device Switch1]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000E001}
ProductType = Simulated Matrix Switch
ProductNumber = 0x7A20
SerialNumber = 0x00E00001
Category = Switch
Simulated = 1
SelfTest = Pass
SelfCal.Supported = 0
Switch.Channels = ch0:7, com0:1
Switch.Rows = ch0:7
Switch.Columns = com0:1
Switch.Relays = k0:15
Switch.Topologies = 2-Wire 8x2 Matrix, 1-Wire 16x2 Matrix
Switch.SettlingTime = 0.02
Switch.MaxACCarryCurrent = 2
Switch.MaxACSwitchCurrent = 1
Switch.MaxACCarryPower = 62.5
Switch.MaxACSwitchPower = 30
Switch.MaxDCCarryCurrent = 2
Switch.MaxDCSwitchCurrent = 1
Switch.MaxDCCarryPower = 60
Switch.MaxDCSwitchPower = 30
Switch.MaxACVoltage = 150
Switch.MaxDCVoltage = 150
Switch.Bandwidth = 30000000
Switch.Impedance = 50
Switch.WireMode = 2
)ini";
}

}  // namespace nQZMHWCF100
