/*
 * Registers a cleanup procedure with the host and later takes it off again. Each registration goes
 * through setProcedure, which records in _registered whether the host accepted it. unregister
 * relies on that flag, so after a refusal, or when called twice, it makes no host call.
 */
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"

#include <qzoxkai_nr_mbcs.h>

#include "hostFunctions.h"

namespace nQZOXKAI100 {

namespace {
constexpr int32_t kAbortCleanupMode = 6;
// The source line a refused registration names, the same for every caller.
constexpr uint32_t kAbortRegistrationLine = 104;
}

void tOXKAbortRegistrar::registerIfMultiSample(const nQZMSAI100::tTask* task, uint32_t samples, tStatus2& status) {
  _registered = false;
  // With samples at 1 this returns with the flag false, so the destructor has nothing to remove.
  if (status.isFatal() || samples < 2) return;
  tStatusBridge bridge(status);
  registerProcedure(task, bridge);
}

void tOXKAbortRegistrar::registerWithStatus(const nQZMSAI100::tTask* task, tStatus2& status) {
  _registered = false;
  if (status.isFatal()) return;
  tStatusBridge bridge(status);
  registerProcedure(task, bridge);
}

void tOXKAbortRegistrar::registerProcedure(const nQZMSAI100::tTask* task, tStatusRecord& status) {
  if (status.isFatal()) return;
  if (!setProcedure(reinterpret_cast<CleanupProcPtr>(&VyrAbortTaskFromOXKAbortButton),
                    reinterpret_cast<uintptr_t>(task)))
    setStatusRecordCode(status, kErrorAbortRegistration, kComponent, "tOXKAbortRegistrar", kAbortRegistrationLine);
}

void tOXKAbortRegistrar::registerCleanup(CleanupProcPtr procedure, uintptr_t argument, tStatus2& status,
                                         int32_t refusedCode, const char* source, uint32_t line) {
  // The host call stands first in the condition so that it runs even under an earlier error, which
  // a refusal then leaves in place.
  if (!setProcedure(procedure, argument) && status.isNotFatal())
    status.setCode(refusedCode, kComponent, source, line);
}

bool tOXKAbortRegistrar::setProcedure(CleanupProcPtr procedure, uintptr_t argument) {
  // Only a result of 0 counts as accepted.
  _registered = RTSetCleanupProc(procedure, argument, kAbortCleanupMode) == 0;
  return _registered;
}

void tOXKAbortRegistrar::unregister() {
  if (!_registered) return;
  _registered = false;
  RTSetCleanupProc(nullptr, 0, kAbortCleanupMode);
}

}  // namespace nQZOXKAI100
