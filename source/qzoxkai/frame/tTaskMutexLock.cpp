#include "source/qzoxkai/frame/tTaskMutexLock.h"

#include <qzstatus/statusCodes.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// A framework that gives neither a lock nor an error still ends the call.
void raiseNoTaskLock(tStatus2& status) { QZ_SET_STATUS(status, kErrorInvalidTask); }

// Out of line: only contended calls come here.
void tTaskMutexLock::waitForTurn(nQZMSAI100::tMutexWrapper& wrapper) {
  wrapper.event.wait(nQZMSAI100::tEvent::kWaitForever);
}

// Another caller waits or is about to: the event keeps the signal until it
// takes it, so the hand-over is not lost if it has not started waiting yet.
void tTaskMutexLock::handOver(nQZMSAI100::tMutexWrapper& wrapper) { wrapper.event.signal(); }

}  // namespace nQZOXKAI100
