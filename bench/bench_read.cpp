// The reads against memcpy of the same bytes, from finite tasks of a device
// clocked so fast (10^12 samples per second) that a read never waits for its
// samples: a 2-D f64 read of 8 channels x 100,000 samples per channel, a 2-D
// u8 port read of 3 port channels x 1,000,000 samples per channel (3 MB),
// the 2-D f64 power read of 2 supply outputs x 500,000 samples per channel
// (pairs read and split, block by block, into voltage and current) against
// memcpy of both outputs' bytes (16 MB), and one scalar read against a copy
// of one double.
// Each bulk read checks its counts and a value, and is set against memcpy of
// the same bytes from a source as large as the data (goal: at least memcpy's
// throughput), against memcpy from a table that stays in the cache (the
// simulated device makes its samples from small tables and only writes), and
// where the export reads through one strategy, against the framework
// reader's own read through that strategy class into the same array: the
// library's own share (goal: at most 1.1).
#include "benchMain.h"
#include "benchSupport.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <qzmhwcfu_testing.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/tTask.h>

#include "source/qzoxkai/reads/oxkreadPower.h"
#include "source/qzoxkai/reads/tInputScalingStrategy.h"

namespace {

constexpr int32_t kChannels = 8;
constexpr int32_t kSamples = 100000;
constexpr size_t kBytes = size_t(kChannels) * kSamples * sizeof(double);
constexpr int32_t kPorts = 3;
constexpr int32_t kPortSamples = 1000000;
constexpr size_t kPortBytes = size_t(kPorts) * kPortSamples;
constexpr int32_t kOutputs = 2;
constexpr int32_t kPowerSamples = 500000;
constexpr size_t kPowerBytes = 2 * size_t(kOutputs) * kPowerSamples * sizeof(double);  // voltage and current

using qzBench::hostString;

VyrTaskHandle gTask = nullptr;    // eight channels
VyrTaskHandle gScaled = nullptr;  // the same eight, in the units of a table scale
UHandle gScaledData = nullptr;
VyrTaskHandle gSingle = nullptr;  // one channel
VyrTaskHandle gPorts = nullptr;   // three port channels
UHandle gData = nullptr;
UHandle gPortData = nullptr;
VyrTaskHandle gPower = nullptr;   // two supply outputs
UHandle gVoltage = nullptr;
UHandle gCurrent = nullptr;

// A device like the default one, with analog and digital inputs as fast as a
// read can go.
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
  u"AI.MaxRate = 1e12\n"                                             \
  u"DIO.Ports = 3\n"                                                 \
  u"DIO.LinesPerPort = 8\n"                                          \
  u"DI.TimingTypes = OnDemand, SampleClock\n"                        \
  u"DI.SampleModes = Finite, Continuous\n"                           \
  u"DI.MaxRate = 1e12\n"
// Two such devices: the eight-channel task holds the first one's inputs;
// and a supply of two outputs as fast.
const char16_t kFastDevices[] = QZ_FAST_DEVICE("Dev1", "1") QZ_FAST_DEVICE("Dev2", "2")
    u"[Device Dev3]\n"
    u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D003}\n"
    u"Category = PowerSupply\n"
    u"Power.Channels = 2\n"
    u"Power.VoltageRange = 0:6\n"
    u"Power.CurrentRange = 0:3\n"
    u"AI.TimingTypes = OnDemand, SampleClock\n"
    u"AI.SampleModes = Finite, Continuous\n"
    u"AI.MaxRate = 1e12\n";

// A running finite task that never runs out: voltage channels, one
// digital-input channel for each of `ports`, or the supply's outputs.
VyrTaskHandle makeTask(const char* name, const char* channels, std::initializer_list<const char*> ports = {},
                       const char* outputs = nullptr) {
  const qzBench::tHostTask task = qzBench::createHostTask(name);
  const RefnumCookie refnum = task.refnum;
  LStrHandle none = hostString(""), physical = hostString(channels), namesOut = hostString("");
  if (*channels)
    VyrCreateAIVoltageChan(nullptr, refnum, physical, none, nQZVYXA100::kTerminalDefault, -10.0, 10.0,
                           nQZVYXA100::kVoltageUnitsVolts, none, namesOut, nullptr);
  if (outputs) {
    LStrHandle supply = hostString(outputs);
    VyrCreateAIPowerChan(nullptr, refnum, supply, none, 5.0, 1.0, 1, namesOut, nullptr);
    qzBench::disposeStrings({supply});
  }
  for (const char* port : ports) {
    LStrHandle lines = hostString(port);
    VyrCreateDIChan(nullptr, refnum, lines, none, 1, namesOut, nullptr);
    qzBench::disposeStrings({lines});
  }
  VyrCfgSampClkTiming(task.session, nullptr, 1.0e12, nQZVYXA100::kEdgeRising, nQZVYXA100::kAcquisitionFinite,
                      uint64_t(1) << 50, nullptr);
  VyrControl(task.session, 0, nullptr);
  qzBench::disposeStrings({none, physical, namesOut});
  return task.session;
}

// A 1-D host array of doubles.
UHandle hostDoubles(std::initializer_list<double> values) {
  UHandle array = DSNewHandle(int32_t(8 + 8 * values.size()));
  *reinterpret_cast<int32_t*>(*array) = int32_t(values.size());
  std::memcpy(*array + 8, values.begin(), 8 * values.size());
  return array;
}

// The eight voltage channels of gTask in the units of a table scale over
// the device's whole range (scaled -100 to 100): each sample goes through
// the table's interpolation.
VyrTaskHandle makeTableScaledTask() {
  LStrHandle scale = hostString("benchTable");
  UHandle raw = hostDoubles({-10.0, -5.0, 0.0, 5.0, 10.0}), eng = hostDoubles({-100.0, -40.0, 0.0, 40.0, 100.0});
  const int32_t made = VyrCreateScaleTable(scale, raw, eng, nullptr);
  DSDisposeHandle(raw);
  DSDisposeHandle(eng);
  qzBench::disposeStrings({scale});
  if (made != 0) return nullptr;
  const qzBench::tHostTask task = qzBench::createHostTask("benchReadTable");
  LStrHandle none = hostString(""), physical = hostString("Dev1/ai0:7"), namesOut = hostString(""),
             scaleName = hostString("benchTable");
  const int32_t created =
      VyrCreateAIVoltageChan(nullptr, task.refnum, physical, none, nQZVYXA100::kTerminalDefault, -100.0, 100.0,
                             nQZVYXA100::kUnitsFromCustomScale, scaleName, namesOut, nullptr);
  VyrCfgSampClkTiming(task.session, nullptr, 1.0e12, nQZVYXA100::kEdgeRising, nQZVYXA100::kAcquisitionFinite,
                      uint64_t(1) << 50, nullptr);
  qzBench::disposeStrings({none, physical, namesOut, scaleName});
  return created == 0 ? task.session : nullptr;
}

// A value inside the channels' range: the samples arrived.
bool inRange(double value, double low, double high) { return value >= low && value <= high; }

// The elements of a host 2-D array.
template <class T>
T* hostArrayElements(UHandle data) {
  return reinterpret_cast<T*>(*data + 2 * sizeof(int32_t));
}

void memcpySameBytes(benchmark::State& state) { qzBench::memcpyBaseline(state, kBytes); }
void memcpyFromTable(benchmark::State& state) { qzBench::memcpyFromTableBaseline(state, kBytes); }

// The framework reader's own read of what an export reads, through the
// strategy class the export uses (by channel, non-interleaved) into the
// same host array (sized by the export's read before the run): the
// export's figure over this one is the library's own share.
template <class T>
void readerDirect(benchmark::State& state, VyrTaskHandle session, uint32_t sampleClass,
                  nQZMSRL100::iScaler::tScaledDataFormat format, T* destination, int32_t samples) {
  auto* task = static_cast<nQZMSAI100::tTask*>(session);
  for (auto _ : state) {
    nQZMDBG100::tStatus2 status;
    uint64_t delivered = 0;
    nQZMSRL100::tNoninterleavedInputScalingStrategy<T> strategy(format);
    strategy.destination = destination;
    task->getReader()->read(sampleClass, uint64_t(samples), &strategy, &delivered, nullptr, status);
    benchmark::ClobberMemory();
    if (!status.isNotFatal() || delivered != uint64_t(samples)) {
      state.SkipWithError("the framework's read failed or gave the wrong count");
      break;
    }
  }
}

void readerDirectAnalogF64(benchmark::State& state) {
  readerDirect(state, gTask, nQZMSAI100::kSampleClassAnalog, nQZMSRL100::iScaler::kScaledF64,
               hostArrayElements<double>(gData), kSamples);
  if (!(qzBench::firstElement<double>(gData) >= -10.0 && qzBench::firstElement<double>(gData) <= 10.0))
    state.SkipWithError("the framework's read gave a value outside the range");
}


// The 2-D read of the eight channels of `task` into `data`, each read
// checked: its counts and a value inside [low, high].
void readEightChannels(benchmark::State& state, VyrTaskHandle task, UHandle data, double low, double high) {
  for (auto _ : state) {
    int32_t code = VyrReadNChanNSamp2DF64(task, kSamples, 10.0, data, nullptr);
    benchmark::ClobberMemory();
    if (code != 0 || !qzBench::arrayHolds(data, kChannels, kSamples) ||
        !inRange(qzBench::firstElement<double>(data), low, high)) {
      state.SkipWithError("the read failed or gave the wrong samples");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void readAnalogF64(benchmark::State& state) { readEightChannels(state, gTask, gData, -10.0, 10.0); }

// Hands Dev1's analog inputs from one running task to another: stopped and
// unreserved, then started; false when the other does not start.
bool handOver(VyrTaskHandle from, VyrTaskHandle to) {
  VyrControl(from, nQZMSAI100::kActionStop, nullptr);
  VyrControl(from, nQZMSAI100::kActionUnreserve, nullptr);
  return VyrControl(to, nQZMSAI100::kActionStart, nullptr) == 0;
}

// The same read of the table-scaled channels (which hold Dev1's inputs for
// the run, and give them back after).
void readTableScaledF64(benchmark::State& state) {
  if (handOver(gTask, gScaled))
    readEightChannels(state, gScaled, gScaledData, -100.0, 100.0);
  else
    state.SkipWithError("the table-scaled task did not start");
  handOver(gScaled, gTask);
}

void memcpySamePortBytes(benchmark::State& state) { qzBench::memcpyBaseline(state, kPortBytes); }
void memcpyPortFromTable(benchmark::State& state) { qzBench::memcpyFromTableBaseline(state, kPortBytes); }
void readerDirectPortU8(benchmark::State& state) {
  readerDirect(state, gPorts, nQZMSAI100::kSampleClassDigital, nQZMSRL100::iScaler::kScaledPortU8,
               hostArrayElements<uint8_t>(gPortData), kPortSamples);
}

void VyrReadNChanNSamp2DU8Port(benchmark::State& state) {
  for (auto _ : state) {
    int32_t code = ::VyrReadNChanNSamp2DU8Port(gPorts, kPortSamples, 10.0, gPortData, nullptr);
    benchmark::ClobberMemory();
    if (code != 0 || !qzBench::arrayHolds(gPortData, kPorts, kPortSamples)) {
      state.SkipWithError("the read failed or gave the wrong samples");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPortBytes));
}

void memcpyBothPowerOutputs(benchmark::State& state) { qzBench::memcpyBaseline(state, kPowerBytes); }
void memcpyPowerFromTable(benchmark::State& state) { qzBench::memcpyFromTableBaseline(state, kPowerBytes); }
// The export reads the pairs through the strategy that splits them, block
// by block, into its two outputs: the framework's read through that class
// into the same two arrays (sized by the export's read before the run).
void readerDirectPowerSplit(benchmark::State& state) {
  auto* task = static_cast<nQZMSAI100::tTask*>(gPower);
  for (auto _ : state) {
    nQZMDBG100::tStatus2 status;
    uint64_t delivered = 0;
    nQZOXKAI100::tSplitPairsInputScalingStrategy<nQZMSRL100::tPowerVoltageAndCurrentF64> strategy(
        hostArrayElements<double>(gVoltage), hostArrayElements<double>(gCurrent));
    task->getReader()->read(nQZMSAI100::kSampleClassAnalog, uint64_t(kPowerSamples), &strategy, &delivered, nullptr,
                            status);
    benchmark::ClobberMemory();
    if (!status.isNotFatal() || delivered != uint64_t(kPowerSamples)) {
      state.SkipWithError("the framework's read failed or gave the wrong count");
      break;
    }
  }
  if (!inRange(qzBench::firstElement<double>(gVoltage), 0.0, 6.0) ||
      !inRange(qzBench::firstElement<double>(gCurrent), 0.0, 3.0))
    state.SkipWithError("the framework's read gave a pair outside the ranges");
}

void VyrPowerReadNChanNSamp2DF64(benchmark::State& state) {
  for (auto _ : state) {
    int32_t code = ::VyrPowerReadNChanNSamp2DF64(gPower, kPowerSamples, 10.0, gVoltage, gCurrent, nullptr);
    benchmark::ClobberMemory();
    if (code != 0 || !qzBench::arrayHolds(gVoltage, kOutputs, kPowerSamples) ||
        !qzBench::arrayHolds(gCurrent, kOutputs, kPowerSamples) ||
        !inRange(qzBench::firstElement<double>(gVoltage), 0.0, 6.0) ||
        !inRange(qzBench::firstElement<double>(gCurrent), 0.0, 3.0)) {
      state.SkipWithError("the read failed or gave the wrong samples");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPowerBytes));
}

void copyOneDouble(benchmark::State& state) { qzBench::copyOneDouble(state); }

void read1Chan1SampF64(benchmark::State& state) {
  double value = 0;
  for (auto _ : state) {
    value = 99.0;
    int32_t code = VyrRead1Chan1SampF64(gSingle, 10.0, &value, nullptr);
    benchmark::ClobberMemory();
    if (code != 0 || !inRange(value, -10.0, 10.0)) {
      state.SkipWithError("the read failed or gave a value outside the range");
      break;
    }
  }
}

// The bulk figures: medians of nine short runs each, their runs interleaved
// with those of their baselines (see qzBench::run).
BENCHMARK(memcpySameBytes)->Repetitions(9)->MinTime(0.2);
BENCHMARK(memcpyFromTable)->Repetitions(9)->MinTime(0.2);
BENCHMARK(readAnalogF64)->Repetitions(9)->MinTime(0.2);
BENCHMARK(readerDirectAnalogF64)->Repetitions(9)->MinTime(0.2);
BENCHMARK(readTableScaledF64)->Repetitions(9)->MinTime(0.2);
BENCHMARK(memcpySamePortBytes)->Repetitions(9)->MinTime(0.2);
BENCHMARK(memcpyPortFromTable)->Repetitions(9)->MinTime(0.2);
BENCHMARK(VyrReadNChanNSamp2DU8Port)->Repetitions(9)->MinTime(0.2);
BENCHMARK(readerDirectPortU8)->Repetitions(9)->MinTime(0.2);
BENCHMARK(memcpyBothPowerOutputs)->Repetitions(9)->MinTime(0.2);
BENCHMARK(memcpyPowerFromTable)->Repetitions(9)->MinTime(0.2);
BENCHMARK(VyrPowerReadNChanNSamp2DF64)->Repetitions(9)->MinTime(0.2);
BENCHMARK(readerDirectPowerSplit)->Repetitions(9)->MinTime(0.2);
BENCHMARK(copyOneDouble);
BENCHMARK(read1Chan1SampF64);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  qzmhwcfTesting::tScopedConfiguration fast(kFastDevices);
  if (!fast.loaded()) return 1;
  gTask = makeTask("benchRead", "Dev1/ai0:7");
  gSingle = makeTask("benchReadOne", "Dev2/ai0");
  gPorts = makeTask("benchReadPorts", "", {"Dev1/port0", "Dev1/port1", "Dev1/port2"});
  gData = DSNewHandle(8);
  std::memset(*gData, 0, 8);
  gScaled = makeTableScaledTask();
  if (!gScaled) return 1;
  gScaledData = DSNewHandle(8);
  std::memset(*gScaledData, 0, 8);
  // The scaled figure counts only if its read delivers every sample.
  if (!handOver(gTask, gScaled) || ::VyrReadNChanNSamp2DF64(gScaled, kSamples, 10.0, gScaledData, nullptr) != 0 ||
      !qzBench::arrayHolds(gScaledData, kChannels, kSamples) || !handOver(gScaled, gTask))
    return 1;
  gPortData = DSNewHandle(8);
  std::memset(*gPortData, 0, 8);
  gPower = makeTask("benchReadPower", "", {}, "Dev3/power0:1");
  gVoltage = DSNewHandle(8);
  gCurrent = DSNewHandle(8);
  std::memset(*gVoltage, 0, 8);
  std::memset(*gCurrent, 0, 8);
  // The 2-D figure counts only if a read delivers every sample (which also
  // sizes the array that the framework's own read fills).
  if (::VyrReadNChanNSamp2DF64(gTask, kSamples, 10.0, gData, nullptr) != 0 ||
      !qzBench::arrayHolds(gData, kChannels, kSamples))
    return 1;
  // So does the power figure: every pair of both outputs.
  if (::VyrPowerReadNChanNSamp2DF64(gPower, kPowerSamples, 10.0, gVoltage, gCurrent, nullptr) != 0) return 1;
  int32_t powerSizes[2] = {0, 0};
  std::memcpy(powerSizes, *gCurrent, sizeof powerSizes);
  if (powerSizes[0] != kOutputs || powerSizes[1] != kPowerSamples) return 1;
  // The port figure counts only if a read delivers every sample.
  int32_t sizes[2] = {0, 0};
  if (::VyrReadNChanNSamp2DU8Port(gPorts, kPortSamples, 10.0, gPortData, nullptr) != 0) return 1;
  std::memcpy(sizes, *gPortData, sizeof sizes);
  if (sizes[0] != kPorts || sizes[1] != kPortSamples) return 1;
  // A read's throughput against memcpy's is the inverse of these ratios: at
  // least memcpy's is a ratio of at most 1.
  // memcpy of the same bytes from a source as large as the data; beside it,
  // from a table that stays in the cache, as the simulated device writes.
  qzBench::compareAtMost("readAnalogF64", "memcpySameBytes", 1.0);
  qzBench::compare("readAnalogF64", "memcpyFromTable");
  qzBench::compareAtMost("readAnalogF64", "readerDirectAnalogF64", 1.1);
  // A table-scaled read against memcpy stays within 10 % of the unscaled
  // read's figure: its ratio to the unscaled read is at most 1.1.
  qzBench::compare("readTableScaledF64", "memcpySameBytes");
  qzBench::compareAtMost("readTableScaledF64", "readAnalogF64", 1.1);
  qzBench::compareAtMost("VyrReadNChanNSamp2DU8Port", "memcpySamePortBytes", 1.0);
  qzBench::compare("VyrReadNChanNSamp2DU8Port", "memcpyPortFromTable");
  qzBench::compareAtMost("VyrReadNChanNSamp2DU8Port", "readerDirectPortU8", 1.1);
  qzBench::compareAtMost("VyrPowerReadNChanNSamp2DF64", "memcpyBothPowerOutputs", 1.0);
  qzBench::compare("VyrPowerReadNChanNSamp2DF64", "memcpyPowerFromTable");
  qzBench::compareAtMost("VyrPowerReadNChanNSamp2DF64", "readerDirectPowerSplit", 1.1);
  qzBench::compare("read1Chan1SampF64", "copyOneDouble");
  const int result = qzBench::run(argc, argv);
  for (VyrTaskHandle task : {gTask, gScaled, gSingle, gPorts, gPower}) VyrDestroyTask(task, nullptr);
  for (UHandle data : {gData, gScaledData, gPortData, gVoltage, gCurrent}) DSDisposeHandle(data);
  return result;
}
