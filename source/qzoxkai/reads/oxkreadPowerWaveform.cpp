// The power waveform reads: for every power channel a voltage waveform and a
// current waveform with the channel's t0 and dt. The reader delivers
// {voltage, current} pairs, which the reads take into temporary waveforms of
// their own sized to two values per sample (value 2k the voltage of sample
// k, 2k + 1 its current) and then split into the caller's two outputs.
//
// Under the task's lock, in order: the reader, the channels of class 1 and
// the samples per channel (an error so far leaves the outputs as they were);
// the temporary waveform (or array, one per channel), each sized and its
// record taken; the read with the attributes receiver when the mode asks for
// timing; then both outputs sized to the pairs read, which they receive also
// when an error ended the read after some, with each temporary's t0 and dt,
// and in mode 10141 the named attributes the framework delivered. Every host
// object taken is given back on every path: the temporaries' records and
// waveforms, the temporary itself, the blocks and the outputs' records and
// references. A host block or temporary that cannot be had is
// kErrorOutOfMemory with its text.
#include <memory>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>

#include "hostFunctions.h"
#include "hostbinding/hostClasses.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/reads/oxkreadWaveform.h"
#include "source/qzoxkai/reads/tWaveformAttributesCallback.h"
#include "utilities/allocationOutcome.h"
#include "utilities/atScopeEnd.h"

namespace nQZOXKAI100 {

namespace {

using nQZMSRL100::tPowerVoltageAndCurrentF64;
using tAttributeText = nQZMSEL200::tAttributeText;
using nQZPAL100::tVector;

void raise(MgErr result, tStatus2& status, uint32_t line) {
  if (result != 0) status.setCode(result, kComponent, kOxkreadSource, line);
}

void mergeInto(const tStatus2& own, tStatus2& status) {
  if (own.getCode() != 0) status.setCode(own.getCode(), own.getComponent(), own.getFile(), own.getLine());
}

bool timingWanted(int32_t mode) { return mode == kWaveformModeTiming || mode == kWaveformModeTimingAndAttributes; }

// The receiver of a power read: t0 and dt into the temporaries' records,
// and, when kept, every named attribute, so that both outputs of its channel
// receive it once they are there.
class tPowerAttributesCallback final : public tWaveformAttributesCallback {
 public:
  tPowerAttributesCallback(tHostWaveformRecord* records, uint32_t count, bool keepNamed)
      : tWaveformAttributesCallback(records, count), _keep(keepNamed) {}

  void setTextAttribute(uint32_t channel, const tAttributeText& name, const tAttributeText& text,
                        tStatus2& status) override {
    keep(channel, name, 0, status, [&](tNamed& n) { n.text = text ? text : ""; });
  }
  void setF64Attribute(uint32_t channel, const tAttributeText& name, const double& value,
                       tStatus2& status) override {
    keep(channel, name, 1, status, [&](tNamed& n) { n.number = value; });
  }
  void setIntegerAttributeA(uint32_t channel, const tAttributeText& name, int32_t value,
                            tStatus2& status) override {
    keep(channel, name, 2, status, [&](tNamed& n) { n.a = value; });
  }
  void setIntegerAttributeB(uint32_t channel, const tAttributeText& name, uint32_t value,
                            tStatus2& status) override {
    keep(channel, name, 3, status, [&](tNamed& n) { n.b = value; });
  }

  // Hands every attribute kept for the channels to `waveforms` (one per channel).
  void giveNamed(iHostWaveform* const* waveforms, uint32_t count, tStatus2& status) const {
    tWaveformAttributesCallback to(nullptr, 0);
    to.setWaveformElements(waveforms, count);
    for (const tNamed& n : _named) {
      switch (n.kind) {
        case 0: to.setTextAttribute(n.channel, n.name.c_str(), n.text.c_str(), status); break;
        case 1: to.setF64Attribute(n.channel, n.name.c_str(), n.number, status); break;
        case 2: to.setIntegerAttributeA(n.channel, n.name.c_str(), n.a, status); break;
        default: to.setIntegerAttributeB(n.channel, n.name.c_str(), n.b, status); break;
      }
    }
  }

 private:
  struct tNamed {
    uint32_t channel = 0;
    int kind = 0;  // text, f64, A, B
    std::string name, text;
    double number = 0.0;
    int32_t a = 0;
    uint32_t b = 0;
  };

  // The framework's reader calls this in the middle of its read: storage
  // that cannot be had is the status the reader hands back, rather than an
  // exception through the reader's own call.
  template <class Fill>
  void keep(uint32_t channel, const tAttributeText& name, int kind, tStatus2& status, Fill&& fill) {
    if (!_keep || status.isFatal()) return;
    const bool kept = allocationSucceeded([&] {
      tNamed n;
      n.channel = channel;
      n.name = name ? name : "";
      n.kind = kind;
      fill(n);
      _named.push_back(std::move(n));
    });
    if (!kept) QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kOxkreadSource);
  }

  bool _keep;
  std::vector<tNamed> _named;
};


// The lines at which each read hands back its voltage and its current
// output's record.
constexpr uint32_t kNChanReleaseLines[2] = {6338, 6341};
constexpr uint32_t kOneChanReleaseLines[2] = {6750, 6753};

// The pairs of one channel's temporary record split into its two outputs,
// with the temporary's t0 and dt, each output sized to `pairs` values; the
// outputs' records are handed back (those of no values are not) at the
// read's `releaseLines` and their named attributes given. `own` collects
// what fails.
void splitChannel(const tHostWaveformRecord& temporary, uint32_t pairs, iHostWaveform* voltage,
                  iHostWaveform* current, const uint32_t (&releaseLines)[2], tStatus2& own) {
  tHostWaveformRecord records[2]{};
  iHostWaveform* outputs[2] = {voltage, current};
  for (int j = 0; j < 2; ++j) {
    if (!outputs[j]) continue;
    prepareAnalogWaveform(outputs[j], &records[j], pairs, own);
    records[j].t0 = temporary.t0;
    records[j].dt = temporary.dt;
    records[j].typeCode = kHostWaveformAnalog;
  }
  const auto* values = static_cast<const double*>(temporary.data);
  for (int j = 0; j < 2; ++j) {
    auto* out = static_cast<double*>(records[j].data);
    // Only into a record that holds the pairs, from a temporary that holds them.
    if (out && values && records[j].count >= int32_t(pairs) && temporary.count >= int32_t(2 * uint64_t(pairs)))
      for (uint32_t k = 0; k < pairs; ++k) out[k] = values[2 * uint64_t(k) + uint64_t(j)];
  }
  for (int j = 0; j < 2; ++j)
    if (records[j].count != 0) raise(outputs[j]->releaseRecord(&records[j]), own, releaseLines[j]);
}

// What both reads share once the temporaries are sized: the read into
// them, the attributes fetched again after a short read, dt 1.0 without
// timing. The pairs read.
uint64_t readIntoTemporaries(tTask* task, iTaskReader* reader, uint32_t n, double timeout,
                             const tVector<void*>* buffers, void* single, tPowerAttributesCallback& receiver,
                             bool wanted, tHostWaveformRecord* records, uint32_t recordCount, tStatus2& status) {
  uint64_t read = 0;
  if (status.isNotFatal()) {
    tOXKAbortRegistrar abort;
    abort.registerIfMultiSample(task, n, status);
    setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
    nQZMSEL200::iMultiChannelStreamAttributes2* attributes = wanted ? receiver.receiver() : nullptr;
    if (buffers) {
      nQZMSRL100::tArrayPerChannelInputScalingStrategy<tPowerVoltageAndCurrentF64> strategy(
          nQZMSRL100::iScaler::kScaledPowerF64);
      strategy.destination = buffers;
      reader->readWithAttributes(kSampleClassAnalog, n, &strategy, &read, attributes, status);
    } else {
      nQZMSRL100::tInterleavedInputScalingStrategy<tPowerVoltageAndCurrentF64> strategy(
          nQZMSRL100::iScaler::kScaledPowerF64);
      strategy.destination = static_cast<tPowerVoltageAndCurrentF64*>(single);
      strategy.channelCount = 1;
      reader->readWithAttributes(kSampleClassAnalog, n, &strategy, &read, attributes, status);
    }
    if (read > n) read = n;
    if (read != n && read != 0) {
      tStatus2 own;
      reader->refetchAttributes(kSampleClassAnalog, attributes, own);
    }
  }
  if (!wanted)
    for (uint32_t i = 0; i < recordCount; ++i) records[i].dt = 1.0;
  return read;
}

// The count asked for, resolved and capped; the reader, or null with the
// status holding why.
iTaskReader* readerAndCount(tTask* task, int32_t numSampsPerChan, bool channelsToo, uint32_t& channels,
                            uint32_t& n, tStatus2& status) {
  iTaskReader* reader = getTaskReader(task, status);
  channels = 1;
  if (channelsToo) channels = status.isNotFatal() ? reader->getNumberOfChannels(kSampleClassAnalog, status) : 0;
  int64_t samples = numSampsPerChan;
  if (status.isNotFatal()) resolveSamplesPerChannel(task, samples, status);
  n = uint32_t(samples < 0 ? 0 : samples > kMaxReadCount ? kMaxReadCount : samples);
  return reader;
}

void readPowerNChan(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveformArray* voltage,
                    iHostWaveformArray* current, tStatus2& status) {
  if (!voltage || !current) {
    QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkreadSource);
    return;
  }
  uint32_t channels = 0, n = 0;
  iTaskReader* reader = readerAndCount(task, numSampsPerChan, true, channels, n, status);
  if (status.isFatal()) return;  // the outputs stay as the caller passed them
  const int32_t mode = task->waveformAttributeMode();
  // Two values of a temporary waveform per pair, as a host waveform counts them.
  if (2 * uint64_t(n) > uint64_t(kMaxReadCount)) n = uint32_t(kMaxReadCount / 2);

  auto* temporary = static_cast<iHostWaveformArray*>(CreateOXKClassInstance(kHostClassAnalogWaveformArray));
  const size_t count = channels ? channels : 1;
  UPtr recordBlock = DSNewPClr(count * sizeof(tHostWaveformRecord));
  UPtr waveformBlock = DSNewPClr(count * 3 * sizeof(iHostWaveform*));
  auto* records = reinterpret_cast<tHostWaveformRecord*>(recordBlock);
  auto** temporaries = reinterpret_cast<iHostWaveform**>(waveformBlock);
  tVector<void*>& buffers = task->powerWaveformBufferList();
  buffers.clearForNextCall();
  if (!temporary || !recordBlock || !waveformBlock)
    QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kOxkreadSource);

  uint64_t read = 0;
  iHostWaveform** const voltages = waveformBlock ? temporaries + count : nullptr;
  iHostWaveform** const currents = waveformBlock ? temporaries + 2 * count : nullptr;
  // Every temporary and every output element given back, on every path.
  const tAtScopeEnd giveBack([&] {
    tStatus2 own;
    if (waveformBlock)
      for (uint32_t i = 0; i < channels; ++i) {
        for (iHostWaveform* w : {voltages[i], currents[i]})
          if (w) raise(w->release(), own, QZ_OWN_LINE);
        if (!temporaries[i]) continue;
        if (records[i].count != 0) raise(temporaries[i]->releaseRecord(&records[i]), own, 349);
        raise(temporaries[i]->release(), own, QZ_OWN_LINE);
      }
    buffers.clear();
    if (temporary) {
      temporary->resizeArray(kHostWaveformAnalog, 0, 0);
      raise(temporary->release(), own, QZ_OWN_LINE);
    }
    if (recordBlock) DSDisposePtr(recordBlock);
    if (waveformBlock) DSDisposePtr(waveformBlock);
    mergeInto(own, status);
  });
  if (status.isNotFatal()) {
    raise(temporary->resizeArray(kHostWaveformAnalog, channels, int32_t(2 * uint64_t(n))), status, 6171);
    for (uint32_t i = 0; i < channels; ++i) {
      iHostWaveform* w = nullptr;
      if (status.isNotFatal()) raise(temporary->getElement(i, &w), status, 6185);
      temporaries[i] = status.isNotFatal() ? w : nullptr;
      if (temporaries[i]) prepareAnalogWaveform(temporaries[i], &records[i], 2 * n, status);
      // Every record must hold the pairs the read writes into it.
      if (status.isNotFatal() && n && (!records[i].data || records[i].count < int32_t(2 * uint64_t(n))))
        QZ_SET_STATUS_FROM(status, kErrorBufferTooSmall, kOxkreadSource);
      if (!buffers.push_back(records[i].data)) status.setCode(kErrorOutOfMemory, kComponent, kOxkreadSource, 0);
    }
  }
  tPowerAttributesCallback receiver(records, recordBlock ? channels : 0, mode == kWaveformModeTimingAndAttributes);
  if (mode == kWaveformModeTimingAndAttributes && waveformBlock) receiver.setWaveformElements(temporaries, channels);
  if (recordBlock && waveformBlock && temporary)
    read = readIntoTemporaries(task, reader, n, timeout, &buffers, nullptr, receiver, timingWanted(mode), records,
                               channels, status);

  // The outputs receive what was read, also after an error that ended the
  // read; after one that left nothing read they stay as they were.
  if (temporary && recordBlock && waveformBlock && (status.isNotFatal() || read > 0)) {
    tStatus2 own;
    raise(voltage->resizeArray(kHostWaveformAnalog, channels, int32_t(read)), own, 6294);
    raise(current->resizeArray(kHostWaveformAnalog, channels, int32_t(read)), own, 6295);
    for (uint32_t i = 0; i < channels && own.isNotFatal(); ++i) {
      raise(voltage->getElement(i, &voltages[i]), own, 6312);
      raise(current->getElement(i, &currents[i]), own, 6313);
    }
    for (uint32_t i = 0; i < channels; ++i)
      if (own.isNotFatal())
        splitChannel(records[i], uint32_t(read), voltages[i], currents[i], kNChanReleaseLines, own);
    if (own.isNotFatal()) {
      receiver.giveNamed(voltages, channels, own);
      receiver.giveNamed(currents, channels, own);
    }
    mergeInto(own, status);
  }
}

void readPower1Chan(tTask* task, int32_t numSampsPerChan, double timeout, iHostWaveform* voltage,
                    iHostWaveform* current, tStatus2& status) {
  if (!voltage || !current) {
    QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkreadSource);
    return;
  }
  uint32_t channels = 1, n = 0;
  iTaskReader* reader = readerAndCount(task, numSampsPerChan, false, channels, n, status);
  if (status.isFatal()) return;
  const int32_t mode = task->waveformAttributeMode();
  if (2 * uint64_t(n) > uint64_t(kMaxReadCount)) n = uint32_t(kMaxReadCount / 2);

  auto* temporary = static_cast<iHostWaveform*>(CreateOXKClassInstance(kHostClassAnalogWaveform));
  if (!temporary) QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kOxkreadSource);
  tHostWaveformRecord record{};
  const tAtScopeEnd giveBack([&] {
    tStatus2 own;
    if (temporary) {
      if (record.count != 0) raise(temporary->releaseRecord(&record), own, 349);
      raise(temporary->release(), own, QZ_OWN_LINE);
    }
    mergeInto(own, status);
  });
  if (temporary) prepareAnalogWaveform(temporary, &record, 2 * n, status);
  if (status.isNotFatal() && n && (!record.data || record.count < int32_t(2 * uint64_t(n))))
    QZ_SET_STATUS_FROM(status, kErrorBufferTooSmall, kOxkreadSource);
  tPowerAttributesCallback receiver(&record, 1, mode == kWaveformModeTimingAndAttributes);
  iHostWaveform* temporaries[1] = {temporary};
  if (mode == kWaveformModeTimingAndAttributes) receiver.setWaveformElements(temporaries, 1);
  uint64_t read = 0;
  if (temporary)
    read = readIntoTemporaries(task, reader, n, timeout, nullptr, record.data, receiver, timingWanted(mode), &record,
                               1, status);
  if (temporary && (status.isNotFatal() || read > 0)) {
    tStatus2 own;
    splitChannel(record, uint32_t(read), voltage, current, kOneChanReleaseLines, own);
    iHostWaveform* outputs[2] = {voltage, current};
    if (own.isNotFatal()) {
      receiver.giveNamed(&outputs[0], 1, own);
      receiver.giveNamed(&outputs[1], 1, own);
    }
    mergeInto(own, status);
  }
}

// One waveform's dt and first values through a record of its own, handed
// back at once.
void traceWaveform(tTraceDescriptors& results, iHostWaveform* waveform, const char* stem, int32_t index) {
  tHostWaveformRecord record{};
  if (!waveform || waveform->acquireRecord(kHostRecordRead, &record) < 0) return;
  results.scalar(tTraceName(stem, index, ".DeltaX"), record.dt, kTraceF64Interval);
  const int64_t count = record.data && record.count > 0 ? record.count : 0;
  results.arrayElements(tTraceName(stem, index, ".data"), record.data, count, 8, kTraceF64Array);
  waveform->releaseRecord(&record);
}

// The first five waveforms of an array, each reference the trace takes given back.
void traceWaveformArray(tTraceDescriptors& results, iHostWaveformArray* array, const char* stem) {
  int32_t count = 0;
  if (!array || array->getCount(&count) < 0) return;
  for (int32_t i = 0; i < count && i < 5; ++i) {
    iHostWaveform* waveform = nullptr;
    if (array->getElement(uint32_t(i), &waveform) < 0 || !waveform) continue;
    traceWaveform(results, waveform, stem, i);
    waveform->release();
  }
}

int32_t runPowerWaveformRead(bool array, const char* tracedName, VyrTaskHandle task, int32_t numSampsPerChan,
                             double timeout, void* voltageIn, void* currentIn, LStrHandle extendedErrorInfo) {
  tTask* t = static_cast<tTask*>(task);
  // Nothing is called through an object of the other class, or one the host
  // does not know: the read refuses it, the trace and the emptying pass it by.
  auto ofClass = [array](void* o) { return o && (array ? isHostWaveformArray(o) : isHostWaveform(o)); };
  void* voltage = ofClass(voltageIn) ? voltageIn : nullptr;
  void* current = ofClass(currentIn) ? currentIn : nullptr;
  const bool refused = (voltageIn && !voltage) || (currentIn && !current);
  // When the task's lock cannot be had, both outputs are emptied instead.
  bool ran = false;
  auto emptyUnlessRan = [&] {
    if (ran) return;
    ran = true;
    for (void* output : {voltage, current}) {
      if (!output) continue;
      if (array)
        static_cast<iHostWaveformArray*>(output)->resizeArray(kHostWaveformAnalog, 0, 0);
      else
        static_cast<iHostWaveform*>(output)->resizeY(0);
    }
  };
  const int32_t code = runFrame<kTaskExportHandleByValueCallersTextForm>(
      {.tracedName = tracedName, .errorText = extendedErrorInfo, .source = kOxkreadSource,
       .errorTextName = "extendedErrorInfo"},
      t,
      [&](tTraceDescriptors& p) {
        p.scalar("numSamples", numSampsPerChan, kTraceI32);
        p.scalar("timeout", timeout, kTraceF64);
      },
      [&](tStatus2& status) {
        ran = true;
        if (refused) {
          QZ_SET_STATUS_FROM(status, kErrorWrongClass, kOxkreadSource);
          return;
        }
        if (array)
          readPowerNChan(t, numSampsPerChan, timeout, static_cast<iHostWaveformArray*>(voltage),
                         static_cast<iHostWaveformArray*>(current), status);
        else
          readPower1Chan(t, numSampsPerChan, timeout, static_cast<iHostWaveform*>(voltage),
                         static_cast<iHostWaveform*>(current), status);
      },
      [&](tTraceDescriptors& results) {
        emptyUnlessRan();
        if (array) {
          traceWaveformArray(results, static_cast<iHostWaveformArray*>(voltage), "voltageWaveformArray");
          traceWaveformArray(results, static_cast<iHostWaveformArray*>(current), "currentWaveformArray");
        } else {
          traceWaveform(results, static_cast<iHostWaveform*>(voltage), "voltageWaveform", -1);
          traceWaveform(results, static_cast<iHostWaveform*>(current), "currentWaveform", -1);
        }
      });
  emptyUnlessRan();
  return code;
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrPowerReadNChanNSamp1DWfm(VyrTaskHandle task, int32_t numSampsPerChan, double timeout,
                                                void* voltage, void* current, LStrHandle extendedErrorInfo) {
  return runPowerWaveformRead(true, "VyrPowerReadNChanNSamp1DWfm", task, numSampsPerChan, timeout, voltage, current,
                              extendedErrorInfo);
}

QZOXKAI_API int32_t VyrPowerRead1ChanNSampWfm(VyrTaskHandle task, int32_t numSampsPerChan, double timeout,
                                              void* voltage, void* current, LStrHandle extendedErrorInfo) {
  return runPowerWaveformRead(false, "VyrPowerRead1ChanNSampWfm", task, numSampsPerChan, timeout, voltage, current,
                              extendedErrorInfo);
}
