// Test control of the platform library stand-in.
#pragma once

#include <qzpal/qzpal.h>
#include <qzpal/timing.h>

#include <string>
#include <vector>

namespace qzpalTesting {

// Fail the n-th allocation from now (1 = the next one); 0 turns it off.
QZPALU_API void failAllocation(long n);
// Allocations made and blocks still live since the start of the process.
QZPALU_API long allocationCount();
QZPALU_API long liveBlockCount();

struct tLoggedEvent {
  std::string category, location, text, message;
  int32_t level;
};
struct tPackageEvent {
  int32_t event;
  std::string moduleFile, buildId, entryName;
  tPackagePhaseHandler handler;
};
QZPALU_API std::vector<tLoggedEvent> loggedEvents();
QZPALU_API std::vector<tPackageEvent> packageEvents();
QZPALU_API void clearLogs();

// Also appends every later event, one line each ("event <n>" or "log <message>"),
// to the file at `path`, so that a parent process can read what a child's
// module entry logged up to its very end.
QZPALU_API void mirrorLogsToFile(const std::string& path);

// palLoadLibrary fails for paths whose file name contains `fragment` (empty: none).
QZPALU_API void failLoadLibrary(const std::string& fragment);

// How many loads of the kernel transport registered as `name` are not yet
// unloaded; -1 when no library is registered under it.
QZPALU_API long libraryReferences(const std::string& name);

// The requests tTimerTimeWasterSleep::sleep took (a refused unit is not
// recorded), oldest first.
struct tSleepRequest {
  uint32_t value;
  nQZPAL100::tTimeUnit unit;
};
QZPALU_API std::vector<tSleepRequest> sleepRequests();
QZPALU_API void clearSleepRequests();
// When set, the sleeps are recorded but return at once.
QZPALU_API void makeSleepInstant(bool instant);

}  // namespace qzpalTesting
