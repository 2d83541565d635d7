// The device attributes of a task: every device that the task's channels
// use has its own attribute object of each device attribute of the
// catalogue, made when the task first asks for it, at its default (the
// device's terminals for DevTerminals).
//
// The lists run in the order in which the task's channels name their
// devices, each device once; a task without channels has no devices, and
// its lists are empty. `devices` names devices of the task (ignoring case);
// an empty list stands for all of them, and a name the task does not use
// gives kErrorAttributeNotSupported naming it. A task that is not live gives kErrorInvalidTask.
//
// Call these, and use the attributes they give, while holding the task's
// lock (tTaskSyncManager::getTaskMutex).
#pragma once

#include <qzvyx/timingAttributes.h>

namespace nQZMSAI100 {

// Appends one attribute object per device of the task (null for a device
// that holds no attribute of that identifier).
QZVYXFU_API void getDeviceAttributePtrVtr(tTask& task, nQZMEL200::tAttributeID identifier,
                                          tAttributePtrList& attributes, tStatus2& status);
// Appends the attribute objects of the listed devices, in list order.
QZVYXFU_API void getDeviceMultiAttributeList(tTask& task, nQZMEL200::tAttributeID identifier,
                                             const tDeviceNameList& devices, tAttributePtrList& attributes,
                                             tStatus2& status);
// The one attribute object that stands for the listed devices: the first
// one's (null when it holds none, or for a task without devices).
QZVYXFU_API nQZMEL200::iAttribute* getDeviceMultiAttributePtr(tTask& task, const tDeviceNameList& devices,
                                                              nQZMEL200::tAttributeID identifier, tStatus2& status);
// The text that names the device at `position` of the list
// getDeviceMultiAttributeList gives, for an error's description:
// "Device: <name>" (kErrorAttributeNotSupported for a position beyond the list).
QZVYXFU_API void getDeviceMultiAttributeErrorContext(tTask& task, nQZMEL200::tAttributeID identifier,
                                                     const tDeviceNameList& devices, uint32_t position,
                                                     tWideString& context, tStatus2& status);

}  // namespace nQZMSAI100
