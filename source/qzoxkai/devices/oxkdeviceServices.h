// What the device-service exports share.
//
// The frame without a task, with the caller's own error-text handle, and the
// names they take from the host. A name argument is a host string passed as
// the handle itself. Each gets a working string of its own, all made before
// any is converted (one that cannot be made is -50352 at the argument's line
// of the family's source); then each in host order is converted from the
// system code page and either trimmed at both ends (routes, switches,
// meta-routing) or white-space filtered by the framework (network devices).
// A conversion does nothing once the status holds an error.
//
// For the power-up states and the chassis synchronisation (nDevices): their
// local names, made before they are converted, then converted from the host's
// text and trimmed; the host arrays their framework calls take and give, as
// the framework's lists; and the trace of a host numeric array.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/caseInsensitive.h"
#include "utilities/tracing.h"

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

namespace nQZOXKAI100::nDevices {

using nQZMSAI100::tWideString;
template <class T>
using tList = nQZPAL100::tVector<T>;

// A name: made at `line`, converted from the host string, then trimmed.
void readTrimmedName(LStrHandle handle, tCaseInsensitiveWString& name, const char* source, uint32_t line,
                     tStatus2& status);

// A host string array's elements, neither trimmed nor split; none for a
// null pointer or handle.
void readHostNames(const LStrArrayHandle* array, tList<tWideString>& names, tStatus2& status);
// A host numeric array's elements; none for a null pointer or handle.
void readHostValues(const UHandle* array, tList<int32_t>& values, tStatus2& status);
void readHostValues(const UHandle* array, tList<double>& values, tStatus2& status);

// The caller's arrays rebuilt from the lists (nothing while the status
// holds an error).
void writeHostNames(const tList<tWideString>& names, LStrArrayHandle* array, tStatus2& status);
void writeHostValues(const tList<int32_t>& values, UHandle* array, tStatus2& status);
void writeHostValues(const tList<double>& values, UHandle* array, tStatus2& status);

// A host string array: "name.size", then at most 5 element texts.
void traceNames(tTraceDescriptors& d, const char* name, const LStrArrayHandle* array);
// A host numeric array: "name.size", then at most 8 elements under "name"
// (under "name.size" from 8 on). Nothing when the pointer, the handle or its
// block is missing.
void traceValues(tTraceDescriptors& d, const char* name, const UHandle* array, int32_t width, tTraceType type);

}  // namespace nQZOXKAI100::nDevices
