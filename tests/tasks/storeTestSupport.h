// What the configuration-store tests share: a default store in a file of
// the test's own, host strings that go at the end of the test, the
// comparison of two tasks' settings, and this program run again as a later
// process.
#pragma once

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <qzvyx/attributes/tValue.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/runningTaskApi.h>

#include "programDirectory.h"
#include "thisProgram.h"
#include "taskTestSupport.h"

namespace storeTest {

using testSupport::runThisProgram;

using namespace taskTest;
namespace vyx = nQZMSAI100;

// --- Settings as text ---
// A task's settings as labelled lines of text: what the comparisons check
// and what a process reports of a task to another.
using tLines = std::vector<std::pair<std::string, std::string>>;

inline std::string textOf(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(c));
      out += escaped;
    }
  }
  return out;
}
inline std::string textOf(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}
template <class T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
std::string textOf(T value) {
  return std::to_string(int64_t(value));
}
inline std::string textOf(const vyx::tAttributeWString& text) { return "\"" + textOf(text.view()) + "\""; }
inline std::string textOf(const vyx::tSSTimeAbsolute& time) {
  return std::to_string(time.seconds) + " " + std::to_string(time.fraction);
}
template <class List>
  requires(!std::is_convertible_v<const List&, std::u16string_view>) && requires(const List& list) { list.begin(); }
std::string textOf(const List& list) {
  std::string joined = "[";
  for (const auto& element : list) joined += (joined.size() > 1 ? ", " : "") + textOf(element);
  return joined + "]";
}

// The value as the first of the types that it holds.
template <class... T>
std::string textOfAny(const vyx::tValue& value) {
  std::string text = "(none)";
  ((value.template get<T>() && (text = textOf(*value.template get<T>()), true)) || ...);
  return text;
}
inline std::string textOf(const vyx::tValue& value) {
  return textOfAny<uint32_t, int32_t, uint64_t, int64_t, double, vyx::tSSTimeAbsolute, vyx::tAttributeWString,
                   vyx::tI32Vector, vyx::tF64Vector, vyx::tWStringVector, vyx::tU32Vector>(value);
}

// A channel's settings, and each attribute it holds but its name (which the
// name line gives) by identifier. The attributes are read as they are now:
// a snapshot shares them with its task.
inline void describe(const vyx::tChannel& c, const std::string& prefix, tLines& lines) {
  auto add = [&](const std::string& label, std::string value) { lines.emplace_back(prefix + label, std::move(value)); };
  add("name", textOf(c.name));
  add("physicalChannel", textOf(c.physicalChannel));
  add("device", textOf(c.device));
  add("kind", textOf(c.kind));
  add("range", textOf(c.minimum) + " " + textOf(c.maximum));
  add("terminalConfiguration", textOf(c.terminalConfiguration));
  add("units", textOf(c.units));
  add("customScale", textOf(c.customScale));
  add("lines", textOf(c.lines));
  if (!c.attributes) return;
  std::map<uint32_t, std::string> attributes;
  for (size_t i = 0; i < c.attributes->getAttributeCount(); ++i) {
    nQZMDBG100::tStatus2 status;
    nQZMEL200::iAttribute* attribute = c.attributes->getAttributeAt(i);
    const uint32_t identifier = attribute->getID(status);
    if (identifier == vyx::kAttributeChannelName) continue;
    vyx::tValue value;
    vyx::getAttributeValue(*attribute, value, status);
    attributes[identifier] = status.isFatal() ? "(unreadable)" : textOf(value);
  }
  for (const auto& [identifier, value] : attributes) {
    char label[24];
    std::snprintf(label, sizeof label, "attribute 0x%X", unsigned(identifier));
    add(label, value);
  }
}

inline void describe(const vyx::tTrigger& t, const std::string& prefix, tLines& lines) {
  auto add = [&](const char* label, std::string value) { lines.emplace_back(prefix + label, std::move(value)); };
  add("type", textOf(t.type));
  add("source", textOf(t.source));
  add("edge", textOf(t.edge));
  add("slope/level", textOf(t.slope) + " " + textOf(t.level));
  add("window", textOf(t.windowCondition) + " " + textOf(t.windowTop) + " " + textOf(t.windowBottom));
  add("sources", textOf(t.sources) + " " + textOf(t.slopes) + " " + textOf(t.levels));
  add("pattern", textOf(t.pattern) + " " + textOf(t.patternCondition));
  add("time", textOf(t.time) + " " + textOf(t.timescale));
}

// The kind, the first `channels` channels (all when -1), the timing, the
// triggers, a watchdog's settings, a scan list and the routes.
inline tLines describe(const qzvyxTesting::tTaskSnapshot& s, size_t channels = size_t(-1)) {
  tLines lines;
  auto add = [&](const std::string& label, std::string value) { lines.emplace_back(label, std::move(value)); };
  add("kind", textOf(s.kind));
  channels = std::min(channels, s.channels.size());
  for (size_t i = 0; i < channels; ++i) describe(s.channels[i], "channel " + std::to_string(i) + " ", lines);
  const vyx::tTimingSettings& t = s.timing;
  add("timing", textOf(t.timingType) + " " + textOf(t.sampleMode) + " " + textOf(t.samplesPerChannel) + " " +
                    textOf(t.rate) + " " + textOf(t.clockSource) + " " + textOf(t.activeEdge));
  describe(s.triggers.start, "start trigger ", lines);
  describe(s.triggers.reference, "reference trigger ", lines);
  add("pretriggerSamples", textOf(s.triggers.pretriggerSamples));
  const vyx::tWatchdogSettings& w = s.watchdog;
  add("watchdog", textOf(w.device) + " " + textOf(w.timeout));
  add("expiration lines", textOf(w.expirationLines) + " " + textOf(w.expirationStates));
  for (size_t i = 0; i < w.expirations.size(); ++i) {
    const vyx::tWatchdogExpiration& e = w.expirations[i];
    add("expiration " + std::to_string(i),
        textOf(e.output) + " " + textOf(e.kind) + " " + textOf(e.state) + " " + textOf(e.value));
  }
  add("scanList", textOf(s.scanList));
  for (size_t i = 0; i < s.routes.size(); ++i)
    add("route " + std::to_string(i), textOf(s.routes[i].signal) + " " + textOf(s.routes[i].terminal));
  return lines;
}

// One "label = value" line each.
inline std::string asText(const tLines& lines) {
  std::string joined;
  for (const auto& [label, value] : lines) joined += label + " = " + value + "\n";
  return joined;
}

// The lines that differ, with both values; empty when none does.
inline std::string differences(const tLines& a, const tLines& b) {
  std::map<std::string, std::string> left(a.begin(), a.end()), right(b.begin(), b.end());
  std::string d;
  for (const auto& [label, value] : left) {
    auto other = right.find(label);
    if (other == right.end() || other->second != value)
      d += label + " (" + value + " | " + (other == right.end() ? "none" : other->second) + ") ";
  }
  for (const auto& [label, value] : right)
    if (!left.count(label)) d += label + " (none | " + value + ") ";
  return d;
}

inline std::string differences(const vyx::tChannel& a, const vyx::tChannel& b) {
  tLines left, right;
  describe(a, "", left);
  describe(b, "", right);
  return differences(left, right);
}

// Of the first `channels` channels (all when -1, when the counts must agree).
inline std::string differences(const qzvyxTesting::tTaskSnapshot& a, const qzvyxTesting::tTaskSnapshot& b,
                               size_t channels = size_t(-1)) {
  if (channels == size_t(-1) && a.channels.size() != b.channels.size()) return "channel count";
  if (channels != size_t(-1) && (a.channels.size() < channels || b.channels.size() < channels))
    return "channel count";
  return differences(describe(a, channels), describe(b, channels));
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
  using TaskTest::errorText;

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

  static std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string storeText() const { return fileText(path_); }
  // The value of `key` in the store's section "[<title>]"; "(absent)" when
  // it has none.
  std::string storedValue(const std::string& title, const std::string& key) const {
    std::istringstream lines(storeText());
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.front() == '[')
        inSection = line == "[" + title + "]";
      else if (inSection && line.rfind(key + " = ", 0) == 0)
        return line.substr(key.size() + 3);
    }
    return "(absent)";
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
