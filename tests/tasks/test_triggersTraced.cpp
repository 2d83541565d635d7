// The trigger, buffer, signal-export and software-trigger exports with the
// tracing tool present: traced names and parameters, what the framework
// receives, the multi-edge expansion, and the refusals with their text.
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include <qzvyx/errorReporting.h>

#include "taskTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace taskTest;
using oxkrtTest::hostString;

// A 1-D host array: the i32 count, then the elements from the next offset
// that is a multiple of their size.
template <class T>
UHandle hostArray(const std::vector<T>& values) {
  // The count takes four bytes, so 4-byte elements follow it directly and 8-byte ones start at 8,
  // with bytes 4 to 7 left as padding. Two int32_t values give a block of 4 + 8 = 12 bytes, two
  // doubles one of 8 + 16 = 24.
  const size_t offset = sizeof(T) >= 8 ? 8 : 4;
  UHandle array = DSNewHandle(offset + values.size() * sizeof(T));
  *reinterpret_cast<int32_t*>(*array) = int32_t(values.size());
  // An empty vector may give a null data pointer, so nothing is copied then and the block holds
  // its count alone.
  if (!values.empty()) MoveBlock(values.data(), *array + offset, values.size() * sizeof(T));
  return array;
}

// Handles made by str, array and names are kept in the fixture's vectors and disposed in TearDown.
// That lets a test build an argument inside the call that uses it, even in a lambda that runs
// several times, without freeing it itself.
class TracedTriggers : public tracingTests::tTraced<TaskTest> {
 protected:
  // The handles go first and the base's TearDown last, so they are disposed while what the base
  // set up is still there.
  void TearDown() override {
    for (LStrHandle& h : strings_) oxkrtTest::dispose(h);
    for (UHandle a : arrays_) DSDisposeHandle(a);
    for (LStrArrayHandle a : stringArrays_) {
      // A string array is an i32 count, padding to offset 8, then one handle per string. The loop
      // goes by the count stored in the block, so a test that overwrites it must put the true
      // number back: too large a count would read past the block, and a negative one would skip
      // the strings.
      auto* block = reinterpret_cast<uint8_t*>(*a);
      for (int32_t i = 0; i < *reinterpret_cast<int32_t*>(block); ++i)
        DSDisposeHandle(reinterpret_cast<UHandle*>(block + 8)[i]);
      DSDisposeHandle(reinterpret_cast<UHandle>(a));
    }
    tTraced<TaskTest>::TearDown();
  }
  // The handle is returned by value, so it stays good when a later call makes the vector grow and
  // move its elements.
  LStrHandle str(const std::string& text) { return strings_.emplace_back(hostString(text)); }
  template <class T>
  UHandle array(const std::vector<T>& values) { return arrays_.emplace_back(hostArray(values)); }
  LStrArrayHandle names(const std::vector<std::string>& texts) {
    // Handles are taken as 8 bytes wide, here as in TearDown. An empty list gives an 8-byte block
    // with a count of 0.
    UHandle block = DSNewHandle(8 + 8 * texts.size());
    *reinterpret_cast<int32_t*>(*block) = int32_t(texts.size());
    // These strings are not put into strings_. They belong to the array and are disposed through
    // it, which a test that replaces an element has to allow for.
    for (size_t i = 0; i < texts.size(); ++i) reinterpret_cast<LStrHandle*>(*block + 8)[i] = hostString(texts[i]);
    return stringArrays_.emplace_back(reinterpret_cast<LStrArrayHandle>(block));
  }
  // Gives the trace of the one call of the function as "name:code" pairs joined by commas, so it
  // compares names, order and type codes but not the values.
  std::string params(const std::string& function) { return tracingTests::shape(single(function).params); }
  // Every argument of a framework call in order, as "name=value; ...".
  static std::string argumentsOf(const qzvyxTesting::tCall& call) {
    std::string joined;
    // The separator goes in front of an argument once there is text before it, so the result has
    // none at either end.
    for (const qzvyxTesting::tCallArgument& argument : call.arguments)
      joined += (joined.empty() ? "" : "; ") + argument.name + "=" + argument.value;
    return joined;
  }
  // The framework's last call of `entryPoint`.
  static qzvyxTesting::tCall lastCall(const char* entryPoint) {
    auto calls = qzvyxTesting::callsTo(entryPoint);
    // An ASSERT cannot be used in a function that returns a value. A missing call is therefore
    // recorded as a failure, and an empty call is returned in place of back() on an empty vector,
    // which would be undefined.
    EXPECT_FALSE(calls.empty()) << entryPoint;
    return calls.empty() ? qzvyxTesting::tCall{} : calls.back();
  }

 private:
  std::vector<LStrHandle> strings_;
  std::vector<UHandle> arrays_;
  std::vector<LStrArrayHandle> stringArrays_;
};

// The rows below expect these as numbers in the framework's call: the rising edge and the rising
// slope both arrive as 10280, the falling slope as 10171.
constexpr int32_t kRisingEdge = nQZVYXA100::kEdgeRising;
constexpr int32_t kRisingSlope = nQZVYXA100::kSlopeRising;
constexpr int32_t kFallingSlope = nQZVYXA100::kSlopeFalling;

// Each row: the traced parameters in order with their type codes, and the
// framework's call with every argument as it arrives there.
TEST_F(TracedTriggers, EveryRowTracesItsParametersAndPassesThemOn) {
  tTask* task = create("triggerRows", "Dev1/ai0:1");
  // The digital pattern rows need a task made of lines, while the other rows share the analog one.
  // The task's name in the expected arguments tells which of them the export passed on.
  tTask* lines = create("triggerLines", "Dev1/port0/line0:1");
  const std::string named = "taskName:79,";
  struct tCase {
    const char* traced;
    std::string params;
    // The call is a closure, so its handles are made when the row runs and not while the table is
    // being built.
    std::function<int32_t()> call;
    const char* framework;
    std::string arguments;  // every argument of the framework's call, as "name=value; ..."
  };
  // Several texts carry blanks, tabs or line ends on purpose. They are stripped from the ends
  // only: "\t/Dev1/PFI1  " arrives as "/Dev1/PFI1", while "/Dev1/PFI 7" keeps its inner blank. The
  // pattern rows also show a line range arriving as a list, with "line0:1" becoming two names.
  const std::vector<tCase> cases = {
      {"VyrDisableStartTrig", "taskName:79", [&] { return VyrDisableStartTrig(task, &errorText); },
       "MAPIDisableStartTrig", "task=triggerRows"},
      {"VyrDisableRefTrig", "taskName:79", [&] { return VyrDisableRefTrig(task, &errorText); }, "MAPIDisableRefTrig",
       "task=triggerRows"},
      {"VyrCfgDigEdgeStartTrig", named + "triggerSource:79,triggerEdge:3",
       [&] { return VyrCfgDigEdgeStartTrig(task, str("\t/Dev1/PFI1  "), kRisingEdge, &errorText); },
       "MAPICfgDigEdgeStartTrig",
       "task=triggerRows; source=/Dev1/PFI1; edge=10280"},
      {"VyrCfgDigEdgeRefTrig", named + "triggerSource:79,triggerEdge:3,pretriggerSamples:1",
       [&] { return VyrCfgDigEdgeRefTrig(task, str("PFI2"), kRisingEdge, 10, &errorText); }, "MAPICfgDigEdgeRefTrig",
       "task=triggerRows; source=PFI2; edge=10280; pretriggerSamples=10"},
      {"VyrCfgAnlgEdgeStartTrig", named + "triggerSource:79,triggerSlope:3,triggerLevel:19",
       [&] { return VyrCfgAnlgEdgeStartTrig(task, str(" Dev1/ai0 "), kRisingSlope, 1.5, &errorText); },
       "MAPICfgAnlgEdgeStartTrig",
       "task=triggerRows; source=Dev1/ai0; slope=10280; level=1.5"},
      {"VyrCfgAnlgEdgeRefTrig", named + "triggerSource:79,triggerSlope:3,triggerLevel:19,pretriggerSamples:1",
       [&] { return VyrCfgAnlgEdgeRefTrig(task, str("Dev1/ai1"), kFallingSlope, -2, 20, &errorText); },
       "MAPICfgAnlgEdgeRefTrig",
       "task=triggerRows; source=Dev1/ai1; slope=10171; level=-2; pretriggerSamples=20"},
      {"VyrCfgAnlgWindowStartTrig", named + "triggerSource:79,triggerWhen:3,windowTop:19,windowBottom:19",
       [&] { return VyrCfgAnlgWindowStartTrig(task, str("Dev1/ai0"), 10163, 2, 1, &errorText); },
       "MAPICfgAnlgWindowStartTrig",
       "task=triggerRows; source=Dev1/ai0; when=10163; windowTop=2; windowBottom=1"},
      {"VyrCfgAnlgWindowRefTrig",
       named + "triggerSource:79,triggerWhen:3,windowTop:19,windowBottom:19,pretriggerSamples:1",
       [&] { return VyrCfgAnlgWindowRefTrig(task, str("Dev1/ai0"), 10208, 2, 1, 5, &errorText); },
       "MAPICfgAnlgWindowRefTrig",
       "task=triggerRows; source=Dev1/ai0; when=10208; windowTop=2; windowBottom=1; pretriggerSamples=5"},
      {"VyrCfgDigPatternStartTrig", named + "triggerSource:79,triggerPattern:79,triggerWhen:3",
       [&] { return VyrCfgDigPatternStartTrig(lines, str("Dev1/port0/line0:1"), str(" 1X "), 10254, &errorText); },
       "MAPICfgDigPatternStartTrig",
       "task=triggerLines; lines=[Dev1/port0/line0, Dev1/port0/line1]; pattern=1X; triggerWhen=10254"},
      {"VyrCfgDigPatternRefTrig", named + "triggerSource:79,triggerPattern:79,triggerWhen:3,pretriggerSamples:1",
       [&] { return VyrCfgDigPatternRefTrig(lines, str("Dev1/port0/line0:1"), str("01"), 10253, 3, &errorText); },
       "MAPICfgDigPatternRefTrig",
       "task=triggerLines; lines=[Dev1/port0/line0, Dev1/port0/line1]; pattern=01; triggerWhen=10253; "
       "pretriggerSamples=3"},
      {"VyrInputBufferConfig", named + "bufferSize:1",
       [&] { return VyrInputBufferConfig(task, 4294967295u, &errorText); }, "MAPIInputBufferConfig",
       "task=triggerRows; bufferSize=4294967295"},
      {"VyrOutputBufferConfig", named + "bufferSize:1,bufferName:79",
       [&] { return VyrOutputBufferConfig(task, 7, str(" b \r\n"), &errorText); }, "MAPIOutputBufferConfig",
       "task=triggerRows; bufferSize=7; bufferName=b"},
      {"VyrExportHWSignalMostSignals", named + "signal:79,outputTerminal:79",
       [&] { return VyrExportHWSignalMostSignals(task, 12491, str("  /Dev1/PFI5\r\n"), &errorText); },
       "MAPIExportHWSignalMostSignals",
       "task=triggerRows; signal=12491; outputTerminal=/Dev1/PFI5"},
      {"VyrExportHWSignalWithContext", named + "signal:79,signalContext:79,outputTerminal:79",
       [&] { return VyrExportHWSignalWithContext(task, 12487, str(" Dev1 "), str("/Dev1/PFI 7"), &errorText); },
       "MAPIExportHWSignalWithContext",
       "task=triggerRows; signal=12487; signalContext=Dev1; outputTerminal=/Dev1/PFI 7"},
      {"VyrSendSoftwareTrigger", named + "softwareTrigger:79",
       [&] { return VyrSendSoftwareTrigger(task, 12491, &errorText); }, "MAPISendSoftwareTrigger",
       "task=triggerRows; softwareTrigger=12491"},
      {"VyrSendSoftwareTriggerWithContext", named + "softwareTrigger:79,triggerContext:79",
       [&] { return VyrSendSoftwareTriggerWithContext(task, 12490, str("\tDev1"), &errorText); },
       "MAPISendSoftwareTrigger",
       "task=triggerRows; softwareTrigger=12490; triggerContext=Dev1"},
      {"VyrCfgTimeStartTrig",
       named + "absoluteTime.t1:3,absoluteTime.t2:3,absoluteTime.t3:3,absoluteTime.t4:3,timescale:103",
       [&] {
         // The low word comes first in both halves. Words 0 and 1 make the fraction
         // 0x0123456789ABCDEF, which is 81985529216486895, and words 2 and 3 make the seconds
         // 0xEE6B2800, which is 4000000000. That is above the largest int32_t, so a signed reading
         // of the word would show as a wrong number.
         static const uint32_t words[4] = {0x89ABCDEF, 0x01234567, 0xEE6B2800, 0};
         return VyrCfgTimeStartTrig(task, words, 16126, &errorText);
       },
       "MAPICfgTimeStartTrig",
       "task=triggerRows; seconds=4000000000; fraction=81985529216486895; timescale=16126"},
  };
  for (const tCase& c : cases) {
    // Both records are emptied before a row, so what is compared below comes from this row alone.
    // Two rows end in MAPISendSoftwareTrigger and could otherwise be mistaken for one another.
    tool->clear();
    qzvyxTesting::clearCallLog();
    // The code returned is left out of the comparison, because a row is about what is traced and
    // passed on and not about whether the framework accepts it.
    c.call();
    EXPECT_EQ(params(c.traced), c.params) << c.traced;
    EXPECT_EQ(argumentsOf(lastCall(c.framework)), c.arguments) << c.traced;
  }
  // The buffer size as given, kept by the reader's attribute 0x186C.
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 4294967295u);
}

TEST_F(TracedTriggers, SignalAndSoftwareTriggerIdentifiersAreTracedAsTheirLabels) {
  tTask* task = create("labels");
  struct tCase {
    // The closures capture the task and the fixture by reference and run within this test, so both
    // outlive them.
    std::function<int32_t()> call;
    const char* traced;
    std::string label;
  };
  // Each export gets one identifier without a label and one with it. 12485 and 14652 are traced as
  // the empty string and not as their number, while 14833 and 14651 are traced as their names.
  const tCase cases[] = {
      {[&] { return VyrExportHWSignalMostSignals(task, 12485, str("/Dev1/PFI4"), &errorText); },
       "VyrExportHWSignalMostSignals", ""},
      {[&] { return VyrExportHWSignalMostSignals(task, 14833, str("/Dev1/PFI4"), &errorText); },
       "VyrExportHWSignalMostSignals", "SignalStopTrigger"},
      {[&] { return VyrSendSoftwareTrigger(task, 14652, &errorText); }, "VyrSendSoftwareTrigger", ""},
      {[&] { return VyrSendSoftwareTrigger(task, 14651, &errorText); }, "VyrSendSoftwareTrigger",
       "SoftwareLevelTriggerScriptTrigger"},
  };
  for (const tCase& c : cases) {
    tool->clear();
    // The framework judges every value: these it refuses, with its text.
    EXPECT_LT(c.call(), 0) << c.label;
    EXPECT_FALSE(oxkrtTest::text(errorText).empty());
    const auto call = single(c.traced);
    // Parameter 0 is the task's name and parameter 1 the identifier. This check stops the test
    // before the index below could run past a shorter list.
    ASSERT_GE(call.params.size(), 2u);
    EXPECT_EQ(call.params[1].bytes, c.label);
  }
  // Only the trace holds the label: the framework still gets the number, here that of the last
  // row.
  EXPECT_EQ(lastCall("MAPISendSoftwareTrigger")["softwareTrigger"], "14651");
}

TEST_F(TracedTriggers, AMultiEdgeTriggerGetsOneSlopeAndLevelPerChannelAndNeverReadsPastItsArrays) {
  tTask* task = create("multiEdge", "Dev1/ai0:2");
  // The first source names two channels and the second one, so two slopes and two levels have to
  // become three of each.
  LStrArrayHandle two = names({"Dev1/ai0:1", "Dev1/ai2"});
  // The checks after this read the call it makes, so the test stops here if the call is refused.
  ASSERT_EQ(VyrCfgAnlgMultiEdgeStartTrig(task, &two,
                                         array<int32_t>({kRisingSlope, kFallingSlope}), array<double>({1.5, -2}),
                                         &errorText),
            0)
      << oxkrtTest::text(errorText);
  qzvyxTesting::tCall call = lastCall("MAPICfgAnlgMultiEdgeStartTrig");
  EXPECT_EQ(call["sources"], "Dev1/ai0:1, Dev1/ai2");
  // The first slope is repeated for ai0 and ai1 and the second goes to ai2. The levels below
  // follow the same rule, so 1.5 appears twice.
  EXPECT_EQ(call["slopes"], "[10280, 10280, 10171]");
  EXPECT_EQ(call["levels"], "[1.5, 1.5, -2]");

  // Seven sources trace their count and five names; nine slopes eight.
  tool->clear();
  // Channels repeat in this list because only its length matters: seven names are more than the
  // five that are traced.
  LStrArrayHandle seven = names({"Dev1/ai0", "Dev1/ai1", "Dev1/ai2", "Dev1/ai0", "Dev1/ai1", "Dev1/ai2", "Dev1/ai0"});
  // One level stands against seven sources, and the code returned is not looked at, since this
  // step is about the trace alone.
  VyrCfgAnlgMultiEdgeRefTrig(task, &seven, array<int32_t>(std::vector<int32_t>(9, kRisingSlope)),
                             array<double>({0.0}), 5, &errorText);
  EXPECT_EQ(params("VyrCfgAnlgMultiEdgeRefTrig"),
            "taskName:79,triggerSources.size:3,triggerSources[0]:79,triggerSources[1]:79,triggerSources[2]:79,"
            "triggerSources[3]:79,triggerSources[4]:79,triggerSlopeArray.size:3,triggerSlopeArray:4,"
            "triggerLevelArray.size:3,triggerLevelArray:20,pretriggerSamples:1");
  // Index 8 is the slope array: the task's name is 0, the number of sources 1, the five names 2 to
  // 6 and the number of slopes 7. Eight slopes of four bytes make 32, where the nine given would
  // make 36.
  const auto traced = single("VyrCfgAnlgMultiEdgeRefTrig");
  EXPECT_EQ(traced.params[8].size, 8 * 4) << "the first eight slopes";

  // Arrays shorter than the sources end the expansion; the framework refuses
  // the mismatch with its text.
  LStrArrayHandle three = names({"Dev1/ai0", "Dev1/ai1:2", "Dev1/ai2"});
  // The first source takes the only slope and the first level. The second source has no slope
  // left, so the expansion ends there and the second level is not passed on, although it exists.
  EXPECT_EQ(VyrCfgAnlgMultiEdgeStartTrig(task, &three, array<int32_t>({kRisingSlope}), array<double>({1, 2}),
                                         &errorText),
            kErrorMultiEdgeCountMismatch);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  // The call is in the log although it was refused, which shows that the refusal came from the
  // framework and not from a check made before it.
  call = lastCall("MAPICfgAnlgMultiEdgeStartTrig");
  EXPECT_EQ(call["slopes"], "[10280]");
  EXPECT_EQ(call["levels"], "[1]");
  // Null handles for all three arrays end in the same code as arrays of unequal length.
  EXPECT_EQ(VyrCfgAnlgMultiEdgeStartTrig(task, nullptr, nullptr, nullptr, &errorText), kErrorMultiEdgeCountMismatch);
}

// No signal crosses a level that is not finite: a trigger on one is refused
// when it is set, naming the level, rather than armed to wait for ever.
// Negative counts of the multi-edge arrays are refused as sources without
// their slopes and levels; a null source is the empty name.
TEST_F(TracedTriggers, LevelsThatAreNotFiniteAndArraysOfNegativeCountsAreRefusedWhenSet) {
  tTask* task = create("levels", "Dev1/ai0");
  const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInfinity = std::numeric_limits<double>::infinity();
  const int32_t kEntering = nQZVYXA100::kWindowEnteringWindow;
  LStrArrayHandle one = names({"Dev1/ai0"});
  for (const double level : {kNaN, kInfinity, -kInfinity}) {
    // The table is built anew for every level, because its closures capture the loop's variable by
    // reference. In the window rows the other bound is finite, so the text has to name the bound
    // that is at fault.
    const struct {
      const char* name;
      std::function<int32_t()> set;
      const char* named;
    } cases[] = {
        {"analog edge start", [&] { return VyrCfgAnlgEdgeStartTrig(task, str("Dev1/ai0"), kRisingSlope, level, &errorText); },
         "level"},
        {"analog edge reference",
         [&] { return VyrCfgAnlgEdgeRefTrig(task, str("Dev1/ai0"), kRisingSlope, level, 10, &errorText); }, "level"},
        {"window start top",
         [&] { return VyrCfgAnlgWindowStartTrig(task, str("Dev1/ai0"), kEntering, level, -1.0, &errorText); },
         "windowTop"},
        {"window reference bottom",
         [&] { return VyrCfgAnlgWindowRefTrig(task, str("Dev1/ai0"), kEntering, 1.0, level, 10, &errorText); },
         "windowBottom"},
        {"multi-edge reference",
         [&] {
           return VyrCfgAnlgMultiEdgeRefTrig(task, &one, array<int32_t>({kRisingSlope}), array<double>({level}), 10,
                                             &errorText);
         },
         "levels"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(level));
      // The code is the same for all five exports and all three levels. Which argument was refused
      // can be told from the text alone, and the next line looks for its name there.
      EXPECT_EQ(c.set(), kErrorValueNotSupported) << oxkrtTest::text(errorText);
      EXPECT_NE(oxkrtTest::text(errorText).find(c.named), std::string::npos) << oxkrtTest::text(errorText);
    }
  }

  // Overwrites the count of an array that the fixture keeps. Nothing has to be put back, because
  // TearDown disposes these blocks without reading their count. The lowest int32_t is used since
  // it has no positive counterpart, so code that negated it would overflow.
  auto negative = [&](UHandle array) {
    *reinterpret_cast<int32_t*>(*array) = std::numeric_limits<int32_t>::min();
    return array;
  };
  LStrArrayHandle none = names({});
  *reinterpret_cast<int32_t*>(*reinterpret_cast<UHandle>(none)) = -1;
  // The three calls from here give the negative count to the sources, then to the slopes, then to
  // the levels, with the other two arrays in order. All three must end in the mismatch code.
  EXPECT_EQ(VyrCfgAnlgMultiEdgeStartTrig(task, &none, array<int32_t>({kRisingSlope}), array<double>({0.5}), &errorText),
            kErrorMultiEdgeCountMismatch);
  EXPECT_EQ(VyrCfgAnlgMultiEdgeStartTrig(task, &one, negative(array<int32_t>({})), array<double>({0.5}), &errorText),
            kErrorMultiEdgeCountMismatch);
  EXPECT_EQ(VyrCfgAnlgMultiEdgeRefTrig(task, &one, array<int32_t>({kRisingSlope}), negative(array<double>({})), 10,
                                       &errorText),
            kErrorMultiEdgeCountMismatch);
  EXPECT_NE(oxkrtTest::text(errorText).find(std::to_string(kErrorMultiEdgeCountMismatch)), std::string::npos);
  *reinterpret_cast<int32_t*>(*reinterpret_cast<UHandle>(none)) = 0;  // for the fixture's clean-up

  // A null source, and a null handle among the sources, are the empty name.
  const int32_t empty = VyrCfgAnlgEdgeStartTrig(task, str(""), kRisingSlope, 0.5, &errorText);
  // The code for an empty name is taken from this call and not written as a constant. What is
  // tested is that a null source gives the same one.
  EXPECT_LT(empty, 0);
  EXPECT_EQ(VyrCfgAnlgEdgeStartTrig(task, nullptr, kRisingSlope, 0.5, &errorText), empty) << oxkrtTest::text(errorText);
  // One source whose text is empty gives the code that the null element below has to match.
  LStrArrayHandle blank = names({""});
  const int32_t blankCode =
      VyrCfgAnlgMultiEdgeStartTrig(task, &blank, array<int32_t>({kRisingSlope}), array<double>({0.5}), &errorText);
  EXPECT_LT(blankCode, 0);
  LStrArrayHandle nullName = names({""});
  UHandle* slot = reinterpret_cast<UHandle*>(*reinterpret_cast<UHandle>(nullName) + 8);
  // The string has to be disposed before its slot is cleared, because the array holds the only
  // handle to it and TearDown could not find it afterwards.
  DSDisposeHandle(*slot);
  *slot = nullptr;
  EXPECT_EQ(VyrCfgAnlgMultiEdgeStartTrig(task, &nullName, array<int32_t>({kRisingSlope}), array<double>({0.5}),
                                         &errorText),
            blankCode)
      << oxkrtTest::text(errorText);
}

TEST_F(TracedTriggers, ADigitalEdgeSourceNamesOneTerminalAndATimeTriggerNeedsItsTime) {
  tTask* task = create("oneTerminal");
  struct tCase {
    std::function<int32_t(LStrHandle)> call;
    // The attribute whose number the refusal's text must contain. It differs between the start and
    // the reference trigger, so the text shows which of them was being set.
    uint32_t attribute;
  };
  const tCase cases[] = {
      {[&](LStrHandle s) { return VyrCfgDigEdgeStartTrig(task, s, kRisingEdge, &errorText); }, 0x1407},
      {[&](LStrHandle s) { return VyrCfgDigEdgeRefTrig(task, s, kRisingEdge, 5, &errorText); }, 0x1434},
  };
  for (const tCase& c : cases) {
    // Two terminals in one source are refused by the configuring call itself, before any start.
    ASSERT_EQ(c.call(str("PFI1, PFI2")), kErrorMoreThanOneTerminal);
    EXPECT_NE(oxkrtTest::text(errorText).find("0x" + [&] {
      char hex[8];
      // %X writes no prefix, so 0x1407 becomes "1407" and the search is for "0x1407". Eight
      // characters hold these four digits and the terminator.
      std::snprintf(hex, sizeof hex, "%X", c.attribute);
      return std::string(hex);
    }()), std::string::npos) << oxkrtTest::text(errorText);
  }
  // The log is emptied so that the check for no framework call covers the null time alone.
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrCfgTimeStartTrig(task, nullptr, 16126, &errorText), kErrorNullOutput);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPICfgTimeStartTrig").empty()) << "nothing read";
  // The four time words are absent from the trace when there is no time to read them from, while
  // the task's name and the timescale are still traced.
  EXPECT_EQ(params("VyrCfgTimeStartTrig"), "taskName:79,timescale:103");
}

TEST_F(TracedTriggers, AReferenceTriggerIsRefusedWithTextWhereItCannotBe) {
  tTask* task = create("reference");
  // Setting the trigger succeeds with 1000 pretrigger samples. The limits depend on the sample
  // clock, which is set afterwards, so both refusals below come from the start.
  ASSERT_EQ(VyrCfgAnlgEdgeRefTrig(task, str("Dev1/ai0"), kRisingSlope, 0, 1000, &errorText), 0);
  ASSERT_EQ(sampleClock(task, kFinite, 1000), 0);
  // A finite run of 1000 samples leaves none to follow the trigger when 1000 are wanted before it.
  EXPECT_EQ(VyrControl1620(task, 0, 0, &errorText), kErrorPretriggerSamplesTooMany);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  // Only the clock's mode changes here. The trigger stays as it was set, and the start is now
  // refused with another code because the run has no end.
  ASSERT_EQ(sampleClock(task, kContinuous, 1000), 0);
  EXPECT_EQ(VyrControl1620(task, 0, 0, &errorText), kErrorReferenceTriggerNotFinite);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
}

// A buffer of 0 samples leaves a timed run nowhere to go: its start is
// refused with the framework's text naming the buffer, for an input and an
// output task alike. A buffer of some size again lets the task start.
TEST_F(TracedTriggers, ABufferOfZeroSamplesRefusesATimedStart) {
  tTask* input = create("zeroInput");
  tTask* output = create("zeroOutput", "Dev1/ao0");
  ASSERT_EQ(sampleClock(input, kContinuous, 1000), 0);
  ASSERT_EQ(sampleClock(output, kFinite, 100), 0);
  // The output's closure refers to these two, so they are declared before the table and live as
  // long as it does.
  const double value = 1.5;
  int32_t written = 0;
  struct tCase {
    tTask* task;
    std::function<int32_t(uint32_t)> configure;
    const char* buffer;
  } cases[] = {
      {input, [&](uint32_t size) { return VyrInputBufferConfig(input, size, &errorText); }, "0x186C"},
      {output,
       [&](uint32_t size) {
         // A write follows only if the size was accepted, so the code returned is that of the
         // first step to fail, or 0. The write takes the error text's handle itself and not its
         // address.
         const int32_t code = VyrOutputBufferConfig(output, size, str(""), &errorText);
         // The write that a timed output's start needs.
         return code ? code : VyrWrite1Chan1SampF64(output, 10.0, 0, &value, &written, errorText);
       },
       "0x186D"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.buffer);
    // A size of 0 is accepted when it is set, and for the output the write after it succeeds too.
    // The refusal comes with the start.
    ASSERT_EQ(c.configure(0), 0) << oxkrtTest::text(errorText);
    EXPECT_EQ(VyrControl1620(c.task, 0, 0, &errorText), kErrorBufferSizeZero);
    const std::string text = oxkrtTest::text(errorText);
    EXPECT_NE(text.find(std::to_string(kErrorBufferSizeZero)), std::string::npos) << text;
    // The attribute number tells an input buffer from an output buffer, so the two tasks cannot
    // pass with each other's text.
    EXPECT_NE(text.find(std::string("Attribute: ") + c.buffer), std::string::npos) << text;
    // The same task is used again without being made anew, which shows that the refused start left
    // it able to run.
    ASSERT_EQ(c.configure(100), 0) << oxkrtTest::text(errorText);
    EXPECT_EQ(VyrControl1620(c.task, 0, 0, &errorText), 0) << oxkrtTest::text(errorText);
    VyrControl1620(c.task, 1, 0, &errorText);
  }
  // The reset of 0x186D is the default again, each first write's size, and
  // not a buffer of 0.
  ASSERT_EQ(VyrOutputBufferConfig(output, 0, str(""), &errorText), 0);
  // The reset comes directly after a size of 0, so the start below can succeed only if the reset
  // really removes that 0.
  ASSERT_EQ(reset186D(output, nullptr, 0x186D, &errorText), 0);
  ASSERT_EQ(VyrWrite1Chan1SampF64(output, 10.0, 0, &value, &written, errorText), 0);
  EXPECT_EQ(VyrControl1620(output, 0, 0, &errorText), 0) << oxkrtTest::text(errorText);
}

TEST_F(TracedTriggers, AStartTriggerRoutedByOneTaskStartsAnother) {
  tTask* analog = create("exporter");
  tTask* digital = create("follower", "Dev1/port0/line0");
  ASSERT_EQ(sampleClock(analog, kContinuous, 1000), 0);
  ASSERT_EQ(sampleClock(digital, kFinite, 10), 0);
  ASSERT_EQ(VyrExportHWSignalMostSignals(analog, 12491, str("  /Dev1/PFI5\r\n"), &errorText), 0)
      << oxkrtTest::text(errorText);
  // The exporter names the terminal "/Dev1/PFI5" with blanks around it and the follower just
  // "PFI5". The follower starts only if both come to the same terminal.
  ASSERT_EQ(VyrCfgDigEdgeStartTrig(digital, str("PFI5"), kRisingEdge, &errorText), 0);
  // The follower is started before the exporter so that it is already waiting when the trigger
  // comes.
  ASSERT_EQ(VyrControl1620(digital, 0, 0, &errorText), 0);
  // The timeout shows that the follower does not run by itself. Without this check, the success
  // after the exporter's start would prove nothing about the route.
  EXPECT_EQ(VyrWaitUntilDone(digital, 0.1, &errorText), kErrorWaitUntilDoneTimedOut);
  ASSERT_EQ(VyrControl1620(analog, 0, 0, &errorText), 0);
  EXPECT_EQ(VyrWaitUntilDone(digital, 1.0, &errorText), 0) << oxkrtTest::text(errorText);
  VyrControl1620(analog, 1, 0, &errorText);
  VyrControl1620(digital, 1, 0, &errorText);
  // A software trigger starts a task awaiting an edge.
  ASSERT_EQ(VyrCfgDigEdgeStartTrig(digital, str("PFI8"), kRisingEdge, &errorText), 0);
  // Nothing in this test drives PFI8, so only the software trigger can let the ten samples finish.
  ASSERT_EQ(VyrControl1620(digital, 0, 0, &errorText), 0);
  EXPECT_EQ(VyrSendSoftwareTrigger(digital, 12491, &errorText), 0);
  EXPECT_EQ(VyrWaitUntilDone(digital, 1.0, &errorText), 0);
}

}  // namespace
