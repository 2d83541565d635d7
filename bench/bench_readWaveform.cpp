// VyrReadNChanNSamp1DWfm of 8 channels x 100,000 samples, against memcpy of
// the same bytes (8 x 100,000 doubles) into the same waveforms after the
// same wait for an acquisition, in the same run. The read's samples
// exist before it starts (the finite acquisition is done), so the figure is
// the read's own cost: the frame, the host waveforms, the simulated device
// making each sample straight into their values, and the timing. The goal is
// a ratio of at most 1 (the read at least as fast as the copy), with the
// device's calibration constants applied (a committed calibration). A second
// figure sets the read against the framework reader's own read of the same
// samples into the same waveforms' values: the library's own share.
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
#include "source/qzoxkai/reads/tWaveformAttributesCallback.h"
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

// The host's waveforms' values of each channel (null where one cannot be
// looked at); the values stay where they are between reads of one size.
std::vector<double*> waveformValues() {
  std::vector<double*> values;
  auto* array = static_cast<iHostWaveformArray*>(gWaveforms);
  for (uint32_t i = 0; i < uint32_t(kChannels); ++i) {
    iHostWaveform* waveform = nullptr;
    tHostWaveformRecord record{};
    const bool held = array->getElement(i, &waveform) == 0;
    const bool open = held && waveform->acquireRecord(kHostRecordRead, &record) == 0;
    values.push_back(open && record.count == kSamples ? static_cast<double*>(record.data) : nullptr);
    if (open) waveform->releaseRecord(&record);
    if (held) waveform->release();
  }
  return values;
}

// Whether every waveform holds the read's samples, each inside the range.
bool waveformsHoldTheSamples() {
  for (double* values : waveformValues())
    if (!values || !(values[0] >= -10.0 && values[0] <= 10.0) || !(values[kSamples - 1] >= -10.0 &&
                                                                   values[kSamples - 1] <= 10.0))
      return false;
  return true;
}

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
  if (!waveformsHoldTheSamples()) state.SkipWithError("the waveforms do not hold the samples");
}

// The framework reader's own read of the same samples, through the strategy
// class the export uses (an array per channel) into the same buffers: the
// values of the host's waveforms, which the export's read before the run
// sized; and, as the export's read asks, each channel's t0 and dt handed to
// the library's receiver (into records of its own). What the export adds
// over it is the library's own share.
void readerDirect(benchmark::State& state) {
  nQZPAL100::tVector<void*> buffers;
  for (double* values : waveformValues()) {
    if (!values) {
      state.SkipWithError("the host's waveforms do not hold the read's samples");
      return;
    }
    buffers.push_back(values);
  }
  auto* task = static_cast<nQZMSAI100::tTask*>(gTask);
  std::vector<tHostWaveformRecord> records(kChannels);
  timeReads(state, [&] {
    nQZMDBG100::tStatus2 status;
    uint64_t read = 0;
    nQZMSRL100::tArrayPerChannelInputScalingStrategy<double> strategy(nQZMSRL100::iScaler::kScaledF64);
    strategy.destination = &buffers;
    nQZOXKAI100::tWaveformAttributesCallback timing(records.data(), uint32_t(kChannels));
    task->getReader()->readWithAttributes(nQZMSAI100::kSampleClassAnalog, kSamples, &strategy, &read,
                                          timing.receiver(), status);
    return status.isNotFatal() && read == uint64_t(kSamples);
  });
  if (!waveformsHoldTheSamples()) state.SkipWithError("the waveforms do not hold the samples");
  if (!(records[kChannels - 1].dt > 0)) state.SkipWithError("the reader handed no timing");
}

// The same pause and resume as the read, around the copy alone.
void memcpySameBytes(benchmark::State& state) {
  qzBench::memcpyBaseline(state, size_t(kChannels) * kSamples * sizeof(double), 2);
}

// The same bytes copied into the host's waveforms' own values, each copy
// after an acquisition of its own as the read's are: the read writes into
// memory that the wait for the acquisition left out of the cache, which
// memcpySameBytes, copying back to back, never does. The source is as large
// as the data.
void memcpyAfterTheAcquisition(benchmark::State& state) {
  const std::vector<double*> values = waveformValues();
  for (double* v : values)
    if (!v) {
      state.SkipWithError("the host's waveforms do not hold the read's samples");
      return;
    }
  std::vector<double> source(size_t(kChannels) * kSamples, 1.0);
  timeReads(state, [&] {
    for (size_t i = 0; i < values.size(); ++i)
      std::memcpy(values[i], source.data() + i * kSamples, size_t(kSamples) * sizeof(double));
    benchmark::ClobberMemory();
    return true;
  });
  if (!(values[kChannels - 1][kSamples - 1] == 1.0)) state.SkipWithError("the copy did not reach the waveforms");
}

// Medians of five runs each. Each iteration of a read waits for an
// acquisition of its own outside the timing.
BENCHMARK(memcpySameBytes)->UseRealTime()->Repetitions(5);
BENCHMARK(memcpyAfterTheAcquisition)->UseRealTime()->Iterations(8)->Repetitions(5);
BENCHMARK(readNChanNSamp1DWfm)->UseRealTime()->Iterations(8)->Repetitions(5);
BENCHMARK(readerDirect)->UseRealTime()->Iterations(8)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  LStrHandle name = hostString("benchWaveforms"), none = hostString(""), physical = hostString("Dev1/ai0:7");
  LStrHandle namesOut = hostString(""), errorText = nullptr;
  // The device's calibration constants are applied to every sample: an
  // external calibration of Dev1 is committed before the task is made.
  uint32_t calHandle = 0;
  LStrHandle device = hostString("Dev1"), password = hostString("calibrate");
  if (VyrInitExtCal(device, password, &calHandle, nullptr) != 0 || VyrGorlineCalAdjust(calHandle, 5.0, nullptr) != 0 ||
      VyrCloseExtCal(calHandle, 0, nullptr) != 0)
    return 1;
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
  qzBench::compareAtMost("readNChanNSamp1DWfm", "memcpyAfterTheAcquisition", 1.0);
  qzBench::compareAtMost("readNChanNSamp1DWfm", "readerDirect", 1.1);
  const int result = qzBench::run(argc, argv);
  VyrDestroyTask110(refnum, nullptr);
  oxkrtTesting::disposeClassInstance(gWaveforms);
  return result;
}
