// The framework's channel creation: one function per kind of channel, each
// adding channels to a task and leaving the names of the channels it made
// in the caller's list (the task's channel-list cache), and the list
// helpers that turn such a list into one channel-list text.
//
// Every creation function does nothing when the status already holds an
// error and adds all of its channels or none. It checks what it is given as
// the hardware would: the task (kErrorInvalidTask; a running task
// kErrorTaskIsRunning), every physical channel (it exists, and suits the
// kind: kErrorPhysicalChannelKind), the range (minimum below maximum,
// kErrorInvalidRange; inside a range of the device, kErrorRangeNotSupported
// with the device's limits), the enumerations (kErrorValueNotSupported with
// the value and the values allowed), the custom scale (kErrorScaleNotFound)
// and the names (as many as channels, or one name for one channel,
// kErrorChannelNameCount; not already in the task, kErrorDuplicateChannel).
// Each refusal names the channel and the attribute it concerns.
#pragma once

#include <cstdint>
#include <vector>

#include <qzpal/tVector.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/enums.h>
#include <qzvyx/errorReporting.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/tTask.h>

// The attribute identifiers the refusals name (the named rows of
// codegen/attributeCatalogue.tsv); the enumerations of channel creation are
// rows of codegen/enumerations.tsv (qzvyx/enums.h).
#include <qzvyx/attributeIdentifiers.h>

namespace nQZVYXA100 {

// The value of "ticks" of every units enumeration that offers it: a count of
// the counter's timebase (20 MHz unless the channel names another source).
inline constexpr int32_t kUnitsTicks = kTimeUnitsTicks;

}  // namespace nQZVYXA100

namespace nQZMSAI100 {

using nQZPAL100::tVector;
using nQZVYXA100::tTerminalConfiguration;

// A task's cache of channel lists. Creation fills the list for
// initialization with the names of the channels it made; the caller then
// keeps their channel-list text. Used only under the task's lock.
class QZVYXFU_API tChannelListCache {
 public:
  // The list for the next creation, emptied, and without the failed
  // allocation of an earlier creation: that one was reported by its own
  // creation and must not refuse the names of the later ones.
  tVector<tWideString>& getChannelListForInitialization() {
    _initialization.clear();
    _initialization.clearAllocationFailed();
    return _initialization;
  }
  // Keeps the channel-list text of the last creation's channels. kErrorOutOfMemory.
  void initializeChannelString(const tWideString& text, tStatus2& status);
  const tWideString& getChannelString() const { return _text; }

 private:
  tVector<tWideString> _initialization;
  tWideString _text;
};

// The task's cache (a valid task, under its lock).
QZVYXFU_API tChannelListCache& getChannelListCache(tTask* task);

// Joins the names into one channel-list text, ", " between its elements,
// with runs of names that differ only in a last number going up by one
// written as a range ("Dev1/ai0:3"). kErrorOutOfMemory; kErrorOutOfMemory as well for a list
// whose own allocation failed.
QZVYXFU_API void cpListToStringW(const tVector<tWideString>& names, tWideString& text, tStatus2& status);

// --- Creation ---
//
// The creation functions of one shape are declared from the rows of
// codegen/channelCreation.tsv, whose exports call them:
// MAPICreate<kind>Chan(task, physical channels, names, the kind's arguments in
// the order the export takes them, the channel list, the status). Enumerated
// arguments are the enumerations above, custom scale names and other names
// wide strings, the tables and polynomials of the bridge sensors vectors.
// What the kinds check beyond what every creation checks:
//   - current (and its RMS form): a current measured as the voltage across a
//     shunt resistor, so the range times the resistance must lie inside a
//     voltage range of the device;
//   - thermocouples: the range inside the type's (in the units given), the
//     cold junction a constant (degrees Celsius) or a channel;
//   - resistance temperature detectors: between -200 and 850 degrees Celsius,
//     excited by a current, an external one or one the device gives
//     (AI.ExcitationCurrents);
//   - resistance: an excitation current (external, or one the device gives)
//     whose product with the range lies inside a voltage range of the device;
//   - thermistors: excited by a current (as a detector) or by a voltage
//     through the resistor r1, with the coefficients of the Steinhart-Hart
//     equation; between -80 and 150 degrees Celsius;
//   - the frequency of a voltage crossing `level` (with `hysteresis`): up to
//     half the analog input's highest rate;
//   - current outputs (a device with AO.CurrentRanges) and function
//     generation (AO.FuncGenMaxFrequency): a frequency up to the device's, an
//     amplitude and offset that keep the signal inside its voltage ranges.
//
// Sensors that need more of a device than a voltage input (accelerometers,
// charge, strain gages, force, pressure and torque bridges, voltages with
// excitation, bridges, the built-in temperature sensor, LVDT and RVDT
// transformers, eddy-current probes, IEPE sensors, microphones): the physical
// channels must belong to a device that can measure the kind (the hardware
// configuration's AI.Measurements: bridges, IEPE sensors, AC excitation,
// charge, a built-in temperature sensor), kErrorPhysicalChannelKind otherwise.
// An internal excitation must be one the device gives (AI.ExcitationVoltages,
// AI.ExcitationCurrents), an external one positive; a bridge that is not full
// must be one the device completes. The range, turned into what the sensor
// gives at the input, must lie inside a range of the device
// (kErrorRangeNotSupported naming the limit in the channel's units).
// Sensitivities, gage factors and resistances must be positive. Further:
//   - a strain gage in a bridge: the strain times the gage factor over 4, 2
//     or 1 (quarter, half, full bridge) times the excitation is the voltage;
//   - force, pressure and torque bridges: the physical range is turned into
//     the bridge's electrical value by the scaling given (a line through two
//     points; a table of electrical and physical values of one length, at
//     least 2, the physical values strictly monotonic; forward and reverse
//     polynomials, neither empty), then into volts by the excitation;
//   - a microphone up to its largest sound pressure level (dB re 20 uPa):
//     the range is plus and minus that pressure.
//
// Counters ("Dev1/ctr0", "Dev1/ctr0:3"): counter inputs of fifteen kinds and
// the pulse-generating counter outputs. Each checks a counter (the physical
// channel, kErrorPhysicalChannelKind otherwise), the range inside what the
// counter's timebases can measure, the units and other enumerations, the
// custom scale, the values hardware cannot take (tick counts below 2, a
// divisor or pulses per revolution of 0, a duty cycle outside (0, 1), a
// frequency, time or distance that is not positive and finite:
// kErrorValueNotSupported) and a source terminal (one of the device's
// terminals, kErrorTerminalNotFound; empty means the device's 20 MHz
// timebase). A task checks the same again when it is verified, so that a
// value set later through an attribute is refused before anything is
// generated or measured with it. ZidxEnable is a 32-bit Boolean, any value
// other than 0 true.
//
// What a counter measures: the pulse train on its input terminal
// (kAttributeCIInputTerminal; a counter's default is the PFI line of its
// number, "/Dev1/PFI<n>"). Every PFI line carries a fixed train of its own
// (qzvyxfu_testing.h gives it), the two timebases their clocks, and
// "/Dev<d>/Ctr<n>Out" the train a running counter-output channel on counter n
// generates, from its initial delay on; it is idle while none runs. The
// pulse kinds are read as pairs: duty cycle and frequency, high and low time,
// high and low ticks of the source terminal. A task of counter outputs runs
// its pulses at their own frequency: timed implicitly, a finite task is done
// after its initial delay and its pulses, a continuous one runs until
// stopped; untimed, it makes a single pulse.
#include <qzvyx/channelCreationApi.h>

// The quantities of the bridge sensors, each with its units: the framework
// defines their three creation functions alike.
#define QZVYX_BRIDGE_SENSOR_CREATORS(X) \
  X(Force, tForceUnits)                 \
  X(Pressure, tPressureUnits)           \
  X(Torque, tTorqueUnits)

// Digital channels on lines or ports (a port stands for its lines): one
// channel per line, or one channel over all the lines given.
QZVYXFU_API void MAPICreateDILineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateDIPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateDOLineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateDOPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);

// A rosette of strain gages on each physical channel given: its gages
// (two for a tee, three otherwise) become strain channels named after the
// rosette's channel name (or its physical channel) with "_a", "_b", "_c",
// listed in `rawChannelList`; each measurement type becomes a channel
// calculated from them, named with the measurement's localized text from
// `callback` (kinds 1 to 8, the types in their order), listed in
// `calculatedChannelList`. An error of the callback refuses the creation.
QZVYXFU_API void MAPICreateAIRosetteStrainGageChan(
    tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum, double maximum,
    tStrainGageRosetteType rosetteType, double gageOrientation,
    const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes, tStrainGageBridgeType strainConfig,
    double leadWireResistance, tExcitationSource excitationSource, double excitationValue, double gageFactor,
    double nominalGageResistance, double poissonRatio, iLocalizedStringResourceCallback& callback,
    tVector<tWideString>& rawChannelList, tVector<tWideString>& calculatedChannelList, tStatus2& status);

// The gage settings of a rosette made without them
// (MAPICreateStrainRosetteChannels): quarter bridges (I) of 350-ohm gages
// of gage factor 2.0 and Poisson ratio 0.3 without lead-wire resistance,
// excited by the device's 2.5 V, for strains of plus and minus 0.001. They
// are the gages' channel attributes like those given to the other creation.
struct tRosetteGageDefaults {
  double minimum = -0.001;
  double maximum = 0.001;
  nQZVYXA100::tStrainGageBridgeType strainConfig = nQZVYXA100::kStrainQuarterBridgeI;
  double leadWireResistance = 0.0;
  nQZVYXA100::tExcitationSource excitationSource = nQZVYXA100::kExcitationInternal;
  double excitationValue = 2.5;
  double gageFactor = 2.0;
  double nominalGageResistance = 350.0;
  double poissonRatio = 0.3;
};

// Rosettes with the gages' default settings, the names first: otherwise as
// MAPICreateAIRosetteStrainGageChan. The calculated channels of both
// creations are channels of the task after their rosette's gages: each
// reads its measurement (principal strains and their angle, the cartesian
// strains of the specimen's axes, the largest shear strain and its angle;
// angles in degrees) from its gages' strains of the same scan, the rosette
// turned by the gage orientation, and holds the rosette's type, gage
// orientation and its one measurement type as attributes.
QZVYXFU_API void MAPICreateStrainRosetteChannels(
    tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
    tStrainGageRosetteType rosetteType, double gageOrientation,
    const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes, iLocalizedStringResourceCallback& callback,
    tVector<tWideString>& rawChannelList, tVector<tWideString>& calculatedChannelList, tStatus2& status);

// Power channels calculated from a voltage input and a current input: one
// channel per pair of the two lists (as many in each), its voltage in
// [voltageMinimum, voltageMaximum] of the voltage input's device, its
// current measured through an external shunt of `shuntOhms` whose voltage
// at [currentMinimum, currentMaximum] fits the current input's device, in
// watts (or a custom scale's units, of a scale that must exist). Samples
// are {voltage, current} pairs of sample class 1.
QZVYXFU_API void MAPICreateAICalculatedPowerChan(
    tTask* task, const tWideString& voltagePhysicalChannel, const tWideString& currentPhysicalChannel,
    const tWideString& channelName, tTerminalConfiguration terminalConfig, double voltageMinimum,
    double voltageMaximum, double currentMinimum, double currentMaximum, nQZVYXA100::tPowerUnits units,
    nQZVYXA100::tCurrentShuntResistorLocation shuntLocation, double shuntOhms, const tWideString& customScaleName,
    tVector<tWideString>& channelList, tStatus2& status);

// Any kind by its channel type and usage type: the usage types of analog
// inputs and outputs that need no more than a physical channel (voltage,
// current, the built-in temperature sensor) with the device's defaults,
// digital channels by line grouping (they take no custom scale:
// kErrorScaleNotFound for one named). Another pair gives
// kErrorValueNotSupported naming the channel type (0x187F) or the usage
// type's attribute.
QZVYXFU_API void MAPICreateChannel(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                                   int32_t usageType, tChannelType channelType, tLineGrouping lineGrouping,
                                   const tWideString& customScaleName, tVector<tWideString>& channelList,
                                   tStatus2& status);

// The value of the generic creation's description argument that makes the
// channels from the data sheets (TEDS) of the sensors on their physical
// channels; any other value creates as the overload above.
inline constexpr uint32_t kChannelDescribedByTeds = 1;

// Analog-input channels described by their sensors' data sheets, for the
// usage type of each sensor kind that has a TEDS creation: voltage,
// current, thermocouple, RTD, both thermistors, resistance, strain gage,
// force, pressure and torque bridges, bridge, voltage with excitation,
// LVDT, RVDT, accelerometer, IEPE force and sound pressure (another usage
// type: kErrorValueNotSupported naming the measurement type, those allowed
// listed). Each is made in the sensor's own range and units (the custom
// scale's when one is named; temperatures take none: kErrorScaleNotFound),
// excited by the device when it gives the value, else externally (2.5 V
// for bridges, transformers and voltage-excited thermistors, 4 mA for IEPE
// sensors, 1 mA for RTDs and resistances, 100 uA for current-excited
// thermistors), with a 249 ohm external shunt, a 25 degree constant cold
// junction, a 5 kilohm reference resistor and 2.5 kHz four-wire AC
// excitation. A physical channel without a data sheet of the usage's
// sensor refuses the creation naming it (kErrorTedsNotFound,
// kErrorTedsSensorKind), as do the 18 TEDS creations
// (MAPICreateTEDSAI...Chan), which take the plain kind's values from them.
QZVYXFU_API void MAPICreateChannel(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                                   int32_t usageType, tChannelType channelType, tLineGrouping lineGrouping,
                                   const tWideString& customScaleName, uint32_t description,
                                   tVector<tWideString>& channelList, tStatus2& status);

}  // namespace nQZMSAI100
