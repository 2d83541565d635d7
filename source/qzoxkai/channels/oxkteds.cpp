// The generic creation of analog-input channels described by their sensors'
// data sheets (TEDS), and the TEDS configuration of physical channels (below):
// usage type, channel type and line grouping given by
// the host and handed to the framework untested, the channels made from the
// data sheets (the framework's description argument 1). The 18 TEDS
// creations of one kind each are rows of codegen/channelCreation.tsv.
#include <qzoxkai_nr_mbcs.h>
#include <qzmhwcf/qzmhwcf.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tedsConfiguration.h>

#include "hostbinding/hostArrays.h"
#include "source/qzoxkai/channels/oxkcreateChannel.h"
#include "source/qzoxkai/devices/oxkdeviceServices.h"
#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {
namespace {

// Names the origin in the statuses raised here. The creation frame, the string helpers and the
// TEDS exports below all take it, so a failure points to this source plus a number.
constexpr const char* kTedsSource = nStatusSource::kTeds;

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

// Does the creation inside the shared channel frame, which takes three callbacks: one traces the
// parameters, one works on the task and one traces the names written out. The host's numbers are
// only cast on the way, so a value outside the framework's enumerations reaches it unchanged.
QZOXKAI_API int32_t VyrCreateChannelAITeds140(uint32_t* hostContext, RefnumCookie task, LStrHandle channelNameIn,
                                              LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                              uint32_t lineGroupingType, LStrHandle customScale,
                                              LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  using nQZMSAI100::tTask;
  using nQZMSAI100::tVector;
  using nQZMSAI100::tWideString;
  // The traced name has no 140, so a call through either export appears under the same name in the
  // trace.
  return runCreateChannelFrame(
      "VyrCreateChannelAITeds", hostContext, task, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("channelNameIn", channelNameIn);
        params.text("physicalChannelName", physicalChannelName);
        // The usage type is an analog input's measurement type, whatever the channel type.
        params.enumeration("usageType", nQZMSAI100::kAttributeAIMeasurementType, usageType);
        // The cast keeps the bits but changes the sign of large values: 4294967295 is traced as
        // -1.
        params.enumeration("channelType", nQZMSAI100::kAttributeChannelType, int32_t(channelType));
        // The grouping is traced as a word, not a number. The length is counted up to the
        // terminating zero and excludes it, so lineGroupingWord has to give a terminated string
        // for every value the host may send.
        const char* word = lineGroupingWord(int32_t(lineGroupingType));
        params.text("lineGroupingType", word, static_cast<int32_t>(std::char_traits<char>::length(word)));
        params.text("customScale", customScale);
      },
      [&](tTask* t, tStatus2& status) {
        // The four strings are made before any is converted, each failing at
        // its own line of this source.
        tWideString namesText, name, physical, scale;
        // Working text for the names on their way out. It is made with the inputs but used only by
        // writeChannelNames at the end.
        makeCreationString(namesText, QZ_OWN_LINE, status, kTedsSource);
        makeCreationString(name, QZ_OWN_LINE, status, kTedsSource);
        makeCreationString(physical, QZ_OWN_LINE, status, kTedsSource);
        makeCreationString(scale, QZ_OWN_LINE, status, kTedsSource);
        // A reference into the task's cache, not a copy: the framework fills the cached list
        // itself, and the same list is then written to the host. A local vector here would leave
        // the cache without the new names.
        tVector<tWideString>& list = nQZMSAI100::getChannelListCache(t).getChannelListForInitialization();
        // The names are written whatever the creation reported.
        runCatchingExceptions(status, kTedsSource, [&](tStatus2& s) {
          // The status is not tested between the conversions and the creation. A conversion that
          // fails without throwing still leads to the framework call, which receives that failure
          // in `s`.
          fillCreationString(channelNameIn, false, name, kTedsSource, s);
          fillCreationString(physicalChannelName, false, physical, kTedsSource, s);
          fillCreationString(customScale, true, scale, kTedsSource, s);
          nQZMSAI100::MAPICreateChannel(t, name, physical, usageType, nQZVYXA100::tChannelType(channelType),
                                        nQZVYXA100::tLineGrouping(lineGroupingType), scale,
                                        nQZMSAI100::kChannelDescribedByTeds, list, s);
        });
        // Stays outside the block above, so that an exception caught there does not skip the
        // output.
        detail::writeChannelNames(t, list, namesText, channelNamesOut, kTedsSource, QZ_OWN_LINE, status);
      },
      [&](tTraceDescriptors& results) { results.text("channelNamesOut", channelNamesOut); }, kTedsSource);
}

// The form without a host context: it passes null for it and hands on the other arguments in the
// same order.
QZOXKAI_API int32_t VyrCreateChannelAITeds(RefnumCookie task, LStrHandle channelNameIn,
                                           LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                           uint32_t lineGroupingType, LStrHandle customScale,
                                           LStrHandle channelNamesOut, LStrHandle extendedErrorInfo) {
  return VyrCreateChannelAITeds140(nullptr, task, channelNameIn, physicalChannelName, usageType, channelType,
                                   lineGroupingType, customScale, channelNamesOut, extendedErrorInfo);
}

// --- The TEDS configuration ---
//
// Ten exports on the frame without a task (no lock), one framework call each
// (qzvyx/tedsConfiguration.h), made whatever the status holds. Names are
// made, converted and trimmed in host order, each failing at its own line of
// this source; a path is the host string's bytes, white-space filtered by the
// framework; the configure exports take a filtered path of "/" as no path.
// Scan, remote clear and revert are never traced.

namespace nQZOXKAI100 {
namespace {

using nDevices::readTrimmedName;

// A local narrow path, made at `line`, then the host's bytes filtered.
void readPath(LStrHandle handle, std::string& path, uint32_t line, tStatus2& status) {
  // Reserving first gives the making of the string its own failure, reported at `line`. The path
  // then stays empty and nothing is converted; an error already in the status is kept.
  if (!allocationSucceeded([&] { path.reserve(8); })) {
    if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kTedsSource, line);
    return;
  }
  {
    // The braces end the bridge's life before the filter below works on the same status.
    tStatusBridge bridge(status);
    convertHostStringToByteString(handle, path, bridge);
  }
  nQZMSAI100::filterWhiteSpacemb(path, status);
}

// The configure exports' path: a filtered "/" is no path.
void readConfigurePath(LStrHandle handle, std::string& path, uint32_t line, tStatus2& status) {
  // The comparison must follow the filtering, so that a slash left alone once white space is
  // removed also counts. Only the exact text matches: "/" becomes empty, while "/a" stays as it
  // is.
  readPath(handle, path, line, status);
  if (path == "/") path.clear();
}

// The bytes of a host u8 array (none for a null handle or block).
void readBitstream(UHandle bitstream, nQZPAL100::tVector<uint8_t>& bytes, tStatus2& status) {
  // Returning early leaves `bytes` as it was. The function never clears it, so the caller passes a
  // fresh vector and gets an empty one back for a null array or a fatal status.
  if (!bitstream || status.isFatal()) return;
  eachElement<uint8_t>(*bitstream, status, [&](uint8_t b, tStatusRecord&) { return bytes.push_back(b); });
}

// Chosen by the fifth argument, for an export that also traces outputs. It adds the source name; a
// null `traced` marks an export that is not traced.
int32_t runTedsExport(const char* traced, LStrHandle errorText, auto&& traceParams, auto&& work,
                      auto&& traceResults) {
  return runDeviceExport(traced, errorText, kTedsSource, traceParams, work, traceResults);
}

// The form for exports whose only result is their status and error text.
int32_t runTedsExport(const char* traced, LStrHandle errorText, auto&& traceParams, auto&& work) {
  return runDeviceExport(traced, errorText, kTedsSource, traceParams, work);
}

// An export on two trimmed names, (first, second) to `call`.
template <class Call>
int32_t onTwoNames(const char* traced, const char* firstName, LStrHandle first, uint32_t firstLine,
                   const char* secondName, LStrHandle second, uint32_t secondLine, LStrHandle errorText, Call&& call) {
  // Trace labels are required even when `traced` is null, since the same callback is built for
  // both cases.
  return runTedsExport(
      traced, errorText,
      [&](tTraceDescriptors& d) {
        // The host's own strings are traced, so the trace shows the names before trimming.
        d.text(firstName, first);
        d.text(secondName, second);
      },
      [&](tStatus2& status) {
        // Both names are read and `call` is made without a status test in between, so `call` must
        // cope with a status that is already fatal. The strings end with this callback; `call`
        // must not keep references to them.
        tCaseInsensitiveWString a, b;
        readTrimmedName(first, a, kTedsSource, firstLine, status);
        readTrimmedName(second, b, kTedsSource, secondLine, status);
        call(a.str(), b.str(), status);
      });
}

}  // namespace
}  // namespace nQZOXKAI100

// Reads the channel as wide text and the path as bytes. An empty path, or "/" turned into one,
// reaches the framework as no file.
QZOXKAI_API int32_t VyrConfigureTeds(LStrHandle physicalChannel, LStrHandle filePath, LStrHandle extendedErrorInfo) {
  return runTedsExport(
      "VyrConfigureTeds", extendedErrorInfo,
      [&](tTraceDescriptors& d) {
        d.text("physicalChannel", physicalChannel);
        d.text("filePath", filePath);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channel;
        std::string path;
        // 55 here and 60 below are the numbers reported when the channel or the path fails. They
        // are fixed values that do not follow the code when it moves, and they differ so that the
        // two failures can be told apart.
        readTrimmedName(physicalChannel, channel, kTedsSource, 55, status);
        readConfigurePath(filePath, path, 60, status);
        nQZMSAI100::MAPIConfigureTeds(channel.str(), path, status);
      });
}

// A handle the hardware-configuration library has not issued is refused
// before the framework is called: its null configuration is never used.
QZOXKAI_API int32_t VyrConfigureRemoteTeds(uint32_t mhwConfiguration, LStrHandle physicalChannel,
                                           LStrHandle filePath, LStrHandle extendedErrorInfo) {
  return runTedsExport(
      "VyrConfigureRemoteTeds", extendedErrorInfo,
      [&](tTraceDescriptors& d) {
        d.scalar("mhwConfiguration", mhwConfiguration, kTraceI32);
        d.text("physicalChannel", physicalChannel);
        d.text("filePath", filePath);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channel;
        std::string path;
        readTrimmedName(physicalChannel, channel, kTedsSource, 195, status);
        readConfigurePath(filePath, path, 200, status);
        // Looked up after the strings are read, so a failure in reading them is reported in
        // preference to an unknown handle. The pointer is only borrowed: nothing here deletes it.
        nQZMHWCF100::tMHWConfiguration* configuration =
            nQZMHWCF100::tMHWConfiguration::handleToPtr(mhwConfiguration);
        if (!configuration) {
          // Sets the error only if none is there yet; the return is taken either way, so the null
          // pointer never reaches the framework.
          if (status.isNotFatal()) QZ_SET_STATUS_FROM(status, kErrorMissingObject, kTedsSource);
          return;
        }
        nQZMSAI100::MAPIConfigureTeds(configuration, channel.str(), path, status);
      });
}

QZOXKAI_API int32_t VyrWriteToTedsFromFile(LStrHandle physicalChannel, LStrHandle filePath,
                                           uint32_t basicTEDSOptions, LStrHandle extendedErrorInfo) {
  return runTedsExport(
      "VyrWriteToTedsFromFile", extendedErrorInfo,
      [&](tTraceDescriptors& d) {
        d.text("physicalChannel", physicalChannel);
        d.text("filePath", filePath);
        d.scalar("basicTEDSOptions", basicTEDSOptions, kTraceI32);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channel;
        std::string path;
        readTrimmedName(physicalChannel, channel, kTedsSource, 104, status);
        // Uses readPath, not the configure variant, so a path of "/" is passed on as it stands.
        readPath(filePath, path, 109, status);
        // The framework has one write function for both sources and takes a path and bytes
        // together. This export fills the path and gives an empty vector; the array export does
        // the reverse.
        const nQZPAL100::tVector<uint8_t> none;
        nQZMSAI100::MAPIWriteToTeds(channel.str(), path, none,
                                    nQZVYXA100::tWriteBasicTEDSOptions(basicTEDSOptions), status);
      });
}

QZOXKAI_API int32_t VyrWriteToTedsFromArray(LStrHandle physicalChannel, UHandle bitstream, uint32_t basicTEDSOptions,
                                            LStrHandle extendedErrorInfo) {
  return runTedsExport(
      "VyrWriteToTedsFromArray", extendedErrorInfo,
      [&](tTraceDescriptors& d) {
        d.text("physicalChannel", physicalChannel);
        d.numericArray("bitstream", bitstream, 1, 1, kTraceU8Array);
        d.scalar("basicTEDSOptions", basicTEDSOptions, kTraceI32);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channel;
        readTrimmedName(physicalChannel, channel, kTedsSource, 150, status);
        nQZPAL100::tVector<uint8_t> bytes;
        // A null array gives no bytes, and the framework is still called with that empty vector.
        readBitstream(bitstream, bytes, status);
        nQZMSAI100::MAPIWriteToTeds(channel.str(), nQZMSAI100::tConstCache::emptyStrMB, bytes,
                                    nQZVYXA100::tWriteBasicTEDSOptions(basicTEDSOptions), status);
      });
}

QZOXKAI_API int32_t VyrScanForHardwareTeds(LStrHandle system, LStrHandle device, LStrHandle extendedErrorInfo) {
  // The null first argument keeps the scan out of the trace; 244 and 249 are the numbers reported
  // for a failing system or device name.
  return onTwoNames(nullptr, "system", system, 244, "device", device, 249, extendedErrorInfo,
                    [](const nQZMSAI100::tWideString& a, const nQZMSAI100::tWideString& b, tStatus2& status) {
                      nQZMSAI100::MAPIScanForHardwareTeds(a, b, status);
                    });
}

QZOXKAI_API int32_t VyrClearTeds(LStrHandle physicalChannel, LStrHandle extendedErrorInfo) {
  return runTedsExport(
      "VyrClearTeds", extendedErrorInfo, [&](tTraceDescriptors& d) { d.text("physicalChannel", physicalChannel); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channel;
        readTrimmedName(physicalChannel, channel, kTedsSource, 281, status);
        // The overload with one name; the remote export below calls the one with two.
        nQZMSAI100::MAPIClearTeds(channel.str(), status);
      });
}

QZOXKAI_API int32_t VyrClearRemoteTeds(LStrHandle system, LStrHandle physicalChannel, LStrHandle extendedErrorInfo) {
  // The order matters: system first, then channel. Both arrive as the same type, so swapping them
  // would still compile. The lambda also settles which MAPIClearTeds overload is called.
  return onTwoNames(nullptr, "system", system, 314, "physicalChannel", physicalChannel, 319, extendedErrorInfo,
                    [](const nQZMSAI100::tWideString& a, const nQZMSAI100::tWideString& b, tStatus2& status) {
                      nQZMSAI100::MAPIClearTeds(a, b, status);
                    });
}

QZOXKAI_API int32_t VyrIsTedsConfigured(LStrHandle hostname, LStrHandle physicalChannel, uint32_t* isTedsConfigured,
                                        uint32_t* templateID, LStrHandle extendedErrorInfo) {
  return runTedsExport(
      "VyrIsTedsConfigured", extendedErrorInfo,
      [&](tTraceDescriptors& d) {
        d.text("hostname", hostname);
        d.text("physicalChannel", physicalChannel);
      },
      [&](tStatus2& status) {
        // Tested before any name is read, because the framework takes the template identifier by
        // reference and a null pointer cannot be bound to one. On this path neither output is
        // written and the framework is not called.
        if (!isTedsConfigured || !templateID) {
          if (status.isNotFatal()) status.setCode(kErrorNullOutput, kComponent, kTedsSource, 369);
          return;
        }
        tCaseInsensitiveWString host, channel;
        // Neither name's failure stops the call below, and its answer is stored whatever the
        // status holds. Callers should read the outputs only after checking the returned status.
        readTrimmedName(hostname, host, kTedsSource, 355, status);
        readTrimmedName(physicalChannel, channel, kTedsSource, 360, status);
        *isTedsConfigured = nQZMSAI100::MAPIIsTedsConfigured(host.str(), channel.str(), *templateID, status);
      },
      [&](tTraceDescriptors& r) {
        // Each pointer is tested again because the work's early return does not protect this
        // separate callback. With only templateID null, the other value could still be read here,
        // holding what the caller had put in it.
        if (isTedsConfigured) r.scalar("*isTedsConfigured", *isTedsConfigured, kTraceBool);
        if (templateID) r.scalar("*templateID", *templateID, kTraceU32);
      });
}

QZOXKAI_API int32_t VyrRevertTedsChanges(LStrHandle device, LStrHandle extendedErrorInfo) {
  // tTraceNothing fills the parameter callback's place, as this export has no traced name.
  return runTedsExport(nullptr, extendedErrorInfo, tTraceNothing{}, [&](tStatus2& status) {
    tCaseInsensitiveWString name;
    readTrimmedName(device, name, kTedsSource, 404, status);
    nQZMSAI100::MAPIRevertTedsChanges(name.str(), status);
  });
}

QZOXKAI_API int32_t VyrSaveTeds(LStrHandle hostname, LStrHandle physicalChannel, LStrHandle extendedErrorInfo) {
  // The one user of onTwoNames that passes a traced name, so here the two labels do reach the
  // trace.
  return onTwoNames("VyrSaveTeds", "hostname", hostname, 434, "physicalChannel", physicalChannel, 439,
                    extendedErrorInfo, [](const nQZMSAI100::tWideString& a, const nQZMSAI100::tWideString& b, tStatus2& status) {
                      nQZMSAI100::MAPISaveTeds(a, b, status);
                    });
}
