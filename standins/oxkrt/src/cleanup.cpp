// Clean-up procedures: what the host runs, on a thread of its own, when the
// user aborts a program. A procedure belongs to the thread that registered it
// (a program runs on one thread), one per thread and mode, so that two
// programs blocked at once keep their own.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace {

using oxkrtTesting::tCleanupCall;

struct tRegistered {
  CleanupProcPtr procedure;
  uintptr_t argument;
};

struct tCleanup {
  std::mutex lock;
  std::condition_variable registered;
  std::map<std::pair<std::thread::id, int32_t>, tRegistered> procedures;
  std::vector<tCleanupCall> calls;
  MgErr registrationResult = 0;
  // The background run of runCleanupProceduresWhenRegistered.
  std::thread runner;
  long runnerCount = 0;
  int32_t runnerResult = 0;
};

tCleanup& cleanup() {
  static tCleanup* c = new tCleanup;
  return *c;
}

// Runs a snapshot of the registered procedures on the calling thread.
long runSnapshot(const std::vector<tRegistered>& procedures, int32_t* lastResult) {
  for (const tRegistered& p : procedures) {
    int32_t result = p.procedure(p.argument);
    if (lastResult) *lastResult = result;
  }
  return long(procedures.size());
}

std::vector<tRegistered> snapshotLocked(tCleanup& c) {
  std::vector<tRegistered> out;
  for (const auto& [key, p] : c.procedures) out.push_back(p);
  return out;
}

}  // namespace

namespace nOXKRT {

void resetCleanup() {
  tCleanup& c = cleanup();
  std::lock_guard guard(c.lock);
  c.calls.clear();
  c.procedures.clear();
  c.registrationResult = 0;
}

}  // namespace nOXKRT

extern "C" {

// Registers the calling thread's procedure for the mode; a null procedure
// clears it.
MgErr RTSetCleanupProc(CleanupProcPtr procedure, uintptr_t argument, int32_t mode) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    tCleanup& c = cleanup();
    std::lock_guard guard(c.lock);
    const auto key = std::make_pair(std::this_thread::get_id(), mode);
    MgErr result = kHostNoError;
    if (!procedure) {
      c.procedures.erase(key);
    } else if (c.registrationResult != 0) {
      result = c.registrationResult;
    } else {
      c.procedures[key] = {procedure, argument};
      c.registered.notify_all();
    }
    c.calls.push_back({procedure, argument, mode, result});
    return result;
  });
}

}  // extern "C"

namespace oxkrtTesting {

std::vector<tCleanupCall> cleanupCalls() {
  return nOXKRT::underLock(cleanup(), [&](tCleanup& c) { return c.calls; });
}

void setCleanupRegistrationResult(MgErr result) {
  nOXKRT::underLock(cleanup(), [&](tCleanup& c) { c.registrationResult = result; });
}

long cleanupProcedureCount() {
  return nOXKRT::underLock(cleanup(), [&](tCleanup& c) { return long(c.procedures.size()); });
}

long runCleanupProcedures(int32_t* lastResult) {
  const std::vector<tRegistered> procedures = nOXKRT::underLock(cleanup(), snapshotLocked);
  long count = 0;
  std::thread host([&] { count = runSnapshot(procedures, lastResult); });
  host.join();
  return count;
}

void runCleanupProceduresWhenRegistered(uint32_t timeoutMs) {
  tCleanup& c = cleanup();
  joinCleanupRun(nullptr);  // one background run at a time
  std::lock_guard guard(c.lock);
  c.runnerCount = 0;
  c.runnerResult = 0;
  c.runner = std::thread([&c, timeoutMs] {
    std::vector<tRegistered> procedures;
    {
      std::unique_lock wait(c.lock);
      c.registered.wait_for(wait, std::chrono::milliseconds(timeoutMs), [&c] { return !c.procedures.empty(); });
      procedures = snapshotLocked(c);
    }
    int32_t result = 0;
    long count = runSnapshot(procedures, &result);
    std::lock_guard done(c.lock);
    c.runnerCount = count;
    c.runnerResult = result;
  });
}

long joinCleanupRun(int32_t* lastResult) {
  tCleanup& c = cleanup();
  if (c.runner.joinable()) c.runner.join();
  std::lock_guard guard(c.lock);
  if (lastResult) *lastResult = c.runnerResult;
  return c.runnerCount;
}

}  // namespace oxkrtTesting
