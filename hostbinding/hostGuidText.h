// A GUID's text (utilities/guidText.h) into a host string.
#pragma once

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>

#include "utilities/guidText.h"

namespace nQZOXKAI100 {

// The 36 characters into an existing host string, resized in place. A null
// handle is left alone: a handle made here could not reach the caller.
void guidToHostString(const tGuid& guid, LStrHandle handle, nQZMDBG100::tStatus2& status);

}  // namespace nQZOXKAI100
