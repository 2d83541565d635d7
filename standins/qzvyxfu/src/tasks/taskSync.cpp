#include <qzvyx/taskSync.h>

#include <chrono>
#include <new>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>

#include "qzvyxfu_testing.h"
#include "tasks/taskModel.h"
#include "events/eventEngine.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {

// The lookup that gives no lock object and no error (giveNoTaskLock); 0: none.
std::atomic<long> gNoLockAt{0};

bool isNoLockTurn() {
  if (gNoLockAt.load(std::memory_order_relaxed) <= 0) return false;
  return gNoLockAt.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace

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

struct tRecord {
  tMutexWrapper* wrapper;
  tTask* task;
};

// Live tasks, by address and by folded name. Lookups share the lock; making,
// retiring and freeing take it alone. A retired task whose lock object still
// has references is freed at a later registry change or last drop once its
// use count has reached 0: a caller's last touch of the object is that drop,
// and no new reference is given for a task that is not live.
struct tRegistry {
  std::shared_mutex mutex;
  std::unordered_map<const tTask*, tRecord> live;
  std::unordered_map<tWideString, tTask*> byName;
  std::vector<tRecord> retired;
  // The blocks of every task destroyed in the process, kept as their
  // retired records: a task's address is never handed out again, so a stale
  // pointer a caller still holds names no task and gets kErrorInvalidTask.
  // A record that cannot be stored leaves its block unfreed all the same.
  std::vector<void*> retiredBlocks;
  // The block of a task that never became live, kept for the next task
  // while the test switch asks for reuse (its address was never handed out).
  void* reusable = nullptr;
  bool reuseFreedBlocks = false;
  uint64_t nextNumber = 1;

  void sweepRetired() {  // under the exclusive lock
    std::erase_if(retired, [](const tRecord& record) {
      if (record.wrapper->useCount.load(std::memory_order_acquire) != 0) return false;
      tTaskLifetime::free(record.task);
      delete record.wrapper;
      return true;
    });
  }
  void keepRetiredBlock(void* block) {  // under the exclusive lock
    try {
      retiredBlocks.push_back(block);
    } catch (const std::bad_alloc&) {
    }
  }
};

tRegistry& registry() {
  static auto* r = new tRegistry;  // outlives every module that may still call in
  return *r;
}

tWideString numbered(std::u16string_view base, uint64_t number) {
  tWideString name(base);
  name += u' ';
  std::string digits = std::to_string(number);
  name.append(digits.begin(), digits.end());
  return name;
}

}  // namespace

tTask* tTaskLifetime::create(tWideString name, tTaskKind kind) {
  tTaskModel* model = newTaskModel(kind);
  void* block = nullptr;
  try {
    {
      tRegistry& r = registry();
      std::unique_lock<std::shared_mutex> lock(r.mutex);
      if (r.reuseFreedBlocks) std::swap(block, r.reusable);
    }
    if (!block) block = ::operator new(sizeof(tTask));
    return new (block) tTask(std::move(name), model);
  } catch (...) {
    ::operator delete(block);
    deleteTaskModel(model);
    throw;
  }
}

void tTaskLifetime::discard(tTask* task) {
  task->~tTask();
  void* block = task;
  {
    tRegistry& r = registry();
    std::unique_lock<std::shared_mutex> lock(r.mutex);
    if (r.reuseFreedBlocks) std::swap(r.reusable, block);  // kept for the next task; the one kept before goes
  }
  ::operator delete(block);
}

void tTaskLifetime::free(tTask* task) {
  task->~tTask();
  registry().keepRetiredBlock(task);
}

bool registerTask(tTask* task, tNaming naming, tStatus2& status) {
  if (status.isFatal()) return false;
  tRegistry& r = registry();
  auto* wrapper = new (std::nothrow) tMutexWrapper;
  if (!wrapper) {
    status.setCode(kErrorOutOfMemory, kFrameworkComponent, __FILE__, __LINE__);
    return false;
  }
  try {
    std::unique_lock<std::shared_mutex> lock(r.mutex);
    r.sweepRetired();
    tWideString name = task->getName();
    auto taken = [&](const tWideString& n) { return r.byName.count(nQZMHWCF100::foldName(n)) != 0; };
    if (naming == kNameAsGiven) {
      // Kept as it is.
    } else if (name.empty() && naming != kNameExact) {
      do name = numbered(u"Task", r.nextNumber++);
      while (taken(name));
    } else if (taken(name)) {
      if (naming != kNameCompleteHint) {
        lock.unlock();
        delete wrapper;
        status.setCode(kErrorTaskNameInUse, kFrameworkComponent, __FILE__, __LINE__);
        return false;
      }
      tWideString base = name;
      uint64_t n = 2;
      do name = numbered(base, n++);
      while (taken(name));
    }
    tWideString folded = nQZMHWCF100::foldName(name);
    r.live.reserve(r.live.size() + 1);
    r.byName.reserve(r.byName.size() + 1);
    tTaskLifetime::rename(task, std::move(name));
    r.byName.emplace(std::move(folded), task);  // keeps an earlier task of the name
    r.live.emplace(task, tRecord{wrapper, task});
    return true;
  } catch (const std::bad_alloc&) {
    delete wrapper;
    status.setCode(kErrorOutOfMemory, kFrameworkComponent, __FILE__, __LINE__);
    return false;
  }
}

namespace {
bool retireFromRegistry(const tTask* task);
}  // namespace

bool retireTask(const tTask* task) {
  // The caller's reference keeps the model until the end of this call.
  const uint64_t lastRun = isLiveTask(task) ? task->model().runView().run : 0;
  if (!retireFromRegistry(task)) return false;
  // Its events go with it: once this returns no action of it is called.
  endEventsOfTask(task, lastRun);
  return true;
}

namespace {

bool retireFromRegistry(const tTask* task) {
  tRegistry& r = registry();
  std::unique_lock<std::shared_mutex> lock(r.mutex);
  auto it = r.live.find(task);
  if (it == r.live.end()) return false;
  tRecord record = it->second;
  r.live.erase(it);
  auto named = r.byName.find(nQZMHWCF100::foldName(task->getName()));
  if (named != r.byName.end() && named->second == task) r.byName.erase(named);
  if (record.wrapper->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    tTaskLifetime::free(record.task);
    delete record.wrapper;
  } else {
    // Storage for the retired entry may fail; the task then stays unfreed
    // rather than being freed under a caller.
    try {
      r.retired.push_back(record);
    } catch (const std::bad_alloc&) {
    }
  }
  r.sweepRetired();
  return true;
}

}  // namespace

bool isLiveTask(const tTask* task) {
  tRegistry& r = registry();
  std::shared_lock<std::shared_mutex> lock(r.mutex);
  return r.live.count(task) != 0;
}

tMutexWrapper* referenceTaskByName(std::u16string_view name, tTask*& task) {
  tRegistry& r = registry();
  std::shared_lock<std::shared_mutex> lock(r.mutex);
  auto it = r.byName.find(nQZMHWCF100::foldName(name));
  if (it == r.byName.end()) return nullptr;
  tMutexWrapper* wrapper = r.live.at(it->second).wrapper;
  wrapper->useCount.fetch_add(1, std::memory_order_relaxed);
  task = it->second;
  return wrapper;
}

void dropTaskReference(tMutexWrapper* wrapper) {
  if (wrapper->useCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // That was the last reference of a retired task.
  tRegistry& r = registry();
  std::unique_lock<std::shared_mutex> lock(r.mutex);
  r.sweepRetired();
}

size_t liveTaskCount() {
  tRegistry& r = registry();
  std::shared_lock<std::shared_mutex> lock(r.mutex);
  return r.live.size();
}

tTaskSyncManager& tTaskSyncManager::getInstance() {
  static tTaskSyncManager instance;
  return instance;
}

tMutexWrapper* referenceLiveTask(const tTask* task) {
  if (!task) return nullptr;
  tRegistry& r = registry();
  std::shared_lock<std::shared_mutex> lock(r.mutex);
  auto it = r.live.find(task);
  if (it == r.live.end()) return nullptr;
  it->second.wrapper->useCount.fetch_add(1, std::memory_order_relaxed);
  return it->second.wrapper;
}

tMutexWrapper* tTaskSyncManager::getTaskMutex(const tTask* task, tStatus2& status) {
  if (status.isFatal() || isNoLockTurn()) return nullptr;
  if (tMutexWrapper* wrapper = referenceLiveTask(task)) return wrapper;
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
        status.setCode(kErrorOutOfMemory, kFrameworkComponent, __FILE__, __LINE__);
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
  const nQZMSAI100::tMutexWrapper& w = *it->second.wrapper;
  state.lockCount = w.lockCount.load();
  state.useCount = w.useCount.load();
  state.waits = w.event.waitCount();
  state.signals = w.event.signalCount();
  return true;
}

size_t liveTaskCount() { return nQZMSAI100::liveTaskCount(); }

void reuseFreedTaskBlocks(bool reuse) {
  nQZMSAI100::tRegistry& r = nQZMSAI100::registry();
  std::unique_lock<std::shared_mutex> lock(r.mutex);
  r.reuseFreedBlocks = reuse;
  if (!reuse) {
    ::operator delete(r.reusable);
    r.reusable = nullptr;
  }
}

void giveNoTaskLock(long n) { nQZMSAI100::gNoLockAt.store(n > 0 ? n : 0, std::memory_order_release); }

}  // namespace qzvyxTesting
