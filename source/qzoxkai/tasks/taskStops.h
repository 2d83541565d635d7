// The stops made of each task, as the writes see them: a write that waited
// for the task lock while another thread stopped the task went into the run
// that the stop ended, so it ends as a write blocked in that run does
// (kErrorWriteRunEnded) and does not start the task again with its
// auto-start. Without this, each writer queued behind a blocked one would
// start the stopped task anew and block in turn.
//
// Tasks are told apart by their addresses, never called through, so a mark
// can be taken before the frame has found the task live. A write takes its
// mark before it waits for the lock and asks it once the lock is held; while
// no task is stopped meanwhile, that costs one atomic load each way.
#pragma once

#include <cstdint>

#include <qzmdbg/tStatus2.h>

namespace nQZOXKAI100 {

// Called by the stopping actions before they reach the framework.
void noteTaskStop(const void* task);

class tTaskStopMark {
 public:
  explicit tTaskStopMark(const void* task);
  // Whether the task was stopped since the mark was taken; if so the status
  // holds kErrorWriteRunEnded (unless it held an error already).
  bool stoppedSince(nQZMDBG100::tStatus2& status, const char* source, uint32_t line) const;

 private:
  const void* _task;
  uint64_t _stops;  // every task's stops when the mark was taken
};

}  // namespace nQZOXKAI100
