// Symbol visibility of the object library.
#pragma once

#include <qzexport.h>

#if defined(QZ_BUILDING_QZORBU)
#define QZORBU_API QZ_DLL_EXPORT
#else
#define QZORBU_API QZ_DLL_IMPORT
#endif
