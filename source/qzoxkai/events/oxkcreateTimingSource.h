// The routines behind the timing-source creation exports: the process-wide
// binding to the host's timed-loop library, the making of a task's source
// and its registration with the host.
#pragma once

#include <cstdint>

#include <oxkalarms/timedLoop.h>
#include <qzvyx/tTask.h>

#include "utilities/caseInsensitive.h"
#include "utilities/jsonStatusRecord.h"

namespace nQZOXKAI100 {

// Binds the timed-loop library once per process (its two required entries
// and its optional capabilities); a failure (kErrorInvalidParameter with the
// loader's JSON detail) leaves it to be tried again by the next call.
// Nothing while the record holds an error.
void loadTimedLoopLibrary(tJsonStatusRecord& record);

// Under the task's lock: checks that the task can serve as a timing source,
// makes its source (blocking when the timed-loop library takes blocking
// sources) and sets the source's signal; the task's name into `taskName`.
// `source` is null when none was made.
void makeTimingSource(uint64_t taskRefnum, nQZMSAI100::tTask* task, int32_t signal, uint32_t autoCleanup,
                      tCaseInsensitiveWString& taskName, nQZOXKTL100::iTimingSource*& source, tStatus2& status);

// After the task's lock is released: registers the source under the name; a
// source that the timed-loop library did not take is released.
void registerTimingSourceWithHost(const tCaseInsensitiveWString& name, nQZMSAI100::tTask* task,
                                  nQZOXKTL100::iTimingSource* source, tStatus2& status);

// --- For tests of the library's parts (not exported from the module) ---
namespace timedLoopTesting {

// Looks for the timed-loop library in `directory` instead of this library's
// own (null: the own directory again). Only before a binding is made.
void setLibraryDirectory(const char* directory);
// How many entry lookups the bindings made.
uint64_t symbolLookups();
bool bound();

}  // namespace timedLoopTesting

}  // namespace nQZOXKAI100
