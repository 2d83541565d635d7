// The frame's helpers and the digital channel-creation exports, which
// choose their framework call by the line grouping. The exports of one
// shape are generated from codegen/channelCreation.tsv.
#include "source/qzoxkai/oxkcreateChannel.h"

#include <qzoxkai_nr_mbcs.h>

#include "utilities/tracing.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tTask;
using nQZMSAI100::tVector;
using nQZMSAI100::tWideString;

// Converts without trimming, so white space around a name or a line list reaches the framework
// call. A failed conversion is told through the status alone; the returned string is no sign of
// success.
tWideString creationString(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString converted;
  hostStringToWideString(handle, converted, status);
  return tWideString(converted.data(), converted.size());
}

// The trim is skipped after a failed conversion, which leaves the conversion's error as the one
// reported, and for an empty text, which has nothing to trim.
tWideString trimmedCreationString(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString converted;
  hostStringToWideString(handle, converted, status);
  if (status.isNotFatal() && !converted.empty()) trimWideStringWithStatus(converted, status);
  return tWideString(converted.data(), converted.size());
}

// A value that is neither grouping gives an empty word in the trace, while createDigitalChannels
// still runs the creator for all lines with it.
const char* lineGroupingWord(int32_t lineGrouping) {
  switch (lineGrouping) {
    case nQZVYXA100::kLineGroupingPerLine: return "SingleLinePerChannel";
    case nQZVYXA100::kLineGroupingForAll: return "MultipleLinesPerChannel";
    default: return "";
  }
}

namespace detail {

// Unlike traceTaskNameUnderLock, this writes the parameter even when the name is empty. It takes
// the task's lock through getTaskNameForTrace, so it must run before the caller acquires that
// lock.
void traceTaskName(tTraceDescriptors& params, const tTask* task) {
  tNarrowString name;
  getTaskNameForTrace(task, name);
  params.text("taskName", name.c_str(), static_cast<int32_t>(name.size()));
}

void writeChannelNames(tTask* task, const tVector<tWideString>& list, LStrHandle channelNamesOut,
                       tStatus2& status) {
  // The names get a status of their own, so an error already in the caller's status does not stop
  // them from being built and written.
  tStatus2 names;
  tWideString text;
  nQZMSAI100::cpListToStringW(list, text, names);
  if (names.isFatal()) {
    // The names cannot be told: the caller gets none rather than some.
    if (channelNamesOut) resizeHostString(channelNamesOut, 0);
  } else {
    // The cache receives the text before the host does, and receives it for a null handle too.
    nQZMSAI100::getChannelListCache(task).initializeChannelString(text, names);
    // A null handle receives nothing: a new handle would never reach the caller.
    if (channelNamesOut && names.isNotFatal()) wideStringToHostString(text, channelNamesOut, names);
  }
  // The two codes are weighed at the end, so that a failure in the names does not simply overwrite
  // what the creation reported.
  if (nQZMDBG100::statusMayReplace(status.getCode(), names.getCode())) status = names;
}

}  // namespace detail

namespace {

using tDigitalCreator = void (*)(tTask*, const tWideString&, const tWideString&, tVector<tWideString>&, tStatus2&);

// Both creators have the same type, so swapping them at a call compiles and silently reverses the
// groupings: the per-line one comes first.
int32_t createDigitalChannels(const char* tracedName, tDigitalCreator perLine, tDigitalCreator forAll,
                              uint32_t* hostContext, RefnumCookie refnum, LStrHandle lines, LStrHandle channelNameIn,
                              int32_t lineGrouping, LStrHandle channelNamesOut, LStrHandle& extendedErrorInfo) {
  return runCreateChannelExport(
      tracedName, hostContext, refnum, channelNamesOut, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        params.text("lines", lines);
        const char* word = lineGroupingWord(lineGrouping);
        // The length leaves out the terminator: 20 for "SingleLinePerChannel", 0 for an unknown
        // grouping.
        params.text("lineGroupingType", word, static_cast<int32_t>(std::char_traits<char>::length(word)));
      },
      [&](tTask* task, tVector<tWideString>& list, tStatus2& status) {
        // The creator takes the lines before the name, the reverse of the traced order, and both
        // are plain wide strings that the compiler cannot tell apart.
        tWideString lineList = creationString(lines, status);
        tWideString name = creationString(channelNameIn, status);
        (lineGrouping == nQZVYXA100::kLineGroupingPerLine ? perLine : forAll)(task, lineList, name, list, status);
      });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrCreateDIChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo) {
  // The line creator serves the per-line grouping; the port creator serves every other value.
  return createDigitalChannels("VyrCreateDIChan", nQZMSAI100::MAPICreateDILineChan, nQZMSAI100::MAPICreateDIPortChan,
                               hostContext, task, lines, channelNameIn, lineGrouping, channelNamesOut,
                               extendedErrorInfo);
}

QZOXKAI_API int32_t VyrCreateDOChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo) {
  return createDigitalChannels("VyrCreateDOChan", nQZMSAI100::MAPICreateDOLineChan, nQZMSAI100::MAPICreateDOPortChan,
                               hostContext, task, lines, channelNameIn, lineGrouping, channelNamesOut,
                               extendedErrorInfo);
}
