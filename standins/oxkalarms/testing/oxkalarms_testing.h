// Test control of the timed-loop library stand-in: the results of its three
// entries, what they were called with, and loops run on a scheduler thread
// over the sources it holds.
//
// Every module built from these sources exports the same control table
// (oxkalarmsTestingControl); a test that loads a variant by path reaches that
// variant's state through controlIn(module). The free functions below serve
// the module the test links.
#pragma once

#include <oxkalarms/timedLoop.h>

#include <qzwin32.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oxkalarmsTesting {

struct tRegistration {
  std::string name;
  uint32_t id;
  uint32_t flags;
};

struct tReportedError {
  int32_t code;
  std::string text;
};

struct tLoopResult {
  bool found = false;      // a source was held under the name
  bool blocking = false;   // it was an iBlockingTimingSource
  bool completed = false;  // all iterations ran before the timeout
  uint64_t ticks = 0;      // fire calls (plain) or waits that returned without error (blocking)
  uint64_t occurrences = 0;          // sum of the fired occurrences, or the last waited value
  uint64_t alternateFires = 0;       // of those fire calls, the ones on the alternate action
  std::vector<int32_t> waitStatuses;  // blocking: the status of every wait, in order
  std::vector<uint64_t> waitValues;   // blocking: the value of every wait
  std::vector<tReportedError> errors;  // reportError calls, in order
  std::vector<std::string> operations;  // "setSchedulerAction", "prepare", "start", "wait", "stop",
                                        // "unprepare", "release" in the order called
};

// One module's control functions.
struct tControl {
  // Results of the entries from now on (error 0 = success).
  void (*setRegisterError)(int32_t error);
  void (*setInfoError)(int32_t error);
  void (*setCapabilities)(uint32_t capabilities);
  // Calls of each entry since the last reset.
  long (*registerCalls)();
  long (*infoCalls)();
  long (*capabilitiesCalls)();
  std::vector<tRegistration> (*registrations)();
  // Sources the module holds (accepted by the info entry, not yet released).
  long (*liveSources)();
  // Runs the loop of the source registered under `name` on a scheduler
  // thread: setSchedulerAction, prepare, start, `iterations` ticks (or until
  // `timeoutSeconds`, or a blocking wait's negative status), stop,
  // unprepare, release. `waitArgumentMs` is each blocking wait's argument.
  tLoopResult (*runLoop)(const std::string& name, uint32_t iterations, double timeoutSeconds,
                         uint32_t waitArgumentMs);
  // Releases every held source, clears the counts and the recorded
  // registrations and restores the default results (0, 0, capabilities 1).
  void (*reset)();
};

}  // namespace oxkalarmsTesting

extern "C" OXKALARMS_API const oxkalarmsTesting::tControl* oxkalarmsTestingControl(void);

namespace oxkalarmsTesting {

// The control table of a module loaded by path; null when it has none.
inline const tControl* controlIn(HMODULE module) {
  using tEntry = const tControl* (*)();
  auto entry = reinterpret_cast<tEntry>(reinterpret_cast<void*>(GetProcAddress(module, "oxkalarmsTestingControl")));
  return entry ? entry() : nullptr;
}

inline void setRegisterError(int32_t error) { oxkalarmsTestingControl()->setRegisterError(error); }
inline void setInfoError(int32_t error) { oxkalarmsTestingControl()->setInfoError(error); }
inline void setCapabilities(uint32_t capabilities) { oxkalarmsTestingControl()->setCapabilities(capabilities); }
inline long registerCalls() { return oxkalarmsTestingControl()->registerCalls(); }
inline long infoCalls() { return oxkalarmsTestingControl()->infoCalls(); }
inline long capabilitiesCalls() { return oxkalarmsTestingControl()->capabilitiesCalls(); }
inline std::vector<tRegistration> registrations() { return oxkalarmsTestingControl()->registrations(); }
inline long liveSources() { return oxkalarmsTestingControl()->liveSources(); }
inline tLoopResult runLoop(const std::string& name, uint32_t iterations, double timeoutSeconds = 10.0,
                           uint32_t waitArgumentMs = 5000) {
  return oxkalarmsTestingControl()->runLoop(name, iterations, timeoutSeconds, waitArgumentMs);
}
inline void reset() { oxkalarmsTestingControl()->reset(); }

}  // namespace oxkalarmsTesting
