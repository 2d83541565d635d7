// The embedded default: the hardware of a system on which nothing else is
// configured.
#include <qzmhwcf/qzmhwcf.h>

namespace nQZMHWCF100 {

const char* embeddedDefaultConfiguration() {
  return R"ini(; The built-in simulated hardware: a multifunction device and a device for
; sensors.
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
)ini";
}

}  // namespace nQZMHWCF100
