// The write exports against memcpy of the same bytes: a 2-D f64 write of
// 8 analog outputs x 100,000 samples per channel from the host's array into
// a task that does not run (its buffer emptied between iterations, untimed),
// and one sample on demand against a copy of one double. The 2-D write is
// also set against the framework writer's own write of the same array
// through the strategy class the export uses: the library's own share (the
// frame, the checks and the layout).
#include "benchMain.h"
#include "benchSupport.h"

#include <cstring>
#include <vector>

#include <qzmhwcfu_testing.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyx/iTaskWriter.h>
#include <qzvyx/tTask.h>
#include <qzvyxfu_testing.h>

#include "source/qzoxkai/writes/tOutputScalingStrategy.h"

namespace {

using qzBench::hostString;

constexpr int32_t kSamples = int32_t(qzBench::kWriteSamples);
constexpr size_t kBytes = qzBench::kWriteBytes;

VyrTaskHandle gTask = nullptr;    // eight outputs, clocked, not running
VyrTaskHandle gSingle = nullptr;  // one output, on demand, running
UHandle gRows = nullptr;          // the host's [channel][sample] array

VyrTaskHandle makeTask(const char* name, const char* channels, bool clocked) {
  const qzBench::tHostTask task = qzBench::createHostTask(name);
  LStrHandle none = hostString(""), physical = hostString(channels), namesOut = hostString("");
  VyrCreateAOVoltageChan(nullptr, task.refnum, physical, none, nQZVYXA100::kTerminalDefault, -10.0, 10.0,
                         nQZVYXA100::kVoltageUnitsVolts, none, namesOut, nullptr);
  if (clocked)
    VyrCfgSampClkTiming(task.session, nullptr, 1000.0, nQZVYXA100::kEdgeRising, nQZVYXA100::kAcquisitionFinite,
                        uint64_t(kSamples), nullptr);
  else
    VyrControl(task.session, 0, nullptr);
  qzBench::disposeStrings({none, physical, namesOut});
  return task.session;
}

// The same pause and resume as the write's, around the copy alone.
void memcpySameBytes(benchmark::State& state) { qzBench::memcpyBaseline(state, kBytes, 1); }

// Times `write` (the count it took, or -1 for a failure) once per
// iteration into the emptied buffer of the eight-output task.
template <class Write>
void timeWrites(benchmark::State& state, Write write) {
  auto* task = static_cast<nQZMSAI100::tTask*>(gTask);
  for (auto _ : state) {
    if (write() != int64_t(kSamples)) {
      state.SkipWithError("the write failed or took the wrong count");
      break;
    }
    benchmark::ClobberMemory();
    state.PauseTiming();
    qzvyxTesting::emptyOutputBuffer(task);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void VyrWriteNChanNSamp2DF64(benchmark::State& state) {
  timeWrites(state, [] {
    int32_t written = 0;
    return ::VyrWriteNChanNSamp2DF64(gTask, 10.0, 0, gRows, &written, nullptr) == 0 ? int64_t(written) : -1;
  });
}

// The framework writer's own write of the same host array, through the
// strategy class the export uses (by channel, non-interleaved): the export's
// figure over this one is the library's own share.
void writerDirect(benchmark::State& state) {
  auto* task = static_cast<nQZMSAI100::tTask*>(gTask);
  auto* values = reinterpret_cast<double*>(*gRows + 2 * sizeof(int32_t));
  timeWrites(state, [&] {
    nQZMDBG100::tStatus2 status;
    uint64_t written = 0;
    nQZMSRL100::tNoninterleavedOutputScalingStrategy<double> strategy(nQZMSRL100::iScaler::kScaledF64);
    strategy.destination = values;
    strategy.channelCount = int32_t(qzBench::kWriteChannels);
    task->getWriter()->write(nQZMSAI100::kSampleClassAnalog, uint64_t(kSamples), &strategy, written, status);
    return status.isFatal() ? int64_t(-1) : int64_t(written);
  });
}

void memcpyFromTable(benchmark::State& state) { qzBench::memcpyFromTableBaseline(state, kBytes, 1); }

void copyOneDouble(benchmark::State& state) { qzBench::copyOneDouble(state); }

void VyrWrite1Chan1SampF64(benchmark::State& state) {
  const double value = 1.5;
  for (auto _ : state) {
    int32_t written = 0;
    if (::VyrWrite1Chan1SampF64(gSingle, 10.0, 0, &value, &written, nullptr) != 0 || written != 1) {
      state.SkipWithError("the write failed or took the wrong count");
      break;
    }
    benchmark::ClobberMemory();
  }
}

// The bulk figures and their baselines are medians of nine short runs each,
// interleaved with one another (see qzBench::run): one run of a memory-bound
// copy swings with what the other cores do meanwhile.
BENCHMARK(memcpySameBytes)->Repetitions(9)->MinTime(0.2);
BENCHMARK(memcpyFromTable)->Repetitions(9)->MinTime(0.2);
BENCHMARK(VyrWriteNChanNSamp2DF64)->Repetitions(9)->MinTime(0.2);
BENCHMARK(writerDirect)->Repetitions(9)->MinTime(0.2);
BENCHMARK(copyOneDouble);
BENCHMARK(VyrWrite1Chan1SampF64);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  qzmhwcfTesting::tScopedConfiguration outputs(qzBench::kEightOutputsDevice);
  if (!outputs.loaded()) return 1;
  gTask = makeTask("benchWrite", "Dev1/ao0:7", true);
  gSingle = makeTask("benchWriteOne", "Dev1/ao0", false);
  // The host's 2-D array: two dimensions, then the values by channel.
  gRows = DSNewHandle(2 * sizeof(int32_t) + kBytes);
  const int32_t sizes[2] = {int32_t(qzBench::kWriteChannels), kSamples};
  std::memcpy(*gRows, sizes, sizeof sizes);
  std::vector<double> values(size_t(qzBench::kWriteChannels) * kSamples);
  for (size_t i = 0; i < values.size(); ++i) values[i] = qzBench::writtenValue(i);
  std::memcpy(*gRows + sizeof sizes, values.data(), kBytes);
  // The figure counts only if a write takes every sample.
  int32_t written = 0;
  if (::VyrWriteNChanNSamp2DF64(gTask, 10.0, 0, gRows, &written, nullptr) != 0 || written != kSamples) return 1;
  qzvyxTesting::emptyOutputBuffer(static_cast<nQZMSAI100::tTask*>(gTask));
  qzBench::compareAtMost("VyrWriteNChanNSamp2DF64", "memcpySameBytes", 1.0);
  qzBench::compare("VyrWriteNChanNSamp2DF64", "memcpyFromTable");
  qzBench::compareAtMost("VyrWriteNChanNSamp2DF64", "writerDirect", 1.1);
  qzBench::compare("VyrWrite1Chan1SampF64", "copyOneDouble");
  const int result = qzBench::run(argc, argv);
  for (VyrTaskHandle task : {gTask, gSingle}) VyrDestroyTask(task, nullptr);
  DSDisposeHandle(gRows);
  return result;
}
