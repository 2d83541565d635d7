// The traced "taskName" of a task's export, read under the task's lock.
//
// Tracing itself (utilities/tracing.h) knows nothing of tasks: the task, its
// lock and its name belong to the framework, which only the export layers
// use. This is the piece of tracing that needs them.
#pragma once

#include <qzvyx/tTask.h>

#include "utilities/narrowString.h"
#include "utilities/tracing.h"

namespace nQZOXKAI100 {

// The "taskName" value: the task's name in the system code page, read under
// the task's lock (taken and released here). "_invalidTask" for a null task;
// empty on any failure (a task that is not live, a failed conversion).
void getTaskNameForTrace(const nQZMSAI100::tTask* task, tNarrowString& name);

// The task's name as the call's first parameter, "taskName", when it is not
// empty. Nothing when the call is not traced.
void traceTaskNameUnderLock(tTraceCall& trace, const nQZMSAI100::tTask* task);

}  // namespace nQZOXKAI100
