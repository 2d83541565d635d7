// The timing exports: each converts the host's names and passes everything
// else unchanged to one framework call, under the task's lock.
#include <cmath>
#include <cstring>

#include <oxkrt/hostWaveform.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/enums.h>
#include <qzvyx/taskApi.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tTask;
using tWide = tCaseInsensitiveWString;
using tNames = nQZPAL100::tVector<std::u16string>;

tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// A terminal or line name: converted, then white-space filtered.
void filtered(LStrHandle handle, tWide& out, tStatus2& status) {
  hostStringToWideString(handle, out, status);
  nQZMSAI100::filterWhiteSpaceW(out.str(), status);
}

// A list of names, split with its ranges expanded.
void names(LStrHandle handle, tNames& out, tStatus2& status) {
  tWide text;
  filtered(handle, text, status);
  nQZMSAI100::parseColonSyntaxStringToVectorW(text.str(), out, status);
}

void traceModeAndCount(tTraceDescriptors& p, int32_t sampleMode, uint64_t samplesPerChannel) {
  p.scalar("sampleMode", sampleMode, kTraceI32);
  p.scalar("samplesPerChannel", samplesPerChannel, kTraceU64);
}

template <class Configure>
int32_t sampleClockExport(const char* tracedName, VyrTaskHandle task, LStrHandle source, double rate,
                          int32_t activeEdge, int32_t sampleMode, uint64_t samplesPerChannel, LStrHandle* errorText,
                          Configure configure) {
  return runTaskExport(
      tracedName, asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        p.text("source", source);
        p.scalar("rate", rate, kTraceF64);
        p.scalar("activeEdge", activeEdge, kTraceI32);
        traceModeAndCount(p, sampleMode, samplesPerChannel);
      },
      [&](tStatus2& status) {
        tWide name;
        filtered(source, name, status);
        configure(asTask(task), name.str(), rate, nQZMSAI100::tEdge(activeEdge),
                  nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel, status);
      });
}

template <class Configure>
int32_t modeAndCountExport(const char* tracedName, VyrTaskHandle task, int32_t sampleMode,
                           uint64_t samplesPerChannel, LStrHandle* errorText, Configure configure) {
  return runTaskExport(
      tracedName, asTask(task), errorText,
      [&](tTraceDescriptors& p) { traceModeAndCount(p, sampleMode, samplesPerChannel); },
      [&](tStatus2& status) {
        configure(asTask(task), nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel, status);
      });
}

// The timing attributes that a waveform's timing sets.
constexpr tAttributeID kSampleTimingType = 0x1347;
constexpr tAttributeID kSampleClockRate = 0x1344;
constexpr tAttributeID kSamplesPerChannel = 0x1310;
constexpr tAttributeID kSampleMode = 0x1300;
constexpr int32_t kSampleClockTiming = 10388;
constexpr const char* kTimingSource = "oxktiming";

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
    status.setCode(kErrorInvalidWaveformTiming, kComponent, kTimingSource, __LINE__);
    return;
  }
  double dt = 0;
  int32_t count = 0;
  if (MgErr result = readWaveformTiming(waveform, dt, count))
    status.setCode(result, kComponent, kTimingSource, __LINE__);
  if (status.isFatal()) return;
  // A dt that is not above 0 (a NaN is not), or one so small that its rate
  // is not finite, is no sample-clock timing.
  const double rate = 1.0 / dt;
  if (!(dt > 0) || !std::isfinite(rate)) {
    status.setCode(kErrorInvalidWaveformTiming, kComponent, kTimingSource, __LINE__);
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

QZOXKAI_API int32_t VyrCfgSampClkTiming(VyrTaskHandle task, LStrHandle source, double rate, int32_t activeEdge,
                                        int32_t sampleMode, uint64_t samplesPerChannel, LStrHandle* errorText) {
  return sampleClockExport("VyrCfgSampClkTiming", task, source, rate, activeEdge, sampleMode, samplesPerChannel,
                           errorText, [](auto&&... args) { nQZMSAI100::MAPICfgSampClkTiming(args...); });
}

QZOXKAI_API int32_t VyrCfgPipelinedSampClkTiming(VyrTaskHandle task, LStrHandle source, double rate,
                                                 int32_t activeEdge, int32_t sampleMode, uint64_t samplesPerChannel,
                                                 LStrHandle* errorText) {
  return sampleClockExport("VyrCfgPipelinedSampClkTiming", task, source, rate, activeEdge, sampleMode,
                           samplesPerChannel, errorText,
                           [](auto&&... args) { nQZMSAI100::MAPICfgPipelinedSampClkTiming(args...); });
}

QZOXKAI_API int32_t VyrCfgHandshakingTiming(VyrTaskHandle task, int32_t sampleMode, uint64_t samplesPerChannel,
                                            LStrHandle* errorText) {
  return modeAndCountExport("VyrCfgHandshakingTiming", task, sampleMode, samplesPerChannel, errorText,
                            [](auto&&... args) { nQZMSAI100::MAPICfgHandshakingTiming(args...); });
}

QZOXKAI_API int32_t VyrCfgImplicitTiming(VyrTaskHandle task, int32_t sampleMode, uint64_t samplesPerChannel,
                                         LStrHandle* errorText) {
  return modeAndCountExport("VyrCfgImplicitTiming", task, sampleMode, samplesPerChannel, errorText,
                            [](auto&&... args) { nQZMSAI100::MAPICfgImplicitTiming(args...); });
}

QZOXKAI_API int32_t VyrCfgChangeDetectionTiming(VyrTaskHandle task, LStrHandle risingEdgeChan,
                                                LStrHandle fallingEdgeChan, int32_t sampleMode,
                                                uint64_t samplesPerChannel, LStrHandle* errorText) {
  return runTaskExport(
      "VyrCfgChangeDetectionTiming", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        p.text("risingEdgeChan", risingEdgeChan);
        p.text("fallingEdgeChan", fallingEdgeChan);
        traceModeAndCount(p, sampleMode, samplesPerChannel);
      },
      [&](tStatus2& status) {
        tNames rising, falling;
        names(risingEdgeChan, rising, status);
        names(fallingEdgeChan, falling, status);
        nQZMSAI100::MAPICfgChangeDetectionTiming(asTask(task), rising, falling,
                                                 nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel,
                                                 status);
      });
}

QZOXKAI_API int32_t VyrCfgBurstHandshakingTimingImportClock(VyrTaskHandle task, int32_t sampleMode,
                                                            uint64_t samplesPerChannel, double rate, LStrHandle source,
                                                            int32_t activeEdge, int32_t pauseWhen,
                                                            int32_t readyForTransferEventActiveLevel,
                                                            LStrHandle* errorText) {
  return runTaskExport(
      "VyrCfgBurstHandshakingTimingImportClock", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        traceModeAndCount(p, sampleMode, samplesPerChannel);
        p.scalar("rate", rate, kTraceF64);
        p.text("source", source);
        p.scalar("activeEdge", activeEdge, kTraceI32);
        p.scalar("pauseWhen", pauseWhen, kTraceI32);
        p.scalar("readyForTransferEventActiveLevel", readyForTransferEventActiveLevel, kTraceI32);
      },
      [&](tStatus2& status) {
        tWide name;
        filtered(source, name, status);
        nQZMSAI100::MAPICfgBurstHandshakingTimingImportClock(
            asTask(task), nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel, rate, name.str(),
            nQZMSAI100::tEdge(activeEdge), nQZMSAI100::tLevel(pauseWhen),
            nQZMSAI100::tPolarity(readyForTransferEventActiveLevel), status);
      });
}

QZOXKAI_API int32_t VyrCfgBurstHandshakingTimingExportClock(VyrTaskHandle task, int32_t sampleMode,
                                                            uint64_t samplesPerChannel, double rate,
                                                            LStrHandle sampleClockOutputTerm,
                                                            int32_t sampleClockPulsePolarity, int32_t pauseWhen,
                                                            int32_t readyForTransferEventActiveLevel,
                                                            LStrHandle* errorText) {
  return runTaskExport(
      "VyrCfgBurstHandshakingTimingExportClock", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        traceModeAndCount(p, sampleMode, samplesPerChannel);
        p.scalar("rate", rate, kTraceF64);
        p.text("sampleClockOutputTerm", sampleClockOutputTerm);
        p.scalar("sampleClockPulsePolarity", sampleClockPulsePolarity, kTraceI32);
        p.scalar("pauseWhen", pauseWhen, kTraceI32);
        p.scalar("readyForTransferEventActiveLevel", readyForTransferEventActiveLevel, kTraceI32);
      },
      [&](tStatus2& status) {
        tNames terminals;
        names(sampleClockOutputTerm, terminals, status);
        nQZMSAI100::MAPICfgBurstHandshakingTimingExportClock(
            asTask(task), nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel, rate, terminals,
            nQZMSAI100::tPolarity(sampleClockPulsePolarity), nQZMSAI100::tLevel(pauseWhen),
            nQZMSAI100::tPolarity(readyForTransferEventActiveLevel), status);
      });
}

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
