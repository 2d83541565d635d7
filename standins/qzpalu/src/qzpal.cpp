/*
 * Provides allocation on the C heap, the event and package logs, library loading and the halt,
 * together with the controls that tests use to observe them or make them fail. Allocation counts
 * and the failure countdown are atomics; the logs, the mirror path and the load failure fragment
 * share gLogMutex. Logged entries are kept in memory and, once a mirror path is set, also appended
 * to that file.
 */
#include <qzpal/qzpal.h>

#include "qzpalu_testing.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Counts down to the allocation that fails. Set to 3, it lets two succeed, fails the third and
// then rests at 0, where nothing fails.
std::atomic<long> gFailAt{0};
std::atomic<long> gAllocations{0};
std::atomic<long> gLive{0};

std::mutex gLogMutex;
std::vector<qzpalTesting::tLoggedEvent>& eventLog() {
  static auto* log = new std::vector<qzpalTesting::tLoggedEvent>;  // outlives every module
  return *log;
}
std::vector<qzpalTesting::tPackageEvent>& packageLog() {
  static auto* log = new std::vector<qzpalTesting::tPackageEvent>;
  return *log;
}
std::string& mirrorPath() {
  static auto* s = new std::string;
  return *s;
}
void mirror(const std::string& line) {  // called under gLogMutex
  if (mirrorPath().empty()) return;
  // Opening and closing the file for each line puts the line out at once, so it survives an abort.
  if (FILE* f = std::fopen(mirrorPath().c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}
std::string& loadFailFragment() {
  static auto* s = new std::string;
  return *s;
}

}  // namespace

extern "C" {

void* _memNewUsingCRT(size_t size, int32_t, void*) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  long at = gFailAt.load();
  if (at > 0) {
    long left = gFailAt.fetch_sub(1);
    // Threads may pass the test above together and take the counter below zero, but only one of
    // them sees exactly 1, so a single allocation fails.
    if (left == 1) return nullptr;
  }
  // malloc(0) may return null, which callers would take for exhausted memory.
  void* p = std::malloc(size ? size : 1);
  if (p) gLive.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void _memDelete(void* block) {
  if (!block) return;
  gLive.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void _palLogEvent(const char* category, const char* location, int32_t level, const char* text,
                  const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters and the terminator.
  std::vsnprintf(message, sizeof message, format ? format : "", args);
  va_end(args);
  std::lock_guard<std::mutex> lock(gLogMutex);
  eventLog().push_back({category ? category : "", location ? location : "", text ? text : "",
                        message, level});
  mirror(std::string("log ") + message);
}

void pkgModulePackageEventLog(int32_t event, const char* moduleFile, const char* buildId,
                              const char* entryName, tPackagePhaseHandler handler) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  packageLog().push_back({event, moduleFile ? moduleFile : "", buildId ? buildId : "",
                          entryName ? entryName : "", handler});
  mirror("event " + std::to_string(event));
}

HMODULE palLoadLibrary(const char* path, uint32_t flags) {
  {
    // The lock ends before the real load, because a module that logs while it loads would
    // otherwise wait for gLogMutex forever.
    std::lock_guard<std::mutex> lock(gLogMutex);
    const std::string& fragment = loadFailFragment();
    // The empty fragment is excluded because find would match it in every path.
    if (!fragment.empty() && path && std::string(path).find(fragment) != std::string::npos) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }
  return LoadLibraryExA(path, nullptr, flags);
}

void ssHalt(const char* reason) {
  std::fprintf(stderr, "ssHalt: %s\n", reason ? reason : "");
  std::abort();
}

}  // extern "C"

namespace qzpalTesting {

void failAllocation(long n) { gFailAt.store(n); }
long allocationCount() { return gAllocations.load(); }
long liveBlockCount() { return gLive.load(); }

std::vector<tLoggedEvent> loggedEvents() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  return eventLog();
}
std::vector<tPackageEvent> packageEvents() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  return packageLog();
}
void clearLogs() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  eventLog().clear();
  packageLog().clear();
}
void mirrorLogsToFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  mirrorPath() = path;
}
void failLoadLibrary(const std::string& fragment) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  loadFailFragment() = fragment;
}

}  // namespace qzpalTesting
