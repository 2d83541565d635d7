// The channel-creation exports as a host program calls them: the task made
// on the fly for a refnum, the names returned, the strings as the framework
// receives them, refusals with their text, and the digital line grouping.
#include <functional>

#include "channelTestSupport.h"

namespace {

using namespace channelTest;

// Returns one argument, as text, of the newest logged call to the entry point. Without a logged
// call it gives "<no call>" instead of reading back() of an empty list, so an expectation of ""
// fails when the framework was not reached and cannot pass by accident.
std::string lastCallArgument(const char* entryPoint, const char* argument) {
  auto calls = qzvyxTesting::callsTo(entryPoint);
  return calls.empty() ? "<no call>" : calls.back()[argument];
}

TEST_F(ChannelTest, ARefnumWithoutATaskGetsOneAndTheCreatedNames) {
  RefnumCookie road = refnum("road");
  ASSERT_EQ(aiVoltage(road, "Dev1/ai0:3"), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(namesOut), "Dev1/ai0:3");
  // The session is read after the first export, because the task it points to is made during that
  // call. The pointer is kept to compare it with the session after the second call.
  tTask* task = sessionOf(road);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIAutoCreateTask").size(), 1u);
  EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "task"), "road");

  // The second export on the refnum finds the same task.
  ASSERT_EQ(aiVoltage(road, "Dev1/ai4:5", "a, b"), 0) << oxkrtTest::text(errorOut);
  // Two channels, ai4 and ai5, take the two given names in order, and the output holds these names
  // instead of the physical ones.
  EXPECT_EQ(oxkrtTest::text(namesOut), "a, b");
  EXPECT_EQ(sessionOf(road), task);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIAutoCreateTask").size(), 1u);
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  // Four channels from ai0:3 plus two from ai4:5 make six, which shows that the second call added
  // to the task and replaced nothing.
  EXPECT_EQ(snapshot.channels.size(), 6u);
}

TEST_F(ChannelTest, StringsReachTheFrameworkWithOneNulDroppedAndOnlyTheScaleTrimmed) {
  RefnumCookie task = refnum("strings");
  // Built by count and character, because a string made from the literal "\0" would end at the NUL
  // and be empty.
  const std::string nul(1, '\0');
  // The blanks-only scale becomes empty: no scale; the name keeps its blanks.
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0" + nul, " x " + nul + nul, -10, 10, kVolts, " \t\r\n"), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "physicalChannel"), "Dev1/ai0");
  // The name went in as a blank, x, a blank and two NULs. One NUL is dropped and the other stays,
  // so the removal takes a single trailing NUL and does not strip them all.
  EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "channelName"), " x " + nul);
  EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "customScaleName"), "");

  // A scale with blanks around it reaches the framework without them.
  EXPECT_EQ(aiVoltage(task, "Dev1/ai1", "", -10, 10, kVolts, " \tMyScale\r\n"), kErrorScaleNotFound);
  // The log holds the arguments of a refused call too, so the trimmed scale can be checked
  // although the creation failed.
  EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "customScaleName"), "MyScale");
}

// Null handles and handles without a block reach the framework as empty
// strings, in the analog, output and digital frames alike.
TEST_F(ChannelTest, NullStringHandlesReachTheFrameworkAsEmptyStrings) {
  // A handle is a pointer to a block pointer. The address of this null pointer is therefore a
  // handle that is not null itself but leads to no block, the second form of absence in the loop.
  LStr* noBlock = nullptr;
  for (LStrHandle absent : {LStrHandle(nullptr), &noBlock}) {
    SCOPED_TRACE(absent ? "a handle without a block" : "a null handle");
    RefnumCookie task = refnum(absent ? "noBlock" : "nullHandles");
    // The export is called directly because the absent handles must arrive as they are. Any
    // negative code will do here: the test is about the strings passed on, not about which refusal
    // comes back.
    EXPECT_LT(VyrCreateAIVoltageChan(nullptr, task, absent, absent, kDefault, -10, 10, kVolts, absent, namesOut,
                                     errorOut),
              0);
    EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "physicalChannel"), "");
    EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "channelName"), "");
    EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "customScaleName"), "");
    EXPECT_LT(VyrCreateAOVoltageChan(nullptr, task, absent, absent, kDefault, -10, 10, kVolts, absent, namesOut,
                                     errorOut),
              0);
    EXPECT_EQ(lastCallArgument("MAPICreateAOVoltageChan", "physicalChannel"), "");
    EXPECT_EQ(lastCallArgument("MAPICreateAOVoltageChan", "customScaleName"), "");
    EXPECT_LT(VyrCreateDIChan(nullptr, task, absent, absent, 0, namesOut, errorOut), 0);
    EXPECT_EQ(lastCallArgument("MAPICreateDILineChan", "lines"), "");
    EXPECT_EQ(lastCallArgument("MAPICreateDILineChan", "channelName"), "");
  }
}

// The library checks no kind argument: a value outside the enumeration
// reaches the framework as the host gave it, and the framework's refusal
// comes back with its text.
TEST_F(ChannelTest, AnOutOfRangeEnumerationReachesTheFrameworkWhichRefusesIt) {
  RefnumCookie task = refnum("outOfRange");
  EXPECT_EQ(aiVoltage(task, "Dev1/ai1", "", -10, 10, 12345), kErrorValueNotSupported);
  // Numbers are logged as decimal text, so the comparison is with a string.
  EXPECT_EQ(lastCallArgument("MAPICreateAIVoltageChan", "units"), "12345");
  EXPECT_NE(oxkrtTest::text(errorOut).find("Attribute: 0x1094"), std::string::npos) << oxkrtTest::text(errorOut);
}

// The two arrays of a table form reach the framework as the host gave them,
// of different lengths too: the library compares nothing, the framework
// refuses the table.
TEST_F(ChannelTest, TableArraysOfDifferentLengthsReachTheFrameworkUnchanged) {
  using namespace nQZVYXA100;
  RefnumCookie task = refnum("uneven");
  // Three electrical values stand against two physical ones, and both lists must show up whole in
  // the log, neither cut nor padded to match the other.
  const int32_t code = VyrCreateAIForceBridgeTableChan(
      nullptr, task, str("Dev2/ai5"), str(""), 0, 100, kForceUnitsNewtons, kBridgeFull, kExcitationInternal, 2.5,
      350, reals({0, 1, 2}), kBridgeElectricalMillivoltsPerVolt, reals({0, 100}), kBridgePhysicalNewtons, str(""),
      namesOut, errorOut);
  EXPECT_EQ(code, kErrorValueNotSupported);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev2/ai5"), std::string::npos) << oxkrtTest::text(errorOut);
  auto calls = qzvyxTesting::callsTo("MAPICreateAIForceBridgeTableChan");
  // An assertion, because the lines below index the first call and must not run on an empty list.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["electricalValues"], "0, 1, 2");
  EXPECT_EQ(calls[0]["physicalValues"], "0, 100");
}

TEST_F(ChannelTest, ARefusalReturnsTheFrameworksCodeWithTextNamingTheChannel) {
  RefnumCookie task = refnum("refusals");
  // Seeded with text so that an empty result below proves that the failed call cleared the output.
  namesOut = str("stale names");
  EXPECT_EQ(aiVoltage(task, "Dev1/ai2", "", -10, 50), kErrorRangeNotSupported);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai2"), std::string::npos) << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(namesOut), "") << "the names the failed creation left: none";

  // An analog input is given to the output export, so the refusal is about the kind of channel and
  // not its range.
  EXPECT_EQ(VyrCreateAOVoltageChan(nullptr, task, str("Dev1/ai0"), str(""), -1, -10, 10, int32_t(kVolts), str(""),
                                   namesOut, errorOut),
            kErrorPhysicalChannelKind);
  // The previous refusal named Dev1/ai2, so text left over from it would not satisfy this check.
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai0"), std::string::npos) << oxkrtTest::text(errorOut);
}

TEST_F(ChannelTest, ATaskThatCannotBeFoundStopsTheCallBeforeAnyConversion) {
  oxkrtTesting::setRegistrationResult(-1);  // the creation on the fly fails
  RefnumCookie task = oxkrtTesting::newRefnum("nowhere");
  namesOut = str("kept");
  // An expectation and not an assertion, so a mismatch does not leave the test before the
  // registration result is set back below.
  EXPECT_EQ(aiVoltage(task, "Dev1/ai0"), kErrorInvalidTask);
  oxkrtTesting::setRegistrationResult(0);
  // The names stay as they were, unlike after a refusal by the framework, which empties them: the
  // call ends before it touches the output.
  EXPECT_EQ(oxkrtTest::text(namesOut), "kept");
  EXPECT_FALSE(oxkrtTest::text(errorOut).empty());
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPICreateAIVoltageChan").empty());
}

TEST_F(ChannelTest, ANullOutputHandleGetsNoNames) {
  RefnumCookie task = refnum("noOutput");
  EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, task, str("Dev1/ai0"), str(""), kDefault, -1, 1, kVolts, str(""), nullptr,
                                   errorOut),
            0);
  // The return code alone would not show that the channel was made, so the task is asked for its
  // count.
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
  EXPECT_EQ(snapshot.channels.size(), 1u);
}

// A refused creation given no error-text handle writes its text nowhere: no
// new host handle is made that the caller would never receive.
TEST_F(ChannelTest, ARefusalWithoutAnErrorHandleLeavesNoHostHandle) {
  using namespace nQZVYXA100;
  RefnumCookie task = refnum("noErrorHandle");
  // The input handles are made before any counting, because creating them inside the measured
  // calls would change the number of live handles.
  LStrHandle physical = str("Dev1/ai2"), name = str(""), scale = str(""), lines = str("Dev1/ai0"),
             generic = str("Dev1/ai1");
  const std::function<int32_t()> calls[] = {
      [&] {
        return VyrCreateAIVoltageChan(nullptr, task, physical, name, kTerminalDefault, -10.0, 50.0,
                                      kVoltageUnitsVolts, scale, namesOut, nullptr);
      },
      [&] { return VyrCreateDIChan(nullptr, task, lines, name, 0, namesOut, nullptr); },
      [&] { return VyrCreateChannel140(nullptr, task, name, generic, 1, 9999, 1, scale, namesOut, nullptr); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    // Counted anew for every call, so a handle left by one export is reported under its own index
    // and does not disturb the next.
    const long handles = oxkrtTesting::liveHandleCount();
    EXPECT_LT(calls[i](), 0);
    EXPECT_EQ(oxkrtTesting::liveHandleCount(), handles);
  }
}

TEST_F(ChannelTest, TheLineGroupingChoosesTheFrameworkCall) {
  // Grouping 0 goes to the line call, 1 and 2 to the port call. The names show the difference in
  // the result: a bare port such as Dev1/port2 comes back as its lines, Dev1/port2/line0:7.
  struct {
    int32_t grouping;
    const char* lines;
    const char* entryPoint;
    const char* names;
  } cases[] = {
      {0, "Dev1/port0/line0:1", "MAPICreateDILineChan", "Dev1/port0/line0:1"},
      {1, "Dev1/port1/line0:3", "MAPICreateDIPortChan", "Dev1/port1/line0:3"},
      {2, "Dev1/port2", "MAPICreateDIPortChan", "Dev1/port2/line0:7"},
  };
  RefnumCookie task = refnum("digital");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grouping);
    // Without clearing, the third row would count two port calls, its own and the one from the
    // second row.
    qzvyxTesting::clearCallLog();
    ASSERT_EQ(VyrCreateDIChan(nullptr, task, str(c.lines), str(""), c.grouping, namesOut, errorOut), 0)
        << oxkrtTest::text(errorOut);
    EXPECT_EQ(qzvyxTesting::callsTo(c.entryPoint).size(), 1u);
    EXPECT_EQ(oxkrtTest::text(namesOut), c.names);
  }
  RefnumCookie output = refnum("digitalOut");
  ASSERT_EQ(VyrCreateDOChan(nullptr, output, str("Dev1/port0/line7"), str("led"), 0, namesOut, errorOut), 0);
  EXPECT_EQ(lastCallArgument("MAPICreateDOLineChan", "lines"), "Dev1/port0/line7");
  // With a name given, the output is that name and not the physical line.
  EXPECT_EQ(oxkrtTest::text(namesOut), "led");
}

TEST_F(ChannelTest, SensorRefusalsComeWithTextNamingTheChannel) {
  using namespace nQZVYXA100;
  // The exports take different parameters, so each row wraps its call in a function that needs
  // just the refnum.
  const struct {
    const char* what;
    std::function<int32_t(RefnumCookie)> call;
    int32_t code;
    const char* channel;
  } cases[] = {
      {"a function generator the device lacks",
       [&](RefnumCookie t) {
         return VyrCreateAOFuncGenChan(nullptr, t, str("Dev1/ao1"), str(""), kFuncGenSine, 1000, 1, 0, namesOut,
                                       errorOut);
       },
       kErrorPhysicalChannelKind, "Dev1/ao1"},
      {"a half bridge beyond the inputs",
       [&](RefnumCookie t) {
         return VyrCreateAIBridgeChan(nullptr, t, str("Dev2/ai3"), str(""), -5000, 5000, kBridgeUnitsMillivoltsPerVolt,
                                      kBridgeHalf, kExcitationInternal, 10, 350, str(""), namesOut, errorOut);
       },
       kErrorRangeNotSupported, "Dev2/ai3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    namesOut = str("kept?");
    // The description doubles as the refnum's name, which gives each row a task of its own.
    EXPECT_EQ(c.call(refnum(c.what)), c.code);
    EXPECT_NE(oxkrtTest::text(errorOut).find(c.channel), std::string::npos) << oxkrtTest::text(errorOut);
    EXPECT_EQ(oxkrtTest::text(namesOut), "") << "the names the failed creation left: none";
  }
}

}  // namespace
