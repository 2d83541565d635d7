// Task refnums: the registrar through which the framework enters a task it
// creates in the host's refnum table (and takes it out when it destroys the
// task), and the lookup from a host refnum to its task, creating the task on
// first use.
#pragma once

#include <cstdint>
#include <string>

#include <oxkrt/hostTypes.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/iTaskRegistrar.h>
#include <qzvyx/tTask.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// The host's modes: 2 with the host's automatic clean-up of the refnum, 3 without.
inline constexpr uint32_t kRegisterWithCleanup = 2;
inline constexpr uint32_t kRegisterWithoutCleanup = 3;

// Built on the stack around one framework create or destroy call; the
// framework uses it only during that call.
class tTaskRegistrationCallback : public virtual nQZMSAI100::iTaskRegistrar {
 public:
  tTaskRegistrationCallback(uint64_t refObjPtr, uint32_t registrationMode)
      : refObjPtr(refObjPtr), registrationMode(registrationMode) {}
  ~tTaskRegistrationCallback() override = default;

  void registerTaskWithHost(const std::u16string& name, nQZMSAI100::tTask* task, tStatus2& status) override;
  // Clears the refnum even when `status` already holds an error; its own
  // failure then does not replace that error.
  void unregisterTaskFromHost(tStatus2& status) override;

  uint64_t refObjPtr;
  uint32_t registrationMode;
};

// The registration of a task under the host's reference, in the system code page.
void registerTaskSession(uint64_t refObjPtr, const std::u16string& name, nQZMSAI100::tTask* task, uint32_t mode,
                         tStatus2& status);
// One host registration call for a task name already in a host string.
void registerTaskSessionKind(uint64_t refObjPtr, LStrHandle name, nQZMSAI100::tTask* task, uint32_t mode,
                             tStatusRecord& status);
// Nothing for refObjPtr 0.
void unregisterTaskSessionKind(uint64_t refObjPtr, tStatusRecord& status);

// The refnum a task was registered under stays known while the task lives,
// so that a destroy by pointer clears it as a destroy by refnum does: the
// framework's destroy of the task, given the registrar of that refnum when
// there is one.
void destroyTaskAndItsRefnum(nQZMSAI100::tTask* task, tStatus2& status);
// Forgets the refnum of a task that a destroy through its refnum ended.
void forgetTaskRefnum(const nQZMSAI100::tTask* task);

// The task of a host refnum: the refnum's session, or else a task created
// under the refnum's name from the store of the host context (application
// reference 0 when `hostContext` is null) and registered under the refnum.
// Null when there is none; reports nothing.
nQZMSAI100::tTask* getOrAutoCreateTask(uint32_t* hostContext, RefnumCookie refnum);

}  // namespace nQZOXKAI100
