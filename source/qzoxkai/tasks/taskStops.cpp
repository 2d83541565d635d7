#include "source/qzoxkai/tasks/taskStops.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

#include <qzstatus/statusCodes.h>

#include "utilities/allocationOutcome.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

// Every task's stops counted together, and for each task stopped the count
// at its last stop: a mark sees at once that no task was stopped since it
// was taken, and asks the table only when one was. Marks are taken before
// the frame, outside its exception barrier, so taking one allocates nothing.
constinit std::atomic<uint64_t> gStops{0};

struct tLastStops {
  std::mutex lock;
  std::unordered_map<const void*, uint64_t> byTask;  // made empty without allocating
};

tLastStops& lastStops() {
  // Never destroyed: a write may still ask while the process ends.
  alignas(tLastStops) static unsigned char storage[sizeof(tLastStops)];
  static tLastStops* table = new (storage) tLastStops;
  return *table;
}

}  // namespace

void noteTaskStop(const void* task) {
  tLastStops& s = lastStops();
  std::lock_guard guard(s.lock);
  const uint64_t count = gStops.load(std::memory_order_relaxed) + 1;
  // Without room for the task's entry its waiting writes are not told of
  // the stop: they behave as before, the stop itself goes on.
  if (!allocationSucceeded([&] { s.byTask[task] = count; })) return;
  gStops.store(count, std::memory_order_release);
}

tTaskStopMark::tTaskStopMark(const void* task) : _task(task), _stops(gStops.load(std::memory_order_acquire)) {}

bool tTaskStopMark::stoppedSince(nQZMDBG100::tStatus2& status, const char* source, uint32_t line) const {
  if (gStops.load(std::memory_order_acquire) == _stops) return false;
  bool stopped = false;
  {
    tLastStops& s = lastStops();
    std::lock_guard guard(s.lock);
    auto it = s.byTask.find(_task);
    stopped = it != s.byTask.end() && it->second > _stops;
  }
  if (stopped && status.isNotFatal()) status.setCode(kErrorWriteRunEnded, kComponent, source, line);
  return stopped;
}

}  // namespace nQZOXKAI100
