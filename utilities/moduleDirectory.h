// The directory of a loaded module, for loading optional modules from a
// known place rather than through the platform's search path.
#pragma once

#include <cstddef>

namespace nQZOXKAI100 {

// The platform's path separator.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Writes the full path of the directory of the module that holds `address`
// (without a trailing separator) into `buffer`, NUL-terminated. False, with
// `buffer` empty, when the module or its path cannot be found or the path
// does not fit.
bool moduleDirectoryOf(const void* address, char* buffer, size_t size);

// The directory of the module that holds this library's code.
bool ownModuleDirectory(char* buffer, size_t size);

// The full path of an optional module `fileName` in `directory` (tests name
// one) or, when that is null or empty, in this library's own directory;
// never a bare name, so that neither the working directory nor the search
// path can supply a module of that name. False when it does not fit.
bool optionalModulePath(const char* directory, const char* fileName, char* path, size_t size);

}  // namespace nQZOXKAI100
