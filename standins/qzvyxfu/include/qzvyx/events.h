// Events of a task that the framework delivers to its callers: signal
// occurrences, every N samples acquired into (or transferred from) the
// buffer, and the end of a run.
//
// A caller registers an action object on a task that is not running; the
// framework then calls it from its one event thread, holding no framework
// lock, so an action may call back into the framework (also to unregister
// itself). Occurrences that come while an earlier call still runs, or
// between two polls of the thread, are coalesced into one call with their
// total.
//
// Ownership: on success the framework owns the action. It deletes it through
// its virtual destructor on unregisterEvent or when the task is destroyed, and
// once either returns no call of the action is running or will come. On
// failure the caller keeps the action.
//
// Every function does nothing once `status` holds an error, and checks the
// task against the live tasks (kErrorInvalidTask).
#pragma once

#include <cstdint>

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

class tTask;

// The event types of registration and unregistration.
inline constexpr int32_t kEventTypeSignal = 12575;
inline constexpr int32_t kEventTypeDoneStatus = 12576;
inline constexpr int32_t kEventTypeEveryNSamplesAcquiredIntoBuffer = 12580;
inline constexpr int32_t kEventTypeEveryNSamplesTransferredFromBuffer = 12581;

// Called once when a finite run has all its samples, or when a run ends in
// error (then with the run's status). Slot order: destructor, onDone(),
// onDone(status).
class QZVYXFU_API iDoneEventAction {
 public:
  virtual ~iDoneEventAction();
  virtual void onDone() = 0;
  virtual void onDone(tStatus2& finalStatus) = 0;
};

// Called with the number of times N samples came (`occurrences`, >= 1) and N.
class QZVYXFU_API iEveryNSamplesEventAction {
 public:
  virtual ~iEveryNSamplesEventAction();
  virtual void onEveryNSamples(uint64_t& occurrences, uint32_t& sampleCount) = 0;
};

// Called with the number of occurrences of the signal since the last call.
class QZVYXFU_API iSignalEventAction {
 public:
  virtual ~iSignalEventAction();
  virtual void onSignal(uint64_t& occurrences) = 0;
};

// Each returns the registered event type (0 on error). A running task gives
// kErrorEventTaskRunning, an event of that type already registered on the
// task kErrorEventAlreadyRegistered; a null action kErrorNullOutput.
QZVYXFU_API uint32_t registerSignalEvent(tTask* task, int32_t signal, iSignalEventAction* action, uint32_t options,
                                         tStatus2& status);
QZVYXFU_API uint32_t registerDoneStatusEvent(tTask* task, iDoneEventAction* action, uint32_t options,
                                             tStatus2& status);
QZVYXFU_API uint32_t registerEveryNSamplesAcqIntoBufferEvent(tTask* task, uint32_t n, iEveryNSamplesEventAction* action,
                                                             uint32_t options, tStatus2& status);
QZVYXFU_API uint32_t registerEveryNSamplesTransferredFromBufferEvent(tTask* task, uint32_t n,
                                                                     iEveryNSamplesEventAction* action,
                                                                     uint32_t options, tStatus2& status);
// Unregisters the task's event of `eventType` (12575, 12576, 12580, 12581)
// and deletes its action; one that is not registered gives
// kErrorEventNotRegistered.
QZVYXFU_API void unregisterEvent(tTask* task, int32_t eventType, tStatus2& status);
// Whether the action is registered: false once it was unregistered or its
// task destroyed, also while its own call, which did either, still runs.
QZVYXFU_API bool isEventActionRegistered(const void* action);

}  // namespace nQZMSAI100
