// The timing from a host waveform. The other timing exports, which convert
// the host's names and pass everything else unchanged to one framework call
// under the task's lock, are rows of codegen/timingExports.tsv.
#include <cmath>
#include <cstring>

#include <oxkrt/hostWaveform.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/enums.h>
#include <qzvyx/taskApi.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostClasses.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tTask;

tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// The timing attributes that a waveform's timing sets.
constexpr tAttributeID kSampleTimingType = 0x1347;
constexpr tAttributeID kSampleClockRate = 0x1344;
constexpr tAttributeID kSamplesPerChannel = 0x1310;
constexpr tAttributeID kSampleMode = 0x1300;
constexpr int32_t kSampleClockTiming = 10388;
constexpr const char* kTimingSource = nStatusSource::kTiming;
// The lines of oxktiming at which the waveform's timing is refused: the
// host's result of reading the waveform, and a waveform without a usable
// interval (or none at all).
constexpr uint32_t kWaveformReadLine = 75;
constexpr uint32_t kInvalidIntervalLine = 114;

// The label a sample mode is traced with; empty for the modes not named.
const char* sampleModeLabel(int32_t mode) {
  switch (mode) {
    case 10123: return "Continuous";
    case 10178: return "Finite";
    case 12522: return "HWTimedSinglePoint";
    default: return "";
  }
}

// dt and the sample count of the waveform, read through a record that is
// handed back at once. The host's result (0 success).
MgErr readWaveformTiming(iHostWaveform* waveform, double& dt, int32_t& count) {
  tHostWaveformRecord record{};
  MgErr result = waveform->acquireRecord(kHostRecordRead, &record);
  if (result >= 0) {
    dt = record.dt;
    count = record.count;
    waveform->releaseRecord(&record);
  }
  return result;
}

void useWaveformTiming(tTask& task, int32_t acquisitionMode, iHostWaveform* waveform, tStatus2& status) {
  if (status.isFatal()) return;
  if (!waveform) {
    status.setCode(kErrorInvalidWaveformTiming, kComponent, kTimingSource, kInvalidIntervalLine);
    return;
  }
  // An array of waveforms, or anything else, is never called as a waveform.
  if (!isHostWaveform(waveform)) {
    status.setCode(kErrorWrongClass, kComponent, kTimingSource, kWaveformReadLine);
    return;
  }
  double dt = 0;
  int32_t count = 0;
  if (MgErr result = readWaveformTiming(waveform, dt, count))
    status.setCode(result, kComponent, kTimingSource, kWaveformReadLine);
  if (status.isFatal()) return;
  // A dt that is not above 0 (a NaN is not), or one so small that its rate
  // is not finite, is no sample-clock timing.
  const double rate = 1.0 / dt;
  if (!(dt > 0) || !std::isfinite(rate)) {
    status.setCode(kErrorInvalidWaveformTiming, kComponent, kTimingSource, kInvalidIntervalLine);
    return;
  }
  const tDeviceNameList& devices = nQZMSAI100::emptyDeviceListW();
  setTimingAttributeI32(task, devices, kSampleTimingType, kSampleClockTiming, status);
  setTimingAttributeF64(task, devices, kSampleClockRate, rate, status);
  setTimingAttributeU64(task, devices, kSamplesPerChannel, uint64_t(int64_t(count)), status);
  setTimingAttributeI32(task, devices, kSampleMode, acquisitionMode, status);
}

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrTimingUseWDT(VyrTaskHandle task, int32_t acquisitionMode, void* waveform,
                                    LStrHandle* errorText) {
  auto* hostWaveform = static_cast<iHostWaveform*>(waveform);
  return runTaskExport(
      "VyrTimingUseWDT", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        const char* label = sampleModeLabel(acquisitionMode);
        p.text("acquisitionMode", label, int32_t(std::strlen(label)));
        double dt = 0;
        int32_t count = 0;
        if (hostWaveform && readWaveformTiming(hostWaveform, dt, count) >= 0) {
          p.scalar(tTraceName("hWaveform", -1, ".Deltax"), dt, kTraceF64Interval);
          p.scalar(tTraceName("hWaveform", -1, ".Samples"), count, kTraceI32);
        }
      },
      [&](tStatus2& status) {
        // A null task has failed the lock already.
        if (tTask* framework = asTask(task)) useWaveformTiming(*framework, acquisitionMode, hostWaveform, status);
      });
}

}  // extern "C"
