// The waveform writes (oxkwriteWaveform.h).
#include "source/qzoxkai/writes/oxkwriteWaveform.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <oxkrt/hostWaveform.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/taskSettings.h>
#include <qzvyx/timingAttributes.h>
#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostClasses.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/reads/oxkreadWaveform.h"
#include "source/qzoxkai/tasks/taskStops.h"
#include "source/qzoxkai/text/oxkstatusDescription.h"
#include "source/qzoxkai/writes/oxkwrite.h"
#include "source/qzoxkai/writes/tOutputScalingStrategy.h"

namespace nQZOXKAI100 {

namespace {

using nQZMSAI100::iTaskWriter;
using nQZMSAI100::tTask;

constexpr const char* kOxkwriteSource = nStatusSource::kOxkwrite;
// The waveform-timing flag: whether the waveforms' dt must agree and set the task's timing.
constexpr uint32_t kAttributeWaveformTiming = 0x30FC;

// What an export of each kind expects and where its errors are raised.
struct tWaveformKind {
  uint32_t typeCode;
  int32_t mismatch;
  nStatusLine::tPlace mismatchAt, countAt, blockAt, oneSampleAt;
  uint32_t sampleClass;
  nQZMSRL100::tScaledDataFormat format;
};
constexpr tWaveformKind kAnalog{kHostWaveformAnalog,
                                kErrorNotAnalogWaveform,
                                nStatusLine::kWaveformWriteAnalogType,
                                nStatusLine::kWaveformWriteAnalogCount,
                                nStatusLine::kWaveformWriteAnalogBlocks,
                                nStatusLine::kWaveformWriteAnalogOneSample,
                                1,
                                nQZMSRL100::tScaledDataFormat(2)};
constexpr tWaveformKind kDigital{kHostWaveformDigital,
                                 kErrorNotDigitalWaveform,
                                 nStatusLine::kWaveformWriteDigitalType,
                                 nStatusLine::kWaveformWriteDigitalCount,
                                 nStatusLine::kWaveformWriteDigitalBlocks,
                                 nStatusLine::kWaveformWriteDigitalOneSample,
                                 2,
                                 nQZMSRL100::tScaledDataFormat(18)};

void raise(MgErr result, tStatus2& status, const nStatusLine::tPlace& place) {
  if (result != 0) QZ_RAISE_AT(status, result, place);
}

// Waveform i and its record into the blocks; a null waveform from a
// successful getElement is refused, since it has no record to take.
void fetchWaveformRecord(iHostWaveformArray& array, uint32_t i, tChannelBlocks& blocks, tStatus2& status) {
  if (status.isFatal()) return;
  iHostWaveform* waveform = nullptr;
  const MgErr got = array.getElement(i, &waveform);
  raise(got, status, nStatusLine::kWaveformWriteElement);
  if (got < 0) return;
  blocks.waveforms[i] = waveform;
  if (!waveform) {
    QZ_RAISE_AT(status, kErrorNullOutput, nStatusLine::kWaveformWriteElement);
    return;
  }
  const MgErr record = waveform->acquireRecord(kHostRecordRead, &blocks.records[i]);
  raise(record, status, nStatusLine::kWaveformWriteRecord);
  if (record >= 0) blocks.taken[i] = 1;
}

// Whether two waveforms' dt agree: within 1e-7 absolute or relative (a NaN never).
bool intervalsAgree(double expected, double dt) {
  const double d = std::fabs(dt - expected);
  return d <= 1e-7 || d <= 1e-7 * std::max(std::fabs(expected), std::fabs(dt));
}

void checkWaveformRecord(const tHostWaveformRecord& record, const tWaveformKind& kind, int32_t samples, double dt,
                         bool checkDt, tStatus2& status) {
  if (status.isFatal()) return;
  if (record.typeCode != kind.typeCode)
    QZ_RAISE_AT(status, kind.mismatch, kind.mismatchAt);
  else if (record.count != samples)
    QZ_RAISE_AT(status, kErrorSampleCountMismatch, nStatusLine::kWaveformWriteSampleCount);
  else if (checkDt && !intervalsAgree(dt, record.dt))
    QZ_RAISE_AT(status, kErrorWaveformIntervalsDiffer, nStatusLine::kWaveformWriteInterval);
}

// The unpacked waveforms: their count, samples per channel and dt.
struct tUnpacked {
  uint32_t count = 0;
  int32_t samples = 0;
  double dt = 0.0;
};

// Takes every waveform and its record into `blocks` (made here for the
// array's count), checks them and lists their data (and digital widths).
void unpackWaveforms(const tWaveformKind& kind, iHostWaveformArray* array, nQZPAL100::tVector<void*>& buffers,
                     nQZPAL100::tVector<uint32_t>* widths, std::optional<tChannelBlocks>& blocks, tUnpacked& out,
                     bool checkDt, tStatus2& status) {
  // Kept by the task from call to call: a failure of an earlier call's is not this one's.
  buffers.clearForNextCall();
  if (widths) widths->clearForNextCall();
  if (status.isFatal()) return;
  if (!array) {
    QZ_RAISE_AT(status, kErrorNullOutput, kind.countAt);
    return;
  }
  // Anything but an array of waveforms is never called as one.
  if (!isHostWaveformArray(array)) {
    QZ_RAISE_AT(status, kErrorWrongClass, kind.countAt);
    return;
  }
  int32_t count = 0;
  const MgErr counted = array->getCount(&count);
  raise(counted, status, kind.countAt);
  if (counted < 0 || count < 0) count = 0;
  blocks.emplace(uint32_t(count));
  if (!blocks->obtained()) {
    blocks.reset();
    QZ_RAISE_AT(status, kErrorOutOfMemory, kind.blockAt);
    return;
  }
  out.count = uint32_t(count);
  if (status.isFatal()) return;
  for (uint32_t i = 0; i < out.count && status.isNotFatal(); ++i) {
    fetchWaveformRecord(*array, i, *blocks, status);
    if (status.isFatal()) break;
    const tHostWaveformRecord& record = blocks->records[i];
    if (i == 0) {
      checkWaveformRecord(record, kind, record.count, record.dt, false, status);
      out.samples = record.count < 0 ? 0 : record.count;
      out.dt = record.dt;
    } else {
      checkWaveformRecord(record, kind, out.samples, out.dt, checkDt, status);
    }
    if (status.isNotFatal()) {
      buffers.push_back(record.data);
      if (widths) widths->push_back(record.sampleWidth);
    }
  }
  if (status.isNotFatal() && (buffers.allocationFailed() || (widths && widths->allocationFailed())))
    setBareStatusCode(status, kErrorOutOfMemory);
}

// One timing attribute of the clock master in state 2. Whether the waveforms'
// timing goes on: not after an error, nor when the user set this attribute
// (state 1), since a rate the user chose keeps its samples per channel too.
// The places of one timing attribute's failures: its list not made, no
// entry, several entries.
struct tTimingPlaces {
  nStatusLine::tPlace list, absent, several;
};
constexpr tTimingPlaces kRatePlaces{nStatusLine::kWaveformTimingRateList, nStatusLine::kWaveformTimingRateMissing,
                                    nStatusLine::kWaveformTimingRateSeveral};
constexpr tTimingPlaces kSamplesPlaces{nStatusLine::kWaveformTimingSamplesList,
                                       nStatusLine::kWaveformTimingSamplesMissing,
                                       nStatusLine::kWaveformTimingSamplesSeveral};

template <class Attribute, class T, class Cast>
bool applyTimingValue(tTask& task, uint32_t identifier, const T& value, const tTimingPlaces& places, Cast cast,
                      tStatus2& status) {
  if (status.isFatal()) return false;
  // The list is made first, so that one that cannot be made fails at its place.
  nQZMSAI100::tAttributePtrList attributes;
  if (!madeAttributeList(attributes, &places.list, status)) return false;
  nQZMSAI100::getClockMasterTimingAttributePtrList(task, nQZMSAI100::emptyDeviceListW(), identifier, attributes,
                                                   status);
  if (attributes.allocationFailed() && status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, places.list);
  if (status.isFatal()) return false;
  if (attributes.size() != 1) {
    if (attributes.size() == 0)
      QZ_RAISE_AT(status, kErrorAttributeNotSupported, places.absent);
    else
      QZ_RAISE_AT(status, kErrorDevicesDisagree, places.several);
    return false;
  }
  Attribute* typed = cast(attributes[0], status);
  if (!typed || typed->state == nQZMEL200::kAttributeStateSet) return false;
  if (typed->state == nQZMEL200::kAttributeStateSetForCaller && typed->desiredValue == value &&
      !typed->committalStrategy)
    return true;
  const uint32_t changed =
      typed->committalStrategy
          ? setAttributeCommitted(*typed, nQZMEL200::kAttributeStateSetForCaller, value, status)
          : setAttributeValue(*typed, nQZMEL200::kAttributeStateSetForCaller, value, status);
  if (changed && status.isNotFatal()) nQZMSAI100::setAttributeStateNotVerified(task, status);
  return status.isNotFatal();
}

// Whether the task is timed on demand (its waveforms then set no timing).
bool timedOnDemand(tTask& task) {
  tStatus2 own;
  int32_t type = 0;
  getTimingAttributeI32(task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeSampleTimingType, type, own);
  return own.isNotFatal() && type == nQZVYXA100::kTimingOnDemand;
}

}  // namespace

void applyWaveformTiming(tTask& task, double dt, int64_t samplesPerChannel, tStatus2& status) {
  if (status.isFatal()) return;
  // A NaN or infinite interval, or one whose rate overflows, never becomes the rate.
  if (!(dt > 0.0) || !std::isfinite(dt) || !std::isfinite(1.0 / dt)) {
    QZ_RAISE_AT(status, kErrorInvalidWaveformTiming, nStatusLine::kWaveformTimingInterval);
    return;
  }
  if (timedOnDemand(task)) return;
  if (!applyTimingValue<tF64Attribute>(task, nQZMSAI100::kAttributeSampleClockRate, 1.0 / dt, kRatePlaces,
                                       castToAttributeF64, status))
    return;
  applyTimingValue<tU64Attribute>(task, nQZMSAI100::kAttributeSamplesPerChannel, uint64_t(samplesPerChannel),
                                  kSamplesPlaces, castToAttributeU64, status);
}

int32_t runWaveformWriteExport(const tWaveformWriteForm& form, void* taskPointer, double timeout, uint8_t autoStart,
                               void* waveformArray, int32_t* numSamplesWritten, LStrHandle extendedErrorInfo) {
  tTask* task = static_cast<tTask*>(taskPointer);
  auto* array = static_cast<iHostWaveformArray*>(waveformArray);
  const tWaveformKind& kind = form.analog ? kAnalog : kDigital;
  if (numSamplesWritten) *numSamplesWritten = 0;
  const tTaskStopMark stopMark(task);
  auto work = [&](tStatus2& status) {
    if (!numSamplesWritten) {
      QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkwriteSource);
      return;
    }
    if (stopMark.stoppedSince(status, kOxkwriteSource, QZ_OWN_LINE)) return;
    // The flag is read with a status of its own: unreadable, it is 0.
    uint32_t flag = 0;
    {
      tStatus2 own = status;
      getTimingAttributeU32(*task, nQZMSAI100::emptyDeviceListW(), kAttributeWaveformTiming, flag, own);
      if (own.isFatal()) flag = 0;
    }
    iTaskWriter* writer = task->getWriter();
    if (!writer) QZ_RAISE_AT(status, kErrorNoReaderOrWriter, nStatusLine::kTaskNoWriter);
    nQZPAL100::tVector<void*>& buffers =
        form.analog ? task->analogWaveformBufferList() : task->digitalWaveformBufferList();
    nQZPAL100::tVector<uint32_t>* widths = form.analog ? nullptr : &task->channelWidthList();
    std::optional<tChannelBlocks> blocks;
    tUnpacked unpacked;
    if (writer) unpackWaveforms(kind, array, buffers, widths, blocks, unpacked, flag != 0, status);
    uint64_t written = 0;
    runCatchingExceptions(status, kOxkwriteSource, [&](tStatus2& st) {
      tOXKAbortRegistrar registrar;
      if (!form.oneSample) registrar.registerIfMultiSample(task, uint32_t(unpacked.samples), st);
      applyWriteAutoStart(*task, autoStart, st);
      if (writer) setWriteTimeout(timeout, *task, *writer, task->cachedWriteTimeout(), st);
      if (flag) applyWaveformTiming(*task, unpacked.dt, unpacked.samples, st);
      if (form.oneSample && uint32_t(unpacked.samples) >= 2 && st.isNotFatal())
        QZ_RAISE_AT(st, kErrorOneSampleWaveformTooLong, kind.oneSampleAt);
      if (st.isFatal() || !writer) return;
      const bool filled = unpacked.count > 0 && unpacked.samples > 0;
      auto write = [&](auto& strategy) {
        strategy.destination = &buffers;
        strategy.channelBuffers = &buffers;
        if (filled) {
          strategy.channelCount = int32_t(unpacked.count);
          if (widths) strategy.channelWidths = widths;
        }
        writer->write(kind.sampleClass, uint64_t(unpacked.samples), &strategy, written, st);
      };
      if (form.analog) {
        nQZMSRL100::tArrayPerChannelOutputScalingStrategy<double> strategy(kind.format);
        write(strategy);
      } else {
        nQZMSRL100::tArrayPerChannelOutputScalingStrategy<uint8_t> strategy(kind.format);
        write(strategy);
      }
    });
    if (written > 0xFFFFFFFFu && status.isNotFatal()) setBareStatusCode(status, kErrorValueBeyond32Bits);
    *numSamplesWritten = int32_t(uint32_t(written));
    // Every record taken is given back and every waveform released, also
    // after a failure (and for waveforms of no samples).
    if (blocks) giveBackWaveforms(*blocks, status);
  };
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkwriteSource}, task,
      [&](tTraceDescriptors& p) {
        p.scalar("timeout", timeout, kTraceF64);
        p.scalar("autoStart", autoStart, kTraceBool);
        traceWaveformArray(p, array, form.analog);
      },
      work,
      [&](tTraceDescriptors& r) {
        if (numSamplesWritten) r.scalar("*numSamplesWritten", *numSamplesWritten, kTraceU32);
      });
}

}  // namespace nQZOXKAI100
