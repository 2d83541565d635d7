// Whether a step that grows a standard container or string got its storage.
//
// Every export runs its work inside the frame, whose barrier turns an
// exception into the call's status. A few helpers below it must see a
// failed allocation themselves, because what follows depends on it: a
// conversion or a reader whose own status names the failure (its source and
// line, which the frame's status would not), a step that must undo what it
// did, a step whose failure is dropped because what it adds is optional.
// They run that step through `allocationSucceeded`; any other exception goes
// on to the frame.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

namespace nQZOXKAI100 {

// Runs `step()`; false when it could not have the storage it asked for
// (std::bad_alloc, or std::length_error for a size no container holds).
template <class Step>
bool allocationSucceeded(Step&& step) {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace nQZOXKAI100
