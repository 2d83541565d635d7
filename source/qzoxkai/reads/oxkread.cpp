// The read frame's operations, the array cores and the scalar read. The
// exports that differ only in their element, layout and format are
// generated from codegen/readExports.tsv.
#include "source/qzoxkai/reads/oxkread.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/taskSettings.h>
#include <qzvyx/timingAttributes.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "source/qzoxkai/text/oxkstatusDescription.h"

namespace nQZOXKAI100 {

using nQZMSRL100::tCounterDutyCycleAndFrequencyF64;
using nQZMSRL100::tCounterHighAndLowTicks;
using nQZMSRL100::tCounterHighAndLowTimesF64;
using nQZMSRL100::tInterleavedInputScalingStrategy;
using nQZMSRL100::tNoninterleavedInputScalingStrategy;

iTaskReader* getTaskReader(tTask* task, tStatus2& status) {
  iTaskReader* reader = task ? task->getReader() : nullptr;
  if (!reader) status.setCode(kErrorNoReaderOrWriter, kComponent, kTaskSource, 33);
  return reader;
}

void resolveSamplesPerChannel(tTask* task, int64_t& samples, tStatus2& status) {
  if (status.isFatal()) return;
  if (samples == -1) {
    samples = int64_t(nQZMSAI100::MAPICalculateNumberOfSamplesToRead(task, status));
    return;
  }
  if (samples >= 0) return;
  // The refused count goes into the description as report item 48.
  tStatus2 local;
  auto* description = new (std::nothrow) nQZMDBG100::tStatus2Description(local);
  if (!description) {
    QZ_SET_STATUS_FROM(local, kErrorOutOfMemory, kOxkreadSource);
  } else {
    const int64_t refused = samples;
    nQZMDBG100::tIntrinsicTypeReportable<int64_t> count(refused, local);
    description->addReportItem(nQZMDBG100::kReportKeyRequestedCount, count, local);
  }
  if (local.isNotFatal()) {
    status.setCode(kErrorSampleCountBelowAll, kComponent, kReadSource, 160, description);
    return;
  }
  delete description;
  status = local;
}

void setTimeoutAttributeIfChanged(double timeout, tTask* task, iAttribute* attribute, uint32_t identifier,
                                  const char* source, uint32_t line, double& cachedTimeout, tStatus2& status) {
  if (status.isFatal()) return;
  if (!attribute) {
    setStatusWithPropertyID(identifier, kErrorAttributeNotSupported, source, line, status);
    return;
  }
  tF64Attribute* typed = castToAttributeF64(attribute, status);
  if (!typed) return;
  // An attribute that commits at once is committed (and rolled back when the
  // commit fails); either way a change that counts marks the task's
  // attributes for a new verification.
  const uint32_t changed = typed->committalStrategy ? setAttributeF64Committed(*typed, 1, timeout, status)
                                                    : setAttributeValueF64(*typed, 1, timeout, status);
  if (changed && status.isNotFatal()) nQZMSAI100::setAttributeStateNotVerified(*task, status);
  if (status.isNotFatal()) cachedTimeout = timeout;
}

void setReadTimeoutIfChanged(double timeout, tTask* task, iTaskReader& reader, double& cachedTimeout,
                             tStatus2& status) {
  if (status.isFatal() || timeout == cachedTimeout) return;
  iAttribute* attribute = reader.getAttribute(nQZMSAI100::kAttributeReadTimeout, status);
  setTimeoutAttributeIfChanged(timeout, task, attribute, nQZMSAI100::kAttributeReadTimeout, kReadSource, 51,
                               cachedTimeout, status);
}

namespace {

// The tolerance of the duration's special values and of the conversion.
constexpr double kDurationTolerance = 1e-7;

bool nearlyEqual(double a, double b) {
  const double difference = std::fabs(a - b);
  return difference <= kDurationTolerance || difference <= kDurationTolerance * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

void durationToSampleCount(tTask* task, double seconds, int32_t* count, tStatus2& status) {
  if (status.isFatal()) return;
  // Infinities are told apart first: the relative tolerance would take
  // either for 0 and read nothing.
  if (std::isinf(seconds)) {
    if (seconds > 0)
      status.setCode(kErrorDurationTooManySamples, kComponent, kReadSource, 124);
    else
      status.setCode(kErrorDurationNegative, kComponent, kReadSource, 95);
    return;
  }
  if (nearlyEqual(seconds, 0.0)) {
    *count = 0;
    return;
  }
  if (nearlyEqual(seconds, -1.0)) {
    *count = -1;
    return;
  }
  if (seconds < 0) {
    status.setCode(kErrorDurationNegative, kComponent, kReadSource, 95);
    return;
  }
  const nQZMSAI100::tDeviceNameList& devices = nQZMSAI100::emptyDeviceListW();
  int32_t timingType = 0;
  getTimingAttributeI32(*task, devices, nQZMSAI100::kAttributeSampleTimingType, timingType, status);
  if (status.isFatal()) return;
  if (timingType != nQZVYXA100::kTimingSampleClock) {
    status.setCode(kErrorDurationNeedsSampleClock, kComponent, kReadSource, 107);
    return;
  }
  double rate = 0.0;
  getTimingAttributeF64(*task, devices, nQZMSAI100::kAttributeSampleClockRate, rate, status);
  if (status.isFatal()) return;
  const double product = rate * seconds;
  const double samples = std::floor(product + kDurationTolerance);
  // A NaN (of the duration or the rate) is no count: the lowest one, which
  // the count resolution refuses.
  if (std::isnan(samples)) {
    *count = INT32_MIN;
    return;
  }
  if (samples > double(kMaxReadCount)) {
    status.setCode(kErrorDurationTooManySamples, kComponent, kReadSource, 124);
    return;
  }
  *count = samples > 0 ? int32_t(samples) : 0;
  if (*count == 0) status.setCode(kErrorDurationNoWholeSample, kComponent, kReadSource, 131);
}

void resizeHostArray(int32_t hostType, int32_t rank, UHandle array, uint64_t elements, uint32_t line,
                     tStatus2& status) {
  if (status.isFatal()) return;
  if (!array) {
    status.setCode(kErrorNullHandle, kComponent, kOxkreadSource, line);
    return;
  }
  UHandle handle = array;
  if (elements > uint64_t(kMaxReadCount) || NumericArrayResize(hostType, rank, &handle, size_t(elements)) != 0)
    status.setCode(kErrorOutOfMemory, kComponent, kOxkreadSource, line);
}

namespace detail {

// The elements of the shape's output: channels x samples, samples, channels,
// lines, or channels x lines; formed in 64 bits.
uint64_t outputElements(tReadShape shape, uint32_t channels, uint64_t samples, uint32_t lines) {
  switch (shape) {
    case tReadShape::kNChanNSamp: return uint64_t(channels) * samples;
    case tReadShape::kOneChanNSamp: return samples;
    case tReadShape::kNChan1Samp: return channels;
    case tReadShape::kOneChanNLine: return lines;
    case tReadShape::kNChanNLine: return uint64_t(channels) * lines;
    case tReadShape::kScalar: return 1;
  }
  return 0;
}

template <class T>
void readArrayLocked(const tArrayReadForm& form, uint32_t sampleClass, tTask* task, int32_t numSampsPerChan,
                     double timeout, UHandle data, tStatus2& status) {
  iTaskReader* reader = getTaskReader(task, status);
  const tReadShape shape = form.shape;
  const bool oneChannel = shape == tReadShape::kOneChanNSamp || shape == tReadShape::kOneChanNLine;
  // Every shape but one channel's samples asks for the channels of the class
  // (one channel's lines too: it has lines only when there is a channel).
  uint32_t channels = 0;
  if (shape != tReadShape::kOneChanNSamp && status.isNotFatal())
    channels = reader->getNumberOfChannels(sampleClass, status);
  uint32_t lines = 0;
  if (shape == tReadShape::kOneChanNLine && channels && status.isNotFatal())
    lines = reader->getScaledDataWidth(sampleClass, 0, form.format, status);
  if (shape == tReadShape::kNChanNLine && status.isNotFatal())
    lines = reader->getMaxScaledDataWidth(sampleClass, form.format, status);
  int64_t samples = 1;
  if (form.counted()) {
    samples = numSampsPerChan;
    if (status.isNotFatal()) resolveSamplesPerChannel(task, samples, status);
    samples = std::min(samples, kMaxReadCount);
  }
  uint64_t delivered = 0;
  const uint64_t elements = outputElements(shape, channels, uint64_t(samples), lines);
  if (status.isNotFatal()) {
    // A pair is sized as its values: the host's arrays of clusters count the
    // field's type.
    resizeHostArray(form.hostType, form.rank(), data, elements * kFieldsPerElement<T>, form.resizeLine, status);
    // A refused resize leaves the handle as the caller passed it: its block
    // may be too small for the dimension sizes, or not the host's at all.
    if (status.isFatal()) return;
    T* destination = hostArrayElements<T>(data, form.rank());
    // A channel narrower than the widest leaves the rest of its row false.
    if (shape == tReadShape::kNChanNLine) std::memset(destination, 0, size_t(elements) * sizeof(T));
    {
      tOXKAbortRegistrar registrar;
      if (form.counted()) registrar.registerIfMultiSample(task, uint32_t(samples), status);
      setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
      // Both layouts coincide for one sample or one channel; the pairs are
      // laid out interleaved only (their reads are of one channel).
      const bool rows = kFieldsPerElement<T> == 1 &&
                        ((shape == tReadShape::kNChanNSamp && samples != 1 && channels != 1) ||
                         (shape == tReadShape::kNChanNLine && channels != 1));
      if (rows) {
        if constexpr (kFieldsPerElement<T> == 1) {
          tNoninterleavedInputScalingStrategy<T> strategy(form.format);
          strategy.destination = destination;
          reader->read(sampleClass, uint64_t(samples), &strategy, &delivered, nullptr, status);
        }
      } else {
        tInterleavedInputScalingStrategy<T> strategy(form.format);
        strategy.destination = destination;
        // What the caller's data hold, for the reader to refuse what does not fit.
        if (oneChannel) strategy.channelCount = 1;
        if (shape == tReadShape::kNChan1Samp && form.lines()) strategy.lineCount = 1;
        reader->read(sampleClass, uint64_t(samples), &strategy, &delivered, nullptr, status);
      }
    }
    if constexpr (std::is_same_v<T, uint8_t>)
      if (form.lines() && status.isNotFatal()) lineStatesToBooleans(destination, elements);
  }
  // The delivered count, which the reader keeps within the request.
  if (form.counted() && delivered > 0xFFFFFFFFu && status.isNotFatal())
    setBareStatusCode(status, kErrorValueBeyond32Bits);
  const int32_t count = int32_t(uint32_t(delivered));
  switch (shape) {
    case tReadShape::kNChanNSamp:
      setHostArrayDimensions(data, 2, delivered ? int32_t(channels) : 0, delivered ? count : 0);
      break;
    case tReadShape::kOneChanNSamp: setHostArrayDimensions(data, 1, count); break;
    case tReadShape::kNChan1Samp: setHostArrayDimensions(data, 1, delivered ? int32_t(channels) : 0); break;
    case tReadShape::kOneChanNLine: setHostArrayDimensions(data, 1, delivered ? int32_t(lines) : 0); break;
    case tReadShape::kNChanNLine:
      setHostArrayDimensions(data, 2, delivered ? int32_t(channels) : 0, delivered ? int32_t(lines) : 0);
      break;
    case tReadShape::kScalar: break;
  }
}

template void readArrayLocked<int16_t>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double, UHandle, tStatus2&);
template void readArrayLocked<int32_t>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double, UHandle, tStatus2&);
template void readArrayLocked<uint32_t>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double, UHandle, tStatus2&);
template void readArrayLocked<double>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double, UHandle, tStatus2&);
template void readArrayLocked<uint8_t>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double, UHandle, tStatus2&);
template void readArrayLocked<uint16_t>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double, UHandle, tStatus2&);
template void readArrayLocked<tCounterDutyCycleAndFrequencyF64>(const tArrayReadForm&, uint32_t, tTask*, int32_t,
                                                                double, UHandle, tStatus2&);
template void readArrayLocked<tCounterHighAndLowTimesF64>(const tArrayReadForm&, uint32_t, tTask*, int32_t, double,
                                                          UHandle, tStatus2&);
template void readArrayLocked<tCounterHighAndLowTicks<uint32_t>>(const tArrayReadForm&, uint32_t, tTask*, int32_t,
                                                                 double, UHandle, tStatus2&);

void traceReadParams(tTraceDescriptors& params, const tArrayReadForm& form, int32_t numSampsPerChan, double timeout,
                     const int32_t* incomingStatus) {
  if (form.counted() && form.tracesCount) params.scalar("numSamples", numSampsPerChan, kTraceI32);
  params.scalar("timeout", timeout, kTraceF64);
  if (incomingStatus && form.tracesIncoming) params.scalar("incomingStatus", *incomingStatus, kTraceI32);
}

void traceArrayResult(tTraceDescriptors& results, const tArrayReadForm& form, UHandle data, int32_t width,
                      int32_t fields) {
  results.numericArray("data", data, form.rank(), width, form.traceType, fields);
}

void takeCoreCode(int32_t code, tStatus2& status) {
  if (code != 0) status.setCode(code, nullptr, nullptr, 0);
}

}  // namespace detail

namespace {

constexpr tArrayReadForm kCore2DU32{nullptr, tReadShape::kNChanNSamp, kHostTypeI32, tScaledDataFormat(7), 401,
                                    kTraceU32Array};
constexpr tArrayReadForm kCore2DF64{nullptr, tReadShape::kNChanNSamp, kHostTypeF64, tScaledDataFormat(2), 1178,
                                    kTraceF64Array};
constexpr tArrayReadForm kCoreNChan1SampF64{nullptr, tReadShape::kNChan1Samp, kHostTypeF64, tScaledDataFormat(2),
                                            1095, kTraceF64Array};

}  // namespace

int32_t readCore2DU32(tTask* task, int32_t numSampsPerChan, double timeout, uint32_t sampleClass, UHandle data,
                      LStrHandle extendedErrorInfo) {
  return detail::readArrayCore<uint32_t>(kCore2DU32, sampleClass, task, numSampsPerChan, timeout, data,
                                         extendedErrorInfo);
}

int32_t readCore2DF64(tTask* task, int32_t numSampsPerChan, double timeout, uint32_t sampleClass, UHandle data,
                      LStrHandle extendedErrorInfo) {
  return detail::readArrayCore<double>(kCore2DF64, sampleClass, task, numSampsPerChan, timeout, data,
                                       extendedErrorInfo);
}

int32_t readCoreNChan1SampF64(tTask* task, double timeout, uint32_t sampleClass, UHandle data,
                              LStrHandle extendedErrorInfo) {
  return detail::readArrayCore<double>(kCoreNChan1SampF64, sampleClass, task, 1, timeout, data, extendedErrorInfo);
}

namespace {

// The one-sample read of the scalar forms, under the lock: into
// `destination` through an interleaved strategy of one channel, once the
// task has a reader and the caller's outputs are all given (in a line
// format, of one line). Whether the read ran (it may have failed), and the
// samples it delivered.
template <class T>
bool readOneSampleLocked(const tArrayReadForm& form, tTask* task, double timeout, T* destination,
                         bool outputsGiven, tStatus2& status, uint64_t* deliveredOut = nullptr) {
  iTaskReader* reader = getTaskReader(task, status);
  if (status.isNotFatal() && !outputsGiven) QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkreadSource);
  if (status.isFatal()) return false;
  setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
  tInterleavedInputScalingStrategy<T> strategy(form.format);
  strategy.destination = destination;
  strategy.channelCount = 1;
  if (form.lines()) strategy.lineCount = 1;
  uint64_t delivered = 0;
  reader->read(form.sampleClass, 1, &strategy, &delivered, nullptr, status);
  if (deliveredOut) *deliveredOut = delivered;
  return true;
}

// The scalar forms on the read export's frame: `body` under the lock, the
// returns traced with the error text made for the trace.
template <class Body, class Results>
int32_t runOneSampleFrame(const tArrayReadForm& form, tTask* task, double timeout, LStrHandle extendedErrorInfo,
                          Body&& body, Results&& results) {
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkreadSource}, task,
      [&](tTraceDescriptors& p) { detail::traceReadParams(p, form, 0, timeout, nullptr); }, body, results);
}

}  // namespace

template <class T>
int32_t runScalarReadExport(const tArrayReadForm& form, tTask* task, double timeout, T* value,
                            LStrHandle extendedErrorInfo) {
  return runOneSampleFrame(
      form, task, timeout, extendedErrorInfo,
      // The reader would write through the caller's address: a null one is refused.
      [&](tStatus2& status) {
        uint64_t delivered = 0;
        readOneSampleLocked(form, task, timeout, value, value != nullptr, status, &delivered);
        // Only a delivered state is the caller's Boolean; after a failure
        // the caller's byte stays as it was.
        if constexpr (std::is_same_v<T, uint8_t>)
          if (form.lines() && delivered) *value = lineStateToBoolean(*value);
      },
      [&](tTraceDescriptors& r) {
        if (value) r.scalar("*data", *value, form.traceType);
      });
}

template int32_t runScalarReadExport<double>(const tArrayReadForm&, tTask*, double, double*, LStrHandle);
template int32_t runScalarReadExport<uint32_t>(const tArrayReadForm&, tTask*, double, uint32_t*, LStrHandle);
template int32_t runScalarReadExport<uint8_t>(const tArrayReadForm&, tTask*, double, uint8_t*, LStrHandle);
template int32_t runScalarReadExport<uint16_t>(const tArrayReadForm&, tTask*, double, uint16_t*, LStrHandle);

template <class Pair, class Field>
int32_t runPulseScalarReadExport(const tArrayReadForm& form, tTask* task, double timeout,
                                 const tPulseOutput<Pair, Field>& first, const tPulseOutput<Pair, Field>& second,
                                 LStrHandle extendedErrorInfo) {
  const bool both = first.address && second.address;
  return runOneSampleFrame(
      form, task, timeout, extendedErrorInfo,
      [&](tStatus2& status) {
        // A sample read for one output would be lost for the other: one null
        // output is refused and neither written.
        Pair sample{};
        if (!readOneSampleLocked(form, task, timeout, &sample, both, status)) return;
        *first.address = sample.*first.field;
        *second.address = sample.*second.field;
      },
      [&](tTraceDescriptors& r) {
        if (!both) return;
        r.scalar(first.tracedName, *first.address, form.traceType);
        r.scalar(second.tracedName, *second.address, form.traceType);
      });
}

template int32_t runPulseScalarReadExport(const tArrayReadForm&, tTask*, double,
                                          const tPulseOutput<tCounterDutyCycleAndFrequencyF64, double>&,
                                          const tPulseOutput<tCounterDutyCycleAndFrequencyF64, double>&, LStrHandle);
template int32_t runPulseScalarReadExport(const tArrayReadForm&, tTask*, double,
                                          const tPulseOutput<tCounterHighAndLowTimesF64, double>&,
                                          const tPulseOutput<tCounterHighAndLowTimesF64, double>&, LStrHandle);
template int32_t runPulseScalarReadExport(const tArrayReadForm&, tTask*, double,
                                          const tPulseOutput<tCounterHighAndLowTicks<uint32_t>, uint32_t>&,
                                          const tPulseOutput<tCounterHighAndLowTicks<uint32_t>, uint32_t>&,
                                          LStrHandle);

}  // namespace nQZOXKAI100
