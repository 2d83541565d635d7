// The channel-creation exports with the tracing tool present: the traced
// names, parameters in their order and types, and the results with the
// error text of a refusal.
#include <cstring>
#include <functional>

#include <qzmdbg/tStatus2Description.h>
#include <qzpalu_testing.h>

#include "channelTestSupport.h"
#include "source/qzoxkai/channels/oxkcreateChannel.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;

// The fixture takes the traced setup over the channel test's own, so a test calls an export and
// then reads both sides: the tool's record through only(), and the framework's call log through
// qzvyxTesting. Exports return their text through the shared namesOut and errorOut, so a check on
// these must come before the next export call overwrites them.
class TracedChannels : public tracingTests::tTraced<ChannelTest> {
 protected:
  // The trace of a creation that succeeded; null, with the failure and its
  // error text noted, for one that did not.
  const qzpeekrTesting::tCall* traceOfSuccess(int32_t code, const char* traced) {
    EXPECT_EQ(code, 0) << oxkrtTest::text(errorOut);
    return code == 0 ? only(traced) : nullptr;
  }
};
using tracingTests::shape;

using tVoltageExport = int32_t (*)(uint32_t*, RefnumCookie, LStrHandle, LStrHandle, int32_t, double, double, int32_t,
                                   LStrHandle, LStrHandle, LStrHandle);

// One table serves the three exports because they share a signature. What differs between them is
// the traced name, the framework call, a physical channel each device side accepts, and the
// attribute number traced with the units.
TEST_F(TracedChannels, TheVoltageExportsTraceTheirParametersAndReachTheirFrameworkCall) {
  const struct {
    tVoltageExport function;
    const char* traced;
    const char* framework;
    const char* physical;
    // The first of the two integers traced for the units. It differs for each export, whereas the
    // number paired with the terminal configuration below is 0x1097 for all three.
    int32_t unitsAttribute;
  } cases[] = {
      {VyrCreateAIVoltageChan, "VyrCreateAIVoltageChan", "MAPICreateAIVoltageChan", "Dev1/ai0:1", 0x1094},
      {VyrCreateAIVoltageRMSChan, "VyrCreateAIVoltageRMSChan", "MAPICreateAIVoltageRMSChan", "Dev1/ai2:3", 0x17E2},
      {VyrCreateAOVoltageChan, "VyrCreateAOVoltageChan", "MAPICreateAOVoltageChan", "Dev1/ao0:1", 0x1184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    // Both logs are emptied for each case because the counts below are absolute. Without it the
    // second case would find two MAPIAutoCreateTask calls, its own and the first one's, where one
    // is expected.
    tool->clear();
    qzvyxTesting::clearCallLog();
    // The refnum's text differs for each case, so its task does not exist yet and the export has
    // to make it. The count of one task creation below depends on that.
    RefnumCookie task = refnum(std::string("traced ") + c.traced);
    // The custom scale is a single blank, which must reach the framework as empty text, and the
    // channel name is empty, so the names returned are the physical channels. The bounds go in as
    // the integers -5 and 5, are converted to double, and are read back from the log as text.
    ASSERT_EQ(c.function(nullptr, task, str(c.physical), str(""), kDefault, -5, 5, kVolts, str(" "), namesOut,
                         errorOut),
              0)
        << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall* call = only(c.traced);
    ASSERT_NE(call, nullptr);
    // Each entry is a parameter's name and its type code, in traced order. The shape says nothing
    // about values, so those that matter are compared byte by byte below.
    EXPECT_EQ(shape(call->params),
              "taskName:79,channelNameIn:79,physicalChannelName:79,terminalConfig:103,minVal:19,maxVal:19,"
              "units:103,customScaleName:79");
    EXPECT_EQ(call->paramsEnded, 8);
    EXPECT_EQ(call->params[0].bytes, std::string("traced ") + c.traced) << "the task the trace's lookup made";
    // A parameter with code 103 carries two 32-bit integers, first an attribute number and then
    // the value. For the terminal configuration that is 0x1097 followed by kDefault, 8 bytes in
    // the machine's own byte order.
    int32_t terminal[2] = {0x1097, kDefault}, units[2] = {c.unitsAttribute, kVolts};
    // The length of 8 must be given. The pair holds zero bytes, for example in the upper half of
    // 0x1097, and a string built without a length would end at the first of them.
    EXPECT_EQ(call->params[3].bytes, std::string(reinterpret_cast<const char*>(terminal), 8));
    EXPECT_EQ(call->params[6].bytes, std::string(reinterpret_cast<const char*>(units), 8));
    // The results come in a fixed order: the names, the error text, then an unnamed entry that
    // carries the outcome. The refusal test further down relies on the same positions when it
    // reads results[1] and results[2].
    EXPECT_EQ(shape(call->results), "channelNamesOut:79,extendedErrorInfoForPeekr:79,:23");
    EXPECT_EQ(call->results[0].bytes, c.physical);
    EXPECT_EQ(call->returnsEnded, 3);
    EXPECT_EQ(qzvyxTesting::callsTo("MAPIAutoCreateTask").size(), 1u) << "two lookups, one task";
    auto created = qzvyxTesting::callsTo(c.framework);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["minimum"], "-5");
    EXPECT_EQ(created[0]["maximum"], "5");
    EXPECT_EQ(created[0]["customScaleName"], "");
  }
}

// Both exports have the same signature, so they run through one body and the few differences hang
// on the comparison with VyrCreateAICurrentChan. The shunt value is the point of interest: its
// type code is 81, while the range bounds, also doubles, have 19.
TEST_F(TracedChannels, TheCurrentExportsTraceTheShuntValueAsAnInterval) {
  for (auto* function : {VyrCreateAICurrentChan, VyrCreateAICurrentRMSChan}) {
    tool->clear();
    qzvyxTesting::clearCallLog();
    // Each export gets a task of its own, so both can use the same physical channel and the same
    // channel name, "loop".
    RefnumCookie task = refnum(function == VyrCreateAICurrentChan ? "current" : "currentRMS");
    // The scale is a lone tab here, another blank text that must not be taken for the name of a
    // scale. The shunt is external with 249.0, which the call log shows as "249".
    ASSERT_EQ(function(nullptr, task, str("Dev1/ai8"), str("loop"), kDefault, 0.004, 0.02,
                       nQZVYXA100::kCurrentUnitsAmps, nQZVYXA100::kShuntExternal, 249.0, str("\t"), namesOut,
                       errorOut),
              0)
        << oxkrtTest::text(errorOut);
    const bool rms = function == VyrCreateAICurrentRMSChan;
    const qzpeekrTesting::tCall* call = only(rms ? "VyrCreateAICurrentRMSChan" : "VyrCreateAICurrentChan");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(shape(call->params),
              "taskName:79,channelNameIn:79,physicalChannelName:79,terminalConfig:103,minVal:19,maxVal:19,"
              "units:103,shuntResistorLoc:103,extShuntResistorVal:81,customScaleName:79");
    // The attribute number paired with the units depends on the export, 0x17E3 for the RMS form
    // and 0x0701 for the plain one, while the value after it is the same for both.
    int32_t units[2] = {rms ? 0x17E3 : 0x0701, nQZVYXA100::kCurrentUnitsAmps};
    EXPECT_EQ(call->params[6].bytes, std::string(reinterpret_cast<const char*>(units), 8));
    auto created = qzvyxTesting::callsTo(rms ? "MAPICreateAICurrentRMSChan" : "MAPICreateAICurrentChan");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["externalShuntValue"], "249");
    EXPECT_EQ(created[0]["shuntLocation"], std::to_string(nQZVYXA100::kShuntExternal));
    // A channel name given by the caller is what comes back, not the physical channel. In the
    // voltage test above the name was empty, and the physical channel came back instead.
    EXPECT_EQ(oxkrtTest::text(namesOut), "loop");
  }
}

// The traced name has no "AI", unlike the export's name and the framework call's, so a lookup
// under the export's own name would find no trace. The cold junction channel is recorded before it
// is trimmed: the trace keeps the blank and the tab, the framework gets "Dev1/ai15".
TEST_F(TracedChannels, TheThermocoupleTracesUnderItsOlderNameAndTrimsTheColdJunction) {
  const qzpeekrTesting::tCall* call =
      traceOfSuccess(VyrCreateAIThrmcplChan(nullptr, refnum("thermocouple"), str("Dev1/ai3"), str(""), 0, 100,
                                            nQZVYXA100::kTemperatureDegC, nQZVYXA100::kThermocoupleK,
                                            nQZVYXA100::kCJCChannel, 25, str(" Dev1/ai15\t"), namesOut, errorOut),
                     "VyrCreateThrmcplChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,"
            "thermocoupleType:103,cjcSource:103,cjcVal:19,cjcChannel:79");
  EXPECT_EQ(call->paramsEnded, 10);
  EXPECT_EQ(call->params[9].bytes, " Dev1/ai15\t") << "traced as the host gave it";
  auto created = qzvyxTesting::callsTo("MAPICreateAIThrmcplChan");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["cjcChannel"], "Dev1/ai15");
}

// Five exports run one after another, each with its own refnum text. The tool is cleared between
// them so that only() sees one trace at a time. The framework's log is left to grow, because only
// the first export's framework call is looked at.
TEST_F(TracedChannels, TheResistiveSensorExportsTraceTheirArgumentsInOrder) {
  // The range, the excitation value and the last argument all differ, so a mix-up in the order
  // shows up in the framework's log, where r0 must read "100" and excitationValue "0.001".
  const qzpeekrTesting::tCall* call = traceOfSuccess(
      VyrCreateAIRTDChan(nullptr, refnum("rtd"), str("Dev1/ai10"), str("pt100"), 0, 300, nQZVYXA100::kTemperatureDegC,
                         nQZVYXA100::kRTDPt3851, nQZVYXA100::kResistance4Wire, nQZVYXA100::kExcitationExternal, 0.001,
                         100, namesOut, errorOut),
      "VyrCreateAIRTDChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,rtdType:103,"
            "resistanceConfig:103,currentExcitSource:103,currentExcitVal:19,r0:19");
  EXPECT_EQ(oxkrtTest::text(namesOut), "pt100");
  auto created = qzvyxTesting::callsTo("MAPICreateAIRTDChan");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["r0"], "100");
  EXPECT_EQ(created[0]["excitationValue"], "0.001");

  // The pointer from before the clear must not be used again; call is assigned anew after each
  // clear and tested for null before it is read.
  tool->clear();
  call = traceOfSuccess(VyrCreateAIThrmstrChanIex(nullptr, refnum("thermistor"), str("Dev1/ai13"), str(""), 0, 100,
                                                  nQZVYXA100::kTemperatureDegC, nQZVYXA100::kResistance4Wire,
                                                  nQZVYXA100::kExcitationExternal, 0.0001, 1.295e-3, 2.158e-4, 9.0e-8,
                                                  namesOut, errorOut),
                        "VyrCreateAIThrmstrChanIex");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,"
            "resistanceConfig:103,currentExcitSource:103,currentExcitVal:19,a:19,b:19,c:19");

  tool->clear();
  call = traceOfSuccess(VyrCreateAIResistanceChan(nullptr, refnum("resistance"), str("Dev1/ai14"), str(""), 0, 1000,
                                                  nQZVYXA100::kResistanceUnitsOhms, nQZVYXA100::kResistance2Wire,
                                                  nQZVYXA100::kExcitationExternal, 0.001, str(" "), namesOut, errorOut),
                        "VyrCreateAIResistanceChan");
  ASSERT_NE(call, nullptr);
  // The excitation parameters are spelled differently here: currentExcitSrc and
  // extCurrentExcitVal, where the thermistor above has currentExcitSource and currentExcitVal. The
  // spellings belong to each export's trace and can't be unified through a shared helper without
  // changing it.
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,"
            "resistanceConfig:103,currentExcitSrc:103,extCurrentExcitVal:19,customScaleName:79");

  tool->clear();
  call = traceOfSuccess(VyrCreateAIThrmstrChanVex(nullptr, refnum("thermistorVex"), str("Dev1/ai15"), str(""), 0, 100,
                                                  nQZVYXA100::kTemperatureDegC, nQZVYXA100::kResistance4Wire,
                                                  nQZVYXA100::kExcitationExternal, 2.5, 1.295e-3, 2.158e-4, 9.0e-8,
                                                  5000, namesOut, errorOut),
                        "VyrCreateAIThrmstrChanVex");
  ASSERT_NE(call, nullptr);
  // Thirteen is the task plus the twelve values from the channel name to the 5000 at the end. Only
  // the places where this form departs from the current-excited one are checked by name: the
  // voltage source at index 7 and the added r1 at index 12.
  EXPECT_EQ(call->paramsEnded, 13);
  EXPECT_EQ(call->params[7].name, "voltageExcitSource");
  EXPECT_EQ(call->params[12].name, "r1");

  tool->clear();
  call = traceOfSuccess(
      VyrCreateAIFreqVoltageChan(nullptr, refnum("frequency"), str("Dev1/ai15"), str(""), 1, 1000,
                                 nQZVYXA100::kFrequencyUnitsHertz, 2.5, 0.1, str(""), namesOut, errorOut),
      "VyrCreateAIFreqVoltageChan");
  ASSERT_NE(call, nullptr);
  // The level and the hysteresis stand between the units and the scale, and there is no terminal
  // configuration, although the channel measures a voltage.
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,level:19,"
            "hysteresis:19,customScaleName:79");
}

// The range of -20 to 20 is what gets refused. A refusal still leaves a complete trace with all
// three results, so the text in the trace can be compared with the one handed to the caller.
TEST_F(TracedChannels, ARefusalTracesTheErrorTextTheCallerGets) {
  ASSERT_EQ(VyrCreateAOVoltageChan(nullptr, refnum("tracedOutput"), str("Dev1/ao0"), str(""), -1, -20, 20, kVolts,
                                   str(""), namesOut, errorOut),
            kErrorRangeNotSupported);
  const qzpeekrTesting::tCall* call = only("VyrCreateAOVoltageChan");
  ASSERT_NE(call, nullptr);
  // This must be an ASSERT: the checks below index up to results[2], which would read past the end
  // of a shorter list.
  ASSERT_EQ(call->results.size(), 3u);
  EXPECT_EQ(call->results[1].bytes, oxkrtTest::text(errorOut)) << "the traced text is the caller's";
  EXPECT_NE(call->results[1].bytes.find("Dev1/ao0"), std::string::npos);
  // The last, unnamed result carries the outcome, and 0 in it marks the refusal.
  EXPECT_EQ(call->results[2].success, 0);
}

// The grouping is traced as text with code 79 and not as a labelled integer. A value outside the
// two known ones, here -1, is traced as empty text, yet the channel is still created with code 0.
TEST_F(TracedChannels, TheDigitalExportsTraceTheLineGroupingAsAWord) {
  RefnumCookie task = refnum("tracedDigital");
  const struct {
    int32_t grouping;
    const char* word;
  } cases[] = {{0, "SingleLinePerChannel"}, {1, "MultipleLinesPerChannel"}, {-1, ""}};
  // All three cases add to the same task, so each takes the next line of the port: line0, line1,
  // line2. Using one line again would put the same channel into the task twice.
  int line = 0;
  for (const auto& c : cases) {
    tool->clear();
    std::string lines = "Dev1/port0/line" + std::to_string(line++);
    ASSERT_EQ(VyrCreateDOChan(nullptr, task, str(lines), str(""), c.grouping, namesOut, errorOut), 0);
    const qzpeekrTesting::tCall* call = only("VyrCreateDOChan");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(shape(call->params), "taskName:79,channelNameIn:79,lines:79,lineGroupingType:79");
    EXPECT_EQ(call->params[3].bytes, c.word);
    // The size is checked apart from the bytes: 20 for "SingleLinePerChannel", 23 for
    // "MultipleLinesPerChannel" and 0 for the empty word, so no terminating zero is counted.
    EXPECT_EQ(call->params[3].size, int32_t(std::string(c.word).size()));
  }
}

// Every creation export of one shape, traced: its traced parameters in order
// with their type codes, the framework call it reaches with its arguments in
// host order (the call log's values after the task), and the names it
// returns. The sensor kinds are made on Dev2, the device for sensors.
using EveryExport = TracedChannels;

// The values of a call's arguments after the task, comma-separated.
std::string valuesOf(const qzvyxTesting::tCall& call) {
  // Starting at index 1 leaves out the task, whose value differs from run to run. An empty
  // argument still gets its comma, so a call that ends in an empty scale gives text ending in ",".
  // Commas inside a value are not escaped; an array prints as "0, 1, 2", with blanks that set it
  // apart from the separators.
  std::string joined;
  for (size_t i = 1; i < call.arguments.size(); ++i) joined += (i > 1 ? "," : "") + call.arguments[i].value;
  return joined;
}

// Each case is checked on both sides, since the two orders can differ: the trace may put the
// channel name before the physical channel, while the framework's arguments start with the
// physical channel in every case.
TEST_F(EveryExport, TracesItsParametersAndReachesItsFrameworkCallInHostOrder) {
  using namespace nQZVYXA100;
  // The part of the trace the bridge exports have in common. It ends in a comma so that a case can
  // append its own parameters directly; the task is not in it because the loop puts "taskName:79,"
  // in front.
  const std::string bridgeTrace =
      "channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,bridgeConfig:103,"
      "voltageExcitSource:103,voltageExcitVal:19,nominalBridgeResistance:19,";
  // The same kind of prefix for the acceleration, velocity and force sensors. It stops before the
  // excitation, because the name of the excitation source is not the same in all of them.
  const std::string iepeTrace =
      "channelNameIn:79,physicalChannelName:79,terminalConfig:103,minVal:19,maxVal:19,units:103,sensitivity:19,"
      "sensitivityUnits:103,";
  // The export call is wrapped in a function so that the table only describes it. It runs in the
  // loop, after the logs are cleared, and its text handles are made at that moment too. An empty
  // names field has a second meaning: the loop then expects the creation to be refused.
  struct tCase {
    const char* traced;
    const char* framework;
    std::function<int32_t(RefnumCookie)> call;
    std::string params;  // after "taskName"
    std::string values;  // of the framework call, after the task
    std::string names;   // channelNamesOut
  };
  // The first three cases, the exports ending in "Channel", trace the physical channel before the
  // channel name and call the scale customScale. The others trace the channel name first. The
  // framework calls of those three end in "Chan", so neither name can be derived from the other by
  // swapping the prefix alone.
  const tCase cases[] = {
      {"VyrCreateAIAccel4WireDCVoltageChannel", "MAPICreateAIAccel4WireDCVoltageChan",
       [&](RefnumCookie t) {
         // The flag for using the excitation in scaling is given as 7, not 1, to show that it is
         // passed through as it came: the framework's values contain "5,7" for the excitation
         // value and the flag.
         return VyrCreateAIAccel4WireDCVoltageChannel(nullptr, t, str("Dev2/ai0"), str("a4"), kDefault, -5, 5,
                                                      kAccelUnitsG, 100, kAccelMillivoltsPerG, kExcitationInternal, 5,
                                                      7, str(""), namesOut, errorOut);
       },
       "physicalChannelName:79,channelNameIn:79,terminalConfig:103,minVal:19,maxVal:19,units:103,sensitivity:19,"
       "sensitivityUnits:103,voltageExcitSource:103,voltageExcitVal:19,useExcitForScaling:21,customScale:79",
       "Dev2/ai0,a4,-1,-5,5,10186,100,12509,10200,5,7,", "a4"},
      {"VyrCreateAIAccelChargeChannel", "MAPICreateAIAccelChargeChan",
       [&](RefnumCookie t) {
         return VyrCreateAIAccelChargeChannel(nullptr, t, str("Dev2/ai1"), str(""), kDefault, -50, 50, kAccelUnitsG,
                                              10, kAccelPicoCoulombsPerG, str(""), namesOut, errorOut);
       },
       "physicalChannelName:79,channelNameIn:79,terminalConfig:103,minVal:19,maxVal:19,units:103,sensitivity:19,"
       "sensitivityUnits:103,customScale:79",
       "Dev2/ai1,,-1,-50,50,10186,10,16099,", "Dev2/ai1"},
      {"VyrCreateAIChargeChannel", "MAPICreateAIChargeChan",
       [&](RefnumCookie t) {
         // The scale " s " arrives with its blanks, unlike the blank scales of other exports,
         // which arrive empty. The framework knows no such scale, so this is the one case in the
         // table that ends in kErrorScaleNotFound with empty names.
         return VyrCreateAIChargeChannel(nullptr, t, str("Dev2/ai2"), str(""), kDefault, -100, 100,
                                         kChargeUnitsPicoCoulombs, str(" s "), namesOut, errorOut);
       },
       "physicalChannelName:79,channelNameIn:79,terminalConfig:103,minVal:19,maxVal:19,units:103,customScale:79",
       "Dev2/ai2,,-1,-100,100,16103, s ", ""},  // an untrimmed scale the framework does not know
      {"VyrCreateAIStrainGageChan", "MAPICreateAIStrainGageChan",
       [&](RefnumCookie t) {
         // Next to each other in the framework's values stand 0.5, 0, 2.5, 2, 350 and 0.3, all
         // different, so two doubles given in the wrong order would show. The shape of the trace
         // could not tell, as they all have code 19.
         return VyrCreateAIStrainGageChan(nullptr, t, str("Dev2/ai3"), str("sg"), -0.001, 0.001, kStrainUnitsStrain,
                                          kStrainQuarterBridgeI, 0.5, 0, kExcitationInternal, 2.5, 2, 350, 0.3,
                                          str(""), namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,strainConfig:103,leadWireResist:19,"
       "initialBridgeVoltage:19,excitSource:103,excitValue:19,gageFactor:19,nominalGageResist:19,poissonRatio:19,"
       "customScaleName:79",
       "Dev2/ai3,sg,-0.001,0.001,10299,10271,0.5,0,10200,2.5,2,350,0.3,", "sg"},
      {"VyrCreateAIForceBridgeTwoPointLinChan", "MAPICreateAIForceBridgeTwoPointLinChan",
       [&](RefnumCookie t) {
         return VyrCreateAIForceBridgeTwoPointLinChan(nullptr, t, str("Dev2/ai4"), str(""), 0, 100,
                                                      kForceUnitsNewtons, kBridgeFull, kExcitationInternal, 10, 350, 0,
                                                      2, kBridgeElectricalMillivoltsPerVolt, 0, 500,
                                                      kBridgePhysicalNewtons, str(""), namesOut, errorOut);
       },
       bridgeTrace + "firstElectricalValue:19,secondElectricalValue:19,electricalUnits:103,firstPhysicalValue:19,"
                     "secondPhysicalValue:19,physicalUnits:103,customScaleName:79",
       "Dev2/ai4,,0,100,15876,10182,10200,10,350,0,2,15896,0,500,15876,", "Dev2/ai4"},
      {"VyrCreateAIPressureBridgeTableChan", "MAPICreateAIPressureBridgeTableChan",
       [&](RefnumCookie t) {
         // An array is traced as two parameters, its size and then its values, but reaches the
         // framework as one argument. The 3 in "electricalValues.size:3" is the type code of the
         // size, not the number of elements; the polynomial case below has the same 3 with two
         // coefficients in each array.
         return VyrCreateAIPressureBridgeTableChan(nullptr, t, str("Dev2/ai5"), str(""), 0, 1000,
                                                   kPressureUnitsPascals, kBridgeHalf, kExcitationExternal, 3, 120,
                                                   reals({0, 1, 2}), kBridgeElectricalMillivoltsPerVolt,
                                                   reals({0, 5000, 10000}), kBridgePhysicalPascals, str("\t"),
                                                   namesOut, errorOut);
       },
       bridgeTrace + "electricalValues.size:3,electricalValues:20,electricalUnits:103,physicalValues.size:3,"
                     "physicalValues:20,physicalUnits:103,customScaleName:79",
       "Dev2/ai5,,0,1000,15880,10187,10167,3,120,0, 1, 2,15896,0, 5000, 10000,15880,", "Dev2/ai5"},
      {"VyrCreateAITorqueBridgePolynomialChan", "MAPICreateAITorqueBridgePolynomialChan",
       [&](RefnumCookie t) {
         // Both coefficient arrays come before the two units, while the table form above puts each
         // unit right after its own array.
         return VyrCreateAITorqueBridgePolynomialChan(nullptr, t, str("Dev2/ai6"), str("shaft"), -10, 10,
                                                      kTorqueUnitsNewtonMeters, kBridgeFull, kExcitationInternal, 5,
                                                      350, reals({0, 250}), reals({0, 0.004}),
                                                      kBridgeElectricalMillivoltsPerVolt, kBridgePhysicalNewtonMeters,
                                                      str(""), namesOut, errorOut);
       },
       bridgeTrace + "forwardCoeffs.size:3,forwardCoeffs:20,reverseCoeffs.size:3,reverseCoeffs:20,"
                     "electricalUnits:103,physicalUnits:103,customScaleName:79",
       "Dev2/ai6,shaft,-10,10,15884,10182,10200,5,350,0, 250,0, 0.004,15896,15884,", "shaft"},
      {"VyrCreateAIVoltageChanWithExcit", "MAPICreateAIVoltageChanWithExcit",
       [&](RefnumCookie t) {
         return VyrCreateAIVoltageChanWithExcit(nullptr, t, str("Dev2/ai7"), str(""), kDefault, -5, 5,
                                                kVoltageUnitsVolts, kBridgeNone, kExcitationInternal, 2.5, 0, str(""),
                                                namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,terminalConfig:103,minVal:19,maxVal:19,units:103,bridgeConfig:103,"
       "excitSource:103,excitVal:19,useExcitForScaling:21,customScaleName:79",
       "Dev2/ai7,,-1,-5,5,10348,10200,10200,2.5,0,", "Dev2/ai7"},
      {"VyrCreateAIBridgeChan", "MAPICreateAIBridgeChan",
       [&](RefnumCookie t) {
         return VyrCreateAIBridgeChan(nullptr, t, str("Dev2/ai0"), str(""), -2, 2, kBridgeUnitsMillivoltsPerVolt,
                                      kBridgeQuarter, kExcitationInternal, 5, 350, str(""), namesOut, errorOut);
       },
       bridgeTrace + "customScaleName:79", "Dev2/ai0,,-2,2,15896,10192,10200,5,350,", "Dev2/ai0"},
      {"VyrCreateAITempBuiltInSensorChan", "MAPICreateAITempBuiltInSensorChan",
       [&](RefnumCookie t) {
         // There is no range and no scale here. The units are the last argument, so the expected
         // values end without a comma.
         return VyrCreateAITempBuiltInSensorChan(nullptr, t, str("Dev2/ai1"), str("board"), kTemperatureDegC,
                                                 namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,units:103", "Dev2/ai1,board,10143", "board"},
      {"VyrCreateAIPosLVDTChan", "MAPICreateAIPosLVDTChan",
       [&](RefnumCookie t) {
         // The wire mode is logged as a small plain number: 4 for the four-wire mode here and 5
         // for the five-wire mode of the next case. The excitation takes three parameters in a
         // row, its source, value and frequency.
         return VyrCreateAIPosLVDTChan(nullptr, t, str("Dev2/ai2"), str(""), -0.01, 0.01, kLengthUnitsMeters, 50,
                                       kLVDTMillivoltsPerVoltPerMillimeter, kExcitationInternal, 2.5, 2500,
                                       kACExcit4Wire, str(""), namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,sensitivity:19,sensitivityUnits:103,"
       "voltageExcitSource:103,excitVal:19,excitFreq:19,ACExcitWireMode:103,customScaleName:79",
       "Dev2/ai2,,-0.01,0.01,10219,50,12506,10200,2.5,2500,4,", "Dev2/ai2"},
      {"VyrCreateAIPosRVDTChan", "MAPICreateAIPosRVDTChan",
       [&](RefnumCookie t) {
         return VyrCreateAIPosRVDTChan(nullptr, t, str("Dev2/ai3"), str(""), -30, 30, kAngleUnitsDegrees, 5,
                                       kRVDTMillivoltsPerVoltPerDegree, kExcitationInternal, 3.3, 2500, kACExcit5Wire,
                                       str(""), namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,sensitivity:19,sensitivityUnits:103,"
       "voltageExcitSource:103,excitVal:19,excitFreq:19,ACExcitWireMode:103,customScaleName:79",
       "Dev2/ai3,,-30,30,10146,5,12507,10200,3.3,2500,5,", "Dev2/ai3"},
      {"VyrCreateAIPosEddyCurrProxProbeChan", "MAPICreateAIPosEddyCurrProxProbeChan",
       [&](RefnumCookie t) {
         return VyrCreateAIPosEddyCurrProxProbeChan(nullptr, t, str("Dev1/ai0"), str(""), 0, 0.002,
                                                    kLengthUnitsMeters, 200, kEddyMillivoltsPerMillimeter, str(""),
                                                    namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,sensitivity:19,sensitivityUnits:103,"
       "customScaleName:79",
       "Dev1/ai0,,0,0.002,10219,200,14836,", "Dev1/ai0"},
      {"VyrCreateAIAccelChan", "MAPICreateAIAccelChan",
       [&](RefnumCookie t) {
         return VyrCreateAIAccelChan(nullptr, t, str("Dev2/ai4"), str(""), kDefault, -50, 50, kAccelUnitsG, 100,
                                     kAccelMillivoltsPerG, kExcitationInternal, 0.004, str(""), namesOut, errorOut);
       },
       iepeTrace + "currentExcitSrc:103,excitVal:19,customScaleName:79",
       "Dev2/ai4,,-1,-50,50,10186,100,12509,10200,0.004,", "Dev2/ai4"},
      {"VyrCreateAIVelocityIEPEChan", "MAPICreateAIVelocityIEPEChan",
       [&](RefnumCookie t) {
         // The excitation source is traced as excitSrc here but as currentExcitSrc for the
         // acceleration and force sensors, which is why the shared prefix leaves it to each case.
         return VyrCreateAIVelocityIEPEChan(nullptr, t, str("Dev2/ai5"), str(""), kDefault, -0.05, 0.05,
                                            kVelocityMetersPerSecond, 100, kVelocityMillivoltsPerMillimeterPerSecond,
                                            kExcitationInternal, 0.002, str(""), namesOut, errorOut);
       },
       iepeTrace + "excitSrc:103,excitVal:19,customScaleName:79",
       "Dev2/ai5,,-1,-0.05,0.05,15959,100,15961,10200,0.002,", "Dev2/ai5"},
      {"VyrCreateAIForceIEPEChan", "MAPICreateAIForceIEPEChan",
       [&](RefnumCookie t) {
         // With no excitation, the source and its value of 0 are still traced and still passed on,
         // as "10230,0".
         return VyrCreateAIForceIEPEChan(nullptr, t, str("Dev2/ai6"), str(""), kDefault, -100, 100,
                                         kForceUnitsNewtons, 2.25, kForceIEPEMillivoltsPerNewton, kExcitationNone, 0,
                                         str(""), namesOut, errorOut);
       },
       iepeTrace + "currentExcitSrc:103,excitVal:19,customScaleName:79",
       "Dev2/ai6,,-1,-100,100,15876,2.25,15891,10230,0,", "Dev2/ai6"},
      {"VyrCreateAIMicrophoneChan", "MAPICreateAIMicrophoneChan",
       [&](RefnumCookie t) {
         // No range is given. The sensitivity of 50 and the highest sound pressure level of 120
         // take its place, after the units instead of before them.
         return VyrCreateAIMicrophoneChan(nullptr, t, str("Dev2/ai7"), str("mic"), kDefault, kSoundPressurePascals,
                                          50, 120, kExcitationInternal, 0.004, str(""), namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,terminalConfig:103,units:103,micSensitivity:19,maxSndPressLevel:19,"
       "currExcSrc:103,currExcVal:19,customScaleName:79",
       "Dev2/ai7,mic,-1,10081,50,120,10200,0.004,", "mic"},
      {"VyrCreateAOCurrentChan", "MAPICreateAOCurrentChan",
       [&](RefnumCookie t) {
         return VyrCreateAOCurrentChan(nullptr, t, str("Dev2/ao0"), str(""), 0, 0.02, kCurrentUnitsAmps, str(""),
                                       namesOut, errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,customScaleName:79",
       "Dev2/ao0,,0,0.02,10342,", "Dev2/ao0"},
      {"VyrCreateAOFuncGenChan", "MAPICreateAOFuncGenChan",
       [&](RefnumCookie t) {
         return VyrCreateAOFuncGenChan(nullptr, t, str("Dev2/ao1"), str("sine"), kFuncGenSine, 1000, 2, 1, namesOut,
                                       errorOut);
       },
       "channelNameIn:79,physicalChannelName:79,type:103,frequency:19,amplitude:19,offset:19",
       "Dev2/ao1,sine,14751,1000,2,1", "sine"},
  };
  // Counts the cases to give each refnum its own text, "every 0", "every 1" and so on. Each case
  // then works in a fresh task, which lets several cases use the same physical channel, such as
  // Dev2/ai0.
  int index = 0;
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.traced);
    tool->clear();
    qzvyxTesting::clearCallLog();
    int32_t code = c.call(refnum("every " + std::to_string(index++)));
    // The code is checked with EXPECT on both branches, so the checks below also run for the
    // refused case: its trace and its framework call must be there just as for the others.
    if (c.names.empty()) {
      EXPECT_EQ(code, kErrorScaleNotFound);
    } else {
      EXPECT_EQ(code, 0) << oxkrtTest::text(errorOut);
    }
    const qzpeekrTesting::tCall* call = only(c.traced);
    // An ASSERT leaves the whole test and not just this round, so a missing trace hides the
    // results of all later cases.
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(shape(call->params), "taskName:79," + c.params);
    EXPECT_EQ(call->paramsEnded, int32_t(call->params.size()));
    auto created = qzvyxTesting::callsTo(c.framework);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(valuesOf(created[0]), c.values);
    // The output is shared by all cases. The refused one follows a case that left "Dev2/ai1" in
    // it, so its empty text shows that a refusal clears old names.
    EXPECT_EQ(oxkrtTest::text(namesOut), c.names);
  }
}

TEST_F(TracedChannels, BridgeArraysAreTracedWhenThereAndReachTheFrameworkWhole) {
  using namespace nQZVYXA100;
  // A null electrical array: no size or values traced, an empty vector passed,
  // which the framework refuses naming the channel.
  ASSERT_EQ(VyrCreateAIForceBridgeTableChan(nullptr, refnum("nullTable"), str("Dev2/ai0"), str(""), 0, 100,
                                            kForceUnitsNewtons, kBridgeFull, kExcitationInternal, 10, 350, nullptr,
                                            kBridgeElectricalMillivoltsPerVolt, reals({0, 50, 100}),
                                            kBridgePhysicalNewtons, str(""), namesOut, errorOut),
            kErrorValueNotSupported);
  const qzpeekrTesting::tCall* call = only("VyrCreateAIForceBridgeTableChan");
  ASSERT_NE(call, nullptr);
  // The task and the nine common bridge parameters make 10. Then come the electrical units, the
  // size and values of the physical array, its units and the scale, 15 in all. With an electrical
  // array there would be 17.
  EXPECT_EQ(call->paramsEnded, 15);
  EXPECT_EQ(call->params[10].name, "electricalUnits") << "where the size would have been";
  EXPECT_EQ(call->params[11].name, "physicalValues.size");
  // The log is read with at(0), which throws if the framework was never called. The null array has
  // to get that far as an empty one, since the refusal comes from the framework.
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateAIForceBridgeTableChan").at(0)["electricalValues"], "");
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev2/ai0"), std::string::npos) << oxkrtTest::text(errorOut);
  EXPECT_EQ(call->results[1].bytes, oxkrtTest::text(errorOut));

  // Twelve forward coefficients: a count of 12, the first 8 traced, all 12 passed.
  tool->clear();
  qzvyxTesting::clearCallLog();
  std::vector<double> forward{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  call = traceOfSuccess(VyrCreateAIForceBridgePolynomialChan(
                            nullptr, refnum("longPolynomial"), str("Dev2/ai1"), str(""), 0, 100, kForceUnitsNewtons,
                            kBridgeFull, kExcitationInternal, 10, 350, reals(forward), reals({0, 0.004}),
                            kBridgeElectricalMillivoltsPerVolt, kBridgePhysicalNewtons, str(""), namesOut, errorOut),
                        "VyrCreateAIForceBridgePolynomialChan");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->params[10].name, "forwardCoeffs.size");
  // The traced value is a run of bytes with no promise of alignment, so it is copied into an
  // integer and not read through a cast pointer.
  int32_t count = 0;
  std::memcpy(&count, call->params[10].bytes.data(), 4);
  EXPECT_EQ(count, 12);
  // 64 bytes are 8 doubles of 8 bytes, the values 0 to 7. The size traced before them still says
  // 12, so a reader of the trace can tell that it was cut short.
  EXPECT_EQ(call->params[11].bytes, std::string(reinterpret_cast<const char*>(forward.data()), 64));
  EXPECT_EQ(call->paramsEnded, 17);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateAIForceBridgePolynomialChan").at(0)["forwardCoefficients"],
            "0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11");
}

TEST_F(TracedChannels, TheRosetteReturnsItsGagesAndItsCalculatedChannels) {
  using namespace nQZVYXA100;
  LStrHandle calculatedOut = str("");
  // Captures by reference, so each call writes to whatever namesOut and calculatedOut hold at that
  // time. The last part of the test relies on this when it puts new handles in both. Only the task
  // and the measurement types vary between the calls.
  auto rosette = [&](RefnumCookie task, UHandle types) {
    return VyrCreateAIRosetteStrainGageChan(nullptr, task, str("Dev2/ai0:2"), str(""), -0.001, 0.001,
                                            kRosetteRectangular, 0, types, kStrainQuarterBridgeI, 0,
                                            kExcitationInternal, 2.5, 2, 350, 0.3, namesOut, calculatedOut, errorOut);
  };
  RefnumCookie task = refnum("rosette");
  ASSERT_EQ(rosette(task, integers({kRosettePrincipalStrain1, kRosetteCartesianStrainX})), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(namesOut), "Dev2/ai0:2");
  // Named with the text the library's string pack gives for each measurement.
  EXPECT_EQ(oxkrtTest::text(calculatedOut), "Dev2/ai0_Principal Strain 1, Dev2/ai0_Cartesian Strain X");
  const qzpeekrTesting::tCall* call = only("VyrCreateAIRosetteStrainGageChan");
  ASSERT_NE(call, nullptr);
  // Unlike the strain gage export, this one traces no units and no scale. The measurement types
  // are traced as a size and an array with code 4, where the arrays of doubles elsewhere have 20.
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,rosetteType:103,"
            "gageOrientation:19,rosetteMeasurementTypes.size:3,rosetteMeasurementTypes:4,strainConfig:103,"
            "leadWireResist:19,excitSource:103,excitValue:19,gageFactor:19,nominalGageResist:19,poissonRatio:19");
  EXPECT_EQ(call->paramsEnded, 16);
  EXPECT_EQ(shape(call->results),
            "rawStrainChannelsOut:79,calculatedRosetteChannelsOut:79,extendedErrorInfoForPeekr:79,:23");
  // One more than for the other creations, because the calculated channels are a second output in
  // front of the error text.
  EXPECT_EQ(call->returnsEnded, 4);
  auto created = qzvyxTesting::callsTo("MAPICreateAIRosetteStrainGageChan");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["measurementTypes"], "15971, 15974");
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
  // Three gages from "Dev2/ai0:2" and two measurements make five. The two checks below sit on
  // either side of the border: index 2 is the last gage, index 3 the first calculated channel.
  ASSERT_EQ(snapshot.channels.size(), 5u) << "one channel per gage, then the calculated ones";
  EXPECT_FALSE(snapshot.channels[2].calculation);
  EXPECT_TRUE(snapshot.channels[3].calculation);

  // Without measurement types: 14 parameters, an empty vector the framework
  // refuses, and both outputs emptied.
  tool->clear();
  qzvyxTesting::clearCallLog();
  // Both outputs still hold the names from the successful run above, so finding them empty below
  // shows that the refusal cleared them.
  EXPECT_EQ(rosette(refnum("emptyRosette"), nullptr), kErrorValueNotSupported);
  call = only("VyrCreateAIRosetteStrainGageChan");
  ASSERT_NE(call, nullptr);
  // The 16 parameters of the full call less the size and the array, which are not traced when the
  // handle is null.
  EXPECT_EQ(call->paramsEnded, 14);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateAIRosetteStrainGageChan").at(0)["measurementTypes"], "");
  EXPECT_EQ(oxkrtTest::text(namesOut), "");
  EXPECT_EQ(oxkrtTest::text(calculatedOut), "");
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev2/ai0"), std::string::npos) << oxkrtTest::text(errorOut);

  // Without a string pack the callback answers kErrorMissingObject, which refuses the
  // creation: nothing is made and both outputs are empty.
  nQZORB100::tClassImplementation unmakeable{nQZOXKAI100::getStringPackClassName().c_str()};
  // Registers a factory that returns null under the string pack's class name. It stays in force
  // until the end of the scope, so the runs that need the real texts have to come before it. It is
  // declared after the object it uses and is therefore destroyed first.
  nQZORB100::tClassRegistration shadow(unmakeable, []() -> nQZORB100::tObject* { return nullptr; });
  namesOut = str("kept?");
  calculatedOut = str("kept?");
  RefnumCookie noPack = refnum("noPack");
  EXPECT_EQ(rosette(noPack, integers({kRosettePrincipalStrain1})), kErrorMissingObject);
  EXPECT_EQ(oxkrtTest::text(namesOut), "");
  EXPECT_EQ(oxkrtTest::text(calculatedOut), "");
  // The ASSERT matters because the same snapshot object still holds the five channels read
  // earlier. The lookup succeeding also shows that the task itself exists, only without channels.
  ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(noPack), snapshot));
  EXPECT_TRUE(snapshot.channels.empty());
}

// Once both lists are joined, a step that fails (here the host's resize of
// the first output) leaves the outputs it has not reached as the caller
// passed them; only a failed join empties both.
TEST_F(TracedChannels, ARosetteStepThatFailsAfterTheJoinLeavesTheOutputsAsTheyWere) {
  using namespace nQZVYXA100;
  tool->setMode(0);
  RefnumCookie task = 0;
  // The task, like every handle below, is made before the failure is armed. Otherwise one of these
  // preparations could meet the failing allocation in place of the export.
  create("rosetteAfterJoin", "", 1, &task);  // made beforehand, without channels
  LStrHandle rawOut = str("kept raw"), calculatedOut = str("kept calculated"), gages = str("Dev2/ai0:2"),
             name = str("");
  UHandle types = integers({kRosettePrincipalStrain1, kRosetteCartesianStrainX});
  oxkrtTesting::failAllocation(1);
  // The code is kept in a variable so that the failure can be switched off before any check runs,
  // as the checks read handles and build messages of their own.
  const int32_t code = VyrCreateAIRosetteStrainGageChan(nullptr, task, gages, name, -0.001, 0.001,
                                                        kRosetteRectangular, 0, types, kStrainQuarterBridgeI, 0,
                                                        kExcitationInternal, 2.5, 2, 350, 0.3, rawOut, calculatedOut,
                                                        errorOut);
  oxkrtTesting::failAllocation(0);
  EXPECT_EQ(code, kErrorOutOfMemory) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(rawOut), "kept raw");
  EXPECT_EQ(oxkrtTest::text(calculatedOut), "kept calculated");
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
  EXPECT_EQ(snapshot.channels.size(), 5u) << "the gages and the calculated channels stay in the task";
}

// The usage type is traced only where its channel type gives it an attribute number, as for the
// analog input. The other two rows lack it, so everything after the physical channel moves up one
// place. The unknown type 9999 is still passed on and is refused with kErrorValueNotSupported.
TEST_F(TracedChannels, TheGenericFormLabelsTheUsageTypeByItsChannelType) {
  using namespace nQZVYXA100;
  const struct {
    uint32_t channelType;
    int32_t usage;
    uint32_t grouping;
    const char* physical;
    const char* params;
    int32_t code;
  } cases[] = {
      {kChannelTypeAI, kUsageVoltage, 0, "Dev1/ai0",
       "taskName:79,channelNameIn:79,physicalChannelName:79,usageType:103,channelType:103,lineGroupingType:79,"
       "customScale:79",
       0},
      {kChannelTypeDI, 0, 2, "Dev1/port0/line0:1",
       "taskName:79,channelNameIn:79,physicalChannelName:79,channelType:103,lineGroupingType:79,customScale:79", 0},
      {9999, 1, 1, "Dev1/ai1",
       "taskName:79,channelNameIn:79,physicalChannelName:79,channelType:103,lineGroupingType:79,customScale:79",
       kErrorValueNotSupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channelType);
    tool->clear();
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(VyrCreateChannel140(nullptr, refnum("generic " + std::to_string(c.channelType)), str(""), str(c.physical),
                                  c.usage, c.channelType, c.grouping, str(""), namesOut, errorOut),
              c.code)
        << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall* call = only("VyrCreateChannel140");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(shape(call->params), c.params);
    // Only the first row has the voltage usage. In the other rows index 3 is the channel type, so
    // this check would compare the wrong parameter there.
    if (c.usage == kUsageVoltage) {
      int32_t label[2] = {0x0695, kUsageVoltage};
      EXPECT_EQ(call->params[3].bytes, std::string(reinterpret_cast<const char*>(label), 8));
    }
    auto created = qzvyxTesting::callsTo("MAPICreateChannel");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["lineGrouping"], std::to_string(c.grouping)) << "passed as the host gave it";
  }
  // A line grouping of 2 is traced as the empty text.
  tool->clear();
  // This form has no leading pointer argument. The channel name goes on with its blanks, but the
  // scale " \tS\n" is trimmed to "S", which names no scale the framework has, hence the error.
  ASSERT_EQ(VyrCreateChannel(refnum("older"), str("  n  "), str("Dev1/port1/line0"), 0, kChannelTypeDO, 2,
                             str(" \tS\n"), namesOut, errorOut),
            kErrorScaleNotFound);
  const qzpeekrTesting::tCall* call = only("VyrCreateChannel140");
  ASSERT_NE(call, nullptr) << "the older form traces as the newer one";
  EXPECT_EQ(call->params[4].bytes, "");
  // The framework's log was not cleared after the loop and still holds the call of its last case,
  // so the newest entry is taken with back().
  auto created = qzvyxTesting::callsTo("MAPICreateChannel");
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(created.back()["channelName"], "  n  ");
  EXPECT_EQ(created.back()["customScaleName"], "S");
}

// The names of a list that failed to grow cannot be told: the output is
// emptied, and kErrorOutOfMemory comes from the export's own line.
TEST_F(TracedChannels, AListThatFailedToGrowEmptiesTheNamesAtTheExportsLine) {
  // A real channel is created first so that the output holds "Dev1/ai0". Emptying it would show
  // nothing if it were empty from the start.
  RefnumCookie task = refnum("failedList");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0"), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(oxkrtTest::text(namesOut), "Dev1/ai0");
  nQZPAL100::tVector<std::u16string> list;
  // This switch belongs to the library of tVector, not to the host's memory as in the rosette
  // test. It is turned off right after the push, so the error below can come only from the state
  // the list carries and not from a new failed allocation.
  qzpalTesting::failAllocation(1);
  EXPECT_FALSE(list.push_back(u"Dev1/ai1"));
  qzpalTesting::failAllocation(0);
  nQZMDBG100::tStatus2 status;
  // The two numbers are source lines for the status to report. A list that failed to grow must be
  // reported with the second, 5693, together with the export's source name.
  nQZOXKAI100::detail::writeChannelNames(sessionOf(task), list, namesOut, {5691, 5693}, status);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  EXPECT_STREQ(status.getFile(), nQZOXKAI100::kCreateChannelSource);
  EXPECT_EQ(status.getLine(), 5693u);
  EXPECT_EQ(oxkrtTest::text(namesOut), "");
}

// No fixture is needed, as the function works on a status alone. The first call also shows that a
// known type leaves the status free of error, since the same object is then used for the unknown
// one.
TEST(UsageTypeAttribute, AnUnknownChannelTypeIsDescribedAndAnEarlierErrorKept) {
  nQZMDBG100::tStatus2 status;
  EXPECT_EQ(nQZOXKAI100::remapAttributeEnumValueWithStatus(nQZVYXA100::kChannelTypeAO, status), 0x1108u);
  EXPECT_EQ(nQZOXKAI100::remapAttributeEnumValueWithStatus(12345, status), 0u);
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  // The description has to be there before it is searched. The report item for the property shows
  // that the error names what was refused and not just a code.
  const nQZMDBG100::tStatus2Description* description = status.getDescription();
  ASSERT_NE(description, nullptr);
  EXPECT_NE(description->findReportItem(nQZMDBG100::kReportKeyPropertyID), nullptr);

  nQZMDBG100::tStatus2 earlier;
  earlier.setCode(-1, "test", "test", 1);
  // The analog input type is a known one, whose number 0x0695 appears in the generic form's trace
  // above. The 0 returned here is therefore due to the earlier error alone, and that error's code
  // of -1 must survive.
  EXPECT_EQ(nQZOXKAI100::remapAttributeEnumValueWithStatus(nQZVYXA100::kChannelTypeAI, earlier), 0u);
  EXPECT_EQ(earlier.getCode(), -1);
}

}  // namespace
