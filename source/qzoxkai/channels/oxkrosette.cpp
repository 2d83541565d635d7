// The strain rosettes made with the gages' default settings: the names
// before the physical channels, two lists of names out (the gages', which
// the task's cache keeps, and the calculated channels'), and the localized
// names of the measurements through the callback the framework may call
// during the creation only.
#include <qzoxkai_nr_mbcs.h>

#include "source/qzoxkai/channels/oxkcreateChannel.h"
#include "source/qzoxkai/text/oxkstringPack.h"

namespace nQZOXKAI100 {
namespace {

// Its source lines: the two names strings, its two strings, the gages' list
// that failed to grow.
constexpr uint32_t kRawNamesLine = 5554;
constexpr uint32_t kCalculatedNamesLine = 5557;
constexpr uint32_t kNameLine = 5560;
constexpr uint32_t kPhysicalLine = 5563;
constexpr uint32_t kRawListLine = 5595;

}  // namespace
}  // namespace nQZOXKAI100

QZOXKAI_API int32_t VyrCreateAIStrainRosetteChannels(uint32_t* hostContext, RefnumCookie task,
                                                     LStrHandle channelNameIn, LStrHandle physicalChannelName,
                                                     int32_t rosetteType, double gageOrientation,
                                                     UHandle rosetteMeasurements, LStrHandle rawChannelNamesOut,
                                                     LStrHandle calculatedChannelNamesOut,
                                                     LStrHandle extendedErrorInfo) {
  using namespace nQZOXKAI100;
  using nQZMSAI100::tTask;
  using nQZMSAI100::tVector;
  using nQZMSAI100::tWideString;
  return runCreateChannelFrame(
      "VyrCreateAIStrainRosetteChannels", hostContext, task, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        // The measurements under their own name, also 8 or more, then their
        // count; neither without the array.
        if (const int32_t* sizes = tTraceDescriptors::hostArraySizes(rosetteMeasurements)) {
          params.arrayElements("rosetteMeasurements", tTraceDescriptors::hostArrayElements(rosetteMeasurements, 1, 4),
                               tTraceDescriptors::hostArrayElementCount(rosetteMeasurements, 1), 4, kTraceEnumArray);
          params.scalar("rosetteMeasurements.size", *sizes, kTraceI32);
        }
        params.text("physicalChannelName", physicalChannelName);
        params.enumeration("rosetteType", nQZMSAI100::kAttributeRosetteType, rosetteType);
      },
      [&](tTask* t, tStatus2& status) {
        // The two names strings and the two strings are made before either
        // string is converted or the framework called.
        tWideString rawText, calculatedText, name, physical;
        makeCreationString(rawText, kRawNamesLine, status);
        makeCreationString(calculatedText, kCalculatedNamesLine, status);
        makeCreationString(name, kNameLine, status);
        makeCreationString(physical, kPhysicalLine, status);
        fillCreationString(channelNameIn, false, name, kCreateChannelSource, status, kNameLine);
        fillCreationString(physicalChannelName, false, physical, kCreateChannelSource, status, kPhysicalLine);
        auto measurements = detail::rosetteMeasurementTypesOf(rosetteMeasurements, status);
        tVector<tWideString>& raw = nQZMSAI100::getChannelListCache(t).getChannelListForInitialization();
        tVector<tWideString> calculated;
        {
          // Lives only for the creation: the framework can ask for text only then.
          tLocalizedStringResourceCallback callback;
          nQZMSAI100::MAPICreateStrainRosetteChannels(t, name, physical,
                                                      nQZVYXA100::tStrainGageRosetteType(rosetteType),
                                                      gageOrientation, measurements, callback, raw, calculated,
                                                      status);
        }
        detail::writeRosetteNames(t, raw, calculated, rawText, calculatedText, rawChannelNamesOut,
                                  calculatedChannelNamesOut, kRawListLine, status);
      },
      [&](tTraceDescriptors& results) {
        results.text("rawChannelNamesOut", rawChannelNamesOut);
        results.text("calculatedChannelNamesOut", calculatedChannelNamesOut);
      });
}
