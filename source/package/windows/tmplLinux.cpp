// The module entry on Linux: an ELF constructor and destructor hand the entry
// to the platform layer, which runs it as the Windows loader would (a refused
// attach is followed by the detach and makes the load fail).
#if !defined(_WIN32)

#include "source/package/windows/tmplW32.h"

namespace {

BOOL entry(HMODULE module, DWORD reason, LPVOID) { return nQZOXKAI100::moduleEntry(module, reason); }

HMODULE self() { return QzwModuleOf(reinterpret_cast<const void*>(&entry)); }

__attribute__((constructor)) void attach() { QzwRunModuleEntry(self(), &entry, DLL_PROCESS_ATTACH); }
__attribute__((destructor)) void detach() { QzwRunModuleEntry(self(), &entry, DLL_PROCESS_DETACH); }

}  // namespace

#endif
