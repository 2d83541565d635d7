// A test module whose entry reports to the debugger log. QZW_PROBE_REFUSE
// makes its attach refuse; QZW_PROBE_PIN=path|name makes the attach load the
// module once more, by its full path or by its bare name; QZW_PROBE_STDERR
// writes its detach to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qzwin32.h>

namespace {

void trace(const char* text) {
  if (std::getenv("QZW_PROBE_STDERR")) std::fprintf(stderr, "%s\n", text);
}

BOOL entry(HMODULE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("qzw_probe detach");
    trace(reserved ? "qzw_probe detach at process end" : "qzw_probe detach");
    return TRUE;
  }
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  OutputDebugStringA("qzw_probe attach");
  if (const char* pin = std::getenv("QZW_PROBE_PIN")) {
    char path[MAX_PATH] = {};
    const char* name = "qzw_probe";
    if (std::strcmp(pin, "path") == 0) {
      DWORD n = GetModuleFileNameA(module, path, sizeof path);
      name = n > 0 && n < sizeof path ? path : nullptr;
    }
    HMODULE again = name ? LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
    OutputDebugStringA(again == module ? "qzw_probe pinned" : "qzw_probe pin failed");
  }
  return std::getenv("QZW_PROBE_REFUSE") ? FALSE : TRUE;
}

HMODULE self() { return QzwModuleOf(reinterpret_cast<const void*>(&entry)); }

__attribute__((constructor)) void attach() { QzwRunModuleEntry(self(), &entry, DLL_PROCESS_ATTACH); }
__attribute__((destructor)) void detach() { QzwRunModuleEntry(self(), &entry, DLL_PROCESS_DETACH); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int qzwProbeAnswer() { return 42; }
