// The channel-creation exports: each runs the frame of oxkcreateChannel.h
// around its one framework call.
#include "source/qzoxkai/oxkcreateChannel.h"

#include <qzoxkai_nr_mbcs.h>

#include "utilities/tracing.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tTask;
using nQZMSAI100::tVector;
using nQZMSAI100::tWideString;

tWideString creationString(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString converted;
  hostStringToWideString(handle, converted, status);
  return tWideString(converted.data(), converted.size());
}

tWideString trimmedCreationString(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString converted;
  hostStringToWideString(handle, converted, status);
  if (status.isNotFatal() && !converted.empty()) trimWideStringWithStatus(converted, status);
  return tWideString(converted.data(), converted.size());
}

const char* lineGroupingWord(int32_t lineGrouping) {
  switch (lineGrouping) {
    case nQZVYXA100::kLineGroupingPerLine: return "SingleLinePerChannel";
    case nQZVYXA100::kLineGroupingForAll: return "MultipleLinesPerChannel";
    default: return "";
  }
}

namespace detail {

void traceTaskName(tTraceDescriptors& params, const tTask* task) {
  tNarrowString name;
  getTaskNameForTrace(task, name);
  params.text("taskName", name.c_str(), static_cast<int32_t>(name.size()));
}

void writeChannelNames(tTask* task, const tVector<tWideString>& list, LStrHandle channelNamesOut,
                       tStatus2& status) {
  tStatus2 names;
  tWideString text;
  nQZMSAI100::cpListToStringW(list, text, names);
  if (names.isFatal()) {
    // The names cannot be told: the caller gets none rather than some.
    if (channelNamesOut) resizeHostString(channelNamesOut, 0);
  } else {
    nQZMSAI100::getChannelListCache(task).initializeChannelString(text, names);
    // A null handle receives nothing: a new handle would never reach the caller.
    if (channelNamesOut && names.isNotFatal()) wideStringToHostString(text, channelNamesOut, names);
  }
  if (nQZMDBG100::statusMayReplace(status.getCode(), names.getCode())) status = names;
}

}  // namespace detail

namespace {

// The parameters of the voltage exports after "taskName".
struct tVoltageTrace {
  LStrHandle physicalChannel, channelNameIn;
  uint32_t terminalAttribute;
  int32_t terminalConfig;
  const double& minVal;
  const double& maxVal;
  uint32_t unitsAttribute;
  int32_t units;
  LStrHandle customScaleName;

  void operator()(tTraceDescriptors& params) const {
    params.text("channelNameIn", channelNameIn);
    params.text("physicalChannelName", physicalChannel);
    params.enumeration("terminalConfig", terminalAttribute, terminalConfig);
    params.scalar("minVal", minVal, kTraceF64);
    params.scalar("maxVal", maxVal, kTraceF64);
    params.enumeration("units", unitsAttribute, units);
    params.text("customScaleName", customScaleName);
  }
};

using tVoltageCreator = void (*)(tTask*, const tWideString&, const tWideString&, nQZVYXA100::tTerminalConfiguration,
                                 double, double, nQZVYXA100::tVoltageUnits, const tWideString&,
                                 tVector<tWideString>&, tStatus2&);

int32_t createVoltageChannels(const char* tracedName, tVoltageCreator creator, uint32_t terminalAttribute,
                              uint32_t unitsAttribute, uint32_t* hostContext, RefnumCookie refnum,
                              LStrHandle physicalChannel, LStrHandle channelNameIn, int32_t terminalConfig,
                              double minVal, double maxVal, int32_t units, LStrHandle customScaleName,
                              LStrHandle channelNamesOut, LStrHandle& extendedErrorInfo) {
  return runCreateChannelExport(
      tracedName, hostContext, refnum, channelNamesOut, extendedErrorInfo,
      tVoltageTrace{physicalChannel, channelNameIn, terminalAttribute, terminalConfig, minVal, maxVal,
                    unitsAttribute, units, customScaleName},
      [&](tTask* task, tVector<tWideString>& list, tStatus2& status) {
        tWideString physical = creationString(physicalChannel, status);
        tWideString name = creationString(channelNameIn, status);
        tWideString scale = trimmedCreationString(customScaleName, status);
        creator(task, physical, name, nQZVYXA100::tTerminalConfiguration(terminalConfig), minVal, maxVal,
                nQZVYXA100::tVoltageUnits(units), scale, list, status);
      });
}

using tDigitalCreator = void (*)(tTask*, const tWideString&, const tWideString&, tVector<tWideString>&, tStatus2&);

int32_t createDigitalChannels(const char* tracedName, tDigitalCreator perLine, tDigitalCreator forAll,
                              uint32_t* hostContext, RefnumCookie refnum, LStrHandle lines, LStrHandle channelNameIn,
                              int32_t lineGrouping, LStrHandle channelNamesOut, LStrHandle& extendedErrorInfo) {
  return runCreateChannelExport(
      tracedName, hostContext, refnum, channelNamesOut, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        params.text("lines", lines);
        const char* word = lineGroupingWord(lineGrouping);
        params.text("lineGroupingType", word, static_cast<int32_t>(std::char_traits<char>::length(word)));
      },
      [&](tTask* task, tVector<tWideString>& list, tStatus2& status) {
        tWideString lineList = creationString(lines, status);
        tWideString name = creationString(channelNameIn, status);
        (lineGrouping == nQZVYXA100::kLineGroupingPerLine ? perLine : forAll)(task, lineList, name, list, status);
      });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrCreateAIVoltageChan(uint32_t* hostContext, RefnumCookie task, LStrHandle physicalChannel,
                                           LStrHandle channelNameIn, uint32_t terminalConfig, double minVal,
                                           double maxVal, uint32_t units, LStrHandle customScaleName,
                                           LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  return createVoltageChannels("VyrCreateAIVoltageChan", nQZMSAI100::MAPICreateAIVoltageChan, 0x1097, 0x1094,
                               hostContext, task, physicalChannel, channelNameIn, int32_t(terminalConfig), minVal,
                               maxVal, int32_t(units), customScaleName, channelNamesOut, extendedErrorInfo);
}

QZOXKAI_API int32_t VyrCreateAOVoltageChan(uint32_t* hostContext, RefnumCookie task, LStrHandle physicalChannel,
                                           LStrHandle channelNameIn, int32_t terminalConfig, double minVal,
                                           double maxVal, int32_t units, LStrHandle customScaleName,
                                           LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  return createVoltageChannels("VyrCreateAOVoltageChan", nQZMSAI100::MAPICreateAOVoltageChan, 0x1097, 0x1184,
                               hostContext, task, physicalChannel, channelNameIn, terminalConfig, minVal, maxVal,
                               units, customScaleName, channelNamesOut, extendedErrorInfo);
}

QZOXKAI_API int32_t VyrCreateDIChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo) {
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
