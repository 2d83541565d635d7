#include <qzvyx/taskSync.h>

#include <chrono>
#include <new>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "qzvyxfu_testing.h"
#include "taskRegistry.h"

namespace nQZMSAI100 {

bool tEvent::wait(uint32_t timeoutMilliseconds) {
  _waits.fetch_add(1, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(_mutex);
  if (timeoutMilliseconds == kWaitForever) {
    _signalled.wait(lock, [this] { return _pending; });
  } else if (!_signalled.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                  [this] { return _pending; })) {
    return false;
  }
  _pending = false;
  return true;
}

void tEvent::signal() {
  _signals.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _pending = true;
  }
  _signalled.notify_one();
}

namespace {

// Live tasks and their lock objects. Lookups share the lock; only making and
// destroying a task takes it alone. A lock object whose task is destroyed
// while callers still hold references is retired, and freed at a later
// registry change once its use count has reached 0: a caller's last touch of
// it is that drop, and no new reference is given for a task that is gone.
struct tRegistry {
  std::shared_mutex mutex;
  std::unordered_map<const tTask*, tMutexWrapper*> live;
  std::vector<tMutexWrapper*> retired;

  void sweepRetired() {  // under the exclusive lock
    std::erase_if(retired, [](tMutexWrapper* w) {
      if (w->useCount.load(std::memory_order_acquire) != 0) return false;
      delete w;
      return true;
    });
  }
};

tRegistry& registry() {
  static auto* r = new tRegistry;  // outlives every module that may still call in
  return *r;
}

}  // namespace

void registerTask(const tTask* task) {
  tRegistry& r = registry();
  auto* wrapper = new tMutexWrapper;
  std::unique_lock<std::shared_mutex> lock(r.mutex);
  r.sweepRetired();
  try {
    r.live.emplace(task, wrapper);
  } catch (...) {
    delete wrapper;
    throw;
  }
}

void unregisterTask(const tTask* task) {
  tRegistry& r = registry();
  std::unique_lock<std::shared_mutex> lock(r.mutex);
  auto it = r.live.find(task);
  if (it == r.live.end()) return;
  tMutexWrapper* wrapper = it->second;
  r.live.erase(it);
  if (wrapper->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete wrapper;
  } else {
    // Storage for the retired entry may fail; the object then stays unfreed
    // rather than being freed under a holder.
    try {
      r.retired.push_back(wrapper);
    } catch (const std::bad_alloc&) {
    }
  }
  r.sweepRetired();
}

bool isLiveTask(const tTask* task) {
  tRegistry& r = registry();
  std::shared_lock<std::shared_mutex> lock(r.mutex);
  return r.live.count(task) != 0;
}

tTaskSyncManager& tTaskSyncManager::getInstance() {
  static tTaskSyncManager instance;
  return instance;
}

tMutexWrapper* tTaskSyncManager::getTaskMutex(const tTask* task, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  if (task) {
    tRegistry& r = registry();
    std::shared_lock<std::shared_mutex> lock(r.mutex);
    auto it = r.live.find(task);
    if (it != r.live.end()) {
      it->second->useCount.fetch_add(1, std::memory_order_relaxed);
      return it->second;
    }
  }
  status.setCode(kErrorInvalidTask, kFrameworkComponent, __FILE__, __LINE__);
  return nullptr;
}

void tTaskSyncManager::getTaskName(const tTask* task, std::u16string& name, tStatus2& status) {
  if (status.isFatal()) return;
  if (task) {
    tRegistry& r = registry();
    std::shared_lock<std::shared_mutex> lock(r.mutex);
    if (r.live.count(task)) {
      try {
        name = task->getName();
      } catch (const std::bad_alloc&) {
        status.setCode(-50352, kFrameworkComponent, __FILE__, __LINE__);
      }
      return;
    }
  }
  status.setCode(kErrorInvalidTask, kFrameworkComponent, __FILE__, __LINE__);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

bool taskLockState(const nQZMSAI100::tTask* task, tTaskLockState& state) {
  nQZMSAI100::tRegistry& r = nQZMSAI100::registry();
  std::shared_lock<std::shared_mutex> lock(r.mutex);
  auto it = r.live.find(task);
  if (it == r.live.end()) return false;
  const nQZMSAI100::tMutexWrapper& w = *it->second;
  state.lockCount = w.lockCount.load();
  state.useCount = w.useCount.load();
  state.waits = w.event.waitCount();
  state.signals = w.event.signalCount();
  return true;
}

}  // namespace qzvyxTesting
