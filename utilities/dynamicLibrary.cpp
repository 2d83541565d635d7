/*
 * Loads a Windows library by absolute path and looks up its exported functions, writing the reason
 * for a failure into a JSON status record. Both entry points return null at once when the record
 * is missing or already holds a negative code, so a chain of calls keeps its first error. Other
 * failures go through reportFailure, which sets the code and adds the debug object and the
 * system's error; a memory shortage sets its code alone.
 */
#include "utilities/dynamicLibrary.h"

#include <qzpal/tVector.h>

namespace nQZOXKAI100 {

namespace {

// A macro, so that __LINE__ is the line of the failing call.
#define QZ_LOAD_ERROR_SOURCE tJsonErrorSource{"dynload", __LINE__, kComponent, "qzapalerr_invalidParameter"}
#define QZ_MEMORY_ERROR_SOURCE tJsonErrorSource{"Allocator", __LINE__, kComponent, "qzapalerr_memoryFull"}

bool isAbsolutePath(const char* path) {
#if defined(_WIN32)
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  // OR with 0x20 folds ASCII case: 'C' (0x43) becomes 'c' (0x63). The tests stop at a NUL, so "C"
  // and "C:" are refused without reading past their end; "C:x" is refused too, being relative to
  // that drive's current directory.
  const bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && separator(path[2]);
  return drive || (separator(path[0]) && separator(path[1]));  // X:\... or \\server\...
#else
  return path[0] == '/';
#endif
}

// "internal_error": the platform's error number and, when it has one, its message.
void addPlatformError(tJsonStatusRecord& record, char* position, DWORD error) {
  char* p = insertJsonStatusRecordObject(record, position, "internal_error");
  if (!p) return;
  p = insertJsonStatusRecordString(record, p - 1, "api", "win32");
  p = insertJsonStatusRecordUint(record, p, "code", error);
  char* message = nullptr;
  // The system allocates the text and stores its address in message, hence the cast and the
  // LocalFree below. Inserts are ignored because no arguments are supplied for them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&message), 0, nullptr);
  if (length && message && p) insertJsonStatusRecordString(record, p, "string", message);
  if (message) LocalFree(message);
}

// Sets kErrorInvalidParameter with the source, then, when the record took it, the loader's
// "qzdynlib_debug" object (the debug text and one named detail) and the
// platform's error.
void reportFailure(tJsonStatusRecord& record, const tJsonErrorSource& source, DWORD error, const char* debug,
                   const char* detailName, const char* detail) {
  if (!setJsonStatusRecordError(record, kErrorInvalidParameter, source)) return;
  char* p = insertJsonStatusRecordObject(record, jsonStatusRecordObjectEnd(record), "qzdynlib_debug");
  if (!p) return;
  char* inner = insertJsonStatusRecordString(record, p - 1, "debug", debug);
  inner = insertJsonStatusRecordString(record, inner, detailName, detail ? detail : "");
  // inner stands on the debug object's closing brace, so one step further puts the system's error
  // beside that object, not inside it.
  if (inner) addPlatformError(record, inner + 1, error);
}

}  // namespace

HMODULE qzdynlib_load(const char* path, tJsonStatusRecord* record) {
  if (!record || record->code < 0) return nullptr;
  constexpr const char* kDebug = "failed to qzdynlib_load library";
  if (!path || !isAbsolutePath(path)) {
    reportFailure(*record, QZ_LOAD_ERROR_SOURCE, ERROR_INVALID_PARAMETER, kDebug, "path", path);
    return nullptr;
  }
  // The path in UTF-16; invalid UTF-8 is refused rather than loaded under a
  // name with replacement characters.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (units <= 0) {
    reportFailure(*record, QZ_LOAD_ERROR_SOURCE, GetLastError(), kDebug, "path", path);
    return nullptr;
  }
  nQZPAL100::tVector<WCHAR> wide;
  if (!wide.reserve(static_cast<size_t>(units))) {
    setJsonStatusRecordError(*record, kErrorMemoryFull, QZ_MEMORY_ERROR_SOURCE);
    return nullptr;
  }
  // units counts the terminating NUL, so "C:\a" needs 5, and the vector must have that many
  // elements before the second conversion writes through data().
  for (int i = 0; i < units; ++i) wide.push_back(0);
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), units) != units) {
    reportFailure(*record, QZ_LOAD_ERROR_SOURCE, GetLastError(), kDebug, "path", path);
    return nullptr;
  }
  HMODULE module = LoadLibraryExW(wide.data(), nullptr, 0);
  if (!module) reportFailure(*record, QZ_LOAD_ERROR_SOURCE, GetLastError(), kDebug, "path", path);
  return module;
}

void* qzdynlib_getSymbol(HMODULE module, const char* name, tJsonStatusRecord* record) {
  if (!record || record->code < 0) return nullptr;
  // A null module would make the platform search the main program.
  FARPROC address = module && name ? GetProcAddress(module, name) : nullptr;
  if (address) return reinterpret_cast<void*>(address);
  // GetLastError is meaningful here only if GetProcAddress ran; a null argument gets a fixed code
  // instead.
  const DWORD error = module && name ? GetLastError() : ERROR_INVALID_PARAMETER;
  reportFailure(*record, QZ_LOAD_ERROR_SOURCE, error, "failed to get symbol", "qzdynlib_symbol", name);
  return nullptr;
}

}  // namespace nQZOXKAI100
