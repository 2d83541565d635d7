// The platform library: allocation, the event log, module package events,
// library loading and timing.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzexport.h>
#include <qzwin32.h>

#if defined(QZ_BUILDING_QZPALU)
#define QZPALU_API QZ_DLL_EXPORT
#else
#define QZPALU_API QZ_DLL_IMPORT
#endif

extern "C" {

// A block of `size` bytes from the C run-time heap, or null.
QZPALU_API void* _memNewUsingCRT(size_t size, int32_t flags, void* reserved);
QZPALU_API void _memDelete(void* block);

// Appends an entry to the platform event log. `format` is printf-style.
QZPALU_API void _palLogEvent(const char* category, const char* location, int32_t level,
                             const char* text, const char* format, ...);

typedef int32_t (*tPackagePhaseHandler)(int32_t phase);

// Records a module package event (the phase number about to run or just run).
QZPALU_API void pkgModulePackageEventLog(int32_t event, const char* moduleFile, const char* buildId,
                                         const char* entryName, tPackagePhaseHandler handler);

// Loads a library as the platform loader does; null (and the platform's last
// error) when it cannot.
QZPALU_API HMODULE palLoadLibrary(const char* path, uint32_t flags);

// Ends the process: a string or vector passed its maximum length.
[[noreturn]] QZPALU_API void ssHalt(const char* reason);

}  // extern "C"
