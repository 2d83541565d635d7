// The timing source that the host's scheduler wakes, and what both sources
// share: the observer's attachment and the release of the task.
#include "source/qzoxkai/events/tTimingSource.h"

#include <new>
#include <string>

#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/taskApi.h>
#include <qzvyx/timingAttributes.h>
#include <qzstatus/statusSources.h>

#include "hostFunctions.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kComponentName = "qzoxkai_nr_mbcs";
constexpr const char* kSource = nStatusSource::kTimingSource;
// The identifier timing attribute 0x2250 holds while no observer is attached.
constexpr uint32_t kNoObserver = 0xFFFFFFFFu;

}  // namespace

void translateAlreadyRunning(tStatus2& status, const char* source) {
  if (status.getCode() != kErrorTaskAlreadyRunning) return;
  status.clear();
  status.setCode(kErrorTimingSourceTaskNotUsable, kComponentName, source, QZ_OWN_LINE);
}

nQZMAS100::iObserverManager* observerManagerOf(tTask& task, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  const nQZORB100::tClass managerClass = nQZMAS100::iObserverManager::staticGetClass(status);
  nQZORB100::tObject* object = task.findObject(managerClass, status);
  auto* manager = object ? nQZORB100::orbCast<nQZMAS100::iObserverManager>(object) : nullptr;
  if (!manager && status.isNotFatal()) status.setCode(kErrorWrongClass, kComponentName, kSource, QZ_OWN_LINE);
  return manager;
}

uint32_t timedLoopEnvironment(tTask& task) {
  tStatus2 local;
  uint32_t environment = 0;
  getTimingAttributeU32(task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeTimingSourceEnvironment,
                        environment, local);
  return local.isFatal() ? kAlternateEnvironment : environment;
}

bool refnumHasSession(uint64_t refnum) {
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  return session != nullptr;
}

void attachSignalObserver(tTimingSource& source, nQZMSAI100::tSignalEventObserverExpert* expert,
                          tStatus2& status) {
  source.observerExpert = expert;
  nQZMAS100::iObserverManager* manager = observerManagerOf(*source.task, status);
  if (manager) source.observerId = manager->addObserver(expert->observer(), status);
  if (!manager || status.isFatal()) {
    // Not attached: nothing refers to the expert.
    delete expert;
    source.observerExpert = nullptr;
    source.observerId = 0;
    return;
  }
  setTimingAttributeU32(*source.task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeTimingSourceObserver,
                        source.observerId, status);
  if (status.isFatal()) {
    tStatus2 local;
    manager->removeObserver(source.observerId, local);
    nQZMDBG100::mergeStatusInto(status, local);
    delete expert;
    source.observerExpert = nullptr;
    source.observerId = 0;
  }
}

void releaseTimingSourceTask(tTimingSource& source, tStatus2& status) {
  if (source.autoCleanup == 1) {
    // Without the task's lock, as every destroy: the framework clears the refnum.
    tTaskRegistrationCallback callback(source.taskRefnum, kRegisterWithCleanup);
    nQZMSAI100::MAPIDestroyTask(source.task, &callback, status);
    return;
  }
  tTaskMutexLock lock(source.task, status);
  if (status.isFatal() || source.observerId == 0) return;
  tStatus2 stopped;
  source.task->stop(stopped);  // a task that does not run has nothing to stop
  setTimingAttributeU32(*source.task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeTimingSourceObserver,
                        kNoObserver, status);
  if (nQZMAS100::iObserverManager* manager = observerManagerOf(*source.task, status))
    manager->removeObserver(source.observerId, status);
  source.observerId = 0;
}

// --- tTimingSource ---

namespace {

// The extended text of an error into the source's handle, and the error to
// the scheduler's action.
void reportErrorToScheduler(tTimingSource& source, const tStatus2& status) {
  if (!status.isFatal()) return;
  reportStatusToHost(status, nullptr, nullptr, &source.errorText);
  std::string text;
  if (source.errorText && *source.errorText) {
    const LStr& string = **source.errorText;
    int32_t count = string.cnt;
    if (count > 0 && string.str[count - 1] == 0) --count;
    // On the scheduler's thread: a text that cannot be copied leaves the
    // scheduler the code alone.
    const char* bytes = reinterpret_cast<const char*>(string.str);
    if (count > 0 && !allocationSucceeded([&] { text.assign(bytes, size_t(count)); })) text.clear();
  }
  if (source.schedulerAction) source.schedulerAction->reportError(status.getCode(), text.c_str());
}

// Runs `work(status)` under the task's lock with a fresh status, and reports
// its error to the scheduler before the lock is released. The scheduler
// calls on its own thread, where no export's frame is around the source: an
// exception out of the work is reported as the frame would make it a call's.
template <class Work>
void underTaskLock(tTimingSource& source, Work&& work) {
  tStatus2 status;
  tTaskMutexLock lock(source.task, status);
  if (status.isNotFatal()) runCatchingExceptions(status, kSource, work);
  reportErrorToScheduler(source, status);
}

}  // namespace

tTimingSource::~tTimingSource() {
  if (errorText && *errorText) DSDisposeHandle(reinterpret_cast<UHandle>(errorText));
  // Detached by the release (or with its task): nothing calls it any more.
  delete observerExpert;
}

void tTimingSource::release() {
  if (refnumHasSession(taskRefnum)) {
    tStatus2 status;
    runCatchingExceptions(status, kSource, [&](tStatus2& s) { releaseTimingSourceTask(*this, s); });
  }
  delete this;
}

void tTimingSource::setSchedulerAction(nQZOXKTL100::iSchedulerAction& action) {
  underTaskLock(*this, [&](tStatus2& status) {
    const uint32_t environment = timedLoopEnvironment(*task);
    schedulerAction = &action;
    // Each action gets an observer of its own: one set before is removed
    // first, so that the source never holds two.
    if (observerExpert) {
      tStatus2 local;
      if (nQZMAS100::iObserverManager* manager = observerManagerOf(*task, local))
        manager->removeObserver(observerId, local);
      delete observerExpert;
      observerExpert = nullptr;
      observerId = 0;
    }
    nQZOXKTL100::iSchedulerAction* fired = &action;
    if (environment == kAlternateEnvironment)
      if (nQZOXKTL100::iSchedulerAction* alternate = action.getAlternateAction()) fired = alternate;
    auto* expert = new (std::nothrow) nQZMSAI100::tSignalEventObserverExpert(*fired, environment);
    if (!expert) return void(status.setCode(kErrorOutOfMemory, kComponentName, kSource, QZ_OWN_LINE));
    attachSignalObserver(*this, expert, status);
  });
}

void tTimingSource::prepare() {
  underTaskLock(*this, [&](tStatus2& status) {
    task->prepare(status);
    translateAlreadyRunning(status, kSource);
  });
}

void tTimingSource::start() {
  underTaskLock(*this, [&](tStatus2& status) {
    task->start(status);
    translateAlreadyRunning(status, kSource);
  });
}

void tTimingSource::stop() {
  underTaskLock(*this, [&](tStatus2& status) { task->stop(status); });
}

void tTimingSource::unprepare() {
  underTaskLock(*this, [&](tStatus2& status) { task->unprepare(status); });
}

}  // namespace nQZOXKAI100
