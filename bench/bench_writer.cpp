// The framework's writer against memcpy of the same bytes: a write of 8
// analog outputs x 100,000 f64 samples per channel, laid out by channel,
// into a task that does not run (its buffer emptied between iterations,
// untimed), and one sample on demand against a copy of one double.
#include "benchMain.h"
#include "benchSupport.h"

#include <cstring>
#include <vector>

#include <qzmhwcfu_testing.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/iTaskWriter.h>
#include <qzvyx/taskApi.h>
#include <qzvyxfu_testing.h>

namespace {

using namespace nQZMSAI100;
using nQZMSRL100::iScaler;

constexpr uint32_t kChannels = qzBench::kWriteChannels;
constexpr uint64_t kSamples = qzBench::kWriteSamples;
constexpr size_t kBytes = qzBench::kWriteBytes;

// Points each channel's scaler at its row of the caller's [channel][sample] data.
class tRowsStrategy final : public nQZMSRL100::tScalingStrategy {
 public:
  explicit tRowsStrategy(const double* data) : tScalingStrategy(iScaler::kScaledF64), _data(data) {}
  void scale(uint64_t row, uint64_t first, void* context, uint64_t& a, uint64_t& b, void*, tStatus2& status) override {
    for (size_t k = 0; k < getChannelIDs().size(); ++k)
      if (iScaler* scaler = getChannelScaler(k))
        scaler->scale(const_cast<double*>(_data + k * row + first), 8, a, b, 0, context, scaledDataFormat, status);
  }

 private:
  const double* _data;
};

tTask* gTask = nullptr;    // eight outputs, clocked, not running
tTask* gSingle = nullptr;  // one output, on demand, running
std::vector<double> gRows;

tTask* makeTask(const std::u16string& channels, bool clocked) {
  tStatus2 status;
  tTask* task = nullptr;
  std::u16string name;
  MAPICreateTask(task, name, u"", channels, nullptr, status);
  if (clocked) MAPICfgSampClkTiming(task, u"", 1000.0, nQZVYXA100::kEdgeRising, nQZVYXA100::kAcquisitionFinite,
                                    kSamples, status);
  return status.isOK() ? task : nullptr;
}

// The same pause and resume as the write's, around the copy alone.
void memcpySameBytes(benchmark::State& state) { qzBench::memcpyBaseline(state, kBytes, 1); }

void writeAnalogF64(benchmark::State& state) {
  iTaskWriter* writer = gTask->getWriter();
  for (auto _ : state) {
    tRowsStrategy strategy(gRows.data());
    strategy.channelCount = int32_t(kChannels);
    tStatus2 status;
    uint64_t written = 0;
    writer->write(kSampleClassAnalog, kSamples, &strategy, written, status);
    if (status.isFatal() || written != kSamples) state.SkipWithError("the write failed");
    benchmark::ClobberMemory();
    state.PauseTiming();
    qzvyxTesting::emptyOutputBuffer(gTask);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void copyOneDouble(benchmark::State& state) { qzBench::copyOneDouble(state); }

void writeOnDemandF64(benchmark::State& state) {
  iTaskWriter* writer = gSingle->getWriter();
  double value = 1.5;
  for (auto _ : state) {
    tRowsStrategy strategy(&value);
    strategy.channelCount = 1;
    tStatus2 status;
    uint64_t written = 0;
    writer->write(kSampleClassAnalog, 1, &strategy, written, status);
    if (status.isFatal()) state.SkipWithError("the write failed");
    benchmark::ClobberMemory();
  }
}

BENCHMARK(memcpySameBytes);
BENCHMARK(writeAnalogF64);
BENCHMARK(copyOneDouble);
BENCHMARK(writeOnDemandF64);

}  // namespace

int main(int argc, char** argv) {
  qzmhwcfTesting::tScopedConfiguration outputs(qzBench::kEightOutputsDevice);
  if (!outputs.loaded()) return 1;
  gRows.assign(size_t(kChannels) * kSamples, 0.0);
  for (size_t i = 0; i < gRows.size(); ++i) gRows[i] = qzBench::writtenValue(i);
  gTask = makeTask(u"Dev1/ao0:7", true);
  gSingle = makeTask(u"Dev1/ao0", false);
  tStatus2 status;
  uint32_t flush = 0;
  if (gSingle) MAPIControl130(gSingle, kActionStart, flush, status);
  if (!gTask || !gSingle || status.isFatal()) return 1;
  qzBench::compare("writeAnalogF64", "memcpySameBytes");
  qzBench::compare("writeOnDemandF64", "copyOneDouble");
  const int result = qzBench::run(argc, argv);
  MAPIDestroyTask(gTask, nullptr, status);
  MAPIDestroyTask(gSingle, nullptr, status);
  return result;
}
