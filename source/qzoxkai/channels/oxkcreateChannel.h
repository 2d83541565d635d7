// The frame of the channel-creation exports, a form of the export frame
// (source/qzoxkai/frame/oxkframe.h, kChannelCreationForm). Each export:
//   1. looks its task up from the refnum (created on the fly when the refnum
//      names none) and traces its call: "taskName" (even when empty), then
//      its own parameters;
//   2. takes the task's lock; when that fails, nothing is converted,
//      nothing created and the output names stay as the caller passed them;
//   3. converts its host strings and has the framework create the channels
//      into the task's channel-list cache;
//   4. writes the names the framework left in the list into channelNamesOut
//      as one channel-list text, whatever the creation reported (the empty
//      string when the names cannot be joined; nothing for a null handle);
//   5. traces the names, the error text and the status under the lock,
//      releases it and writes the error text into the caller's own handle
//      (passed by value: none is made for a null one).
// The export supplies its traced parameters and its creation call; the
// creation's own arguments are converted by the helpers below.
#pragma once

#include <cstdint>
#include <vector>

#include <oxkrt/hostTypes.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/channelApi.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/narrowString.h"

namespace nQZOXKAI100 {

inline constexpr const char* kCreateChannelSource = nStatusSource::kCreateChannel;
inline constexpr const char* kUtilitiesSource = nStatusSource::kUtilities;

// A host string as the framework takes it: one trailing NUL left out; a
// null handle, a null block or an empty string give the empty text.
// Nothing when the status holds an error. A string that cannot be made is
// kErrorOutOfMemory at the export's `line` of that string (by default the
// calling line).
nQZMSAI100::tWideString creationString(LStrHandle handle, tStatus2& status, uint32_t line = __builtin_LINE());
// The same, with white space (space, tab, CR, LF, form feed, vertical tab)
// trimmed at both ends: for custom scale names and other single names.
nQZMSAI100::tWideString trimmedCreationString(LStrHandle handle, tStatus2& status,
                                              uint32_t line = __builtin_LINE());

// A host string that names one terminal at most (a source terminal), white
// space removed; two or more names are kErrorMoreThanOneTerminal naming
// `attributeID` and the count. Nothing when the status holds an error.
nQZMSAI100::tWideString singleTerminalString(uint32_t attributeID, LStrHandle handle, tStatus2& status,
                                             uint32_t line = __builtin_LINE());

// The source lines of an export's names out: the string they are joined into
// and the list whose own allocation failed. One line serves both where the
// export names only one.
struct tCreationLines {
  uint32_t names;
  uint32_t list;
  tCreationLines(uint32_t line) : names(line), list(line) {}  // NOLINT: one line for both
  tCreationLines(uint32_t namesLine, uint32_t listLine) : names(namesLine), list(listLine) {}
};

// An empty string with room for a short name, made before it is filled so
// that a failure is kErrorOutOfMemory at `line` of `source` (when the status
// holds no error) rather than an exception. False when it could not be made.
bool makeCreationString(nQZMSAI100::tWideString& text, uint32_t line, tStatus2& status,
                        const char* source = kCreateChannelSource);
// A host string converted into a string made beforehand (makeCreationString),
// as creationString converts it, trimmed when asked; a copy that cannot be
// made is kErrorOutOfMemory at `line` of `source`. Nothing when the status
// holds an error.
void fillCreationString(LStrHandle handle, bool trimmed, nQZMSAI100::tWideString& text, const char* source,
                        tStatus2& status, uint32_t line = __builtin_LINE());

// A host array of doubles as a vector: a null handle or block gives the
// empty vector. Nothing when the status holds an error.
std::vector<double> creationReals(UHandle array, tStatus2& status);

// The attribute that labels a generic creation's usage type for a channel
// type: 0 for the digital types, and 0 with kErrorValueNotSupported (source nUtilities) for
// a type outside the known ones. The status form does nothing once the
// status holds an error, and describes kErrorValueNotSupported with the channel type
// (report key 43, attribute 0x187F).
uint32_t remapAttributeEnumValue(uint32_t channelType, tStatusRecord& record);
uint32_t remapAttributeEnumValueWithStatus(uint32_t channelType, tStatus2& status);

// The word of a digital line grouping in the trace ("" for another value).
const char* lineGroupingWord(int32_t lineGrouping);

namespace detail {

// Step 4 of the frame. A names string that cannot be made gives kErrorOutOfMemory
// at the export's names line, a list whose own allocation failed at its list line.
void writeChannelNames(nQZMSAI100::tTask* task, const nQZMSAI100::tVector<nQZMSAI100::tWideString>& list,
                       LStrHandle channelNamesOut, tCreationLines lines, tStatus2& status);
// The same into `text`, the names string the export made before its
// conversions; a list whose own allocation failed is kErrorOutOfMemory at
// `listLine` of `source`.
void writeChannelNames(nQZMSAI100::tTask* task, const nQZMSAI100::tVector<nQZMSAI100::tWideString>& list,
                       nQZMSAI100::tWideString& text, LStrHandle channelNamesOut, const char* source,
                       uint32_t listLine, tStatus2& status);

// The names of a rosette creation back to the host: the gages' (`raw`, also
// kept in the task's cache) and the calculated channels'. Both or neither:
// a list that cannot be joined (the gages' list that failed to grow at
// `lines.rawList`) empties both outputs. The two texts that cannot be made
// fail at their lines.
struct tRosetteNameLines {
  uint32_t rawNames, calculatedNames, rawList;
};
void writeRosetteNames(nQZMSAI100::tTask* task, const nQZMSAI100::tVector<nQZMSAI100::tWideString>& raw,
                       const nQZMSAI100::tVector<nQZMSAI100::tWideString>& calculated, LStrHandle rawOut,
                       LStrHandle calculatedOut, const tRosetteNameLines& lines, tStatus2& status);
// The same into the two texts the export made before its conversions
// (makeCreationString), the gages' list that failed to grow at `rawListLine`.
void writeRosetteNames(nQZMSAI100::tTask* task, const nQZMSAI100::tVector<nQZMSAI100::tWideString>& raw,
                       const nQZMSAI100::tVector<nQZMSAI100::tWideString>& calculated,
                       nQZMSAI100::tWideString& rawText, nQZMSAI100::tWideString& calculatedText,
                       LStrHandle rawOut, LStrHandle calculatedOut, uint32_t rawListLine, tStatus2& status);
// The measurement types of a rosette's host array (a null handle or block:
// none); a vector that cannot take them fails as the array copy.
std::vector<nQZVYXA100::tStrainGageRosetteMeasurementType> rosetteMeasurementTypesOf(UHandle array,
                                                                                      tStatus2& status);

}  // namespace detail

// The frame itself: `traceParams(params)` traces the export's parameters
// after "taskName"; `body(task, status)` runs under the task's lock when it
// was taken (the conversions, the creation and the names written back);
// `traceResults(results)` traces the outputs before the error text. The
// frame's own errors name `source`, the export's.
template <class TraceParams, class Body, class TraceResults>
int32_t runCreateChannelFrame(const char* tracedName, uint32_t* hostContext, RefnumCookie refnum,
                              LStrHandle& extendedErrorInfo, TraceParams&& traceParams, Body&& body,
                              TraceResults&& traceResults, const char* source = kCreateChannelSource) {
  nQZMSAI100::tTask* task = nullptr;
  return runFrame<kChannelCreationForm>(
      {.tracedName = tracedName, .errorText = extendedErrorInfo, .source = source},
      [&] { return task = getOrAutoCreateTask(hostContext, refnum); }, traceParams,
      [&](tStatus2& status) { body(task, status); }, traceResults);
}

// The frame of the exports with one list of names: `create(task, list,
// status)` converts the strings and makes the framework call into the task
// cache's list, whose names then go into channelNamesOut. `lines` are the
// export's source lines of a names string or a list that failed to grow.
template <class TraceParams, class Create>
int32_t runCreateChannelExport(const char* tracedName, tCreationLines lines, uint32_t* hostContext, RefnumCookie refnum,
                               LStrHandle channelNamesOut, LStrHandle& extendedErrorInfo, TraceParams&& traceParams,
                               Create&& create) {
  return runCreateChannelFrame(
      tracedName, hostContext, refnum, extendedErrorInfo, traceParams,
      [&](nQZMSAI100::tTask* task, tStatus2& status) {
        nQZMSAI100::tVector<nQZMSAI100::tWideString>& list =
            nQZMSAI100::getChannelListCache(task).getChannelListForInitialization();
        // The names are written whatever the creation reported, an exception too.
        runCatchingExceptions(status, kCreateChannelSource, [&](tStatus2& s) { create(task, list, s); });
        detail::writeChannelNames(task, list, channelNamesOut, lines, status);
      },
      [&](tTraceDescriptors& results) { results.text("channelNamesOut", channelNamesOut); });
}

}  // namespace nQZOXKAI100
