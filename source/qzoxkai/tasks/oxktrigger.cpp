// The triggers on several analog edges and at a time. The other trigger
// exports, which convert the host's names and pass everything else unchanged
// to one framework call under the task's lock, are rows of
// codegen/triggerExports.tsv.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/taskApi.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostArrays.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tTask;

constexpr const char* kTriggerSource = nStatusSource::kTrigger;
// The lines of oxktrigger at which the joined sources run out of memory, and
// at which a time trigger without a time is refused.
constexpr uint32_t kMultiEdgeStartLine = 200;
constexpr uint32_t kMultiEdgeReferenceLine = 478;
constexpr uint32_t kNoTimeLine = 720;
// The attribute whose values label the timescale in the trace.
constexpr uint32_t kTimescaleAttribute = 0x3036;

tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// One slope and one level per channel that a source's split yields, in
// order. The expansion ends at the first source beyond either array, so that
// it never reads past them: the framework then refuses the mismatch of
// channels and values.
void expandPerChannel(const tNameVector& sources, const tI32Vector& slopes, const std::vector<double>& levels,
                      tI32Vector& expandedSlopes, nQZPAL100::tVector<double>& expandedLevels, tStatus2& status) {
  if (status.isFatal()) return;
  if (!expandedSlopes.reserve(slopes.size()) || !expandedLevels.reserve(levels.size()))
    return status.setCode(kErrorOutOfMemory, kComponent, kTriggerSource, QZ_OWN_LINE), void();
  for (size_t i = 0; i < sources.size() && status.isNotFatal(); ++i) {
    if (i >= slopes.size() || i >= levels.size()) return;
    tNameVector parts;
    nQZMSAI100::parseColonSyntaxStringToVectorW(sources[i], parts, status);
    for (size_t p = 0; p < parts.size() && status.isNotFatal(); ++p)
      if (!expandedSlopes.push_back(slopes[i]) || !expandedLevels.push_back(levels[i]))
        status.setCode(kErrorOutOfMemory, kComponent, kTriggerSource, QZ_OWN_LINE);
  }
}

// Whether a host array gives a negative count: a count of nothing, which the
// trigger refuses as it refuses sources without their slopes and levels.
bool negativeCount(UHandle array) {
  const int32_t* count = tTraceDescriptors::hostArraySizes(array);
  return count && *count < 0;
}

// The frame of both multi-edge triggers: a reference trigger gives its
// pretrigger samples.
int32_t multiEdgeTrigger(const char* name, VyrTaskHandle task, LStrArrayHandle* triggerSources,
                         UHandle triggerSlopeArray, UHandle triggerLevelArray, const uint32_t* pretriggerSamples,
                         uint32_t memoryLine, LStrHandle* errorText) {
  return runTaskExport(
      name, asTask(task), errorText,
      [&](tTraceDescriptors& params) {
        if (triggerSources) params.stringArray("triggerSources", reinterpret_cast<UHandle>(*triggerSources));
        params.numericArray("triggerSlopeArray", triggerSlopeArray, 1, 4, kTraceI32Array);
        params.numericArray("triggerLevelArray", triggerLevelArray, 1, 8, kTraceF64Array);
        if (pretriggerSamples) params.scalar("pretriggerSamples", *pretriggerSamples, kTraceU32);
      },
      [&](tStatus2& status) {
        if (negativeCount(triggerSources ? reinterpret_cast<UHandle>(*triggerSources) : nullptr) ||
            negativeCount(triggerSlopeArray) || negativeCount(triggerLevelArray)) {
          if (status.isNotFatal())
            status.setCode(kErrorMultiEdgeCountMismatch, kComponent, kTriggerSource, QZ_OWN_LINE);
          return;
        }
        tNameVector sources;
        if (triggerSources) hostNames(*triggerSources, sources, status);
        std::u16string joined;
        if (makeWorkingString(joined, kTriggerSource, memoryLine, status) && status.isNotFatal())
          nQZMSAI100::cpVectorToStringWc(sources, joined, status);
        tI32Vector slopes;
        std::vector<double> levels;
        if (status.isNotFatal()) hostI32Values(triggerSlopeArray, slopes, status);
        if (status.isNotFatal()) hostF64ArrayToVector(triggerLevelArray, levels, status);
        tI32Vector expandedSlopes;
        nQZPAL100::tVector<double> expandedLevels;
        expandPerChannel(sources, slopes, levels, expandedSlopes, expandedLevels, status);
        if (pretriggerSamples)
          nQZMSAI100::MAPICfgAnlgMultiEdgeRefTrig(asTask(task), joined, expandedSlopes, expandedLevels,
                                                  *pretriggerSamples, status);
        else
          nQZMSAI100::MAPICfgAnlgMultiEdgeStartTrig(asTask(task), joined, expandedSlopes, expandedLevels, status);
      });
}

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrCfgAnlgMultiEdgeStartTrig(VyrTaskHandle task, LStrArrayHandle* triggerSources,
                                                 UHandle triggerSlopeArray, UHandle triggerLevelArray,
                                                 LStrHandle* errorText) {
  return multiEdgeTrigger("VyrCfgAnlgMultiEdgeStartTrig", task, triggerSources, triggerSlopeArray, triggerLevelArray,
                          nullptr, kMultiEdgeStartLine, errorText);
}

QZOXKAI_API int32_t VyrCfgAnlgMultiEdgeRefTrig(VyrTaskHandle task, LStrArrayHandle* triggerSources,
                                               UHandle triggerSlopeArray, UHandle triggerLevelArray,
                                               uint32_t pretriggerSamples, LStrHandle* errorText) {
  return multiEdgeTrigger("VyrCfgAnlgMultiEdgeRefTrig", task, triggerSources, triggerSlopeArray, triggerLevelArray,
                          &pretriggerSamples, kMultiEdgeReferenceLine, errorText);
}

QZOXKAI_API int32_t VyrCfgTimeStartTrig(VyrTaskHandle task, const uint32_t* absoluteTime, int32_t timescale,
                                        LStrHandle* errorText) {
  static const char* const kWords[] = {".t1", ".t2", ".t3", ".t4"};
  return runTaskExport(
      "VyrCfgTimeStartTrig", asTask(task), errorText,
      [&](tTraceDescriptors& params) {
        if (absoluteTime)
          for (int i = 0; i < 4; ++i) params.scalar(tTraceName("absoluteTime", -1, kWords[i]), absoluteTime[i], kTraceI32);
        params.enumeration("timescale", kTimescaleAttribute, timescale);
      },
      [&](tStatus2& status) {
        // Nothing is read through a null time.
        if (!absoluteTime) {
          if (status.isNotFatal()) status.setCode(kErrorNullOutput, kComponent, kTriggerSource, kNoTimeLine);
          return;
        }
        if (status.isFatal()) return;
        nQZMSAI100::MAPICfgTimeStartTrig(asTask(task), nQZMSAI100::tSSTimeAbsolute::fromWords(absoluteTime),
                                         nQZVYXA100::tTimescale(timescale), status);
      });
}

}  // extern "C"
