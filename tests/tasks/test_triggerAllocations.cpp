// The trigger and timing exports when operator new fails (failingNew.h):
// the string each converted name goes into is made first, and one that
// cannot be made is kErrorOutOfMemory at the export's own line for that
// name, with its text; the framework, handed the error, configures no trigger. A start
// whose trigger cannot be placed fails and leaves the task not running.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <qzvyx/runningTaskApi.h>

#include "failingNew.h"
#include "taskTestSupport.h"

namespace {

using namespace taskTest;

class TriggerAllocations : public TaskTest {
 protected:
  void TearDown() override {
    for (LStrHandle h : strings_) oxkrtTest::dispose(h);
    for (UHandle a : arrays_) DSDisposeHandle(a);
    TaskTest::TearDown();
  }
  LStrHandle str(const std::string& text) { return strings_.emplace_back(oxkrtTest::hostString(text)); }
  UHandle array(UHandle a) { return arrays_.emplace_back(a); }
  // A host string array of one element.
  LStrArrayHandle* oneName(const std::string& text) {
    UHandle block = array(DSNewHandle(16));
    *reinterpret_cast<int32_t*>(*block) = 1;
    *reinterpret_cast<LStrHandle*>(*block + 8) = str(text);
    sources_ = reinterpret_cast<LStrArrayHandle>(block);
    return &sources_;
  }
  template <class T>
  UHandle oneValue(T value) {
    UHandle a = array(DSNewHandle(8 + sizeof(T)));
    *reinterpret_cast<int32_t*>(*a) = 1;
    *reinterpret_cast<T*>(*a + (sizeof(T) >= 8 ? 8 : 4)) = value;
    return a;
  }

  // The lines of `lines` at which `call`, with each operator new failing in
  // turn after `prepare`, returned kErrorOutOfMemory raised in `file`, its
  // text written; `atLine` checks what each such run left. `code` is the
  // code of the run that reached no failed allocation.
  std::set<uint32_t> linesReached(const std::function<void()>& prepare, const std::function<int32_t()>& call,
                                  const std::string& file, const std::set<uint32_t>& lines,
                                  const std::function<void(uint32_t)>& atLine, int32_t& code) {
    std::set<uint32_t> reached;
    code = failingNew::eachFailedAllocation(
        [&] {
          prepare();
          if (errorText) (**errorText).cnt = 0;
        },
        call,
        [&](long n, int32_t failedCode) {
          const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
          if (failedCode != kErrorOutOfMemory || reported.code != failedCode || reported.file != file ||
              !lines.count(reported.line))
            return;
          reached.insert(reported.line);
          EXPECT_NE(oxkrtTest::text(errorText).find(std::to_string(failedCode)), std::string::npos)
              << "allocation " << n;
          atLine(reported.line);
        },
        2000);
    return reached;
  }

 private:
  std::vector<LStrHandle> strings_;
  std::vector<UHandle> arrays_;
  LStrArrayHandle sources_ = nullptr;
};

bool noTrigger(tTask* task) {
  qzvyxTesting::tTaskSnapshot snapshot;
  return qzvyxTesting::snapshotOf(task, snapshot) && snapshot.triggers.start.type == nQZVYXA100::kTriggerNone &&
         snapshot.triggers.reference.type == nQZVYXA100::kTriggerNone;
}

// Each row, with every operator new of its call failing in turn: each of its
// lines is reached, as the error the export returns with its text, and the
// task has no trigger after it. No call throws.
TEST_F(TriggerAllocations, EachConvertedNameThatCannotBeMadeIsOutOfMemoryAtItsLine) {
  tTask* analog = create("allocAnalog", "Dev1/ai0");
  tTask* lines = create("allocLines", "Dev1/port0/line0:1");
  const int32_t rising = nQZVYXA100::kSlopeRising;
  // Everything the calls take is made beforehand: only the calls allocate.
  // The names are longer than a string holds without an allocation of its own.
  LStrHandle terminal = str("/Dev1/PFI0"), input = str("Dev1/ai0"), lineList = str("Dev1/port0/line0:1"),
             pattern = str("1X");
  LStrArrayHandle* sources = oneName("Dev1/ai0");
  UHandle slopes = oneValue<int32_t>(rising), levels = oneValue<double>(0.5);
  struct tCase {
    const char* exportName;
    tTask* task;
    std::function<int32_t()> call;
    std::set<uint32_t> lines;
  };
  const std::vector<tCase> cases = {
      {"VyrCfgDigEdgeStartTrig", analog,
       [&] { return VyrCfgDigEdgeStartTrig(analog, terminal, kRising, &errorText); }, {76}},
      {"VyrCfgDigEdgeRefTrig", analog,
       [&] { return VyrCfgDigEdgeRefTrig(analog, terminal, kRising, 10, &errorText); }, {381}},
      {"VyrCfgAnlgEdgeStartTrig", analog,
       [&] { return VyrCfgAnlgEdgeStartTrig(analog, input, rising, 0.5, &errorText); }, {119}},
      {"VyrCfgAnlgEdgeRefTrig", analog,
       [&] { return VyrCfgAnlgEdgeRefTrig(analog, input, rising, 0.5, 10, &errorText); }, {427}},
      {"VyrCfgAnlgWindowStartTrig", analog,
       [&] { return VyrCfgAnlgWindowStartTrig(analog, input, 10163, 2, 1, &errorText); }, {260}},
      {"VyrCfgAnlgWindowRefTrig", analog,
       [&] { return VyrCfgAnlgWindowRefTrig(analog, input, 10163, 2, 1, 10, &errorText); }, {541}},
      {"VyrCfgDigPatternStartTrig", lines,
       [&] { return VyrCfgDigPatternStartTrig(lines, lineList, pattern, 10254, &errorText); }, {588, 597}},
      {"VyrCfgDigPatternRefTrig", lines,
       [&] { return VyrCfgDigPatternRefTrig(lines, lineList, pattern, 10254, 10, &errorText); }, {644, 653}},
      {"VyrCfgAnlgMultiEdgeStartTrig", analog,
       [&] { return VyrCfgAnlgMultiEdgeStartTrig(analog, sources, slopes, levels, &errorText); }, {200}},
      {"VyrCfgAnlgMultiEdgeRefTrig", analog,
       [&] { return VyrCfgAnlgMultiEdgeRefTrig(analog, sources, slopes, levels, 10, &errorText); }, {478}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.exportName);
    int32_t code = -1;
    const std::set<uint32_t> reached = linesReached(
        [&] {
          VyrDisableStartTrig(c.task, nullptr);
          VyrDisableRefTrig(c.task, nullptr);
        },
        c.call, "oxktrigger", c.lines,
        [&](uint32_t line) { EXPECT_TRUE(noTrigger(c.task)) << "line " << line; }, code);
    EXPECT_EQ(code, 0) << "the call that reached no failed allocation: " << oxkrtTest::text(errorText);
    EXPECT_EQ(reached, c.lines);
  }
}

// The timing exports likewise: each string a name goes into is made first,
// and one that cannot be made is kErrorOutOfMemory at the export's line for
// it, with its text. The exports that convert no name have no such line.
TEST_F(TriggerAllocations, EachTimingNameThatCannotBeMadeIsOutOfMemoryAtItsLine) {
  tTask* analog = create("timingAnalog", "Dev1/ai0");
  tTask* lines = create("timingLines", "Dev1/port0/line0:1");
  LStrHandle clock = str("/Dev1/PFI0"), rising = str("Dev1/port0/line0"), falling = str("Dev1/port0/line1"),
             output = str("/Dev1/PFI4");
  struct tCase {
    const char* exportName;
    std::function<int32_t()> call;
    std::set<uint32_t> lines;
  };
  const std::vector<tCase> cases = {
      {"VyrCfgSampClkTiming",
       [&] { return VyrCfgSampClkTiming(analog, clock, 1000.0, kRising, kFinite, 100, &errorText); }, {159}},
      {"VyrCfgPipelinedSampClkTiming",
       [&] { return VyrCfgPipelinedSampClkTiming(analog, clock, 1000.0, kRising, kFinite, 100, &errorText); }, {357}},
      {"VyrCfgChangeDetectionTiming",
       [&] { return VyrCfgChangeDetectionTiming(lines, rising, falling, kFinite, 100, &errorText); }, {291, 300}},
      {"VyrCfgBurstHandshakingTimingImportClock",
       [&] {
         return VyrCfgBurstHandshakingTimingImportClock(lines, kFinite, 100, 1000.0, clock, kRising, 10192, 10280,
                                                        &errorText);
       },
       {415}},
      {"VyrCfgBurstHandshakingTimingExportClock",
       [&] {
         return VyrCfgBurstHandshakingTimingExportClock(lines, kFinite, 100, 1000.0, output, 10280, 10192, 10280,
                                                        &errorText);
       },
       {475}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.exportName);
    int32_t code = -1;
    EXPECT_EQ(linesReached([] {}, c.call, "oxktiming", c.lines, [](uint32_t) {}, code), c.lines);
  }
}

uint32_t runtimeState(tTask* task) {
  nQZMDBG100::tStatus2 status;
  uint32_t state = 99;
  nQZMSAI100::MAPIGetRuntimeState(task, &state, status);
  EXPECT_TRUE(status.isOK()) << status.getCode();
  return state;
}

// A start with each operator new failing in turn: a start that succeeds has
// placed its first sample where the analog trigger fires, as a start with
// memory to spare does; one that fails is out of memory, among them where
// the trigger is looked for, and the task does not run.
TEST_F(TriggerAllocations, AStartWhoseTriggerCannotBePlacedFailsAndLeavesTheTaskNotRunning) {
  tTask* task = create("allocStart", "Dev1/ai0");
  ASSERT_EQ(sampleClock(task, kFinite, 100, 10000.0), 0);
  ASSERT_EQ(VyrCfgAnlgEdgeStartTrig(task, str("Dev1/ai0"), nQZVYXA100::kSlopeRising, 0.5, &errorText), 0);
  auto stop = [&] { VyrControl1620(task, 1, 0, nullptr); };
  ASSERT_EQ(VyrControl1620(task, 0, 0, &errorText), 0) << oxkrtTest::text(errorText);
  uint64_t placed = 0;
  ASSERT_TRUE(qzvyxTesting::firstDeliveredSample(task, placed));
  ASSERT_GT(placed, 0u);
  stop();
  bool whereTheTriggerIsLookedFor = false;
  const int32_t code = failingNew::eachFailedAllocation(
      [&] {
        stop();
        if (errorText) (**errorText).cnt = 0;
      },
      [&] {
        const int32_t started = VyrControl1620(task, 0, 0, &errorText);
        if (started == 0) {
          uint64_t first = 0;
          EXPECT_TRUE(qzvyxTesting::firstDeliveredSample(task, first));
          EXPECT_EQ(first, placed) << "a run that started has its trigger";
        }
        return started;
      },
      [&](long n, int32_t failedCode) {
        if (failedCode == 0) return;
        EXPECT_EQ(failedCode, kErrorOutOfMemory) << "allocation " << n;
        EXPECT_NE(runtimeState(task), uint32_t(nQZMAS100::kRuntimeArmed)) << "allocation " << n;
        EXPECT_NE(runtimeState(task), uint32_t(nQZMAS100::kRuntimeAcquiring)) << "allocation " << n;
        if (qzvyxTesting::lastReportedStatus().file == "taskTriggers") whereTheTriggerIsLookedFor = true;
      },
      2000);
  EXPECT_EQ(code, 0) << oxkrtTest::text(errorText);
#if !defined(_WIN32)
  // On Windows the framework is a library of its own, whose operator new the
  // replacement here does not reach: only the frame's allocations fail there.
  EXPECT_TRUE(whereTheTriggerIsLookedFor);
#endif
  stop();
}

}  // namespace
