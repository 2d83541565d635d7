// The switch operations that give something back: the path between two
// channels with its status, and the positions and closure counts of relays.
// A null output pointer ends the call before any name is read; the lists'
// arrays are written after the query, which runs whatever the handle is.
#include "source/qzoxkai/devices/oxkimmediateSwitching.h"

#include <algorithm>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/deviceServicesApi.h>

#include "hostbinding/hostArrays.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"

using namespace nQZOXKAI100;

namespace {

// Answers switch and relay queries into variables and handles the caller owns. Each export gives
// runDeviceExport one lambda that traces the inputs, one that does the work and one that traces
// the results; all capture by reference, so the last sees what the work wrote through the caller's
// pointers. The work trims the names, makes one framework call and passes the answer on. Scalars
// are stored by the framework straight into the caller's variable, while the path and the lists go
// through a local first.
constexpr const char* kSource = kSwitchingSource;
// The most relay positions a list traces.
constexpr int32_t kTracedPositions = 5;

// An unknown position gives an empty text and not null, because traceLabel measures the label's
// length.
const char* positionLabel(int32_t position) {
  return position == nQZMSAI100::kRelayOpen ? "RelayPositionOpen"
         : position == nQZMSAI100::kRelayClosed ? "RelayPositionClosed"
                                                  : "";
}

// The i32 count of a host array and its elements, when the handle and its
// block exist.
const int32_t* hostArrayOf(UHandle array, int32_t& count) {
  // The handle points to a pointer to the block, so both levels are tested, the outer one first.
  // `count` is left alone when null is returned, so callers must test the result before using it.
  if (!array || !*array) return nullptr;
  count = *reinterpret_cast<const int32_t*>(*array);
  // The elements follow the 4-byte count directly: with a count of 3 they start at bytes 4, 8 and
  // 12.
  return reinterpret_cast<const int32_t*>(*array) + 1;
}

}  // namespace

extern "C" {

// Unlike the single-relay queries, this one reads its names before it tests the output pointer.
// With both a bad channel name and a null `pathStatus`, the caller therefore gets the name's
// error.
QZOXKAI_API int32_t VyrSwitchFindPath(LStrHandle switchChannel1, LStrHandle switchChannel2, LStrHandle desiredPath,
                                      int32_t* pathStatus, LStrHandle errorText) {
  const tNameArgument names[] = {{"switchChannel1", switchChannel1, 178}, {"switchChannel2", switchChannel2, 180}};
  return runDeviceExport(
      "VyrSwitchFindPath", errorText, kSource,
      [&](tTraceDescriptors& p) {
        traceNameArguments(p, names);
        // Shows what the handle holds before the call, since the work may later overwrite that
        // text with the path found.
        p.text("desiredPath", desiredPath);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString channels[2];
        tCaseInsensitiveWString path;
        readNameArguments(names, channels, tNameCleaning::kTrimmed, kSource, status);
        makeWorkingString(path.str(), kSource, 183, status);
        if (!pathStatus) {
          // Raised only when nothing failed before it.
          if (status.isNotFatal()) status.setCode(kErrorNullOutput, kComponent, kSource, 195);
          return;
        }
        // The path arrives in the local string and is converted below; the path status goes
        // directly to the caller.
        nQZMSAI100::MAPISwitchFindPath(channels[0].str(), channels[1].str(), path.str(), *pathStatus, status);
        LStrHandle out = desiredPath;  // a null handle receives nothing
        if (out) wideStringToHostString(path.str(), out, status);
      },
      [&](tTraceDescriptors& r) {
        // Tested again because the work may have ended early on a null pointer. The other scalar
        // result traces do the same.
        if (pathStatus) r.scalar("*pathStatus", *pathStatus, kTraceI32);
      });
}

QZOXKAI_API int32_t VyrSwitchGetSingleRelayPosition(LStrHandle relay, int32_t* relayPosition, LStrHandle errorText) {
  const tNameArgument names[] = {{"devices", relay, 414}};
  return runDeviceExport(
      "VyrSwitchGetSingleRelayPosition", errorText, kSource, [&](tTraceDescriptors& p) { traceNameArguments(p, names); },
      [&](tStatus2& status) {
        // The pointer is tested first, so a null one is reported whatever the relay name holds.
        // The trailing `void()` makes the returned expression void, as the lambda's other way out
        // is.
        if (!relayPosition) return status.setCode(kErrorNullOutput, kComponent, kSource, 421), void();
        // An array of one, because readNameArguments takes its count from the array types and both
        // must have the same length.
        tCaseInsensitiveWString name[1];
        readNameArguments(names, name, tNameCleaning::kTrimmed, kSource, status);
        nQZMSAI100::MAPISwitchGetSingleRelayPosition(name[0].str(), *relayPosition, status);
      },
      [&](tTraceDescriptors& r) {
        if (relayPosition) traceLabel(r, "relayPosition", positionLabel(*relayPosition));
      });
}

// "count" traces the output pointer's own value, as the caller's trace has it.
QZOXKAI_API int32_t VyrSwitchGetSingleRelayCount(LStrHandle relay, uint32_t* count, LStrHandle errorText) {
  const tNameArgument names[] = {{"devices", relay, 458}};
  return runDeviceExport(
      "VyrSwitchGetSingleRelayCount", errorText, kSource,
      [&](tTraceDescriptors& p) {
        traceNameArguments(p, names);
        // Only the address is traced here; the value behind it is read in the result trace, after
        // the query.
        p.scalar("count", reinterpret_cast<uint64_t>(count), kTraceAddress);
      },
      [&](tStatus2& status) {
        if (!count) return status.setCode(kErrorNullOutput, kComponent, kSource, 465), void();
        tCaseInsensitiveWString name[1];
        readNameArguments(names, name, tNameCleaning::kTrimmed, kSource, status);
        nQZMSAI100::MAPISwitchGetSingleRelayCount(name[0].str(), *count, status);
      },
      [&](tTraceDescriptors& r) {
        if (count) r.scalar("(*count)", *count, kTraceU32);
      });
}

// The handle comes by value, so the caller's own handle variable cannot be replaced, only what it
// refers to. No null test precedes the query, unlike in the single-relay calls.
QZOXKAI_API int32_t VyrSwitchGetMultipleRelayPositions(LStrHandle relays, UHandle positions, LStrHandle errorText) {
  const tNameArgument names[] = {{"devices", relays, 500}};
  return runDeviceExport(
      "VyrSwitchGetMultipleRelayPositions", errorText, kSource,
      [&](tTraceDescriptors& p) { traceNameArguments(p, names); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString name[1];
        readNameArguments(names, name, tNameCleaning::kTrimmed, kSource, status);
        nQZPAL100::tVector<int32_t> found;
        nQZMSAI100::MAPISwitchGetMultipleRelayPositions(name[0].str(), found, status);
        // Reached even when the query failed; the converter is handed the status along with the
        // list.
        i32VectorToHostArray({found.begin(), found.end()}, positions, status);
      },
      [&](tTraceDescriptors& r) {
        int32_t n = 0;
        const int32_t* elements = hostArrayOf(positions, n);
        if (!elements) return;
        r.arraySizes("positions", &n, 1);
        // The size traced above is the full count, but the labels stop at kTracedPositions: 8
        // positions give size 8 and labels for indexes 0 to 4, while 2 give both. A count of zero
        // gives no labels.
        for (int32_t i = 0; i < std::min(n, kTracedPositions); ++i)
          traceLabel(r, "relayPosition", positionLabel(elements[i]));
      });
}

// Follows the multiple-positions query with unsigned counts. Its result trace passes the handle
// itself to numericArray, so neither hostArrayOf nor the kTracedPositions limit applies.
QZOXKAI_API int32_t VyrSwitchGetMultipleRelayCounts(LStrHandle relays, UHandle counts, LStrHandle errorText) {
  const tNameArgument names[] = {{"devices", relays, 540}};
  return runDeviceExport(
      "VyrSwitchGetMultipleRelayCounts", errorText, kSource,
      [&](tTraceDescriptors& p) { traceNameArguments(p, names); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString name[1];
        readNameArguments(names, name, tNameCleaning::kTrimmed, kSource, status);
        nQZPAL100::tVector<uint32_t> found;
        nQZMSAI100::MAPISwitchGetMultipleRelayCounts(name[0].str(), found, status);
        u32VectorToHostArray({found.begin(), found.end()}, counts, status);
      },
      [&](tTraceDescriptors& r) { r.numericArray("counts", counts, 1, 4, kTraceU32Array); });
}

}  // extern "C"
