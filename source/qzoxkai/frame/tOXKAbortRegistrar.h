// The host's abort around a blocking call: while a thread blocks in a task,
// the host may run VyrAbortTaskFromOXKAbortButton for that task on another
// thread (the user's abort), which ends the call.
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/tTask.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

class tOXKAbortRegistrar {
 public:
  tOXKAbortRegistrar() = default;
  // Removes the procedure when it was registered.
  ~tOXKAbortRegistrar() { unregister(); }
  tOXKAbortRegistrar(const tOXKAbortRegistrar&) = delete;
  tOXKAbortRegistrar& operator=(const tOXKAbortRegistrar&) = delete;

  // Registers for a blocking call of `samples` samples per channel: only for 2 or more.
  void registerIfMultiSample(const nQZMSAI100::tTask* task, uint32_t samples, tStatus2& status);
  // Always registers (while the status holds no error).
  void registerWithStatus(const nQZMSAI100::tTask* task, tStatus2& status);
  void registerProcedure(const nQZMSAI100::tTask* task, tStatusRecord& status);
  void unregister();

  bool registered() const { return _registered; }

 private:
  bool _registered = false;
};

}  // namespace nQZOXKAI100
