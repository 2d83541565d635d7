// The uncontended task lock against std::mutex: the scoped lock as the
// exports take it (the framework's lookup of the task's lock object, then
// the count up, the count down and the reference drop), and the lock steps
// alone on a lock object in hand.
#include "benchMain.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include <qzvyxfu_testing.h>

#include "source/qzoxkai/frame/tTaskMutexLock.h"

namespace {

using nQZOXKAI100::tStatus2;
using nQZOXKAI100::tTaskMutexLock;

std::mutex gMutex;
nQZMSAI100::tTask* gTask = nullptr;

void stdMutexLockUnlock(benchmark::State& state) {
  for (auto _ : state) {
    gMutex.lock();
    benchmark::ClobberMemory();
    gMutex.unlock();
  }
}

void taskMutexLock(benchmark::State& state) {
  for (auto _ : state) {
    tStatus2 status;
    tTaskMutexLock lock(gTask, status);
    benchmark::ClobberMemory();
  }
}

// The lock's own three atomic operations on a lock object in hand. Each
// release drops a reference that getTaskMutex would have given; they are
// given back together after the loop.
void taskMutexStepsOnly(benchmark::State& state) {
  tStatus2 status;
  nQZMSAI100::tMutexWrapper* wrapper = nQZMSAI100::tTaskSyncManager::getInstance().getTaskMutex(gTask, status);
  for (auto _ : state) {
    tTaskMutexLock::acquire(*wrapper);
    benchmark::ClobberMemory();
    tTaskMutexLock::release(*wrapper);
  }
  wrapper->useCount.fetch_add(static_cast<int32_t>(state.iterations()));
  tTaskMutexLock::acquire(*wrapper);
  tTaskMutexLock::release(*wrapper);
}

// Medians of five runs each: the machine may be busy with other work.
BENCHMARK(stdMutexLockUnlock)->Repetitions(5);
BENCHMARK(taskMutexLock)->Repetitions(5);
BENCHMARK(taskMutexStepsOnly)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // A host process always runs several threads. The C library takes a short
  // cut for locks in a process that never started one, which would make the
  // baseline a lock without atomic operations.
  std::thread([] {}).join();
  gTask = qzvyxTesting::createTask(u"bench");
  if (!gTask) return 1;
  // The figure counts only if the lock is given back whole: no holder, and
  // the references as they were.
  qzvyxTesting::tTaskLockState before, after;
  qzvyxTesting::taskLockState(gTask, before);
  {
    tStatus2 status;
    tTaskMutexLock lock(gTask, status);
    if (!lock.holds()) qzBench::fail("the task lock was not taken");
  }
  qzvyxTesting::taskLockState(gTask, after);
  if (after.lockCount != 0 || after.useCount != before.useCount) qzBench::fail("the task lock was not given back");
  qzBench::compare("taskMutexLock", "stdMutexLockUnlock");
  qzBench::compareAtMost("taskMutexStepsOnly", "stdMutexLockUnlock", 1.3);
  qzBench::note("the lock's own steps are three atomic read-modify-writes against std::mutex's two: "
                "the release drops the reference that getTaskMutex gave, on the lock object's use count, "
                "a word of its own beside the lock count; it cannot go before the count down (the object "
                "may be freed once it is dropped) nor merge with it.");
  int result = qzBench::run(argc, argv);
  qzvyxTesting::tTaskLockState end;
  qzvyxTesting::taskLockState(gTask, end);
  if (end.lockCount != 0 || end.useCount != before.useCount) {
    std::printf("FAILED: the timed locks did not give the task lock back\n");
    result = 1;
  }
  qzvyxTesting::destroyTask(gTask);
  return result;
}
