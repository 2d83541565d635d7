// The framework's conversions between 64-bit integers and doubles.
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// The value a double names as a u64, rounded to the nearest integer;
// kErrorU64Conversion for NaN, a negative value or one of 2^64 or more.
QZVYXFU_API void f64_convertToU64(const double& value, uint64_t* out, tStatus2& status);
// The double nearest a u64.
QZVYXFU_API void u64_convertToF64(const uint64_t& value, double* out, tStatus2& status);

}  // namespace nQZMSAI100
