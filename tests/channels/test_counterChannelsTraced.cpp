// The counter channel exports with the tracing tool present: each traced
// under its name with its parameters in host order and their type codes,
// each reaching its framework call with the host's values unchanged, and
// the single source terminal of the tick forms.
#include <cstdio>
#include <cstring>
#include <functional>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>

#include "channelTestSupport.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;
using namespace nQZVYXA100;

using TracedCounters = tracingTests::tTraced<ChannelTest>;
using tracingTests::shape;

// The values of a call's arguments after the task, comma-separated.
std::string valuesOf(const qzvyxTesting::tCall& call) {
  // Argument 0 is the task and is skipped. The comma goes before each value but the first, so an
  // empty value still keeps its place: a blank channel name shows as ",," and a blank last
  // argument as a comma at the end.
  std::string joined;
  for (size_t i = 1; i < call.arguments.size(); ++i) joined += (i > 1 ? "," : "") + call.arguments[i].value;
  return joined;
}

std::string n(int64_t value) { return std::to_string(value); }

// The attribute identifiers that label the traced enumerations, in order.
std::vector<uint32_t> enumerationLabels(const qzpeekrTesting::tCall& call) {
  std::vector<uint32_t> labels;
  for (const auto& d : call.params)
    if (d.typeCode == 103) {
      // The label stays 0 when the data is not the 8 bytes of an identifier and a value, so an
      // entry of the wrong size shows up as a wrong label instead of being read past its end.
      uint32_t id = 0;
      if (d.bytes.size() == 8) std::memcpy(&id, d.bytes.data(), 4);
      labels.push_back(id);
    }
  return labels;
}

// Every counter export: its traced parameters (after "taskName") with their
// type codes and the attributes of its enumerations, the framework call it
// reaches with the host's values in host order, and the names it returns.
// The custom scale names are blank, which the export trims to none.
TEST_F(TracedCounters, EveryExportTracesItsParametersAndReachesItsFrameworkCallInHostOrder) {
  const int32_t hz = kFrequencyUnitsHertz, s = kTimeUnitsSeconds, rising = kEdgeRising, falling = kEdgeFalling;
  // One export with what it must leave in three places: the trace (params and labels), the
  // framework's call log (values) and the host's output (names). The labels follow the order in
  // which the entries of type 103 stand in params, so a change to one needs the same change in the
  // other.
  struct tCase {
    const char* traced;
    const char* framework;
    std::function<int32_t(RefnumCookie)> call;
    std::string params;
    std::vector<uint32_t> labels;
    std::string values;
    std::string names;
  };
  // These two entries follow the task's name in each of the cases; "taskName:79," is put in front
  // at the comparison.
  const std::string head = "channelNameIn:79,counter:79,";
  const tCase cases[] = {
      {"VyrCreateCIFreqChan", "MAPICreateCIFreqChan",
       [&](RefnumCookie t) {
         // The scale of a space and a tab ends up empty, which is why the expected values finish
         // with "4,". The channel name f was given, so f is also the name returned.
         return VyrCreateCIFreqChan(nullptr, t, str("Dev1/ctr0"), str("f"), 10, 1000, hz, rising,
                                    kCounterLowFrequency1Counter, 0.001, 4, str(" \t"), namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,units:103,startingEdge:103,measMethod:103,measTime:19,divisor:1,customScaleName:79",
       {0x18A1, 0x0799, 0x0144},
       "Dev1/ctr0,f,10,1000," + n(hz) + "," + n(rising) + "," + n(kCounterLowFrequency1Counter) + ",0.001,4,", "f"},
      {"VyrCreateCIPeriodChan", "MAPICreateCIPeriodChan",
       [&](RefnumCookie t) {
         // No channel name is given here, so the name returned is the counter's own, Dev1/ctr1.
         // Units, edge and method all differ from the frequency case, and so do their three
         // labels.
         return VyrCreateCIPeriodChan(nullptr, t, str("Dev1/ctr1"), str(""), 0.001, 0.1, s, falling,
                                      kCounterLargeRange2Counters, 0.01, 10, str(""), namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,units:103,startingEdge:103,measMethod:103,measTime:19,divisor:1,customScaleName:79",
       {0x18A3, 0x0852, 0x192C},
       "Dev1/ctr1,,0.001,0.1," + n(s) + "," + n(falling) + "," + n(kCounterLargeRange2Counters) + ",0.01,10,",
       "Dev1/ctr1"},
      {"VyrCreateCICountEdgesChan", "MAPICreateCICountEdgesChan",
       [&](RefnumCookie t) {
         // 4294967295 is the largest 32-bit unsigned value; handled as signed anywhere on the way,
         // it would arrive as -1.
         return VyrCreateCICountEdgesChan(nullptr, t, str("Dev1/ctr2"), str("edges"), rising, 4294967295u, kCountDown,
                                          namesOut, errorOut);
       },
       head + "edge:103,initialCount:1,countDirection:103", {0x0697, 0x0696},
       "Dev1/ctr2,edges," + n(rising) + ",4294967295," + n(kCountDown), "edges"},
      {"VyrCreateCIDutyCycleChan", "MAPICreateCIDutyCycleChan",
       [&](RefnumCookie t) {
         // The limits are traced as minFreq and maxFreq here, not as minVal and maxVal, and there
         // are no units, so the starting edge is the only enumeration.
         return VyrCreateCIDutyCycleChan(nullptr, t, str("Dev1/ctr3"), str(""), 100, 10000, rising, str("\n"),
                                         namesOut, errorOut);
       },
       head + "minFreq:19,maxFreq:19,startingEdge:103,customScaleName:79", {0x3092},
       "Dev1/ctr3,,100,10000," + n(rising) + ",", "Dev1/ctr3"},
      {"VyrCreateCIPulseWidthChan", "MAPICreateCIPulseWidthChan",
       [&](RefnumCookie t) {
         // The call log prints 1e-6 as 1e-06, and the expected text has to use the same form.
         return VyrCreateCIPulseWidthChan(nullptr, t, str("Dev1/ctr0"), str(""), 1e-6, 0.1, s, falling, str(""),
                                          namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,units:103,startingEdge:103,customScaleName:79", {0x0823, 0x0825},
       "Dev1/ctr0,,1e-06,0.1," + n(s) + "," + n(falling) + ",", "Dev1/ctr0"},
      {"VyrCreateCISemiPeriodChan", "MAPICreateCISemiPeriodChan",
       [&](RefnumCookie t) {
         // Takes no starting edge, so only the units are labelled.
         return VyrCreateCISemiPeriodChan(nullptr, t, str("Dev1/ctr1"), str(""), 1e-6, 0.1, s, str(""), namesOut,
                                          errorOut);
       },
       head + "minVal:19,maxVal:19,units:103,customScaleName:79", {0x18AF}, "Dev1/ctr1,,1e-06,0.1," + n(s) + ",",
       "Dev1/ctr1"},
      {"VyrCreateCITwoEdgeSepChan", "MAPICreateCITwoEdgeSepChan",
       [&](RefnumCookie t) {
         // The first edge is rising and the second falling, so swapping the two would change the
         // expected values.
         return VyrCreateCITwoEdgeSepChan(nullptr, t, str("Dev1/ctr2"), str(""), 1e-6, 0.1, s, rising, falling,
                                          str(""), namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,units:103,firstEdge:103,secondEdge:103,customScaleName:79",
       {0x18AC, 0x0833, 0x0834}, "Dev1/ctr2,,1e-06,0.1," + n(s) + "," + n(rising) + "," + n(falling) + ",",
       "Dev1/ctr2"},
      {"VyrCreateCILinEncoderChan", "MAPICreateCILinEncoderChan",
       [&](RefnumCookie t) {
         // The index enable is given as 7 on purpose: any nonzero value means true, and the
         // expected "7" shows that it is passed on as it came and not turned into 1.
         return VyrCreateCILinEncoderChan(nullptr, t, str("Dev1/ctr3"), str("slide"), kEncoderX4, 7, 0.5,
                                          kZIndexAHighBHigh, kLengthUnitsMeters, 0.0001, 0.25, str(""), namesOut,
                                          errorOut);
       },
       head + "decodingType:103,ZidxEnable:21,ZidxVal:19,ZidxPhase:103,units:103,distPerPulse:19,initialPos:19,"
              "customScaleName:79",
       {0x21E6, 0x0889, 0x18A9},
       "Dev1/ctr3,slide," + n(kEncoderX4) + ",7,0.5," + n(kZIndexAHighBHigh) + "," + n(kLengthUnitsMeters) +
           ",0.0001,0.25,",
       "slide"},
      {"VyrCreateCIAngEncoderChan", "MAPICreateCIAngEncoderChan",
       [&](RefnumCookie t) {
         // Shares the labels of the decoding type and the index phase with the linear encoder, but
         // has its own for the units. The pulses per revolution are a whole number with type code
         // 1, where the linear form has a distance with type code 19.
         return VyrCreateCIAngEncoderChan(nullptr, t, str("Dev1/ctr0"), str(""), kEncoderX1, 0, 0, kZIndexALowBLow,
                                          kAngleUnitsDegrees, 1024, 90, str(""), namesOut, errorOut);
       },
       head + "decodingType:103,ZidxEnable:21,ZidxVal:19,ZidxPhase:103,units:103,pulsesPerRev:1,initialAngle:19,"
              "customScaleName:79",
       {0x21E6, 0x0889, 0x18A6},
       "Dev1/ctr0,," + n(kEncoderX1) + ",0,0," + n(kZIndexALowBLow) + "," + n(kAngleUnitsDegrees) + ",1024,90,",
       "Dev1/ctr0"},
      {"VyrCreateCILinVelocityChan", "MAPICreateCILinVelocityChan",
       [&](RefnumCookie t) {
         // The velocity forms put the decoding type between the limits and the units, so its label
         // 0x21E6 comes first, as it does for the position encoders.
         return VyrCreateCILinVelocityChan(nullptr, t, str("Dev1/ctr1"), str(""), 0, 5, kEncoderX2,
                                           kVelocityMetersPerSecond, 0.001, str(""), namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,decodingType:103,units:103,distPerPulse:19,customScaleName:79", {0x21E6, 0x30DA},
       "Dev1/ctr1,,0,5," + n(kEncoderX2) + "," + n(kVelocityMetersPerSecond) + ",0.001,", "Dev1/ctr1"},
      {"VyrCreateCIAngVelocityChan", "MAPICreateCIAngVelocityChan",
       [&](RefnumCookie t) {
         // Differs from the linear form in the label of the units and in taking whole pulses per
         // revolution, 500, in place of a distance per pulse.
         return VyrCreateCIAngVelocityChan(nullptr, t, str("Dev1/ctr2"), str(""), 0, 3000, kEncoderX4,
                                           kAngularVelocityRPM, 500, str(""), namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,decodingType:103,units:103,pulsesPerRev:1,customScaleName:79", {0x21E6, 0x30D8},
       "Dev1/ctr2,,0,3000," + n(kEncoderX4) + "," + n(kAngularVelocityRPM) + ",500,", "Dev1/ctr2"},
      {"VyrCreateCIGPSTimestampChan", "MAPICreateCIGPSTimestampChan",
       [&](RefnumCookie t) {
         // Has no limits; the units come directly after the counter and are followed by the
         // synchronisation method.
         return VyrCreateCIGPSTimestampChan(nullptr, t, str("Dev1/ctr3"), str("gps"), s, kGpsIRIGB, str(""), namesOut,
                                            errorOut);
       },
       head + "units:103,syncMethod:103,customScaleName:79", {0x22B3, 0x1092},
       "Dev1/ctr3,gps," + n(s) + "," + n(kGpsIRIGB) + ",", "gps"},
      {"VyrCreateCIPulseChanFreq", "MAPICreateCIPulseChanFreq",
       [&](RefnumCookie t) {
         // The pulse forms take no custom scale, so the expected values end with the units and
         // have no comma after them.
         return VyrCreateCIPulseChanFreq(nullptr, t, str("Dev1/ctr0"), str(""), 100, 10000, hz, namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,units:103", {0x2F0B}, "Dev1/ctr0,,100,10000," + n(hz), "Dev1/ctr0"},
      {"VyrCreateCIPulseChanTime", "MAPICreateCIPulseChanTime",
       [&](RefnumCookie t) {
         // Same shape as the frequency form, so only the label of the units, 0x2F13 against
         // 0x2F0B, tells the two traces apart.
         return VyrCreateCIPulseChanTime(nullptr, t, str("Dev1/ctr1"), str(""), 1e-6, 0.1, s, namesOut, errorOut);
       },
       head + "minVal:19,maxVal:19,units:103", {0x2F13}, "Dev1/ctr1,,1e-06,0.1," + n(s), "Dev1/ctr1"},
      {"VyrCreateCIPulseChanTicks", "MAPICreateCIPulseChanTicks",
       [&](RefnumCookie t) {
         // Without units or edges there is no enumeration and the list of labels is empty. The
         // blanks around the terminal are gone by the time it reaches the framework.
         return VyrCreateCIPulseChanTicks(nullptr, t, str("Dev1/ctr2"), str(""), str(" 100kHzTimebase "), 2, 100000,
                                          namesOut, errorOut);
       },
       head + "sourceTerminal:79,minVal:19,maxVal:19", {}, "Dev1/ctr2,,100kHzTimebase,2,100000", "Dev1/ctr2"},
      {"VyrCreateCOPulseChanFreq", "MAPICreateCOPulseChanFreq",
       [&](RefnumCookie t) {
         // The delay, frequency and duty cycle are three different numbers in a row, so an
         // exchange of any two would be noticed.
         return VyrCreateCOPulseChanFreq(nullptr, t, str("Dev1/ctr3"), str("pulses"), hz, kLevelLow, 0.001, 5000, 0.3,
                                         namesOut, errorOut);
       },
       head + "units:103,idleState:103,initialDelay:19,freq:19,dutyCycle:19", {0x18D5, 0x1170},
       "Dev1/ctr3,pulses," + n(hz) + "," + n(kLevelLow) + ",0.001,5000,0.3", "pulses"},
      {"VyrCreateCOPulseChanTime", "MAPICreateCOPulseChanTime",
       [&](RefnumCookie t) {
         // The low time comes before the high time, and the values 0.002 and 0.001 differ to hold
         // that order. The idle state has the same label, 0x1170, in all three output forms.
         return VyrCreateCOPulseChanTime(nullptr, t, str("Dev1/ctr0"), str(""), s, kLevelHigh, 0, 0.002, 0.001,
                                         namesOut, errorOut);
       },
       head + "units:103,idleState:103,initialDelay:19,lowTime:19,highTime:19", {0x18D6, 0x1170},
       "Dev1/ctr0,," + n(s) + "," + n(kLevelHigh) + ",0,0.002,0.001", "Dev1/ctr0"},
      {"VyrCreateCOPulseChanTicks", "MAPICreateCOPulseChanTicks",
       [&](RefnumCookie t) {
         // The ticks have type code 19, the same as the real numbers of the other forms; the loop
         // below checks that they are nevertheless four bytes wide. The low ticks are at the
         // 32-bit maximum to show that they stay unsigned.
         return VyrCreateCOPulseChanTicks(nullptr, t, str("Dev1/ctr1"), str(""), str(""), kLevelLow, 2, 4294967295u,
                                          3, namesOut, errorOut);
       },
       head + "sourceTerminal:79,idleState:103,initialDelay:19,lowTicks:19,highTicks:19", {0x1170},
       "Dev1/ctr1,,," + n(kLevelLow) + ",2,4294967295,3", "Dev1/ctr1"},
  };
  // Gives each case a task of its own, "counter 0", "counter 1" and so on, so the same counter can
  // be used again without meeting a channel of an earlier case.
  int index = 0;
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.traced);
    // Both logs are emptied for each case, so the single traced call and the single framework call
    // found below belong to this export.
    tool->clear();
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(c.call(refnum("counter " + std::to_string(index++))), 0) << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall* call = only(c.traced);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(shape(call->params), "taskName:79," + c.params);
    // Each traced parameter must also have been ended, so the tool's count has to equal the number
    // of entries.
    EXPECT_EQ(call->paramsEnded, int32_t(call->params.size()));
    EXPECT_EQ(enumerationLabels(*call), c.labels);
    for (const auto& d : call->params) {
      // The type code does not tell the width, so the 32-bit parameters are picked by code 1 or by
      // name. initialDelay needs the export's name as well: it is a count in the ticks form but a
      // real time, such as 0.001, in the other two output forms.
      if (d.typeCode == 1 || d.name == "ZidxEnable" || d.name.find("Ticks") != std::string::npos ||
          (d.name == "initialDelay" && std::string(c.traced) == "VyrCreateCOPulseChanTicks")) {
        // Element size and total size are both 4, which means exactly one 32-bit value.
        EXPECT_EQ(d.elementSize, 4) << d.name;
        EXPECT_EQ(d.size, 4) << d.name;
      }
    }
    EXPECT_EQ(shape(call->results), "channelNamesOut:79,extendedErrorInfoForPeekr:79,:23");
    auto created = qzvyxTesting::callsTo(c.framework);
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(valuesOf(created[0]), c.values);
    EXPECT_EQ(oxkrtTest::text(namesOut), c.names);
  }
}

// Tick counts reach the framework as the host gave them, 0 included, which
// the framework refuses naming the attribute; the trace holds the u32 itself.
TEST_F(TracedCounters, TickCountsPassUnchangedAndTheFrameworkRefusesWhatHardwareCannotDo) {
  // The two ends of the range in one call: 0 low ticks, which is refused, and the largest 32-bit
  // number of high ticks.
  EXPECT_EQ(VyrCreateCOPulseChanTicks(nullptr, refnum("zeroTicks"), str("Dev1/ctr0"), str(""), str(""), kLevelLow, 0,
                                      0, 4294967295u, namesOut, errorOut),
            kErrorValueNotSupported);
  auto created = qzvyxTesting::callsTo("MAPICreateCOPulseChanTicks");
  // The call is in the framework's log although it failed, so the export did not judge the value
  // itself but left that to the framework.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["lowTicks"], "0");
  EXPECT_EQ(created[0]["highTicks"], "4294967295");
  const std::string text = oxkrtTest::text(errorOut);
  EXPECT_NE(text.find("Dev1/ctr0"), std::string::npos) << text;
  // The report names the attribute at fault, not just the channel, so a user can tell which of the
  // two tick counts was refused.
  EXPECT_NE(text.find("0x3E38"), std::string::npos) << "the low ticks' attribute: " << text;
  // After a failed creation the host gets no channel name.
  EXPECT_EQ(oxkrtTest::text(namesOut), "");
  const qzpeekrTesting::tCall* call = only("VyrCreateCOPulseChanTicks");
  ASSERT_NE(call, nullptr);
  uint32_t high = 0;
  // Counted from 0, the entries are the task, name, counter, terminal, idle state, delay, low
  // ticks and high ticks, so the high ticks are number 7. The name is checked before the bytes are
  // read, in case the order changes.
  ASSERT_EQ(call->params[7].name, "highTicks");
  std::memcpy(&high, call->params[7].bytes.data(), 4);
  EXPECT_EQ(high, 4294967295u);
}

// A custom scale name reaches the framework trimmed; an absent one as none.
TEST_F(TracedCounters, TheCustomScaleNameIsTrimmedOrAbsent) {
  // The error is wanted: a scale that is not found shows that a name did arrive, and the log below
  // shows that it arrived without its outer white space.
  EXPECT_EQ(VyrCreateCIDutyCycleChan(nullptr, refnum("trimmedScale"), str("Dev1/ctr0"), str(""), 10, 1000, kEdgeRising,
                                     str(" \tmyScale\r\n"), namesOut, errorOut),
            kErrorScaleNotFound);
  // A null handle in place of the scale counts as no scale, and the channel is created.
  EXPECT_EQ(VyrCreateCIGPSTimestampChan(nullptr, refnum("absentScale"), str("Dev1/ctr1"), str(""), kTimeUnitsSeconds,
                                        kGpsPPS, nullptr, namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  // at(0) throws when the framework was not called, which fails the test instead of reading an
  // entry that is not there.
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateCIDutyCycleChan").at(0)["customScaleName"], "myScale");
  EXPECT_EQ(qzvyxTesting::callsTo("MAPICreateCIGPSTimestampChan").at(0)["customScaleName"], "");
}

// The source terminal of the tick forms names one terminal at most: its white
// space is removed, and a list of two is refused before the framework could
// create anything, with the attribute and the count in the report.
TEST_F(TracedCounters, TheSourceTerminalNamesOneTerminalAtMost) {
  // The two exports that take a source terminal, brought to one signature so that the same checks
  // run on both. The attribute is the one that the refusal has to name, and it differs between the
  // input and the output form.
  struct tForm {
    const char* framework;
    uint32_t attribute;
    std::function<int32_t(RefnumCookie, const std::string&)> create;
  };
  const tForm forms[] = {
      {"MAPICreateCIPulseChanTicks", 0x143,
       [&](RefnumCookie t, const std::string& terminal) {
         return VyrCreateCIPulseChanTicks(nullptr, t, str("Dev1/ctr0"), str(""), str(terminal), 2, 100000, namesOut,
                                          errorOut);
       }},
      {"MAPICreateCOPulseChanTicks", 0x339,
       [&](RefnumCookie t, const std::string& terminal) {
         return VyrCreateCOPulseChanTicks(nullptr, t, str("Dev1/ctr1"), str(""), str(terminal), kLevelLow, 0, 100,
                                          100, namesOut, errorOut);
       }},
  };
  // Runs on across both forms so that no task name comes twice: the first form uses the numbers 0
  // to 3 and the second 4 to 7.
  int index = 0;
  for (const tForm& form : forms) {
    SCOPED_TRACE(form.framework);
    // Pairs of the text given and the text the framework must see: nothing at all, blanks around a
    // name, and tabs and line ends around a full path, whose leading slash has to stay.
    for (const auto& [given, passed] :
         {std::pair<std::string, std::string>{"", ""}, {" PFI3 ", "PFI3"}, {"\t/Dev1/PFI3\r\n", "/Dev1/PFI3"}}) {
      qzvyxTesting::clearCallLog();
      RefnumCookie task = refnum("terminal " + std::to_string(index++));
      EXPECT_EQ(form.create(task, given), 0) << oxkrtTest::text(errorOut);
      auto created = qzvyxTesting::callsTo(form.framework);
      ASSERT_EQ(created.size(), 1u);
      EXPECT_EQ(created[0]["sourceTerminal"], passed);
    }
    tool->clear();
    qzvyxTesting::clearCallLog();
    RefnumCookie two = refnum("terminals " + std::to_string(index++));
    // The comma makes two names out of the text, which is one too many.
    EXPECT_EQ(form.create(two, "PFI3, PFI4"), kErrorMoreThanOneTerminal);
    char attribute[16];
    // Formats 0x143 as "0x143", the form in which the report shows it. A 32-bit value needs at
    // most 10 characters and the terminating zero, so 16 are enough.
    std::snprintf(attribute, sizeof attribute, "0x%X", form.attribute);
    EXPECT_NE(oxkrtTest::text(errorOut).find(attribute), std::string::npos) << oxkrtTest::text(errorOut);
    EXPECT_EQ(oxkrtTest::text(namesOut), "");
    qzvyxTesting::tTaskSnapshot snapshot;
    // An ASSERT, because a snapshot that was never filled would also have no channels and would
    // let the next check pass for nothing.
    ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(two), snapshot));
    EXPECT_TRUE(snapshot.channels.empty());
    // The framework is called with the error in the status and does nothing.
    auto created = qzvyxTesting::callsTo(form.framework);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["sourceTerminal"], "PFI3, PFI4");
  }
}

// The helper on its own: the report's items, the source and line, the
// whole text kept, and nothing done after an earlier error.
TEST_F(TracedCounters, TheSingleTerminalHelperReportsTheAttributeAndTheCount) {
  // Blanks sit at both ends and before the comma, and the second name is a range, so one text
  // covers trimming, joining and counting.
  LStrHandle two = oxkrtTest::hostString(" PFI3 ,PFI4:5 ");
  nQZMDBG100::tStatus2 status;
  std::u16string out;
  // Called with a clean status, so the error found next was set by the helper itself.
  nQZOXKAI100::hostStringToSingleTerminalW(0x143, two, out, status);
  EXPECT_EQ(status.getCode(), kErrorMoreThanOneTerminal);
  // The file and line are part of the expected report: code that changes what the helper records
  // there has to change these two values as well.
  EXPECT_STREQ(status.getFile(), "oxkutility");
  EXPECT_EQ(status.getLine(), 1265u);
  // The output is filled in even though the status now holds an error: both names, trimmed and
  // joined again with a comma and one space, the range left as written.
  EXPECT_EQ(out, u"PFI3, PFI4:5");
  // The cast gives null when the description is of another kind, so each cast and each lookup from
  // here on is checked before its result is used.
  auto* description = nQZORB100::orbCast<nQZMDBG100::tStatus2Description>(status.getDescription());
  ASSERT_NE(description, nullptr);
  const nQZMDBG100::tReportItem* property = description->findReportItem(nQZMDBG100::kReportKeyPropertyID);
  ASSERT_NE(property, nullptr);
  auto* id = nQZORB100::orbCast<nQZMDBG100::tPropertyIDReportable>(property->reportable);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->getPropertyID(), 0x143u);
  const nQZMDBG100::tReportItem* count = description->findReportItem(nQZMDBG100::kReportKeyNameCount);
  ASSERT_NE(count, nullptr);
  // The count is stored as a 32-bit unsigned number; a cast to the same template with another type
  // would not find it.
  auto* names = nQZORB100::orbCast<nQZMDBG100::tIntrinsicTypeReportable<uint32_t>>(count->reportable);
  ASSERT_NE(names, nullptr);
  // PFI3 and PFI4:5 make 2; with the range expanded to its terminals it would be 3.
  EXPECT_EQ(names->getValues()[0], 2u) << "a range counts as one name";

  nQZMDBG100::tStatus2 earlier;
  // A code that the helper does not use itself, so it can be told apart from
  // kErrorMoreThanOneTerminal if the helper were to overwrite it.
  earlier.setCode(-1, "test", "test", 1);
  std::u16string untouched = u"kept";
  // The same two names would be refused again, but the status already holds an error: the first
  // error has to stay, and the output must keep the text it had.
  nQZOXKAI100::hostStringToSingleTerminalW(0x339, two, untouched, earlier);
  EXPECT_EQ(earlier.getCode(), -1);
  EXPECT_EQ(untouched, u"kept");
  // Released only here because both calls of the helper read the same handle.
  oxkrtTest::dispose(two);
}

}  // namespace
