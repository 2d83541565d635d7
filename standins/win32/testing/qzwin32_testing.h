// Fault injection and inspection of the Linux platform layer, for tests and
// examples only.
#pragma once

#if !defined(_WIN32)

#include <cstddef>
#include <string>
#include <vector>

#include <qzwin32.h>

#define QZWIN32_TESTING_API __attribute__((visibility("default")))

namespace qzwTesting {

// LoadLibraryA / LoadLibraryExA / LoadLibraryExW fail with ERROR_MOD_NOT_FOUND
// for every name that contains `fragment` (empty: no load fails).
QZWIN32_TESTING_API void failLoadsContaining(const std::string& fragment);

// The texts passed to OutputDebugStringA, oldest first (the most recent 4096).
QZWIN32_TESTING_API std::vector<std::string> debugStrings();
QZWIN32_TESTING_API void clearDebugStrings();

// The number of modules that the layer's loads hold (a module counts once,
// whatever its reference count).
QZWIN32_TESTING_API std::size_t loadedModuleCount();

// The layer's reference count of a module it loaded (0 when it holds none).
QZWIN32_TESTING_API unsigned moduleReferences(HMODULE module);

// The answers of GetProcAddress and GetModuleHandleA that the layer keeps for
// a module (its exports looked up, and the names that found it).
QZWIN32_TESTING_API std::size_t resolvedLookupCount(HMODULE module);

// The file name a module name maps to ("oxkrt.dll" -> "liboxkrt.so").
QZWIN32_TESTING_API std::string mapModuleName(const std::string& name);

// The dynamic loader's message for the last load that failed on this thread.
QZWIN32_TESTING_API std::string lastLoadError();

}  // namespace qzwTesting

#endif
