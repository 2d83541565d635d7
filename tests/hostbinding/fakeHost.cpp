// A host run-time module that answers who it is: StrLen returns its host
// number, so a test can tell which module served a call.
#include <cstdint>

#include <qzexport.h>

extern "C" {
QZ_DLL_EXPORT int32_t StrLen(const uint8_t*) { return QZ_FAKE_HOST_ID; }
QZ_DLL_EXPORT int32_t PStrCmp(const uint8_t*, const uint8_t*) { return -QZ_FAKE_HOST_ID; }
}
