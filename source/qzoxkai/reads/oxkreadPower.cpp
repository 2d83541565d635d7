// The power reads' locked bodies on the read frame. The exports that differ
// only in their layout and pair type are generated from codegen/powerReads.tsv.
#include "source/qzoxkai/reads/oxkreadPower.h"

#include <algorithm>
#include <memory>
#include <new>

namespace nQZOXKAI100 {

using nQZMSRL100::tInterleavedInputScalingStrategy;
using nQZMSRL100::tNoninterleavedInputScalingStrategy;

namespace {

// A code of a step of its own into the caller's status, by the set rule.
void mergeStatus(const tStatus2& own, tStatus2& status) {
  if (own.getCode() != 0) status.setCode(own.getCode(), own.getComponent(), own.getFile(), own.getLine());
}

// Both outputs sized to the `read` samples of each channel and the pairs
// split into them, voltage first. After an error that ended the read they
// still receive what it delivered; when nothing was delivered then, they
// stay as the caller passed them. When an output cannot be sized, neither
// receives a pair and neither's dimensions change.
template <class Pair>
void deliverPairs(const tPowerReadForm& form, const Pair* pairs, uint32_t channels, uint64_t read, UHandle voltage,
                  UHandle current, tStatus2& status) {
  if (read == 0 && (status.isFatal() || !tPairTraits<Pair>::kSizesEmptyReads)) return;
  const uint64_t total = uint64_t(channels) * read;
  tStatus2 own;  // the read's error does not keep what it read from the caller
  resizeHostArray(form.hostType, form.rank(), voltage, total, form.voltageLine, own);
  resizeHostArray(form.hostType, form.rank(), current, total, form.currentLine, own);
  if (own.isFatal()) return mergeStatus(own, status);
  using tField = typename tPairTraits<Pair>::tField;
  if (total) {
    tPairTraits<Pair>::split(pairs, hostArrayElements<tField>(voltage, form.rank()),
                             hostArrayElements<tField>(current, form.rank()), int32_t(total));
  }
  for (UHandle output : {voltage, current}) {
    if (form.rank() == 2)
      setHostArrayDimensions(output, 2, int32_t(channels), int32_t(read));
    else
      setHostArrayDimensions(output, 1, int32_t(total));
  }
}

// Sizes both outputs for every pair of a 2-D read before it, so that the
// pairs can go straight into them; false, with the refusal in `sized`,
// when either cannot be sized so (the read then goes through a pair
// buffer, and the refusal is the caller's as a resize after it would be).
bool presizePowerOutputs(const tPowerReadForm& form, uint64_t pairs, UHandle voltage, UHandle current,
                         tStatus2& sized) {
  resizeHostArray(form.hostType, form.rank(), voltage, pairs, form.voltageLine, sized);
  resizeHostArray(form.hostType, form.rank(), current, pairs, form.currentLine, sized);
  return sized.isNotFatal();
}

// The read into the presized outputs. After an error that ended it they
// show what it delivered; when nothing was delivered then, they keep the
// caller's dimensions and elements.
template <class Pair>
void readPowerSplit(const tPowerReadForm& form, iTaskReader& reader, uint32_t channels, uint64_t samples,
                    UHandle voltage, UHandle current, tStatus2& status) {
  using tField = typename tPairTraits<Pair>::tField;
  tSplitPairsInputScalingStrategy<Pair> strategy(hostArrayElements<tField>(voltage, form.rank()),
                                                 hostArrayElements<tField>(current, form.rank()));
  uint64_t read = 0;
  reader.read(kSampleClassAnalog, samples, &strategy, &read, nullptr, status);
  read = std::min(read, samples);
  if (read == 0 && (status.isFatal() || !tPairTraits<Pair>::kSizesEmptyReads)) return;
  for (UHandle output : {voltage, current}) setHostArrayDimensions(output, 2, int32_t(channels), int32_t(read));
}

template <class Pair>
void readPowerLocked(const tPowerReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                     UHandle voltage, UHandle current, tStatus2& status) {
  iTaskReader* reader = getTaskReader(task, status);
  const bool oneChannel = form.shape == tReadShape::kOneChanNSamp;
  uint32_t channels = 1;
  if (!oneChannel && status.isNotFatal()) channels = reader->getNumberOfChannels(kSampleClassAnalog, status);
  int64_t samples = 1;
  if (form.counted()) {
    samples = numSampsPerChan;
    if (status.isNotFatal()) resolveSamplesPerChannel(task, samples, status);
    samples = std::clamp<int64_t>(samples, 0, kMaxReadCount);
  }
  if (status.isFatal()) return;
  // The pairs must be describable by one host array, before any is made.
  const uint64_t pairs = uint64_t(channels) * uint64_t(samples);
  if (pairs > uint64_t(kMaxReadCount)) {
    status.setCode(kErrorOutOfMemory, kComponent, kOxkreadSource, form.voltageLine);
    return;
  }
  uint64_t read = 0;
  std::unique_ptr<Pair[]> buffer;
  tStatus2 sized;  // a refused presize of the outputs
  if (samples > 0) {
    // Several channels' samples in two dimensions go straight to the
    // outputs; other reads (and one whose outputs cannot be sized first)
    // go through a buffer of pairs, of at least one pair, so that a task
    // without power channels hears the reader's refusal.
    const bool split =
        samples > 1 && channels > 1 && form.rank() == 2 && presizePowerOutputs(form, pairs, voltage, current, sized);
    if (!split) {
      buffer.reset(new (std::nothrow) Pair[std::max<uint64_t>(pairs, 1)]);
      if (!buffer) {
        status.setCode(kErrorOutOfMemory, kComponent, kOxkreadSource, 0);
        return;
      }
    }
    tOXKAbortRegistrar registrar;
    if (form.counted()) registrar.registerIfMultiSample(task, uint32_t(samples), status);
    setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
    if (split) return readPowerSplit<Pair>(form, *reader, channels, uint64_t(samples), voltage, current, status);
    constexpr tScaledDataFormat format = tPairTraits<Pair>::kFormat;
    // One sample or one channel: both layouts are channel-major.
    if (samples == 1 || channels == 1) {
      tInterleavedInputScalingStrategy<Pair> strategy(format);
      strategy.destination = buffer.get();
      if (oneChannel) strategy.channelCount = 1;
      reader->read(kSampleClassAnalog, uint64_t(samples), &strategy, &read, nullptr, status);
    } else {
      tNoninterleavedInputScalingStrategy<Pair> strategy(format);
      strategy.destination = buffer.get();
      reader->read(kSampleClassAnalog, uint64_t(samples), &strategy, &read, nullptr, status);
    }
  }
  read = std::min<uint64_t>(read, uint64_t(samples));
  // Outputs that could not be sized receive nothing (and a read that
  // delivered nothing after an error would not have sized them).
  if (sized.isFatal()) {
    if (read != 0 || status.isNotFatal()) mergeStatus(sized, status);
    return;
  }
  deliverPairs(form, buffer.get(), channels, read, voltage, current, status);
}

void tracePowerParams(tTraceDescriptors& params, const tPowerReadForm& form, int32_t numSampsPerChan,
                      double timeout) {
  if (form.counted()) params.scalar("numSamples", numSampsPerChan, kTraceI32);
  params.scalar("timeout", timeout, kTraceF64);
}

}  // namespace

template <class Pair>
int32_t runPowerArrayReadExport(const tPowerReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                                UHandle voltage, UHandle current, LStrHandle extendedErrorInfo) {
  constexpr int32_t width = int32_t(sizeof(typename tPairTraits<Pair>::tField));
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkreadSource}, task,
      [&](tTraceDescriptors& p) { tracePowerParams(p, form, numSampsPerChan, timeout); },
      [&](tStatus2& status) {
        readPowerLocked<Pair>(form, task, numSampsPerChan, timeout, voltage, current, status);
      },
      [&](tTraceDescriptors& r) {
        r.numericArray("voltage", voltage, form.rank(), width, form.traceType);
        r.numericArray("current", current, form.rank(), width, form.traceType);
      });
}

template int32_t runPowerArrayReadExport<tPowerVoltageAndCurrentF64>(const tPowerReadForm&, tTask*, int32_t, double,
                                                                     UHandle, UHandle, LStrHandle);
template int32_t runPowerArrayReadExport<tPowerVoltageAndCurrentI16>(const tPowerReadForm&, tTask*, int32_t, double,
                                                                     UHandle, UHandle, LStrHandle);

int32_t runPowerScalarReadExport(const tPowerReadForm& form, tTask* task, double timeout, double* voltage,
                                 double* current, LStrHandle extendedErrorInfo) {
  const bool both = voltage && current;
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkreadSource}, task,
      [&](tTraceDescriptors& p) { tracePowerParams(p, form, 0, timeout); },
      [&](tStatus2& status) {
        iTaskReader* reader = getTaskReader(task, status);
        // A sample read for one address would be lost: a null one is refused
        // before the read.
        if (status.isNotFatal() && !both) QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkreadSource);
        if (status.isFatal()) return;
        setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
        tPowerVoltageAndCurrentF64 pair{};
        tInterleavedInputScalingStrategy<tPowerVoltageAndCurrentF64> strategy(
            tPairTraits<tPowerVoltageAndCurrentF64>::kFormat);
        strategy.destination = &pair;
        strategy.channelCount = 1;
        uint64_t read = 0;
        reader->read(kSampleClassAnalog, 1, &strategy, &read, nullptr, status);
        // The pair is stored only from a read that ended without error.
        if (read != 1 || status.isFatal()) return;
        *voltage = pair.voltage;
        *current = pair.current;
      },
      [&](tTraceDescriptors& r) {
        if (!both) return;
        r.scalar("*voltage", *voltage, kTraceF64);
        r.scalar("*current", *current, kTraceF64);
      });
}

}  // namespace nQZOXKAI100
