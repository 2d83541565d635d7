// A module for the loader's tests to load by path.
#include <qzexport.h>

extern "C" QZ_DLL_EXPORT int qzdynlibProbe() { return 42; }
