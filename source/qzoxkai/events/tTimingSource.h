// The timing sources a host timed loop drives: one task each, whose own
// operations the loop's calls become (under the task's lock), whose timing
// signal a framework observer attached to the task turns into the loop's
// ticks, and which the source detaches again (or destroys, when it owns the
// task) when the loop releases it.
//
// tTimingSource serves loops that the host's scheduler wakes: the observer
// fires the scheduler's action, and the errors of the loop's calls go to
// that action as their code and text. tBlockingTimingSource serves loops
// that block in the source until the next tick: its `wait` blocks in the
// driver's kernel side (reached through the kernel transport library)
// without any lock, so that `stop` and the host's exports on the task get
// through meanwhile; its first error is kept and ends all its work.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <oxkalarms/timedLoop.h>
#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>
#include <qzpal/library.h>
#include <qzvyx/tTask.h>
#include <qzvyx/timingSources.h>

// The operations of iTimingSource, which both sources implement.
#define QZ_TIMING_SOURCE_OPERATIONS                                     \
  void release() override;                                              \
  void setSchedulerAction(nQZOXKTL100::iSchedulerAction& action) override; \
  void prepare() override;                                              \
  void start() override;                                                \
  void stop() override;                                                 \
  void unprepare() override;

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;
using nQZMSAI100::tTask;

class tTimingSource : public nQZOXKTL100::iTimingSource {
 public:
  tTimingSource(uint64_t taskRefnum, tTask* task, uint32_t autoCleanup)
      : taskRefnum(taskRefnum), task(task), autoCleanup(autoCleanup) {}
  ~tTimingSource() override;
  tTimingSource(const tTimingSource&) = delete;
  tTimingSource& operator=(const tTimingSource&) = delete;

  QZ_TIMING_SOURCE_OPERATIONS

  uint64_t taskRefnum;
  tTask* task;
  uint32_t autoCleanup;  // 1: the source owns the task and destroys it on release
  uint32_t observerId = 0;
  nQZOXKTL100::iSchedulerAction* schedulerAction = nullptr;
  LStrHandle errorText = nullptr;  // the text of the last error reported to the action
  nQZMSAI100::tSignalEventObserverExpert* observerExpert = nullptr;
};

// The kernel handle a blocking source holds: handed back to its library
// when replaced or destroyed.
class tKernelHandle {
 public:
  tKernelHandle() = default;
  ~tKernelHandle() { reset(nullptr, 0); }
  tKernelHandle(const tKernelHandle&) = delete;
  tKernelHandle& operator=(const tKernelHandle&) = delete;

  void reset(nQZPAL100::iLib* library, uint64_t handle);
  uint64_t get() const { return _handle; }

 private:
  nQZPAL100::iLib* _library = nullptr;
  uint64_t _handle = 0;
};

class tBlockingTimingSource : public nQZOXKTL100::iBlockingTimingSource {
 public:
  // Converts the task's name and loads the kernel transport library, into
  // the caller's status.
  tBlockingTimingSource(uint64_t taskRefnum, tTask* task, uint32_t autoCleanup, tStatus2& callerStatus);
  ~tBlockingTimingSource() override;
  tBlockingTimingSource(const tBlockingTimingSource&) = delete;
  tBlockingTimingSource& operator=(const tBlockingTimingSource&) = delete;

  QZ_TIMING_SOURCE_OPERATIONS
  void wait(int32_t& statusOut, uint64_t& value, uint32_t waitArgument) override;

  // The source's sticky code (what `wait` returns once it holds an error).
  int32_t code() const { return _code.load(); }

 private:
  // Runs `work(status)` under the task's lock while the source holds no
  // error, keeping the first error.
  template <class Work>
  void underLock(Work&& work);
  // Keeps `status` as the source's status when it may replace it.
  void keep(const tStatus2& status);
  // Keeps a code as the source's sticky code by the set rule (any thread).
  void keepCode(int32_t code);

  tTask* const _task;
  // The source's own status: written under the task's lock; `wait` reads its
  // code (and its sleep may set one) without the lock, through `_code`.
  tStatus2 _status;
  std::atomic<int32_t> _code{0};
  nQZPAL100::iLib* _kernelLibrary = nullptr;
  tKernelHandle _kernelHandle;
  std::atomic<nQZPAL100::iKernelObject*> _kernelProxy{nullptr};
  std::string _taskNameText;  // the task's name in the system code page
  tTimingSource _timing;  // its refnum, task, ownership and observer serve this source
  std::atomic<uint32_t> _started{0};
};

// --- Shared by both sources and the creation exports ---

// The task's observer manager; null with kErrorWrongClass when it offers none.
nQZMAS100::iObserverManager* observerManagerOf(tTask& task, tStatus2& status);
// The environment of the task's timed loop (timing attribute 0x306F), 2 when
// it cannot be read.
uint32_t timedLoopEnvironment(tTask& task);
// Attaches the expert's observer to the task and writes its identifier to
// timing attribute 0x2250; on failure the expert is destroyed.
void attachSignalObserver(tTimingSource& source, nQZMSAI100::tSignalEventObserverExpert* expert, tStatus2& status);
// On release: destroys an owned task (and its refnum), or else detaches the
// observer from the task.
void releaseTimingSourceTask(tTimingSource& source, tStatus2& status);
// Whether the refnum still has a session with the host.
bool refnumHasSession(uint64_t refnum);
// The code -200479 of a task's prepare or start (already running) becomes
// the timing source's kErrorTimingSourceTaskNotUsable, raised in `source`:
// the task cannot serve the loop.
void translateAlreadyRunning(tStatus2& status, const char* source);

// What one call of the kernel side gives a blocking source's wait.
struct tKernelCallResult {
  uint64_t value;         // the timing signal's occurrences, for the loop
  uint32_t sleepRequest;  // 0: none
  uint32_t unused;
};
// One call of the kernel object with the wait argument: its result, and its
// status (a serialized status of the kernel side, or its bare code, raised in
// the kernel's name) merged into `status`.
void invokeKernelProxy(nQZPAL100::iKernelObject& proxy, const uint32_t& input, tKernelCallResult& result,
                       tStatus2& status);

// The code of the timed loop's environment in which the host runs blocking
// sources and the alternate scheduler action of plain ones.
inline constexpr uint32_t kAlternateEnvironment = 2;

}  // namespace nQZOXKAI100
