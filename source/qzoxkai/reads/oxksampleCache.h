// The exports named for reads of a task's sample cache
// (codegen/cachedSampleReads.tsv): the cache cannot be read, so each answers
// kErrorOperationNotSupported with its text, and nothing else: no trace,
// no task lock, no use of the task but naming it in the text. They answer
// while another thread holds the task's lock.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>

namespace nQZOXKAI100 {

// kErrorOperationNotSupported at `line` of oxksampleCache, its text into
// the caller's handle when there is one.
int32_t answerSampleCacheNotSupported(void* task, uint32_t line, LStrHandle extendedErrorInfo) noexcept;

}  // namespace nQZOXKAI100
