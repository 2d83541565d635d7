// The timing exports: each converts the host's names and passes everything
// else unchanged to one framework call, under the task's lock.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/taskApi.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/oxkframe.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tTask;
using tWide = tCaseInsensitiveWString;
using tNames = nQZPAL100::tVector<std::u16string>;

// A plain cast with no check: a null or stale handle passes through unchanged, and finding that
// out is left to the frame that receives the task.
tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// A terminal or line name: converted, then white-space filtered.
void filtered(LStrHandle handle, tWide& out, tStatus2& status) {
  // The filter works on the converted text in place, so callers read the result from the same
  // object. Both steps share one status and nothing is returned: a caller learns of a failure from
  // the status alone.
  hostStringToWideString(handle, out, status);
  nQZMSAI100::filterWhiteSpaceW(out.str(), status);
}

// A list of names, split with its ranges expanded.
void names(LStrHandle handle, tNames& out, tStatus2& status) {
  // The text is filtered before it is split, so the parser does not see the white space that the
  // filter removes.
  tWide text;
  filtered(handle, text, status);
  nQZMSAI100::parseColonSyntaxStringToVectorW(text.str(), out, status);
}

// Shared by the exports here so that the pair keeps one order and one format in each trace. The
// count is traced as unsigned 64 bits, its full width, so a large count is not cut or shown as
// negative.
void traceModeAndCount(tTraceDescriptors& p, int32_t sampleMode, uint64_t samplesPerChannel) {
  p.scalar("sampleMode", sampleMode, kTraceI32);
  p.scalar("samplesPerChannel", samplesPerChannel, kTraceU64);
}

// The frame of the two sample clock exports, which differ in their traced name and in the
// framework call made by `configure`. The first lambda describes the parameters for the trace, the
// second does the work and reports through the status it is given.
template <class Configure>
int32_t sampleClockExport(const char* tracedName, VyrTaskHandle task, LStrHandle source, double rate,
                          int32_t activeEdge, int32_t sampleMode, uint64_t samplesPerChannel, LStrHandle* errorText,
                          Configure configure) {
  return runTaskExport(
      tracedName, asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        // The trace takes the host's own values, before the name is filtered and the numbers are
        // cast, so it shows what the caller really passed.
        p.text("source", source);
        p.scalar("rate", rate, kTraceF64);
        p.scalar("activeEdge", activeEdge, kTraceI32);
        traceModeAndCount(p, sampleMode, samplesPerChannel);
      },
      [&](tStatus2& status) {
        tWide name;
        filtered(source, name, status);
        // The casts change the type and test no range: an edge or mode outside the known values
        // goes on to the framework call as it came.
        configure(asTask(task), name.str(), rate, nQZMSAI100::tEdge(activeEdge),
                  nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel, status);
      });
}

// The frame for timing types that have no clock source, rate or edge. There is no host string to
// convert, so the work is the framework call alone.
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

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrCfgSampClkTiming(VyrTaskHandle task, LStrHandle source, double rate, int32_t activeEdge,
                                        int32_t sampleMode, uint64_t samplesPerChannel, LStrHandle* errorText) {
  // The wrapper's parameters are references, so the framework call writes to the frame's own
  // status and not to a copy. A by-value parameter list would lose the error.
  return sampleClockExport("VyrCfgSampClkTiming", task, source, rate, activeEdge, sampleMode, samplesPerChannel,
                           errorText, [](auto&&... args) { nQZMSAI100::MAPICfgSampClkTiming(args...); });
}

QZOXKAI_API int32_t VyrCfgPipelinedSampClkTiming(VyrTaskHandle task, LStrHandle source, double rate,
                                                 int32_t activeEdge, int32_t sampleMode, uint64_t samplesPerChannel,
                                                 LStrHandle* errorText) {
  // Takes the same arguments in the same order as VyrCfgSampClkTiming; the traced name and the
  // call must be changed together, or the trace would name the wrong export.
  return sampleClockExport("VyrCfgPipelinedSampClkTiming", task, source, rate, activeEdge, sampleMode,
                           samplesPerChannel, errorText,
                           [](auto&&... args) { nQZMSAI100::MAPICfgPipelinedSampClkTiming(args...); });
}

QZOXKAI_API int32_t VyrCfgHandshakingTiming(VyrTaskHandle task, int32_t sampleMode, uint64_t samplesPerChannel,
                                            LStrHandle* errorText) {
  // Mode and count are both integers, but the mode is cast to its own type in the shared frame
  // before the call is made.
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
  // Written out in full because it has two name lists in place of a clock source, which neither
  // shared frame can carry.
  return runTaskExport(
      "VyrCfgChangeDetectionTiming", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        p.text("risingEdgeChan", risingEdgeChan);
        p.text("fallingEdgeChan", fallingEdgeChan);
        traceModeAndCount(p, sampleMode, samplesPerChannel);
      },
      [&](tStatus2& status) {
        tNames rising, falling;
        // Both lists are split before the call and share one status. Rising comes first here and
        // in the call; the two have the same type, so a swap would compile and exchange the edges.
        // An empty list is not refused here.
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
  // The traced order follows the export's parameters, with mode and count first, and differs from
  // the order used for the sample clock exports.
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
        // An imported clock has a single source, so the name is filtered but not split into a list
        // as the export form's terminals are.
        tWide name;
        filtered(source, name, status);
        // The last three host values are all plain integers. Each is cast to a different type,
        // edge, level and polarity, so a mix-up in the order of the casts here can be caught by
        // the compiler.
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
        // The exported clock may go to more than one terminal, so the text is split into a list
        // with its ranges expanded.
        tNames terminals;
        names(sampleClockOutputTerm, terminals, status);
        // The pulse polarity and the ready-for-transfer level are both cast to tPolarity, with the
        // pause level between them. Exchanging those two would compile, so their order needs care.
        nQZMSAI100::MAPICfgBurstHandshakingTimingExportClock(
            asTask(task), nQZMSAI100::tAcquisitionType(sampleMode), samplesPerChannel, rate, terminals,
            nQZMSAI100::tPolarity(sampleClockPulsePolarity), nQZMSAI100::tLevel(pauseWhen),
            nQZMSAI100::tPolarity(readyForTransferEventActiveLevel), status);
      });
}

}  // extern "C"
