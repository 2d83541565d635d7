#include "source/qzoxkai/frame/tTaskMutexLock.h"

namespace nQZOXKAI100 {

// Out of line: only contended calls come here.
void tTaskMutexLock::waitForTurn(nQZMSAI100::tMutexWrapper& wrapper) {
  wrapper.event.wait(nQZMSAI100::tEvent::kWaitForever);
}

// Another caller waits or is about to: the event keeps the signal until it
// takes it, so the hand-over is not lost if it has not started waiting yet.
void tTaskMutexLock::handOver(nQZMSAI100::tMutexWrapper& wrapper) { wrapper.event.signal(); }

}  // namespace nQZOXKAI100
