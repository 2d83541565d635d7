// The write exports against memcpy of the same bytes: a 2-D f64 write of
// 8 analog outputs x 100,000 samples per channel from the host's array into
// a task that does not run (its buffer emptied between iterations, untimed),
// and one sample on demand against a copy of one double. Next to
// bench_writer, which times the framework's writer alone, the difference is
// the library's share: the frame, the checks and the output strategy.
#include "benchMain.h"

#include <cstring>
#include <vector>

#include <oxkrt_testing.h>
#include <qzmhwcfu_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyxfu_testing.h>

namespace {

constexpr int32_t kChannels = 8;
constexpr int32_t kSamples = 100000;
constexpr size_t kBytes = size_t(kChannels) * kSamples * sizeof(double);

// A device with eight analog outputs.
const char16_t kOutputs[] =
    u"[Device Dev1]\n"
    u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D001}\n"
    u"ProductType = Simulated Output Device\n"
    u"Category = Multifunction\n"
    u"AO.Channels = 8\n"
    u"AO.Ranges = -10:10\n"
    u"AO.TimingTypes = OnDemand, SampleClock\n"
    u"AO.SampleModes = Finite, Continuous\n"
    u"AO.MaxRate = 1000000\n";

VyrTaskHandle gTask = nullptr;    // eight outputs, clocked, not running
VyrTaskHandle gSingle = nullptr;  // one output, on demand, running
UHandle gRows = nullptr;          // the host's [channel][sample] array

LStrHandle hostString(const char* text) {
  const size_t n = std::strlen(text);
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + n));
  (*h)->cnt = int32_t(n);
  MoveBlock(text, (*h)->str, n);
  return h;
}

VyrTaskHandle makeTask(const char* name, const char* channels, bool clocked) {
  RefnumCookie refnum = oxkrtTesting::newRefnum(name);
  LStrHandle taskName = hostString(name), none = hostString(""), physical = hostString(channels);
  LStrHandle namesOut = hostString("");
  VyrCreateTask110(refnum, taskName, nullptr, 1, none, nullptr);
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  VyrCreateAOVoltageChan(nullptr, refnum, physical, none, nQZVYXA100::kTerminalDefault, -10.0, 10.0,
                         nQZVYXA100::kVoltageUnitsVolts, none,
                         namesOut, nullptr);
  if (clocked)
    VyrCfgSampClkTiming(session, nullptr, 1000.0, nQZVYXA100::kEdgeRising, nQZVYXA100::kAcquisitionFinite,
                        uint64_t(kSamples), nullptr);
  else
    VyrControl(session, 0, nullptr);
  for (LStrHandle h : {taskName, none, physical, namesOut}) DSDisposeHandle(reinterpret_cast<UHandle>(h));
  return session;
}

// The same pause and resume as the write's, around the copy alone.
void memcpySameBytes(benchmark::State& state) { qzBench::memcpyBaseline(state, kBytes, 1); }

void VyrWriteNChanNSamp2DF64(benchmark::State& state) {
  auto* task = static_cast<nQZMSAI100::tTask*>(gTask);
  for (auto _ : state) {
    int32_t written = 0;
    const int32_t code = ::VyrWriteNChanNSamp2DF64(gTask, 10.0, 0, gRows, &written, nullptr);
    if (code < 0 || written != kSamples) state.SkipWithError("the write failed");
    benchmark::ClobberMemory();
    state.PauseTiming();
    qzvyxTesting::emptyOutputBuffer(task);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void copyOneDouble(benchmark::State& state) { qzBench::copyOneDouble(state); }

void VyrWrite1Chan1SampF64(benchmark::State& state) {
  const double value = 1.5;
  for (auto _ : state) {
    int32_t written = 0;
    if (::VyrWrite1Chan1SampF64(gSingle, 10.0, 0, &value, &written, nullptr) < 0)
      state.SkipWithError("the write failed");
    benchmark::ClobberMemory();
  }
}

BENCHMARK(memcpySameBytes);
BENCHMARK(VyrWriteNChanNSamp2DF64);
BENCHMARK(copyOneDouble);
BENCHMARK(VyrWrite1Chan1SampF64);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  qzmhwcfTesting::tScopedConfiguration outputs(kOutputs);
  if (!outputs.loaded()) return 1;
  gTask = makeTask("benchWrite", "Dev1/ao0:7", true);
  gSingle = makeTask("benchWriteOne", "Dev1/ao0", false);
  // The host's 2-D array: two dimensions, then the values by channel.
  gRows = DSNewHandle(2 * sizeof(int32_t) + kBytes);
  const int32_t sizes[2] = {kChannels, kSamples};
  std::memcpy(*gRows, sizes, sizeof sizes);
  std::vector<double> values(size_t(kChannels) * kSamples);
  for (size_t i = 0; i < values.size(); ++i) values[i] = double(i % 2000) / 200.0 - 5.0;
  std::memcpy(*gRows + sizeof sizes, values.data(), kBytes);
  // The figure counts only if a write takes every sample.
  int32_t written = 0;
  if (::VyrWriteNChanNSamp2DF64(gTask, 10.0, 0, gRows, &written, nullptr) != 0 || written != kSamples) return 1;
  qzvyxTesting::emptyOutputBuffer(static_cast<nQZMSAI100::tTask*>(gTask));
  qzBench::compare("VyrWriteNChanNSamp2DF64", "memcpySameBytes");
  qzBench::compare("VyrWrite1Chan1SampF64", "copyOneDouble");
  const int result = qzBench::run(argc, argv);
  for (VyrTaskHandle task : {gTask, gSingle}) VyrDestroyTask(task, nullptr);
  DSDisposeHandle(gRows);
  return result;
}
