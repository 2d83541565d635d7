// The host's abort around a blocking call: while a thread blocks in a task,
// the host may run VyrAbortTaskFromOXKAbortButton for that task on another
// thread (the user's abort), which ends the call. The same registration
// serves a caller's own procedure and argument (the chassis-sync abort).
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/tTask.h>

#include "hostFunctions.h"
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
  // Registers `procedure` with `argument` whatever the status holds; a
  // refusal raises `refusedCode` at `line` of `source` while the status
  // holds no error.
  void registerCleanup(CleanupProcPtr procedure, uintptr_t argument, tStatus2& status, int32_t refusedCode,
                       const char* source, uint32_t line);
  void unregister();

  bool registered() const { return _registered; }

 private:
  // The host's registration of the procedure; whether it took it.
  bool setProcedure(CleanupProcPtr procedure, uintptr_t argument);

  bool _registered = false;
};

}  // namespace nQZOXKAI100
