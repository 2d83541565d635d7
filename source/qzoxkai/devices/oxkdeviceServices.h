// What the device-service exports share: their local names, made before
// they are converted (one that cannot be made is kErrorOutOfMemory at the
// caller's line of its own source, while the status holds no error), then
// converted from the host's text and trimmed; the host arrays their
// framework calls take and give, as the framework's lists; and the trace of
// a host numeric array by the power-up states' naming.
#pragma once

#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "utilities/caseInsensitive.h"
#include "utilities/tracing.h"

namespace nQZOXKAI100::nDevices {

using nQZMSAI100::tWideString;
template <class T>
using tList = nQZPAL100::tVector<T>;

// A local string, made empty: false (and the error) when it cannot be.
bool makeLocalString(std::u16string& text, const char* source, uint32_t line, tStatus2& status);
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
