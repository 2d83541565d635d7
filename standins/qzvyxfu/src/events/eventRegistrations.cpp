// The task events callers register: each registration is a watch of the
// occurrence engine whose callback owns the caller's action, so that the
// action goes exactly when its watch can call it no more.
#include <qzvyx/events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "events/eventEngine.h"
#include "qzvyxfu_testing.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"
#include "writer/writer.h"

namespace nQZMSAI100 {

namespace {

// Lets callers attach one action per event type to a task, by pairing an entry in a process-wide
// list with a watch of the occurrence engine. The watch asks a counting function how often the
// event has happened in the current run and calls the action through a shared holder, which
// deletes it when the last copy goes. Registration creates the watch while holding the list's
// lock; unregistering and task destruction take the entry out under the lock and end the watch
// after releasing it. The lock must not be held there, because ending a watch waits for a running
// callback, which may itself need the list. Testing functions at the end fire registered actions
// through the same watches.
constexpr const char* kFile = "eventRegistrations";

// Counts actions held by a tOwnedAction. It goes up in the constructor and down on deletion or
// when a failed registration hands the action back.
std::atomic<int64_t> gLiveActions{0};

// A registered action, deleted with its holder.
template <class A>
struct tOwnedAction {
  // Takes ownership. Setting action to null before destruction gives ownership back, and the
  // destructor then neither deletes nor counts down, so whoever does it must adjust gLiveActions.
  explicit tOwnedAction(A* a) : action(a) { ++gLiveActions; }
  ~tOwnedAction() {
    if (!action) return;
    delete action;
    --gLiveActions;
  }
  // A copy would delete the same action twice, so holders are shared through shared_ptr instead.
  tOwnedAction(const tOwnedAction&) = delete;
  tOwnedAction& operator=(const tOwnedAction&) = delete;
  A* action;
};

// One entry of the list, found by task and type. The action pointers do not own: the holder inside
// the watch's callback does, so they may be followed only while that watch is known to exist.
struct tRegistration {
  const tTask* task = nullptr;
  int32_t type = 0;
  uint64_t watch = 0;
  uint32_t sampleCount = 0;  // every N
  iSignalEventAction* signal = nullptr;
  iDoneEventAction* done = nullptr;
  iEveryNSamplesEventAction* everyN = nullptr;
};

struct tRegistrations {
  std::mutex mutex;
  std::vector<tRegistration> entries;
};

tRegistrations& registrations() {
  // Allocated once and never deleted, so the list and its mutex stay usable for code that still
  // runs during static destruction.
  static auto* r = new tRegistrations;
  return *r;
}

// The common checks of a registration and its record; the watch is made by
// `watch` (given the action's holder), under the registrations' lock so that
// a destroy that comes meanwhile finds it.
template <class A, class W>
uint32_t registerAction(tTask* task, int32_t type, A* action, tRegistration entry, W&& watch, tStatus2& status) {
  // Returns the event type as the result, or 0 on failure. On every failure path the action stays
  // the caller's to delete.
  if (status.isFatal()) return 0;
  tTaskUse use(task, status);
  if (!use) return 0;
  if (!action) {
    setError(status, kErrorNullOutput, kFile, __LINE__);
    return 0;
  }
  if (use.model().runView().running) {
    setError(status, kErrorEventTaskRunning, kFile, __LINE__);
    return 0;
  }
  tRegistrations& r = registrations();
  std::lock_guard lock(r.mutex);
  // The key is task and type alone, so a second signal event on a task is refused even for a
  // different signal.
  for (const tRegistration& existing : r.entries)
    if (existing.task == task && existing.type == type) {
      setError(status, kErrorEventAlreadyRegistered, kFile, __LINE__);
      return 0;
    }
  // endEventsOfTask takes the same lock, which is held from here until the entry is added.
  if (!isLiveTask(task)) {  // destroyed since the check above
    setError(status, kErrorInvalidTask, kFile, __LINE__);
    return 0;
  }
  std::shared_ptr<tOwnedAction<A>> owned;
  try {
    // Space is reserved before the watch exists, so the push_back below cannot fail and leave a
    // running watch with no entry to end it by. If either allocation throws, no holder has taken
    // the action yet.
    r.entries.reserve(r.entries.size() + 1);
    owned = std::make_shared<tOwnedAction<A>>(action);
  } catch (const std::bad_alloc&) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
    return 0;
  }
  entry.task = task;
  entry.type = type;
  try {
    entry.watch = watch(*use.task(), owned, status);
  } catch (...) {  // its callbacks could not be made
    entry.watch = 0;
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
  }
  if (!entry.watch) {
    // Must happen before owned goes out of scope, or the holder would delete an action the caller
    // still owns.
    owned->action = nullptr;  // the caller keeps it
    --gLiveActions;
    return 0;
  }
  r.entries.push_back(entry);
  return uint32_t(type);
}

// The samples per channel of the run that count for an every-N event: the
// inputs' acquired samples, or the outputs' samples written (into the
// buffer) or generated (transferred from it).
uint64_t everyNSamples(tTask& task, const tTaskModel::tRunView& view, bool transferred) {
  // Run 0 means there is no run to count. Counter outputs have output channels but are counted by
  // the sample clock, like inputs, not by the writer.
  if (view.run == 0) return 0;
  if (task.model().hasChannelsOfDirection(true) && !view.counterOutput) {
    uint64_t written = 0, generated = 0;
    bool underflow = false;
    task.writerObject().transferCounts(view.run, written, generated, underflow);
    return transferred ? generated : written;
  }
  return occurrencesOf(task, view, nQZVYXA100::kSignalSampleClock);
}

uint32_t registerEveryN(const char* entryPoint, int32_t type, tTask* task, uint32_t n,
                        iEveryNSamplesEventAction* action, uint32_t options, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).number("n", n).number("options", options);
  // The counter below divides by n, so zero is refused here.
  if (status.isNotFatal() && n == 0) {
    setError(status, kErrorValueNotSupported, kFile, __LINE__);
    return 0;
  }
  tRegistration entry;
  entry.sampleCount = n;
  entry.everyN = action;
  const bool transferred = type == kEventTypeEveryNSamplesTransferredFromBuffer;
  return registerAction(
      task, type, action, entry,
      [&](tTask& t, std::shared_ptr<tOwnedAction<iEveryNSamplesEventAction>> owned, tStatus2& s) {
        return watchOccurrences(
            t,
            [n, transferred](tTask& watched, const tTaskModel::tRunView& view) {
              // Whole blocks only: with n = 100, 250 samples count as 2 occurrences, and the third
              // is reached at 300.
              return everyNSamples(watched, view, transferred) / n;
            },
            [owned, n](uint64_t occurrences) {
              // The captured n is const in this lambda, so the action is given a fresh local copy
              // on each call.
              uint32_t count = n;
              owned->action->onEveryNSamples(occurrences, count);
            },
            s);
      },
      status);
}

// The registration of a task and type, copied under the lock; false when none.
bool findRegistration(const tTask* task, int32_t type, tRegistration& found) {
  tRegistrations& r = registrations();
  std::lock_guard lock(r.mutex);
  for (const tRegistration& entry : r.entries)
    if (entry.task == task && entry.type == type) {
      // The entry is copied so that the caller can go on without the lock. The copy does not keep
      // the action alive; callers go through invokeWatch before using its pointers.
      found = entry;
      return true;
    }
  return false;
}

}  // namespace

uint32_t registerSignalEvent(tTask* task, int32_t signal, iSignalEventAction* action, uint32_t options,
                             tStatus2& status) {
  tCallLogEntry("registerSignalEvent").task("task", task).number("signal", int64_t(signal)).number("options", options);
  // The signal is checked before a registration is attempted, so an unsupported one leaves the
  // action with the caller.
  if (status.isNotFatal() && !isEventSignalOfTask(signal)) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, signal)
        .raise(status, kErrorEventSignalNotSupported, kFile, __LINE__);
    return 0;
  }
  tRegistration entry;
  entry.signal = action;
  return registerAction(
      task, kEventTypeSignal, action, entry,
      [&](tTask& t, std::shared_ptr<tOwnedAction<iSignalEventAction>> owned, tStatus2& s) {
        return watchOccurrences(
            t, [signal](tTask& watched, const tTaskModel::tRunView& view) { return occurrencesOf(watched, view, signal); },
            [owned](uint64_t occurrences) { owned->action->onSignal(occurrences); }, s);
      },
      status);
}

uint32_t registerDoneStatusEvent(tTask* task, iDoneEventAction* action, uint32_t options, tStatus2& status) {
  tCallLogEntry("registerDoneStatusEvent").task("task", task).number("options", options);
  tRegistration entry;
  entry.done = action;
  return registerAction(
      task, kEventTypeDoneStatus, action, entry,
      [&](tTask& t, std::shared_ptr<tOwnedAction<iDoneEventAction>> owned, tStatus2& s) {
        // The code a run ended in (0: it had its samples), from the poll that found its end.
        auto endCode = std::make_shared<std::atomic<int32_t>>(0);
        return watchOccurrences(
            t,
            [endCode](tTask& watched, const tTaskModel::tRunView& view) -> uint64_t {
              // A run that has not started or is not timed gives 0 here, so it is not reported as
              // done by this event.
              if (view.run == 0 || !view.timed) return 0;
              if (watched.model().hasChannelsOfDirection(true) && !view.counterOutput) {
                uint64_t written = 0, generated = 0;
                bool underflow = false;
                watched.writerObject().transferCounts(view.run, written, generated, underflow);
                // An underflow counts as the end even for a run that is not finite. The code is
                // stored before 1 is returned, so the callback that follows finds it.
                if (underflow) {
                  endCode->store(kErrorWriteUnderflow);
                  return 1;
                }
              }
              // Clears a code left from an earlier run's underflow. The comparison then yields 0
              // or 1: a finite run of 1000 samples gives 0 at 999 and 1 from 1000 on, while a
              // continuous run stays at 0.
              endCode->store(0);
              return view.finite && occurrencesOf(watched, view, nQZVYXA100::kSignalSampleClock) >= view.samples;
            },
            [owned, endCode](uint64_t) {
              const int32_t code = endCode->load();
              // A normal end calls onDone without a status; an underflow passes one carrying the
              // stored code.
              if (code == 0) return owned->action->onDone();
              tStatus2 finalStatus;
              finalStatus.setCode(code, kFrameworkComponent, kFile, __LINE__);
              owned->action->onDone(finalStatus);
            },
            s);
      },
      status);
}

uint32_t registerEveryNSamplesAcqIntoBufferEvent(tTask* task, uint32_t n, iEveryNSamplesEventAction* action,
                                                 uint32_t options, tStatus2& status) {
  return registerEveryN("registerEveryNSamplesAcqIntoBufferEvent", kEventTypeEveryNSamplesAcquiredIntoBuffer, task, n,
                        action, options, status);
}

uint32_t registerEveryNSamplesTransferredFromBufferEvent(tTask* task, uint32_t n, iEveryNSamplesEventAction* action,
                                                         uint32_t options, tStatus2& status) {
  return registerEveryN("registerEveryNSamplesTransferredFromBufferEvent",
                        kEventTypeEveryNSamplesTransferredFromBuffer, task, n, action, options, status);
}

void unregisterEvent(tTask* task, int32_t eventType, tStatus2& status) {
  tCallLogEntry("unregisterEvent").task("task", task).number("eventType", int64_t(eventType));
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  uint64_t watch = 0;
  {
    tRegistrations& r = registrations();
    std::lock_guard lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
      if (it->task == task && it->type == eventType) {
        watch = it->watch;
        // With the entry gone before the watch ends, a second unregister gets
        // kErrorEventNotRegistered, and the same type can be registered again.
        r.entries.erase(it);
        break;
      }
  }
  // Zero can stand for not found because registerAction never adds an entry whose watch is 0.
  if (!watch) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, eventType)
        .raise(status, kErrorEventNotRegistered, kFile, __LINE__);
    return;
  }
  unwatchSignal(watch);  // deletes the action once no call of it runs
}

bool isEventActionRegistered(const void* action) {
  if (!action) return false;
  tRegistrations& r = registrations();
  std::lock_guard lock(r.mutex);
  // Addresses are compared as those of the interface pointers. For an object with several bases,
  // its own address can differ from the one stored here.
  for (const tRegistration& entry : r.entries)
    if (entry.signal == action || entry.done == action || entry.everyN == action) return true;
  return false;
}

// Collects the watches under the lock and ends them after it. Registered watches go first, then
// endWatchesOfTask deals with the task's others.
void endEventsOfTask(const tTask* task, uint64_t lastRun) {
  std::vector<uint64_t> watches;
  {
    tRegistrations& r = registrations();
    std::lock_guard lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end();)
      if (it->task == task) {
        try {
          watches.push_back(it->watch);
        } catch (const std::bad_alloc&) {
          ++it;  // stays registered on a task no poll finds again
          continue;
        }
        it = r.entries.erase(it);
      } else {
        ++it;
      }
  }
  for (uint64_t watch : watches) unwatchSignal(watch);
  endWatchesOfTask(task, lastRun);
}

bool hasSignalEventRegistered(tTask& task) {
  tRegistration found;
  // found is needed only by the call; just the result matters.
  return findRegistration(&task, kEventTypeSignal, found);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

using namespace nQZMSAI100;

bool fireRegisteredEvent(tTask* task, int32_t eventType, uint64_t occurrences) {
  tRegistration found;
  if (!findRegistration(task, eventType, found)) return false;
  // The copied pointers are used only inside invokeWatch, which returns false without running the
  // call when the watch has gone since the lookup. Each registration sets one of the three
  // pointers, so one action is called.
  return invokeWatch(found.watch, [&] {
    // Local copies, made anew for this call, are handed to the action.
    uint64_t count = occurrences;
    uint32_t samples = found.sampleCount;
    if (found.signal) found.signal->onSignal(count);
    if (found.everyN) found.everyN->onEveryNSamples(count, samples);
    if (found.done) found.done->onDone();
  });
}

bool fireRegisteredDoneStatus(tTask* task, int32_t code) {
  tRegistration found;
  if (!findRegistration(task, kEventTypeDoneStatus, found)) return false;
  return invokeWatch(found.watch, [&] {
    tStatus2 finalStatus;
    // Code 0 leaves the status as constructed, yet onDone still receives it, unlike a normal end
    // in registerDoneStatusEvent, which calls the form without a status.
    if (code) finalStatus.setCode(code, "qzvyxTesting", "scripted", 1);
    found.done->onDone(finalStatus);
  });
}

// The figure falls when the last holder of an action goes, not when its entry leaves the list.
int64_t liveEventActionCount() { return gLiveActions.load(); }

}  // namespace qzvyxTesting
