// The embedded default: the hardware of a system on which nothing else is
// configured.
#include <qzmhwcf/qzmhwcf.h>

namespace nQZMHWCF100 {

const char* embeddedDefaultConfiguration() {
  return R"ini(; The built-in simulated hardware: a multifunction device, a device for
; sensors and a power supply.
;
; One section per device, "[Device <name>]". Counts are decimal or 0x hex;
; rates are samples per second per channel; lists are comma-separated, and a
; name list may give ranges ("PFI0:15"). Subsystems: AI, AO, DI and DO (the
; ports of DIO), CI and CO (the counters of CTR). TriggerTypes are the kinds
; of start and reference trigger a subsystem takes (DigitalEdge unless given).
[Device Dev1]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D001}
ProductType = Simulated Multifunction Device
ProductNumber = 0x7A01
SerialNumber = 0x00D00001
Category = Multifunction
Simulated = 1
Watchdog = 1
SelfTest = Pass

AI.Channels = 16
AI.Ranges = -10:10, -5:5, -1:1, -0.2:0.2
AI.TerminalConfigurations = RSE, NRSE, Differential
AI.TimingTypes = OnDemand, SampleClock
AI.SampleModes = Finite, Continuous, HWTimedSinglePoint
AI.TriggerTypes = DigitalEdge, AnalogEdge, AnalogWindow, AnalogMultiEdge, Time
AI.MinRate = 0.1
AI.MaxRate = 250000

AO.Channels = 2
AO.Ranges = -10:10, -5:5
AO.TimingTypes = OnDemand, SampleClock
AO.SampleModes = Finite, Continuous, HWTimedSinglePoint
AO.TriggerTypes = DigitalEdge, Time
AO.MinRate = 0.1
AO.MaxRate = 840000
; Internal analog inputs aoloop0 and aoloop1 measure the outputs' levels.
AO.Loopback = 1

DIO.Ports = 3
DIO.LinesPerPort = 8
DI.TimingTypes = OnDemand, SampleClock, ChangeDetection
DI.SampleModes = Finite, Continuous
DI.TriggerTypes = DigitalEdge, DigitalPattern, Time
DI.MaxRate = 1000000
DO.TimingTypes = OnDemand, SampleClock
DO.SampleModes = Finite, Continuous
DO.MaxRate = 1000000

CTR.Channels = 4
CI.TimingTypes = OnDemand, SampleClock, Implicit
CI.SampleModes = Finite, Continuous, HWTimedSinglePoint
CI.MaxRate = 1000000
CO.TimingTypes = OnDemand, Implicit
CO.SampleModes = Finite, Continuous
CO.MaxRate = 1000000

Terminals = PFI0:15, 20MHzTimebase, 100kHzTimebase, ai/SampleClock, ai/StartTrigger, ai/ReferenceTrigger, ao/SampleClock, ao/StartTrigger, di/SampleClock, di/StartTrigger, di/ReferenceTrigger, do/SampleClock, do/StartTrigger, Ctr0Out, Ctr1Out, Ctr2Out, Ctr3Out, ChangeDetectionEvent, WatchdogExpiredEvent

; A device for sensors: bridge completion and excitation, IEPE current
; excitation, AC excitation, charge inputs and its own temperature sensor;
; current outputs and function generation.
[Device Dev2]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D002}
ProductType = Simulated Sensor Measurement Device
ProductNumber = 0x7A02
SerialNumber = 0x00D00002
Category = Multifunction
Simulated = 1
SelfTest = Pass

AI.Channels = 8
AI.Ranges = -10:10, -5:5, -0.1:0.1, -0.025:0.025
AI.TerminalConfigurations = Differential, PseudoDifferential
AI.TimingTypes = OnDemand, SampleClock
AI.SampleModes = Finite, Continuous
AI.TriggerTypes = DigitalEdge, AnalogEdge
AI.MinRate = 1
AI.MaxRate = 51200
AI.Measurements = Bridge, IEPE, ACExcitation, Charge, BuiltInTemperature
AI.ExcitationVoltages = 2.5, 3.3, 5, 10
AI.ExcitationCurrents = 0.002, 0.004, 0.01
AI.BridgeCompletion = Half, Quarter
AI.ChargeRanges = -0.0000005:0.0000005

AO.Channels = 2
AO.Ranges = -10:10
AO.CurrentRanges = 0:0.02
AO.FuncGenMaxFrequency = 1000000
AO.TimingTypes = OnDemand, SampleClock
AO.SampleModes = Finite, Continuous
AO.MaxRate = 100000

Terminals = PFI0:7, ai/SampleClock, ai/StartTrigger, ao/SampleClock, ao/StartTrigger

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
ProductType = Simulated Power Supply
ProductNumber = 0x7A03
SerialNumber = 0x00D00003
Category = PowerSupply
Simulated = 1
SelfTest = Pass

Power.Channels = 2
Power.VoltageRange = 0:6
Power.CurrentRange = 0:3
AI.TimingTypes = OnDemand, SampleClock
AI.SampleModes = Finite, Continuous
AI.MinRate = 1
AI.MaxRate = 1000000

Terminals = ai/SampleClock, ai/StartTrigger
)ini";
}

}  // namespace nQZMHWCF100
