// Channel creation and destruction against the channel count, through the
// exports as a host program calls them: a task made under a refnum, given
// its voltage channels by one VyrCreateAIVoltageChan, and destroyed. Every
// iteration handles 65,536 channels in all (64 tasks of 1,024 channels, or
// one task of 65,536), so the ratio of the two figures is the ratio of the
// cost per channel; growth of at most n log n allows 16/10 = 1.6 between
// the two counts, a quadratic one gives 64.
//
// Two forms: channels that are added (then destroyed with the task), and a
// list naming Dev1/ai0:15 again and again, whose channels are made and then
// destroyed again when the task refuses the duplicates.
#include "benchMain.h"

#include <cstring>
#include <string>

#include <oxkrt_testing.h>
#include <qzmhwcfu_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyx/statusCodes.h>

namespace {

constexpr int kAllChannels = 65536;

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

std::string repeats(int count) {
  std::string list;
  for (int i = 0; i < count / 16; ++i) list += i ? ", Dev1/ai0:15" : "Dev1/ai0:15";
  return list;
}

template <int Channels>
void added(benchmark::State& state) {
  const std::string list = range(Channels);
  for (auto _ : state)
    for (int task = 0; task < kAllChannels / Channels; ++task)
      if (!makeAndDestroy(list, 0)) state.SkipWithError("the creation failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * kAllChannels);
}

template <int Channels>
void refused(benchmark::State& state) {
  const std::string list = repeats(Channels);
  for (auto _ : state)
    for (int task = 0; task < kAllChannels / Channels; ++task)
      if (!makeAndDestroy(list, kErrorDuplicateChannel)) state.SkipWithError("not refused");
  state.SetItemsProcessed(int64_t(state.iterations()) * kAllChannels);
}

void added1024(benchmark::State& state) { added<1024>(state); }
void added65536(benchmark::State& state) { added<kAllChannels>(state); }
void refused1024(benchmark::State& state) { refused<1024>(state); }
void refused65536(benchmark::State& state) { refused<kAllChannels>(state); }

BENCHMARK(added1024)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(added65536)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(refused1024)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(refused65536)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  qzmhwcfTesting::tScopedConfiguration devices(kDevices);
  if (!devices.loaded()) return 1;
  qzBench::compare("added65536", "added1024");
  qzBench::compare("refused65536", "refused1024");
  return qzBench::run(argc, argv);
}
