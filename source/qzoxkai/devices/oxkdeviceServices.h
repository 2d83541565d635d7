// What the device-service exports share: the frame without a task, with the
// caller's own error-text handle, and the names they take from the host.
//
// A name argument is a host string passed as the handle itself. Each gets a
// working string of its own, all made before any is converted (one that
// cannot be made is -50352 at the argument's line of the family's source);
// then each in host order is converted from the system code page and either
// trimmed at both ends (routes, switches, meta-routing) or white-space
// filtered by the framework (network devices). A conversion does nothing
// once the status holds an error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

// Runs `work(status)` as a device-service export: no task, no lock, the
// caller's handle `errorText` (may be null) for the error text; `tracedName`
// null for a call that is never traced.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runDeviceExport(const char* tracedName, LStrHandle errorText, const char* source, TraceParams&& traceParams,
                        Work&& work, TraceResults&& traceResults = {}) {
  return runFrame<kTasklessHandleByValueForm>({.tracedName = tracedName, .errorText = errorText, .source = source},
                                              kNoObject, traceParams, work, traceResults);
}

// A name argument: its traced name, the caller's handle, the line of the
// family's source at which its working string fails.
struct tNameArgument {
  const char* tracedName;
  LStrHandle handle;
  uint32_t line;
};

enum class tNameCleaning : uint8_t { kTrimmed, kFiltered };

// The names of the arguments, in order, into `names` (as many as arguments).
void readNameArguments(const tNameArgument* arguments, tCaseInsensitiveWString* names, size_t count,
                       tNameCleaning cleaning, const char* source, tStatus2& status);

template <size_t N>
void readNameArguments(const tNameArgument (&arguments)[N], tCaseInsensitiveWString (&names)[N],
                       tNameCleaning cleaning, const char* source, tStatus2& status) {
  readNameArguments(arguments, names, N, cleaning, source, status);
}

// Each name argument's text as the host passed it.
template <size_t N>
void traceNameArguments(tTraceDescriptors& params, const tNameArgument (&arguments)[N]) {
  for (const tNameArgument& argument : arguments) params.text(argument.tracedName, argument.handle);
}

// A label traced as text, "" for a value without one.
inline void traceLabel(tTraceDescriptors& descriptors, const char* name, const char* label) {
  descriptors.text(name, label, static_cast<int32_t>(std::char_traits<char>::length(label)));
}

}  // namespace nQZOXKAI100
