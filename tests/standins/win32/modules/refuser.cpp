// A test module whose entry always refuses the attach.
#include <qzwin32.h>

namespace {

// Logs each call and returns FALSE for the attach, TRUE for any other reason; the constructor and
// destructor below run it as the module is loaded and unloaded.
BOOL entry(HMODULE, DWORD reason, LPVOID) {
  OutputDebugStringA(reason == DLL_PROCESS_ATTACH ? "qzw_refuser attach" : "qzw_refuser detach");
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

// The entry's own address identifies the module.
HMODULE self() { return QzwModuleOf(reinterpret_cast<const void*>(&entry)); }

__attribute__((constructor)) void attach() { QzwRunModuleEntry(self(), &entry, DLL_PROCESS_ATTACH); }
__attribute__((destructor)) void detach() { QzwRunModuleEntry(self(), &entry, DLL_PROCESS_DETACH); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int qzwRefuserMarker() { return 1; }
