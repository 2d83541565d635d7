// A task's timing as attribute objects: the task holds two timing objects,
// its clock master (where the sample clock's values live) and its trigger
// master (where the trigger timing's values live), each with every timing
// attribute of the catalogue. The task's attribute owner is their parent.
//
// Each list function appends to `attributes` the task's attribute objects of
// that identifier (nothing when the task has none, or once the status holds
// an error); `devices` narrows nothing in this simulation, whose timing
// objects serve every device of the task. A task that is not live gives
// kErrorInvalidTask. Call them, and use the attributes they give, while
// holding the task's lock (tTaskSyncManager::getTaskMutex).
#pragma once

#include <string>

#include <qzpal/tVector.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

using tDeviceNameList = nQZPAL100::tVector<std::u16string>;
using tAttributePtrList = nQZPAL100::tVector<nQZMEL200::iAttribute*>;

// The empty device list: every device of the task.
QZVYXFU_API const tDeviceNameList& emptyDeviceListW() noexcept;

// The clock master's attribute.
QZVYXFU_API void getClockMasterTimingAttributePtrList(tTask& task, const tDeviceNameList& devices,
                                                      nQZMEL200::tAttributeID identifier,
                                                      tAttributePtrList& attributes, tStatus2& status);
// The trigger master's attribute.
QZVYXFU_API void getTriggerMasterTimingAttributePtrList(tTask& task, const tDeviceNameList& devices,
                                                        nQZMEL200::tAttributeID identifier,
                                                        tAttributePtrList& attributes, tStatus2& status);
// Every timing object's attribute: the clock master's, then the trigger
// master's.
QZVYXFU_API void getTimingAttributePtrList(tTask& task, const tDeviceNameList& devices,
                                           nQZMEL200::tAttributeID identifier, tAttributePtrList& attributes,
                                           tStatus2& status);
// Checks the values of the task's attributes (kErrorValueNotSupported naming the first that
// fails); nothing once the status holds an error.
QZVYXFU_API void verifyAttributes(tTask& task, tStatus2& status);
// Marks the task's attributes, and the task, not verified: the task runs
// with the changed values after its next verification.
QZVYXFU_API void setAttributeStateNotVerified(tTask& task, tStatus2& status);

}  // namespace nQZMSAI100
