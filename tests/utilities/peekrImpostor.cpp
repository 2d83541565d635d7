// A module named like the tracing tool that lacks most of its entry points.
#include <cstdint>

#include <qzexport.h>

namespace {
int32_t gVersionCalls = 0;
}

extern "C" QZ_DLL_EXPORT void QzPeekrGetVersion(int32_t* major, int32_t* minor) {
  ++gVersionCalls;
  *major = 3;
  *minor = 0;
}

extern "C" QZ_DLL_EXPORT int32_t QzPeekrImpostorVersionCalls() { return gVersionCalls; }
