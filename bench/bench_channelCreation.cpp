// Channel creation and destruction against the channel count, through the
// exports as a host program calls them: a task made under a refnum, given
// its voltage channels by one VyrCreateAIVoltageChan, and destroyed; one
// task of 1,000, 4,000, 16,000 or 64,000 channels per iteration. The growth
// exponent fitted to the four times (least squares of log time against log
// count) is 1 for a cost linear in the channels, 2 for a quadratic one.
//
// Two forms: channels that are added (then destroyed with the task), and a
// list naming Dev1/ai0:15 again and again, whose channels are made and then
// destroyed again when the task refuses the duplicates.
#include "benchMain.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <oxkrt_testing.h>
#include <qzmhwcfu_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyx/statusCodes.h>

namespace {

constexpr int kCounts[] = {1000, 4000, 16000, 64000};

LStrHandle hostString(const std::string& text) {
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + text.size()));
  (*h)->cnt = int32_t(text.size());
  MoveBlock(text.data(), (*h)->str, text.size());
  return h;
}

void dispose(LStrHandle h) {
  if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
}

// The default devices and one with as many analog inputs as the largest task.
const char16_t kDevices[] =
    u"[Device Dev1]\n"
    u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000E001}\n"
    u"Category = Multifunction\n"
    u"Simulated = 1\n"
    u"AI.Channels = 16\n"
    u"AI.Ranges = -10:10\n"
    u"AI.TerminalConfigurations = RSE, NRSE, Differential\n"
    u"AI.TimingTypes = OnDemand, SampleClock\n"
    u"AI.SampleModes = Finite, Continuous\n"
    u"AI.MinRate = 0.1\n"
    u"AI.MaxRate = 250000\n"
    u"[Device Wide]\n"
    u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000E002}\n"
    u"Category = Multifunction\n"
    u"Simulated = 1\n"
    u"AI.Channels = 65536\n"
    u"AI.Ranges = -10:10\n"
    u"AI.TerminalConfigurations = RSE, NRSE, Differential\n"
    u"AI.TimingTypes = OnDemand, SampleClock\n"
    u"AI.SampleModes = Finite, Continuous\n"
    u"AI.MinRate = 0.1\n"
    u"AI.MaxRate = 250000\n";

// One task through its life; true when the creation gave `expected`.
bool makeAndDestroy(const std::string& channels, int32_t expected) {
  RefnumCookie refnum = oxkrtTesting::newRefnum("bench");
  LStrHandle name = hostString("bench"), none = hostString(""), list = hostString(channels);
  LStrHandle namesOut = hostString(""), errorText = hostString("");
  bool ok = VyrCreateTask110(refnum, name, nullptr, 1, none, nullptr) == 0;
  ok = ok && VyrCreateAIVoltageChan(nullptr, refnum, list, none, nQZVYXA100::kTerminalDefault, -10.0, 10.0,
                                    nQZVYXA100::kVoltageUnitsVolts, none, namesOut, errorText) == expected;
  ok = VyrDestroyTask110(refnum, nullptr) == 0 && ok;
  for (LStrHandle h : {name, none, list, namesOut, errorText}) dispose(h);
  return ok;
}

std::string range(int count) { return "Wide/ai0:" + std::to_string(count - 1); }

// Exactly `count` channels, Dev1/ai0:15 over and over.
std::string repeats(int count) {
  std::string list;
  for (int made = 0; made < count; made += 16) {
    if (made) list += ", ";
    list += count - made >= 16 ? "Dev1/ai0:15" : "Dev1/ai0:" + std::to_string(count - made - 1);
  }
  return list;
}

void added(benchmark::State& state) {
  const int channels = int(state.range(0));
  const std::string list = range(channels);
  for (auto _ : state)
    if (!makeAndDestroy(list, 0)) {
      state.SkipWithError("the creation failed");
      break;
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * channels);
}

void refused(benchmark::State& state) {
  const int channels = int(state.range(0));
  const std::string list = repeats(channels);
  for (auto _ : state)
    if (!makeAndDestroy(list, kErrorDuplicateChannel)) {
      state.SkipWithError("the duplicates were not refused");
      break;
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * channels);
}

void withCounts(benchmark::internal::Benchmark* b) {
  for (int count : kCounts) b->Arg(count);
  b->Unit(benchmark::kMillisecond)->Repetitions(3);
}
BENCHMARK(added)->Apply(withCounts);
BENCHMARK(refused)->Apply(withCounts);

// The exponent of the power law fitted to the times of `form` at the counts.
void growthGoal(const std::string& form) {
  std::vector<std::string> names;
  for (int count : kCounts) names.push_back(form + "/" + std::to_string(count));
  qzBench::derived(form + " channels: growth exponent 1,000-64,000", "<= 1.15", names,
                   [names](const qzBench::tResults& r) {
                     double sx = 0, sy = 0, sxx = 0, sxy = 0;
                     const double n = double(names.size());
                     for (size_t i = 0; i < names.size(); ++i) {
                       const double x = std::log(double(kCounts[i])), y = std::log(r.at(names[i]).nanoseconds);
                       sx += x, sy += y, sxx += x * x, sxy += x * y;
                     }
                     const double exponent = (n * sxy - sx * sy) / (n * sxx - sx * sx);
                     char text[160];
                     std::snprintf(text, sizeof text, "%.3f (%.2f, %.2f, %.2f, %.2f ms)", exponent,
                                   r.at(names[0]).nanoseconds / 1e6, r.at(names[1]).nanoseconds / 1e6,
                                   r.at(names[2]).nanoseconds / 1e6, r.at(names[3]).nanoseconds / 1e6);
                     return qzBench::tDerived{text, exponent <= 1.15};
                   });
}

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  qzmhwcfTesting::tScopedConfiguration devices(kDevices);
  if (!devices.loaded()) return 1;
  growthGoal("added");
  growthGoal("refused");
  return qzBench::run(argc, argv);
}
