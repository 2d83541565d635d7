// Test control of the tracing tool stand-in.
//
// The tool is optional: a traced library finds it only in the directory it
// is told to look in, so tests do not link it. They load it by full path and
// bind its control functions by name with tTool below; the traced library's
// own load of the same path then finds the same module.
#pragma once

#include <string>

#include <qzpeekr/QzPeekrLog.h>
#include <qzwin32.h>

#include "qzpeekrlog_records.h"

namespace qzpeekrTesting {

// The separator of the platform's paths.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The tool, loaded by full path from a directory, with its control functions.
class tTool {
 public:
  // Loads the tool from `directory`; false when it or a control function is
  // missing. The module stays loaded for the life of the process.
  bool load(const std::string& directory) {
    const std::string path = directory + kPathSeparator + QZPEEKR_MODULE_FILE;
    _module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!_module) return false;
    return bind(_setVersion, "QzPeekrTestingSetVersion") && bind(_setMode, "QzPeekrTestingSetMode") &&
           bind(_refuseCookies, "QzPeekrTestingRefuseCookies") && bind(_calls, "QzPeekrTestingCalls") &&
           bind(_counts, "QzPeekrTestingCounts") && bind(_clear, "QzPeekrTestingClear") &&
           bind(_setTraceFile, "QzPeekrTestingSetTraceFile");
  }

  HMODULE module() const { return _module; }
  // The version QzPeekrGetVersion reports (3.0 unless set).
  void setVersion(int32_t major, int32_t minor) { _setVersion(major, minor); }
  // The live mode word (1 unless set).
  void setMode(int32_t mode) { _setMode(mode); }
  // While refusing, QzPeekrGetCookie gives 0.
  void refuseCookies(bool refuse) { _refuseCookies(refuse ? 1 : 0); }
  std::vector<tCall> calls() const {
    std::vector<tCall> c;
    _calls(&c);
    return c;
  }
  tEntryCounts counts() const {
    tEntryCounts c;
    _counts(&c);
    return c;
  }
  // Forgets the recorded calls and counts.
  void clear() { _clear(); }
  // Writes every later entry as readable text to `path` (empty: stop).
  void setTraceFile(const std::string& path) { _setTraceFile(path.c_str()); }

 private:
  template <class F>
  bool bind(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(_module, name)));
    return f != nullptr;
  }
  HMODULE _module = nullptr;
  tQzPeekrTestingSetVersion _setVersion = nullptr;
  tQzPeekrTestingSetMode _setMode = nullptr;
  tQzPeekrTestingRefuseCookies _refuseCookies = nullptr;
  tQzPeekrTestingCalls _calls = nullptr;
  tQzPeekrTestingCounts _counts = nullptr;
  tQzPeekrTestingClear _clear = nullptr;
  tQzPeekrTestingSetTraceFile _setTraceFile = nullptr;
};

}  // namespace qzpeekrTesting
