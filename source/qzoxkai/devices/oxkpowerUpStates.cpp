// The power-up settings of digital lines (state, pull-up or pull-down, logic
// family) and of analog outputs (value and output type), one framework call
// per export (qzvyx/powerUpStates.h). Every export runs the frame without an
// object:
//   1. traced parameters: the names as the caller passed them, the arrays by
//      their count under "name.size" and at most 5 texts or 8 values;
//   2. the names made, converted and trimmed, each failing at its own line;
//   3. a Set reads its channel array and then its value and type arrays (a
//      missing array is an empty list, so values without channels reach the
//      framework, which refuses the unequal counts) and calls the framework
//      whatever the status holds, which then does nothing;
//   4. a Get calls the framework with empty lists and, while the status holds
//      no error, rebuilds the caller's arrays from them in their order;
//   5. traced results: the arrays as they now stand, the caller's error text
//      (the digital exports: as it came in, their text arriving by address;
//      the analog exports: the text made for the trace) and the status.
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/powerUpStates.h>

#include "source/qzoxkai/devices/oxkdeviceServices.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100 {
namespace {

using namespace nDevices;

constexpr const char* kSource = nStatusSource::kPowerUpStates;
// The name handed to the frame for the caller's error text in the digital exports. The analog
// exports hand over kAnalogTracedErrorTextName instead, so the same kind of text shows under two
// names in a trace.
constexpr const char* kDigitalErrorTextName = "extendedErrorInfoHdlPtr";

// The lines at which each export's names fail to be made; 0: no such name.
struct tNameLines {
  // Which name is the first depends on the user of the pair: the device for the digital exports,
  // the channel text for getWithOutputType. It is the one converted first in both.
  uint32_t first;
  // The target machine's line in both uses. It goes unread when tDigitalExport::hasMachine is
  // false, which is why those rows can hold 0 here.
  uint32_t second;
};

// --- Digital lines ---

using tSetLines = void (*)(const tWideString& machine, const tWideString& device, const tList<tWideString>& channels,
                           const tList<int32_t>& values, tStatus2& status);
using tGetLines = void (*)(const tWideString& machine, const tWideString& device, tList<tWideString>& channels,
                           tList<int32_t>& values, tStatus2& status);

// What differs between the digital exports of one shape.
struct tDigitalExport {
  // The export's own name, given to the frame as the traced name.
  const char* traced;
  // Decides whether the machine is traced and read at all. When false, the machine handle is
  // ignored and the framework call must be one that takes no machine.
  bool hasMachine;
  tNameLines lines;  // the device's, then the machine's
};

// The host strings of a digital export: the device by address, the machine
// (when the export has one) by value.
struct tDigitalNames {
  // Held by value even for the logic-family exports, which receive an address: they dereference
  // it, or substitute null, before filling this struct.
  LStrHandle machine;
  // The address may be null. Both readers of this field, the trace and the conversion, test it
  // first and carry on with a null handle.
  LStrHandle* device;
};

// Common entry of the digital exports. The error text goes to the frame as the address of the
// caller's handle, not as the handle itself, and this pairs with the callers-text form; runAnalog
// is the by-value counterpart. `traceParams`, `work` and `traceResults` are passed in that order.
int32_t runDigital(const tDigitalExport& e, LStrHandle* errorText, auto&& traceParams, auto&& work,
                   auto&& traceResults) {
  return runFrame<kTasklessCallersTextForm>(
      {.tracedName = e.traced, .errorTextAddress = errorText, .source = kSource,
       .errorTextName = kDigitalErrorTextName},
      kNoObject, traceParams, work, traceResults);
}

// Traces the handles as the host gave them, untrimmed, with the machine before the device. That is
// the reverse of the order in which readDigitalNames converts them, so the trace order does not
// tell which name fails first.
void traceDigitalNames(tTraceDescriptors& d, const tDigitalExport& e, const tDigitalNames& n) {
  if (e.hasMachine) d.text("targetMachine", n.machine);
  d.text("deviceID", n.device ? *n.device : nullptr);
}

// The device, then the machine.
void readDigitalNames(const tDigitalExport& e, const tDigitalNames& n, tCaseInsensitiveWString& device,
                      tCaseInsensitiveWString& machine, tStatus2& status) {
  // The device uses lines.first and the machine lines.second. For kSetRemoteStates a device that
  // cannot be made is reported at 137 and a machine at 142, so swapping the two reads means
  // swapping the numbers in every row too.
  readTrimmedName(n.device ? *n.device : nullptr, device, kSource, e.lines.first, status);
  // Without a machine the string keeps its default-constructed value. It is still passed on to the
  // `set` or `get` function, whose wrapper for such an export leaves the parameter unnamed and
  // unused.
  if (e.hasMachine) readTrimmedName(n.machine, machine, kSource, e.lines.second, status);
}

// Shared body of the digital Sets that work on a channel array and an int32 array. The export row
// supplies the trace name and the failure lines, and `set` supplies the one framework call, so an
// export adds no conversion of its own.
int32_t setDigital(const tDigitalExport& e, tDigitalNames n, LStrArrayHandle* channels, UHandle* values,
                   LStrHandle* errorText, tSetLines set) {
  // The lambdas capture this function's parameters by reference, so they are good just until it
  // returns; they must not be stored for a later run.
  return runDigital(
      e, errorText,
      [&](tTraceDescriptors& d) {
        traceDigitalNames(d, e, n);
        traceNames(d, "commaDelimitedPhysChanArray", channels);
        // The 4 is the byte size of one int32 element and has to agree with kTraceI32Array; the
        // double arrays further down pass 8 with kTraceF64Array.
        traceValues(d, "powerUpStatesValue", values, 4, kTraceI32Array);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device, machine;
        readDigitalNames(e, n, device, machine, status);
        // Channels and values are read from two separate host arrays and paired by position alone:
        // names[i] goes with read[i]. Nothing here compares their lengths.
        tList<tWideString> names;
        tList<int32_t> read;
        readHostNames(channels, names, status);
        readHostValues(values, read, status);
        set(machine.str(), device.str(), names, read, status);
      },
      tTraceNothing{});
}

// Shared body of the digital Gets. The channel and value arrays are outputs, so the parameter
// trace covers just the names, and the arrays are traced after the work has run.
int32_t getDigital(const tDigitalExport& e, tDigitalNames n, LStrArrayHandle* channels, UHandle* values,
                   LStrHandle* errorText, tGetLines get) {
  return runDigital(
      e, errorText, [&](tTraceDescriptors& d) { traceDigitalNames(d, e, n); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device, machine;
        readDigitalNames(e, n, device, machine, status);
        // Both lists start empty and are filled by `get`; what the caller's arrays held on entry
        // is not read.
        tList<tWideString> names;
        tList<int32_t> found;
        get(machine.str(), device.str(), names, found, status);
        // Names and values are written by two calls from lists in the same order, so element i of
        // one array belongs to element i of the other. Sorting or filtering one list here would
        // break that pairing.
        writeHostNames(names, channels, status);
        writeHostValues(found, values, status);
      },
      [&](tTraceDescriptors& d) {
        // Reads the caller's arrays, not the lists: `names` and `found` are locals of the work
        // lambda and no longer exist when this one runs. The trace therefore shows what the host
        // will see.
        traceNames(d, "physChanNamesArrayOut", channels);
        traceValues(d, "powerUpStateValueArrayOut", values, 4, kTraceI32Array);
      });
}

// The braces fill tDigitalExport by position: traced name, hasMachine, then the lines of device
// and machine. Here the device fails at 43, and the 0 is not used because hasMachine is false.
constexpr tDigitalExport kSetStates{"VyrSetPowerUpStatesDigital", false, {43, 0}};
constexpr tDigitalExport kGetStates{"VyrGetPowerUpStatesDigital", false, {85, 0}};
constexpr tDigitalExport kSetRemoteStates{"VyrSetRemotePowerUpStatesDigital", true, {137, 142}};
constexpr tDigitalExport kGetRemoteStates{"VyrGetRemotePowerUpStatesDigital", true, {191, 196}};
constexpr tDigitalExport kSetLogicFamily{"VyrSetPowerUpStatesDigitalLogicFamily", true, {644, 649}};
constexpr tDigitalExport kGetLogicFamily{"VyrGetPowerUpStatesDigitalLogicFamily", true, {686, 691}};
// The Get row of the pull settings stands before its Set row, unlike the other pairs. The two
// differ just in name and lines, so a mix-up would compile and show up as a wrong export name and
// wrong lines in the trace and status.
constexpr tDigitalExport kGetPulls{"VyrGetPowerUpStatesDigitalPullUpPullDown", true, {728, 733}};
constexpr tDigitalExport kSetPulls{"VyrSetPowerUpStatesDigitalPullUpPullDown", true, {786, 791}};

// The logic families by the labels the trace gives them; another value's
// label is empty.
const char* logicFamilyLabel(int32_t value) {
  // The label serves the trace alone. An unlisted value is not refused here: it yields an empty
  // text, while the set export still passes the number itself to the framework.
  switch (value) {
    case 14619: return "LogicFamily5V";
    case 14620: return "LogicFamily2Point5V";
    case 14621: return "LogicFamily3Point3V";
    case 16184: return "LogicFamily1Point8V";
    default: return "";
  }
}

// Traces the label and not the number, so an unlisted family leaves an empty text with no hint of
// its value. The length excludes the terminating zero: "LogicFamily5V" gives 13, the empty label
// gives 0.
void traceLogicFamily(tTraceDescriptors& d, int32_t value) {
  const char* label = logicFamilyLabel(value);
  d.text("logicFamily", label, static_cast<int32_t>(std::char_traits<char>::length(label)));
}

// --- Analog outputs ---

constexpr const char* kAnalogTracedErrorTextName = kTracedErrorTextName;

// Common entry of the analog exports. The error text is a handle by value, so it goes in
// .errorText with the handle-by-value form; the digital exports use .errorTextAddress and the
// callers-text form. Each field must stay with its own form.
int32_t runAnalog(const char* traced, LStrHandle errorText, auto&& traceParams, auto&& work, auto&& traceResults) {
  return runFrame<kTasklessHandleByValueForm>(
      {.tracedName = traced, .errorText = errorText, .source = kSource, .errorTextName = kAnalogTracedErrorTextName},
      kNoObject, traceParams, work, traceResults);
}

// Used by the two exports that treat voltage and current outputs separately. The subset and
// output-type exports take no device, so they trace the machine on their own.
void traceMachineAndDevice(tTraceDescriptors& d, LStrHandle targetMachine, LStrHandle deviceID) {
  d.text("targetMachine", targetMachine);
  d.text("deviceID", deviceID);
}

// The outputs of a channel text with a value and an output type each, the
// types given before the values or after them.
enum class tTypesFirst : bool { kNo, kYes };

// TypesFirst selects the framework function and the order of its two lists; it does not change
// this function's own parameters, which are values and then types in both cases. Both are UHandle,
// so an export that passes them the wrong way round still compiles, and the types would be read as
// doubles.
template <tTypesFirst TypesFirst>
int32_t setWithOutputType(const char* traced, uint32_t machineLine, LStrHandle targetMachine,
                          LStrArrayHandle* channels, UHandle* values, UHandle* types, LStrHandle errorText) {
  return runAnalog(
      traced, errorText,
      [&](tTraceDescriptors& d) {
        d.text("targetMachine", targetMachine);
        traceNames(d, "commaDelimitedPhysChanArray", channels);
        // Values are traced before types whatever TypesFirst says. The Get counterpart differs:
        // its result trace follows TypesFirst.
        traceValues(d, "valuesArray", values, 8, kTraceF64Array);
        traceValues(d, "typesArray", types, 4, kTraceI32Array);
      },
      [&](tStatus2& status) {
        tList<tWideString> names;
        // The element type of each list tells readHostValues how to read the untyped host handle:
        // doubles for the values, int32 for the types. It has to match the element sizes 8 and 4
        // used in the trace above.
        tList<double> read;
        tList<int32_t> readTypes;
        readHostNames(channels, names, status);
        readHostValues(values, read, status);
        readHostValues(types, readTypes, status);
        tCaseInsensitiveWString machine;
        // Here the machine is converted after the three arrays, whereas the other Sets and the
        // Gets convert their names first. The order decides which problem is met first when both
        // an array and the name are bad.
        readTrimmedName(targetMachine, machine, kSource, machineLine, status);
        // The choice is made at compile time, so each instance holds one framework call. With kYes
        // the call takes types and then values; with kNo, values and then types.
        if constexpr (TypesFirst == tTypesFirst::kYes)
          nQZMSAI100::MAPISetAnalogPowerUpStatesWithOutputType(machine.str(), names, readTypes, read, status);
        else
          nQZMSAI100::MAPISetSubsetPowerUpStatesWithOutputTypeStaticAO(machine.str(), names, read, readTypes,
                                                                       status);
      },
      tTraceNothing{});
}

// Here lines.first belongs to the channel text and lines.second to the machine, although the
// machine comes first in the parameter list. As in setWithOutputType, the output handles are
// values and then types for both forms.
template <tTypesFirst TypesFirst>
int32_t getWithOutputType(const char* traced, tNameLines lines, LStrHandle targetMachine, LStrHandle physChanString,
                          LStrArrayHandle* names, UHandle* values, UHandle* types, LStrHandle errorText) {
  return runAnalog(
      traced, errorText,
      [&](tTraceDescriptors& d) {
        d.text("targetMachine", targetMachine);
        d.text("physChanString", physChanString);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channels, machine;
        // The channel text goes to the framework as one trimmed string. It is not split here; the
        // separate channel names come back in `found`.
        readTrimmedName(physChanString, channels, kSource, lines.first, status);
        readTrimmedName(targetMachine, machine, kSource, lines.second, status);
        tList<tWideString> found;
        tList<double> foundValues;
        tList<int32_t> foundTypes;
        if constexpr (TypesFirst == tTypesFirst::kYes)
          nQZMSAI100::MAPIGetAnalogPowerUpStatesWithOutputType(machine.str(), channels.str(), found, foundTypes,
                                                               foundValues, status);
        else
          nQZMSAI100::MAPIGetSubsetPowerUpStatesWithOutputTypeStaticAO(machine.str(), channels.str(), found,
                                                                       foundValues, foundTypes, status);
        // The three lists are parallel: found[i], foundValues[i] and foundTypes[i] describe one
        // output. The order of writing is the same for both forms, since each list has its own
        // caller's array and TypesFirst matters just for the framework call and the trace.
        writeHostNames(found, names, status);
        writeHostValues(foundValues, values, status);
        writeHostValues(foundTypes, types, status);
      },
      [&](tTraceDescriptors& d) {
        traceNames(d, "physChanNamesArrayOut", names);
        // The result trace lists the two arrays in the order in which the export declares them:
        // types first for VyrGetAnalogPowerUpStatesWithOutputType, values first for the subset
        // export.
        if constexpr (TypesFirst == tTypesFirst::kYes) {
          traceValues(d, "typesArrayOut", types, 4, kTraceI32Array);
          traceValues(d, "valuesArrayOut", values, 8, kTraceF64Array);
        } else {
          traceValues(d, "valuesArrayOut", values, 8, kTraceF64Array);
          traceValues(d, "typesArrayOut", types, 4, kTraceI32Array);
        }
      });
}

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

// There is no machine parameter, so null fills the machine's place and the row's hasMachine keeps
// it from being traced or read. The lambda captures nothing, which lets it convert to the plain
// function pointer tSetLines; it drops the machine and calls the overload that starts with the
// device.
QZOXKAI_API int32_t VyrSetPowerUpStatesDigital(LStrHandle* deviceID, LStrArrayHandle* channels, UHandle* values,
                                               LStrHandle* errorText) {
  return setDigital(kSetStates, {nullptr, deviceID}, channels, values, errorText,
                    [](const tWideString&, const tWideString& device, const tList<tWideString>& names,
                       const tList<int32_t>& states, tStatus2& status) {
                      nQZMSAI100::MAPISetPowerUpStatesDigital(device, names, states, status);
                    });
}

// Same arrangement as the Set: a null machine, and a captureless lambda that fits the overload
// without a machine to tGetLines.
QZOXKAI_API int32_t VyrGetPowerUpStatesDigital(LStrHandle* deviceID, LStrArrayHandle* channels, UHandle* values,
                                               LStrHandle* errorText) {
  return getDigital(kGetStates, {nullptr, deviceID}, channels, values, errorText,
                    [](const tWideString&, const tWideString& device, tList<tWideString>& names,
                       tList<int32_t>& states, tStatus2& status) {
                      nQZMSAI100::MAPIGetPowerUpStatesDigital(device, names, states, status);
                    });
}

// The machine arrives by value but the device by address, and tDigitalNames keeps them that way.
// The lambda calls the overload that takes the machine before the device.
QZOXKAI_API int32_t VyrSetRemotePowerUpStatesDigital(LStrHandle targetMachine, LStrHandle* deviceID,
                                                     LStrArrayHandle* channels, UHandle* values,
                                                     LStrHandle* errorText) {
  return setDigital(kSetRemoteStates, {targetMachine, deviceID}, channels, values, errorText,
                    [](const tWideString& machine, const tWideString& device, const tList<tWideString>& names,
                       const tList<int32_t>& states, tStatus2& status) {
                      nQZMSAI100::MAPISetPowerUpStatesDigital(machine, device, names, states, status);
                    });
}

// As in the remote Set, the machine is a handle and the device an address. The lambda passes the
// machine on, which selects the longer overload of the same framework name used by
// VyrGetPowerUpStatesDigital.
QZOXKAI_API int32_t VyrGetRemotePowerUpStatesDigital(LStrHandle targetMachine, LStrHandle* deviceID,
                                                     LStrArrayHandle* channels, UHandle* values,
                                                     LStrHandle* errorText) {
  return getDigital(kGetRemoteStates, {targetMachine, deviceID}, channels, values, errorText,
                    [](const tWideString& machine, const tWideString& device, tList<tWideString>& names,
                       tList<int32_t>& states, tStatus2& status) {
                      nQZMSAI100::MAPIGetPowerUpStatesDigital(machine, device, names, states, status);
                    });
}

// The framework function is passed directly, without a lambda, because its signature is that of
// tSetLines. If its parameters ever change, the conversion to the pointer type fails to compile
// and a wrapper is needed.
QZOXKAI_API int32_t VyrSetPowerUpStatesDigitalPullUpPullDown(LStrHandle targetMachine, LStrHandle* deviceID,
                                                             LStrArrayHandle* channels, UHandle* values,
                                                             LStrHandle* errorText) {
  return setDigital(kSetPulls, {targetMachine, deviceID}, channels, values, errorText,
                    nQZMSAI100::MAPISetPullUpPullDownDigital);
}

// The framework function itself serves as the tGetLines pointer, so it receives the machine, the
// device and the two empty lists in exactly that order.
QZOXKAI_API int32_t VyrGetPowerUpStatesDigitalPullUpPullDown(LStrHandle targetMachine, LStrHandle* deviceID,
                                                             LStrArrayHandle* channels, UHandle* values,
                                                             LStrHandle* errorText) {
  return getDigital(kGetPulls, {targetMachine, deviceID}, channels, values, errorText,
                    nQZMSAI100::MAPIGetPullUpPullDownDigital);
}

// One family applies to the whole call, with no channel array, so this export bypasses setDigital
// and goes to runDigital itself. Its machine comes by address, unlike in the other digital exports
// with a machine.
QZOXKAI_API int32_t VyrSetPowerUpStatesDigitalLogicFamily(LStrHandle* targetMachine, LStrHandle* deviceID,
                                                          int32_t logicFamily, LStrHandle* errorText) {
  // Turns the machine's address into the by-value handle that tDigitalNames expects, with null for
  // a null address. The device's address is kept as it is and tested later by the helpers.
  const tDigitalNames names{targetMachine ? *targetMachine : nullptr, deviceID};
  return runDigital(
      kSetLogicFamily, errorText,
      [&](tTraceDescriptors& d) {
        traceDigitalNames(d, kSetLogicFamily, names);
        traceLogicFamily(d, logicFamily);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device, machine;
        readDigitalNames(kSetLogicFamily, names, device, machine, status);
        // The family is passed on as the caller gave it, without a range check here, so a number
        // that has no trace label reaches the framework too.
        nQZMSAI100::MAPISetPowerUpStatesDigitalLogicFamily(machine.str(), device.str(), logicFamily, status);
      },
      tTraceNothing{});
}

// A null output is refused before anything is converted: the framework
// writes the family through it.
QZOXKAI_API int32_t VyrGetPowerUpStatesDigitalLogicFamily(LStrHandle* targetMachine, LStrHandle* deviceID,
                                                          int32_t* logicFamily, LStrHandle* errorText) {
  // Same reduction of the machine's address as in the Set, made before the frame runs because the
  // parameter trace already uses these names.
  const tDigitalNames names{targetMachine ? *targetMachine : nullptr, deviceID};
  return runDigital(
      kGetLogicFamily, errorText, [&](tTraceDescriptors& d) { traceDigitalNames(d, kGetLogicFamily, names); },
      [&](tStatus2& status) {
        if (!logicFamily) {
          // The early return comes before the names are read, so a call with a null output does
          // not report a bad device or machine name as well.
          QZ_SET_STATUS_FROM(status, kErrorNullOutput, kSource);
          return;
        }
        tCaseInsensitiveWString device, machine;
        readDigitalNames(kGetLogicFamily, names, device, machine, status);
        // The framework writes straight into the caller's variable, with no local copy in between.
        // The result trace then reads that same variable, so it shows whatever stands there after
        // the call.
        nQZMSAI100::MAPIGetPowerUpStatesDigitalLogicFamily(machine.str(), device.str(), *logicFamily, status);
      },
      [&](tTraceDescriptors& d) { traceLogicFamily(d, logicFamily ? *logicFamily : 0); });
}

// Takes two independent pairs, voltage channels with values and current channels with values. A
// value belongs to the channel at the same position of its own pair; the two pairs need not be
// equally long as far as this code is concerned.
QZOXKAI_API int32_t VyrSetPowerUpStatesStaticAO(LStrHandle targetMachine, LStrHandle deviceID,
                                                LStrArrayHandle* voltageChannels, UHandle* voltageValues,
                                                LStrArrayHandle* currentChannels, UHandle* currentValues,
                                                LStrHandle errorText) {
  return runAnalog(
      "VyrSetPowerUpStatesStaticAO", errorText,
      [&](tTraceDescriptors& d) {
        traceMachineAndDevice(d, targetMachine, deviceID);
        traceNames(d, "commaDelimitedVoltagePhysChanArray", voltageChannels);
        traceValues(d, "voltagePowerUpStatesValue", voltageValues, 8, kTraceF64Array);
        traceNames(d, "commaDelimitedCurrentPhysChanArray", currentChannels);
        traceValues(d, "currentPowerUpStatesValue", currentValues, 8, kTraceF64Array);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device, machine;
        // The device is converted before the machine, failing at 367 and 372, though the machine
        // comes first in the signature and in the trace.
        readTrimmedName(deviceID, device, kSource, 367, status);
        readTrimmedName(targetMachine, machine, kSource, 372, status);
        tList<tWideString> voltages, currents;
        tList<double> voltageRead, currentRead;
        // Four reads fill four separate lists. The voltage and current lists have the same types,
        // so exchanging the pairs here or in the call below would compile and send voltages as
        // currents.
        readHostNames(voltageChannels, voltages, status);
        readHostValues(voltageValues, voltageRead, status);
        readHostNames(currentChannels, currents, status);
        readHostValues(currentValues, currentRead, status);
        nQZMSAI100::MAPISetPowerUpStatesStaticAO(machine.str(), device.str(), voltages, voltageRead, currents,
                                                 currentRead, status);
      },
      tTraceNothing{});
}

// The four arrays are outputs: they are missing from the parameter trace, filled after the
// framework call and traced as results. They keep the pairing of the Set, names with values for
// voltage and again for current.
QZOXKAI_API int32_t VyrGetPowerUpStatesStaticAO(LStrHandle targetMachine, LStrHandle deviceID,
                                                LStrArrayHandle* voltageChannels, UHandle* voltageValues,
                                                LStrArrayHandle* currentChannels, UHandle* currentValues,
                                                LStrHandle errorText) {
  return runAnalog(
      "VyrGetPowerUpStatesStaticAO", errorText,
      [&](tTraceDescriptors& d) { traceMachineAndDevice(d, targetMachine, deviceID); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device, machine;
        readTrimmedName(deviceID, device, kSource, 445, status);
        readTrimmedName(targetMachine, machine, kSource, 450, status);
        tList<tWideString> voltages, currents;
        tList<double> voltageFound, currentFound;
        nQZMSAI100::MAPIGetPowerUpStatesStaticAO(machine.str(), device.str(), voltages, voltageFound, currents,
                                                 currentFound, status);
        // Each list goes to the caller's array of its own pair. The handles of the two pairs have
        // the same types, so the compiler would not notice a voltage list written to a current
        // array.
        writeHostNames(voltages, voltageChannels, status);
        writeHostValues(voltageFound, voltageValues, status);
        writeHostNames(currents, currentChannels, status);
        writeHostValues(currentFound, currentValues, status);
      },
      [&](tTraceDescriptors& d) {
        traceNames(d, "voltagePhysChanNamesArrayOut", voltageChannels);
        traceValues(d, "voltagePowerUpStateValueArrayOut", voltageValues, 8, kTraceF64Array);
        traceNames(d, "currentPhysChanNamesArrayOut", currentChannels);
        traceValues(d, "currentPowerUpStateValueArrayOut", currentValues, 8, kTraceF64Array);
      });
}

// Values come before types both in this signature and in setWithOutputType, so the handles pass
// straight through. Just one line, 270, is needed, for the machine: the channels come as an array,
// not as a name.
QZOXKAI_API int32_t VyrSetSubsetPowerUpStatesWithOutputTypeStaticAO(LStrHandle targetMachine,
                                                                    LStrArrayHandle* channels, UHandle* values,
                                                                    UHandle* types, LStrHandle errorText) {
  return setWithOutputType<tTypesFirst::kNo>("VyrSetSubsetPowerUpStatesWithOutputTypeStaticAO", 270, targetMachine,
                                             channels, values, types, errorText);
}

// The pair {520, 525} is channel text and then machine: a physChanString that cannot be made is
// reported at 520, a targetMachine at 525.
QZOXKAI_API int32_t VyrGetSubsetPowerUpStatesWithOutputTypeStaticAO(LStrHandle targetMachine,
                                                                    LStrHandle physChanString,
                                                                    LStrArrayHandle* names, UHandle* values,
                                                                    UHandle* types, LStrHandle errorText) {
  return getWithOutputType<tTypesFirst::kNo>("VyrGetSubsetPowerUpStatesWithOutputTypeStaticAO", {520, 525},
                                             targetMachine, physChanString, names, values, types, errorText);
}

// The host gives the types before the values; the trace gives the values first.
QZOXKAI_API int32_t VyrSetAnalogPowerUpStatesWithOutputType(LStrHandle targetMachine, LStrArrayHandle* channels,
                                                            UHandle* types, UHandle* values, LStrHandle errorText) {
  // The two handles change places here: this export receives types and then values, while the
  // helper expects values and then types. Both are UHandle, so passing them in the order received
  // would compile and read the doubles as types.
  return setWithOutputType<tTypesFirst::kYes>("VyrSetAnalogPowerUpStatesWithOutputType", 324, targetMachine,
                                              channels, values, types, errorText);
}

QZOXKAI_API int32_t VyrGetAnalogPowerUpStatesWithOutputType(LStrHandle targetMachine, LStrHandle physChanString,
                                                            LStrArrayHandle* names, UHandle* types, UHandle* values,
                                                            LStrHandle errorText) {
  // The same exchange as in the Set: `values` is passed before `types` although the export
  // declares them the other way round. Without it the doubles would be written to the caller's
  // types array and the int32 types to the values array.
  return getWithOutputType<tTypesFirst::kYes>("VyrGetAnalogPowerUpStatesWithOutputType", {581, 586},
                                              targetMachine, physChanString, names, values, types, errorText);
}

}  // extern "C"
