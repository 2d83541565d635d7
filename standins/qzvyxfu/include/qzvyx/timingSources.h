// The framework's side of timing sources: a task's observers of its timing
// signal (reached through tTask::findObject, cast by class identity), the
// observer that turns the signal's occurrences into ticks of a host timed
// loop, the task's timing object, and the configurations that make a task
// the timing of a named source.
#pragma once

#include <cstdint>
#include <string>

#include <qzorb/tObject.h>
#include <qzpal/tVector.h>
#include <qzvyx/enums.h>
#include <qzvyx/tTask.h>

namespace nQZOXKTL100 {
class iSchedulerAction;  // the host scheduler's callback (oxkalarms/timedLoop.h)
}

namespace nQZMAS100 {

using nQZMDBG100::tStatus2;

// What the observer manager holds: an observer of the task's timing signal.
class QZVYXFU_API iSignalObserver {
 public:
  virtual ~iSignalObserver();
};

// A task's observers of its timing signal.
class QZVYXFU_API iObserverManager : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  // The class, for the task's object lookup.
  static nQZORB100::tClass staticGetClass(tStatus2& status);
  // Attaches the observer (the caller keeps owning it; it must stay alive
  // until removed); returns its identifier, >= 1, or 0 with an error.
  // Nothing when the status holds an error.
  virtual uint32_t addObserver(iSignalObserver& observer, tStatus2& status) = 0;
  // Detaches it: no call of it runs or will run once this returns. An
  // identifier not attached is kErrorItemNotSupported.
  virtual void removeObserver(uint32_t id, tStatus2& status) = 0;
  // Whether the task has an event of that type registered; 12575 (a signal
  // event) is the one asked. Nothing (false) when the status holds an error.
  virtual bool hasObserverOfEvent(int32_t eventType, tStatus2& status) = 0;
};

}  // namespace nQZMAS100

namespace nQZMSAI100 {

// The task's timing object (tTask::timingObject): null for watchdog and
// switch tasks, which have no timing of their own.
class QZVYXFU_API iTimingObject {
 public:
  // The kind of timing the task has now (kTimingKindOnDemand: none set up,
  // samples on demand). Nothing (0) when the status holds an error.
  virtual uint32_t getTimingKind(tStatus2& status) = 0;
 protected:
  virtual ~iTimingObject();
};

inline constexpr uint32_t kTimingKindOnDemand = 4;

// An observer of a task's timing signal, made by the library (placement, with
// the platform allocator) and attached to the task's observer manager. Once
// attached it watches the signal the task's timing attribute 0x224F names and
// passes each batch of its occurrences on: to the scheduler action's `fire`
// (first form) or to the kernel side's channel of the task (second form),
// where a blocking source's waits take them.
class QZVYXFU_API tSignalEventObserverExpert {
 public:
  tSignalEventObserverExpert(nQZOXKTL100::iSchedulerAction& action, uint32_t environment);
  tSignalEventObserverExpert(uint32_t environment, const std::string& taskName);
  ~tSignalEventObserverExpert();
  tSignalEventObserverExpert(const tSignalEventObserverExpert&) = delete;
  tSignalEventObserverExpert& operator=(const tSignalEventObserverExpert&) = delete;

  nQZMAS100::iSignalObserver& observer();

  class tObserver;  // the framework's own

 private:
  tObserver* _observer;
};

// Make the task the timing of the named source: the signal whose occurrences
// tick it goes into timing attribute 0x224F, and the form of timing into the
// task's timing object. A signal the task cannot give is
// kErrorValueNotSupported; a running task refuses (kErrorTaskIsRunning). Nothing when the status holds an error.
QZVYXFU_API void configureTimingSourceFrequency(tTask* task, const tWideString& name, int32_t signal,
                                                tStatus2& status);
QZVYXFU_API void configureTimingSourceDigitalChangeDetection(tTask* task, const tWideString& name, int32_t signal,
                                                             tStatus2& status);
// `edgeCount` is the number of edges per tick (0 counts as 1).
QZVYXFU_API void configureTimingSourceDigitalEdgeUsingCounter(tTask* task, const tWideString& name, int32_t signal,
                                                              uint32_t edgeCount, tStatus2& status);
QZVYXFU_API void configureTimingSourceSignalFromTask(tTask* task, const tWideString& name, int32_t signal,
                                                     tStatus2& status);

// A pulse channel of ticks whose initial delay is given in 64 bits (an edge
// count and one more): a delay beyond 32 bits is refused
// (kErrorValueBeyond32Bits), never cut short; otherwise as the 32-bit form.
QZVYXFU_API void MAPICreateCOPulseChanTicks(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            const tWideString& sourceTerminal, nQZVYXA100::tLevel idleState,
                                            uint64_t initialDelay, uint32_t lowTicks, uint32_t highTicks,
                                            nQZPAL100::tVector<tWideString>& channelList, tStatus2& status);

}  // namespace nQZMSAI100
