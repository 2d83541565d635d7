// What the tests of the task event exports share: registration through the
// exports as the host calls them, and the host events posted so far.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include <oxkrt_testing.h>

#include "eventually.h"
#include "taskTestSupport.h"

namespace eventTest {

using namespace taskTest;
using oxkrtTesting::tObjectManagerCall;

inline constexpr uint32_t kSignal = 12575, kDone = 12576, kEveryNAcquired = 12580, kEveryNTransferred = 12581;

// The host events posted with `code`, in order.
inline std::vector<tObjectManagerCall> postsOf(int32_t code) {
  std::vector<tObjectManagerCall> posts;
  for (tObjectManagerCall& call : oxkrtTesting::objectManagerCalls())
    if (call.function == "OMEventFired" && call.code == code) posts.push_back(std::move(call));
  return posts;
}

using testSupport::eventually;

class EventTest : public TaskTest {
 protected:
  // Registers the event with one parameter pointing to `value`.
  int32_t registerEvent(tTask* task, uint32_t type, uint32_t value) {
    void* params[] = {&value};
    return VyrRegisterEvent(task, type, 1, params, &errorText);
  }
};

}  // namespace eventTest
