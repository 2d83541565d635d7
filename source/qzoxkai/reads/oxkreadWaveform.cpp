#include "source/qzoxkai/reads/oxkreadWaveform.h"

#include "hostFunctions.h"
#include "hostbinding/hostClasses.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "source/qzoxkai/reads/tWaveformAttributesCallback.h"

namespace nQZOXKAI100 {

namespace {

using nQZMSAI100::iTaskReader;
using nQZMSAI100::tTask;
using nQZMSRL100::iScaler;
using nQZMSRL100::tScaledDataFormat;
using tBufferList = nQZPAL100::tVector<void*>;

void raise(MgErr result, tStatus2& status, uint32_t line) {
  if (result != 0) status.setCode(result, kComponent, kOxkreadSource, line);
}

void raiseAllocation(tStatus2& status, uint32_t line) {
  status.setCode(kErrorOutOfMemory, kComponent, kOxkreadSource, line);
}

// A status of a step of its own into the caller's, by the set rule.
void mergeInto(const tStatus2& own, tStatus2& status) {
  if (own.getCode() != 0) status.setCode(own.getCode(), own.getComponent(), own.getFile(), own.getLine());
}

// The waveform's record for filling; whether the host gave one.
bool acquireForFill(iHostWaveform* waveform, tHostWaveformRecord* record, tStatus2& status, uint32_t line) {
  if (status.isFatal()) return false;
  const MgErr result = waveform->acquireRecord(kHostRecordFill, record);
  raise(result, status, line);
  return result >= 0;
}

bool timingWanted(int32_t mode) { return mode == kWaveformModeTiming || mode == kWaveformModeTimingAndAttributes; }

// What differs between analog and digital waveform reads.
struct tAnalogKind {
  static constexpr uint32_t kSampleClass = 1;
  static constexpr uint32_t kTypeCode = kHostWaveformAnalog;
  static constexpr tScaledDataFormat kFormat = iScaler::kScaledF64;
  // The lines of the host results raised by the cores.
  static constexpr uint32_t kReleaseLine = 757, kResizeArrayLine = 507, kGetElementLine = 521;
  using tValue = double;

  static void empty(iHostWaveform* waveform) { waveform->resizeY(0); }
  // Whether the record was taken.
  static bool prepare(iTaskReader*, uint32_t, iHostWaveform* waveform, tHostWaveformRecord* record, uint32_t n,
                      tStatus2& status) {
    if (status.isFatal()) return false;
    raise(waveform->resizeY(n), status, 249);
    return acquireForFill(waveform, record, status, 255);
  }
  static void resize(iTaskReader*, uint32_t, iHostWaveform* waveform, uint32_t n, tStatus2& status) {
    raise(waveform->resizeY(n), status, 275);
  }
  // Bytes per sample the strategy writes for the channel.
  static uint32_t sampleBytes(iTaskReader*, uint32_t, tStatus2&) { return sizeof(double); }
  static uint32_t recordSampleBytes(const tHostWaveformRecord&) { return sizeof(double); }
  static tBufferList& bufferList(tTask& task) { return task.analogWaveformBufferList(); }
};

struct tDigitalKind {
  static constexpr uint32_t kSampleClass = 2;
  static constexpr uint32_t kTypeCode = kHostWaveformDigital;
  static constexpr tScaledDataFormat kFormat = iScaler::kScaledDigitalWaveform;
  static constexpr uint32_t kReleaseLine = 1048, kResizeArrayLine = 802, kGetElementLine = 809;
  using tValue = unsigned char;

  static void empty(iHostWaveform* waveform) { waveform->resizeDigitalData(0, 0, 0); }
  static uint32_t lines(iTaskReader* reader, uint32_t channel, tStatus2& status) {
    return reader->getScaledDataWidth(kSampleClass, channel, kFormat, status);
  }
  static bool prepare(iTaskReader* reader, uint32_t channel, iHostWaveform* waveform, tHostWaveformRecord* record,
                      uint32_t n, tStatus2& status) {
    if (status.isFatal()) return false;
    // Sized whatever the line count reported (a failed one gives no lines);
    // only a record is not taken after a failure.
    const uint32_t width = lines(reader, channel, status);
    raise(waveform->resizeDigitalData(n, width, 0), status, 295);
    return acquireForFill(waveform, record, status, 301);
  }
  static void resize(iTaskReader* reader, uint32_t channel, iHostWaveform* waveform, uint32_t n, tStatus2& status) {
    if (!waveform || !reader) {
      status.setCode(kErrorDigitalResize, kComponent, kOxkreadSource, 320);
      return;
    }
    // The line count is asked under a status of its own: after a failed
    // read the reader answers nothing under the read's error.
    tStatus2 own;
    const uint32_t width = lines(reader, channel, own);
    if (own.isFatal()) return;
    raise(waveform->resizeDigitalData(n, width, 0), status, 332);
  }
  static uint32_t sampleBytes(iTaskReader* reader, uint32_t channel, tStatus2& status) {
    return lines(reader, channel, status);
  }
  static uint32_t recordSampleBytes(const tHostWaveformRecord& record) { return record.sampleWidth; }
  static tBufferList& bufferList(tTask& task) { return task.digitalWaveformBufferList(); }
};

// Whether a taken record holds the n samples of the channel that the read
// writes into it; kErrorBufferTooSmall when it does not, so that nothing is written past
// the host's values.
template <class Kind>
void checkRecordHolds(iTaskReader* reader, uint32_t channel, const tHostWaveformRecord& record, uint32_t n,
                      tStatus2& status) {
  if (status.isFatal() || n == 0) return;
  const uint32_t width = Kind::sampleBytes(reader, channel, status);
  if (status.isFatal()) return;
  if (!record.data || record.count < 0 || uint32_t(record.count) < n || Kind::recordSampleBytes(record) < width)
    QZ_SET_STATUS_FROM(status, kErrorBufferTooSmall, kOxkreadSource);
}

// The count asked for, resolved and capped; the reader, or null with the
// status holding why.
iTaskReader* readerAndCount(tTask* task, int32_t numSampsPerChan, int64_t& n, tStatus2& status) {
  iTaskReader* reader = status.isFatal() ? nullptr : getTaskReader(task, status);
  n = numSampsPerChan;
  if (status.isNotFatal()) resolveSamplesPerChannel(task, n, status);
  if (n > kMaxReadCount) n = kMaxReadCount;
  if (n < 0) n = 0;
  return reader;
}

// The read block: the abort registration for two or more samples, the read
// timeout, the strategy over the records' values and the read itself. One
// waveform's values are the one channel's samples one after the other; an
// array's are each channel's own, at its address of the buffer list.
template <class T>
uint64_t readBlock(tTask* task, iTaskReader* reader, uint32_t sampleClass, tScaledDataFormat format, uint32_t n,
                   double timeout, T* destination, const tBufferList* buffers,
                   tWaveformAttributesCallback* receiver, tStatus2& status) {
  uint64_t read = 0;
  if (status.isFatal()) return read;
  tOXKAbortRegistrar abort;
  abort.registerIfMultiSample(task, n, status);
  setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
  nQZMSEL200::iMultiChannelStreamAttributes2* wanted = receiver ? receiver->receiver() : nullptr;
  if (buffers) {
    nQZMSRL100::tArrayPerChannelInputScalingStrategy<T> strategy(format);
    strategy.destination = status.isFatal() ? nullptr : buffers;
    reader->readWithAttributes(sampleClass, n, &strategy, &read, wanted, status);
  } else {
    nQZMSRL100::tInterleavedInputScalingStrategy<T> strategy(format);
    strategy.destination = destination;
    strategy.channelCount = 1;
    reader->readWithAttributes(sampleClass, n, &strategy, &read, wanted, status);
  }
  return read;
}

void refetch(iTaskReader* reader, uint32_t sampleClass, tWaveformAttributesCallback* receiver) {
  tStatus2 own;
  reader->refetchAttributes(sampleClass, receiver ? receiver->receiver() : nullptr, own);
}

template <class Kind>
void readCore1Chan(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveform* waveform,
                   tStatus2& status) {
  if (!waveform) {
    QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkreadSource);
    return;
  }
  // An array of waveforms, or anything else, is never called as a waveform.
  if (!isHostWaveform(waveform)) {
    QZ_SET_STATUS_FROM(status, kErrorWrongClass, kOxkreadSource);
    return;
  }
  int64_t n = 0;
  iTaskReader* reader = readerAndCount(task, numSampsPerChan, n, status);
  if (status.isFatal()) {
    Kind::empty(waveform);
    return;
  }
  const int32_t mode = task->waveformAttributeMode();
  tHostWaveformRecord record{};
  record.count = 0;
  // A digital read sizes its waveform by the lines of the task's first
  // digital channel; without one there is nothing to size.
  uint32_t channels = 1;
  if (Kind::kSampleClass != tAnalogKind::kSampleClass)
    channels = reader->getNumberOfChannels(Kind::kSampleClass, status);
  bool taken = false;
  // A read that an exception ended still hands the record back.
  struct tHandBack {
    iHostWaveform* waveform;
    tHostWaveformRecord* record;
    bool* taken;
    ~tHandBack() {
      if (*taken) waveform->releaseRecord(record);
    }
  } handBack{waveform, &record, &taken};
  if (channels != 0) {
    taken = Kind::prepare(reader, 0, waveform, &record, uint32_t(n), status);
    if (taken) checkRecordHolds<Kind>(reader, 0, record, uint32_t(n), status);
  }

  tWaveformAttributesCallback receiver(&record, 1);
  if (mode == kWaveformModeTimingAndAttributes) receiver.setWaveformElements(&waveform, 1);
  tWaveformAttributesCallback* wanted = timingWanted(mode) ? &receiver : nullptr;
  const uint64_t read = readBlock(task, reader, Kind::kSampleClass, Kind::kFormat, uint32_t(n), timeout,
                                  static_cast<typename Kind::tValue*>(taken ? record.data : nullptr), nullptr, wanted,
                                  status);
  if (read != uint64_t(n) && channels != 0) {
    Kind::resize(reader, 0, waveform, uint32_t(read), status);
    if (read != 0) refetch(reader, Kind::kSampleClass, wanted);
  }
  if (!wanted) record.dt = 1.0;
  // A record of no samples is handed back too, so that no record taken is
  // ever left out, whatever the host makes of an empty one.
  if (taken) raise(waveform->releaseRecord(&record), status, Kind::kReleaseLine);
  taken = false;
}

template <class Kind>
void readCoreNChan(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveformArray* array,
                   tStatus2& status) {
  if (!array) {
    QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkreadSource);
    return;
  }
  if (!isHostWaveformArray(array)) {
    QZ_SET_STATUS_FROM(status, kErrorWrongClass, kOxkreadSource);
    return;
  }
  if (status.isFatal()) {
    array->resizeArray(Kind::kTypeCode, 0, 0);
    return;
  }
  iTaskReader* reader = getTaskReader(task, status);
  tBufferList* buffers = reader ? &Kind::bufferList(*task) : nullptr;
  if (buffers) buffers->clearForNextCall();
  const uint32_t channels = status.isNotFatal() ? reader->getNumberOfChannels(Kind::kSampleClass, status) : 0;
  int64_t resolved = numSampsPerChan;
  if (status.isNotFatal()) resolveSamplesPerChannel(task, resolved, status);
  if (status.isFatal()) {
    array->resizeArray(Kind::kTypeCode, channels, 0);
    return;
  }
  uint32_t n = uint32_t(resolved > kMaxReadCount ? kMaxReadCount : resolved < 0 ? 0 : resolved);
  const int32_t mode = task->waveformAttributeMode();
  tChannelBlocks blocks(channels);
  if (!blocks.obtained()) {
    raiseAllocation(status, QZ_OWN_LINE);
    array->resizeArray(Kind::kTypeCode, channels, 0);
    return;
  }

  // Analog waveforms are all sized at once (and emptied when that fails);
  // digital ones one by one, each by its own channel's lines.
  const bool analog = Kind::kSampleClass == tAnalogKind::kSampleClass;
  const MgErr sized = array->resizeArray(Kind::kTypeCode, channels, analog ? int32_t(n) : -1);
  raise(sized, status, Kind::kResizeArrayLine);
  if (sized < 0 && analog) {
    array->resizeArray(Kind::kTypeCode, channels, 0);
    n = 0;
  }
  for (uint32_t i = 0; i < channels; ++i) {
    // Analog waveforms are taken whatever failed, so that each is emptied
    // and given back; digital ones only while nothing failed.
    if (analog || status.isNotFatal()) {
      iHostWaveform* waveform = nullptr;
      const MgErr got = array->getElement(i, &waveform);
      raise(got, status, Kind::kGetElementLine);
      blocks.waveforms[i] = got >= 0 ? waveform : nullptr;
    }
    iHostWaveform* waveform = blocks.waveforms[i];
    tHostWaveformRecord& record = blocks.records[i];
    if (waveform && Kind::prepare(reader, i, waveform, &record, n, status)) {
      blocks.taken[i] = 1;
      checkRecordHolds<Kind>(reader, i, record, n, status);
    }
    // A failed append names no line of its own.
    if (!buffers->push_back(blocks.taken[i] ? record.data : nullptr)) raiseAllocation(status, 0);
  }

  tWaveformAttributesCallback receiver(blocks.records, channels);
  if (mode == kWaveformModeTimingAndAttributes) receiver.setWaveformElements(blocks.waveforms, channels);
  tWaveformAttributesCallback* wanted = timingWanted(mode) ? &receiver : nullptr;
  const uint64_t read = readBlock(task, reader, Kind::kSampleClass, Kind::kFormat, n, timeout,
                                  static_cast<typename Kind::tValue*>(nullptr), buffers, wanted, status);
  if (read != n) {
    // An analog waveform not obtained is skipped; a digital one is refused
    // (kErrorDigitalResize) by the resize itself.
    for (uint32_t i = 0; i < channels; ++i)
      if (blocks.waveforms[i] || !analog) Kind::resize(reader, i, blocks.waveforms[i], uint32_t(read), status);
    if (read != 0) refetch(reader, Kind::kSampleClass, wanted);
  }

  if (!wanted)
    for (uint32_t i = 0; i < channels; ++i) blocks.records[i].dt = 1.0;
  giveBackWaveforms(blocks, status);
}

}  // namespace

void prepareAnalogWaveform(iHostWaveform* waveform, tHostWaveformRecord* record, uint32_t samples,
                           tStatus2& status) {
  tAnalogKind::prepare(nullptr, 0, waveform, record, samples, status);
}

void resizeAnalogWaveform(iHostWaveform* waveform, uint32_t samples, tStatus2& status) {
  tAnalogKind::resize(nullptr, 0, waveform, samples, status);
}

void prepareDigitalWaveform(iTaskReader* reader, uint32_t channel, iHostWaveform* waveform,
                            tHostWaveformRecord* record, uint32_t samples, tStatus2& status) {
  tDigitalKind::prepare(reader, channel, waveform, record, samples, status);
}

void resizeDigitalWaveform(iTaskReader* reader, uint32_t channel, iHostWaveform* waveform, uint32_t samples,
                           tStatus2& status) {
  tDigitalKind::resize(reader, channel, waveform, samples, status);
}

void readCore1ChanAnalogWaveform(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveform* waveform,
                                 tStatus2& status) {
  readCore1Chan<tAnalogKind>(task, numSampsPerChan, timeout, waveform, status);
}

void readCore1ChanDigitalWaveform(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveform* waveform,
                                  tStatus2& status) {
  readCore1Chan<tDigitalKind>(task, numSampsPerChan, timeout, waveform, status);
}

void readCoreNChanAnalogWaveform(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveformArray* waveforms,
                                 tStatus2& status) {
  readCoreNChan<tAnalogKind>(task, numSampsPerChan, timeout, waveforms, status);
}

void readCoreNChanDigitalWaveform(tTask* task, int32_t numSampsPerChan, double timeout,
                                  iHostWaveformArray* waveforms, tStatus2& status) {
  readCoreNChan<tDigitalKind>(task, numSampsPerChan, timeout, waveforms, status);
}

void giveBackWaveforms(tChannelBlocks& blocks, tStatus2& status) {
  // The first failure is the one reported.
  tStatus2 own;
  for (uint32_t i = 0; i < blocks.count; ++i) {
    if (blocks.taken[i]) raise(blocks.waveforms[i]->releaseRecord(&blocks.records[i]), own, 349);
    blocks.taken[i] = 0;
    if (blocks.waveforms[i]) raise(blocks.waveforms[i]->release(), own, QZ_OWN_LINE);
    blocks.waveforms[i] = nullptr;
  }
  mergeInto(own, status);
}

namespace {

// One waveform's dt and first values, read through a record of its own that
// is handed back at once; nothing when the host gives no record.
void traceWaveform(tTraceDescriptors& results, iHostWaveform* waveform, const char* stem, bool analog) {
  tHostWaveformRecord record{};
  if (!waveform || waveform->acquireRecord(kHostRecordRead, &record) < 0) return;
  // Handed back also when the trace cannot be written.
  struct tRelease {
    iHostWaveform* waveform;
    tHostWaveformRecord* record;
    ~tRelease() { waveform->releaseRecord(record); }
  } release{waveform, &record};
  results.scalar(tTraceName(stem, -1, ".DeltaX"), record.dt, kTraceF64Interval);
  const int64_t count = record.data && record.count > 0 ? record.count : 0;
  results.arrayElements(tTraceName(stem, -1, ".data"), record.data, count, analog ? 8 : 1,
                        analog ? kTraceF64Array : kTraceU8Array);
}

}  // namespace

void traceWaveformArray(tTraceDescriptors& results, iHostWaveformArray* array, bool analog) {
  int32_t count = 0;
  if (!array || !isHostWaveformArray(array) || array->getCount(&count) < 0) return;
  for (int32_t i = 0; i < count && i < 5; ++i) {
    iHostWaveform* waveform = nullptr;
    if (array->getElement(uint32_t(i), &waveform) < 0 || !waveform) continue;
    struct tGiveBack {
      iHostWaveform* waveform;
      ~tGiveBack() { waveform->release(); }
    } giveBack{waveform};
    traceWaveform(results, waveform, tTraceName("waveformArray", i), analog);
  }
}

namespace {

// An export's frame around its core: `traceBound` traces the bound after
// "taskName", `resolve(reader-less task, status)` gives the count the core
// reads (under the lock, before the core).
template <class TraceBound, class Resolve>
int32_t runWaveformFrame(tWaveformReadForm form, const char* tracedName, void* task, double timeout, void* waveform,
                         LStrHandle extendedErrorInfo, TraceBound&& traceBound, Resolve&& resolve) {
  tTask* t = static_cast<tTask*>(task);
  const bool analog = form == tWaveformReadForm::k1ChanAnalog || form == tWaveformReadForm::kNChanAnalog;
  const bool oneChannel = form == tWaveformReadForm::k1ChanAnalog || form == tWaveformReadForm::k1ChanDigital;
  // The object's class is asked before anything is called through it, on
  // every path: the core refuses an object of the other class, or one the
  // host does not know, and the emptying and the trace pass it by.
  void* const given = waveform && (oneChannel ? isHostWaveform(waveform) : isHostWaveformArray(waveform))
                          ? waveform
                          : nullptr;
  auto* single = static_cast<iHostWaveform*>(given);
  auto* array = static_cast<iHostWaveformArray*>(given);
  // When the task's lock cannot be had (a task that is not live), the core
  // does not run and the host's waveforms are emptied instead, before the
  // trace looks at them.
  bool ran = false;
  auto emptyUnlessRan = [&] {
    if (ran || !given) return;
    ran = true;
    if (!oneChannel) {
      array->resizeArray(analog ? kHostWaveformAnalog : kHostWaveformDigital, 0, 0);
    } else if (analog) {
      tAnalogKind::empty(single);
    } else {
      tDigitalKind::empty(single);
    }
  };
  const int32_t code = runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = tracedName, .errorText = extendedErrorInfo, .source = kOxkreadSource}, t,
      [&](tTraceDescriptors& p) {
        traceBound(p);
        p.scalar("timeout", timeout, kTraceF64);
      },
      [&](tStatus2& status) {
        ran = true;
        const int32_t count = resolve(t, status);
        // The cores see the caller's object as given, and refuse it by its class.
        auto* callerSingle = static_cast<iHostWaveform*>(waveform);
        auto* callerArray = static_cast<iHostWaveformArray*>(waveform);
        if (oneChannel && analog) readCore1ChanAnalogWaveform(t, count, timeout, callerSingle, status);
        if (oneChannel && !analog) readCore1ChanDigitalWaveform(t, count, timeout, callerSingle, status);
        if (!oneChannel && analog) readCoreNChanAnalogWaveform(t, count, timeout, callerArray, status);
        if (!oneChannel && !analog) readCoreNChanDigitalWaveform(t, count, timeout, callerArray, status);
      },
      [&](tTraceDescriptors& results) {
        emptyUnlessRan();
        if (oneChannel)
          traceWaveform(results, single, "hWaveform", analog);
        else
          traceWaveformArray(results, array, analog);
      });
  emptyUnlessRan();
  return code;
}

}  // namespace

int32_t runWaveformReadExport(tWaveformReadForm form, const char* tracedName, void* task, int32_t numSampsPerChan,
                              double timeout, void* waveform, LStrHandle extendedErrorInfo) {
  return runWaveformFrame(
      form, tracedName, task, timeout, waveform, extendedErrorInfo,
      [&](tTraceDescriptors& p) { p.scalar("numSamples", numSampsPerChan, kTraceI32); },
      [&](tTask*, tStatus2&) { return numSampsPerChan; });
}

int32_t runDurationWaveformReadExport(tWaveformReadForm form, const char* tracedName, void* task, double duration,
                                      double timeout, void* waveform, uint32_t noChannelLine,
                                      LStrHandle extendedErrorInfo) {
  const bool analog = form == tWaveformReadForm::k1ChanAnalog || form == tWaveformReadForm::kNChanAnalog;
  const uint32_t sampleClass = analog ? tAnalogKind::kSampleClass : tDigitalKind::kSampleClass;
  return runWaveformFrame(
      form, tracedName, task, timeout, waveform, extendedErrorInfo,
      [&](tTraceDescriptors& p) { p.scalar("duration", duration, kTraceF64); },
      [&](tTask* t, tStatus2& status) {
        iTaskReader* reader = status.isFatal() ? nullptr : getTaskReader(t, status);
        if (reader && status.isNotFatal() && reader->getNumberOfChannels(sampleClass, status) == 0 &&
            status.isNotFatal())
          status.setCode(kErrorReadNoChannelOfClass, kComponent, kOxkreadSource, noChannelLine);
        int32_t count = 0;
        durationToSampleCount(t, duration, &count, status);
        return count;
      });
}

}  // namespace nQZOXKAI100
