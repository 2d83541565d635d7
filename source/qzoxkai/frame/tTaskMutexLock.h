// The task lock: a scoped hold on a task's counted lock.
//
// Operations on one task are serialised by it; it waits only under
// contention. Uncontended, an acquire and its release cost three atomic
// operations (the count up, the count down, the reference drop) and never
// touch the event. The lock is not recursive: a thread that holds it and
// acquires it again waits for itself.
#pragma once

#include <atomic>

#include <qzvyx/taskSync.h>

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;

class tTaskMutexLock {
 public:
  // Looks the task's lock object up through the framework and acquires it.
  // When the framework gives none (a null, unknown or destroyed task, or a
  // status that already holds an error), nothing is held, the framework's
  // error stays in `status`, and the release does nothing.
  tTaskMutexLock(const nQZMSAI100::tTask* task, tStatus2& status)
      : _wrapper(nQZMSAI100::tTaskSyncManager::getInstance().getTaskMutex(task, status)) {
    if (_wrapper) acquire(*_wrapper);
  }
  ~tTaskMutexLock() {
    if (_wrapper) release(*_wrapper);
  }
  tTaskMutexLock(const tTaskMutexLock&) = delete;
  tTaskMutexLock& operator=(const tTaskMutexLock&) = delete;

  bool holds() const { return _wrapper != nullptr; }

  // The two halves on a lock object the caller got from getTaskMutex; the
  // release also drops the reference that getTaskMutex gave.
  static void acquire(nQZMSAI100::tMutexWrapper& wrapper) {
    if (wrapper.lockCount.fetch_add(1, std::memory_order_acq_rel) + 1 > 1) waitForTurn(wrapper);
  }
  static void release(nQZMSAI100::tMutexWrapper& wrapper) {
    if (wrapper.lockCount.fetch_sub(1, std::memory_order_acq_rel) > 1) handOver(wrapper);
    wrapper.useCount.fetch_sub(1, std::memory_order_acq_rel);  // the last touch of the object
  }

 private:
  static void waitForTurn(nQZMSAI100::tMutexWrapper& wrapper);
  static void handOver(nQZMSAI100::tMutexWrapper& wrapper);

  nQZMSAI100::tMutexWrapper* _wrapper;
};

}  // namespace nQZOXKAI100
