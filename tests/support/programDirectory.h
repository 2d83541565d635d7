// The directory of the running test program, where the build puts every
// module and program (bin/).
#pragma once

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testSupport {

inline std::filesystem::path programDirectory() {
#if defined(_WIN32)
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

}  // namespace testSupport
