// Test control of the simulated driver framework.
#pragma once

#include <qzvyx/qzvyx.h>

namespace qzvyxTesting {

// Makes tConstCache::verifyCacheCreation report `code` (0: succeed again).
QZVYXFU_API void failVerifyCacheCreation(int32_t code);
// Makes hideLeaks report `code` (0: succeed again).
QZVYXFU_API void failHideLeaks(int32_t code);
// Calls made so far.
QZVYXFU_API int verifyCacheCreationCalls();
QZVYXFU_API int hideLeaksCalls();
// Whether leak reporting was switched off.
QZVYXFU_API bool leaksHidden();

// Makes every string pack's getString report `code` (0: answer again).
QZVYXFU_API void failStringPackLookups(int32_t code);
// String packs alive now (made and not yet destroyed).
QZVYXFU_API int liveStringPackCount();

}  // namespace qzvyxTesting

// --- Tasks and their locks ---

#include <string>

#include <qzvyx/taskSync.h>
#include <qzvyx/tTask.h>

namespace qzvyxTesting {

// Makes a live task with this name; null when it cannot be stored.
QZVYXFU_API nQZMSAI100::tTask* createTask(const std::u16string& name);
// Destroys a live task; false (and nothing done) for one that is not live.
QZVYXFU_API bool destroyTask(nQZMSAI100::tTask* task);

// What a task's lock object holds right now, without taking a reference.
struct tTaskLockState {
  int32_t lockCount = 0;  // holders plus waiters
  int32_t useCount = 0;   // references, the manager's own included
  uint64_t waits = 0;     // calls of the event's wait
  uint64_t signals = 0;   // calls of the event's signal
};
// False for a task that is not live.
QZVYXFU_API bool taskLockState(const nQZMSAI100::tTask* task, tTaskLockState& state);

}  // namespace qzvyxTesting

// --- The task model ---

#include <string_view>
#include <vector>

#include <qzvyx/iTaskRegistrar.h>
#include <qzvyx/taskSettings.h>

namespace qzvyxTesting {

// Live tasks now.
QZVYXFU_API size_t liveTaskCount();

// What a live task holds; false for a task that is not live.
struct tTaskSnapshot {
  nQZMSAI100::tTaskKind kind = nQZMSAI100::kTaskKindChannels;
  std::vector<nQZMSAI100::tChannel> channels;
  nQZMSAI100::tTimingSettings timing;
  nQZMSAI100::tTriggerSettings triggers;
  nQZMSAI100::tWatchdogSettings watchdog;
  std::vector<std::u16string> scanList;
};
QZVYXFU_API bool snapshotOf(const nQZMSAI100::tTask* task, tTaskSnapshot& snapshot);
// Records `attribute` as the task's last queried attribute, as an attribute
// read of the task does; false for a task that is not live.
QZVYXFU_API bool recordQueriedAttribute(const nQZMSAI100::tTask* task, uint32_t attribute);

// The call log: every framework entry point of the task model, in call
// order, with its arguments decoded as UTF-8 text (tasks by name,
// "<invalid>" or "<null>"; registrars "given" or "none"; lists in brackets).
// It keeps the 4096 most recent calls.
struct tCallArgument {
  std::string name;
  std::string value;
};
struct tCall {
  std::string entryPoint;
  std::vector<tCallArgument> arguments;

  // The value of the argument of that name; "" when there is none.
  std::string operator[](std::string_view name) const {
    for (const tCallArgument& argument : arguments)
      if (argument.name == name) return argument.value;
    return {};
  }
  // The argument names in order, comma-separated.
  std::string names() const {
    std::string joined;
    for (const tCallArgument& argument : arguments) joined += (joined.empty() ? "" : ",") + argument.name;
    return joined;
  }
};
QZVYXFU_API std::vector<tCall> callLog();
QZVYXFU_API void clearCallLog();
// The calls of one entry point.
inline std::vector<tCall> callsTo(std::string_view entryPoint) {
  std::vector<tCall> calls;
  for (tCall& call : callLog())
    if (call.entryPoint == entryPoint) calls.push_back(std::move(call));
  return calls;
}

// A registrar that records what the framework asks of it and can refuse
// the registration with a code.
class tRecordingRegistrar : public nQZMSAI100::iTaskRegistrar {
 public:
  void registerTaskWithHost(const std::u16string& name, nQZMSAI100::tTask* task,
                            nQZMDBG100::tStatus2& status) override {
    ++registrations;
    registeredName = name;
    registeredTask = task;
    if (refuseWith) status.setCode(refuseWith, "test", "tRecordingRegistrar", 1);
  }
  void unregisterTaskFromHost(nQZMDBG100::tStatus2& status) override {
    ++unregistrations;
    statusAtUnregistration = status.getCode();
  }

  int32_t refuseWith = 0;
  int registrations = 0;
  int unregistrations = 0;
  std::u16string registeredName;
  nQZMSAI100::tTask* registeredTask = nullptr;
  int32_t statusAtUnregistration = 0;
};

}  // namespace qzvyxTesting
