// The task lock: a scoped hold on a task's counted lock, and the scoped
// reference that the abort paths take instead.
//
// Operations on one task are serialised by it; it waits only under
// contention. Uncontended, an acquire and its release cost three atomic
// operations (the count up, the count down, the reference drop) and never
// touch the event. The lock is not recursive: a thread that holds it and
// acquires it again waits for itself.
//
// Every lookup of a task's lock object goes through lookUp below, which
// holds the one rule for a lookup that fails: the framework's error stays in
// the status, and a lookup that gives no lock object and no error either is
// kErrorInvalidTask here, so that nothing ever runs on a task without its lock.
#pragma once

#include <atomic>

#include <qzvyx/taskSync.h>

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;

// kErrorInvalidTask for a lookup that gave neither a lock object nor an error.
void raiseNoTaskLock(tStatus2& status);

// The task's lock object with one more reference, or null with the status
// holding why (nothing is looked up while it holds an error already).
inline nQZMSAI100::tMutexWrapper* lookUpTaskLock(const nQZMSAI100::tTask* task, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  nQZMSAI100::tMutexWrapper* wrapper = nQZMSAI100::tTaskSyncManager::getInstance().getTaskMutex(task, status);
  if (!wrapper && status.isNotFatal()) raiseNoTaskLock(status);
  return wrapper;
}

class tTaskMutexLock {
 public:
  // Looks the task's lock object up and acquires it. When there is none (a
  // null, unknown or destroyed task, or a status that already holds an
  // error), nothing is held, the status holds the error, and the release
  // does nothing.
  tTaskMutexLock(const nQZMSAI100::tTask* task, tStatus2& status) : _wrapper(lookUpTaskLock(task, status)) {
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
    dropReference(wrapper);
  }
  static void dropReference(nQZMSAI100::tMutexWrapper& wrapper) {
    wrapper.useCount.fetch_sub(1, std::memory_order_acq_rel);  // the last touch of the object
  }

 private:
  static void waitForTurn(nQZMSAI100::tMutexWrapper& wrapper);
  static void handOver(nQZMSAI100::tMutexWrapper& wrapper);

  nQZMSAI100::tMutexWrapper* _wrapper;
};

// A reference to the task's lock object without acquiring it: what the abort
// paths hold, so that they get through while a blocking call holds the lock
// and the task's storage stays while they use it. Looked up as the lock is.
class tTaskLockReference {
 public:
  tTaskLockReference(const nQZMSAI100::tTask* task, tStatus2& status) : _wrapper(lookUpTaskLock(task, status)) {}
  ~tTaskLockReference() {
    if (_wrapper) tTaskMutexLock::dropReference(*_wrapper);
  }
  tTaskLockReference(const tTaskLockReference&) = delete;
  tTaskLockReference& operator=(const tTaskLockReference&) = delete;

  bool holds() const { return _wrapper != nullptr; }

 private:
  nQZMSAI100::tMutexWrapper* _wrapper;
};

}  // namespace nQZOXKAI100
