// Channel creation when operator new fails (failingNew.h): each string of a
// creation that cannot be made is kErrorOutOfMemory at its own source line,
// and each export, with every allocation of its call failing in turn, returns
// a code with its text, throws nothing and leaves no task or host handle
// behind.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <qzmhwcfu_testing.h>
#include <qzstatus/statusLines.h>
#include <qzvyx/channelApi.h>

#include "channelTestSupport.h"
#include "expectStatus.h"
#include "failingNew.h"
#include "source/qzoxkai/channels/oxkcreateChannel.h"

namespace {

using namespace channelTest;
using failingNew::failNew;
using nQZMDBG100::tStatus2;

TEST(CreationStrings, AStringThatCannotBeMadeFailsAtItsOwnLine) {
  LStrHandle text = hostString("Dev1/ai0");
  using tMake = std::function<nQZMSAI100::tWideString(tStatus2&)>;
  const tMake makers[] = {
      [&](tStatus2& s) { return nQZOXKAI100::creationString(text, s, 5663); },
      [&](tStatus2& s) { return nQZOXKAI100::trimmedCreationString(text, s, 5663); },
      [&](tStatus2& s) { return nQZOXKAI100::singleTerminalString(0x1234, text, s, 5663); },
  };
  for (const tMake& make : makers) {
    tStatus2 status;
    failNew(1);
    nQZMSAI100::tWideString made;
    EXPECT_NO_THROW(made = make(status));
    failNew(0);
    EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
    EXPECT_STREQ(status.getFile(), nQZOXKAI100::kCreateChannelSource);
    EXPECT_EQ(status.getLine(), 5663u);
    EXPECT_TRUE(made.empty());

    tStatus2 earlier;  // an earlier error stays
    earlier.setCode(kErrorInvalidTask, "c", "f", 7);
    failNew(1);
    EXPECT_NO_THROW(make(earlier));
    failNew(0);
    EXPECT_EQ(earlier.getLine(), 7u);
  }
  oxkrtTest::dispose(text);
}

class ChannelAllocations : public ChannelTest {};

// Every operator new of the call failing in turn, until the call makes no
// more: a code and its text each time, no exception; the tasks made on the
// fly go at the end of the test (the fixture counts the tasks and handles).
TEST_F(ChannelAllocations, EachFailedAllocationOfACreationIsAnErrorWithTextAndNoThrow) {
  using namespace nQZVYXA100;
  // The arguments made before any allocation fails.
  LStrHandle calculatedOut = str(""), rawOut = str(""), empty = str(""), name = str("out"), ao = str("Dev1/ao0"),
             lines = str("Dev1/port0/line0:1"), bridge = str("Dev2/ai5"), gages = str("Dev2/ai0:2");
  UHandle electrical = reals({0, 2}), physical = reals({0, 100}),
          types = integers({kRosettePrincipalStrain1, kRosetteCartesianStrainX});
  // `made`: the channels of a whole creation; a failed one leaves those or
  // none. `outOfMemoryOnly`: every failure is kErrorOutOfMemory, or the
  // invalid-task error where the task could not be made on the fly.
  const struct {
    const char* name;
    std::function<int32_t(RefnumCookie)> call;
    size_t made = 1;
    bool outOfMemoryOnly = false;
  } exports[] = {
      {"analog output",
       [&](RefnumCookie t) {
         return VyrCreateAOVoltageChan(nullptr, t, ao, name, -1, -10, 10, kVolts, empty, namesOut, errorOut);
       }},
      {"digital input",
       [&](RefnumCookie t) { return VyrCreateDIChan(nullptr, t, lines, empty, 0, namesOut, errorOut); }, 2},
      {"bridge table",
       [&](RefnumCookie t) {
         return VyrCreateAIForceBridgeTableChan(nullptr, t, bridge, empty, 0, 100, kForceUnitsNewtons, kBridgeFull,
                                                kExcitationInternal, 2.5, 350, electrical,
                                                kBridgeElectricalMillivoltsPerVolt, physical, kBridgePhysicalNewtons,
                                                empty, namesOut, errorOut);
       }},
      {"rosette",
       [&](RefnumCookie t) {
         return VyrCreateAIRosetteStrainGageChan(nullptr, t, gages, empty, -0.001, 0.001, kRosetteRectangular, 0,
                                                 types, kStrainQuarterBridgeI, 0, kExcitationInternal, 2.5, 2, 350,
                                                 0.3, namesOut, calculatedOut, errorOut);
       },
       5},
      {"strain rosette channels",
       [&](RefnumCookie t) {
         return VyrCreateAIStrainRosetteChannels(nullptr, t, empty, gages, kRosetteRectangular, 0, types, rawOut,
                                                 calculatedOut, errorOut);
       },
       5, true},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.name);
    int failures = 0, runs = 0;
    RefnumCookie task = 0;
    const int32_t code = failingNew::eachFailedAllocation(
        [&] {
          task = refnum(std::string(e.name) + std::to_string(++runs));
          (**errorOut).cnt = 0;
        },
        [&] { return e.call(task); },
        [&](long n, int32_t failedCode) {
          if (failedCode < 0) {
            ++failures;
            EXPECT_NE(oxkrtTest::text(errorOut).find(std::to_string(failedCode)), std::string::npos)
                << "allocation " << n;
            // A task that could not be made on the fly is no task: the lock's
            // invalid-task error then, as the lookup reports nothing itself.
            if (e.outOfMemoryOnly) {
              EXPECT_TRUE(failedCode == kErrorOutOfMemory || (failedCode == kErrorInvalidTask && !sessionOf(task)))
                  << failedCode << " at allocation " << n;
            }
          }
          qzvyxTesting::tTaskSnapshot snapshot;
          if (tTask* made = sessionOf(task); made && qzvyxTesting::snapshotOf(made, snapshot)) {
            const size_t count = snapshot.channels.size();
            EXPECT_TRUE(count == 0 || count == e.made) << count << " channels after allocation " << n;
          }
        },
        5000);
    EXPECT_STATUS(0, code, errorOut) << "the call that reached no failed allocation";
    EXPECT_GT(failures, 0);
  }
}

// The generic TEDS creation and the strain rosette make their four strings,
// the names out first, before they convert any or create anything: with a
// name that cannot be converted (a negative count) each string that cannot
// be made is still kErrorOutOfMemory at its own line of the export's source,
// in that order, and with good names a string that cannot be made creates no
// channel. Each run's task is made beforehand, so that every run of a sweep
// makes the same allocations.
TEST_F(ChannelAllocations, TheStringsOfTheTedsAndRosetteCreationsAreMadeFirstEachAtItsOwnLine) {
  using namespace nQZVYXA100;
  qzmhwcfTesting::tScopedTeds sheet(u"Dev2/ai3", channelTest::sheet(nQZMHWCF100::kTedsVoltage, -5, 5, kVolts));
  ASSERT_TRUE(sheet.written());
  LStrHandle unconvertible = str("x"), teds = str("Dev2/ai3"), gages = str("Dev2/ai0:2"),
             empty = str(""), rawOut = str(""), calculatedOut = str("");
  (**unconvertible).cnt = -1;
  UHandle types = integers({kRosettePrincipalStrain1, kRosetteCartesianStrainX});
  const struct {
    const char* name;
    LStrHandle good;  // a name the creation takes
    std::function<int32_t(RefnumCookie, LStrHandle)> call;
    const char* source;
    std::vector<uint32_t> lines;  // empty: four of the export's own, in the order of the source
  } rows[] = {
      {"generic TEDS", str("sensor"),
       [&](RefnumCookie t, LStrHandle name) {
         return VyrCreateChannelAITeds140(nullptr, t, name, teds, kUsageVoltage, kChannelTypeAI, 0, empty, namesOut,
                                          errorOut);
       },
       "source\\qzoxkai\\oxkteds", {}},
      {"strain rosette channels", empty,
       [&](RefnumCookie t, LStrHandle name) {
         return VyrCreateAIStrainRosetteChannels(nullptr, t, name, gages, kRosetteRectangular, 0, types, rawOut,
                                                 calculatedOut, errorOut);
       },
       nQZOXKAI100::kCreateChannelSource, {5554, 5557, 5560, 5563}},
  };
  int runs = 0;
  RefnumCookie task = 0;
  auto newTask = [&](const char* name) {
    if (task) VyrDestroyTask110(task, nullptr);
    create(name + std::to_string(++runs), "", 1, &task);
    (**errorOut).cnt = 0;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    newTask(row.name);
    row.call(task, row.good);  // what is made once, on a first call, made before the sweeps
    std::vector<uint32_t> lines;
    for (LStrHandle name : {unconvertible, row.good}) {
      const bool good = name == row.good;
      SCOPED_TRACE(good ? "good names" : "a name that cannot be converted");
      std::vector<uint32_t> reached;
      const int32_t code = failingNew::eachFailedAllocation(
          [&] { newTask(row.name); }, [&] { return row.call(task, name); },
          [&](long n, int32_t failedCode) {
            const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
            if (failedCode != kErrorOutOfMemory || reported.code != failedCode) return;
            if (std::string_view(row.source) != nQZOXKAI100::kCreateChannelSource) {
              EXPECT_NE(reported.file, nQZOXKAI100::kCreateChannelSource) << "allocation " << n;
            }
            if (reported.file != row.source) return;
            if (good) {
              if (std::find(lines.begin(), lines.end(), reported.line) == lines.end()) return;
              qzvyxTesting::tTaskSnapshot snapshot;
              ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
              EXPECT_TRUE(snapshot.channels.empty()) << "line " << reported.line << " at allocation " << n;
            }
            reached.push_back(reported.line);
          },
          5000);
      if (good) {
        EXPECT_STATUS(0, code, errorOut) << "the call that reached no failed allocation";
        EXPECT_EQ(reached, lines);
      } else {
        EXPECT_EQ(code, kErrorOutOfMemory) << "the name's conversion: " << oxkrtTest::text(errorOut);
        if (row.lines.empty()) {
          ASSERT_EQ(reached.size(), 4u);
          EXPECT_TRUE(std::is_sorted(reached.begin(), reached.end()) &&
                      std::adjacent_find(reached.begin(), reached.end()) == reached.end())
              << "four lines, in their order";
        } else {
          EXPECT_EQ(reached, row.lines);
        }
        lines = reached;
      }
    }
  }
}

// The strain rosettes' measurement types that cannot be copied fail as the
// host array copy does, and the call creates no channel.
TEST_F(ChannelAllocations, RosetteMeasurementsThatCannotBeCopiedFailAtTheArrayCopy) {
  using namespace nQZVYXA100;
  LStrHandle gages = str("Dev2/ai0:2"), empty = str(""), rawOut = str(""), calculatedOut = str("");
  UHandle types = integers({kRosettePrincipalStrain1, kRosetteCartesianStrainX});
  int runs = 0;
  RefnumCookie task = 0;
  auto newTask = [&] {
    if (task) VyrDestroyTask110(task, nullptr);
    create("rosetteCopy" + std::to_string(++runs), "", 1, &task);
    (**errorOut).cnt = 0;
    qzvyxTesting::clearCallLog();  // the same allocations in every run
  };
  auto call = [&] {
    return VyrCreateAIStrainRosetteChannels(nullptr, task, empty, gages, kRosetteRectangular, 0, types, rawOut,
                                            calculatedOut, errorOut);
  };
  newTask();
  call();  // what is made once, on a first call, made before the sweep
  bool copyReached = false;
  failingNew::eachFailedAllocation(
      newTask, call,
      [&](long n, int32_t failedCode) {
        const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
        if (failedCode != kErrorOutOfMemory || reported.code != failedCode) return;
        const nStatusLine::tPlace& copy = nStatusLine::kConvertArrayCopy;
        if (reported.file != copy.source || reported.line != copy.line) return;
        copyReached = true;
        qzvyxTesting::tTaskSnapshot snapshot;
        ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
        EXPECT_TRUE(snapshot.channels.empty()) << "allocation " << n;
      },
      5000);
  EXPECT_TRUE(copyReached);
  if (task) VyrDestroyTask110(task, nullptr);
}

// The creations of names (analog output, digital, counter, bridge, sensor,
// rosette and power channels) and the rollback: each string that cannot be
// made (the physical channels, the name, a source terminal or scale, the
// names out) fails at the line given for it, in the order they are made. (The
// simulated framework reports its own failure when the channel list cannot
// grow, so the list's line is not reached here.)
TEST_F(ChannelAllocations, TheCreationsFailAtTheLineOfEachString) {
  using namespace nQZVYXA100;
  LStrHandle counter = str("Dev1/ctr0"), empty = str(""), terminal = str("/Dev1/PFI0"), ao = str("Dev1/ao0"),
             lines = str("Dev1/port0/line0:1"), supply = str("Dev3/power0"), voltages = str("Dev1/ai0"),
             currents = str("Dev1/ai8"), generator = str("Dev2/ao1"), sensor = str("Dev2/ai0"),
             bridge = str("Dev2/ai5"), gages = str("Dev2/ai0:2"), calculatedOut = str("");
  UHandle types = integers({kRosettePrincipalStrain1});
  const struct {
    const char* name;
    std::function<int32_t(RefnumCookie)> call;
    std::vector<uint32_t> lines;
  } rows[] = {
      {"VyrCreateCOPulseChanFreq",
       [&](RefnumCookie t) {
         return VyrCreateCOPulseChanFreq(nullptr, t, counter, empty, kFrequencyUnitsHertz, kLevelLow, 0, 1000, 0.5,
                                         namesOut, errorOut);
       },
       {7475, 7479, 7498}},
      {"VyrCreateCOPulseChanTicks",
       [&](RefnumCookie t) {
         return VyrCreateCOPulseChanTicks(nullptr, t, counter, empty, terminal, kLevelLow, 0, 10, 10, namesOut,
                                          errorOut);
       },
       {7649, 7653, 7658, 7676}},
      {"VyrCreateCIFreqChan",
       [&](RefnumCookie t) {
         return VyrCreateCIFreqChan(nullptr, t, counter, empty, 10, 1000, kFrequencyUnitsHertz, kEdgeRising,
                                    kCounterLowFrequency1Counter, 0.001, 4, empty, namesOut, errorOut);
       },
       {6106, 6110, 6115, 6137}},
      {"VyrCreateCIPulseChanTicks",
       [&](RefnumCookie t) {
         return VyrCreateCIPulseChanTicks(nullptr, t, counter, empty, terminal, 2, 100, namesOut, errorOut);
       },
       {7384, 7388, 7393, 7409}},
      {"VyrCreateAOVoltageChan",
       [&](RefnumCookie t) {
         return VyrCreateAOVoltageChan(nullptr, t, ao, empty, -1, -10, 10, kVolts, empty, namesOut, errorOut);
       },
       {5663, 5667, 5672, 5691}},
      {"VyrCreateAOFuncGenChan",
       [&](RefnumCookie t) {
         return VyrCreateAOFuncGenChan(nullptr, t, generator, empty, kFuncGenSine, 1000, 1, 0, namesOut, errorOut);
       },
       {5842, 5846, 5864}},
      {"VyrCreateDIChan",
       [&](RefnumCookie t) { return VyrCreateDIChan(nullptr, t, lines, empty, 0, namesOut, errorOut); },
       {5922, 5926, 5949}},
      {"VyrCreateDOChan",
       [&](RefnumCookie t) { return VyrCreateDOChan(nullptr, t, lines, empty, 1, namesOut, errorOut); },
       {6007, 6011, 6034}},
      {"VyrCreateAIPowerChan",
       [&](RefnumCookie t) { return VyrCreateAIPowerChan(nullptr, t, supply, empty, 5, 1, 1, namesOut, errorOut); },
       {7737, 7741, 7758}},
      {"VyrCreateAICalculatedPowerChan",
       [&](RefnumCookie t) {
         return VyrCreateAICalculatedPowerChan(nullptr, t, voltages, currents, empty, -1, -10, 10, -0.02, 0.02,
                                               kPowerUnitsWatts, kShuntExternal, 249.0, empty, namesOut, errorOut);
       },
       {7834, 7838, 7842, 7847, 7871}},
      {"VyrRollbackFailedChannelCreations",
       [&](RefnumCookie t) { return VyrRollbackFailedChannelCreations(sessionOf(t), counter, errorOut); },
       {7994}},
      {"VyrCreateAIBridgeChan",
       [&](RefnumCookie t) {
         return VyrCreateAIBridgeChan(nullptr, t, bridge, empty, -0.002, 0.002, kBridgeUnitsVoltsPerVolt, kBridgeFull,
                                      kExcitationInternal, 2.5, 350, empty, namesOut, errorOut);
       },
       {2916, 2920, 2925, 2947}},
      {"VyrCreateAITempBuiltInSensorChan",
       [&](RefnumCookie t) {
         return VyrCreateAITempBuiltInSensorChan(nullptr, t, sensor, empty, kTemperatureDegC, namesOut, errorOut);
       },
       {3004, 3008, 3023}},
      {"VyrCreateAIMicrophoneChan",
       [&](RefnumCookie t) {
         return VyrCreateAIMicrophoneChan(nullptr, t, sensor, empty, kTerminalDefault, kSoundPressurePascals, 10, 100,
                                          kExcitationInternal, 0.004, empty, namesOut, errorOut);
       },
       {3719, 3723, 3728, 3749}},
      {"VyrCreateAIRosetteStrainGageChan",
       [&](RefnumCookie t) {
         return VyrCreateAIRosetteStrainGageChan(nullptr, t, gages, empty, -0.001, 0.001, kRosetteRectangular, 0,
                                                 types, kStrainQuarterBridgeI, 0, kExcitationInternal, 2.5, 2, 350,
                                                 0.3, namesOut, calculatedOut, errorOut);
       },
       {1599, 1603, 1643, 1646}},
  };
  int runs = 0;
  RefnumCookie task = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (task) VyrDestroyTask110(task, nullptr);  // the row before's
    create(std::string(row.name) + "first", "", 1, &task);
    row.call(task);  // what is made once, on a first call, made before the sweep
    std::vector<uint32_t> reached;
    const int32_t code = failingNew::eachFailedAllocation(
        [&] {
          if (task) VyrDestroyTask110(task, nullptr);
          create(std::string(row.name) + std::to_string(++runs), "", 1, &task);
          (**errorOut).cnt = 0;
          // The simulated framework's log of calls grows by blocks: emptied,
          // it makes the same allocations in every run.
          qzvyxTesting::clearCallLog();
        },
        [&] { return row.call(task); },
        [&](long, int32_t failedCode) {
          const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
          if (failedCode != kErrorOutOfMemory || reported.code != failedCode) return;
          if (reported.file != nQZOXKAI100::kCreateChannelSource) return;
          if (std::find(row.lines.begin(), row.lines.end(), reported.line) == row.lines.end()) return;
          if (std::find(reached.begin(), reached.end(), reported.line) == reached.end())
            reached.push_back(reported.line);
        },
        5000);
    EXPECT_STATUS(0, code, errorOut) << "the call that reached no failed allocation";
    EXPECT_EQ(reached, row.lines);
  }
  if (task) VyrDestroyTask110(task, nullptr);
}

}  // namespace
