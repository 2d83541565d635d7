/*
 * Turns the loader's notifications into package phases and logs the process and module ones. An
 * attach runs the process start and then the module start; a detach runs the matching end phases
 * in reverse order. Two flags set during the attach carry over to the detach, so that an end phase
 * runs only when its start phase succeeded. The module handle must be stored before any phase
 * runs, because both the pinning and the log of a refused attach read it.
 */
#include "source/package/windows/tmplW32.h"

#include <cstring>

#include <qzpal/qzpal.h>
#include <qzvyx/qzvyx.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"
#include "source/qzoxkai/text/oxkstringPackNames.h"
#include "utilities/statusRecord.h"
#include "version.h"

// Two levels are needed so that __LINE__ is expanded before it is quoted; with one level the log
// would show the text "__LINE__".
#define QZ_STRINGIFY2(x) #x
#define QZ_STRINGIFY(x) QZ_STRINGIFY2(x)

namespace nQZOXKAI100 {

namespace {

constexpr const char* kModuleFile = "qzoxkai_nr_mbcs.dll";
constexpr const char* kBuildIdentification =
    "qzoxkai_nr_mbcs " QZOXKAI_VERSION_TEXT " (" __DATE__ " " __TIME__ ") component " "qzoxkai_nr_mbcs"
    " platform " QZOXKAI_PLATFORM_TEXT " configuration " QZOXKAI_CONFIGURATION_TEXT;
constexpr const char* kEntryName = "ssMain";
constexpr const char* kLoaderSource = nStatusSource::kLibraryLoader;

// Which start phases succeeded; they decide the end phases.
int32_t gProcessStarted = 0;
int32_t gModuleStarted = 0;
HMODULE gModule = nullptr;
char gModuleFileName[260];

void logPackageEvent(int32_t event) {
  pkgModulePackageEventLog(event, kModuleFile, kBuildIdentification, kEntryName, &runPackagePhase);
}

// Loads the module once more, by the full path of the module already in the
// process, so that it stays resident whatever the host does with its handle.
// The handle is never freed.
void pinModule(nQZMDBG100::tStatus2& status) {
  tStatusRecord record;
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(gModule, path, MAX_PATH);
  HMODULE pinned = nullptr;
  // A length of 0 is a failed query and MAX_PATH a truncated path. Neither is loaded, so the
  // handle stays null and the next line records the error.
  if (n > 0 && n < MAX_PATH) pinned = palLoadLibrary(path, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!pinned) setStatusRecordCode(record, kErrorInvalidParameter, kComponent, kLoaderSource, QZ_OWN_LINE);
  mergeRecordIntoStatus(record, status);
}

int32_t startModule() {
  nQZMDBG100::tStatus2 status;
  pinModule(status);
  nQZMSAI100::tConstCache::verifyCacheCreation(status);
  checkStringPackNames(status);
  return status.getCode();
}

int32_t endModule() {
  nQZMDBG100::tStatus2 status;
  releaseAttributeFilterMap();
  nQZMSAI100::hideLeaks(status);
  return status.getCode();
}

void logRefusedAttach(int32_t code) {
  DWORD n = GetModuleFileNameA(gModule, gModuleFileName, sizeof gModuleFileName);
  if (n == 0 || n >= sizeof gModuleFileName) std::strcpy(gModuleFileName, "Unknown");
  _palLogEvent("ssUser", "[tmplW32.cpp|" QZ_STRINGIFY(__LINE__) "] ", 10, "",
               "DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n", gModuleFileName, code);
}

}  // namespace

int32_t runPackagePhase(int32_t phase) {
  switch (phase) {
    case kPhaseModuleStart:
      return startModule();
    case kPhaseModuleEnd:
      return endModule();
    // The process and thread phases have no work here and succeed, so an attach can only be
    // refused by the module start.
    default:
      return 0;
  }
}

BOOL moduleEntry(HMODULE module, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      gModule = module;
      gProcessStarted = 0;
      gModuleStarted = 0;
      logPackageEvent(kPhaseProcessStart);
      int32_t code = runPackagePhase(kPhaseProcessStart);
      // Only a negative code refuses the attach; a positive one, a warning, lets it go on.
      if (code >= 0) {
        gProcessStarted = 1;
        logPackageEvent(kPhaseModuleStart);
        code = runPackagePhase(kPhaseModuleStart);
        if (code >= 0) {
          gModuleStarted = 1;
          return TRUE;
        }
      }
      logRefusedAttach(code);
      return FALSE;
    }
    case DLL_THREAD_ATTACH:
      runPackagePhase(kPhaseThreadStart);
      return TRUE;
    case DLL_THREAD_DETACH:
      runPackagePhase(kPhaseThreadEnd);
      return TRUE;
    case DLL_PROCESS_DETACH:
      // After a module start that failed, gProcessStarted is 1 and gModuleStarted is 0, so the
      // detach runs the process end alone.
      if (gModuleStarted) {
        runPackagePhase(kPhaseModuleEnd);
        logPackageEvent(kPhaseModuleEnd);
      }
      if (gProcessStarted) {
        runPackagePhase(kPhaseProcessEnd);
        logPackageEvent(kPhaseProcessEnd);
      }
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace nQZOXKAI100

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  return nQZOXKAI100::moduleEntry(module, reason);
}
#endif
