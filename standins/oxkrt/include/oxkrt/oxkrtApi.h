// Symbol visibility of the host run-time stand-in.
#pragma once

#include <qzexport.h>

#if defined(QZ_BUILDING_OXKRT)
#define OXKRT_API QZ_DLL_EXPORT
#else
#define OXKRT_API QZ_DLL_IMPORT
#endif
