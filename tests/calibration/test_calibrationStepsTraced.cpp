// The calibration steps of the dynamic-signal devices, the timebases, the
// Lumarin modules, their accessory and the calibrations of a task's
// channels, with the tracing tool present: each export's parameters and
// returns, and the entry point it calls with its arguments in order.
#include <deque>
#include <functional>
#include <map>

#include "tracedCalibrationSupport.h"

namespace readTest {
namespace {

using tracingTests::shape;

using TracedSteps = tTracedCalibration;

// Reads the first eight bytes of the descriptor as two 32-bit words in the machine's own byte
// order, the first printed unsigned and the second signed. An enumeration traced with identifier
// 1685 and value 4 gives "1685,4". The copy has no length check, so call it just for descriptors
// that hold at least eight bytes.
std::string pair(const qzpeekrTesting::tDescriptor& d) {
  uint32_t words[2];
  std::memcpy(words, d.bytes.data(), 8);
  return std::to_string(words[0]) + "," + std::to_string(int32_t(words[1]));
}

// The strings go first because their handles are read out of the array; once the array handle is
// disposed they could no longer be reached. A null array is accepted, so a test can call this even
// if no export ever filled its pointer.
void disposeArray(LStrArrayHandle array) {
  if (!array) return;
  for (int32_t i = 0; i < (**array).dimSize; ++i) DSDisposeHandle(reinterpret_cast<UHandle>((**array).elements[i]));
  DSDisposeHandle(reinterpret_cast<UHandle>(array));
}

// Runs two tables. The first holds the session-based steps and goes through checkTracedCase, the
// second holds the task calibrations and is checked in its own loop. Both loops keep copies of
// what was traced, so that the checks on single values can follow after the shared trace and call
// log have been cleared again.
TEST_F(TracedSteps, EveryStepTracesAndCallsItsEntryPoint) {
  const uint32_t h = open("Dev2");
  UHandle points = array();
  // The starting values of complete and expected are ones the calls must not leave behind: the
  // checks further down want 1 and 10000, so an export that failed to write its output would show
  // up as 9 or 0.
  uint8_t complete = 9;
  double expected = 0;
  LStrArrayHandle connections = nullptr;
  tTask* task = analogTask("steps", "Dev2/ai0", kFinite, 0, 0.0);
  using tCase = tTracedCase;
  // A shape lists the descriptors in traced order as name:number, joined with commas; the final
  // result has no name and so appears as ":23". These constants serve the many cases that share a
  // shape. A change in one of them changes what every case using it expects.
  const char* kFresh = "extendedErrorInfoForPeekr:79,:23";
  const char* kPoints = "data.size:3,data:20,extendedErrorInfoForPeekr:79,:23";
  // The same four parameters in two notations: the trace shape carries a number for each, while
  // the entry point's log is compared by argument names alone. Both put rangeMax before rangeMin.
  const char* kRange = "calHandle:1,physicalChannelNames:79,rangeMax:19,rangeMin:19";
  const char* kRangeLog = "calHandle,physicalChannelNames,rangeMax,rangeMin";
  const char* kSingle = "calHandle:1,referenceVoltage:19";
  const char* kFreq = "calHandle:1,referenceFrequency:19";
  // Each case gives the traced name, the call, the shapes of parameters and results, the entry
  // point and its argument names. The calls capture locals by reference and run later in the loop,
  // so h, points, complete, expected and connections must outlive the table. The traced name can
  // differ from the function called: VyrAdjustKLBAICal1_11 traces as VyrAdjustKLBAICal, and its
  // case must stay after the plain one for the checks on inputsShorted below.
  std::vector<tCase> cases = {
      {"VyrAdjust7913Cal", [&] { return VyrAdjust7913Cal(h, 1.0, errorOut); }, kSingle, kFresh, "adjustKLB7913Cal",
       "calHandle,referenceVoltage"},
      {"VyrAdjust7915Cal", [&] { return VyrAdjust7915Cal(h, 1.0, errorOut); }, kSingle, kFresh, "adjustKLB7915Cal",
       "calHandle,referenceVoltage"},
      {"VyrAdjustKLBTimebaseCal", [&] { return VyrAdjustKLBTimebaseCal(h, 1e7, errorOut); }, kFreq, kFresh,
       "adjustKLBTimebaseCal", "calHandle,referenceFrequency"},
      {"VyrAdjustKLBDeviceTimebaseCal", [&] { return VyrAdjustKLBDeviceTimebaseCal(h, 1e7, errorOut); }, kFreq, kFresh,
       "adjustKLBDeviceTimebaseCal", "calHandle,referenceFrequency"},
      {"VyrAdjustJQTTimebaseCal", [&] { return VyrAdjustJQTTimebaseCal(h, 1e7, errorOut); }, kFreq, kFresh,
       "MAPIJQTCalTimebaseAdjust", "calHandle,referenceFrequency"},
      {"VyrAdjustKLBAICal", [&] { return VyrAdjustKLBAICal(h, 1.0, errorOut); },
       "calHandle:1,inputsShorted:21,referenceVoltage:19", kFresh, "adjustKLBAICal",
       "calHandle,inputsShorted,referenceVoltage"},
      {"VyrAdjustKLBAICal", [&] { return VyrAdjustKLBAICal1_11(h, 2, 1.0, errorOut); },
       "calHandle:1,inputsShorted:21,referenceVoltage:19", kFresh, "adjustKLBAICal",
       "calHandle,inputsShorted,referenceVoltage"},
      {"VyrAdjustKLBAICalWithGainAndCoupling",
       [&] { return VyrAdjustKLBAICalWithGainAndCoupling(h, 10045, 2.0, 1.0, errorOut); },
       "calHandle:1,gain:19,referenceVoltage:19,coupling:103", kFresh, "adjustKLBAICal",
       "calHandle,coupling,gain,referenceVoltage"},
      {"VyrAdjustKLBAOCal", [&] { return VyrAdjustKLBAOCal(h, 0, -1.0, -1.01, 1.0, 1.02, 1.0, errorOut); },
       "calHandle:1,channel:1,actualLowVoltage:19,requestedHighVoltage:19,actualHighVoltage:19,gainSetting:19", kFresh,
       "adjustKLBAOCal",
       "calHandle,channel,requestedLowVoltage,actualLowVoltage,requestedHighVoltage,actualHighVoltage,gainSetting"},
      {"VyrAdjust7911Cal", [&] { return VyrAdjust7911Cal(h, str("Dev2/ai0"), 1.0, errorOut); },
       "calHandle:1,physicalChannelName:79,referenceVoltage:19", kFresh, "adjustKLB7911Cal",
       "calHandle,physicalChannelName,referenceVoltage"},
      {"VyrAdjust8874AOCal", [&] { return VyrAdjust8874AOCal(h, str("Dev2/ao0"), 1.0, 0.0, errorOut); },
       "calHandle:1,physicalChannelName:79,gain:19,offset:19", kFresh, "adjustKLB8874Cal",
       "calHandle,physicalChannelName,gain,offset"},
      {"VyrSetupKLBAOTimebaseCal", [&] { return VyrSetupKLBAOTimebaseCal(h, &expected, errorOut); }, "calHandle:1",
       "*expectedFrequency:19,:23", "setupKLBAOTimebaseCal", "calHandle"},
      {"VyrAdjustKLBAOTimebaseCal", [&] { return VyrAdjustKLBAOTimebaseCal(h, 10000.0, &complete, errorOut); },
       "calHandle:1,measuredFrequency:19", "*calComplete:21,extendedErrorInfoForPeekr:79,:23",
       "adjustKLBAOTimebaseCal", "calHandle,measuredFrequency"},
      {"VyrSetup7911Cal", [&] { return VyrSetup7911Cal(h, str("Dev2/ai0"), 10083, 1.0, 2.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,terminal configuration:103,gain:19,outputVoltage:19", kFresh,
       "setupKLB7911Cal", "calHandle,physicalChannelNames,terminalConfiguration,gain,outputVoltage"},
      {"VyrSetup7935Cal", [&] { return VyrSetup7935Cal(h, str("Dev2/ai0"), 3, errorOut); },
       "calHandle:1,physicalChannelNames:79,calMode:103", kFresh, "setupKLB7935Cal",
       "calHandle,physicalChannelNames,calMode"},
      {"VyrGetKLB7911AdjustmentPoints", [&] { return VyrGet7911AdjustmentPoints(h, 10083, 1.0, points, errorOut); },
       "calHandle:1,terminal configuration:103,gain:19", kPoints, "getKLB7911CalAdjustmentPoints",
       "calHandle,terminalConfiguration,gain"},
      {"VyrAdjust850xAICal", [&] { return VyrAdjust850xAICal(h, 1.0, 2.5, 7, errorOut); }, kSingle, kFresh,
       "MAPILumarin850xCalAdjust", "calHandle,referenceVoltage,auxiliaryValue,auxiliaryCode"},
      {"VyrSetup850xAICal", [&] { return VyrSetup850xAICal(h, str("Dev2/ai0"), 5.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,excitation:19", kFresh, "MAPILumarin850xCalSetup",
       "calHandle,physicalChannelNames,excitation"},
      {"VyrSetup8507AICal", [&] { return VyrSetup8507AICal(h, str("Dev2/ai0"), 4, 5.0, -5.0, 2.5, errorOut); },
       "calHandle:1,physicalChannelNames:79,calMode:103,rangeMax:19,rangeMin:19,excitation:19", kFresh,
       "MAPILumarin8507CalSetup", "calHandle,physicalChannelNames,calMode,rangeMax,rangeMin,excitation"},
      {"VyrAdjust8581AICal", [&] { return VyrAdjust8581AICal(h, str("Dev2/ai0"), 1.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,referenceVoltage:19", kFresh, "MAPILumarin8581CalAdjust",
       "calHandle,physicalChannelNames,referenceVoltage"},
      {"VyrAdjust8585AICal", [&] { return VyrAdjust8585AICal(h, str("Dev2/ai0"), nullptr, errorOut); },
       "calHandle:1,physicalChannelNames:79", kFresh, "MAPILumarin8585CalAdjust",
       "calHandle,physicalChannelNames,referenceValues"},
      {"VyrSetup8599AOCal", [&] { return VyrSetup8599AOCal(h, str("Dev2/ao0"), 10134, 0.01, errorOut); },
       "calHandle:1,physicalChannelNames:79,outputType:103,outputValue:19", kFresh, "MAPILumarin8599CalSetup",
       "calHandle,physicalChannelNames,outputType,outputValue"},
      {"VyrAdjust8599AOCal", [&] { return VyrAdjust8599AOCal(h, str("Dev2/ao0"), 0.0101, errorOut); },
       "calHandle:1,physicalChannelNames:79,referenceValue:19", kFresh, "MAPILumarin8599CalAdjust",
       "calHandle,physicalChannelNames,referenceValue"},
      {"Vyr8599GetAdjustmentPoints", [&] { return Vyr8599GetAdjustmentPoints(h, 10134, points, errorOut); },
       "calHandle:1,outputType:103", kPoints, "MAPILumarin8599GetAdjustmentPointsF64", "calHandle,outputType"},
      {"VyrConnectAccessoryChannels",
       [&] { return VyrConnectAccessoryChannels(h, str(" Dev2/ai0 "), str(" Reference\n"), errorOut); },
       "calHandle:1,physicalChannelNames:79,connection:79", kFresh, "MAPILumarinConnectCalAccChannels",
       "calHandle,physicalChannelNames,connection"},
      {"VyrSetAccessoryBridgeOutput", [&] { return VyrSetAccessoryBridgeOutput(h, 0.002, errorOut); },
       "calHandle:1,voltsPerVolt:19", kFresh, "MAPILumarinSetCalAccBridgeOutput", "calHandle,voltsPerVolt"},
      {"VyrDisconnectAccessoryChannels", [&] { return VyrDisconnectAccessoryChannels(h, errorOut); }, "calHandle:1",
       kFresh, "MAPILumarinDisconnectCalAccChannels", "calHandle"},
      {"VyrGetAccessoryConnections",
       [&] { return VyrGetAccessoryConnections(str("Dev2 "), str("Dev2/ai0"), &connections, errorOut); },
       "device:79,physicalChannelNames:79",
       "possibleConnections.size:3,possibleConnections[0]:79,possibleConnections[1]:79,possibleConnections[2]:79,"
       "extendedErrorInfoForPeekr:79,:23",
       "MAPILumarinGetPossibleCalAccConnections", "device,physicalChannelNames"},
  };
  // The cases keep bare character pointers into these strings. A deque does not move its elements
  // when it grows at the end, so the pointers stay valid; a vector could reallocate and leave them
  // dangling.
  std::deque<std::string> names;
  // The names can be built from the model, but the function to call cannot, so each case is added
  // without a call and gets one below. Model "8546" gives "VyrAdjust8546AICal" and
  // "MAPILumarin8546CalAdjust".
  for (const char* model : {"8546", "8549", "8540", "8542", "8548", "8547", "8578", "8507"}) {
    const char* exported = names.emplace_back(std::string("VyrAdjust") + model + "AICal").c_str();
    const char* entry = names.emplace_back("MAPILumarin" + std::string(model) + "CalAdjust").c_str();
    cases.push_back({exported, nullptr, kSingle, kFresh, entry, "calHandle,referenceVoltage"});
  }
  // The calls are matched to the models by position from the end: with eight models just added,
  // size minus 8 is "8546" and size minus 1 is "8507". These lines must keep the order of the
  // model list and run before anything else is appended, or a call lands on another model's case.
  // A ninth model needs every offset reconsidered.
  cases[cases.size() - 8].call = [&] { return VyrAdjust8546AICal(h, 1.0, errorOut); };
  cases[cases.size() - 7].call = [&] { return VyrAdjust8549AICal(h, 1.0, errorOut); };
  cases[cases.size() - 6].call = [&] { return VyrAdjust8540AICal(h, 1.0, errorOut); };
  cases[cases.size() - 5].call = [&] { return VyrAdjust8542AICal(h, 1.0, errorOut); };
  cases[cases.size() - 4].call = [&] { return VyrAdjust8548AICal(h, 1.0, errorOut); };
  cases[cases.size() - 3].call = [&] { return VyrAdjust8547AICal(h, 1.0, errorOut); };
  cases[cases.size() - 2].call = [&] { return VyrAdjust8578AICal(h, 1.0, errorOut); };
  cases[cases.size() - 1].call = [&] { return VyrAdjust8507AICal(h, 1.0, errorOut); };
  // From here on cases may be appended freely, since the positions counted from the end have been
  // used. The setups share their shapes because they differ just in the model within the names.
  cases.push_back({"VyrSetup8549AICal", [&] { return VyrSetup8549AICal(h, str("Dev2/ai0"), 5, -5, errorOut); },
                   kRange, kFresh, "MAPILumarin8549CalSetup", kRangeLog});
  cases.push_back({"VyrSetup8540AICal", [&] { return VyrSetup8540AICal(h, str("Dev2/ai0"), 5, -5, errorOut); },
                   kRange, kFresh, "MAPILumarin8540CalSetup", kRangeLog});
  cases.push_back({"VyrSetup8542AICal", [&] { return VyrSetup8542AICal(h, str("Dev2/ai0"), 5, -5, errorOut); },
                   kRange, kFresh, "MAPILumarin8542CalSetup", kRangeLog});
  cases.push_back({"VyrSetup8548AICal", [&] { return VyrSetup8548AICal(h, str("Dev2/ai0"), 5, -5, errorOut); },
                   kRange, kFresh, "MAPILumarin8548CalSetup", kRangeLog});
  // The array is not among the traced parameters: the handle stands there alone, and the points
  // show up in the results as a size followed by the data. All the point cases write into the same
  // array.
  cases.push_back({"Vyr8549GetAdjustmentPoints", [&] { return Vyr8549GetAdjustmentPoints(h, points, errorOut); },
                   "calHandle:1", kPoints, "MAPILumarin8549GetAdjustmentPointsF64", "calHandle"});
  cases.push_back({"Vyr8540GetAdjustmentPoints", [&] { return Vyr8540GetAdjustmentPoints(h, points, errorOut); },
                   "calHandle:1", kPoints, "MAPILumarin8540GetAdjustmentPointsF64", "calHandle"});
  cases.push_back({"Vyr8542GetAdjustmentPoints", [&] { return Vyr8542GetAdjustmentPoints(h, points, errorOut); },
                   "calHandle:1", kPoints, "MAPILumarin8542GetAdjustmentPointsF64", "calHandle"});
  cases.push_back({"Vyr8548GetAdjustmentPoints", [&] { return Vyr8548GetAdjustmentPoints(h, points, errorOut); },
                   "calHandle:1", kPoints, "MAPILumarin8548GetAdjustmentPointsF64", "calHandle"});
  // The task's calibrations: "taskName" first; its voltage channel is
  // refused, or skipped with the skip flag 2.
  const int32_t refused = kErrorCalibrationChannelUnsuitable;
  // Unlike the session cases, these carry an expected return code, since some of them are meant to
  // fail. The entry point has its own field and serves as the key later, because a plain form and
  // its Ex form can be traced under one name, as with VyrPerformStrainShuntCalibration.
  struct tTaskCase {
    int32_t code;
    const char* traced;
    std::function<int32_t()> call;
    const char* params;
    const char* entry;
    const char* arguments;
  };
  // The order matters in two places. The first two cases share an entry point, and the one with
  // the padded channel text must come first for its trace to be the one kept. The Ex bridge case
  // must come last, because its logged call is read after the loop.
  const tTaskCase taskCases[] = {
      {kErrorChannelNotInTask, "VyrPerformBridgeOffsetNullingCalibration",
       [&] { return VyrPerformBridgeOffsetNullingCalibration(task, str("  steps/x\n"), errorOut); },
       "taskName:79,channels:79", "performBridgeOffsetNullingCalibration", "task,channels"},
      {0, "VyrPerformBridgeOffsetNullingCalibration110",
       [&] { return VyrPerformBridgeOffsetNullingCalibration110(task, str(""), 2, errorOut); },
       "taskName:79,channels:79,skipUnsupportedChannels:21", "performBridgeOffsetNullingCalibration",
       "task,channels,skipUnsupportedChannels"},
      {0, "VyrexPerformThermocoupleLeadOffsetNullingCalibration",
       [&] { return VyrexPerformThermocoupleLeadOffsetNullingCalibration(task, str(""), 2, errorOut); },
       "taskName:79,channels:79,skipUnsupportedChannels:21", "performThermocoupleLeadOffsetNullingCalibration",
       "task,channels,skipUnsupportedChannels"},
      {0, "VyrPerformStrainShuntCalibration",
       [&] { return VyrPerformStrainShuntCalibration(task, str(""), 1e5, 14813, 2, errorOut); },
       "taskName:79,channels:79,shuntResistorValue:19,shuntElementLocation:79,skipUnsupportedChannels:1",
       "performStrainShuntCalibration", "task,channels,shuntResistorValue,shuntElementLocation,skipUnsupportedChannels"},
      {0, "VyrPerformStrainShuntCalibration",
       [&] { return VyrPerformStrainShuntCalibrationEx(task, str(""), 1e5, 12468, 5, 5, 2, errorOut); },
       "taskName:79,channels:79,shuntResistorValue:19,shuntElementLocation:79,shuntSelection:79,shuntSourcer:79,"
       "skipUnsupportedChannels:1",
       "performStrainShuntCalibrationEx",
       "task,channels,shuntResistorValue,shuntElementLocation,shuntSelection,shuntSourcer,skipUnsupportedChannels"},
      {0, "VyrPerformBridgeShuntCalibration",
       [&] { return VyrPerformBridgeShuntCalibration(task, str(""), 1e5, 12465, 350, 2, errorOut); },
       "taskName:79,channels:79,shuntResistorValue:19,shuntElementLocation:79,nominalBridgeResistance:19,"
       "skipUnsupportedChannels:1",
       "performBridgeShuntCalibration",
       "task,channels,shuntResistorValue,shuntElementLocation,nominalBridgeResistance,skipUnsupportedChannels"},
      {refused, "VyrPerformBridgeShuntCalibration",
       [&] { return VyrPerformBridgeShuntCalibrationEx(task, str(""), 1e5, 10230, 12515, 10200, 350, 0, errorOut); },
       "taskName:79,channels:79,shuntResistorValue:19,shuntElementLocation:79,shuntSelection:79,shuntSourcer:79,"
       "nominalBridgeResistance:19,skipUnsupportedChannels:1",
       "performBridgeShuntCalibrationEx",
       "task,channels,shuntResistorValue,shuntElementLocation,shuntSelection,shuntSourcer,nominalBridgeResistance,"
       "skipUnsupportedChannels"},
  };
  // Keyed by traced name and holding copies, so the values survive later clearing of the trace and
  // the log.
  std::map<std::string, qzpeekrTesting::tCall> traced;
  std::map<std::string, qzvyxTesting::tCall> entries;
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.traced);
    qzpeekrTesting::tCall call;
    qzvyxTesting::tCall logged;
    // A fatal assertion inside the helper returns from the helper alone. The macro stops this test
    // as well, so that an unfilled call is never stored and examined as if it were real.
    ASSERT_NO_FATAL_FAILURE(checkTracedCase(c, call, logged));
    // A later case replaces an earlier one of the same name. The two cases traced as
    // VyrAdjustKLBAICal therefore leave the one that passed inputsShorted 2, which the checks
    // below count on.
    traced.insert_or_assign(c.traced, call);
    entries.insert_or_assign(c.traced, logged);
  }
  // The enumerations as pairs of their identifier and value.
  EXPECT_EQ(pair(traced.at("VyrSetup8507AICal").params[2]), "1685,4");
  // The index is the position in the traced shape: calHandle is 0, the channel names are 1, and
  // the enumeration follows at 2.
  EXPECT_EQ(pair(traced.at("VyrSetup7935Cal").params[2]), "1685,3");
  EXPECT_EQ(pair(traced.at("VyrSetup8599AOCal").params[2]), "4360,10134");
  EXPECT_EQ(pair(traced.at("VyrSetup7911Cal").params[2]), "6286,10083");
  // This export takes no channel names, so the terminal configuration moves up to index 1.
  EXPECT_EQ(pair(traced.at("VyrGetKLB7911AdjustmentPoints").params[1]), "6286,10083");
  // The coupling is traced last, at index 3, although the entry point receives it directly after
  // the handle.
  EXPECT_EQ(pair(traced.at("VyrAdjustKLBAICalWithGainAndCoupling").params[3]), "100,10045");
  // Values as the framework receives them: the forwarded inputsShorted, all
  // five voltages, the untraced auxiliaries, trimmed names.
  EXPECT_EQ(entries.at("VyrAdjustKLBAICal")["inputsShorted"], "2");
  // Clearing the log makes the next call the first one logged, so at(0) below cannot pick up an
  // earlier case.
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrAdjustKLBAICal(h, 1.0, errorOut), 0);
  const qzvyxTesting::tCall forwarded = qzvyxTesting::callsTo("adjustKLBAICal").at(0);
  EXPECT_EQ(forwarded["calHandle"] + "," + forwarded["inputsShorted"] + "," + forwarded["referenceVoltage"],
            std::to_string(h) + ",0,1")
      << "the plain form forwards with inputsShorted 0";
  // The trace holds the caller's single byte unchanged: 2 stays 2 and is not reduced to 1.
  EXPECT_EQ(traced.at("VyrAdjustKLBAICal").params[1].bytes, std::string(1, '\2'));
  const qzvyxTesting::tCall& ao = entries.at("VyrAdjustKLBAOCal");
  EXPECT_EQ(ao["requestedLowVoltage"] + "," + ao["actualLowVoltage"] + "," + ao["requestedHighVoltage"] + "," +
                ao["actualHighVoltage"] + "," + ao["gainSetting"],
            "-1,-1.01,1,1.02,1")
      << "all five values, the untraced one too";
  EXPECT_EQ(entries.at("VyrAdjust850xAICal")["auxiliaryValue"], "2.5");
  EXPECT_EQ(entries.at("VyrAdjust850xAICal")["auxiliaryCode"], "7");
  EXPECT_EQ(entries.at("VyrConnectAccessoryChannels")["physicalChannelNames"], "Dev2/ai0");
  EXPECT_EQ(entries.at("VyrConnectAccessoryChannels")["connection"], "Reference");
  EXPECT_EQ(entries.at("VyrGetAccessoryConnections")["device"], "Dev2");
  EXPECT_EQ(expected, 10000.0);
  EXPECT_EQ(complete, 1) << "the measured frequency was the expected one";

  // Keyed by entry point rather than by traced name, which keeps the plain and Ex forms apart.
  std::map<std::string, qzpeekrTesting::tCall> taskTraces;
  for (const tTaskCase& c : taskCases) {
    SCOPED_TRACE(c.entry);
    // Both records are emptied before every call, so the trace looked up and the single logged
    // call expected below belong to this case.
    tool->clear();
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(c.call(), c.code) << oxkrtTest::text(errorOut);
    const auto call = single(c.traced);
    EXPECT_EQ(shape(call.params), c.params);
    EXPECT_EQ(call.params[0].bytes, "steps");
    EXPECT_EQ(shape(call.results), "extendedErrorInfoForPeekr:79,:23");
    // The error text is traced in both outcomes, but it is empty on success and filled when the
    // expected code is negative.
    EXPECT_EQ(call.results[0].size != 0, c.code < 0);
    if (c.code < 0) {
      EXPECT_NE(oxkrtTest::text(errorOut).find("steps"), std::string::npos) << "the text names the task";
    }
    const auto logged = qzvyxTesting::callsTo(c.entry);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].names(), c.arguments);
    // The flag is looked for just where the argument list has it and the case succeeds. The first
    // case has no such argument, and the refused one passes 0 instead of 2.
    if (std::string(c.arguments).find("skip") != std::string::npos && c.code == 0) {
      EXPECT_EQ(logged[0]["skipUnsupportedChannels"], "2");
    }
    // Takes the number after the last colon, so "taskName:79,channels:79" gives "79" and a list
    // ending in "skipUnsupportedChannels:21" gives "21". A list that ends in text has no fixed
    // size to check; in the others the last parameter is the skip flag, which takes four bytes
    // under either of its numbers.
    const std::string last = std::string(c.params).substr(std::string(c.params).rfind(':') + 1);
    if (last != "79") {
      EXPECT_EQ(call.params.back().size, 4);
    }
    // emplace keeps the first trace for a key. Both offset nulling cases use
    // performBridgeOffsetNullingCalibration, and the one kept is the first, with the channel text
    // "  steps/x\n"; insert_or_assign would put the second there and break the length check below.
    taskTraces.emplace(c.entry, call);
  }
  // The labels: a value without one is the empty text, a source without one "Default".
  EXPECT_EQ(taskTraces.at("performStrainShuntCalibration").params[3].bytes, "ShuntElementLocationR4");
  const auto& ex = taskTraces.at("performStrainShuntCalibrationEx");
  EXPECT_EQ(ex.params[3].size, 0) << "12468 has no label";
  EXPECT_EQ(ex.params[4].size, 0) << "selection 5 has no label";
  EXPECT_EQ(ex.params[5].bytes, "Default");
  // The three enumerations passed as 10230, 12515 and 10200 are traced by label, at indexes 3 to
  // 5.
  const auto& bridgeEx = taskTraces.at("performBridgeShuntCalibrationEx");
  EXPECT_EQ(bridgeEx.params[3].bytes, "ShuntElementLocationNone");
  EXPECT_EQ(bridgeEx.params[4].bytes, "ShuntCalibrationSelectAandB");
  EXPECT_EQ(bridgeEx.params[5].bytes, "ShuntCalibrationSourceBuiltIn");
  // The entry point gets the number although the trace shows a label. The log still holds this
  // call because no case ran after it and cleared the log.
  EXPECT_EQ(qzvyxTesting::callsTo("performBridgeShuntCalibrationEx").at(0)["shuntSourcer"], "10200");
  // Two spaces, seven characters of name and a line feed make 10, so the trace shows the text
  // before any trimming.
  EXPECT_EQ(taskTraces.at("performBridgeOffsetNullingCalibration").params[1].size, 10) << "the caller's whole text";
  VyrCloseExtCal(h, 1, errorOut);
  disposeArray(connections);
}

// "taskName" is traced only when the task has a name (not for an unnamed
// task nor for one that is gone), then "channels" is descriptor 0; a null
// task is traced as "_invalidTask"; a task without a lock fails with the
// lock's error, whose text the trace shows too.
TEST_F(TracedSteps, TheTaskNameIsLeftOutForAnUnnamedTaskAndNamedForANullOne) {
  tTask* unnamed = qzvyxTesting::createTask(u"");
  tool->clear();
  EXPECT_EQ(VyrPerformBridgeShuntCalibration(unnamed, str(" "), 1e5, 12465, 350, 1, errorOut), 0)
      << oxkrtTest::text(errorOut);
  auto call = single("VyrPerformBridgeShuntCalibration");
  EXPECT_EQ(shape(call.params),
            "channels:79,shuntResistorValue:19,shuntElementLocation:79,nominalBridgeResistance:19,"
            "skipUnsupportedChannels:1");
  // Leaving out the name leaves no gap: the numbering starts at 0 with the channels, and five
  // parameters are counted where a named task has six.
  EXPECT_EQ(call.params[0].index, 0);
  EXPECT_EQ(call.paramsEnded, 5);
  // A task that is gone has no name either; its lock is not found.
  tTask* gone = qzvyxTesting::createTask(u"gone");
  qzvyxTesting::destroyTask(gone);
  tool->clear();
  EXPECT_EQ(VyrPerformBridgeOffsetNullingCalibration(gone, str(""), errorOut), kErrorInvalidTask);
  call = single("VyrPerformBridgeOffsetNullingCalibration");
  EXPECT_EQ(shape(call.params), "channels:79");
  EXPECT_NE(call.results[0].bytes.find(std::to_string(kErrorInvalidTask)), std::string::npos);
  qzvyxTesting::destroyTask(unnamed);

  tool->clear();
  // The check at the end wants no logged call at all, so the log must be empty before the null
  // task is tried.
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrexPerformThermocoupleLeadOffsetNullingCalibration(nullptr, str(""), 0, errorOut), kErrorInvalidTask);
  call = single("VyrexPerformThermocoupleLeadOffsetNullingCalibration");
  EXPECT_EQ(shape(call.params), "taskName:79,channels:79,skipUnsupportedChannels:21");
  EXPECT_EQ(call.params[0].bytes, "_invalidTask");
  EXPECT_EQ(call.paramsEnded, 3);
  EXPECT_EQ(shape(call.results), "extendedErrorInfoForPeekr:79,:23");
  EXPECT_NE(call.results[0].bytes.find(std::to_string(kErrorInvalidTask)), std::string::npos) << call.results[0].bytes;
  EXPECT_NE(oxkrtTest::text(errorOut).find(std::to_string(kErrorInvalidTask)), std::string::npos);
  EXPECT_TRUE(qzvyxTesting::callsTo("performThermocoupleLeadOffsetNullingCalibration").empty())
      << "no call without the lock";
}

// A host array of doubles.
UHandle reals(const std::vector<double>& values) {
  // The block is an eight-byte header followed by the doubles, so ten values take 88 bytes. The
  // header holds the count and a zero word, which puts the first double at offset 8. The caller
  // owns the handle and has to dispose it.
  UHandle h = DSNewHandle(int32_t(8 + 8 * values.size()));
  const int32_t sizes[2] = {int32_t(values.size()), 0};
  std::memcpy(*h, sizes, 8);
  std::memcpy(*h + 8, values.data(), 8 * values.size());
  return h;
}

// Covers the edges the tables leave out: null outputs, failed calls, data longer than the trace
// takes, and an optional input array that is missing.
TEST_F(TracedSteps, OutputsArraysAndNullsAreTracedAsTheyStand) {
  const uint32_t h = open("Dev2");
  // calComplete null: the call is made, two results.
  tool->clear();
  ASSERT_EQ(VyrAdjustKLBAOTimebaseCal(h, 9000.0, nullptr, errorOut), 0);
  EXPECT_EQ(shape(single("VyrAdjustKLBAOTimebaseCal").results), "extendedErrorInfoForPeekr:79,:23");
  uint8_t complete = 7;
  ASSERT_EQ(VyrAdjustKLBAOTimebaseCal(h, 9000.0, &complete, errorOut), 0);
  EXPECT_EQ(complete, 0) << "10 % off is not within the tolerance";
  // Any value the framework gives that is not 0 is complete.
  qzvyxTesting::scriptCalCompleteAnswer(256);
  // The low byte of 256 is zero, so simply narrowing the answer to the caller's uint8_t would
  // report 0. The expected 1 shows that it is compared with zero first.
  ASSERT_EQ(VyrAdjustKLBAOTimebaseCal(h, 9000.0, &complete, errorOut), 0);
  EXPECT_EQ(complete, 1);
  // A failed timebase setup: the caller gets the text, the trace none.
  tool->clear();
  // With a null output there is nothing to trace for the frequency, and this export adds no error
  // text to its results, so the nameless one stands alone.
  EXPECT_EQ(VyrSetupKLBAOTimebaseCal(h, nullptr, errorOut), kErrorNullOutput);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(shape(single("VyrSetupKLBAOTimebaseCal").results), ":23");
  double frequency = -1;
  tool->clear();
  // Flipping the lowest bit gives a handle other than the open one. The pointer is valid this
  // time, so the frequency is traced even though the call fails, and the caller's -1 is left
  // untouched.
  EXPECT_EQ(VyrSetupKLBAOTimebaseCal(h ^ 1u, &frequency, errorOut), kErrorCalibrationSessionNotFound);
  EXPECT_EQ(shape(single("VyrSetupKLBAOTimebaseCal").results), "*expectedFrequency:19,:23");
  EXPECT_EQ(frequency, -1);
  // Twelve points: all in the array, eight traced.
  qzvyxTesting::setCalibrationPointCount(12);
  UHandle points = array();
  tool->clear();
  ASSERT_EQ(VyrGet7911AdjustmentPoints(h, 10083, 1.0, points, errorOut), 0);
  EXPECT_EQ(dim(points, 0), 12);
  auto call = single("VyrGetKLB7911AdjustmentPoints");
  // The length is given because the text contains zero bytes, at which a plain C string would end.
  // The four bytes are 12 with the lowest byte first.
  EXPECT_EQ(call.results[0].bytes, std::string("\x0c\0\0\0", 4));
  // Eight doubles of eight bytes make 64. The size descriptor still tells the full count, so a
  // reader of the trace can see that the data was cut.
  EXPECT_EQ(call.results[1].size, 64);
  // The reference values of a 8585: none (no array), and ten.
  tool->clear();
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrAdjust8585AICal(h, str("Dev2/ai1"), nullptr, errorOut), 0);
  // Without an array neither its size nor its data is traced, which leaves the handle and the
  // channel names.
  EXPECT_EQ(single("VyrAdjust8585AICal").paramsEnded, 2);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPILumarin8585CalAdjust").at(0)["referenceValues"], "[]");
  UHandle ten = reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  tool->clear();
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrAdjust8585AICal(h, str("Dev2/ai1"), ten, errorOut), 0);
  call = single("VyrAdjust8585AICal");
  EXPECT_EQ(shape(call.params), "calHandle:1,physicalChannelNames:79,referenceValues.size:3,referenceValues:20");
  EXPECT_EQ(call.params[2].bytes, std::string("\x0a\0\0\0", 4));
  // The same limit of eight values applies to input arrays: the trace stops at 64 bytes, while the
  // entry point receives all ten.
  EXPECT_EQ(call.params[3].size, 64);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPILumarin8585CalAdjust").at(0)["referenceValues"],
            "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]");
  DSDisposeHandle(ten);
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

TEST_F(TracedSteps, PossibleConnectionsReplaceTheArrayWhole) {
  LStrArrayHandle connections = nullptr;
  tool->clear();
  // Dev1's configuration gives its inputs no accessory connection.
  ASSERT_EQ(VyrGetAccessoryConnections(str("Dev1"), str("Dev1/ai0"), &connections, errorOut), 0);
  auto call = single("VyrGetAccessoryConnections");
  EXPECT_EQ(shape(call.results), "possibleConnections.size:3,extendedErrorInfoForPeekr:79,:23");
  // The size, the error text and the nameless result make three; an empty array adds no element
  // descriptors. The caller still gets a real array with no elements rather than a null handle.
  EXPECT_EQ(call.returnsEnded, 3);
  ASSERT_NE(connections, nullptr);
  EXPECT_EQ((**connections).dimSize, 0);
  qzvyxTesting::scriptAccessoryConnections({u"A", u"B", u"C", u"D", u"E", u"F", u"G"});
  tool->clear();
  ASSERT_EQ(VyrGetAccessoryConnections(str("Dev2"), str("Dev2/ai0"), &connections, errorOut), 0);
  call = single("VyrGetAccessoryConnections");
  // One size, five elements, the error text and the nameless result make eight. Seven connections
  // were scripted, so the trace stops after the fifth, while the caller's array holds all of them.
  EXPECT_EQ(call.returnsEnded, 8);
  // The size takes index 0, so element 4 is found at index 5.
  EXPECT_EQ(call.results[5].name, "possibleConnections[4]");
  EXPECT_EQ(call.results[5].bytes, "E");
  ASSERT_EQ((**connections).dimSize, 7);
  EXPECT_EQ(oxkrtTest::text((**connections).elements[6]), "G");
  // A failure leaves the caller's array; a null pointer is refused.
  tool->clear();
  EXPECT_EQ(VyrGetAccessoryConnections(str("NoSuchDevice"), str(""), &connections, errorOut), kErrorDeviceNotFound);
  EXPECT_EQ((**connections).dimSize, 7);
  // The failed call still traces an array size, and it is the 7 of the array the caller already
  // had.
  EXPECT_EQ(single("VyrGetAccessoryConnections").results[0].bytes, std::string("\x07\0\0\0", 4));
  EXPECT_EQ(VyrGetAccessoryConnections(str("Dev2"), str("Dev2/ai0"), nullptr, errorOut), kErrorNullOutput);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  // Running out of host memory while the new array is made leaves the old one.
  LStrHandle device = str("Dev2"), channels = str("Dev2/ai0");
  oxkrtTesting::failAllocation(2);  // the first string of the new array
  EXPECT_EQ(VyrGetAccessoryConnections(device, channels, &connections, errorOut), kErrorOutOfMemory);
  // Turned off again before the next strings are made, so that the remaining calls can allocate.
  oxkrtTesting::failAllocation(0);
  ASSERT_EQ((**connections).dimSize, 7);
  EXPECT_EQ(oxkrtTest::text((**connections).elements[0]), "A");
  // The device exists but the channel belongs to another one, and the error text must name that
  // channel.
  EXPECT_EQ(VyrGetAccessoryConnections(str("Dev2"), str("Dev9/ai0"), &connections, errorOut),
            kErrorCalibrationChannelNotOfDevice);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev9/ai0"), std::string::npos);
  disposeArray(connections);
}

}  // namespace
}  // namespace readTest
