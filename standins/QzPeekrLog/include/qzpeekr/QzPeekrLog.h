// The API-call tracing tool's entry points, as a traced library sees them.
//
// A traced library does not link the tool: it loads it on demand and binds
// these names with GetProcAddress, so this header gives their types too.
// Per traced call: a cookie for the call's name, one descriptor per parameter,
// the end of the parameters, one descriptor per result, the function's
// return, and the end of the returns. A cookie of 0 means the call is not
// traced. Indices run 0, 1, 2, ... separately for parameters and results.
#pragma once

#include <cstdint>

#include <qzexport.h>

#if defined(QZ_BUILDING_QZPEEKRLOG)
#define QZPEEKR_API extern "C" QZ_DLL_EXPORT
#else
#define QZPEEKR_API extern "C" QZ_DLL_IMPORT
#endif

typedef void (*tQzPeekrGetVersion)(int32_t* major, int32_t* minor);
// The tool's live mode word: calls are traced while it is non-zero.
typedef int32_t* (*tQzPeekrModeLocation)();
typedef uint64_t (*tQzPeekrGetCookie)(int32_t a, int32_t b, int32_t c, const char* tracedName);
// A parameter or result: `value` covers `size` bytes of elements of
// `elementSize` bytes; `name` is NUL-terminated text; `typeCode` says how to
// print the value.
typedef void (*tQzPeekrSetElementSize)(uint64_t cookie, int32_t index, const void* value,
                                       int32_t elementSize, int32_t size, const char* name,
                                       int32_t typeCode);
typedef void (*tQzPeekrEndParams)(uint64_t cookie, int32_t count);
// The function's return: the status word, with success = 1 for a status >= 0.
typedef void (*tQzPeekrSetFuncReturnElementSize)(uint64_t cookie, int32_t index, const void* value,
                                                 int32_t elementSize, int32_t size, const char* name,
                                                 int32_t typeCode, int32_t success);
// `count` includes the function's return.
typedef void (*tQzPeekrEndReturns)(uint64_t* cookie, int32_t count);

// The names a traced library binds.
#define QZPEEKR_GET_VERSION "QzPeekrGetVersion"
#define QZPEEKR_MODE_LOCATION "QzPeekrModeLocation"
#define QZPEEKR_GET_COOKIE "QzPeekrGetCookie"
#define QZPEEKR_SET_PARAM "QzPeekrSetParamElementSize_generic"
#define QZPEEKR_END_PARAMS "QzPeekrEndParams"
#define QZPEEKR_SET_RETURN "QzPeekrSetReturnElementSize_generic"
#define QZPEEKR_SET_FUNC_RETURN "QzPeekrSetFuncReturnElementSize_generic"
#define QZPEEKR_END_RETURNS "QzPeekrEndReturns"

// The tool's module file, which a traced library loads by full path from a
// directory it knows.
#if defined(_WIN32)
#define QZPEEKR_MODULE_FILE "QzPeekrLog.dll"
#else
#define QZPEEKR_MODULE_FILE "libQzPeekrLog.so"
#endif
