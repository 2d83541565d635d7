/*
 * Finds the directory of the module that holds a given address and builds full paths from it,
 * falling back to this library's own directory when none is named.
 */
#include "utilities/moduleDirectory.h"

#include <cstdio>
#include <cstring>

#include <qzwin32.h>

namespace nQZOXKAI100 {

namespace {

HMODULE moduleOf(const void* address) {
#if defined(_WIN32)
  HMODULE module = nullptr;
  // The reference count stays unchanged, so the handle needs no FreeLibrary.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module))
    return nullptr;
  return module;
#else
  return QzwModuleOf(address);
#endif
}

}  // namespace

bool moduleDirectoryOf(const void* address, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = 0;
  HMODULE module = moduleOf(address);
  if (!module || size > 0xFFFFFFFFu) return false;
  DWORD n = GetModuleFileNameA(module, buffer, static_cast<DWORD>(size));
  if (n == 0 || n >= size) {  // none, or cut to fit
    buffer[0] = 0;
    return false;
  }
  buffer[n] = 0;
  char* last = std::strrchr(buffer, kPathSeparator);
#if defined(_WIN32)
  // Windows paths may use either separator, so the later one ends the directory.
  if (char* slash = std::strrchr(buffer, '/'); slash && (!last || slash > last)) last = slash;
#endif
  if (!last) {
    buffer[0] = 0;
    return false;
  }
  *last = 0;
  return true;
}

bool ownModuleDirectory(char* buffer, size_t size) {
  // The function's own address identifies the module, whichever module calls it.
  return moduleDirectoryOf(reinterpret_cast<const void*>(&ownModuleDirectory), buffer, size);
}

bool optionalModulePath(const char* directory, const char* fileName, char* path, size_t size) {
  char own[1024];
  if (!directory || !directory[0]) {
    if (!ownModuleDirectory(own, sizeof own)) return false;
    directory = own;
  }
  // snprintf returns the untruncated length, so a size of 8 accepts at most 7 characters.
  const int n = std::snprintf(path, size, "%s%c%s", directory, kPathSeparator, fileName);
  return n > 0 && size_t(n) < size;
}

}  // namespace nQZOXKAI100
