// The steps of the Lumarin signal-conditioning modules and of their
// calibration accessory, on the sessions of devices/calibration.cpp. A setup
// chooses the session's inputs and range (and its mode, excitation or output
// type); the points are those of the range; an adjustment records, on the
// session's inputs (as every family's do: what the accessory applies to
// each, and the front end's reading of it) and refits them.
//
// The accessory connects inputs of the session's device to one of its
// connections, "Short" (0 V), "Reference" (the adjustment's value) or
// "BridgeOutput" (the volts per volt set, times the excitation set up).
// Which of them an input has is the device's configuration
// (CalAccessory.Connections, qzmhwcf.h); a connection an input lacks is
// refused naming the input and the connection. Inputs it has not connected
// see the adjustment's value.
#include <qzvyx/calibrationApi.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <qzvyx/channelStrings.h>

#include "devices/calibrationCallLog.h"
#include "devices/calibrationSession.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

// Carries out the steps of these modules and their accessory by reading and changing the session a
// handle stands for. Setups leave inputs, range, mode and excitation in the session; point queries
// read the range back, and accessoryApplied uses the accessory's state and the excitation to
// decide what an input sees during an adjustment. A setup therefore comes before the points and
// adjustments that rely on it. Outside the sessions, the state shared here is the scripted
// connection list, guarded by its own lock and used up by one query.
constexpr const char* kFile = "calibrationLumarin";

// Pairs the name a caller passes with the state it selects. The names point at string literals, so
// the table can be constexpr and owns nothing.
struct tConnectionName {
  const char16_t* name;
  tAccessoryState::tConnection connection;
};
// kNone has no row, so no name can select it. A name missing from this table is refused when
// connecting, even if the device's configuration lists it.
constexpr tConnectionName kConnections[] = {{u"Short", tAccessoryState::kShort},
                                            {u"Reference", tAccessoryState::kReference},
                                            {u"BridgeOutput", tAccessoryState::kBridgeOutput}};

// The connections the next query gives in place of the simulation's (tests).
std::mutex gScriptLock;
// Null means nothing is scripted. An empty list is still a script and makes the next query answer
// with no connections. Read and replaced only with gScriptLock held.
std::unique_ptr<std::vector<tWideString>> gScriptedConnections;

// The shared body of the range setups. The caller's own name is passed in so that the log entry
// carries it rather than this helper's.
void rangeSetup(const char* entryPoint, uint32_t calHandle, const tWideString& names, double rangeMax,
                double rangeMin, tStatus2& status) {
  logCall(entryPoint, "calHandle", calHandle, "physicalChannelNames", names, "rangeMax", rangeMax,
          "rangeMin", rangeMin);
  inSession(calHandle, status, [&](tSession& session) {
    // The comparison is negated so that a NaN bound is refused too, since NaN < 10 is false. Equal
    // bounds such as 5 and 5 fail with the reversed ones. The isfinite tests catch what the
    // comparison lets through, such as minus infinity against 10.
    if (!(rangeMin < rangeMax) || !std::isfinite(rangeMin) || !std::isfinite(rangeMax))
      return tErrorReport().number(0, rangeMin).number(1, rangeMax).raise(status, kErrorCalibrationValuesInvalid,
                                                                          kFile, __LINE__);
    // The range has been checked by now, so a refused range never gets as far as changing the
    // inputs. In turn the new range is stored only if the inputs were accepted, so it does not end
    // up beside a channel list that was refused.
    setUpInSession(session, names, status);
    if (status.isNotFatal()) session.range = {rangeMin, rangeMax};
  });
}

void points(const char* entryPoint, uint32_t calHandle, std::vector<double>& data, tStatus2& status) {
  logCall(entryPoint, "calHandle", calHandle);
  // The points follow whatever range the session holds at this moment, so a second setup changes
  // the answer of the next query.
  inSession(calHandle, status, [&](tSession& session) { rangePoints(session, data, status); });
}

// The analog inputs of a device that a channel list names.
bool namedInputs(const nQZMHWCF100::tDevice& device, const tWideString& names, std::vector<uint32_t>& inputs,
                 tStatus2& status) {
  // A temporary session with only its device filled in lets sessionChannels parse the list by the
  // same rules as the session steps, though the connection query has no calibration handle.
  tSession probe;
  probe.device = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device.name, status);
  // Without a device the && stops here and sessionChannels is not called; the status then holds
  // what findDevice reported.
  return probe.device && sessionChannels(probe, names, inputs, status);
}

// Names are compared with namesEqual, as in the lookup in kConnections, so that both agree on
// which spellings match. An empty list has no connection.
bool hasConnection(const std::vector<tWideString>& connections, const tWideString& connection) {
  return std::any_of(connections.begin(), connections.end(),
                     [&](const tWideString& c) { return nQZMHWCF100::namesEqual(c, connection); });
}

// The connections every one of the inputs has, in the configuration's order
// of the first; the device's own for no input.
std::vector<tWideString> commonConnections(const nQZMHWCF100::tDevice& device, const std::vector<uint32_t>& inputs) {
  // Needed before the loop, which starts from inputs[0] and would read past the end of an empty
  // list.
  if (inputs.empty()) return device.calAccessoryConnections;
  std::vector<tWideString> common;
  // Takes the first input's list and drops what any other input lacks. With Short and Reference on
  // the first input and Reference and BridgeOutput on the second, only Reference is left. A single
  // input keeps its whole list.
  for (const tWideString& c : device.calAccessoryConnectionsOf(inputs[0]))
    if (std::all_of(inputs.begin(), inputs.end(),
                    [&](uint32_t input) { return hasConnection(device.calAccessoryConnectionsOf(input), c); }))
      common.push_back(c);
  return common;
}

// Refuses the first input that lacks the connection, naming it and the connection.
bool inputsHave(const nQZMHWCF100::tDevice& device, const std::vector<uint32_t>& inputs,
                const tWideString& connection, tStatus2& status) {
  // Stops at the first input that fails, so one refusal is raised however many inputs lack the
  // connection. An empty list of inputs passes.
  for (uint32_t input : inputs)
    if (!hasConnection(device.calAccessoryConnectionsOf(input), connection)) {
      // The context is the device's name and the input's number: input 3 of a device named Dev1 is
      // reported as Dev1/ai3.
      tErrorReport()
          .context(device.name + u"/ai" + numberText(uint64_t(input)))
          .text(nQZMDBG100::kReportKeyName, connection)
          .raise(status, kErrorCalibrationAccessoryConnection, kFile, __LINE__);
      return false;
    }
  return true;
}

}  // namespace

// The reference comes back unchanged with nothing connected, for an input outside the connected
// ones, and for the Reference connection. Short and BridgeOutput replace it.
double accessoryApplied(const tSession& session, uint32_t input, double reference) {
  const tAccessoryState& a = session.accessory;
  if (a.connection == tAccessoryState::kNone ||
      std::find(a.inputs.begin(), a.inputs.end(), input) == a.inputs.end())
    return reference;
  if (a.connection == tAccessoryState::kShort) return 0.0;
  // Worked out at each call, so a new excitation or ratio takes effect without reconnecting. At
  // 0.002 volts per volt and an excitation of 5 the input sees 0.01, whatever the reference.
  if (a.connection == tAccessoryState::kBridgeOutput) return a.voltsPerVolt * session.excitation;
  return reference;
}

// This and the seven adjustments after it differ only in the name they pass on. What has to change
// for one module alone needs a body of its own here, since singleAdjust serves them all.
void MAPILumarin8546CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8546CalAdjust", h, v, status);
}
void MAPILumarin8549CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8549CalAdjust", h, v, status);
}
void MAPILumarin8540CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8540CalAdjust", h, v, status);
}
void MAPILumarin8542CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8542CalAdjust", h, v, status);
}
void MAPILumarin8548CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8548CalAdjust", h, v, status);
}
void MAPILumarin8547CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8547CalAdjust", h, v, status);
}
void MAPILumarin8578CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8578CalAdjust", h, v, status);
}
void MAPILumarin8507CalAdjust(uint32_t h, double v, tStatus2& status) {
  singleAdjust("MAPILumarin8507CalAdjust", h, v, status);
}

// The maximum comes before the minimum, here and in rangeSetup. Both are plain doubles, so
// swapping them compiles; the order check in rangeSetup then refuses the call.
void MAPILumarin8549CalSetup(uint32_t h, const tWideString& names, double rangeMax, double rangeMin, tStatus2& status) {
  rangeSetup("MAPILumarin8549CalSetup", h, names, rangeMax, rangeMin, status);
}
void MAPILumarin8540CalSetup(uint32_t h, const tWideString& names, double rangeMax, double rangeMin, tStatus2& status) {
  rangeSetup("MAPILumarin8540CalSetup", h, names, rangeMax, rangeMin, status);
}
void MAPILumarin8542CalSetup(uint32_t h, const tWideString& names, double rangeMax, double rangeMin, tStatus2& status) {
  rangeSetup("MAPILumarin8542CalSetup", h, names, rangeMax, rangeMin, status);
}
void MAPILumarin8548CalSetup(uint32_t h, const tWideString& names, double rangeMax, double rangeMin, tStatus2& status) {
  rangeSetup("MAPILumarin8548CalSetup", h, names, rangeMax, rangeMin, status);
}

void MAPILumarin8549GetAdjustmentPointsF64(uint32_t h, std::vector<double>& data, tStatus2& status) {
  points("MAPILumarin8549GetAdjustmentPointsF64", h, data, status);
}
void MAPILumarin8540GetAdjustmentPointsF64(uint32_t h, std::vector<double>& data, tStatus2& status) {
  points("MAPILumarin8540GetAdjustmentPointsF64", h, data, status);
}
void MAPILumarin8542GetAdjustmentPointsF64(uint32_t h, std::vector<double>& data, tStatus2& status) {
  points("MAPILumarin8542GetAdjustmentPointsF64", h, data, status);
}
void MAPILumarin8548GetAdjustmentPointsF64(uint32_t h, std::vector<double>& data, tStatus2& status) {
  points("MAPILumarin8548GetAdjustmentPointsF64", h, data, status);
}

void MAPILumarin850xCalAdjust(uint32_t h, double referenceVoltage, double auxiliaryValue, int32_t auxiliaryCode,
                              tStatus2& status) {
  logCall("MAPILumarin850xCalAdjust", "calHandle", h, "referenceVoltage", referenceVoltage,
          "auxiliaryValue", auxiliaryValue, "auxiliaryCode", auxiliaryCode);
  // The first null adjusts the channels the session already has instead of a list given now. The
  // second says that the caller supplies no measured output, so the reading is the front end's.
  adjust(h, nullptr, referenceVoltage, nullptr, status);
}

void MAPILumarin850xCalSetup(uint32_t h, const tWideString& names, double excitation, tStatus2& status) {
  logCall("MAPILumarin850xCalSetup", "calHandle", h, "physicalChannelNames", names, "excitation", excitation);
  inSession(h, status, [&](tSession& session) {
    setUpInSession(session, names, status);
    // Kept for later steps: accessoryApplied multiplies it by the volts per volt when the bridge
    // output is connected.
    session.excitation = excitation;
  });
}

void MAPILumarin8507CalSetup(uint32_t h, const tWideString& names, int32_t calMode, double rangeMax, double rangeMin,
                             double excitation, tStatus2& status) {
  logCall("MAPILumarin8507CalSetup", "calHandle", h, "physicalChannelNames", names, "calMode", calMode,
          "rangeMax", rangeMax, "rangeMin", rangeMin, "excitation", excitation);
  // rangeSetup logs under the name it is given, so one call leaves two log entries, the second
  // marked by the .range suffix.
  rangeSetup("MAPILumarin8507CalSetup.range", h, names, rangeMax, rangeMin, status);
  inSession(h, status, [&](tSession& session) {
    session.mode = calMode;
    session.excitation = excitation;
  });
}

void MAPILumarin8581CalAdjust(uint32_t h, const tWideString& names, double referenceVoltage, tStatus2& status) {
  logCall("MAPILumarin8581CalAdjust", "calHandle", h, "physicalChannelNames", names,
          "referenceVoltage", referenceVoltage);
  // Passing the address of the names adjusts these channels rather than the ones chosen by a
  // setup.
  adjust(h, &names, referenceVoltage, nullptr, status);
}

// One adjustment per reference value, in order.
void MAPILumarin8585CalAdjust(uint32_t h, const tWideString& names, const std::vector<double>& referenceValues,
                              tStatus2& status) {
  // The copy serves the log alone; the adjustments below read the caller's own list.
  nQZPAL100::tVector<double> logged;
  for (double v : referenceValues) logged.push_back(v);
  logCall("MAPILumarin8585CalAdjust", "calHandle", h, "physicalChannelNames", names, "referenceValues", logged);
  // The values 0 and 5 give two adjust calls in that order, sharing one status. The loop itself
  // does not test the status between them.
  for (double v : referenceValues) adjust(h, &names, v, nullptr, status);
  // With no values the loop never reaches the session, so an empty step is run to put the handle
  // through inSession all the same.
  if (referenceValues.empty()) inSession(h, status, [](tSession&) {});
}

void MAPILumarin8599CalSetup(uint32_t h, const tWideString& names, int32_t outputType, double outputValue,
                             tStatus2& status) {
  logCall("MAPILumarin8599CalSetup", "calHandle", h, "physicalChannelNames", names, "outputType", outputType,
          "outputValue", outputValue);
  inSession(h, status, [&](tSession& session) {
    // The mode and excitation fields are shared with the other setups, so on one session the last
    // setup decides what they hold. Here they carry the output type and the value the output is to
    // give, which MAPILumarin8599CalAdjust reads back.
    session.mode = outputType;
    session.excitation = outputValue;
  });
}

// The reading of the output set up: its offset from the value it was to give.
void MAPILumarin8599CalAdjust(uint32_t h, const tWideString& names, double referenceValue, tStatus2& status) {
  logCall("MAPILumarin8599CalAdjust", "calHandle", h, "physicalChannelNames", names, "referenceValue", referenceValue);
  inSession(h, status, [&](tSession& session) {
    // A NaN or infinite reference would otherwise pass straight into the stored offset through the
    // subtraction below.
    if (!std::isfinite(referenceValue)) return tErrorReport().number(0, referenceValue).raise(
                                                   status, kErrorCalibrationValuesInvalid, kFile, __LINE__);
    // An output set up for 5 and measured at 4.98 stores 0.02, positive when the output reads low.
    // The offset is assigned and not added, so repeating the step does not accumulate.
    guardAllocation(status, kFile, __LINE__,
                    [&] { session.outputs[0].offset = session.excitation - referenceValue; });
  });
}

void MAPILumarin8599GetAdjustmentPointsF64(uint32_t h, int32_t outputType, std::vector<double>& data,
                                           tStatus2& status) {
  logCall("MAPILumarin8599GetAdjustmentPointsF64", "calHandle", h, "outputType", outputType);
  inSession(h, status, [&](tSession& session) { rangePoints(session, data, status); });
}

// --- The accessory ---

void MAPILumarinConnectCalAccChannels(uint32_t h, const tWideString& names, const tWideString& connection,
                                      tStatus2& status) {
  logCall("MAPILumarinConnectCalAccChannels", "calHandle", h, "physicalChannelNames", names, "connection", connection);
  inSession(h, status, [&](tSession& session) {
    // Stays null for a name outside the table. That is not refused at once, so that an input
    // lacking the connection is reported first, with the input named.
    const tConnectionName* found = nullptr;
    for (const tConnectionName& c : kConnections)
      if (nQZMHWCF100::namesEqual(connection, c.name)) found = &c;
    std::vector<uint32_t> inputs;
    guardAllocation(status, kFile, __LINE__, [&] {
      // inputsHave needs the list that sessionChannels fills, so the order is fixed, and || stops
      // at the first failure.
      if (!sessionChannels(session, names, inputs, status) || !inputsHave(*session.device, inputs, connection, status))
        return;
      // A configured name the accessory cannot apply is none it has.
      if (!found)
        return tErrorReport().text(nQZMDBG100::kReportKeyName, connection).raise(
            status, kErrorCalibrationAccessoryConnection, kFile, __LINE__);
      // Written only after the last check, so a refused call leaves the earlier connection as it
      // was. A successful one replaces it whole: inputs connected before and not named now are no
      // longer connected.
      session.accessory.connection = found->connection;
      session.accessory.inputs = std::move(inputs);
    });
  });
}

void MAPILumarinDisconnectCalAccChannels(uint32_t h, tStatus2& status) {
  logCall("MAPILumarinDisconnectCalAccChannels", "calHandle", h);
  inSession(h, status, [&](tSession& session) {
    // The volts per volt are left alone, so a later BridgeOutput connection uses the last ratio
    // set.
    session.accessory.connection = tAccessoryState::kNone;
    session.accessory.inputs.clear();
  });
}

void MAPILumarinSetCalAccBridgeOutput(uint32_t h, double voltsPerVolt, tStatus2& status) {
  logCall("MAPILumarinSetCalAccBridgeOutput", "calHandle", h, "voltsPerVolt", voltsPerVolt);
  inSession(h, status, [&](tSession& session) {
    // Zero and negative ratios are accepted: -0.002 at an excitation of 5 gives -0.01.
    if (!std::isfinite(voltsPerVolt))
      return tErrorReport().number(0, voltsPerVolt).raise(status, kErrorCalibrationValuesInvalid, kFile, __LINE__);
    session.accessory.voltsPerVolt = voltsPerVolt;
  });
}

void MAPILumarinGetPossibleCalAccConnections(const tWideString& device, const tWideString& names,
                                             std::vector<tWideString>& possibleConnections, tStatus2& status) {
  logCall("MAPILumarinGetPossibleCalAccConnections", "device", device, "physicalChannelNames", names);
  // On an earlier failure the caller's list is left untouched, though the call has been logged.
  if (status.isFatal()) return;
  // The lookup reports into a status of its own, so that the error raised for the caller can join
  // the lookup's code with the device name that was asked for.
  tStatus2 local;
  nQZMHWCF100::tDevicePtr d = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device, local);
  if (!d) return tErrorReport().context(device).raise(status, local.getCode(), kFile, __LINE__);
  if (!d->externalCalibration)
    return tErrorReport().context(d->name).raise(status, kErrorCalibrationNotSupported, kFile, __LINE__);
  std::vector<uint32_t> inputs;
  guardAllocation(status, kFile, __LINE__, [&] {
    // Empty names skip the parsing and leave the inputs empty, which commonConnections answers
    // with the device's own list.
    if (!names.empty() && !namedInputs(*d, names, inputs, status)) return;
    // Taken after the device and the names are accepted, so a refused query does not use up the
    // script.
    std::lock_guard guard(gScriptLock);
    if (gScriptedConnections) {
      // Copied before the reset: if the copy fails for want of memory, the script is still there
      // for the next query.
      possibleConnections = *gScriptedConnections;
      gScriptedConnections.reset();
      return;
    }
    possibleConnections = commonConnections(*d, inputs);
  });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Replaces a script not yet used, so of two calls in a row only the second counts. The list is
// copied, and the caller's may go out of scope.
QZVYXFU_API void scriptAccessoryConnections(const std::vector<std::u16string>& connections) {
  std::lock_guard guard(nQZMSAI100::gScriptLock);
  nQZMSAI100::gScriptedConnections = std::make_unique<std::vector<nQZMSAI100::tWideString>>(connections);
}

}  // namespace qzvyxTesting
