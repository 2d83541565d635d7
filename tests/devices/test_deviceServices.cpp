// The device services through their exports, on the devices of the embedded
// default: routes between Dev1's terminals and what triggers see on them,
// the relays of Switch1, meta-routing sessions that commit routes, and
// network devices added to the configuration; with their traces and the
// values the framework receives.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/deviceServicesApi.h>
#include <qzvyxfu_testing.h>

#include "oxkrtTestSupport.h"
#include "taskTestSupport.h"
#include "tracingFixture.h"

namespace {

using oxkrtTest::text;
using taskTest::tTask;
using qzpeekrTesting::tDescriptor;
using namespace std::chrono_literals;

// Tests pass host strings and arrays as temporaries inside the call; the fixture keeps a copy of
// each handle and frees it in TearDown. The exports grow arrays behind the same handle, so the
// copy kept here still names the block after a resize.
class DeviceServices : public tracingTests::tTraced<taskTest::TaskTest> {
 protected:
  // The base comes up first, then the device states are put back, so that a route or closed relay
  // from an earlier test cannot make a connect here fail.
  void SetUp() override {
    tTraced::SetUp();
    qzvyxTesting::resetDeviceStates();
  }
  // Runs in the reverse order of SetUp: states and handles go while the base is still up, and the
  // base goes last.
  void TearDown() override {
    qzvyxTesting::resetDeviceStates();
    for (LStrHandle h : strings_) oxkrtTest::dispose(h);
    for (UHandle h : arrays_) DSDisposeHandle(h);
    tTraced::TearDown();
  }
  // A host string the fixture disposes of.
  LStrHandle str(const std::string& s) { return strings_.emplace_back(oxkrtTest::hostString(s)); }
  // A host array of `count` i32 or u32 elements, all 77.
  UHandle array(int32_t count) {
    // An array is a 4-byte count followed by its 4-byte elements, so array(2) takes 12 bytes.
    UHandle h = DSNewHClr(4 + 4 * size_t(count));
    *reinterpret_cast<int32_t*>(*h) = count;
    // 77 marks elements that nobody has written, which lets a test prove that a failed query left
    // them alone.
    for (int32_t i = 0; i < count; ++i) reinterpret_cast<int32_t*>(*h + 4)[i] = 77;
    return arrays_.emplace_back(h);
  }
  // Reads the elements as i32 even where the export writes u32 counts; the small counts in these
  // tests read the same either way.
  static std::vector<int32_t> elements(UHandle h) {
    const int32_t* p = reinterpret_cast<const int32_t*>(*h);
    return std::vector<int32_t>(p + 1, p + 1 + p[0]);
  }
  // A fresh error-text handle (the exports take the caller's handle itself).
  LStrHandle text0() { return str(""); }
  // Gives one argument of the latest framework call of that name. With no such call it returns a
  // text that fails the comparison readably, since back() on an empty vector is undefined.
  std::string lastFrameworkArgument(const char* entryPoint, const char* argument) {
    std::vector<qzvyxTesting::tCall> calls = qzvyxTesting::callsTo(entryPoint);
    return calls.empty() ? "<no call>" : calls.back()[argument];
  }
  // Uses EXPECT because ASSERT needs a void function; if the terminal is not known, the test is
  // marked failed and gets a default carriage.
  qzvyxTesting::tTerminalCarriage carriage(const char16_t* terminal) {
    qzvyxTesting::tTerminalCarriage c;
    EXPECT_TRUE(qzvyxTesting::terminalCarries(terminal, c));
    return c;
  }
  // Cuts a traced text at its first NUL. Without one, find gives npos and substr returns the whole
  // text.
  static std::string textOf(const tDescriptor& d) { return d.bytes.substr(0, d.bytes.find('\0')); }

 private:
  std::vector<LStrHandle> strings_;
  std::vector<UHandle> arrays_;
};

// --- Routes ---

TEST_F(DeviceServices, ARouteMakesItsDestinationCarryTheSourceAsTriggersSeeIt) {
  // Both polarities use the same two terminals, so each pass has to end with the disconnect or the
  // next connect would be refused.
  for (uint32_t invert : {0u, 1u}) {
    SCOPED_TRACE(invert);
    // This local hides the fixture's errorText, which is why the task calls below write
    // this->errorText. The device exports take the handle itself, the task exports its address.
    LStrHandle errorText = text0();
    // The blanks, tab and newline around the names must be gone by the time the route is made,
    // since the checks below look it up by the bare names.
    ASSERT_EQ(VyrConnectTerminals(str(" /Dev1/PFI0\t"), str("\n/Dev1/PFI1 "), invert, errorText), 0) << text(errorText);
    EXPECT_EQ(carriage(u"/Dev1/PFI1").source, u"/Dev1/PFI0");
    EXPECT_EQ(carriage(u"/Dev1/PFI1").inverted, invert == 1);

    // A task armed on a rising edge of PFI1 starts on the edge of PFI0 that
    // arrives there rising.
    tTask* task = create("routed" + std::to_string(invert));
    // A finite run of 20 samples can finish by itself once triggered, so the wait below succeeds
    // only if the edge arrived.
    ASSERT_EQ(sampleClock(task, taskTest::kFinite, 20), 0) << text(this->errorText);
    ASSERT_EQ(VyrCfgDigEdgeStartTrig(task, str("/Dev1/PFI1"), taskTest::kRising, &this->errorText), 0);
    // The task has to be started before the edge is driven; an edge that comes earlier would find
    // nothing armed.
    ASSERT_EQ(VyrControl(task, 0, &this->errorText), 0) << text(this->errorText);
    // With invert 0 a rising edge is driven and arrives rising. With invert 1 the argument is
    // false, so PFI0 falls and the inverting route turns that into the rising edge the task waits
    // for.
    qzvyxTesting::driveTerminalEdge(u"/Dev1/PFI0", invert == 0);
    EXPECT_EQ(VyrWaitUntilDone(task, 5.0, &this->errorText), 0) << text(this->errorText);
    ASSERT_EQ(VyrControl(task, 1, &this->errorText), 0);

    // A second source into it is refused, naming both.
    EXPECT_EQ(VyrConnectTerminals(str("/Dev1/PFI2"), str("/Dev1/PFI1"), 0, errorText), kErrorTerminalAlreadyRouted);
    EXPECT_NE(text(errorText).find("/Dev1/PFI1"), std::string::npos) << text(errorText);
    EXPECT_NE(text(errorText).find("/Dev1/PFI0"), std::string::npos) << text(errorText);

    // errorText still holds the refusal from above, so a handle that starts empty is needed to
    // show that a successful call writes no text.
    LStrHandle fine = text0();
    ASSERT_EQ(VyrDisconnectTerminals(str("/Dev1/PFI0"), str("/Dev1/PFI1"), fine), 0) << text(fine);
    EXPECT_EQ(carriage(u"/Dev1/PFI1").source, u"");
    // The route went with the first disconnect, so the same pair is now an error and not a silent
    // success.
    EXPECT_EQ(VyrDisconnectTerminals(str("/Dev1/PFI0"), str("/Dev1/PFI1"), errorText), kErrorRouteNotFound);
    EXPECT_FALSE(text(errorText).empty());
    EXPECT_EQ(text(fine), "") << "success leaves the caller's text alone";
  }
}

TEST_F(DeviceServices, ARouteAndATasksExportedSignalCannotShareATerminal) {
  tTask* task = create("exporter");
  ASSERT_EQ(sampleClock(task, taskTest::kFinite, 20), 0);
  ASSERT_EQ(VyrExportHWSignalMostSignals(task, nQZVYXA100::kSignalStartTrigger, str("/Dev1/PFI5"), &errorText), 0)
      << text(errorText);
  // The terminal is contested between this start and the stop below, while the task holds PFI5;
  // heldByTask confirms that the refusal comes from the task and not from a route.
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
  LStrHandle refused = text0();
  EXPECT_EQ(VyrConnectTerminals(str("/Dev1/PFI0"), str("/Dev1/PFI5"), 0, refused), kErrorTerminalAlreadyRouted);
  EXPECT_NE(text(refused).find("/Dev1/PFI5"), std::string::npos) << text(refused);
  EXPECT_TRUE(carriage(u"/Dev1/PFI5").heldByTask);
  // A positive code passes too, because the task is stopped here without waiting for it to be
  // done.
  ASSERT_GE(VyrControl(task, 1, &errorText), 0);

  // The other way round: a task's export onto a routed terminal.
  LStrHandle fine = text0();
  ASSERT_EQ(VyrConnectTerminals(str("/Dev1/PFI0"), str("/Dev1/PFI6"), 0, fine), 0) << text(fine);
  tTask* second = create("exporter2");
  // The conflict shows as soon as the export is set, before the second task is started.
  EXPECT_EQ(VyrExportHWSignalMostSignals(second, nQZVYXA100::kSignalStartTrigger, str("/Dev1/PFI6"), &errorText),
            kErrorTerminalAlreadyRouted);

  // Tristate ends the route; a device reset ends the device's routes.
  ASSERT_EQ(VyrTristateOutputTerminal(str("/Dev1/PFI6"), fine), 0) << text(fine);
  EXPECT_EQ(carriage(u"/Dev1/PFI6").source, u"");
  EXPECT_TRUE(carriage(u"/Dev1/PFI6").highImpedance);
  ASSERT_EQ(VyrConnectTerminals(str("/Dev1/PFI0"), str("/Dev1/PFI7"), 0, fine), 0) << text(fine);
  // PFI7 carries a route now, so it must not report the high impedance that PFI6 showed after its
  // tristate.
  EXPECT_FALSE(carriage(u"/Dev1/PFI7").highImpedance);
  LStrHandle device = str("Dev1");
  ASSERT_EQ(VyrDeviceReset(device, &errorText), 0) << text(errorText);
  EXPECT_EQ(carriage(u"/Dev1/PFI7").source, u"");
}

TEST_F(DeviceServices, RouteNamesAreTrimmedAtTheirEndsAndTheModifierPassesAsItCame) {
  LStrHandle errorText = text0();
  struct tCase {
    uint32_t modifier;
    const char* label;
  };
  // 0 and 1 have labels. 7 has none and is traced as an empty text, yet the framework still
  // receives 7: the export neither rejects it nor turns it into 1.
  for (const tCase c : {tCase{0, "InvertPolarityNo"}, tCase{1, "InvertPolarityYes"}, tCase{7, ""}}) {
    // Clearing the tool each round leaves one connect in its log, which is what single() is used
    // to fetch below.
    tool->clear();
    // Carriage return, line feed, vertical tab and form feed are trimmed as well as blanks and
    // tabs.
    ASSERT_EQ(VyrConnectTerminals(str("\t/Dev1/PFI3 \r\n"), str(" /Dev1/PFI4\v\f"), c.modifier, errorText), 0);
    EXPECT_EQ(lastFrameworkArgument("MAPIVyrConnectTerminals", "modifySignal"), std::to_string(c.modifier));
    EXPECT_EQ(lastFrameworkArgument("MAPIVyrConnectTerminals", "source"), "/Dev1/PFI3");
    const qzpeekrTesting::tCall call = single("VyrConnectTerminals");
    // shape lists each entry as name:type code. The modifier has the same code as the two names
    // because it is traced as its label and not as a number.
    ASSERT_EQ(tracingTests::shape(call.params), "sourceTerminal:79,destinationTerminal:79,modifySignal:79");
    EXPECT_EQ(textOf(call.params[0]), "\t/Dev1/PFI3 \r\n") << "the trace shows the text as it came";
    EXPECT_EQ(textOf(call.params[2]), c.label);
    // Frees PFI4 for the next round, whose connect would otherwise fail with the terminal already
    // routed.
    ASSERT_EQ(VyrDisconnectTerminals(str("/Dev1/PFI3"), str("/Dev1/PFI4"), errorText), 0);
  }
  // Blanks inside stay; a null handle is the empty name; one trailing NUL goes.
  EXPECT_EQ(VyrTristateOutputTerminal(str("/Dev1/PFI 3"), errorText), kErrorTerminalNotFound);
  EXPECT_EQ(lastFrameworkArgument("MAPIVyrTristateOutputTerminal", "terminal"), "/Dev1/PFI 3");
  EXPECT_EQ(VyrTristateOutputTerminal(nullptr, errorText), kErrorTerminalNotFound);
  EXPECT_EQ(lastFrameworkArgument("MAPIVyrTristateOutputTerminal", "terminal"), "");
  // The null name is still traced as a parameter, and the error text is not among the parameters.
  EXPECT_EQ(callsOf("VyrTristateOutputTerminal").back().params.size(), 1u);
  // The length 11 is the ten characters of the name plus the NUL; without it the string
  // constructor would stop at the NUL and the case would not be tested.
  EXPECT_EQ(VyrTristateOutputTerminal(str(std::string("/Dev1/PFI3\0", 11)), errorText), 0);
  EXPECT_EQ(lastFrameworkArgument("MAPIVyrTristateOutputTerminal", "terminal"), "/Dev1/PFI3");
}

// --- Switches ---

TEST_F(DeviceServices, AConnectionClosesItsRelayWhosePositionAndCountReadBack) {
  LStrHandle errorText = text0();
  // Row ch0 and column com0 meet in relay k0. In this matrix of two columns the relay number is 2
  // * row + column.
  ASSERT_EQ(VyrSwitchConnect(str(" Switch1/ch0"), str("Switch1/com0 "), 0, errorText), 0) << text(errorText);
  int32_t position = 0;
  uint32_t count = 0;
  ASSERT_EQ(VyrSwitchGetSingleRelayPosition(str("Switch1/k0"), &position, errorText), 0);
  EXPECT_EQ(position, nQZMSAI100::kRelayClosed);
  ASSERT_EQ(VyrSwitchGetSingleRelayCount(str("Switch1/k0"), &count, errorText), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(textOf(single("VyrSwitchGetSingleRelayPosition").results[0]), "RelayPositionClosed");

  // The pair again, and another path through a channel in use, are refused.
  EXPECT_EQ(VyrSwitchConnect(str("Switch1/ch0"), str("Switch1/com0"), 0, errorText), kErrorSwitchChannelsConnected);
  // ch0 is already joined to com0, so a different partner gives the "in use" code, while repeating
  // the same pair gives the "connected" code.
  EXPECT_EQ(VyrSwitchConnect(str("Switch1/ch0"), str("Switch1/com1"), 0, errorText), kErrorSwitchChannelInUse);
  // com1 is free before this call; the conflict lies within the list, whose two entries both want
  // it. The list must fail as a whole, and the count of 1 for k7 further down shows that its first
  // entry closed nothing.
  EXPECT_EQ(VyrSwitchConnectMultiple(str("Switch1/ch3->Switch1/com1, Switch1/ch4->Switch1/com1"), 0, errorText),
            kErrorSwitchChannelInUse);
  EXPECT_FALSE(text(errorText).empty());

  // Open, closed again: the count grows; a list keeps its inner blanks for the parser.
  ASSERT_EQ(VyrSwitchDisconnect(str("Switch1/ch0"), str("Switch1/com0"), 0, errorText), 0);
  // The list mixes a semicolon with blanks around an arrow. It closes k0 for the second time and
  // k7 (2 * 3 + 1) for the first.
  ASSERT_EQ(VyrSwitchConnectMultiple(str("Switch1/ch0->Switch1/com0; Switch1/ch3 -> Switch1/com1"), 0, errorText), 0)
      << text(errorText);
  EXPECT_EQ(lastFrameworkArgument("MAPISwitchConnectMultiple", "connections"),
            "Switch1/ch0->Switch1/com0; Switch1/ch3 -> Switch1/com1");
  // Both arrays start with one element and have to grow to 7 and 12 in place, because the exports
  // take the handle by value and cannot hand back another.
  UHandle positions = array(1), counts = array(1);
  // The range k0:6 includes both ends, so it gives seven positions, and it stops just short of k7,
  // which is closed as well.
  ASSERT_EQ(VyrSwitchGetMultipleRelayPositions(str("Switch1/k0:6"), positions, errorText), 0) << text(errorText);
  const int32_t open = nQZMSAI100::kRelayOpen, closed = nQZMSAI100::kRelayClosed;
  EXPECT_EQ(elements(positions), (std::vector<int32_t>{closed, open, open, open, open, open, open}));
  ASSERT_EQ(VyrSwitchGetMultipleRelayCounts(str("Switch1/k0:11"), counts, errorText), 0) << text(errorText);
  // k0 was closed twice and k7 once. Opening k0 in between added nothing, so the counts are
  // closures and not moves.
  EXPECT_EQ(elements(counts), (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));

  // 7 positions trace their size and 5 labels; 12 counts 8 of them, 32 bytes.
  const qzpeekrTesting::tCall p = single("VyrSwitchGetMultipleRelayPositions");
  // Entry 0 is the array's size and entries 1 to 5 are labels; positions six and seven are left
  // out of the trace.
  EXPECT_EQ(tracingTests::shape(p.results),
            "positions.size:3,relayPosition:79,relayPosition:79,relayPosition:79,relayPosition:79,relayPosition:79,"
            "extendedErrorInfoForPeekr:79,:23");
  EXPECT_EQ(textOf(p.results[1]), "RelayPositionClosed");
  EXPECT_EQ(textOf(p.results[2]), "RelayPositionOpen");
  const qzpeekrTesting::tCall c = single("VyrSwitchGetMultipleRelayCounts");
  ASSERT_GE(c.results.size(), 2u);
  EXPECT_EQ(c.results[0].name, "counts.size");
  EXPECT_EQ(c.results[1].name, "counts");
  EXPECT_EQ(c.results[1].typeCode, 2);
  // Eight elements of 4 bytes each, although the array holds twelve.
  EXPECT_EQ(c.results[1].size, 32);

  // Disconnect all opens every relay.
  ASSERT_EQ(VyrSwitchDisconnectAll(str("Switch1"), 0, errorText), 0);
  ASSERT_EQ(VyrSwitchGetMultipleRelayPositions(str("Switch1/k0:15"), positions, errorText), 0);
  // All sixteen relays read open, including k0 and k7, and the array has grown again from 7
  // elements to 16.
  EXPECT_EQ(elements(positions), std::vector<int32_t>(16, open));
}

TEST_F(DeviceServices, TheRelayQueriesRefuseNullOutputsAndWriteTheirArraysAfterTheQuery) {
  LStrHandle errorText = text0();
  // A null scalar output is refused before the framework is asked, as the empty call list shows.
  // The array queries further down behave differently: they run first and then find the null
  // handle.
  EXPECT_EQ(VyrSwitchGetSingleRelayPosition(str("Switch1/k0"), nullptr, errorText), kErrorNullOutput);
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPISwitchGetSingleRelayPosition").empty());
  EXPECT_EQ(tracingTests::shape(single("VyrSwitchGetSingleRelayPosition").results), "extendedErrorInfoForPeekr:79,:23");
  EXPECT_EQ(VyrSwitchGetSingleRelayCount(str("Switch1/k0"), nullptr, errorText), kErrorNullOutput);

  // "count" traces the pointer's own value.
  uint32_t count = 5;
  ASSERT_EQ(VyrSwitchGetSingleRelayCount(str("Switch1/k1"), &count, errorText), 0);
  // The refused call above is in the log too, so the latest entry is taken instead of single().
  const qzpeekrTesting::tCall call = callsOf("VyrSwitchGetSingleRelayCount").back();
  ASSERT_EQ(tracingTests::shape(call.params), "devices:79,count:65");
  uint64_t address = 0;
  // The parameter holds the 8 bytes of the address of count itself. The value read through it
  // appears among the results, under the name "(*count)".
  std::memcpy(&address, call.params[1].bytes.data(), 8);
  EXPECT_EQ(address, reinterpret_cast<uint64_t>(&count));
  EXPECT_EQ(call.results[0].name, "(*count)");

  // The unary plus turns both lambdas into plain function pointers of one type, which the braced
  // list needs in order to deduce its element type.
  for (auto query : {+[](LStrHandle r, LStrHandle t) { return VyrSwitchGetMultipleRelayPositions(r, nullptr, t); },
                     +[](LStrHandle r, LStrHandle t) { return VyrSwitchGetMultipleRelayCounts(r, nullptr, t); }}) {
    // Emptied for each query, so that a log size of 1 means this query alone reached the
    // framework.
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(query(str("Switch1/k0:2"), errorText), kErrorNullHandle);
    EXPECT_EQ(qzvyxTesting::callLog().size(), 1u) << "the query ran";
  }
  // An unknown relay leaves the caller's array as it was.
  UHandle kept = array(2);
  // The array is written after a successful query only, so both the size of 2 and the 77s must
  // survive.
  EXPECT_EQ(VyrSwitchGetMultipleRelayCounts(str("Switch1/k99"), kept, errorText), kErrorRelayNotFound);
  EXPECT_EQ(elements(kept), (std::vector<int32_t>{77, 77}));
}

TEST_F(DeviceServices, FindPathGivesThePathAndItsStatusOrLeavesThePathAlone) {
  LStrHandle errorText = text0();
  LStrHandle path = str("keep");
  // The missing status pointer is refused before the framework runs, so the path text is not
  // touched either.
  EXPECT_EQ(VyrSwitchFindPath(str("Switch1/ch3"), str("Switch1/com1"), path, nullptr, errorText), kErrorNullOutput);
  EXPECT_EQ(text(path), "keep");
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPISwitchFindPath").empty());

  int32_t pathStatus = 0;
  ASSERT_EQ(VyrSwitchFindPath(str("Switch1/ch3"), str("Switch1/com1"), path, &pathStatus, errorText), 0);
  EXPECT_EQ(text(path), "Switch1/ch3->Switch1/com1");
  EXPECT_EQ(pathStatus, nQZMSAI100::kPathAvailable);
  ASSERT_EQ(VyrSwitchConnect(str("Switch1/ch3"), str("Switch1/com1"), 0, errorText), 0);
  ASSERT_EQ(VyrSwitchFindPath(str("Switch1/ch3"), str("Switch1/com1"), path, &pathStatus, errorText), 0);
  EXPECT_EQ(pathStatus, nQZMSAI100::kPathExists);
  // com1 is held by ch3, so a path for ch5 cannot be closed now. That is reported in the status,
  // and the call itself still succeeds.
  ASSERT_EQ(VyrSwitchFindPath(str("Switch1/ch5"), str("Switch1/com1"), path, &pathStatus, errorText), 0);
  EXPECT_EQ(pathStatus, nQZMSAI100::kPathChannelInUse);

  // Two rows meet through a column: the first free one (com1 is in use).
  ASSERT_EQ(VyrSwitchFindPath(str("Switch1/ch0"), str("Switch1/ch1"), path, &pathStatus, errorText), 0);
  EXPECT_EQ(text(path), "Switch1/ch0->Switch1/com0->Switch1/ch1");
  EXPECT_EQ(pathStatus, nQZMSAI100::kPathAvailable);
  // The text FindPath gives can be passed straight on as a connection list; here both hops through
  // com0 get closed.
  ASSERT_EQ(VyrSwitchConnectMultiple(path, 0, errorText), 0) << text(errorText);
  // Asked the other way round, the same closed relays are found and the path is written from the
  // new starting channel.
  ASSERT_EQ(VyrSwitchFindPath(str("Switch1/ch1"), str("Switch1/ch0"), path, &pathStatus, errorText), 0);
  EXPECT_EQ(text(path), "Switch1/ch1->Switch1/com0->Switch1/ch0");
  EXPECT_EQ(pathStatus, nQZMSAI100::kPathExists);

  LStrHandle kept = str("keep");
  // 9 is a marker: a channel has no path to itself, and the failed call must leave both the status
  // and the path as they were.
  pathStatus = 9;
  EXPECT_EQ(VyrSwitchFindPath(str("Switch1/ch0"), str("Switch1/ch0"), kept, &pathStatus, errorText), kErrorNoSwitchPath);
  EXPECT_EQ(text(kept), "keep");
  EXPECT_EQ(pathStatus, 9);
  const std::vector<qzpeekrTesting::tCall> traced = callsOf("VyrSwitchFindPath");
  // One refused call, five that found a path and one without a path; the refused ones are traced
  // as well.
  ASSERT_EQ(traced.size(), 7u);
  EXPECT_EQ(tracingTests::shape(traced[0].results), "extendedErrorInfoForPeekr:79,:23") << "no pointer, no status";
  EXPECT_EQ(tracingTests::shape(traced[1].results), "*pathStatus:3,extendedErrorInfoForPeekr:79,:23");
  // By the time the call returned the handle held the found path, so "keep" shows that the
  // parameter was recorded on entry.
  EXPECT_EQ(textOf(traced[1].params[2]), "keep") << "the path as it came in";
}

TEST_F(DeviceServices, TopologiesAndSettling) {
  LStrHandle errorText = text0();
  EXPECT_EQ(VyrSwitchSetTopologyAndReset(str("Switch1"), str("4-Wire Nothing"), errorText), kErrorTopologyNotSupported);
  EXPECT_EQ(VyrSwitchSetTopologyAndReset(str("Dev1"), str("2-Wire 8x2 Matrix"), errorText), kErrorNotASwitch);
  // Two relays are closed first so that the reset which comes with the new topology has something
  // to open; k5 is read back below.
  ASSERT_EQ(VyrSwitchCloseRelays(str("Switch1/k2, Switch1/k5"), 0, errorText), 0) << text(errorText);
  ASSERT_EQ(VyrSwitchSetTopologyAndReset(str("Switch1"), str(" 1-Wire 16x2 Matrix "), errorText), 0) << text(errorText);
  int32_t position = 0;
  ASSERT_EQ(VyrSwitchGetSingleRelayPosition(str("Switch1/k5"), &position, errorText), 0);
  EXPECT_EQ(position, nQZMSAI100::kRelayOpen);

  // A connection that waits lasts the settling time (20 ms); so does a
  // wait after a move that did not. waitForSettling passes as it came.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(VyrSwitchConnect(str("Switch1/ch1"), str("Switch1/com0"), 2, errorText), 0);
  // Only a lower bound is checked, so a slow or busy machine cannot make this fail.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  // Any value other than 0 might be flattened to 1 on the way; 2 shows that it is not. The trace
  // carries it as a 4-byte number, without a label.
  EXPECT_EQ(lastFrameworkArgument("MAPISwitchConnect", "waitForSettling"), "2");
  const qzpeekrTesting::tCall call = single("VyrSwitchConnect");
  ASSERT_EQ(tracingTests::shape(call.params), "switchChannel1:79,switchChannel2:79,waitForSettling:21");
  EXPECT_EQ(call.params[2].size, 4);
  // The clock restarts before the open. That call is told not to wait, and the separate wait must
  // then last until the relay has settled.
  start = std::chrono::steady_clock::now();
  ASSERT_EQ(VyrSwitchOpenRelays(str("Switch1/k2"), 0, errorText), 0);
  ASSERT_EQ(VyrSwitchWaitForSettling(str("Switch1"), errorText), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

// --- Meta-routing sessions ---

TEST_F(DeviceServices, AMetaRoutingSessionCommitsARouteTheRoutingExportsSee) {
  LStrHandle errorText = text0();
  uint32_t session = 0;
  // A session starts with its id written through the pointer; the id has to be passed to each call
  // up to the close.
  ASSERT_EQ(VyrmetaRoutingOpen(&session, errorText), 0) << text(errorText);
  ASSERT_NE(session, 0u);
  ASSERT_EQ(VyrmetaRoutingSetStringAttribute(session, nQZMSAI100::kMetaRoutingSource, str("  /Dev1/PFI8 "), errorText), 0);
  ASSERT_EQ(VyrmetaRoutingSetStringAttribute(session, nQZMSAI100::kMetaRoutingDestination, str("/Dev1/PFI9"), errorText),
            0);
  ASSERT_EQ(VyrmetaRoutingSetU32Attribute(session, nQZMSAI100::kMetaRoutingInvert, 1, errorText), 0);
  LStrHandle value = str("old");
  ASSERT_EQ(VyrmetaRoutingGetStringAttribute(session, nQZMSAI100::kMetaRoutingSource, value, errorText), 0);
  EXPECT_EQ(text(value), "/Dev1/PFI8") << "the set was trimmed";
  // A text the framework holds with blanks comes back with them.
  nQZMDBG100::tStatus2 direct;
  std::u16string blanks = u" /Dev1/PFI9 ";
  // Calls the framework directly, past the export and its trimming, because a text with blanks
  // cannot be stored through the export. The get then has to return them unchanged.
  nQZMSAI100::MAPIVyrmetaRoutingSetStringAttribute(session, nQZMSAI100::kMetaRoutingDestination, blanks, direct);
  ASSERT_EQ(VyrmetaRoutingGetStringAttribute(session, nQZMSAI100::kMetaRoutingDestination, value, errorText), 0);
  EXPECT_EQ(text(value), " /Dev1/PFI9 ");

  // Setting this attribute to 1 makes the route from the source, destination and invert attributes
  // set before it. The destination still has its blanks here, and the route lands on PFI9 all the
  // same.
  ASSERT_EQ(VyrmetaRoutingSetU32Attribute(session, nQZMSAI100::kMetaRoutingCommit, 1, errorText), 0) << text(errorText);
  uint32_t committed = 0;
  ASSERT_EQ(VyrmetaRoutingGetU32Attribute(session, nQZMSAI100::kMetaRoutingCommit, &committed, errorText), 0);
  EXPECT_EQ(committed, 1u);
  EXPECT_TRUE(carriage(u"/Dev1/PFI9").inverted);
  // The committed route blocks an ordinary connect just as one made by VyrConnectTerminals does.
  EXPECT_EQ(VyrConnectTerminals(str("/Dev1/PFI2"), str("/Dev1/PFI9"), 0, errorText), kErrorTerminalAlreadyRouted);

  // Wrong kinds of attribute, then a closed session, fail with text.
  EXPECT_EQ(VyrmetaRoutingGetU32Attribute(session, nQZMSAI100::kMetaRoutingSource, &committed, errorText),
            kErrorAttributeClassMismatch);
  EXPECT_EQ(VyrmetaRoutingSetU32Attribute(session, 0x1234, 0, errorText), kErrorAttributeNotSupported);
  ASSERT_EQ(VyrmetaRoutingClose(session, errorText), 0);
  // A fresh handle, because errorText already holds a message from the failures above and would
  // prove nothing about this one.
  LStrHandle stale = text0();
  EXPECT_EQ(VyrmetaRoutingGetStringAttribute(session, nQZMSAI100::kMetaRoutingSource, value, stale),
            kErrorMetaRoutingSessionInvalid);
  EXPECT_FALSE(text(stale).empty());
  EXPECT_EQ(text(value), " /Dev1/PFI9 ") << "a failed get leaves the string";
  EXPECT_EQ(VyrmetaRoutingClose(session, errorText), kErrorMetaRoutingSessionInvalid);
  // The committed route outlives the session.
  ASSERT_EQ(VyrDisconnectTerminals(str("/Dev1/PFI8"), str("/Dev1/PFI9"), errorText), 0) << text(errorText);

  // Looks through the test's whole trace. rfind with position 0 can match at the start of the name
  // alone, so npos means the name does not begin with "Vyrmeta".
  for (const qzpeekrTesting::tCall& c : tool->calls())
    EXPECT_EQ(c.function.rfind("Vyrmeta", 0), std::string::npos) << "traced " << c.function;
}

// --- Network devices ---

TEST_F(DeviceServices, ANetworkDeviceIsAddedReservedReleasedAndDeleted) {
  LStrHandle errorText = text0();
  // Starts as null, so the export has to create the handle. The fixture does not know it, hence
  // the dispose at the end of the test.
  LStrHandle nameOut = nullptr;
  // The empty name asks for a generated one, which begins with "NetDev", and the 1 asks for a
  // reservation as part of the add.
  ASSERT_EQ(VyrAddNetworkDevice(str(" 192.168.7.40 "), 1, str(""), 10.0, &nameOut, errorText), 0) << text(errorText);
  ASSERT_NE(nameOut, nullptr);
  const std::string name = text(nameOut);
  EXPECT_EQ(name.rfind("NetDev", 0), 0u) << name;
  // Copies the name character by character into 16-bit units, which is right for plain ASCII names
  // such as this one.
  EXPECT_TRUE(qzvyxTesting::networkDeviceReserved(std::u16string(name.begin(), name.end())));
  EXPECT_EQ(textOf(single("VyrAddNetworkDevice").results[0]), name);
  LStrHandle host = str(""), device = str(name);
  LStrHandle* noText = nullptr;
  // Reads back the address given to the add; it comes without the blanks it was passed with.
  ASSERT_EQ(get2A8B(nullptr, &device, 0x2A8B, &host, noText), 0);
  EXPECT_EQ(text(host), "192.168.7.40");

  // The add already reserved the device, so a reservation without override is refused. The value 2
  // overrides, and it reaches the framework as 2.
  EXPECT_EQ(VyrReserveNetworkDevice(str(name), 0, errorText), kErrorNetworkDeviceReserved);
  EXPECT_FALSE(text(errorText).empty());
  EXPECT_EQ(VyrReserveNetworkDevice(str(name), 2, errorText), 0) << "override";
  EXPECT_EQ(lastFrameworkArgument("MAPIReserveNetworkDevice", "overrideReservation"), "2");
  ASSERT_EQ(VyrUnreserveNetworkDevice(str(" " + name), errorText), 0);
  EXPECT_FALSE(qzvyxTesting::networkDeviceReserved(std::u16string(name.begin(), name.end())));
  // The same call that was refused above succeeds now, which shows that the release took effect.
  EXPECT_EQ(VyrReserveNetworkDevice(str(name), 0, errorText), 0);
  EXPECT_EQ(VyrReserveNetworkDevice(str("Dev1"), 0, errorText), kErrorNotANetworkDevice);

  // A name in use is refused; the name given is kept.
  EXPECT_EQ(VyrAddNetworkDevice(str("lab-host"), 0, str(name), 1.0, &nameOut, errorText), kErrorDeviceNameInUse);
  ASSERT_EQ(VyrDeleteNetworkDevice(str(name), errorText), 0) << text(errorText);
  // The device handle still holds the deleted name, so the same query now reports that there is no
  // such device.
  EXPECT_EQ(get2A8B(nullptr, &device, 0x2A8B, &host, noText), kErrorDeviceNotFound);

  // An empty name returned: the handle holds 0 bytes, traced so.
  qzvyxTesting::nextNetworkAddNamesNothing();
  ASSERT_EQ(VyrAddNetworkDevice(str("192.168.7.41"), 1, str("Unnamed"), 1.0, &nameOut, errorText), 0)
      << text(errorText);
  ASSERT_NE(nameOut, nullptr);
  // The handle from the first add is kept and emptied; it does not become null.
  EXPECT_EQ((*nameOut)->cnt, 0);
  EXPECT_EQ(textOf(callsOf("VyrAddNetworkDevice").back().results[0]), "");
  // The device was added under the name asked for even though none was reported back, so it has to
  // be deleted by that name.
  ASSERT_EQ(VyrDeleteNetworkDevice(str("Unnamed"), errorText), 0) << text(errorText);
  oxkrtTest::dispose(nameOut);
}

TEST_F(DeviceServices, AFailedAddLeavesTheNameOutAndTheFlagsAndTimeoutPassAsTheyCame) {
  LStrHandle errorText = text0();
  // Makes the next add fail; the mark is taken back right after the call.
  qzvyxTesting::markAddressUnreachable(u"far-host", true);
  // This handle comes from str(), so the fixture frees it and the test needs no dispose of its
  // own.
  LStrHandle nameOut = str("old");
  EXPECT_EQ(VyrAddNetworkDevice(str("far-host"), 0, str("Far"), 1.0, &nameOut, errorText),
            kErrorNetworkDeviceUnreachable);
  qzvyxTesting::markAddressUnreachable(u"far-host", false);
  EXPECT_EQ(text(nameOut), "old");
  // The result entry shows what the caller's handle holds on return, so after a failure it is the
  // old text.
  EXPECT_EQ(textOf(single("VyrAddNetworkDevice").results[0]), "old");
  qzvyxTesting::clearCallLog();
  // With no place for the name the add must not happen at all; otherwise a device would exist that
  // the caller was never told about.
  EXPECT_EQ(VyrAddNetworkDevice(str("near-host"), 0, str("Near"), 1.0, nullptr, errorText), kErrorNullOutput);
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPIAddNetworkDevice").empty()) << "nothing added";

  // Zero, a negative number and both infinities are the values an export might be tempted to clamp
  // or refuse; they have to pass through.
  const double timeouts[] = {0.0, -2.5, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (size_t i = 0; i < std::size(timeouts); ++i) {
    const std::string name = "Timed" + std::to_string(i);
    ASSERT_EQ(VyrAddNetworkDevice(str("host-" + name), 2, str(" " + name + " "), timeouts[i], &nameOut, errorText), 0)
        << text(errorText);
    EXPECT_EQ(text(nameOut), name);
    uint64_t bits = 0;
    // Compares the bit pattern as an integer, so that no rounding or text form of the double can
    // hide a change.
    std::memcpy(&bits, &timeouts[i], 8);
    EXPECT_EQ(lastFrameworkArgument("MAPIAddNetworkDevice", "timeoutBits"), std::to_string(bits));
    EXPECT_EQ(lastFrameworkArgument("MAPIAddNetworkDevice", "attemptReservation"), "2");
    EXPECT_EQ(lastFrameworkArgument("MAPIAddNetworkDevice", "name"), name);
    // Removes the device again, so no pass leaves one behind.
    ASSERT_EQ(VyrDeleteNetworkDevice(str(name), errorText), 0);
  }
}

}  // namespace
