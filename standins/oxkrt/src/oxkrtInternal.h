// What the parts of the host run-time stand-in share among themselves.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include <oxkrt/hostFunctions.h>

namespace nOXKRT {

// The run-time's functions answer a failed allocation of their own
// bookkeeping with a result code, never an exception: `body`'s result, or
// `outOfMemory` when it runs out of memory. The refnum functions, which
// report failure with a negative result, give -kHostOutOfMemoryResult.
inline constexpr int32_t kHostOutOfMemoryResult = 2;
template <class Body>
int32_t hostCall(int32_t outOfMemory, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  } catch (const std::length_error&) {
    return outOfMemory;
  }
}

// The largest block the memory manager hands out (host sizes are i32).
inline constexpr size_t kMaxBlockSize = 0x7FFFFFFF;

// True when the handle is one the memory manager handed out and has not
// disposed of.
bool isLiveHandle(UHandle handle);

// The bytes of a host string: empty for a null handle, a null block or a count
// that is not positive. Reads any handle, live or a constant of the caller's.
std::string_view hostStringBytes(LStrHandle text);

// The bytes of a length-prefixed string (empty for null).
std::string_view pascalStringBytes(ConstPStr text);

// Stores bytes into the caller's host string variable: a null handle is made,
// a live handle is resized in place; anything else is refused (1). 0 or the
// memory manager's result.
MgErr storeHostString(LStrHandle* text, std::string_view bytes);

// Runs f on a part's state under the state's lock; gives what f returns.
template <class State, class F>
auto underLock(State& state, F&& f) {
  std::lock_guard guard(state.lock);
  return f(state);
}

// Each part's reset of what tests configure and record.
void resetMemory();
void resetText();
void resetPaths();
void resetRefnums();
void resetCleanup();
void resetObjectManager();
void resetSettings();
void resetWaveforms();
void resetCInterface();

}  // namespace nOXKRT
