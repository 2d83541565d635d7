// VyrReadNChanNSamp1DWfm of 8 channels x 100,000 samples, against memcpy of
// the same bytes (8 x 100,000 doubles) in the same run. The read's samples
// exist before it starts (the finite acquisition is done), so the figure is
// the read's own cost: the frame, the host waveforms, the simulated device
// making each sample straight into their values, and the timing. The goal is
// a ratio of at most 4 (the read at least a quarter as fast as the copy).
// A second figure sets the read against the framework reader's own read of
// the same samples into plain buffers: what the library and the host's
// waveforms add.
#include "benchMain.h"
#include "benchSupport.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <oxkrt/hostWaveform.h>
#include <qzoxkai_nr_mbcs.h>
#include <oxkrt_testing.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/tTask.h>

#include "source/qzoxkai/reads/tInputScalingStrategy.h"
#include <qzwin32.h>

namespace {

constexpr int32_t kChannels = 8;
constexpr int32_t kSamples = 100000;
// The device's highest analog input rate: each acquisition takes 0.4 s.
constexpr double kRate = 250000.0;
constexpr int32_t kTerminalDefault = -1, kVolts = 10348, kRising = 10280, kFinite = 10178;

using qzBench::hostString;

VyrTaskHandle gTask = nullptr;
void* gWaveforms = nullptr;

// A finite acquisition of every channel's samples, waited for to its end.
bool acquire() {
  LStrHandle errorText = nullptr;
  bool ok = VyrCfgSampClkTiming(gTask, nullptr, kRate, kRising, kFinite, kSamples, &errorText) == 0 &&
            VyrControl(gTask, 0, &errorText) == 0 && VyrWaitUntilDone(gTask, 10.0, &errorText) == 0;
  if (!ok && errorText)
    std::fprintf(stderr, "%.*s\n", int((*errorText)->cnt), reinterpret_cast<char*>((*errorText)->str));
  if (errorText) DSDisposeHandle(reinterpret_cast<UHandle>(errorText));
  return ok;
}

void stop() { VyrControl(gTask, 1, nullptr); }

// Times `read` (true when it read every sample) once per iteration, each on
// a finished acquisition of its own made and stopped outside the timing.
template <class Read>
void timeReads(benchmark::State& state, Read read) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!acquire()) {
      state.SkipWithError("the acquisition did not run");
      break;
    }
    state.ResumeTiming();
    const bool ok = read();
    state.PauseTiming();
    stop();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChannels * kSamples * int64_t(sizeof(double)));
}

void readNChanNSamp1DWfm(benchmark::State& state) {
  timeReads(state, [] { return VyrReadNChanNSamp1DWfm(gTask, kSamples, 10.0, gWaveforms, nullptr) == 0; });
}

// The framework reader's own read of the same samples into plain buffers,
// one per channel, through the same strategy: what the read costs without
// the library's frame and the host's waveforms.
void readerDirect(benchmark::State& state) {
  std::vector<std::vector<double>> channels(kChannels, std::vector<double>(kSamples));
  nQZPAL100::tVector<void*> buffers;
  for (auto& c : channels) buffers.push_back(c.data());
  auto* task = static_cast<nQZMSAI100::tTask*>(gTask);
  timeReads(state, [&] {
    nQZMDBG100::tStatus2 status;
    uint64_t read = 0;
    nQZMSRL100::tArrayPerChannelInputScalingStrategy<double> strategy(nQZMSRL100::iScaler::kScaledF64);
    strategy.destination = &buffers;
    task->getReader()->readWithAttributes(nQZMSAI100::kSampleClassAnalog, kSamples, &strategy, &read, nullptr,
                                          status);
    return status.isNotFatal() && read == uint64_t(kSamples);
  });
}

// The same pause and resume as the read, around the copy alone.
void memcpySameBytes(benchmark::State& state) {
  qzBench::memcpyBaseline(state, size_t(kChannels) * kSamples * sizeof(double), 2);
}

BENCHMARK(memcpySameBytes)->UseRealTime();
// Each iteration waits for an acquisition of its own outside the timing.
BENCHMARK(readNChanNSamp1DWfm)->UseRealTime()->Iterations(8);
BENCHMARK(readerDirect)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  LStrHandle name = hostString("benchWaveforms"), none = hostString(""), physical = hostString("Dev1/ai0:7");
  LStrHandle namesOut = hostString(""), errorText = nullptr;
  const RefnumCookie refnum = oxkrtTesting::newRefnum("benchWaveforms");
  if (VyrCreateTask110(refnum, name, nullptr, 1, none, &errorText) != 0 ||
      VyrCreateAIVoltageChan(nullptr, refnum, physical, none, kTerminalDefault, -10.0, 10.0, kVolts, none, namesOut,
                             errorText) != 0)
    return 1;
  UDCookieToSesn(refnum, &gTask);
  gWaveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
  // One read first, so that the host's waveforms hold their values' room
  // before anything is timed.
  if (!acquire() || VyrReadNChanNSamp1DWfm(gTask, kSamples, 10.0, gWaveforms, nullptr) != 0) return 1;
  stop();
  qzBench::compare("readNChanNSamp1DWfm", "memcpySameBytes");
  qzBench::compare("readNChanNSamp1DWfm", "readerDirect");
  const int result = qzBench::run(argc, argv);
  VyrDestroyTask110(refnum, nullptr);
  oxkrtTesting::disposeClassInstance(gWaveforms);
  return result;
}
