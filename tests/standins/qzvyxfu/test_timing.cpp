// Timing and triggers: what a task takes, what it refuses and why.
#include <cmath>
#include <functional>
#include <limits>

#include <qzvyx/errorReporting.h>

#include "driverTesting.h"

namespace {

using namespace driverTesting;
using qzmhwcfTesting::tScopedConfiguration;

// Takes a fresh snapshot of the task and hands back a copy of its timing part, so a result kept by
// a test does not follow later configure calls. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value; after a failed snapshot the caller still gets whatever
// the local object holds.
tTimingSettings timingOf(tTask* task) {
  qzvyxTesting::tTaskSnapshot snapshot;
  EXPECT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  return snapshot.timing;
}

// Builds the list type the API takes from literals. An empty list is a valid argument and yields
// an empty vector, which the change detection case uses for its falling edges.
tVector<std::u16string> names(std::initializer_list<const char16_t*> list) {
  tVector<std::u16string> out;
  for (const char16_t* name : list) out.push_back(name);
  return out;
}

class Timing : public DriverTest {};

// The source is given in lower case and without its device, and must come back as a full terminal
// name: pfi3 on a task of Dev1 becomes /Dev1/PFI3. Timing is read back through a snapshot, not
// through the status of the call, so the stored values themselves are compared.
TEST_F(Timing, ASampleClockIsStoredWithItsSourceMadeCanonical) {
  tTask* task = makeTask(u"Dev1/ai0:1");
  ASSERT_EQ(sampleClock(task, 2000.0, kAcquisitionFinite, 500, u"pfi3"), 0);
  tTimingSettings timing = timingOf(task);
  EXPECT_EQ(timing.timingType, kTimingSampleClock);
  EXPECT_EQ(timing.rate, 2000.0);
  EXPECT_EQ(timing.sampleMode, kAcquisitionFinite);
  EXPECT_EQ(timing.samplesPerChannel, 500u);
  EXPECT_EQ(timing.clockSource, u"/Dev1/PFI3");
  // Samples per channel are never narrowed.
  ASSERT_EQ(sampleClock(task, 10.0, kAcquisitionContinuous, 0x100000000ull), 0);
  // The count is 2 to the power 32, the smallest value whose low 32 bits are all zero beyond zero
  // itself, so a trip through a 32-bit integer would turn 4294967296 into 0 and show here.
  EXPECT_EQ(timingOf(task).samplesPerChannel, 0x100000000ull);
}

// Each case configures an analog-input task of Dev1 and expects a code with
// the attribute, the device and the values its description names.
struct tRefusal {
  const char* what;
  std::function<void(tTask*, tStatus2&)> configure;
  int32_t code;
  // Zero where the report is expected to name no attribute.
  uint32_t attribute;
  // The device, terminal or channel at fault, or an empty string where the value is wrong whatever
  // the device is.
  const char16_t* context;
  // Null skips the comparison of the value, as for NaN and infinity.
  const char16_t* value;
};

// One task runs through the whole table, so a case that slipped through would also disturb the
// cases after it. It is first given a valid timing of 1000 samples per second and 100 samples, and
// after each refusal that timing must still be there.
TEST_F(Timing, ValuesAndDevicesRefuseWhatTheyCannotDoAndKeepThePreviousTiming) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Makes a configure function for the table. The capture is by copy because the function is
  // called long after these arguments are gone; the source is copied as a pointer only, so it has
  // to be a literal or something else that outlives the table. Edge and mode come in as plain
  // integers and are cast, which lets a case pass values such as 7 or 4711.
  auto clock = [](double rate, int32_t mode, uint64_t samples, const char16_t* source = u"", int32_t edge = kEdgeRising) {
    return [=](tTask* t, tStatus2& s) {
      MAPICfgSampClkTiming(t, source, rate, tEdge(edge), tAcquisitionType(mode), samples, s);
    };
  };
  // Rates fail in two ways. 300000 and 0.05 are proper rates that Dev1 cannot run, so the report
  // names Dev1; 0, -5, NaN and infinity are refused with an empty context, since no device is
  // needed to judge them.
  const tRefusal refusals[] = {
      {"a rate above the device's maximum", clock(300000.0, kAcquisitionFinite, 10), kErrorRateOutOfRange, 0x1344,
       u"Dev1", u"300000"},
      {"a rate below the device's minimum", clock(0.05, kAcquisitionFinite, 10), kErrorRateOutOfRange, 0x1344, u"Dev1",
       u"0.05"},
      {"a zero rate", clock(0.0, kAcquisitionFinite, 10), kErrorRateOutOfRange, 0x1344, u"", u"0"},
      {"a negative rate", clock(-5.0, kAcquisitionFinite, 10), kErrorRateOutOfRange, 0x1344, u"", u"-5"},
      {"a NaN rate", clock(nan, kAcquisitionFinite, 10), kErrorRateOutOfRange, 0x1344, u"", nullptr},
      {"an infinite rate", clock(inf, kAcquisitionContinuous, 10), kErrorRateOutOfRange, 0x1344, u"", nullptr},
      {"an unknown sample mode", clock(1000.0, 4711, 10), kErrorValueNotSupported, 0x1300, u"", nullptr},
      {"a finite task of no samples", clock(1000.0, kAcquisitionFinite, 0), kErrorInvalidSampleCount, 0x1310, u"",
       u"0"},
      {"an unknown edge", clock(1000.0, kAcquisitionFinite, 10, u"", 7), kErrorValueNotSupported, 0, u"", u"7"},
      {"a terminal the device lacks", clock(1000.0, kAcquisitionFinite, 10, u"/Dev1/PFI16"), kErrorTerminalNotFound,
       0, u"/Dev1/PFI16", nullptr},
      {"handshaking on analog input",
       [](tTask* t, tStatus2& s) { MAPICfgHandshakingTiming(t, kAcquisitionFinite, 10, s); },
       kErrorTimingTypeNotSupported, 0x1347, u"Dev1", nullptr},
      {"implicit timing on analog input",
       [](tTask* t, tStatus2& s) { MAPICfgImplicitTiming(t, kAcquisitionContinuous, 10, s); },
       kErrorTimingTypeNotSupported, 0x1347, u"Dev1", nullptr},
      {"a pipelined clock the device lacks",
       [](tTask* t, tStatus2& s) { MAPICfgPipelinedSampClkTiming(t, u"", 1000.0, kEdgeRising, kAcquisitionFinite, 10, s); },
       kErrorTimingTypeNotSupported, 0x1347, u"Dev1", nullptr},
      {"single points without a sample clock",
       [](tTask* t, tStatus2& s) { MAPICfgImplicitTiming(t, kAcquisitionHWTimedSinglePoint, 1, s); },
       kErrorValueNotSupported, 0x1300, u"", nullptr},
      {"change detection on an analog line",
       [](tTask* t, tStatus2& s) {
         // Dev1/ai0 is a channel that exists, so the refusal is about its kind and not about an
         // unknown name. The context carries the channel, not the device.
         MAPICfgChangeDetectionTiming(t, names({u"Dev1/ai0"}), names({}), kAcquisitionContinuous, 10, s);
       },
       kErrorNotDigitalLine, 0, u"Dev1/ai0", nullptr},
      {"burst handshaking with an unknown pause level",
       [](tTask* t, tStatus2& s) {
         // The cast produces a level outside the two named ones used in these tests. The clock
         // terminal and the rate are acceptable, which leaves the pause level as the one thing to
         // refuse, and its number comes back as the value 3.
         MAPICfgBurstHandshakingTimingImportClock(t, kAcquisitionFinite, 10, 1000.0, u"/Dev1/PFI0", kEdgeRising,
                                                  tLevel(3), kPolarityActiveHigh, s);
       },
       kErrorValueNotSupported, 0, u"", u"3"},
  };
  tTask* task = makeTask(u"Dev1/ai0:1");
  // Without this accepted timing there would be nothing to compare with after a refusal.
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 100), 0);
  for (const tRefusal& r : refusals) {
    // Each case gets a status of its own, so the code and report of one refusal cannot be mistaken
    // for those of the next.
    tStatus2 status;
    r.configure(task, status);
    EXPECT_EQ(status.getCode(), r.code) << r.what;
    EXPECT_EQ(reportedAttribute(status), r.attribute) << r.what;
    EXPECT_EQ(reportText(status, nQZMDBG100::kReportKeyErrorContext), r.context) << r.what;
    if (r.value) {
      // The refused value may be filed under either of two keys, depending on the error. The
      // general key is tried first and the attribute's key only when that one gives no text.
      std::u16string value = reportText(status, nQZMDBG100::kReportKeyValue);
      if (value.empty()) value = reportText(status, nQZMDBG100::kReportKeyAttributeValue);
      EXPECT_EQ(value, r.value) << r.what;
    }
    // Several cases pass the same rate of 1000, so the rate alone would not reveal a partly stored
    // timing. The sample count does: the cases pass 0, 1 or 10 and none passes 100.
    tTimingSettings kept = timingOf(task);
    EXPECT_EQ(kept.rate, 1000.0) << r.what;
    EXPECT_EQ(kept.samplesPerChannel, 100u) << r.what;
  }
}

// The range is checked twice: as separate entries of the status, then as lines of the finished
// text. The request of 300000 lies above the maximum of 250000, and the minimum of 0.1 is reported
// along with it.
TEST_F(Timing, ARateErrorNamesTheAllowedRangeInItsText) {
  tTask* task = makeTask(u"Dev1/ai0");
  tStatus2 status;
  MAPICfgSampClkTiming(task, u"", 300000.0, kEdgeRising, kAcquisitionContinuous, 1000, status);
  ASSERT_EQ(status.getCode(), kErrorRateOutOfRange);
  EXPECT_EQ(reportText(status, kReportKeyMinimum), u"0.1");
  EXPECT_EQ(reportText(status, kReportKeyMaximum), u"250000");

  nQZZELT100::tErrorReporter reporter("nQZLESR100::tOXKEnglishStringPack");
  std::u16string report;
  // The reporter gets a second status for its own failures, because the first one already carries
  // the rate error that is to be described.
  tStatus2 reporting;
  reporter.createErrorReport(status, nullptr, report, reporting);
  ASSERT_TRUE(reporting.isOK());
  // Each part is searched for by itself, so the order and layout of the report may change without
  // breaking the test, but the wording of each part may not.
  for (const char16_t* part : {u"The sample rate is outside the range the device supports.", u"Context: Dev1",
                               u"Maximum Value: 250000", u"Minimum Value: 0.1", u"300000"})
    EXPECT_NE(report.find(part), std::u16string::npos) << utf8(part) << " in\n" << utf8(report);
}

// With no channel there is no device whose limits apply, so a rate too high for Dev1 is accepted
// at first. Adding the channel does not raise the error either; it comes at verify, where channels
// and timing are first looked at together.
TEST_F(Timing, ATaskWithoutChannelsIsCheckedAgainstItsDevicesWhenItIsVerified) {
  tTask* task = makeTask(u"");
  ASSERT_EQ(sampleClock(task, 300000.0, kAcquisitionFinite, 10), 0);  // no device yet
  tStatus2 status;
  MAPIAddChannelsToTask(task, u"Dev1/ai0", status);
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(control(task, kActionVerify), kErrorRateOutOfRange);
  // A failed verify leaves the task where it was. It can be repaired in place: 100000 is within
  // the 250000 that Dev1 allows, and the next verify succeeds without a new task.
  EXPECT_EQ(stateOf(task), nQZMAS100::kTaskUnverified);
  ASSERT_EQ(sampleClock(task, 100000.0, kAcquisitionFinite, 10), 0);
  EXPECT_EQ(control(task, kActionVerify), 0);
  EXPECT_EQ(stateOf(task), nQZMAS100::kTaskVerified);
  // Any change of timing makes the task unverified again.
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 10), 0);
  EXPECT_EQ(stateOf(task), nQZMAS100::kTaskUnverified);
}

// Both kinds of change are tried while the task runs, and both must give the same code. The old
// rate is read back afterwards, and the stop must still succeed, so the refused calls have not put
// the running task into an error.
TEST_F(Timing, ARunningTaskRefusesNewTimingAndTriggers) {
  tTask* task = makeTask(u"Dev1/ai0");
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionContinuous, 100), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  EXPECT_EQ(sampleClock(task, 500.0, kAcquisitionContinuous, 100), kErrorTaskIsRunning);
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(task, u"PFI0", kEdgeRising, status);
  EXPECT_EQ(status.getCode(), kErrorTaskIsRunning);
  EXPECT_EQ(timingOf(task).rate, 1000.0);
  EXPECT_EQ(control(task, kActionStop), 0);
}

// A digital device with the timing kinds Dev1 lacks.
constexpr const char16_t* kFastDigital = uR"(
[Device HS1]
Category = DigitalIO
DIO.Ports = 1
DIO.LinesPerPort = 8
DI.TimingTypes = OnDemand, SampleClock, Handshake, ChangeDetection, BurstHandshake, PipelinedSampleClock
DI.MaxRate = 20000000
Terminals = PFI0:3
)";

TEST_F(Timing, EveryTimingKindIsTakenByADeviceThatCanDoIt) {
  // The task below names HS1, which is defined in this text, so the configuration has to be loaded
  // before the task is made.
  tScopedConfiguration configuration(kFastDigital);
  ASSERT_TRUE(configuration.loaded());
  tTask* task = makeTask(u"HS1/port0/line0:3");
  struct tCase {
    const char* what;
    std::function<void(tStatus2&)> configure;
    int32_t type;
  };
  // The functions share one task, and each configure call replaces the timing the previous case
  // left. The rates of 1e7 and 1e6 stay below the device's maximum of 20000000, so verify has no
  // rate to object to.
  const tCase cases[] = {
      {"handshaking", [&](tStatus2& s) { MAPICfgHandshakingTiming(task, kAcquisitionFinite, 64, s); }, kTimingHandshake},
      {"pipelined", [&](tStatus2& s) {
         MAPICfgPipelinedSampClkTiming(task, u"", 1e7, kEdgeFalling, kAcquisitionContinuous, 64, s);
       }, kTimingPipelinedSampleClock},
      {"change detection", [&](tStatus2& s) {
         // A range of lines for the rising edges and a bare port for the falling ones, so both
         // ways of naming lines are taken in a single call.
         MAPICfgChangeDetectionTiming(task, names({u"HS1/port0/line0:1"}), names({u"HS1/port0"}), kAcquisitionContinuous, 1, s);
       }, kTimingChangeDetection},
      {"burst, imported clock", [&](tStatus2& s) {
         MAPICfgBurstHandshakingTimingImportClock(task, kAcquisitionFinite, 64, 1e6, u"PFI1", kEdgeRising, kLevelHigh,
                                                  kPolarityActiveLow, s);
       }, kTimingBurstHandshake},
      {"burst, exported clock", [&](tStatus2& s) {
         MAPICfgBurstHandshakingTimingExportClock(task, kAcquisitionFinite, 64, 1e6, names({u"/HS1/PFI2"}),
                                                  kPolarityActiveHigh, kLevelLow, kPolarityActiveHigh, s);
       }, kTimingBurstHandshake},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    c.configure(status);
    EXPECT_TRUE(status.isOK()) << c.what << ": " << status.getCode();
    EXPECT_EQ(timingOf(task).timingType, c.type) << c.what;
    EXPECT_EQ(control(task, kActionVerify), 0) << c.what;
  }
  // This relies on the order of the table: the exported clock comes last, so its settings are the
  // ones still on the task. A case added after it would have to move these checks.
  tTimingSettings burst = timingOf(task);
  EXPECT_EQ(burst.clockOutputTerminals, std::vector<std::u16string>{u"/HS1/PFI2"});
  EXPECT_EQ(burst.pauseWhen, kLevelLow);

  tStatus2 status;
  // Set once more because the burst cases have replaced it. The range line0:1 is stored as two
  // full line names, and the bare port as its 8 lines, the number given by LinesPerPort.
  MAPICfgChangeDetectionTiming(task, names({u"HS1/port0/line0:1"}), names({u"HS1/port0"}), kAcquisitionContinuous, 1,
                               status);
  tTimingSettings change = timingOf(task);
  EXPECT_EQ(change.risingEdgeLines, (std::vector<std::u16string>{u"HS1/port0/line0", u"HS1/port0/line1"}));
  EXPECT_EQ(change.fallingEdgeLines.size(), 8u);  // the port's lines
}

// A terminal may be given bare or with its device, in upper or lower case. PFI5 and /dev1/pfi6 are
// both stored in the one full form, /Dev1/PFI5 and /Dev1/PFI6.
TEST_F(Timing, DigitalEdgeTriggersTakeATerminalOfTheTasksDevice) {
  tTask* task = makeTask(u"Dev1/ai0");
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(task, u"PFI5", kEdgeFalling, status);
  MAPICfgDigEdgeRefTrig(task, u"/dev1/pfi6", kEdgeRising, 20, status);
  ASSERT_TRUE(status.isOK());
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  EXPECT_EQ(snapshot.triggers.start.type, kTriggerDigitalEdge);
  EXPECT_EQ(snapshot.triggers.start.source, u"/Dev1/PFI5");
  EXPECT_EQ(snapshot.triggers.reference.source, u"/Dev1/PFI6");
  EXPECT_EQ(snapshot.triggers.pretriggerSamples, 20u);

  // An empty name, a number the device does not have and a device that is not there all end in the
  // same code, so a caller cannot tell them apart by the code alone.
  for (const char16_t* bad : {u"", u"PFI99", u"/Dev9/PFI0"}) {
    tStatus2 refused;
    MAPICfgDigEdgeStartTrig(task, bad, kEdgeRising, refused);
    EXPECT_EQ(refused.getCode(), kErrorTerminalNotFound) << utf8(bad);
  }
  MAPIDisableStartTrig(task, status);
  MAPIDisableRefTrig(task, status);
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  EXPECT_EQ(snapshot.triggers.start.type, kTriggerNone);
  EXPECT_EQ(snapshot.triggers.reference.type, kTriggerNone);
}

// The helpers are run in a chain, each on the result of an earlier one or on similar text: clean
// the white space, split at the commas, expand the ranges, join again.
TEST(ChannelStrings, ListsAreFilteredSplitExpandedAndJoined) {
  tStatus2 status;
  // White space at both ends and around the commas goes, tabs and line ends included, and one
  // space is put after each comma. The space inside My Task belongs to the name and stays.
  std::u16string text = u" \tDev1/ai0 ,Dev1/ai2:3\r\n, My Task ";
  filterWhiteSpaceW(text, status);
  EXPECT_EQ(text, u"Dev1/ai0, Dev1/ai2:3, My Task");

  tVector<std::u16string> split;
  // Splitting does not expand ranges: Dev1/ai2:3 counts as one entry, which gives three.
  cpStringWcToVector(text, split, status);
  EXPECT_EQ(split.size(), 3u);
  tVector<std::u16string> expanded;
  // One plain name and a range of two make three entries; the empty ones left by the trailing
  // commas are dropped. The size is asserted before the third entry is read.
  parseColonSyntaxStringToVectorW(u"Dev1/ai0, Dev1/ai2:3,,", expanded, status);
  ASSERT_EQ(expanded.size(), 3u);
  EXPECT_EQ(expanded[2], u"Dev1/ai3");
  std::u16string joined;
  // Joining does not fold neighbours back into a range, so ai2 and ai3 are written out.
  cpVectorToStringWc(expanded, joined, status);
  EXPECT_EQ(joined, u"Dev1/ai0, Dev1/ai2, Dev1/ai3");
  EXPECT_TRUE(status.isOK());

  // The range 0 to 99999 alone would make 100000 names. The output still held three names from the
  // earlier call and must come back empty, not with old or partial contents.
  parseColonSyntaxStringToVectorW(u"Dev1/ai0, Dev1/ai0:99999", expanded, status);
  EXPECT_EQ(status.getCode(), kErrorListTooLong);
  EXPECT_EQ(expanded.size(), 0u);
}

}  // namespace

namespace {

using namespace driverTesting;

// Turns a braced list into the vector type that the multi-edge call takes; levels below does the
// same for doubles.
tVector<int32_t> slopes(std::initializer_list<int32_t> list) {
  tVector<int32_t> out;
  for (int32_t v : list) out.push_back(v);
  return out;
}
tVector<double> levels(std::initializer_list<double> list) {
  tVector<double> out;
  for (double v : list) out.push_back(v);
  return out;
}

class Triggers : public DriverTest {};

// The start and the reference trigger are stored side by side, so a task can hold one of each.
// Setting another start trigger replaces the one before, and the snapshots taken in between follow
// that on the analog task.
TEST_F(Triggers, EveryKindIsCheckedAtOnceWithItsSourcesMadeCanonical) {
  tTask* analog = makeTask(u"Dev1/ai0:1");
  tTask* digital = makeTask(u"Dev1/port0/line0:3");
  tStatus2 status;
  MAPICfgAnlgEdgeStartTrig(analog, u"dev1/ai1", kSlopeFalling, 2.5, status);
  MAPICfgAnlgWindowRefTrig(analog, u"Dev1/ai0", kWindowLeavingWindow, 1.0, -1.0, 10, status);
  // One character for each line: the range names four lines and the pattern has four characters, X
  // standing for a line that may have either state. The stored trigger lists the four lines
  // separately.
  MAPICfgDigPatternStartTrig(digital, names({u"Dev1/port0/line0:3"}), u"10X1", kPatternMatches, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(analog, snapshot));
  EXPECT_EQ(snapshot.triggers.start.type, kTriggerAnalogEdge);
  EXPECT_EQ(snapshot.triggers.start.source, u"Dev1/ai1");
  EXPECT_EQ(snapshot.triggers.reference.type, kTriggerAnalogWindow);
  EXPECT_EQ(snapshot.triggers.pretriggerSamples, 10u);
  ASSERT_TRUE(qzvyxTesting::snapshotOf(digital, snapshot));
  EXPECT_EQ(snapshot.triggers.start.sources.size(), 4u);

  MAPICfgAnlgMultiEdgeStartTrig(analog, u"Dev1/ai0:1", slopes({kSlopeRising, kSlopeFalling}), levels({1, 2}), status);
  ASSERT_TRUE(qzvyxTesting::snapshotOf(analog, snapshot));
  EXPECT_EQ(snapshot.triggers.start.sources, (std::vector<std::u16string>{u"Dev1/ai0", u"Dev1/ai1"}));
  tSSTimeAbsolute when;
  // Larger than a signed 32-bit number can hold, so a cut of the seconds on the way to the task
  // would show in the comparison below.
  when.seconds = 4000000000;
  MAPICfgTimeStartTrig(analog, when, kTimescaleHostTime, status);
  EXPECT_TRUE(status.isOK());
  ASSERT_TRUE(qzvyxTesting::snapshotOf(analog, snapshot));
  EXPECT_EQ(snapshot.triggers.start.time, when);

  struct tCase {
    const char* what;
    std::function<void(tStatus2&)> configure;
    int32_t code;
  };
  // Each entry is wrong in one respect and otherwise acceptable, so the code can be traced to that
  // respect. For example, the pattern 10 has the right length for its two lines and fails because
  // the task has analog inputs.
  const tCase refusals[] = {
      {"an analog trigger on a line", [&](tStatus2& s) {
         MAPICfgAnlgEdgeStartTrig(analog, u"Dev1/port0/line0", kSlopeRising, 0, s);
       }, kErrorTriggerSourceNotAnalog},
      {"an unknown slope", [&](tStatus2& s) { MAPICfgAnlgEdgeStartTrig(analog, u"Dev1/ai0", tSlope(5), 0, s); },
       kErrorValueNotSupported},
      {"a window upside down", [&](tStatus2& s) {
         // The upper limit comes before the lower one in this call, so -1 and 1 make a window
         // whose top lies below its bottom.
         MAPICfgAnlgWindowStartTrig(analog, u"Dev1/ai0", kWindowEnteringWindow, -1, 1, s);
       }, kErrorInvalidRange},
      {"fewer slopes than sources", [&](tStatus2& s) {
         MAPICfgAnlgMultiEdgeStartTrig(analog, u"Dev1/ai0:1", slopes({kSlopeRising}), levels({1, 2}), s);
       }, kErrorMultiEdgeCountMismatch},
      {"a pattern of another length", [&](tStatus2& s) {
         MAPICfgDigPatternStartTrig(digital, names({u"Dev1/port0/line0:3"}), u"101", kPatternMatches, s);
       }, kErrorTriggerPatternInvalid},
      {"a pattern of another character", [&](tStatus2& s) {
         MAPICfgDigPatternStartTrig(digital, names({u"Dev1/port0/line0:3"}), u"1012", kPatternMatches, s);
       }, kErrorTriggerPatternInvalid},
      {"a pattern on analog inputs", [&](tStatus2& s) {
         MAPICfgDigPatternStartTrig(analog, names({u"Dev1/port0/line0:1"}), u"10", kPatternMatches, s);
       }, kErrorTriggerTypeNotSupported},
      {"an analog trigger of a digital task", [&](tStatus2& s) {
         MAPICfgAnlgEdgeStartTrig(digital, u"Dev1/ai0", kSlopeRising, 0, s);
       }, kErrorTriggerTypeNotSupported},
      {"an unknown timescale", [&](tStatus2& s) { MAPICfgTimeStartTrig(analog, when, tTimescale(3), s); },
       kErrorValueNotSupported},
  };
  for (const tCase& c : refusals) {
    tStatus2 refused;
    c.configure(refused);
    EXPECT_EQ(refused.getCode(), c.code) << c.what;
  }
  // The time trigger set before the table is the last one accepted on this task. Finding it here
  // shows that none of the refused start triggers replaced it.
  ASSERT_TRUE(qzvyxTesting::snapshotOf(analog, snapshot));
  EXPECT_EQ(snapshot.triggers.start.type, kTriggerTime);  // a refusal keeps what was there
}

// The trigger is accepted before a clock is set, and its fit with the clock is judged at verify.
// With 1000 pretrigger samples a finite run of 1000 is too short, as no sample is left for the
// trigger itself, while 1001 is enough. A continuous run is refused with a code of its own.
TEST_F(Triggers, AReferenceTriggerNeedsAFiniteRunOfMoreSamplesThanItKeeps) {
  tTask* task = makeTask(u"Dev1/ai0");
  tStatus2 status;
  MAPICfgAnlgEdgeRefTrig(task, u"Dev1/ai0", kSlopeRising, 0, 1000, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 1000), 0);
  EXPECT_EQ(control(task, kActionVerify), kErrorPretriggerSamplesTooMany);
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionContinuous, 1000), 0);
  EXPECT_EQ(control(task, kActionVerify), kErrorReferenceTriggerNotFinite);
  ASSERT_EQ(sampleClock(task, 1000.0, kAcquisitionFinite, 1001), 0);
  EXPECT_EQ(control(task, kActionVerify), 0);
}

}  // namespace
