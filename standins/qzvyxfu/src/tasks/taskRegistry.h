// The registry of live tasks behind tTaskSyncManager (inside the framework).
//
// A task is live from its registration until it is retired by its destroy.
// Its contents and its lock object go together: both are freed once the task
// is retired and the last reference to its lock object has been dropped
// (the manager's own, held while the task is live, and one for every caller
// of getTaskMutex or referenceTaskByName until it drops it), so that a call
// still inside a task that another thread destroys keeps using valid memory.
// The task's own block is never freed: it stays as the retired record of the
// task, so that no later task is made at an address a caller may still hold.
#pragma once

#include <string_view>

#include <qzvyx/taskSettings.h>
#include <qzvyx/taskSync.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

// How registerTask treats the task's name.
enum tNaming {
  kNameExact,         // as it is; in use: kErrorTaskNameInUse
  kNameCompleteEmpty, // an empty name becomes "Task <n>"; another as kNameExact
  kNameCompleteHint,  // a name in use becomes "<name> <n>"; an empty one "Task <n>"
  kNameAsGiven,       // as it is, even empty or in use (tests' tasks); a name lookup finds the first
};

struct tTaskLifetime {
  // A task that is not live yet; throws std::bad_alloc.
  static tTask* create(tWideString name, tTaskKind kind);
  // Frees a task that never became live, block and all.
  static void discard(tTask* task);
  // Frees a retired task's contents and keeps its block (under the
  // registry's lock).
  static void free(tTask* task);
  static void rename(tTask* task, tWideString name) { task->_name = std::move(name); }
};

// Makes the task live, its name completed as `naming` says; false, with
// kErrorTaskNameInUse or kErrorOutOfMemory, when it cannot.
bool registerTask(tTask* task, tNaming naming, tStatus2& status);
// Ends the task's life: no lookup finds it afterwards, and the manager's
// reference is dropped. False when it was not live (another destroy came first).
bool retireTask(const tTask* task);

bool isLiveTask(const tTask* task);
// A reference to the live task of that name (ignoring case), or null.
tMutexWrapper* referenceTaskByName(std::u16string_view name, tTask*& task);
// A reference to the task's lock object while it is live, else null; as
// getTaskMutex, but untouched by the tests' lookups that give no lock (the
// framework's own threads use it).
tMutexWrapper* referenceLiveTask(const tTask* task);
// Drops a reference that getTaskMutex, referenceTaskByName or referenceLiveTask gave.
void dropTaskReference(tMutexWrapper* wrapper);
size_t liveTaskCount();

// A checked use of a task handed in by a caller: the task's lock object,
// referenced (but not acquired) for the life of the use.
class tTaskUse {
 public:
  tTaskUse(const tTask* task, tStatus2& status)
      : _wrapper(tTaskSyncManager::getInstance().getTaskMutex(task, status)),
        _task(_wrapper ? const_cast<tTask*>(task) : nullptr) {}
  ~tTaskUse() {
    if (_wrapper) dropTaskReference(_wrapper);
  }
  tTaskUse(const tTaskUse&) = delete;
  tTaskUse& operator=(const tTaskUse&) = delete;

  explicit operator bool() const { return _task != nullptr; }
  tTask* task() const { return _task; }
  tTaskModel& model() const { return _task->model(); }

 private:
  tMutexWrapper* _wrapper;
  tTask* _task;
};

}  // namespace nQZMSAI100
