// What the task model tells its writer: the check of a start, and the wait
// of a write that has no space while the task does not run, which wakes at
// once on a start, stop, abort or destroy.
#include "tasks/taskModel.h"

namespace nQZMSAI100 {

void tTaskModel::setStartCheck(iStartCheck* check) {
  std::lock_guard lock(_mutex);
  _startCheck = check;
}

void tTaskModel::setInputStartCheck(iStartCheck* check) {
  std::lock_guard lock(_mutex);
  _inputStartCheck = check;
}

tTaskModel::tRunView tTaskModel::waitForRunChange(const tRunView& seen, tClock::time_point deadline) {
  tLock lock(_mutex);
  while (!_destroyed && _aborts == seen.aborts && _starts == seen.run && (_run == kRunning) == seen.running &&
         tClock::now() < deadline)
    waitUntil(lock, deadline);
  return runViewLocked();
}

}  // namespace nQZMSAI100
