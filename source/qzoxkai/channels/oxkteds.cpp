// The generic creation of analog-input channels described by their sensors'
// data sheets (TEDS): usage type, channel type and line grouping given by
// the host and handed to the framework untested, the channels made from the
// data sheets (the framework's description argument 1). The 18 TEDS
// creations of one kind each are rows of codegen/channelCreation.tsv.
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/channels/oxkcreateChannel.h"

namespace nQZOXKAI100 {
namespace {

constexpr const char* kTedsSource = nStatusSource::kTeds;

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrCreateChannelAITeds140(uint32_t* hostContext, RefnumCookie task, LStrHandle channelNameIn,
                                              LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                              uint32_t lineGroupingType, LStrHandle customScale,
                                              LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  using nQZMSAI100::tTask;
  using nQZMSAI100::tVector;
  using nQZMSAI100::tWideString;
  return runCreateChannelFrame(
      "VyrCreateChannelAITeds", hostContext, task, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        params.text("physicalChannelName", physicalChannelName);
        // The usage type is an analog input's measurement type, whatever the channel type.
        params.enumeration("usageType", nQZMSAI100::kAttributeAIMeasurementType, usageType);
        params.enumeration("channelType", nQZMSAI100::kAttributeChannelType, int32_t(channelType));
        const char* word = lineGroupingWord(int32_t(lineGroupingType));
        params.text("lineGroupingType", word, static_cast<int32_t>(std::char_traits<char>::length(word)));
        params.text("customScale", customScale);
      },
      [&](tTask* t, tStatus2& status) {
        // The four strings are made before any is converted, each failing at
        // its own line of this source.
        tWideString namesText, name, physical, scale;
        makeCreationString(namesText, __LINE__, status, kTedsSource);
        makeCreationString(name, __LINE__, status, kTedsSource);
        makeCreationString(physical, __LINE__, status, kTedsSource);
        makeCreationString(scale, __LINE__, status, kTedsSource);
        tVector<tWideString>& list = nQZMSAI100::getChannelListCache(t).getChannelListForInitialization();
        // The names are written whatever the creation reported.
        runCatchingExceptions(status, kTedsSource, [&](tStatus2& s) {
          fillCreationString(channelNameIn, false, name, kTedsSource, s);
          fillCreationString(physicalChannelName, false, physical, kTedsSource, s);
          fillCreationString(customScale, true, scale, kTedsSource, s);
          nQZMSAI100::MAPICreateChannel(t, name, physical, usageType, nQZVYXA100::tChannelType(channelType),
                                        nQZVYXA100::tLineGrouping(lineGroupingType), scale,
                                        nQZMSAI100::kChannelDescribedByTeds, list, s);
        });
        detail::writeChannelNames(t, list, namesText, channelNamesOut, kTedsSource, __LINE__, status);
      },
      [&](tTraceDescriptors& results) { results.text("channelNamesOut", channelNamesOut); }, kTedsSource);
}

QZOXKAI_API int32_t VyrCreateChannelAITeds(RefnumCookie task, LStrHandle channelNameIn,
                                           LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                           uint32_t lineGroupingType, LStrHandle customScale,
                                           LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  return VyrCreateChannelAITeds140(nullptr, task, channelNameIn, physicalChannelName, usageType, channelType,
                                   lineGroupingType, customScale, channelNamesOut, extendedErrorInfo);
}
