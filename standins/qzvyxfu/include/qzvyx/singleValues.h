// Three single values the framework answers by identifier-named functions:
// 0x2304 of a task's channels, 0x2307 and 0x2308 of a physical channel
// named within a configuration session (the name, then the text of
// tConfigSessionManager::getURLForSession, unless the name holds the
// marker already). What they answer is what the testing header set for the
// channel or the qualified name, compared ignoring case (0 when nothing was
// set); every call is in the call log with the name it was given.
#pragma once

#include <cstdint>

#include <qzvyx/attributeTransactions.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

// The value of the first of the channels named (the task's first channel
// for none); kErrorInvalidTask for a task that is not live.
QZVYXFU_API void get2304(tTask* task, const tChannelNameList& channels, uint32_t& value, tStatus2& status);
QZVYXFU_API void get2307(const tWideString& qualifiedName, uint32_t& value, tStatus2& status);
QZVYXFU_API void get2308(const tWideString& qualifiedName, uint32_t& value, tStatus2& status);

}  // namespace nQZMSAI100
