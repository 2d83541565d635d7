// The analog reads against memcpy of the same bytes: a 2-D f64 read of 8
// channels x 100,000 samples per channel from a finite task of a device
// clocked so fast (10^12 samples per second) that the read never waits for
// its samples, and one scalar read against a copy of one double.
#include "benchMain.h"

#include <cstring>
#include <vector>

#include <oxkrt_testing.h>
#include <qzmhwcfu_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>

namespace {

constexpr int32_t kChannels = 8;
constexpr int32_t kSamples = 100000;
constexpr size_t kBytes = size_t(kChannels) * kSamples * sizeof(double);

VyrTaskHandle gTask = nullptr;    // eight channels
VyrTaskHandle gSingle = nullptr;  // one channel
UHandle gData = nullptr;

LStrHandle hostString(const char* text) {
  const size_t n = std::strlen(text);
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + n));
  (*h)->cnt = int32_t(n);
  MoveBlock(text, (*h)->str, n);
  return h;
}

// A device like the default one, with analog inputs as fast as a read can go.
#define QZ_FAST_DEVICE(name, guid)                                  \
  u"[Device " name "]\n"                                             \
  u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D00" guid "}\n"           \
  u"ProductType = Simulated Multifunction Device\n"                  \
  u"Category = Multifunction\n"                                      \
  u"Simulated = 1\n"                                                 \
  u"AI.Channels = 16\n"                                              \
  u"AI.Ranges = -10:10\n"                                            \
  u"AI.TerminalConfigurations = RSE, NRSE, Differential\n"           \
  u"AI.TimingTypes = OnDemand, SampleClock\n"                        \
  u"AI.SampleModes = Finite, Continuous\n"                           \
  u"AI.MinRate = 0.1\n"                                              \
  u"AI.MaxRate = 1e12\n"
// Two such devices: the eight-channel task holds the first one's inputs.
const char16_t kFastDevices[] = QZ_FAST_DEVICE("Dev1", "1") QZ_FAST_DEVICE("Dev2", "2");

// A running finite task of voltage channels that never runs out.
VyrTaskHandle makeTask(const char* name, const char* channels) {
  RefnumCookie refnum = oxkrtTesting::newRefnum(name);
  LStrHandle taskName = hostString(name), none = hostString(""), physical = hostString(channels);
  VyrCreateTask110(refnum, taskName, nullptr, 1, none, nullptr);
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  LStrHandle namesOut = hostString("");
  VyrCreateAIVoltageChan(nullptr, refnum, physical, none, nQZVYXA100::kTerminalDefault, -10.0, 10.0,
                         nQZVYXA100::kVoltageUnitsVolts, none, namesOut, nullptr);
  VyrCfgSampClkTiming(session, nullptr, 1.0e12, nQZVYXA100::kEdgeRising, nQZVYXA100::kAcquisitionFinite,
                      uint64_t(1) << 50, nullptr);
  VyrControl(session, 0, nullptr);
  for (LStrHandle h : {taskName, none, physical, namesOut}) DSDisposeHandle(reinterpret_cast<UHandle>(h));
  return session;
}

void memcpySameBytes(benchmark::State& state) { qzBench::memcpyBaseline(state, kBytes); }

void readAnalogF64(benchmark::State& state) {
  for (auto _ : state) {
    int32_t code = VyrReadNChanNSamp2DF64(gTask, kSamples, 10.0, gData, nullptr);
    if (code < 0) state.SkipWithError("the read failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void copyOneDouble(benchmark::State& state) { qzBench::copyOneDouble(state); }

void read1Chan1SampF64(benchmark::State& state) {
  double value = 0;
  for (auto _ : state) {
    int32_t code = VyrRead1Chan1SampF64(gSingle, 10.0, &value, nullptr);
    if (code < 0) state.SkipWithError("the read failed");
    benchmark::ClobberMemory();
  }
}

BENCHMARK(memcpySameBytes);
BENCHMARK(readAnalogF64);
BENCHMARK(copyOneDouble);
BENCHMARK(read1Chan1SampF64);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  qzmhwcfTesting::tScopedConfiguration fast(kFastDevices);
  if (!fast.loaded()) return 1;
  gTask = makeTask("benchRead", "Dev1/ai0:7");
  gSingle = makeTask("benchReadOne", "Dev2/ai0");
  gData = DSNewHandle(8);
  std::memset(*gData, 0, 8);
  qzBench::compare("readAnalogF64", "memcpySameBytes");
  qzBench::compare("read1Chan1SampF64", "copyOneDouble");
  const int result = qzBench::run(argc, argv);
  VyrDestroyTask(gTask, nullptr);
  VyrDestroyTask(gSingle, nullptr);
  DSDisposeHandle(gData);
  return result;
}
