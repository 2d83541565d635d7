// The running test program's file and directory, where the build puts every
// module and program (bin/).
#pragma once

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testSupport {

inline std::filesystem::path programPath() {
#if defined(_WIN32)
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path);
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

inline std::filesystem::path programDirectory() { return programPath().parent_path(); }

}  // namespace testSupport
