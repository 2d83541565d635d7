// What the configuration-store tests share: a default store in a file of
// the test's own, host strings that go at the end of the test, and the
// comparison of two tasks' settings.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <qzvyx/channelApi.h>
#include <qzvyx/runningTaskApi.h>

#include "programDirectory.h"
#include "taskTestSupport.h"

namespace storeTest {

using namespace taskTest;
namespace vyx = nQZMSAI100;

// The settings of two tasks' snapshots that differ, named; empty when equal.
inline std::string differences(const vyx::tChannel& a, const vyx::tChannel& b) {
  std::string d;
  auto check = [&](bool same, const char* what) {
    if (!same) d += std::string(what) + " ";
  };
  check(a.name == b.name, "name");
  check(a.physicalChannel == b.physicalChannel, "physicalChannel");
  check(a.device == b.device, "device");
  check(a.kind == b.kind, "kind");
  check(a.minimum == b.minimum && a.maximum == b.maximum, "range");
  check(a.terminalConfiguration == b.terminalConfiguration, "terminalConfiguration");
  check(a.units == b.units, "units");
  check(a.customScale == b.customScale, "customScale");
  check(a.lines == b.lines, "lines");
  return d;
}

inline std::string differences(const vyx::tTrigger& a, const vyx::tTrigger& b) {
  std::string d;
  auto check = [&](bool same, const char* what) {
    if (!same) d += std::string(what) + " ";
  };
  check(a.type == b.type, "type");
  check(a.source == b.source, "source");
  check(a.edge == b.edge, "edge");
  check(a.slope == b.slope && a.level == b.level, "slope/level");
  check(a.windowCondition == b.windowCondition && a.windowTop == b.windowTop && a.windowBottom == b.windowBottom,
        "window");
  check(a.sources == b.sources && a.slopes == b.slopes && a.levels == b.levels, "sources");
  check(a.pattern == b.pattern && a.patternCondition == b.patternCondition, "pattern");
  check(a.time.seconds == b.time.seconds && a.time.fraction == b.time.fraction && a.timescale == b.timescale,
        "time");
  return d;
}

// The first `channels` channels (all when -1), the timing and the triggers.
inline std::string differences(const qzvyxTesting::tTaskSnapshot& a, const qzvyxTesting::tTaskSnapshot& b,
                               size_t channels = size_t(-1)) {
  std::string d;
  if (channels == size_t(-1)) {
    if (a.channels.size() != b.channels.size()) return "channel count";
    channels = a.channels.size();
  }
  if (a.channels.size() < channels || b.channels.size() < channels) return "channel count";
  for (size_t i = 0; i < channels; ++i) {
    std::string c = differences(a.channels[i], b.channels[i]);
    if (!c.empty()) d += "channel " + std::to_string(i) + ": " + c;
  }
  const vyx::tTimingSettings &t = a.timing, &u = b.timing;
  if (t.timingType != u.timingType || t.sampleMode != u.sampleMode || t.samplesPerChannel != u.samplesPerChannel ||
      t.rate != u.rate || t.clockSource != u.clockSource || t.activeEdge != u.activeEdge)
    d += "timing ";
  std::string s = differences(a.triggers.start, b.triggers.start), r = differences(a.triggers.reference, b.triggers.reference);
  if (!s.empty()) d += "start trigger: " + s;
  if (!r.empty()) d += "reference trigger: " + r;
  if (a.triggers.pretriggerSamples != b.triggers.pretriggerSamples) d += "pretriggerSamples ";
  return d;
}

inline qzvyxTesting::tTaskSnapshot snapshot(const tTask* task) {
  qzvyxTesting::tTaskSnapshot s;
  EXPECT_TRUE(qzvyxTesting::snapshotOf(task, s));
  return s;
}

// A task fixture whose default store is a file of the test's own (removed
// before and after), with host strings disposed of at the end.
class StoreTest : public TaskTest {
 public:
  void SetUp() override {
    TaskTest::SetUp();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = testSupport::programDirectory() /
            (std::string("store_") + info->test_suite_name() + "_" + info->name() + ".ini");
    std::filesystem::remove(path_);
    qzvyxTesting::setDefaultStore(path_.u16string());
  }
  void TearDown() override {
    for (LStrHandle& h : strings_)
      if (h) oxkrtTest::dispose(h);
    qzvyxTesting::failStoreWrites(0);
    qzvyxTesting::clearDefaultStore();
    std::filesystem::remove(path_);
    TaskTest::TearDown();
  }

  // A host string disposed of at the end of the test.
  LStrHandle str(const std::string& text) {
    strings_.push_back(oxkrtTest::hostString(text));
    return strings_.back();
  }
  LStrHandle* slot() {
    strings_.push_back(nullptr);
    return &strings_.back();
  }

  std::string storeText() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The store's text without its change number.
  std::string storeTextUnnumbered() const {
    std::string text = storeText(), out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ChangeNumber", 0) != 0) out += line + "\n";
    return out;
  }

  // A task made under a new refnum with a ±5 V channel "temp" on Dev1/ai<n>.
  tTask* taskWithTemp(const std::string& name, RefnumCookie* refnumOut = nullptr, int physical = 0) {
    RefnumCookie refnum = 0;
    tTask* task = create(name, "", 1, &refnum);
    const std::string channel = "Dev1/ai" + std::to_string(physical);
    EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str(channel), str("temp"), -1, -5.0, 5.0,
                                     nQZVYXA100::kVoltageUnitsVolts, str(""), nullptr, nullptr),
              0);
    if (refnumOut) *refnumOut = refnum;
    return task;
  }

  std::filesystem::path path_;
  std::deque<LStrHandle> strings_;  // stable addresses for slot()
};

}  // namespace storeTest
