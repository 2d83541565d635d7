// The framework's side of timing sources: each task's observer manager and
// timing object (one object, given through the task's object lookup), the
// observers that pass the task's timing signal on to a timed loop, and the
// configurations that make a task the timing of a source.
//
// An observer, once added, watches the signal that the task's timing
// attribute 0x224F names at that moment, on the framework's event thread:
// each batch of occurrences goes to the scheduler action's `fire`, or to the
// kernel channel of the task's name, from which a blocking source's waits
// take it (the channel is also told when a run ends, so that a blocked wait
// returns). Removing the observer, destroying its expert or destroying the
// task ends the watch; once that returns, the observer is called no more.
#include <qzvyx/timingSources.h>

#include <map>
#include <mutex>
#include <vector>

#include <oxkalarms/timedLoop.h>
#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>

#include "events/eventEngine.h"
#include "events/signalOccurrences.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"
#include "timing/kernelChannels.h"
#include "timing/namedTimingSources.h"
#include "qzvyxfu_testing.h"

namespace nQZMAS100 {
iSignalObserver::~iSignalObserver() = default;
QZORB_DEFINE_CLASS_IDENTITY(iObserverManager, "nQZMAS100::iObserverManager")
QZORB_DEFINE_CASTS(iObserverManager, ::nQZORB100::tObject)
nQZORB100::tClass iObserverManager::staticGetClass(tStatus2&) { return nQZORB100::tClass(&___myClassImplementation); }
}  // namespace nQZMAS100

namespace nQZMSAI100 {

using namespace nQZVYXA100;

namespace {

constexpr const char* kFile = "timingSources";
constexpr int32_t kSignalEvent = 12575;
// The timing kinds getTimingKind gives, by the task's sample timing type.
constexpr uint32_t kTimingKindSampleClock = 0;
constexpr uint32_t kTimingKindOther = 1;

// One lock for the links between managers and observers: a manager ends the
// watches of its observers when its task goes, an observer leaves its
// manager when its expert goes first.
std::mutex gLinks;

template <class T>
nQZMEL200::tAttribute<T>* timingAttributeOf(tAttributeOwner& owner, nQZMEL200::tAttributeID identifier) {
  nQZMEL200::iAttribute* attribute = owner.getAttribute(identifier);
  return attribute ? nQZORB100::orbCast<nQZMEL200::tAttribute<T>>(attribute) : nullptr;
}

}  // namespace

class tTimingSupport;

class tSignalEventObserverExpert::tObserver final : public nQZMAS100::iSignalObserver {
 public:
  tObserver(nQZOXKTL100::iSchedulerAction* action, std::string taskName)
      : _action(action), _taskName(std::move(taskName)) {}
  ~tObserver() override;

  // Starts watching the task's signal for `manager`; false with the error.
  bool watch(tTask& task, tTimingSupport& manager, int32_t signal, tStatus2& status) {
    std::shared_ptr<tKernelChannel> channel;
    if (!_action) {
      guardAllocation(status, kFile, __LINE__, [&] { channel = kernelChannelFor(_taskName); });
      if (status.isFatal()) return false;
    }
    uint64_t signalWatch = 0, runEndWatch = 0;
    guardAllocation(status, kFile, __LINE__, [&] {
      nQZOXKTL100::iSchedulerAction* action = _action;
      signalWatch = watchSignal(task, signal, [action, channel](uint64_t occurrences) {
        if (action)
          action->fire(occurrences);
        else
          channel->post(occurrences);
      }, status);
      if (channel && status.isNotFatal())
        runEndWatch = watchRunEnd(task, [channel] { channel->end(); }, status);
    });
    if (status.isFatal()) {
      if (signalWatch) unwatchSignal(signalWatch);
      return false;
    }
    // The kernel side counts this observer's occurrences from now on.
    if (channel) channel->restart();
    std::lock_guard lock(gLinks);
    _manager = &manager;
    _signalWatch = signalWatch;
    _runEndWatch = runEndWatch;
    return true;
  }

  // Ends the watch (nothing when there is none). Not under gLinks: a watch
  // being called is waited for.
  void unwatch(uint64_t signalWatch, uint64_t runEndWatch) {
    if (signalWatch) unwatchSignal(signalWatch);
    if (runEndWatch) unwatchSignal(runEndWatch);
  }
  // Under gLinks: takes the watches out for unwatch and forgets the manager.
  void detachLocked(uint64_t& signalWatch, uint64_t& runEndWatch) {
    signalWatch = _signalWatch;
    runEndWatch = _runEndWatch;
    _signalWatch = _runEndWatch = 0;
    _manager = nullptr;
  }
  bool attached() const { return _manager != nullptr; }

 private:
  nQZOXKTL100::iSchedulerAction* const _action;  // null: the kernel side's form
  const std::string _taskName;
  tTimingSupport* _manager = nullptr;  // under gLinks
  uint64_t _signalWatch = 0;
  uint64_t _runEndWatch = 0;
};

// A task's observer manager and timing object.
class tTimingSupport final : public nQZMAS100::iObserverManager, public iTimingObject {
  QZORB_CLASS_MEMBERS()
 public:
  explicit tTimingSupport(tTask& task) : _task(task) {}
  // Set by the testing header: the task then offers no observer manager.
  bool withheld = false;
  ~tTimingSupport() override {
    std::vector<tWatches> watches;
    {
      std::lock_guard lock(gLinks);
      for (auto& [id, observer] : _observers) watches.push_back(detachLocked(*observer));
      _observers.clear();
    }
    for (const tWatches& w : watches) endWatches(w);
  }

  uint32_t addObserver(nQZMAS100::iSignalObserver& given, tStatus2& status) override {
    tCallLogEntry("iObserverManager::addObserver").task("task", &_task);
    if (status.isFatal()) return 0;
    auto* observer = dynamic_cast<tSignalEventObserverExpert::tObserver*>(&given);
    if (!observer) return setError(status, kErrorWrongClass, kFile, __LINE__), 0;
    uint32_t id = 0;
    {
      std::lock_guard lock(gLinks);
      if (observer->attached()) return setError(status, kErrorItemNotSupported, kFile, __LINE__), 0;
      id = ++_lastId;
      try {
        _observers.emplace(id, observer);
      } catch (const std::bad_alloc&) {
        return setError(status, kErrorOutOfMemory, kFile, __LINE__), 0;
      }
    }
    int32_t signal = kSignalSampleClock;
    if (auto* attribute = timingAttributeOf<int32_t>(_task.model().clockMaster(), kAttributeTimingSourceSignal))
      signal = attribute->coercedValue;
    if (observer->watch(_task, *this, signal, status)) return id;
    std::lock_guard lock(gLinks);
    _observers.erase(id);
    return 0;
  }

  void removeObserver(uint32_t id, tStatus2& status) override {
    tCallLogEntry("iObserverManager::removeObserver").task("task", &_task).number("id", id);
    if (status.isFatal()) return;
    tWatches watches;
    {
      std::lock_guard lock(gLinks);
      auto found = _observers.find(id);
      if (found == _observers.end()) return setError(status, kErrorItemNotSupported, kFile, __LINE__);
      watches = detachLocked(*found->second);
      _observers.erase(found);
    }
    endWatches(watches);
  }

  bool hasObserverOfEvent(int32_t eventType, tStatus2& status) override {
    if (status.isFatal()) return false;
    return eventType == kSignalEvent && hasSignalEventRegistered(_task);
  }

  uint32_t getTimingKind(tStatus2& status) override {
    if (status.isFatal()) return 0;
    int32_t timingType = kTimingOnDemand;
    if (auto* attribute = timingAttributeOf<int32_t>(_task.model().clockMaster(), kAttributeSampleTimingType))
      timingType = attribute->coercedValue;
    switch (timingType) {
      case kTimingOnDemand: return kTimingKindOnDemand;
      case kTimingSampleClock:
      case kTimingPipelinedSampleClock: return kTimingKindSampleClock;
      default: return kTimingKindOther;
    }
  }

  // An observer whose expert goes while attached leaves its manager.
  void forgetLocked(const tSignalEventObserverExpert::tObserver* observer) {
    for (auto it = _observers.begin(); it != _observers.end(); ++it)
      if (it->second == observer) return void(_observers.erase(it));
  }

  size_t observerCount() {
    std::lock_guard lock(gLinks);
    return _observers.size();
  }

 private:
  // An observer's watches, taken out of it under gLinks (after which it may
  // go at any time) and ended outside the lock: a watch being called is
  // waited for.
  struct tWatches {
    uint64_t signal = 0;
    uint64_t runEnd = 0;
  };
  static tWatches detachLocked(tSignalEventObserverExpert::tObserver& observer) {
    tWatches w;
    observer.detachLocked(w.signal, w.runEnd);
    return w;
  }
  static void endWatches(const tWatches& w) {
    if (w.signal) unwatchSignal(w.signal);
    if (w.runEnd) unwatchSignal(w.runEnd);
  }

  tTask& _task;
  uint32_t _lastId = 0;  // under gLinks
  std::map<uint32_t, tSignalEventObserverExpert::tObserver*> _observers;  // under gLinks
  friend class tSignalEventObserverExpert::tObserver;
};

QZORB_DEFINE_CLASS_IDENTITY(tTimingSupport, "nQZMSAI100::tTimingSupport")
QZORB_DEFINE_CASTS(tTimingSupport, nQZMAS100::iObserverManager)

tSignalEventObserverExpert::tObserver::~tObserver() {
  uint64_t signalWatch = 0, runEndWatch = 0;
  {
    std::lock_guard lock(gLinks);
    if (_manager) _manager->forgetLocked(this);
    detachLocked(signalWatch, runEndWatch);
  }
  unwatch(signalWatch, runEndWatch);
}

iTimingObject::~iTimingObject() = default;

tSignalEventObserverExpert::tSignalEventObserverExpert(nQZOXKTL100::iSchedulerAction& action, uint32_t)
    : _observer(new tObserver(&action, std::string())) {}
tSignalEventObserverExpert::tSignalEventObserverExpert(uint32_t, const std::string& taskName)
    : _observer(new tObserver(nullptr, taskName)) {}
tSignalEventObserverExpert::~tSignalEventObserverExpert() { delete _observer; }
nQZMAS100::iSignalObserver& tSignalEventObserverExpert::observer() { return *_observer; }

// The task's timing support, made on first need; null without memory.
tTimingSupport* timingSupportOf(tTask& task) {
  if (!task._timingSupport) task._timingSupport = new (std::nothrow) tTimingSupport(task);
  return task._timingSupport;
}

void deleteTimingSupport(tTimingSupport* support) noexcept { delete support; }

nQZORB100::tObject* findTimingSupport(tTask& task, const nQZORB100::tClass& objectClass, tStatus2& status) {
  if (objectClass.getClassID() != nQZMAS100::iObserverManager::___classID) return nullptr;
  tTimingSupport* support = timingSupportOf(task);
  if (!support) return setError(status, kErrorOutOfMemory, kFile, __LINE__), nullptr;
  if (support->withheld) return nullptr;
  return static_cast<nQZORB100::tObject*>(static_cast<nQZMAS100::iObserverManager*>(support));
}

size_t timingObserverCount(tTask& task) { return task._timingSupport ? task._timingSupport->observerCount() : 0; }

iTimingObject* tTask::timingObject() const {
  const tTaskKind kind = _model->kind();
  if (kind == kTaskKindWatchdog || kind == kTaskKindSwitchScan) return nullptr;
  return timingSupportOf(const_cast<tTask&>(*this));
}

namespace {

// The common configuration: a live task that does not run takes the signal
// into every timing object's attribute 0x224F.
void configureTimingSource(const char* entryPoint, tTask* task, const tWideString& name, int32_t signal,
                           tStatus2& status, int32_t type, uint32_t edgeCount = 1) {
  tCallLogEntry(entryPoint).task("task", task).text("name", name).number("signal", signal);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  if (!isEventSignalOfTask(signal))
    return tErrorReport().property(kAttributeTimingSourceSignal).offendingValue(kAttributeTimingSourceSignal, signal)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  if (!use.model().prepareAttributeUse(status)) return;
  tTaskModel& model = use.model();
  auto write = [&](tAttributeOwner& owner) {
    if (auto* attribute = timingAttributeOf<int32_t>(owner, kAttributeTimingSourceSignal)) {
      attribute->desiredValue = attribute->coercedValue = signal;
      attribute->state = nQZMEL200::kAttributeStateSet;
    }
  };
  write(model.clockMaster());
  write(model.triggerMaster());
  for (const auto& follower : model.clockFollowers()) write(*follower);
  for (const auto& follower : model.triggerFollowers()) write(*follower);
  model.attributesChanged(status);
  if (status.isNotFatal()) rememberTimingSource(name, {task, type, edgeCount ? edgeCount : 1}, status);
}

}  // namespace

void configureTimingSourceFrequency(tTask* task, const tWideString& name, int32_t signal, tStatus2& status) {
  configureTimingSource("configureTimingSourceFrequency", task, name, signal, status, kTimingSourceFrequency);
}

void configureTimingSourceDigitalChangeDetection(tTask* task, const tWideString& name, int32_t signal,
                                                 tStatus2& status) {
  configureTimingSource("configureTimingSourceDigitalChangeDetection", task, name, signal, status,
                        kTimingSourceChangeDetection);
}

void configureTimingSourceDigitalEdgeUsingCounter(tTask* task, const tWideString& name, int32_t signal,
                                                  uint32_t edgeCount, tStatus2& status) {
  tCallLogEntry("configureTimingSourceDigitalEdgeUsingCounter.edgeCount").number("edgeCount", edgeCount);
  configureTimingSource("configureTimingSourceDigitalEdgeUsingCounter", task, name, signal, status,
                        kTimingSourceDigitalEdgeCounter, edgeCount);
}

void configureTimingSourceSignalFromTask(tTask* task, const tWideString& name, int32_t signal, tStatus2& status) {
  configureTimingSource("configureTimingSourceSignalFromTask", task, name, signal, status,
                        kTimingSourceSignalFromTask);
}

void MAPICreateCOPulseChanTicks(tTask* task, const tWideString& counter, const tWideString& channelName,
                                const tWideString& sourceTerminal, nQZVYXA100::tLevel idleState,
                                uint64_t initialDelay, uint32_t lowTicks, uint32_t highTicks,
                                tVector<tWideString>& channelList, tStatus2& status) {
  if (status.isFatal()) return;
  if (initialDelay > 0xFFFFFFFFu)
    return tErrorReport().property(kAttributeCOInitialDelayTicks).number(kReportKeyMaximum, 0xFFFFFFFFu)
        .raise(status, kErrorValueBeyond32Bits, kFile, __LINE__);
  MAPICreateCOPulseChanTicks(task, counter, channelName, sourceTerminal, idleState, uint32_t(initialDelay),
                             lowTicks, highTicks, channelList, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

bool withholdObserverManager(nQZMSAI100::tTask* task, bool withheld) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  if (!use) return false;
  nQZMSAI100::tTimingSupport* support = nQZMSAI100::timingSupportOf(*use.task());
  if (!support) return false;
  support->withheld = withheld;
  return true;
}

size_t timingObserverCount(nQZMSAI100::tTask* task) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  return use ? nQZMSAI100::timingObserverCount(*use.task()) : 0;
}

}  // namespace qzvyxTesting
