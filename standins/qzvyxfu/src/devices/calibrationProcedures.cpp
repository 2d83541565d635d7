// The framework's calibration steps of the chassis modules, the calibration
// procedures and the devices calibrated through a function the caller
// names, each a step of an external-calibration session
// (calibrationSession.h).
//
// A calibration function the caller names selects what the step calibrates
// from the simulation's table below: an analog input or output, its gain
// (adjustments refit gain and offset) or its offset (adjustments refit the
// offset alone), and the range its adjustment points span. A function
// without a row, or one whose kind of channel the session's device lacks, is
// refused with kErrorCalibrationFunctionUnknown. The analog outputs keep no
// constants here: their steps are checked and recorded only.
//
// Setups select the session's channels (analog inputs of its device) and
// keep their settings; points queries give the references and change
// nothing (a query whose host array turns out null loses nothing);
// adjustments stage constants, the caller's measured outputs being the
// readings where it gives them; a calibration temperature is stamped on
// the device's calibration by the commit.
#include <qzvyx/calibrationApi.h>

#include <cmath>

#include "devices/calibrationCallLog.h"
#include "devices/calibrationSession.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

// Turns each call into changed session settings, a list of adjustment points or an adjustment. A
// step that depends on a function's row goes through selectFunction, and onFunction then runs the
// work for analog-input functions. Setups and adjustments made this way record the function and
// its table range in the session, where pointsOfSession and calprCalAdjust find the range later;
// point queries of a function record nothing. Settings last from call to call in tSessionSettings,
// written through keep. A range of the caller's own must be stored after the function is selected,
// or the table's range replaces it.
constexpr const char* kFile = "calibrationProcedures";

// Decides which channel count of the device selectFunction tests and whether onFunction runs its
// step.
enum class tCalTarget : uint8_t { kAnalogInput, kAnalogOutput };

// What a calibration function calibrates.
struct tCalFunctionUse {
  // Compared with the caller's function as a uint32_t. The values in the table are distinct, so
  // the order of the rows does not affect the lookup.
  uint32_t value;
  tCalTarget target;
  // When true, functionAdjust takes the offset step, and the reference it was given plays no part.
  bool offsetOnly;
  // In volts, as integerPoints shows by turning points into millivolts with a factor of 1000.
  // Recorded as the session's range when the function is selected for a step.
  double minimum, maximum;
};

constexpr tCalTarget kAI = tCalTarget::kAnalogInput, kAO = tCalTarget::kAnalogOutput;
// A value between the rows, such as 15950, is refused like one outside them. Four rows refit the
// offset alone: 15967, 16166, 16168 and 16169. Only 16171 is an analog output, so its steps end
// after the selection. Adding a function of either kind takes a row here and no other change in
// the lookup.
constexpr tCalFunctionUse kCalFunctions[] = {
    {15920, kAI, false, -10, 10}, {15921, kAI, false, -10, 10}, {15922, kAI, false, -10, 10},
    {15923, kAI, false, -10, 10}, {15924, kAI, false, -10, 10}, {15925, kAI, false, -10, 10},
    {15926, kAI, false, -10, 10}, {15927, kAI, false, -10, 10}, {15928, kAI, false, -10, 10},
    {15929, kAI, false, -10, 10}, {15930, kAI, false, -10, 10}, {15931, kAI, false, -10, 10},
    {15932, kAI, false, -10, 10}, {15933, kAI, false, -10, 10}, {15934, kAI, false, -10, 10},
    {15935, kAI, false, -10, 10}, {15936, kAI, false, -10, 10}, {15937, kAI, false, -10, 10},
    {15938, kAI, false, -10, 10}, {15939, kAI, false, -10, 10}, {15940, kAI, false, -10, 10},
    {15941, kAI, false, -10, 10}, {15942, kAI, false, -10, 10}, {15943, kAI, false, -10, 10},
    {15944, kAI, false, -10, 10}, {15945, kAI, false, -10, 10}, {15967, kAI, true, -10, 10},
    {16046, kAI, false, -10, 10}, {16047, kAI, false, -10, 10}, {16048, kAI, false, -10, 10},
    {16060, kAI, false, -10, 10}, {16061, kAI, false, -10, 10}, {16098, kAI, false, -10, 10},
    {16107, kAI, false, -10, 10}, {16109, kAI, false, -10, 10}, {16136, kAI, false, -10, 10},
    {16141, kAI, false, -10, 10}, {16142, kAI, false, -10, 10}, {16154, kAI, false, -10, 10},
    {16156, kAI, false, -10, 10}, {16157, kAI, false, -10, 10}, {16158, kAI, false, -5, 5},
    {16159, kAI, false, -5, 5},   {16160, kAI, false, -5, 5},   {16161, kAI, false, -5, 5},
    {16162, kAI, false, -5, 5},   {16165, kAI, false, -5, 5},   {16166, kAI, true, -10, 10},
    {16167, kAI, false, -5, 5},   {16168, kAI, true, -10, 10},  {16169, kAI, true, -10, 10},
    {16170, kAI, false, -10, 10}, {16171, kAO, false, -10, 10},
};

// The use of the function on the session's device, recorded as its last
// function with its range unless only asked for (a points query changes
// nothing); null, with the refusal, when it has none.
const tCalFunctionUse* selectFunction(uint32_t handle, nQZVYXA100::tCalFunction function, tStatus2& status,
                                      bool record = true) {
  // Points into the constant table, so it stays valid after the session call has ended. It is
  // still null if the session call does not run the step, which callers treat like a refusal.
  const tCalFunctionUse* use = nullptr;
  inCalibrationSession(handle, status, [&](tSessionSettings& settings, const nQZMHWCF100::tDevice& device, tStatus2& s) {
    // The loop runs on after a match; with distinct values that gives the same row as stopping
    // would.
    for (const tCalFunctionUse& u : kCalFunctions)
      if (u.value == uint32_t(function)) use = &u;
    // Counts the channels of the function's own kind: 16171 on a device with eight analog inputs
    // and no analog outputs gives 0 and is refused. An unknown function counts the inputs, which
    // does not matter, as the missing row refuses it anyway.
    const uint32_t channels = use && use->target == kAO ? device.analogOutputs : device.analogInputs;
    if (!use || channels == 0) {
      // The row may have been found on a device without such channels. Callers take a non-null
      // result as leave to go on, so it has to be cleared.
      use = nullptr;
      return tErrorReport().context(device.name).number(0, uint32_t(function)).raise(
          s, kErrorCalibrationFunctionUnknown, kFile, __LINE__);
    }
    // Point queries stop here, after the same checks as any other step but before the session is
    // changed.
    if (!record) return;
    // The function and both ends of its range are written together. A range stored earlier is lost
    // here, so code that wants its own range must write it after this call.
    settings.calFunction = uint32_t(function);
    settings.rangeMinimum = use->minimum;
    settings.rangeMaximum = use->maximum;
  });
  return use;
}

// Keeps a setting of the session.
void keep(uint32_t handle, tStatus2& status, const std::function<void(tSessionSettings&)>& change) {
  // The change runs before keep returns, so callers may capture their arguments and locals by
  // reference, and sessionRange can hand values back through such captures. The device and the
  // inner status are not passed on, so a change that has to report an error uses its caller's
  // status.
  inCalibrationSession(handle, status, [&](tSessionSettings& settings, const nQZMHWCF100::tDevice&, tStatus2&) {
    change(settings);
  });
}

// The session's range as its last setup or function left it.
void sessionRange(uint32_t handle, double& minimum, double& maximum, tStatus2& status) {
  // Only reads, but goes through keep to reach the settings. If the step does not run, both
  // outputs keep their old values, which is why callers set them to zero first.
  keep(handle, status, [&](tSessionSettings& settings) {
    minimum = settings.rangeMinimum;
    maximum = settings.rangeMaximum;
  });
}

void pointsOfSession(uint32_t handle, std::vector<double>& data, tStatus2& status) {
  double minimum = 0.0, maximum = 0.0;
  sessionRange(handle, minimum, maximum, status);
  // The range is copied out first and the points are worked out after the session call. A refused
  // handle stops here, so no points are made from the 0 to 0 starting values.
  if (status.isNotFatal()) adjustmentPoints(minimum, maximum, data, status);
}

// The points as integers: millivolts, rounded.
void integerPoints(const std::vector<double>& points, std::vector<int32_t>& data, tStatus2& status) {
  // Returning before the clear leaves the caller's list as it was when the points could not be
  // had.
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    data.clear();
    // lround goes to the nearest integer, where a plain cast would drop the fraction: 1.2346
    // becomes 1235 and not 1234. Negative points work the same way, and -2.5 becomes -2500.
    for (double p : points) data.push_back(int32_t(std::lround(p * 1000.0)));
  });
}

// A step of a named function: the function selected, then `step` on an
// analog input's function (an analog output's is checked and recorded only).
template <class Step>
void onFunction(uint32_t handle, nQZVYXA100::tCalFunction function, tStatus2& status, Step&& step) {
  const tCalFunctionUse* use = selectFunction(handle, function, status);
  // Runs after the session call of selectFunction has ended, so the step can enter the session
  // again by its handle, as adjust and setUp do. After a refusal the pointer is null and the step
  // is skipped, with the error in the status.
  if (use && use->target == kAI) step(*use);
}

// The adjustment of a named function against a reference on the channels.
void functionAdjust(uint32_t handle, nQZVYXA100::tCalFunction function, const tWideString* names, double reference,
                    tStatus2& status) {
  onFunction(handle, function, status, [&](const tCalFunctionUse& use) {
    // The row decides and not the caller: 15920 refits gain and offset against the reference,
    // while 15967 goes to the offset step, which is not given the reference. Null names reach both
    // steps as they are and stand for the session's own channels.
    if (use.offsetOnly)
      sessionOffsetAdjust(handle, names, status);
    else
      adjust(handle, names, reference, nullptr, status);
  });
}

void functionOffsetAdjust(uint32_t handle, nQZVYXA100::tCalFunction function, const tWideString& names,
                          tStatus2& status) {
  // Does not look at offsetOnly, because the caller has already asked for the offset alone: 15920,
  // which functionAdjust refits in gain and offset, has only its offset refitted here.
  onFunction(handle, function, status, [&](const tCalFunctionUse&) { sessionOffsetAdjust(handle, &names, status); });
}

// A setup of a named function on the channels.
void functionSetUp(uint32_t handle, nQZVYXA100::tCalFunction function, const tWideString& names, tStatus2& status) {
  // The function comes first, so a refused function leaves the channels alone. The other way
  // round, a refused channel list comes after the function and its range have been recorded.
  onFunction(handle, function, status, [&](const tCalFunctionUse&) { setUp(handle, names, status); });
}

// The points of a function over its range (or the one given).
void functionPoints(uint32_t handle, nQZVYXA100::tCalFunction function, std::vector<double>& data, tStatus2& status,
                    const double* minimum = nullptr, const double* maximum = nullptr) {
  // The false keeps the query from recording the function. Each bound falls back to the table on
  // its own when its pointer is null, so 16158 without bounds spans -5 to 5. Given bounds replace
  // the span but not the check: a function without a row is refused with them too.
  if (const tCalFunctionUse* use = selectFunction(handle, function, status, false))
    adjustmentPoints(minimum ? *minimum : use->minimum, maximum ? *maximum : use->maximum, data, status);
}

// The points and the adjustment of a named function, each logged as
// `entryPoint` with its arguments (the families that share these steps).
void loggedPoints(const char* entryPoint, uint32_t handle, nQZVYXA100::tCalFunction function,
                  std::vector<double>& data, tStatus2& status) {
  // Logged ahead of the lookup, so a refused function still leaves its entry, under the name of
  // the entry point that was called.
  logCall(entryPoint, "calHandle", handle, "calFunction", function);
  functionPoints(handle, function, data, status);
}
void loggedAdjust(const char* entryPoint, uint32_t handle, nQZVYXA100::tCalFunction function,
                  const tWideString& names, double value, tStatus2& status) {
  logCall(entryPoint, "calHandle", handle, "calFunction", function, "physicalChannelNames", names, "value", value);
  // The names are passed by address, which picks the listed channels; a null there would mean the
  // session's own.
  functionAdjust(handle, function, &names, value, status);
}

// A module's setup: its channels, range, measurement type and bridge configuration.
void moduleSetup(uint32_t handle, const tWideString& names, double rangeMax, double rangeMin, int32_t measType,
                 int32_t bridgeConfig, tStatus2& status) {
  setUp(handle, names, status);
  // One change stores all four settings together. No function is selected here, so the range is
  // the caller's and stands until a later step selects a function or sets another range.
  keep(handle, status, [&](tSessionSettings& s) {
    s.rangeMaximum = rangeMax;
    s.rangeMinimum = rangeMin;
    s.measurementType = measType;
    s.bridgeConfiguration = bridgeConfig;
  });
}

void setTemperature(const char* entryPoint, uint32_t handle, double value, tStatus2& status) {
  logCall(entryPoint, "calHandle", handle, "value", value);
  keep(handle, status, [&](tSessionSettings& settings) {
    // The flag goes with the value because no number could mark a missing temperature: 0 is an
    // ordinary reading.
    settings.temperatureSet = true;
    settings.temperature = value;
  });
}

}  // namespace

// --- The chassis modules ---

void brovAIChanGainCalAdjust(uint32_t calHandle, double refInputValue, double outputValue,
                             nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAIChanGainCalAdjust", "calHandle", calHandle, "refInputValue", refInputValue, "outputValue", outputValue,
          "calFunction", int32_t(function));
  // The address of the caller's output makes it the reading in place of the front end's, on the
  // session's own channels. The function goes into the log only and is not looked up in the table.
  adjust(calHandle, nullptr, refInputValue, &outputValue, status);
}

void brovAIChanCurrentExcitCalAdjust(uint32_t calHandle, const tWideString& physicalChannelNames,
                                     double measuredCurrent, nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAIChanCurrentExcitCalAdjust", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames,
          "measuredCurrent", measuredCurrent, "calFunction", int32_t(function));
  setUp(calHandle, physicalChannelNames, status);
  // setupValue is a single slot that several setups share: a current here, elsewhere a range code,
  // an excitation voltage or a frequency limit. The last setup on the session decides what it
  // holds.
  keep(calHandle, status, [&](tSessionSettings& settings) { settings.setupValue = measuredCurrent; });
}

void brovAOChanRangeCalSetup(uint32_t calHandle, const tWideString& physicalChannelNames, uint32_t range,
                             uint32_t dacValue, nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAOChanRangeCalSetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames,
          "range", range, "dacValue", dacValue, "calFunction", int32_t(function));
  // There is no setUp call because setUp selects analog inputs and these channels are outputs; the
  // names are recorded in the log only.
  keep(calHandle, status, [&](tSessionSettings& settings) {
    // A double holds each uint32_t exactly, so the range code survives the conversion unchanged.
    settings.setupValue = double(range);
    settings.dacValue = dacValue;
  });
}

void brovAOChanRangeCalAdjust(uint32_t calHandle, double measuredOutput, nQZVYXA100::tCalFunction function,
                              tStatus2& status) {
  logCall("brovAOChanRangeCalAdjust", "calHandle", calHandle, "measuredOutput", measuredOutput,
          "calFunction", int32_t(function));
  // The change is empty on purpose: it still takes the handle through the session lookup, while
  // the measured output is only logged.
  keep(calHandle, status, [](tSessionSettings&) {});
}

void brovAIChanExcitVoltageFreqCalSetup(uint32_t calHandle, const tWideString& physicalChannelNames,
                                        double excitationVoltage, double excitationFreq,
                                        nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAIChanExcitVoltageFreqCalSetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames,
          "excitationVoltage", excitationVoltage, "excitationFreq", excitationFreq, "calFunction", int32_t(function));
  setUp(calHandle, physicalChannelNames, status);
  // Of the two excitation settings the voltage is the one kept; the frequency appears in the log
  // alone.
  keep(calHandle, status, [&](tSessionSettings& settings) { settings.setupValue = excitationVoltage; });
}

void brovAIChanExcitVoltageFreqCalAdjust(uint32_t calHandle, double refInputValue, double outputValue,
                                         const tWideString& inputCalSrc, nQZVYXA100::tCalFunction function,
                                         tStatus2& status) {
  logCall("brovAIChanExcitVoltageFreqCalAdjust", "calHandle", calHandle, "refInputValue", refInputValue,
          "outputValue", outputValue, "inputCalSrc", inputCalSrc, "calFunction", int32_t(function));
  // Works on the channels chosen by the setup, since no names are given. A reference of 5 with an
  // output of 4.9 gives the adjustment that pair to work from, with no reading by the front end.
  adjust(calHandle, nullptr, refInputValue, &outputValue, status);
}

void brovAIChanFreqCalSetup(uint32_t calHandle, const tWideString& physicalChannelNames, double highFreqLimit,
                            nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAIChanFreqCalSetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames,
          "highFreqLimit", highFreqLimit, "calFunction", int32_t(function));
  setUp(calHandle, physicalChannelNames, status);
  // Shares setupValue with the excitation setups, so the limit replaces a voltage or current kept
  // there before.
  keep(calHandle, status, [&](tSessionSettings& settings) { settings.setupValue = highFreqLimit; });
}

void brovAIChanFreqCalAdjust(uint32_t calHandle, double refInputValue, double measuredOutput,
                             nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAIChanFreqCalAdjust", "calHandle", calHandle, "refInputValue", refInputValue,
          "measuredOutput", measuredOutput, "calFunction", int32_t(function));
  adjust(calHandle, nullptr, refInputValue, &measuredOutput, status);
}

// --- The calibration procedures ---

void calprPhysicalChannelOnlySetup(uint32_t calHandle, const tWideString& physicalChannelNames, tStatus2& status) {
  logCall("calprPhysicalChannelOnlySetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames);
  // Stores no mode, unlike the two calprSetup forms below.
  setUp(calHandle, physicalChannelNames, status);
}

void calprSetup(uint32_t calHandle, const tWideString& physicalChannelNames, uint32_t calMode, tStatus2& status) {
  logCall("calprSetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "calMode", calMode);
  setUp(calHandle, physicalChannelNames, status);
  // Writes the mode alone; this change does not touch the sub-mode, which only the longer form
  // sets.
  keep(calHandle, status, [&](tSessionSettings& settings) { settings.mode = calMode; });
}

void calprSetup(uint32_t calHandle, const tWideString& physicalChannelNames, uint32_t calMode, uint32_t calSubMode,
                tStatus2& status) {
  // Both forms log the same name, so in the log they are told apart by the calSubMode pair.
  logCall("calprSetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "calMode", calMode,
          "calSubMode", calSubMode);
  setUp(calHandle, physicalChannelNames, status);
  keep(calHandle, status, [&](tSessionSettings& settings) {
    settings.mode = calMode;
    settings.subMode = calSubMode;
  });
}

// Without a value the procedure's own reference: nine tenths of the top of its range.
void calprCalAdjust(uint32_t calHandle, tStatus2& status) {
  logCall("calprCalAdjust", "calHandle", calHandle);
  double minimum = 0.0, maximum = 0.0;
  // Reads the range that the last setup or selected function left, so the reference below follows
  // whatever was chosen before this call.
  sessionRange(calHandle, minimum, maximum, status);
  // A range of -10 to 10 gives a reference of 9, and one of -5 to 5 gives 4.5. The minimum takes
  // no part; sessionRange simply returns both ends.
  adjust(calHandle, nullptr, 0.9 * maximum, nullptr, status);
}

void calprCalAdjustUsingValue(uint32_t calHandle, double value, tStatus2& status) {
  logCall("calprCalAdjustUsingValue", "calHandle", calHandle, "value", value);
  // Differs from calprCalAdjust only in the reference, so the session's range is not read.
  adjust(calHandle, nullptr, value, nullptr, status);
}

void calprGetAdjustmentPointsf64(uint32_t calHandle, std::vector<double>& data, tStatus2& status) {
  logCall("calprGetAdjustmentPointsf64", "calHandle", calHandle);
  // Uses the range held in the session, where the queries that name a function take theirs from
  // the table.
  pointsOfSession(calHandle, data, status);
}

void calprGetAdjustmentPointsI32(uint32_t calHandle, std::vector<int32_t>& data, tStatus2& status) {
  logCall("calprGetAdjustmentPointsI32", "calHandle", calHandle);
  // The points are made as doubles and converted afterwards, so both forms of the query describe
  // the same points. After a failure integerPoints leaves the caller's list alone.
  std::vector<double> points;
  pointsOfSession(calHandle, points, status);
  integerPoints(points, data, status);
}

void calprUpdateI32(uint32_t calHandle, int32_t value, tStatus2& status) {
  logCall("calprUpdateI32", "calHandle", calHandle, "value", value);
  // Each call replaces the value before it, unlike the setup codes below, which are collected in a
  // list.
  keep(calHandle, status, [&](tSessionSettings& settings) { settings.update = value; });
}

// --- The chassis I/O modules ---

void MAPIDorvaneGetAdjustmentPointsF64(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                       std::vector<double>& data, tStatus2& status) {
  // The span is the function's own from the table, even if the session holds another range at the
  // time.
  loggedPoints("MAPIDorvaneGetAdjustmentPointsF64", calHandle, calFunction, data, status);
}

void MAPIDorvaneAdjustPhysicalChannels(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                       const tWideString& physicalChannelNames, double value, tStatus2& status) {
  loggedAdjust("MAPIDorvaneAdjustPhysicalChannels", calHandle, calFunction, physicalChannelNames, value, status);
}

void MAPIDorvaneAdjustPhysicalChannelsWithTerminalConfig(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                         const tWideString& physicalChannelNames,
                                                         int32_t terminalConfiguration, double value,
                                                         tStatus2& status) {
  logCall("MAPIDorvaneAdjustPhysicalChannelsWithTerminalConfig", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "terminalConfiguration", terminalConfiguration, "value", value);
  // Stored before the function is looked up, so it stays in the session even if functionAdjust
  // then refuses the function. Selecting a function does not write this field, so the value also
  // survives a successful selection.
  keep(calHandle, status, [&](tSessionSettings& s) { s.terminalConfiguration = terminalConfiguration; });
  functionAdjust(calHandle, calFunction, &physicalChannelNames, value, status);
}

void MAPIDorvaneGetAdjustmentPointsF64WithRange(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                double rangeMax, double rangeMin, std::vector<double>& data,
                                                tStatus2& status) {
  logCall("MAPIDorvaneGetAdjustmentPointsF64WithRange", "calHandle", calHandle, "calFunction", calFunction,
          "rangeMax", rangeMax, "rangeMin", rangeMin);
  // functionPoints takes the minimum first, the reverse of the order in this signature. Both are
  // pointers to double, so a swap would compile and turn the span round. They point at this call's
  // parameters, which is enough because they are read before the call returns.
  functionPoints(calHandle, calFunction, data, status, &rangeMin, &rangeMax);
}

void MAPIDorvaneAdjustPhysicalChannelsWithRange(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                const tWideString& physicalChannelNames, double rangeMax,
                                                double rangeMin, double value, tStatus2& status) {
  logCall("MAPIDorvaneAdjustPhysicalChannelsWithRange", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "rangeMax", rangeMax, "rangeMin", rangeMin, "value", value);
  functionAdjust(calHandle, calFunction, &physicalChannelNames, value, status);
}

void MAPIDorvaneOffsetAdjustPhysicalChannelsWithRange(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                      const tWideString& physicalChannelNames, double rangeMax,
                                                      double rangeMin, tStatus2& status) {
  logCall("MAPIDorvaneOffsetAdjustPhysicalChannelsWithRange", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "rangeMax", rangeMax, "rangeMin", rangeMin);
  functionOffsetAdjust(calHandle, calFunction, physicalChannelNames, status);
}

void MAPIDorvaneGetAdjustmentPointsF64WithPhysicalChannels(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                           const tWideString& physicalChannelNames,
                                                           std::vector<double>& data, tStatus2& status) {
  logCall("MAPIDorvaneGetAdjustmentPointsF64WithPhysicalChannels", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames);
  // The points depend on the function alone, so they are the same for whichever channels are
  // named; the names are kept in the log.
  functionPoints(calHandle, calFunction, data, status);
}

void MAPIDorvaneOffsetAdjustPhysicalChannels(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                             const tWideString& physicalChannelNames, tStatus2& status) {
  logCall("MAPIDorvaneOffsetAdjustPhysicalChannels", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames);
  // Takes no reference value: the function is checked and recorded, and the offset of the named
  // channels is then refitted whatever the row says about offsets.
  functionOffsetAdjust(calHandle, calFunction, physicalChannelNames, status);
}

// The waveform's amplitude is the reference.
void MAPIDorvaneAdjustPhysicalChannelsWithWaveform(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                   const tWideString& physicalChannelNames, double frequency,
                                                   double amplitude, tStatus2& status) {
  logCall("MAPIDorvaneAdjustPhysicalChannelsWithWaveform", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "frequency", frequency, "amplitude", amplitude);
  // An amplitude of 5 is handled just like a steady reference of 5; the frequency is logged and
  // takes no part in the adjustment.
  functionAdjust(calHandle, calFunction, &physicalChannelNames, amplitude, status);
}

void MAPIDorvaneGetAdjustmentPointsI32(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                       std::vector<int32_t>& data, tStatus2& status) {
  logCall("MAPIDorvaneGetAdjustmentPointsI32", "calHandle", calHandle, "calFunction", calFunction);
  // Stays empty when the function is refused. integerPoints then sees the fatal status and returns
  // before clearing the caller's list.
  std::vector<double> points;
  functionPoints(calHandle, calFunction, points, status);
  integerPoints(points, data, status);
}

void MAPIDorvaneWriteSetupCodeToPhysicalChannels(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                 const tWideString& physicalChannelNames, int32_t value,
                                                 tStatus2& status) {
  logCall("MAPIDorvaneWriteSetupCodeToPhysicalChannels", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "value", value);
  functionSetUp(calHandle, calFunction, physicalChannelNames, status);
  // Without this test a code could be recorded for a function or channels that had just been
  // refused. An analog-output function passes it too: its setup step is skipped without an error,
  // and the code is still recorded.
  if (status.isNotFatal())
    keep(calHandle, status, [&](tSessionSettings& s) {
      // Codes pile up in the order written, repeats included, so writing 3 twice leaves two
      // entries. Growing the list can run out of memory, hence the guard around it.
      guardAllocation(status, kFile, __LINE__, [&] { s.setupCodes.push_back(value); });
    });
}

void MAPIDorvaneCalSetupF64(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                            const tWideString& physicalChannelNames, double value, tStatus2& status) {
  logCall("MAPIDorvaneCalSetupF64", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "value", value);
  functionSetUp(calHandle, calFunction, physicalChannelNames, status);
  // Overwrites the single setupValue, where MAPIDorvaneWriteSetupCodeToPhysicalChannels adds to a
  // list.
  keep(calHandle, status, [&](tSessionSettings& s) { s.setupValue = value; });
}

void MAPIDorvaneGetAdjustmentPointsF64WithCoupling(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                   int32_t coupling, std::vector<double>& data, tStatus2& status) {
  logCall("MAPIDorvaneGetAdjustmentPointsF64WithCoupling", "calHandle", calHandle, "calFunction", calFunction,
          "coupling", coupling);
  // The coupling is logged but not stored, in keeping with the rule that a query leaves the
  // session as it was; the adjustment below does store it.
  functionPoints(calHandle, calFunction, data, status);
}

void MAPIDorvaneAdjustPhysicalChannelsF64WithCoupling(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                      const tWideString& physicalChannelNames, int32_t coupling,
                                                      double value, tStatus2& status) {
  logCall("MAPIDorvaneAdjustPhysicalChannelsF64WithCoupling", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "coupling", coupling, "value", value);
  // Comes before the function check, so the coupling is kept even when the adjustment is refused.
  keep(calHandle, status, [&](tSessionSettings& s) { s.coupling = coupling; });
  functionAdjust(calHandle, calFunction, &physicalChannelNames, value, status);
}

void MAPI8791Setup(uint32_t calHandle, const tWideString& physicalChannelNames, double rangeMax, double rangeMin,
                   int32_t measType, tStatus2& status) {
  logCall("MAPI8791Setup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "rangeMax", rangeMax,
          "rangeMin", rangeMin, "measType", measType);
  // Passing 0 writes the bridge configuration as well, so a value left by an earlier MAPI8794Setup
  // on the same session does not remain.
  moduleSetup(calHandle, physicalChannelNames, rangeMax, rangeMin, measType, 0, status);
}

void MAPI8794Setup(uint32_t calHandle, const tWideString& physicalChannelNames, double rangeMax, double rangeMin,
                   int32_t measType, int32_t bridgeConfig, tStatus2& status) {
  logCall("MAPI8794Setup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "rangeMax", rangeMax,
          "rangeMin", rangeMin, "measType", measType, "bridgeConfig", bridgeConfig);
  // Takes the same path as MAPI8791Setup but with the caller's bridge configuration; a change to
  // moduleSetup affects both.
  moduleSetup(calHandle, physicalChannelNames, rangeMax, rangeMin, measType, bridgeConfig, status);
}

void MAPIDorvaneSetCalTemp(uint32_t calHandle, double value, tStatus2& status) {
  // The three temperature steps differ only in the name they log. They write the same two
  // settings, so the last call on a session decides the temperature.
  setTemperature("MAPIDorvaneSetCalTemp", calHandle, value, status);
}

// --- The field devices ---

void MAPIOstrelSetCalTemp(uint32_t calHandle, double value, tStatus2& status) {
  setTemperature("MAPIOstrelSetCalTemp", calHandle, value, status);
}

void MAPIKLBSetCalTemp(uint32_t calHandle, double value, tStatus2& status) {
  setTemperature("MAPIKLBSetCalTemp", calHandle, value, status);
}

void MAPIOstrelCalRangeSetup(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction, double rangeMax,
                             double rangeMin, tStatus2& status) {
  logCall("MAPIOstrelCalRangeSetup", "calHandle", calHandle, "calFunction", calFunction, "rangeMax", rangeMax,
          "rangeMin", rangeMin);
  // The selection must come first because it writes the table's range. In the other order, a
  // caller's range of -2 to 2 for 16158 would end up as -5 to 5. A refused function returns here,
  // before the range is touched.
  if (!selectFunction(calHandle, calFunction, status)) return;
  keep(calHandle, status, [&](tSessionSettings& s) {
    s.rangeMaximum = rangeMax;
    s.rangeMinimum = rangeMin;
  });
}

void MAPIOstrelCalBridgeSetup(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                              const tWideString& physicalChannelNames, int32_t bridgeConfig, double excitationValue,
                              tStatus2& status) {
  logCall("MAPIOstrelCalBridgeSetup", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "bridgeConfig", bridgeConfig,
          "excitationValue", excitationValue);
  functionSetUp(calHandle, calFunction, physicalChannelNames, status);
  // Runs after the function's setup, which does not write these two settings. The excitation goes
  // into the shared setupValue slot, so a later setup that uses the slot replaces it.
  keep(calHandle, status, [&](tSessionSettings& s) {
    s.bridgeConfiguration = bridgeConfig;
    s.setupValue = excitationValue;
  });
}

void MAPIOstrelGetAdjustmentPointsF64(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                      std::vector<double>& data, tStatus2& status) {
  loggedPoints("MAPIOstrelGetAdjustmentPointsF64", calHandle, calFunction, data, status);
}

void MAPIOstrelAdjustPhysicalChannels(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                      const tWideString& physicalChannelNames, double value, tStatus2& status) {
  loggedAdjust("MAPIOstrelAdjustPhysicalChannels", calHandle, calFunction, physicalChannelNames, value, status);
}

// The reading of the reference and the gain and offset errors as found (the
// line through the staged constants over the front end, of the first input
// adjusted), then the refit. A null result pointer is refused, nothing
// written and nothing adjusted.
void MAPIOstrelAdjustWithErrorReporting(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction, double value,
                                        double* firstResult, double* asFoundGainError, double* asFoundOffsetError,
                                        tStatus2& status) {
  logCall("MAPIOstrelAdjustWithErrorReporting", "calHandle", calHandle, "calFunction", calFunction, "value", value);
  // After an earlier failure the call ends with the three results unwritten and the pointers not
  // even looked at.
  if (status.isFatal()) return;
  // All three are checked before any work, because an adjustment could otherwise be staged with
  // nowhere to report what was found.
  if (!firstResult || !asFoundGainError || !asFoundOffsetError)
    return tErrorReport().raise(status, kErrorNullOutput, kFile, __LINE__);
  // Filled by adjust through its last argument with the line from before the refit. The new
  // constants could not give the errors as found.
  tCalibrationLine asFound;
  // Tells a refit of gain and offset from the two cases that yield no line: a function that
  // adjusts the offset alone, and an analog-output function, for which the step does not run at
  // all.
  bool adjusted = false;
  onFunction(calHandle, calFunction, status, [&](const tCalFunctionUse& use) {
    if (use.offsetOnly)
      return sessionOffsetAdjust(calHandle, nullptr, status);
    // The null names adjust the session's channels, so a setup has to have chosen them. The null
    // output leaves the reading to the front end.
    adjust(calHandle, nullptr, value, nullptr, status, &asFound);
    adjusted = true;
  });
  // Results are written only on success. A line of gain 1.01 and offset 0.02 with a value of 5
  // reports 5.07, a gain error of 0.01 and an offset error of 0.02. Where no line was found, the
  // same call reports 5, 0 and 0.
  if (status.isFatal()) return;
  *firstResult = adjusted ? asFound.gain * value + asFound.offset : value;
  *asFoundGainError = adjusted ? asFound.gain - 1.0 : 0.0;
  *asFoundOffsetError = adjusted ? asFound.offset : 0.0;
}

// --- The test systems ---

void MAPIGrundelGetAdjustmentPointsF64WithCalType(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                  uint32_t powerCalibrationType, std::vector<double>& data,
                                                  tStatus2& status) {
  logCall("MAPIGrundelGetAdjustmentPointsF64WithCalType", "calHandle", calHandle, "calFunction", calFunction,
          "powerCalibrationType", powerCalibrationType);
  // The calibration type is recorded in the log only; the points are those of the function's table
  // range, and the session is not changed.
  functionPoints(calHandle, calFunction, data, status);
}

void MAPIGrundelCalSetupF64WithCalType(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                       const tWideString& physicalChannelNames, double value,
                                       uint32_t powerCalibrationType, tStatus2& status) {
  logCall("MAPIGrundelCalSetupF64WithCalType", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "value", value, "powerCalibrationType", powerCalibrationType);
  functionSetUp(calHandle, calFunction, physicalChannelNames, status);
  // Both settings are stored in one change, after the function has been recorded and its channels
  // selected.
  keep(calHandle, status, [&](tSessionSettings& s) {
    s.setupValue = value;
    s.powerType = powerCalibrationType;
  });
}

void MAPIGrundelAdjustPhysicalChannelsWithCalType(uint32_t calHandle, nQZVYXA100::tCalFunction calFunction,
                                                  const tWideString& physicalChannelNames, double value,
                                                  uint32_t powerCalibrationType, tStatus2& status) {
  logCall("MAPIGrundelAdjustPhysicalChannelsWithCalType", "calHandle", calHandle, "calFunction", calFunction,
          "physicalChannelNames", physicalChannelNames, "value", value, "powerCalibrationType", powerCalibrationType);
  // Replaces the type left by the setup, and does so before the function is checked, so the new
  // type stays even if the adjustment is refused.
  keep(calHandle, status, [&](tSessionSettings& s) { s.powerType = powerCalibrationType; });
  functionAdjust(calHandle, calFunction, &physicalChannelNames, value, status);
}

}  // namespace nQZMSAI100
