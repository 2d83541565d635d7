// Symbol visibility of the host run-time stand-in.
#pragma once

#include <qzexport.h>

#if defined(QZ_BUILDING_OXKRT)
#define OXKRT_API QZ_DLL_EXPORT
#else
#define OXKRT_API QZ_DLL_IMPORT
#endif

// The host's version text (NUL-terminated, parts separated by "."), exported
// as data: the symbol holds the address of the text.
extern "C" OXKRT_API const char* const gOXKRTVersion;
