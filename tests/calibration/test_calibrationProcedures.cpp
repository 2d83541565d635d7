// The calibration steps of the chassis modules, the calibration procedures
// and the devices calibrated through a function the caller names, with the
// tracing tool present: each export's trace (names, types, counts, labels,
// the error-text variant) and the entry point it calls with its arguments in
// order; and a host program's calibration of a drifted device through them,
// its temperature kept in the store.
#include <functional>

#include "thisProgram.h"
#include "tracedCalibrationSupport.h"

namespace readTest {
namespace {

using tracingTests::shape;

using TracedProcedures = tTracedCalibration;

// Handed to the steps that take a function number wherever a test is about something else. The
// trace labels this number CalFunction8791, as the label test below shows.
constexpr uint32_t kFunction = 16046;  // an analog input's gain, +-10 V

// Table-driven: each row holds an export's name, a closure that calls it, the expected shape of
// its traced parameters and results, the entry point it must reach and the argument names logged
// there in order. A shape is a list of name:typeCode pairs, so a renamed, retyped or reordered
// value fails its row.
TEST_F(TracedProcedures, EveryStepTracesAndCallsItsEntryPoint) {
  // All rows run in this one session, so the order of the table is also the order of the calls on
  // it. Setups stand before the adjustments of the same module.
  const uint32_t h = open();
  UHandle points = array();
  // Only the row of VyrOstrelAdjustWithErrReport writes to these. They live outside the table
  // because its closure captures their addresses and runs later, in the loop.
  double first = 0.0, gainError = 0.0, offsetError = 0.0;
  using tCase = tTracedCase;
  // The error text is traced in one of three ways. This one shows the text the call itself
  // produced, under its own name. kCallers shows what the caller's handle held before the call,
  // and kNone shows no text, though the handle still receives it on failure. The unnamed entry of
  // type 23 comes last in each list.
  const char* kFresh = "extendedErrorInfoForPeekr:79,:23";
  const char* kCallers = "extendedErrorInfo:79,:23";
  const char* kNone = ":23";
  // A step that returns points traces the element count and the data ahead of any text. The data's
  // type code tells the element type: 20 for doubles here, 4 in the rows that return int32 points.
  const char* kPointsFresh = "data.size:3,data:20,extendedErrorInfoForPeekr:79,:23";
  const char* kPointsCallers = "data.size:3,data:20,extendedErrorInfo:79,:23";
  const char* kGainSetup = "calHandle:1,physicalChannelNames:79,gain:19";
  const char* kFixedSetup = "calHandle:1,physicalChannelNames:79";
  const char* kGainAdjust = "calHandle:1,refInputValue:19,outputValue:19";
  // calFunction is in the log although the callers of these steps pass none: the export adds its
  // module's own number. The same holds for gain in the setups without a gain argument, which is
  // why fixedSetup expects this list too while its traced parameters lack the gain.
  const char* kSetupLog = "calHandle,physicalChannelNames,gain,calFunction";
  const char* kAdjustLog = "calHandle,refInputValue,outputValue,calFunction";
  const char* kAi = "Dev1/ai0";
  // Builds the row of a setup that takes a gain.
  auto gainSetup = [&](const char* traced, int32_t (*f)(uint32_t, LStrHandle, double, LStrHandle)) {
    // The closure outlives this lambda's parameters, so it copies traced, f, h and kAi instead of
    // referring to them. It captures this to reach str and errorOut, and makes the channel string
    // anew when it runs.
    return tCase{traced, [=, this] { return f(h, str(kAi), 2.0, errorOut); }, kGainSetup, kFresh,
                 "brovAIChanGainCalSetup", kSetupLog};
  };
  auto fixedSetup = [&](const char* traced, int32_t (*f)(uint32_t, LStrHandle, LStrHandle)) {
    return tCase{traced, [=, this] { return f(h, str(kAi), errorOut); }, kFixedSetup, kFresh,
                 "brovAIChanGainCalSetup", kSetupLog};
  };
  auto gainAdjust = [&](const char* traced, int32_t (*f)(uint32_t, double, double, LStrHandle)) {
    return tCase{traced, [=, this] { return f(h, 1.0, 1.0, errorOut); }, kGainAdjust, kFresh,
                 "brovAIChanGainCalAdjust", kAdjustLog};
  };
  // The traced order and the order of the entry point's arguments are separate expectations and do
  // differ. Vyr8791Setup traces rangeMin before rangeMax but passes rangeMax first, and the
  // terminal configuration is traced after the value but passed before it. VyrCALPRCalUpdateI32 is
  // the row that traces both texts, the fresh one first. Closures written in place capture by
  // reference, which holds because they run inside this test.
  const tCase cases[] = {
      gainAdjust("VyrBROV8454CalAdjust", VyrBROV8454CalAdjust),
      fixedSetup("VyrBROV8481CalSetup", VyrBROV8481CalSetup),
      gainAdjust("VyrBROV8481CalAdjust", VyrBROV8481CalAdjust),
      fixedSetup("VyrBROV8442CalSetup", VyrBROV8442CalSetup),
      gainAdjust("VyrBROV8442CalAdjust", VyrBROV8442CalAdjust),
      gainSetup("VyrBROV8499CalSetup", VyrBROV8499CalSetup),
      gainAdjust("VyrBROV8499CalAdjust", VyrBROV8499CalAdjust),
      gainSetup("VyrBROV8401CalSetup", VyrBROV8401CalSetup),
      gainAdjust("VyrBROV8401CalAdjust", VyrBROV8401CalAdjust),
      gainSetup("VyrBROV7894CalSetup", VyrBROV7894CalSetup),
      gainAdjust("VyrBROV7894CalAdjust", VyrBROV7894CalAdjust),
      fixedSetup("VyrBROV7898CalSetup", VyrBROV7898CalSetup),
      gainAdjust("VyrBROV7898CalAdjust", VyrBROV7898CalAdjust),
      gainSetup("VyrBROV7850CalSetup", VyrBROV7850CalSetup),
      gainAdjust("VyrBROV7850CalAdjust", VyrBROV7850CalAdjust),
      gainSetup("VyrBROV7844CalSetup", VyrBROV7844CalSetup),
      gainAdjust("VyrBROV7844CalAdjust", VyrBROV7844CalAdjust),
      {"VyrBROV7844CurrentExcitCalAdjust", [&] { return VyrBROV7844CurrentExcitCalAdjust(h, str(kAi), 0.001, errorOut); },
       "calHandle:1,physicalChannelNames:79,measuredCurrent:19", kFresh, "brovAIChanCurrentExcitCalAdjust",
       "calHandle,physicalChannelNames,measuredCurrent,calFunction"},
      {"VyrBROV8492CalSetup", [&] { return VyrBROV8492CalSetup(h, str("Dev1/ao0"), 7, 2048, errorOut); },
       "calHandle:1,physicalChannelNames:79,range:103,dacValue:1", kFresh, "brovAOChanRangeCalSetup",
       "calHandle,physicalChannelNames,range,dacValue,calFunction"},
      {"VyrBROV8492CalAdjust", [&] { return VyrBROV8492CalAdjust(h, 1.0, errorOut); },
       "calHandle:1,measuredOutput:19", kFresh, "brovAOChanRangeCalAdjust", "calHandle,measuredOutput,calFunction"},
      gainSetup("VyrBROV8427CalSetup", VyrBROV8427CalSetup),
      gainAdjust("VyrBROV8427CalAdjust", VyrBROV8427CalAdjust),
      gainSetup("VyrBROV8431CalSetup", VyrBROV8431CalSetup),
      gainAdjust("VyrBROV8431CalAdjust", VyrBROV8431CalAdjust),
      gainSetup("VyrBROV8421CalSetup", VyrBROV8421CalSetup),
      gainAdjust("VyrBROV8421CalAdjust", VyrBROV8421CalAdjust),
      gainSetup("VyrBROV780xCalSetup", VyrBROV780xCalSetup),
      gainAdjust("VyrBROV780xCalAdjust", VyrBROV780xCalAdjust),
      {"VyrBROV7827CalSetup", [&] { return VyrBROV7827CalSetup(h, str(kAi), 2.5, 1000.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,excitationVoltage:19,excitationFreq:19", kFresh,
       "brovAIChanExcitVoltageFreqCalSetup", "calHandle,physicalChannelNames,excitationVoltage,excitationFreq,calFunction"},
      {"VyrBROV7827CalAdjust", [&] { return VyrBROV7827CalAdjust(h, 1.0, 1.0, str(" src "), errorOut); },
       "calHandle:1,refInputValue:19,outputValue:19,inputCalSrc:79", kFresh, "brovAIChanExcitVoltageFreqCalAdjust",
       "calHandle,refInputValue,outputValue,inputCalSrc,calFunction"},
      {"VyrBROV8491CalSetup", [&] { return VyrBROV8491CalSetup(h, str(kAi), 100.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,highFreqLimit:19", kFresh, "brovAIChanFreqCalSetup",
       "calHandle,physicalChannelNames,highFreqLimit,calFunction"},
      {"VyrBROV8491CalAdjust", [&] { return VyrBROV8491CalAdjust(h, 1.0, 1.0, errorOut); },
       "calHandle:1,refInputValue:19,measuredOutput:19", kFresh, "brovAIChanFreqCalAdjust",
       "calHandle,refInputValue,measuredOutput,calFunction"},
      {"VyrCALPRPhysicalChannelOnlySetup", [&] { return VyrCALPRPhysicalChannelOnlySetup(h, str(kAi), errorOut); },
       "calHandle:1,physicalChannelNames:79", kFresh, "calprPhysicalChannelOnlySetup", "calHandle,physicalChannelNames"},
      {"VyrCALPRSetup", [&] { return VyrCALPRSetup(h, str(kAi), 14830, errorOut); },
       "calHandle:1,physicalChannelNames:79,calMode:79", kFresh, "calprSetup", "calHandle,physicalChannelNames,calMode"},
      {"VyrCALPRSetup1_10", [&] { return VyrCALPRSetup1_10(h, str(kAi), 14830, 14826, errorOut); },
       "calHandle:1,physicalChannelNames:79,calMode:79,calSubMode:79", kFresh, "calprSetup",
       "calHandle,physicalChannelNames,calMode,calSubMode"},
      {"VyrCALPRCalAdjust", [&] { return VyrCALPRCalAdjust(h, errorOut); }, "calHandle:1", kFresh, "calprCalAdjust",
       "calHandle"},
      {"VyrCALPRCalAdjustUsingValue", [&] { return VyrCALPRCalAdjustUsingValue(h, 5.0, errorOut); },
       "calHandle:1,value:19", kFresh, "calprCalAdjustUsingValue", "calHandle,value"},
      {"VyrCALPRCalGetAdjustmentPointsF64", [&] { return VyrCALPRCalGetAdjustmentPointsF64(h, points, errorOut); },
       "calHandle:1", kPointsFresh, "calprGetAdjustmentPointsf64", "calHandle"},
      {"VyrCALPRCalGetAdjustmentPointsI32", [&] { return VyrCALPRCalGetAdjustmentPointsI32(h, points, errorOut); },
       "calHandle:1", "data.size:3,data:4,extendedErrorInfoForPeekr:79,:23", "calprGetAdjustmentPointsI32", "calHandle"},
      {"VyrCALPRCalUpdateI32", [&] { return VyrCALPRCalUpdateI32(h, 9, errorOut); }, "calHandle:1,value:3",
       "extendedErrorInfoForPeekr:79,extendedErrorInfo:79,:23", "calprUpdateI32", "calHandle,value"},
      {"VyrDorvaneGetAdjustmentPointsF64", [&] { return VyrDorvaneGetAdjustmentPointsF64(h, kFunction, points, errorOut); },
       "calHandle:1,calFunction:79", kPointsCallers, "MAPIDorvaneGetAdjustmentPointsF64", "calHandle,calFunction"},
      {"VyrDorvaneAdjustPhysicalChannels",
       [&] { return VyrDorvaneAdjustPhysicalChannels(h, kFunction, str(kAi), 1.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:19", kNone, "MAPIDorvaneAdjustPhysicalChannels",
       "calHandle,calFunction,physicalChannelNames,value"},
      {"VyrDorvaneAdjustPhysicalChannelsWithTerminalConfig",
       [&] { return VyrDorvaneAdjustPhysicalChannelsWithTerminalConfig(h, kFunction, str(kAi), 7, 2.5, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:19,terminal configuration:103", kNone,
       "MAPIDorvaneAdjustPhysicalChannelsWithTerminalConfig",
       "calHandle,calFunction,physicalChannelNames,terminalConfiguration,value"},
      {"VyrDorvaneGetAdjustmentPointsF64WithRange",
       [&] { return VyrDorvaneGetAdjustmentPointsF64WithRange(h, kFunction, 5.0, -5.0, points, errorOut); },
       "calHandle:1,calFunction:79,rangeMax:19,rangeMin:19", kPointsCallers,
       "MAPIDorvaneGetAdjustmentPointsF64WithRange", "calHandle,calFunction,rangeMax,rangeMin"},
      {"VyrDorvaneAdjustPhysicalChannelsWithRange",
       [&] { return VyrDorvaneAdjustPhysicalChannelsWithRange(h, kFunction, str(kAi), 5.0, -5.0, 1.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,rangeMax:19,rangeMin:19,value:19", kCallers,
       "MAPIDorvaneAdjustPhysicalChannelsWithRange", "calHandle,calFunction,physicalChannelNames,rangeMax,rangeMin,value"},
      {"VyrDorvaneOffsetAdjustPhysicalChannelsWithRange",
       [&] { return VyrDorvaneOffsetAdjustPhysicalChannelsWithRange(h, kFunction, str(kAi), 5.0, -5.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,rangeMax:19,rangeMin:19", kCallers,
       "MAPIDorvaneOffsetAdjustPhysicalChannelsWithRange", "calHandle,calFunction,physicalChannelNames,rangeMax,rangeMin"},
      {"VyrDorvaneGetAdjustmentPointsF64WithPhysicalChannels",
       [&] { return VyrDorvaneGetAdjustmentPointsF64WithPhysicalChannels(h, kFunction, str(kAi), points, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79", kPointsCallers,
       "MAPIDorvaneGetAdjustmentPointsF64WithPhysicalChannels", "calHandle,calFunction,physicalChannelNames"},
      {"VyrDorvaneOffsetAdjustPhysicalChannels",
       [&] { return VyrDorvaneOffsetAdjustPhysicalChannels(h, kFunction, str(kAi), errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79", kCallers, "MAPIDorvaneOffsetAdjustPhysicalChannels",
       "calHandle,calFunction,physicalChannelNames"},
      {"VyrDorvaneAdjustPhysicalChannelsWithWaveform",
       [&] { return VyrDorvaneAdjustPhysicalChannelsWithWaveform(h, kFunction, str(kAi), 50.0, 2.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,frequency:19,amplitude:19", kCallers,
       "MAPIDorvaneAdjustPhysicalChannelsWithWaveform", "calHandle,calFunction,physicalChannelNames,frequency,amplitude"},
      {"VyrDorvaneGetAdjustmentPointsI32", [&] { return VyrDorvaneGetAdjustmentPointsI32(h, kFunction, points, errorOut); },
       "calHandle:1,calFunction:79", "data.size:3,data:4,extendedErrorInfo:79,:23", "MAPIDorvaneGetAdjustmentPointsI32",
       "calHandle,calFunction"},
      {"VyrDorvaneWriteSetupCodeToPhysicalChannels",
       [&] { return VyrDorvaneWriteSetupCodeToPhysicalChannels(h, kFunction, str(kAi), 12, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:3", kNone,
       "MAPIDorvaneWriteSetupCodeToPhysicalChannels", "calHandle,calFunction,physicalChannelNames,value"},
      {"VyrDorvaneCalSetupF64", [&] { return VyrDorvaneCalSetupF64(h, kFunction, str(kAi), 1.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:19", kNone, "MAPIDorvaneCalSetupF64",
       "calHandle,calFunction,physicalChannelNames,value"},
      {"VyrDorvaneGetAdjustmentPointsF64WithCoupling",
       [&] { return VyrDorvaneGetAdjustmentPointsF64WithCoupling(h, kFunction, 10050, points, errorOut); },
       "calHandle:1,calFunction:79,couplingStr:79", "data.size:3,data:20,:23",
       "MAPIDorvaneGetAdjustmentPointsF64WithCoupling", "calHandle,calFunction,coupling"},
      {"VyrDorvaneAdjustPhysicalChannelsF64WithCoupling",
       [&] { return VyrDorvaneAdjustPhysicalChannelsF64WithCoupling(h, kFunction, str(kAi), 10050, 1.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,couplingStr:79,value:19", kCallers,
       "MAPIDorvaneAdjustPhysicalChannelsF64WithCoupling", "calHandle,calFunction,physicalChannelNames,coupling,value"},
      {"Vyr8791Setup", [&] { return Vyr8791Setup(h, str(kAi), 10.0, -10.0, 3, errorOut); },
       "calHandle:1,physicalChannelNames:79,rangeMin:19,rangeMax:19,measType:103", kFresh, "MAPI8791Setup",
       "calHandle,physicalChannelNames,rangeMax,rangeMin,measType"},
      {"Vyr8794Setup", [&] { return Vyr8794Setup(h, str(kAi), 10.0, -10.0, 3, 5, errorOut); },
       "calHandle:1,physicalChannelNames:79,rangeMin:19,rangeMax:19,measType:103,bridgeConfig:103", kFresh,
       "MAPI8794Setup", "calHandle,physicalChannelNames,rangeMax,rangeMin,measType,bridgeConfig"},
      {"VyrDorvaneSetCalTemp", [&] { return VyrDorvaneSetCalTemp(h, 23.5, errorOut); }, "calHandle:1,value:19",
       kCallers, "MAPIDorvaneSetCalTemp", "calHandle,value"},
      {"VyrOstrelSetCalTemp", [&] { return VyrOstrelSetCalTemp(h, 23.5, errorOut); }, "calHandle:1,value:19", kCallers,
       "MAPIOstrelSetCalTemp", "calHandle,value"},
      {"VyrOstrelCalRangeSetup", [&] { return VyrOstrelCalRangeSetup(h, 15920, 10.0, -10.0, errorOut); },
       "calHandle:1,calFunction:79,rangeMax:19,rangeMin:19", kFresh, "MAPIOstrelCalRangeSetup",
       "calHandle,calFunction,rangeMax,rangeMin"},
      {"VyrOstrelCalBridgeSetup", [&] { return VyrOstrelCalBridgeSetup(h, kFunction, str(kAi), 5, 2.5, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,bridgeConfig:103,excitationValue:19", kFresh,
       "MAPIOstrelCalBridgeSetup", "calHandle,calFunction,physicalChannelNames,bridgeConfig,excitationValue"},
      {"VyrOstrelGetAdjustmentPointsF64", [&] { return VyrOstrelGetAdjustmentPointsF64(h, kFunction, points, errorOut); },
       "calHandle:1,calFunction:79", kPointsCallers, "MAPIOstrelGetAdjustmentPointsF64", "calHandle,calFunction"},
      {"VyrOstrelAdjustPhysicalChannels",
       [&] { return VyrOstrelAdjustPhysicalChannels(h, kFunction, str(kAi), 1.0, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:19", kNone, "MAPIOstrelAdjustPhysicalChannels",
       "calHandle,calFunction,physicalChannelNames,value"},
      {"VyrOstrelAdjustWithErrReport",
       [&] { return VyrOstrelAdjustWithErrReport(h, kFunction, 1.0, &first, &gainError, &offsetError, errorOut); },
       "calHandle:1,calFunction:79,value:19,*asFoundGainError:19,*asFoundOffsetError:19", kNone,
       "MAPIOstrelAdjustWithErrorReporting", "calHandle,calFunction,value"},
      {"VyrKLBSetCalTemp", [&] { return VyrKLBSetCalTemp(h, 23.5, errorOut); }, "calHandle:1,value:19", kCallers,
       "MAPIKLBSetCalTemp", "calHandle,value"},
      {"VyrGrundelGetAdjustmentPointsF64WithCalType",
       [&] { return VyrGrundelGetAdjustmentPointsF64WithCalType(h, kFunction, 15101, points, errorOut); },
       "calHandle:1,calFunction:79,powerCalibrationType:79", kPointsCallers,
       "MAPIGrundelGetAdjustmentPointsF64WithCalType", "calHandle,calFunction,powerCalibrationType"},
      {"VyrGrundelCalSetupF64WithCalType",
       [&] { return VyrGrundelCalSetupF64WithCalType(h, kFunction, str(kAi), 1.0, 15101, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:19,powerCalibrationType:79", kNone,
       "MAPIGrundelCalSetupF64WithCalType", "calHandle,calFunction,physicalChannelNames,value,powerCalibrationType"},
      {"VyrGrundelAdjustPhysicalChannelsWithCalType",
       [&] { return VyrGrundelAdjustPhysicalChannelsWithCalType(h, kFunction, str(kAi), 1.0, 15101, errorOut); },
       "calHandle:1,calFunction:79,physicalChannelNames:79,value:19,powerCalibrationType:79", kNone,
       "MAPIGrundelAdjustPhysicalChannelsWithCalType",
       "calHandle,calFunction,physicalChannelNames,value,powerCalibrationType"},
  };
  // Change this number together with the table; it catches a row lost in an edit.
  // VyrBROV8454CalSetup has no row, its gain, trimmed name and return value are checked in the
  // test of the chassis modules.
  EXPECT_EQ(std::size(cases), 67u);
  for (const tCase& c : cases) {
    // Puts the export's name into a failure message, since the checks themselves sit in a shared
    // helper.
    SCOPED_TRACE(c.traced);
    qzpeekrTesting::tCall call;
    qzvyxTesting::tCall logged;
    // A fatal assertion in the helper returns only from the helper. The wrapper ends the test as
    // well, so later rows don't run on a session in an unknown state.
    ASSERT_NO_FATAL_FAILURE(checkTracedCase(c, call, logged));
  }
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

// The label of a value as one export traces it, and the number the framework got.
struct tLabelCase {
  // Unsigned, as most of these exports take it; the coupling is an int32_t and is cast at its
  // call.
  uint32_t value;
  // An empty label is a value the trace has no name for. It is traced as zero bytes, and the
  // number still reaches the framework.
  const char* label;
};

// Each table mixes values that have a label with values that have none, often close neighbours, so
// a lookup that is off by one or treats the labels as one unbroken range shows up. The trace must
// carry the label and the framework the number.
TEST_F(TracedProcedures, LabelsAreTracedAndTheNumbersPassed) {
  const uint32_t h = open();
  const tLabelCase functions[] = {{16046, "CalFunction8791"}, {16170, "CalFunction8196AI"}, {15946, ""},
                                  {16163, ""},                {16172, ""},                  {15920, "CalFunction8748"}};
  for (const tLabelCase& c : functions) {
    SCOPED_TRACE(c.value);
    // Both records are emptied in each round, so that single and at(0) below speak of this round's
    // call and not of an earlier one.
    tool->clear();
    qzvyxTesting::clearCallLog();
    // The return value is left unchecked on purpose: the table holds numbers the framework
    // refuses, 16163 for one, which the next but one test expects to fail as unknown. The trace
    // and the logged number are there even then.
    VyrDorvaneOffsetAdjustPhysicalChannels(h, c.value, str("Dev1/ai0"), errorOut);
    EXPECT_EQ(single("VyrDorvaneOffsetAdjustPhysicalChannels").params[1].bytes, c.label);
    EXPECT_EQ(qzvyxTesting::callsTo("MAPIDorvaneOffsetAdjustPhysicalChannels").at(0)["calFunction"],
              std::to_string(c.value));
  }
  // 14841 has a label and 14842, right after it, has none. 14735 lies between the labelled 14724
  // and 14830 and has none either, so the labels have gaps.
  const tLabelCase modes[] = {{14830, "CalModeExternalCalibration"}, {14735, ""}, {14842, ""}, {0, ""},
                              {14724, "CalModeNeg10Vto10V"},          {14841, "CalModeDCCoupledExternalCalibration"}};
  for (const tLabelCase& c : modes) {
    SCOPED_TRACE(c.value);
    tool->clear();
    qzvyxTesting::clearCallLog();
    ASSERT_EQ(VyrCALPRSetup(h, str("Dev1/ai0"), c.value, errorOut), 0);
    const auto traced = single("VyrCALPRSetup").params[2];
    EXPECT_EQ(traced.bytes, c.label);
    // The size counts the characters without a terminator: 26 for CalModeExternalCalibration, 0
    // where there is no label.
    EXPECT_EQ(traced.size, int32_t(std::strlen(c.label)));
    EXPECT_EQ(qzvyxTesting::callsTo("calprSetup").at(0)["calMode"], std::to_string(c.value));
  }
  // 14827 has no label as a sub-mode, yet the same number is passed below as the mode and is
  // labelled CalModeNeg500mVto500mV there. Looking up either argument in the other's table would
  // fail here.
  const tLabelCase subModes[] = {{14826, "CalSubModeCompensationAtten"}, {14827, ""}, {14823, "CalSubModeScope"}};
  for (const tLabelCase& c : subModes) {
    // Only the trace is emptied in this loop, because nothing in it reads the framework's log.
    tool->clear();
    ASSERT_EQ(VyrCALPRSetup1_10(h, str("Dev1/ai0"), 14827, c.value, errorOut), 0);
    const auto call = single("VyrCALPRSetup1_10");
    EXPECT_EQ(call.params[2].bytes, "CalModeNeg500mVto500mV");
    EXPECT_EQ(call.params[3].bytes, c.label);
  }
  const tLabelCase couplings[] = {{10050, "CouplingDC"}, {10046, ""}, {10477, "CouplingACPlusHFReject"}};
  for (const tLabelCase& c : couplings) {
    tool->clear();
    qzvyxTesting::clearCallLog();
    ASSERT_EQ(VyrDorvaneAdjustPhysicalChannelsF64WithCoupling(h, kFunction, str("Dev1/ai0"), int32_t(c.value), 1.0,
                                                              errorOut),
              0);
    EXPECT_EQ(single("VyrDorvaneAdjustPhysicalChannelsF64WithCoupling").params[3].bytes, c.label);
    EXPECT_EQ(qzvyxTesting::callsTo("MAPIDorvaneAdjustPhysicalChannelsF64WithCoupling").at(0)["coupling"],
              std::to_string(c.value));
  }
  // The three labelled values are consecutive, 15100 to 15102, and 15099 and 15103 test both sides
  // of them. A value without a label is still accepted, as the assertion on the return value
  // shows.
  const tLabelCase powers[] = {{15101, "LocalVoltage"}, {15100, "RemoteVoltage"}, {15102, "Current"},
                               {15099, ""},             {15103, ""}};
  for (const tLabelCase& c : powers) {
    tool->clear();
    qzvyxTesting::clearCallLog();
    ASSERT_EQ(VyrGrundelCalSetupF64WithCalType(h, kFunction, str("Dev1/ai0"), 1.0, c.value, errorOut), 0);
    const auto traced = single("VyrGrundelCalSetupF64WithCalType").params[4];
    EXPECT_EQ(traced.bytes, c.label);
    EXPECT_EQ(traced.size, int32_t(std::strlen(c.label)));
    EXPECT_EQ(qzvyxTesting::callsTo("MAPIGrundelCalSetupF64WithCalType").at(0)["powerCalibrationType"],
              std::to_string(c.value));
  }
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

// Covers what the shapes in the big table can't show: the actual gain, function number and text
// each module hands on.
TEST_F(TracedProcedures, ChassisModulesPassTheirFixedFunctionsGainsAndStrings) {
  const uint32_t h = open();
  // A module whose setup has no gain argument, with the gain and function number it must supply
  // itself. Both are strings because the framework's log keeps its arguments as text.
  struct tFixed {
    int32_t (*setup)(uint32_t, LStrHandle, LStrHandle);
    const char* gain;
    const char* function;
  };
  const tFixed fixed[] = {{VyrBROV8481CalSetup, "100", "14664"},
                          {VyrBROV8442CalSetup, "0.1", "14666"},
                          {VyrBROV7898CalSetup, "42", "14761"}};
  for (const tFixed& f : fixed) {
    qzvyxTesting::clearCallLog();
    tool->clear();
    ASSERT_EQ(f.setup(h, str("Dev1/ai0"), errorOut), 0);
    const auto logged = qzvyxTesting::callsTo("brovAIChanGainCalSetup").at(0);
    EXPECT_EQ(logged["gain"], f.gain);
    EXPECT_EQ(logged["calFunction"], f.function);
    // The two are the session handle and the channel names, so the supplied gain is seen by the
    // framework alone.
    EXPECT_EQ(tool->calls().at(0).paramsEnded, 2);  // no gain traced
  }
  qzvyxTesting::clearCallLog();
  tool->clear();
  // The blanks around the channel name show the trimming: the framework must get the name without
  // them, and the gain just as the caller gave it.
  ASSERT_EQ(VyrBROV8454CalSetup(h, str(" Dev1/ai0 "), 5.5, errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("brovAIChanGainCalSetup").at(0)["gain"], "5.5");
  EXPECT_EQ(qzvyxTesting::callsTo("brovAIChanGainCalSetup").at(0)["physicalChannelNames"], "Dev1/ai0");
  ASSERT_EQ(VyrBROV8454CalAdjust(h, 1.0, 1.0, errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("brovAIChanGainCalAdjust").at(0)["calFunction"], "13594");

  tool->clear();
  ASSERT_EQ(VyrBROV8492CalSetup(h, str("Dev1/ao0"), 7, 2048, errorOut), 0);
  const auto range = single("VyrBROV8492CalSetup");
  // The length is given because the bytes contain zeros; without it the string would end at the
  // first one. The last four bytes are the range passed, 7, low byte first.
  EXPECT_EQ(range.params[2].bytes, std::string("\x71\x29\0\0\7\0\0\0", 8));
  // 2048 is 8 times 256, so in a little-endian int32 the second byte is 8 and the other three are
  // zero.
  EXPECT_EQ(range.params[3].bytes, std::string("\0\x08\0\0", 4));
  EXPECT_EQ(range.paramsEnded, 4);
  // The log still holds the calls of the module before, but callsTo picks by entry point, so the
  // first match is this setup.
  const auto setup = qzvyxTesting::callsTo("brovAOChanRangeCalSetup").at(0);
  EXPECT_EQ(setup["range"], "7");
  EXPECT_EQ(setup["dacValue"], "2048");
  EXPECT_EQ(setup["calFunction"], "14623");

  // Unlike channel names, the source string goes on with its blanks.
  ASSERT_EQ(VyrBROV7827CalAdjust(h, 1.0, 1.0, str(" src "), errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("brovAIChanExcitVoltageFreqCalAdjust").at(0)["inputCalSrc"], " src ");
  ASSERT_EQ(VyrBROV7844CurrentExcitCalAdjust(h, str("Dev1/ai0"), 0.001, errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("brovAIChanCurrentExcitCalAdjust").at(0)["calFunction"], "14622");
  // No channels: zero bytes traced, the empty string passed on.
  tool->clear();
  EXPECT_EQ(VyrBROV7827CalSetup(h, nullptr, 1.0, 1.0, errorOut), 0);
  EXPECT_EQ(single("VyrBROV7827CalSetup").params[1].size, 0);
  EXPECT_EQ(qzvyxTesting::callsTo("brovAIChanExcitVoltageFreqCalSetup").at(0)["physicalChannelNames"], "");
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

// Goes from the traced order of the values, through the trimming of names, to failures with each
// text variant and finally the size limits on traced points.
TEST_F(TracedProcedures, DorvaneTracesItsOrderAndItsTextVariants) {
  const uint32_t h = open();
  qzvyxTesting::clearCallLog();
  tool->clear();
  ASSERT_EQ(Vyr8794Setup(h, str("Dev1/ai0"), 10.0, -10.0, 3, 5, errorOut), 0);
  auto call = single("Vyr8794Setup");
  double value = 0.0;
  // The setup was called with the maximum first, but the trace has the minimum at index 2 and the
  // maximum at index 3. The bytes are copied into a double because the string's buffer promises no
  // alignment for one.
  std::memcpy(&value, call.params[2].bytes.data(), 8);
  EXPECT_EQ(value, -10.0);
  std::memcpy(&value, call.params[3].bytes.data(), 8);
  EXPECT_EQ(value, 10.0);
  // An enum is traced as eight bytes, and the last four are its value, here measType 3 and on the
  // next line bridgeConfig 5. The first four differ between the two although the type code, 103,
  // is the same.
  EXPECT_EQ(call.params[4].bytes, std::string("\x95\x06\0\0\3\0\0\0", 8));
  EXPECT_EQ(call.params[5].bytes, std::string("\x87\0\0\0\5\0\0\0", 8));
  // Confirms that only the trace swaps the limits: the framework receives each under its right
  // name.
  const auto setup = qzvyxTesting::callsTo("MAPI8794Setup").at(0);
  EXPECT_EQ(setup["rangeMax"], "10");
  EXPECT_EQ(setup["rangeMin"], "-10");
  EXPECT_EQ(setup["measType"], "3");
  EXPECT_EQ(setup["bridgeConfig"], "5");

  tool->clear();
  ASSERT_EQ(VyrDorvaneAdjustPhysicalChannelsWithTerminalConfig(h, kFunction, str("Dev1/ai0"), 7, 2.5, errorOut), 0);
  // Index 4 is the last parameter: the trace puts the configuration after the value, although the
  // caller passes it before.
  EXPECT_EQ(single("VyrDorvaneAdjustPhysicalChannelsWithTerminalConfig").params[4].bytes,
            std::string("\x97\x10\0\0\7\0\0\0", 8));

  // Names trimmed but for the setup with a value.
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrDorvaneAdjustPhysicalChannels(h, kFunction, str(" Dev1/ai0 "), 1.0, errorOut), 0);
  ASSERT_EQ(VyrDorvaneCalSetupF64(h, kFunction, str(" Dev1/ai0 "), 1.0, errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIDorvaneAdjustPhysicalChannels").at(0)["physicalChannelNames"], "Dev1/ai0");
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIDorvaneCalSetupF64").at(0)["physicalChannelNames"], " Dev1/ai0 ");

  // Failures: the caller's empty handle traced (0 bytes), or no text at all;
  // the handle gets the text either way.
  LStrHandle empty = str("");
  tool->clear();
  EXPECT_EQ(VyrDorvaneOffsetAdjustPhysicalChannels(h, 16163, str("Dev1/ai0"), empty),
            kErrorCalibrationFunctionUnknown);
  call = single("VyrDorvaneOffsetAdjustPhysicalChannels");
  EXPECT_EQ(shape(call.results), "extendedErrorInfo:79,:23");
  // The trace took the handle's content before the call wrote to it, so it shows zero bytes even
  // though the handle ends up with the message checked below.
  EXPECT_EQ(call.results[0].size, 0);
  EXPECT_EQ(call.returnsEnded, 2);
  // The message must name the refused function number, so that a caller can tell which one was
  // unknown.
  EXPECT_NE(oxkrtTest::text(empty).find("16163"), std::string::npos) << oxkrtTest::text(empty);
  tool->clear();
  // The session belongs to Dev1, so a channel of Dev2 is refused. This step traces no text, and
  // errorOut is the only place where the message can be found.
  EXPECT_EQ(VyrDorvaneAdjustPhysicalChannels(h, kFunction, str("Dev2/ai0"), 1.0, errorOut),
            kErrorCalibrationChannelNotOfDevice);
  EXPECT_EQ(shape(single("VyrDorvaneAdjustPhysicalChannels").results), ":23");
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  tool->clear();
  EXPECT_EQ(Vyr8791Setup(h, str("Dev2/ai0"), 10.0, -10.0, 3, errorOut), kErrorCalibrationChannelNotOfDevice);
  call = single("Vyr8791Setup");
  EXPECT_EQ(call.results[0].name, "extendedErrorInfoForPeekr");
  // In the fresh variant the traced bytes equal what the handle holds after the call.
  EXPECT_EQ(call.results[0].bytes, oxkrtTest::text(errorOut));

  // Points: no text variant with and without data; i32 points logged to 32 bytes.
  UHandle points = array();
  tool->clear();
  ASSERT_EQ(VyrDorvaneGetAdjustmentPointsF64WithCoupling(h, kFunction, 10050, points, errorOut), 0);
  call = single("VyrDorvaneGetAdjustmentPointsF64WithCoupling");
  // The three are data.size, data and the unnamed entry.
  EXPECT_EQ(call.returnsEnded, 3);
  // Three points of 8 bytes each.
  EXPECT_EQ(call.results[1].size, 24);
  tool->clear();
  EXPECT_EQ(VyrDorvaneGetAdjustmentPointsF64WithCoupling(h, kFunction, 10050, nullptr, errorOut), kErrorNullHandle);
  // With a null array the size and the data are left out altogether, not traced as empty.
  EXPECT_EQ(shape(single("VyrDorvaneGetAdjustmentPointsF64WithCoupling").results), ":23");
  qzvyxTesting::setCalibrationPointCount(20);
  tool->clear();
  ASSERT_EQ(VyrDorvaneGetAdjustmentPointsI32(h, kFunction, points, errorOut), 0);
  EXPECT_EQ(dim(points, 0), 20);
  call = single("VyrDorvaneGetAdjustmentPointsI32");
  // Twenty int32 values take 80 bytes and the trace keeps the first 32, which is eight values. The
  // caller's array is not cut: its dimension above is the full 20.
  EXPECT_EQ(call.results[1].size, 32);
  EXPECT_EQ(call.results[1].typeCode, 4);
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

// Looks behind the trace at what the session stores, then at the step that traces two texts, and
// last at what a failed or refused points query leaves untouched.
TEST_F(TracedProcedures, ProceduresKeepTheirValuesAndTraceBothTexts) {
  const uint32_t h = open();
  ASSERT_EQ(VyrCALPRCalUpdateI32(h, 41, errorOut), 0);
  ASSERT_EQ(VyrDorvaneWriteSetupCodeToPhysicalChannels(h, kFunction, str("Dev1/ai0"), 7, errorOut), 0);
  ASSERT_EQ(VyrDorvaneWriteSetupCodeToPhysicalChannels(h, kFunction, str("Dev1/ai1"), 8, errorOut), 0);
  int32_t update = 0;
  std::vector<int32_t> codes;
  // The update is a single value of the session, while the setup codes of both channels are kept,
  // in the order in which they were written.
  ASSERT_TRUE(qzvyxTesting::calibrationSessionValues(h, update, codes));
  EXPECT_EQ(update, 41);
  EXPECT_EQ(codes, (std::vector<int32_t>{7, 8}));

  LStrHandle earlier = str("earlier text");
  tool->clear();
  // Flipping the lowest bit of the handle gives a number that differs from h and names no open
  // session, so the step fails without harming the real one.
  EXPECT_EQ(VyrCALPRCalUpdateI32(h ^ 1u, 1, earlier), kErrorCalibrationSessionNotFound);
  auto call = single("VyrCALPRCalUpdateI32");
  // Two texts and the unnamed entry. The first is the message this call made and the second is
  // what the handle held before, so the old text must be read before the handle is overwritten.
  EXPECT_EQ(call.returnsEnded, 3);
  EXPECT_EQ(call.results[1].bytes, "earlier text");
  EXPECT_EQ(call.results[0].bytes, oxkrtTest::text(earlier));
  EXPECT_NE(oxkrtTest::text(earlier), "earlier text");
  // Tracing off: the text all the same.
  tool->setMode(0);
  LStrHandle untraced = str("");
  EXPECT_EQ(VyrCALPRCalUpdateI32(h ^ 1u, 1, untraced), kErrorCalibrationSessionNotFound);
  EXPECT_NE(oxkrtTest::text(untraced), "");
  // The rest of the test reads traces again and needs tracing back on.
  tool->setMode(1);

  UHandle points = array();
  tool->clear();
  EXPECT_EQ(VyrCALPRCalGetAdjustmentPointsI32(h, nullptr, errorOut), kErrorNullHandle);
  call = single("VyrCALPRCalGetAdjustmentPointsI32");
  // Without an array the data entries drop out, and the fresh text stays and carries the reason
  // for the refusal.
  EXPECT_EQ(shape(call.results), "extendedErrorInfoForPeekr:79,:23");
  EXPECT_NE(call.results[0].size, 0);
  qzvyxTesting::setCalibrationPointCount(12);
  tool->clear();
  ASSERT_EQ(VyrCALPRCalGetAdjustmentPointsF64(h, points, errorOut), 0);
  EXPECT_EQ(dim(points, 0), 12);
  // Twelve doubles take 96 bytes and the trace stops at 64, which is eight points, while the array
  // gets all twelve.
  EXPECT_EQ(single("VyrCALPRCalGetAdjustmentPointsF64").results[1].size, 64);
  // A failing points query leaves the array as it was.
  EXPECT_EQ(VyrCALPRCalGetAdjustmentPointsF64(h ^ 1u, points, errorOut), kErrorCalibrationSessionNotFound);
  EXPECT_EQ(dim(points, 0), 12);
  // A points query changes nothing in the session: one whose array is null
  // after the framework ran loses nothing.
  qzvyxTesting::setCalibrationPointCount(3);
  // Gives the session a range of -1 to 1, which the points further down are computed from.
  ASSERT_EQ(Vyr8791Setup(h, str("Dev1/ai0"), 1.0, -1.0, 3, errorOut), 0);
  EXPECT_EQ(VyrDorvaneGetAdjustmentPointsF64(h, 16158, nullptr, errorOut), kErrorNullHandle);
  ASSERT_EQ(VyrCALPRCalGetAdjustmentPointsF64(h, points, errorOut), 0);
  double last = 0.0;
  // The doubles begin 8 bytes into the array, after its dimension and padding, and the third one
  // lies another 2 times 8 bytes on.
  std::memcpy(&last, reinterpret_cast<uint8_t*>(*points) + 8 + 16, 8);
  // With a maximum of 1.0 the last of three points is 0.9. If the refused query for function 16158
  // had left its own range in the session, this value would be another.
  EXPECT_NEAR(last, 0.9, 1e-12) << "the range of the setup, not of the function asked about";
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

// The device drifts before the session opens, so the errors reported have known values to compare
// with.
TEST_F(TracedProcedures, OstrelReportsTheErrorsAsFoundAndGrundelKeepsBlanks) {
  drift();
  const uint32_t h = open();
  // The two errors start with values no result should equal. Finding 1.5 and 2.5 in the trace
  // proves that it reads them before the call, and the checks after it prove they were
  // overwritten.
  double first = 0.0, gainError = 1.5, offsetError = 2.5;
  tool->clear();
  ASSERT_EQ(VyrOstrelAdjustWithErrReport(h, kFunction, 5.0, &first, &gainError, &offsetError, errorOut), 0);
  auto call = single("VyrOstrelAdjustWithErrReport");
  double traced = 0.0;
  std::memcpy(&traced, call.params[3].bytes.data(), 8);
  EXPECT_EQ(traced, 1.5);
  std::memcpy(&traced, call.params[4].bytes.data(), 8);
  EXPECT_EQ(traced, 2.5);
  EXPECT_EQ(call.returnsEnded, 1);
  // What the drifted device reads for a true 5.0: the drift's gain applied first, then its offset
  // added.
  EXPECT_NEAR(first, kDriftGain * 5.0 + kDriftOffset, 1e-12);
  // The gain error is relative to an ideal gain of 1, so a device without drift would report 0.
  // The offset error is the offset itself.
  EXPECT_NEAR(gainError, kDriftGain - 1.0, 1e-12);
  EXPECT_NEAR(offsetError, kDriftOffset, 1e-12);
  // A null result: not read for the trace, refused, nothing written.
  first = gainError = 7.0;
  tool->clear();
  // Two of the three outputs are valid here, and they must still keep their 7.0: one null output
  // refuses the whole step before anything is stored.
  EXPECT_EQ(VyrOstrelAdjustWithErrReport(h, kFunction, 5.0, &first, &gainError, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(single("VyrOstrelAdjustWithErrReport").params[4].size, 0);
  EXPECT_EQ(first, 7.0);
  EXPECT_EQ(gainError, 7.0);

  LStrHandle earlier = str("earlier text");
  tool->clear();
  EXPECT_EQ(VyrOstrelSetCalTemp(h ^ 1u, 20.0, earlier), kErrorCalibrationSessionNotFound);
  call = single("VyrOstrelSetCalTemp");
  EXPECT_EQ(call.results[0].bytes, "earlier text");
  EXPECT_EQ(call.returnsEnded, 2);
  EXPECT_NE(oxkrtTest::text(earlier), "earlier text");

  UHandle points = array();
  qzvyxTesting::setCalibrationPointCount(10);
  tool->clear();
  ASSERT_EQ(VyrOstrelGetAdjustmentPointsF64(h, kFunction, points, errorOut), 0);
  EXPECT_EQ(dim(points, 0), 10);
  call = single("VyrOstrelGetAdjustmentPointsF64");
  EXPECT_EQ(call.returnsEnded, 4);
  // Ten doubles take 80 bytes, of which 64 are traced.
  EXPECT_EQ(call.results[1].size, 64);

  qzvyxTesting::setCalibrationPointCount(3);
  LStrHandle none = str("");
  tool->clear();
  // The handle is empty and the step succeeds, yet the caller's text keeps its place in the
  // results with a size of 0, so the count stays at four.
  ASSERT_EQ(VyrGrundelGetAdjustmentPointsF64WithCalType(h, kFunction, 15101, points, none), 0);
  call = single("VyrGrundelGetAdjustmentPointsF64WithCalType");
  EXPECT_EQ(call.returnsEnded, 4);
  EXPECT_EQ(call.results[1].size, 24);
  EXPECT_EQ(call.results[2].size, 0);
  qzvyxTesting::clearCallLog();
  // Here the channel name keeps its blanks, in contrast to the Dorvane adjustment that trims them.
  ASSERT_EQ(VyrGrundelAdjustPhysicalChannelsWithCalType(h, kFunction, str(" Dev1/ai0 "), 1.0, 15100, errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIGrundelAdjustPhysicalChannelsWithCalType").at(0)["physicalChannelNames"],
            " Dev1/ai0 ");
  EXPECT_EQ(VyrCloseExtCal(h, 1, errorOut), 0);
}

// Drift Dev1, calibrate it at 23.5 degrees through a function over a range,
// commit: new tasks read the ideal values, and the temperature is the
// device's last external one, here and in another process.
TEST_F(Calibration, ADorvaneCalibrationAtATemperatureIsCommittedAndKept) {
  // Taken before the drift, as the reading the calibration has to bring back.
  const double ideal = readNew();
  drift();
  const uint32_t h = open();
  ASSERT_EQ(VyrDorvaneSetCalTemp(h, 23.5, errorOut), 0);
  UHandle points = array();
  // The adjustments below name the same function and range as this query, so that each point is
  // used for the range it was computed for.
  ASSERT_EQ(VyrDorvaneGetAdjustmentPointsF64WithRange(h, kFunction, 10.0, -10.0, points, errorOut), 0);
  ASSERT_EQ(dim(points, 0), 3);
  for (int32_t i = 0; i < 3; ++i) {
    double point = 0.0;
    std::memcpy(&point, reinterpret_cast<uint8_t*>(*points) + 8 + 8 * i, 8);
    ASSERT_EQ(VyrDorvaneAdjustPhysicalChannelsWithRange(h, kFunction, str("Dev1/ai0"), 10.0, -10.0, point, errorOut),
              0)
        << oxkrtTest::text(errorOut);
  }
  // The adjustments live in the session until it is closed, so a task started now still sees the
  // drift.
  EXPECT_NE(readNew(), ideal) << "staged constants are not the device's";
  // The 0 commits the session; the tests that don't keep their calibration close with 1.
  ASSERT_EQ(VyrCloseExtCal(h, 0, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  double temperature = 0;
  LStrHandle name = str("Dev1");
  ASSERT_EQ(get1867(nullptr, &name, 0x1867, &temperature, &errorText), 0);
  EXPECT_EQ(temperature, 23.5);
  // Runs this program again for one test, with the store's path in an environment variable. A
  // process of its own shares no memory with this one, so whatever it finds must come from the
  // store. The test name has to match the registration below.
  EXPECT_EQ(testSupport::runThisProgram("Calibration.ChildReadsTheCalibrationTemperature", kChildVariable,
                                        storePath.string()),
            0);
}

// Written without the TEST_F macro because it is registered by hand, tied to the variable that the
// parent sets. It makes sense only with a store that another process has already filled.
class ChildReadsTheCalibrationTemperature : public Calibration {
  void TestBody() override;
};
// Initialising this constant registers the test before main runs, in time for the test run. The
// value itself is never read. The suite and test names are the ones the parent asks for.
[[maybe_unused]] const bool kChildRegistered =
    testSupport::registerChildTest<Calibration, ChildReadsTheCalibrationTemperature>(
        kChildVariable, "Calibration", "ChildReadsTheCalibrationTemperature");

// Needs the variable to be set, since its value becomes a path without a check.
void ChildReadsTheCalibrationTemperature::TestBody() {
  // Read before the parent's store is selected and before the drift, so it is this process's own
  // undisturbed reading.
  const double ideal = readNew();
  // Device states are dropped before the store is switched, so the readings below start from what
  // the parent's store holds and not from what the first reading left in memory.
  qzvyxTesting::resetDeviceStates();
  qzvyxTesting::setDefaultStore(std::filesystem::path(std::getenv(kChildVariable)).u16string());
  drift();
  // The same drift is applied as in the parent, so a reading equal to the ideal one means that the
  // committed constants were loaded and make up for it.
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  double temperature = 0;
  LStrHandle name = str("Dev1");
  ASSERT_EQ(get1867(nullptr, &name, 0x1867, &temperature, &errorText), 0);
  // The temperature was set in the parent's session only, so it too has come through the store.
  EXPECT_EQ(temperature, 23.5);
}

}  // namespace
}  // namespace readTest
