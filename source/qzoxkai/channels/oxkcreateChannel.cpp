// The frame's helpers and the channel-creation exports of shapes of their
// own: the digital ones, which choose their framework call by the line
// grouping, the strain-gage rosette with its two lists of names, and the
// generic form. The exports of one shape are generated from
// codegen/channelCreation.tsv.
#include "source/qzoxkai/channels/oxkcreateChannel.h"

#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzoxkai_nr_mbcs.h>

#include "hostbinding/hostArrays.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "source/qzoxkai/frame/taskNameTrace.h"
#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tTask;
using nQZMSAI100::tVector;
using nQZMSAI100::tWideString;

// Passes on the outcome of makeWorkingString. The conversion helpers skip their conversion when
// this is false; the writers of names ignore the result and go on, since the failure is already in
// the status.
bool makeCreationString(tWideString& text, uint32_t line, tStatus2& status, const char* source) {
  return makeWorkingString(text, source, line, status);
}

// Converts into a local string first and copies the result over at the end, so `text` keeps what
// it held if the conversion or the trimming fails. Only a failed copy touches it, and then it is
// emptied.
void fillCreationString(LStrHandle handle, bool trimmed, tWideString& text, const char* source, tStatus2& status,
                        uint32_t line) {
  // An export converts several strings in a row with one status. This test makes the first error
  // the one that lasts: the strings after it are left as they were made, and their own failures
  // are not recorded over it.
  if (status.isFatal()) return;
  tCaseInsensitiveWString converted;
  hostStringToWideString(handle, converted, status);
  // Trimming works on the converted text, not on the host's bytes, and is skipped for an empty
  // one. With `trimmed` set, "  volts " becomes "volts"; without it the spaces reach the
  // framework.
  if (trimmed && status.isNotFatal() && !converted.empty()) trimWideStringWithStatus(converted, status);
  if (status.isFatal()) return;
  // The converted text into the string made for it: a copy that cannot be
  // made is the string's own failure at its line.
  if (!allocationSucceeded([&] { text.assign(converted.data(), converted.size()); })) {
    // A failed copy must not leave part of a name behind, because the caller passes the string on
    // without looking at it again.
    text.clear();
    status.setCode(kErrorOutOfMemory, kComponent, source, line);
  }
}

namespace {

// Making and filling are two steps that report at the same `line`, so the host sees one place of
// failure per argument. The empty text comes back both for an empty input and for a failure; only
// the status tells them apart.
tWideString convertedCreationString(LStrHandle handle, bool trimmed, uint32_t line, tStatus2& status) {
  tWideString text;
  if (makeCreationString(text, line, status))
    fillCreationString(handle, trimmed, text, kCreateChannelSource, status, line);
  return text;
}

}  // namespace

tWideString creationString(LStrHandle handle, tStatus2& status, uint32_t line) {
  return convertedCreationString(handle, false, line, status);
}

tWideString trimmedCreationString(LStrHandle handle, tStatus2& status, uint32_t line) {
  return convertedCreationString(handle, true, line, status);
}

// `line` covers only the making of the string. The conversion is not given it, so an error found
// there, such as a second terminal name, does not carry the export's line.
tWideString singleTerminalString(uint32_t attributeID, LStrHandle handle, tStatus2& status, uint32_t line) {
  tWideString terminal;
  if (makeCreationString(terminal, line, status)) hostStringToSingleTerminalW(attributeID, handle, terminal, status);
  return terminal;
}

// The vector is returned whatever the copy reported, so a caller has to go by the status and not
// by the size: an empty vector is also the normal result for a null handle.
std::vector<double> creationReals(UHandle array, tStatus2& status) {
  std::vector<double> values;
  hostF64ArrayToVector(array, values, status);
  return values;
}

// The result 0 has two meanings: no attribute for a digital type, or an unknown type. Only the
// second writes to `record`, so a caller that needs to tell them apart must look there.
uint32_t remapAttributeEnumValue(uint32_t channelType, tStatusRecord& record) {
  switch (channelType) {
    case nQZVYXA100::kChannelTypeAI: return nQZMSAI100::kAttributeAIMeasurementType;
    case nQZVYXA100::kChannelTypeAO: return nQZMSAI100::kAttributeAOOutputType;
    case nQZVYXA100::kChannelTypeCI: return 0x18A0;
    case nQZVYXA100::kChannelTypeCO: return 0x18B5;
    // Digital types have no usage type to label, so 0 is a normal answer here and the record stays
    // untouched.
    case nQZVYXA100::kChannelTypeDI:
    case nQZVYXA100::kChannelTypeDO: return 0;
    case nQZVYXA100::kChannelTypePower: return 0x303D;
    default:
      setStatusRecordCode(record, kErrorValueNotSupported, kComponent, kUtilitiesSource, QZ_OWN_LINE);
      return 0;
  }
}

// Works in two stages: the plain look-up records the bare error, then an unknown type gets that
// error replaced by one with a description. If the description cannot be built, the bare error
// stands, so the caller sees kErrorValueNotSupported either way.
uint32_t remapAttributeEnumValueWithStatus(uint32_t channelType, tStatus2& status) {
  if (status.isFatal()) return 0;
  uint32_t attribute = 0;
  {
    // The inner block ends the bridge's life before the status is read below. Keep the look-up
    // inside it and the test of the code outside.
    tStatusBridge bridge(status);
    attribute = remapAttributeEnumValue(channelType, bridge);
  }
  // Known types leave here, the digital ones with 0. What follows only improves the error report
  // and no longer changes `attribute`.
  if (status.getCode() != kErrorValueNotSupported) return attribute;
  // The status names the channel type that has no usage-type attribute.
  tStatus2 local;
  // Building the description has its own status and a non-throwing allocation, so running out of
  // memory here cannot hide the error that is being described.
  auto* description = new (std::nothrow) nQZMDBG100::tStatus2Description(local);
  if (description) {
    nQZMDBG100::tEnumPropertyReportable value(nQZMSAI100::kAttributeChannelType, int32_t(channelType), local);
    description->addReportItem(nQZMDBG100::kReportKeyPropertyID, value, local);
  }
  if (!description || local.isFatal()) {
    // The description has not been handed to a status yet, so it is still this function's to free.
    // It may also be null here, which delete accepts.
    delete description;
    return attribute;
  }
  tStatus2 described;
  // The description goes over to the new status with this call and is not deleted here afterwards.
  // Any step added between its creation and this line must free it when leaving early.
  described.setCode(kErrorValueNotSupported, kComponent, kUtilitiesSource, QZ_OWN_LINE, description);
  status = described;
  return attribute;
}

// Returns a string literal for any value, never null, so callers measure its length without a
// test.
const char* lineGroupingWord(int32_t lineGrouping) {
  switch (lineGrouping) {
    case nQZVYXA100::kLineGroupingPerLine: return "SingleLinePerChannel";
    case nQZVYXA100::kLineGroupingForAll: return "MultipleLinesPerChannel";
    default: return "";
  }
}

namespace detail {

void writeChannelNames(tTask* task, const tVector<tWideString>& list, LStrHandle channelNamesOut,
                       tCreationLines lines, tStatus2& status) {
  tWideString text;
  // The result is ignored on purpose of order: a failure here is already in `status`, while the
  // names are still joined and written under a status of their own.
  makeCreationString(text, lines.names, status);
  writeChannelNames(task, list, text, channelNamesOut, kCreateChannelSource, lines.list, status);
}

// Joins the list into `text`, stores the text in the task's cache and then copies it to the host.
// The order matters: each later step depends on the joined text, and a failure of the join empties
// the host's string instead.
void writeChannelNames(tTask* task, const tVector<tWideString>& list, tWideString& text,
                       LStrHandle channelNamesOut, const char* source, uint32_t listLine, tStatus2& status) {
  // A fresh status keeps an error of the creation from deciding whether names are written.
  // Channels made before the creation failed can thus still be told to the host.
  tStatus2 names;
  // A list that failed to grow may lack names, so the error is set before the join. The fatal test
  // below then empties the output even if the names present could have been joined.
  if (list.allocationFailed()) names.setCode(kErrorOutOfMemory, kComponent, source, listLine);
  nQZMSAI100::cpListToStringW(list, text, names);
  if (names.isFatal()) {
    // The names cannot be told: the caller gets none rather than some.
    if (channelNamesOut) resizeHostString(channelNamesOut, 0);
  } else {
    // The cache gets the joined text even when the host passed no output handle; only the copy to
    // the host depends on the handle.
    nQZMSAI100::getChannelListCache(task).initializeChannelString(text, names);
    // A null handle receives nothing: a new handle would never reach the caller.
    if (channelNamesOut && names.isNotFatal()) wideStringToHostString(text, channelNamesOut, names);
  }
  // The two outcomes meet only here, after the output is settled, so the creation's own status had
  // no part in the steps above.
  nQZMDBG100::mergeStatusInto(status, names);
}

}  // namespace detail

namespace {

using tDigitalCreator = void (*)(tTask*, const tWideString&, const tWideString&, tVector<tWideString>&, tStatus2&);

// The source lines of a digital export: its two strings, then its names out.
struct tDigitalLines {
  uint32_t lines;
  uint32_t name;
  // Handed on whole to runCreateChannelExport, which reports a failed names string at the first
  // line and a failed list at the second.
  tCreationLines out;
};

// Carries both digital exports, which differ only in their traced name, source lines and pair of
// framework calls. The grouping picks the call: kLineGroupingPerLine takes `perLine`, and any
// other value, known or not, takes `forAll`.
int32_t createDigitalChannels(const char* tracedName, tDigitalLines sourceLines, tDigitalCreator perLine,
                              tDigitalCreator forAll, uint32_t* hostContext, RefnumCookie refnum, LStrHandle lines,
                              LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                              LStrHandle& extendedErrorInfo) {
  return runCreateChannelExport(
      tracedName, sourceLines.out, hostContext, refnum, channelNamesOut, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        // The trace names the channel name before the lines, the reverse of the order in which the
        // two are converted below.
        params.text("channelNameIn", channelNameIn);
        params.text("lines", lines);
        const char* word = lineGroupingWord(lineGrouping);
        // The length is passed with the word: 20 for "SingleLinePerChannel", 23 for
        // "MultipleLinesPerChannel" and 0 for an unknown grouping, whose number does not appear in
        // the trace.
        params.text("lineGroupingType", word, static_cast<int32_t>(std::char_traits<char>::length(word)));
      },
      [&](tTask* task, tVector<tWideString>& list, tStatus2& status) {
        // If this conversion fails, the name's is skipped, but the framework call is still made
        // and receives the failed status. It is that call which has to honour the error.
        tWideString lineList = creationString(lines, status, sourceLines.lines);
        tWideString name = creationString(channelNameIn, status, sourceLines.name);
        (lineGrouping == nQZVYXA100::kLineGroupingPerLine ? perLine : forAll)(task, lineList, name, list, status);
      });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrCreateDIChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo) {
  // The numbers are the lines reported on failure: 5922 for the `lines` string, 5926 for the
  // channel name, 5949 for the joined names and 5951 for a list that failed to grow. They are part
  // of what the host sees and do not follow this file's layout.
  return createDigitalChannels("VyrCreateDIChan", {5922, 5926, {5949, 5951}}, nQZMSAI100::MAPICreateDILineChan,
                               nQZMSAI100::MAPICreateDIPortChan, hostContext, task, lines, channelNameIn, lineGrouping,
                               channelNamesOut, extendedErrorInfo);
}

QZOXKAI_API int32_t VyrCreateDOChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo) {
  // The same layout of lines as for the input export. The per-line call must stay ahead of the
  // port call, since both have the same type and a swap would compile unnoticed.
  return createDigitalChannels("VyrCreateDOChan", {6007, 6011, {6034, 6036}}, nQZMSAI100::MAPICreateDOLineChan,
                               nQZMSAI100::MAPICreateDOPortChan, hostContext, task, lines, channelNameIn, lineGrouping,
                               channelNamesOut, extendedErrorInfo);
}

// --- The strain-gage rosette ---

namespace nQZOXKAI100 {
namespace {

// The rosette's source lines: its two strings, the calculated channels'
// list, the two names strings and the gages' list that failed to grow.
constexpr uint32_t kRosettePhysicalLine = 1599;
constexpr uint32_t kRosetteNameLine = 1603;
constexpr uint32_t kRosetteCalculatedListLine = 1617;
constexpr uint32_t kRosetteRawNamesLine = 1643;
constexpr uint32_t kRosetteCalculatedNamesLine = 1646;
constexpr uint32_t kRosetteRawListLine = 1649;

}  // namespace

namespace detail {

// Both texts are made before either list is joined. Should both fail, the status keeps the line of
// the raw names, because a later failure is recorded only when no error is held.
void writeRosetteNames(tTask* task, const tVector<tWideString>& raw, const tVector<tWideString>& calculated,
                       LStrHandle rawOut, LStrHandle calculatedOut, const tRosetteNameLines& lines,
                       tStatus2& status) {
  tWideString rawText, calculatedText;
  makeCreationString(rawText, lines.rawNames, status);
  makeCreationString(calculatedText, lines.calculatedNames, status);
  writeRosetteNames(task, raw, calculated, rawText, calculatedText, rawOut, calculatedOut, lines.rawList, status);
}

// Both lists are joined under one status before any output is touched. That is what lets a failure
// of either list empty both outputs, rather than hand the host gages without their calculated
// channels.
void writeRosetteNames(tTask* task, const tVector<tWideString>& raw, const tVector<tWideString>& calculated,
                       tWideString& rawText, tWideString& calculatedText, LStrHandle rawOut, LStrHandle calculatedOut,
                       uint32_t rawListLine, tStatus2& status) {
  tStatus2 names;
  if (raw.allocationFailed()) names.setCode(kErrorOutOfMemory, kComponent, kCreateChannelSource, rawListLine);
  nQZMSAI100::cpListToStringW(raw, rawText, names);
  nQZMSAI100::cpListToStringW(calculated, calculatedText, names);
  if (names.isNotFatal()) {
    // Only the gages' text goes to the cache, matching the export, where only the `raw` list
    // belongs to it.
    nQZMSAI100::getChannelListCache(task).initializeChannelString(rawText, names);
    // A null handle receives nothing: a new handle would never reach the caller.
    // A step that fails after the join leaves what it has not reached as it was.
    if (rawOut && names.isNotFatal()) wideStringToHostString(rawText, rawOut, names);
    if (calculatedOut && names.isNotFatal()) wideStringToHostString(calculatedText, calculatedOut, names);
  } else {
    // Names that cannot both be joined: the caller gets none rather than some.
    if (rawOut) resizeHostString(rawOut, 0);
    // This output is emptied even if its own list was joined well and only the gages' list failed.
    if (calculatedOut) resizeHostString(calculatedOut, 0);
  }
  nQZMDBG100::mergeStatusInto(status, names);
}

// The measurement types of the host's array: a vector that cannot take them
// is the array copy's failure, and the framework then gets none.
std::vector<nQZVYXA100::tStrainGageRosetteMeasurementType> rosetteMeasurementTypesOf(UHandle array,
                                                                                      tStatus2& status) {
  std::vector<nQZVYXA100::tStrainGageRosetteMeasurementType> measurementTypes;
  // Elements keep their order and repeats, and no value is checked against the enumeration: a host
  // element of 0xFFFFFFFF goes through int32_t as -1. Returning false reports that the element
  // could not be stored.
  eachHostArrayElement<uint32_t>(array, status, [&](uint32_t type) {
    return allocationSucceeded(
        [&] { measurementTypes.push_back(nQZVYXA100::tStrainGageRosetteMeasurementType(int32_t(type))); });
  });
  // All or none: if the third of four types cannot be stored, the two already taken are dropped,
  // so the framework is not given a shorter request than the host made.
  if (status.isFatal()) measurementTypes.clear();
  return measurementTypes;
}

}  // namespace detail

}  // namespace nQZOXKAI100

QZOXKAI_API int32_t VyrCreateAIRosetteStrainGageChan(
    uint32_t* hostContext, RefnumCookie task, LStrHandle physicalChannel, LStrHandle channelNameIn, double minVal,
    double maxVal, int32_t rosetteType, double gageOrientation, UHandle rosetteMeasurementTypes, int32_t strainConfig,
    double leadWireResist, int32_t excitSource, double excitValue, double gageFactor, double nominalGageResist,
    double poissonRatio, LStrHandle rawStrainChannelsOut, LStrHandle calculatedRosetteChannelsOut,
    LStrHandle extendedErrorInfo) {
  using namespace nQZOXKAI100;
  // Uses the general frame rather than runCreateChannelExport, which handles a single list of
  // names. This body therefore fetches the cache's list and writes the names back itself.
  return runCreateChannelFrame(
      "VyrCreateAIRosetteStrainGageChan", hostContext, task, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        params.text("physicalChannelName", physicalChannel);
        params.scalar("minVal", minVal, kTraceF64);
        params.scalar("maxVal", maxVal, kTraceF64);
        params.enumeration("rosetteType", nQZMSAI100::kAttributeRosetteType, rosetteType);
        params.scalar("gageOrientation", gageOrientation, kTraceF64);
        params.numericArray("rosetteMeasurementTypes", rosetteMeasurementTypes, 1, 4, kTraceI32Array);
        params.enumeration("strainConfig", nQZMSAI100::kAttributeStrainGageConfiguration, strainConfig);
        params.scalar("leadWireResist", leadWireResist, kTraceF64);
        params.enumeration("excitSource", nQZMSAI100::kAttributeExcitationSource, excitSource);
        params.scalar("excitValue", excitValue, kTraceF64);
        params.scalar("gageFactor", gageFactor, kTraceF64);
        params.scalar("nominalGageResist", nominalGageResist, kTraceF64);
        params.scalar("poissonRatio", poissonRatio, kTraceF64);
      },
      [&](tTask* t, tStatus2& status) {
        tWideString physical = creationString(physicalChannel, status, kRosettePhysicalLine);
        tWideString name = creationString(channelNameIn, status, kRosetteNameLine);
        auto measurementTypes = detail::rosetteMeasurementTypesOf(rosetteMeasurementTypes, status);
        // A reference into the task's cache, so the framework fills the cache directly. The
        // calculated channels go into a local list that ends with this call and reaches the host
        // only through the output string.
        tVector<tWideString>& raw = nQZMSAI100::getChannelListCache(t).getChannelListForInitialization();
        tVector<tWideString> calculated;
        // The reserve stands first in the test, so it runs even after an earlier error, but its
        // failure is recorded only when no error is held. A list that cannot allocate thus shows
        // up before the framework call.
        if (!calculated.reserve(1) && status.isNotFatal())
          status.setCode(kErrorOutOfMemory, kComponent, kCreateChannelSource, kRosetteCalculatedListLine);
        tLocalizedStringResourceCallback callback;
        nQZMSAI100::MAPICreateAIRosetteStrainGageChan(
            t, physical, name, minVal, maxVal, nQZVYXA100::tStrainGageRosetteType(rosetteType), gageOrientation,
            measurementTypes, nQZVYXA100::tStrainGageBridgeType(strainConfig), leadWireResist,
            nQZVYXA100::tExcitationSource(excitSource), excitValue, gageFactor, nominalGageResist, poissonRatio,
            callback, raw, calculated, status);
        // Reached after the framework call whatever status it left, and must come before the frame
        // traces the two output handles, which would otherwise show the caller's old contents.
        detail::writeRosetteNames(t, raw, calculated, rawStrainChannelsOut, calculatedRosetteChannelsOut,
                                  {kRosetteRawNamesLine, kRosetteCalculatedNamesLine, kRosetteRawListLine}, status);
      },
      [&](tTraceDescriptors& results) {
        results.text("rawStrainChannelsOut", rawStrainChannelsOut);
        results.text("calculatedRosetteChannelsOut", calculatedRosetteChannelsOut);
      });
}

// --- Calculated power ---

namespace {
// The lines of oxkcreateChannel at which the calculated-power creation's
// strings that cannot be made give kErrorOutOfMemory: its four converted
// strings in argument order, its output string and its channel list.
constexpr uint32_t kCalculatedPowerStringLines[] = {7834, 7838, 7842, 7847};
constexpr uint32_t kCalculatedPowerNamesLine = 7871;
constexpr uint32_t kCalculatedPowerListLine = 7874;
}  // namespace

QZOXKAI_API int32_t VyrCreateAICalculatedPowerChan(
    uint32_t* hostContext, RefnumCookie task, LStrHandle voltagePhysicalChannel, LStrHandle currentPhysicalChannel,
    LStrHandle channelNameIn, int32_t terminalConfig, double voltageMinVal, double voltageMaxVal,
    double currentMinVal, double currentMaxVal, int32_t units, int32_t shuntResistorLoc, double extShuntResistorVal,
    LStrHandle customScaleName, LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  using namespace nQZOXKAI100;
  // The braces pair the two lines for the names out: 7871 for the joined string, 7874 for the
  // list.
  return runCreateChannelExport(
      "VyrCreateAICalculatedPowerChan", {kCalculatedPowerNamesLine, kCalculatedPowerListLine}, hostContext, task, channelNamesOut, extendedErrorInfo,
      // Unlike the other creations, the strings are traced in argument order.
      [&](tTraceDescriptors& params) {
        params.text("voltagePhysicalChannelName", voltagePhysicalChannel);
        params.text("currentPhysicalChannelName", currentPhysicalChannel);
        params.text("channelNameIn", channelNameIn);
        params.enumeration("terminalConfig", nQZMSAI100::kAttributeAITerminalConfiguration, terminalConfig);
        params.scalar("voltageMinVal", voltageMinVal, kTraceF64);
        params.scalar("voltageMaxVal", voltageMaxVal, kTraceF64);
        params.scalar("currentMinVal", currentMinVal, kTraceF64);
        params.scalar("currentMaxVal", currentMaxVal, kTraceF64);
        params.enumeration("units", nQZMSAI100::kAttributePowerUnits, units);
        params.enumeration("shuntResistorLoc", nQZMSAI100::kAttributeShuntResistorLocation, shuntResistorLoc);
        params.scalar("extShuntResistorVal", extShuntResistorVal, kTraceF64Interval);
        params.text("customScaleName", customScaleName);
      },
      [&](tTask* t, tVector<tWideString>& list, tStatus2& status) {
        // The index into the line table follows the argument order and must move with it. If the
        // current channel's string cannot be made, the error names 7838, and the name and scale
        // after it stay empty.
        tWideString voltage = creationString(voltagePhysicalChannel, status, kCalculatedPowerStringLines[0]);
        tWideString current = creationString(currentPhysicalChannel, status, kCalculatedPowerStringLines[1]);
        tWideString name = creationString(channelNameIn, status, kCalculatedPowerStringLines[2]);
        // Only the scale name is trimmed; the two physical channels and the channel name keep
        // their white space for the framework.
        tWideString scale = trimmedCreationString(customScaleName, status, kCalculatedPowerStringLines[3]);
        nQZMSAI100::MAPICreateAICalculatedPowerChan(
            t, voltage, current, name, nQZVYXA100::tTerminalConfiguration(terminalConfig), voltageMinVal,
            voltageMaxVal, currentMinVal, currentMaxVal, nQZVYXA100::tPowerUnits(units),
            nQZVYXA100::tCurrentShuntResistorLocation(shuntResistorLoc), extShuntResistorVal, scale, list, status);
      });
}

// --- Channels of any kind ---

QZOXKAI_API int32_t VyrCreateChannel140(uint32_t* hostContext, RefnumCookie task, LStrHandle channelNameIn,
                                        LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                        uint32_t lineGroupingType, LStrHandle customScale, LStrHandle channelNamesOut,
                                        LStrHandle extendedErrorInfo) {
  using namespace nQZOXKAI100;
  // One line serves for both the names string and the list, through the one-argument form of
  // tCreationLines.
  return runCreateChannelExport(
      "VyrCreateChannel140", QZ_OWN_LINE, hostContext, task, channelNamesOut, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        params.text("physicalChannelName", physicalChannelName);
        // The usage type is labelled by the attribute its channel type
        // selects; what the look-up reports stays out of the call.
        tStatus2 scratch;
        // An unknown channel type gives an error here that must not stop the creation, as this is
        // only labelling for the trace. The framework call still receives the type as the host
        // gave it.
        uint32_t usageAttribute = remapAttributeEnumValueWithStatus(channelType, scratch);
        // For digital and unknown types the usage type is left out of the trace, as there is no
        // attribute to label it with; the channel type is traced in every case.
        if (usageAttribute != 0) params.enumeration("usageType", usageAttribute, usageType);
        params.enumeration("channelType", nQZMSAI100::kAttributeChannelType, int32_t(channelType));
        const char* word = lineGroupingWord(int32_t(lineGroupingType));
        params.text("lineGroupingType", word, static_cast<int32_t>(std::char_traits<char>::length(word)));
        params.text("customScale", customScale);
      },
      [&](tTask* t, tVector<tWideString>& list, tStatus2& status) {
        // No line is passed, so each string reports the line of its own call here. Splitting or
        // moving these calls changes the line that the host is told.
        tWideString name = creationString(channelNameIn, status);
        tWideString physical = creationString(physicalChannelName, status);
        tWideString scale = trimmedCreationString(customScale, status);
        // `usageType` stays a plain integer because its meaning depends on the channel type. The
        // casts check no range, so unknown values go to the framework unchanged.
        nQZMSAI100::MAPICreateChannel(t, name, physical, usageType, nQZVYXA100::tChannelType(channelType),
                                      nQZVYXA100::tLineGrouping(lineGroupingType), scale, list, status);
      });
}

// The form without a host context: it passes null and otherwise shares everything with
// VyrCreateChannel140, so its calls appear in the trace under that name too.
QZOXKAI_API int32_t VyrCreateChannel(RefnumCookie task, LStrHandle channelNameIn, LStrHandle physicalChannelName,
                                     int32_t usageType, uint32_t channelType, uint32_t lineGroupingType,
                                     LStrHandle customScale, LStrHandle channelNamesOut,
                                     LStrHandle extendedErrorInfo) {
  return VyrCreateChannel140(nullptr, task, channelNameIn, physicalChannelName, usageType, channelType,
                             lineGroupingType, customScale, channelNamesOut, extendedErrorInfo);
}
