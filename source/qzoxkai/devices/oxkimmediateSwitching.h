// The switch operations outside any task: every one traces its names (and
// `waitForSettling` as a Boolean over its 4 bytes), trims them and makes one
// framework call. The operations that take only names and `waitForSettling`
// are rows of codegen/switchOperations.tsv, on runSwitchOperation; the path
// and the relay queries are written in oxkimmediateSwitching.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/qzoxkai/devices/oxkdeviceServices.h"

namespace nQZOXKAI100 {

inline constexpr const char* kSwitchingSource = nStatusSource::kImmediateSwitching;

// The operation of `tracedName` on its names: `call(names, status)` with the
// names trimmed; `waitForSettling`, when the operation has one, traced after
// the names.
template <size_t N, class Call>
int32_t runSwitchOperation(const char* tracedName, const tNameArgument (&arguments)[N],
                           const uint32_t* waitForSettling, LStrHandle errorText, Call&& call) {
  return runDeviceExport(
      tracedName, errorText, kSwitchingSource,
      [&](tTraceDescriptors& p) {
        traceNameArguments(p, arguments);
        if (waitForSettling) p.scalar("waitForSettling", *waitForSettling, kTraceBool);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString names[N];
        readNameArguments(arguments, names, tNameCleaning::kTrimmed, kSwitchingSource, status);
        call(names, status);
      });
}

}  // namespace nQZOXKAI100
