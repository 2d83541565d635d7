// Loading a library by its UTF-8 path and looking up its entry points, with
// failures reported in a JSON status record: the code, the loader's error
// constant and source, what was being loaded, and the platform's own error
// number and message.
#pragma once

#include <qzwin32.h>

#include "utilities/jsonStatusRecord.h"

namespace nQZOXKAI100 {

// Loads the library at `path` (NUL-terminated UTF-8). The path must be
// absolute: a bare name or a relative path, which the platform would resolve
// through its search order or the current directory, is refused. Null, with
// kErrorInvalidParameter (or kErrorMemoryFull when memory is short) and the details in the record, on
// failure; nothing is done while the record holds an error. Nothing is ever
// unloaded: the caller keeps the handle for the life of the process.
HMODULE qzdynlib_load(const char* path, tJsonStatusRecord* record);

// The address of `name` in a module that qzdynlib_load returned; null, with
// kErrorInvalidParameter and the details in the record, when it is not there.
void* qzdynlib_getSymbol(HMODULE module, const char* name, tJsonStatusRecord* record);

}  // namespace nQZOXKAI100
