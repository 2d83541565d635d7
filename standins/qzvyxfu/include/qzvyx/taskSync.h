// Per-task synchronisation: the counted lock object of every live task, and
// the lookups that check a task handed back by a caller against the live ones.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include <qzvyx/qzvyx.h>
#include <qzvyx/statusCodes.h>  // kErrorInvalidTask

namespace nQZMSAI100 {

class tTask;

// An auto-reset event: a signal is kept until one waiter takes it, so a
// signal given before the waiter starts to wait is not lost; a second signal
// given while one is pending is merged into it.
class QZVYXFU_API tEvent {
 public:
  static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

  tEvent() = default;
  tEvent(const tEvent&) = delete;
  tEvent& operator=(const tEvent&) = delete;

  // Waits until the event is signalled or `timeoutMilliseconds` pass
  // (kWaitForever: no time-out). True when a signal was taken.
  bool wait(uint32_t timeoutMilliseconds);
  void signal();

  // How often wait and signal were called (for tests).
  uint64_t waitCount() const { return _waits.load(std::memory_order_relaxed); }
  uint64_t signalCount() const { return _signals.load(std::memory_order_relaxed); }

 private:
  std::mutex _mutex;
  std::condition_variable _signalled;
  bool _pending = false;
  std::atomic<uint64_t> _waits{0};
  std::atomic<uint64_t> _signals{0};
};

// A task's counted lock. The lock count is the number of holders plus
// waiters; the use count the number of references (the manager's own while
// the task lives, and one for each caller of getTaskMutex until it drops it).
// Callers change both counts only with atomic read-modify-write operations.
struct tMutexWrapper {
  std::atomic<int32_t> lockCount{0};
  std::atomic<int32_t> useCount{1};
  tEvent event;
};

class QZVYXFU_API tTaskSyncManager {
 public:
  static tTaskSyncManager& getInstance();

  // The task's lock object with one more reference, which the caller drops by
  // subtracting 1 from its use count. Null, and kErrorInvalidTask in the
  // status, for a null, unknown or destroyed task; null and nothing else
  // when the status already holds an error.
  tMutexWrapper* getTaskMutex(const tTask* task, tStatus2& status);

  // Copies the task's name; kErrorInvalidTask for a task that is not live,
  // kErrorOutOfMemory when the copy cannot be stored.
  void getTaskName(const tTask* task, std::u16string& name, tStatus2& status);

 private:
  tTaskSyncManager() = default;
};

}  // namespace nQZMSAI100
