// The host run-time's data types, as the host lays them out for x86-64.
// Types only: the library never links to the host, it binds its functions
// by name at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <oxkrt/hostDataTypes.h>

extern "C" {

// The host's numeric type codes of NumericArrayResize.
enum : int32_t {
  kHostTypeI8 = 1,
  kHostTypeI16 = 2,
  kHostTypeI32 = 3,
  kHostTypeI64 = 4,
  kHostTypeU8 = 5,
  kHostTypeU16 = 6,
  kHostTypeU32 = 7,
  kHostTypeU64 = 8,
  kHostTypeF64 = 10,
};

// The type code of a host string setting: the four bytes "LStr" in memory order.
enum : uint32_t { kHostTypeCodeLStr = 0x7274534Cu };

// Result codes of the host run-time. 0 is success; the refnum functions report
// failure with a negative result.
enum : int32_t {
  kHostNoError = 0,
  kHostArgumentError = 1,    // a null, unknown or disposed argument, an unknown code
  kHostOutOfMemory = 2,      // an allocation failed or the size is too large
  kHostNotFound = 20,        // no such setting
  kHostAttributeAbsent = 90, // the variant has no attribute of that name
  kHostTypeMismatch = 91,    // the attribute holds another type
  kHostNoSuchTarget = 1424,  // no application of that reference
  kHostInvalidRefnum = -1,   // an unknown refnum, or one that refuses the request
};

// The host's clean-up procedure registered with RTSetCleanupProc.
typedef int32_t (*CleanupProcPtr)(uintptr_t argument);

// Refnum session procedures are named by export; the host calls them itself.

}  // extern "C"

static_assert(offsetof(LStr, str) == 4, "host strings keep their bytes after the i32 count");
