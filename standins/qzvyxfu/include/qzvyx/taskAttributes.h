// The attributes of a task itself and of its reader and writer, as the typed
// accessors reach them.
//
// The task's own attributes go through typed values (tValue): a get is
// handed a value of the type it wants (any value of it; the framework
// replaces it), a set a value to store. A value of another type than the
// attribute's gives kErrorWrongClass as a bare code, and nothing changes: the 32-bit
// accessors answer it by retrying with 64 bits. Booleans travel as u32, and
// every string kind as a string. A set coerces nothing: the owner refuses a
// change while the task runs (kErrorAttributeChangeRefused, unless the attribute commits at
// once), checks the value when it commits at once (kErrorValueNotSupported, with the old
// value put back), and every change or reset marks the task not verified.
// An identifier the task has no attribute of gives kErrorAttributeNotSupported.
//
// The reader and writer give their attribute objects by identifier, for
// the library to read and change itself: null for an identifier they hold
// none of (no error), kErrorNoReaderOrWriter for a task without a reader (no input
// channels) or without a writer (no output channels), kErrorInvalidTask for a task
// that is not live. Call them, and use what they give, while holding the
// task's lock (tTaskSyncManager::getTaskMutex).
#pragma once

#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeTransactions.h>  // kErrorAttributeNotSupported
#include <qzvyx/attributes/tValue.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

QZVYXFU_API void getTaskAttribute(tTask& task, tAttributeID attributeID, tValue& value, tStatus2& status);
QZVYXFU_API void setTaskAttribute(tTask& task, tAttributeID attributeID, const tValue& value, tStatus2& status);
QZVYXFU_API void resetTaskAttribute(tTask& task, tAttributeID attributeID, tStatus2& status);

QZVYXFU_API iAttribute* getReadAttributePtr(tTask& task, tAttributeID attributeID, tStatus2& status);
QZVYXFU_API iAttribute* getWriteAttributePtr(tTask& task, tAttributeID attributeID, tStatus2& status);

}  // namespace nQZMSAI100
