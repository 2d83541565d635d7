// The channel-creation exports with the tracing tool present: the traced
// names, parameters in their order and types, and the results with the
// error text of a refusal.
#include "channelTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;

class TracedChannels : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    tool = &tracingTests::toolOfVersion(3, 0);
    tool->clear();
  }
  // The one call of `function` in the tool's records; null when not exactly one.
  const qzpeekrTesting::tCall* only(const std::string& function) {
    calls_ = tool->calls();
    const qzpeekrTesting::tCall* found = nullptr;
    int count = 0;
    for (const auto& call : calls_)
      if (call.function == function) ++count, found = &call;
    return count == 1 ? found : nullptr;
  }
  static std::string described(const std::vector<qzpeekrTesting::tDescriptor>& descriptors) {
    std::string out;
    for (const auto& d : descriptors) out += (out.empty() ? "" : ",") + d.name + ":" + std::to_string(d.typeCode);
    return out;
  }
  qzpeekrTesting::tTool* tool = nullptr;

 private:
  std::vector<qzpeekrTesting::tCall> calls_;
};

using tVoltageExport = int32_t (*)(uint32_t*, RefnumCookie, LStrHandle, LStrHandle, int32_t, double, double, int32_t,
                                   LStrHandle, LStrHandle, LStrHandle);

TEST_F(TracedChannels, TheVoltageExportsTraceTheirParametersAndReachTheirFrameworkCall) {
  const struct {
    tVoltageExport function;
    const char* traced;
    const char* framework;
    const char* physical;
    int32_t unitsAttribute;
  } cases[] = {
      {VyrCreateAIVoltageChan, "VyrCreateAIVoltageChan", "MAPICreateAIVoltageChan", "Dev1/ai0:1", 0x1094},
      {VyrCreateAIVoltageRMSChan, "VyrCreateAIVoltageRMSChan", "MAPICreateAIVoltageRMSChan", "Dev1/ai2:3", 0x17E2},
      {VyrCreateAOVoltageChan, "VyrCreateAOVoltageChan", "MAPICreateAOVoltageChan", "Dev1/ao0:1", 0x1184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    tool->clear();
    qzvyxTesting::clearCallLog();
    RefnumCookie task = refnum(std::string("traced ") + c.traced);
    ASSERT_EQ(c.function(nullptr, task, str(c.physical), str(""), kDefault, -5, 5, kVolts, str(" "), namesOut,
                         errorOut),
              0)
        << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall* call = only(c.traced);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(described(call->params),
              "taskName:79,channelNameIn:79,physicalChannelName:79,terminalConfig:103,minVal:19,maxVal:19,"
              "units:103,customScaleName:79");
    EXPECT_EQ(call->paramsEnded, 8);
    EXPECT_EQ(call->params[0].bytes, std::string("traced ") + c.traced) << "the task the trace's lookup made";
    int32_t terminal[2] = {0x1097, kDefault}, units[2] = {c.unitsAttribute, kVolts};
    EXPECT_EQ(call->params[3].bytes, std::string(reinterpret_cast<const char*>(terminal), 8));
    EXPECT_EQ(call->params[6].bytes, std::string(reinterpret_cast<const char*>(units), 8));
    EXPECT_EQ(described(call->results), "channelNamesOut:79,extendedErrorInfoForPeekr:79,:23");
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

TEST_F(TracedChannels, TheCurrentExportsTraceTheShuntValueAsAnInterval) {
  for (auto* function : {VyrCreateAICurrentChan, VyrCreateAICurrentRMSChan}) {
    tool->clear();
    qzvyxTesting::clearCallLog();
    RefnumCookie task = refnum(function == VyrCreateAICurrentChan ? "current" : "currentRMS");
    ASSERT_EQ(function(nullptr, task, str("Dev1/ai8"), str("loop"), kDefault, 0.004, 0.02,
                       nQZVYXA100::kCurrentUnitsAmps, nQZVYXA100::kShuntExternal, 249.0, str("\t"), namesOut,
                       errorOut),
              0)
        << oxkrtTest::text(errorOut);
    const bool rms = function == VyrCreateAICurrentRMSChan;
    const qzpeekrTesting::tCall* call = only(rms ? "VyrCreateAICurrentRMSChan" : "VyrCreateAICurrentChan");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(described(call->params),
              "taskName:79,channelNameIn:79,physicalChannelName:79,terminalConfig:103,minVal:19,maxVal:19,"
              "units:103,shuntResistorLoc:103,extShuntResistorVal:81,customScaleName:79");
    int32_t units[2] = {rms ? 0x17E3 : 0x0701, nQZVYXA100::kCurrentUnitsAmps};
    EXPECT_EQ(call->params[6].bytes, std::string(reinterpret_cast<const char*>(units), 8));
    auto created = qzvyxTesting::callsTo(rms ? "MAPICreateAICurrentRMSChan" : "MAPICreateAICurrentChan");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["externalShuntValue"], "249");
    EXPECT_EQ(created[0]["shuntLocation"], std::to_string(nQZVYXA100::kShuntExternal));
    EXPECT_EQ(oxkrtTest::text(namesOut), "loop");
  }
}

TEST_F(TracedChannels, TheThermocoupleTracesUnderItsOlderNameAndTrimsTheColdJunction) {
  ASSERT_EQ(VyrCreateAIThrmcplChan(nullptr, refnum("thermocouple"), str("Dev1/ai3"), str(""), 0, 100,
                                   nQZVYXA100::kTemperatureDegC, nQZVYXA100::kThermocoupleK, nQZVYXA100::kCJCChannel,
                                   25, str(" Dev1/ai15\t"), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  const qzpeekrTesting::tCall* call = only("VyrCreateThrmcplChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(described(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,"
            "thermocoupleType:103,cjcSource:103,cjcVal:19,cjcChannel:79");
  EXPECT_EQ(call->paramsEnded, 10);
  EXPECT_EQ(call->params[9].bytes, " Dev1/ai15\t") << "traced as the host gave it";
  auto created = qzvyxTesting::callsTo("MAPICreateAIThrmcplChan");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["cjcChannel"], "Dev1/ai15");
}

TEST_F(TracedChannels, TheResistiveSensorExportsTraceTheirArgumentsInOrder) {
  ASSERT_EQ(VyrCreateAIRTDChan(nullptr, refnum("rtd"), str("Dev1/ai10"), str("pt100"), 0, 300,
                               nQZVYXA100::kTemperatureDegC, nQZVYXA100::kRTDPt3851, nQZVYXA100::kResistance4Wire,
                               nQZVYXA100::kExcitationExternal, 0.001, 100, namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  const qzpeekrTesting::tCall* call = only("VyrCreateAIRTDChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(described(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,rtdType:103,"
            "resistanceConfig:103,currentExcitSource:103,currentExcitVal:19,r0:19");
  EXPECT_EQ(oxkrtTest::text(namesOut), "pt100");
  auto created = qzvyxTesting::callsTo("MAPICreateAIRTDChan");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["r0"], "100");
  EXPECT_EQ(created[0]["excitationValue"], "0.001");

  tool->clear();
  ASSERT_EQ(VyrCreateAIThrmstrChanIex(nullptr, refnum("thermistor"), str("Dev1/ai13"), str(""), 0, 100,
                                      nQZVYXA100::kTemperatureDegC, nQZVYXA100::kResistance4Wire,
                                      nQZVYXA100::kExcitationExternal, 0.0001, 1.295e-3, 2.158e-4, 9.0e-8, namesOut,
                                      errorOut),
            0)
      << oxkrtTest::text(errorOut);
  call = only("VyrCreateAIThrmstrChanIex");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(described(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,"
            "resistanceConfig:103,currentExcitSource:103,currentExcitVal:19,a:19,b:19,c:19");

  tool->clear();
  ASSERT_EQ(VyrCreateAIResistanceChan(nullptr, refnum("resistance"), str("Dev1/ai14"), str(""), 0, 1000,
                                      nQZVYXA100::kResistanceUnitsOhms, nQZVYXA100::kResistance2Wire,
                                      nQZVYXA100::kExcitationExternal, 0.001, str(" "), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  call = only("VyrCreateAIResistanceChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(described(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,"
            "resistanceConfig:103,currentExcitSrc:103,extCurrentExcitVal:19,customScaleName:79");

  tool->clear();
  ASSERT_EQ(VyrCreateAIThrmstrChanVex(nullptr, refnum("thermistorVex"), str("Dev1/ai15"), str(""), 0, 100,
                                      nQZVYXA100::kTemperatureDegC, nQZVYXA100::kResistance4Wire,
                                      nQZVYXA100::kExcitationExternal, 2.5, 1.295e-3, 2.158e-4, 9.0e-8, 5000, namesOut,
                                      errorOut),
            0)
      << oxkrtTest::text(errorOut);
  call = only("VyrCreateAIThrmstrChanVex");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->paramsEnded, 13);
  EXPECT_EQ(call->params[7].name, "voltageExcitSource");
  EXPECT_EQ(call->params[12].name, "r1");

  tool->clear();
  ASSERT_EQ(VyrCreateAIFreqVoltageChan(nullptr, refnum("frequency"), str("Dev1/ai15"), str(""), 1, 1000,
                                       nQZVYXA100::kFrequencyUnitsHertz, 2.5, 0.1, str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  call = only("VyrCreateAIFreqVoltageChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(described(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,minVal:19,maxVal:19,units:103,level:19,"
            "hysteresis:19,customScaleName:79");
}

TEST_F(TracedChannels, ARefusalTracesTheErrorTextTheCallerGets) {
  ASSERT_EQ(VyrCreateAOVoltageChan(nullptr, refnum("tracedOutput"), str("Dev1/ao0"), str(""), -1, -20, 20, kVolts,
                                   str(""), namesOut, errorOut),
            nQZMSAI100::kErrorRangeNotSupported);
  const qzpeekrTesting::tCall* call = only("VyrCreateAOVoltageChan");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->results.size(), 3u);
  EXPECT_EQ(call->results[1].bytes, oxkrtTest::text(errorOut)) << "the traced text is the caller's";
  EXPECT_NE(call->results[1].bytes.find("Dev1/ao0"), std::string::npos);
  EXPECT_EQ(call->results[2].success, 0);
}

TEST_F(TracedChannels, TheDigitalExportsTraceTheLineGroupingAsAWord) {
  RefnumCookie task = refnum("tracedDigital");
  const struct {
    int32_t grouping;
    const char* word;
  } cases[] = {{0, "SingleLinePerChannel"}, {1, "MultipleLinesPerChannel"}, {-1, ""}};
  int line = 0;
  for (const auto& c : cases) {
    tool->clear();
    std::string lines = "Dev1/port0/line" + std::to_string(line++);
    ASSERT_EQ(VyrCreateDOChan(nullptr, task, str(lines), str(""), c.grouping, namesOut, errorOut), 0);
    const qzpeekrTesting::tCall* call = only("VyrCreateDOChan");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(described(call->params), "taskName:79,channelNameIn:79,lines:79,lineGroupingType:79");
    EXPECT_EQ(call->params[3].bytes, c.word);
    EXPECT_EQ(call->params[3].size, int32_t(std::string(c.word).size()));
  }
}

}  // namespace
