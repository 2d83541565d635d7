// What the task event notifiers share: the host entries they look up when
// they are made, the storage they live in, and the posting of one event
// code a number of times.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utilities/statusRecord.h"

#include "hostFunctions.h"

namespace nQZMSAI100 {
class tTask;
}

namespace nQZOXKAI100 {

// The host's event code of each task event, the same value the host passes
// to VyrRegisterEvent.
inline constexpr int32_t kHostEventSignal = 12575;
inline constexpr int32_t kHostEventDoneStatus = 12576;
inline constexpr int32_t kHostEventEveryNAcquired = 12580;
inline constexpr int32_t kHostEventEveryNTransferred = 12581;
// The kind of a task refnum, as the host's class lookup takes it.
inline constexpr int32_t kTaskRefnumKindForEvents = 21;

// Notifiers live in the platform allocator's storage; a failed allocation
// makes the new-expression give null.
struct tPlatformAllocated {
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;
};

// What a notifier fixes when it is made.
struct tHostEventTarget {
  tOMEventFiredFn eventFired = nullptr;  // null: the host posts no events
  bool typeLibraryRegistered = false;    // the class name is "Types.udr" (else "QZVYR")
};
// "OMEventFired" of the host (null when it lacks it, which is no error), and
// whether "OMIsUdrClassRegistered" says the type library is registered.
tHostEventTarget lookupHostEventTarget();

// Posts `code` with `data` `times` times through the target. Each refusal
// (a non-zero result) raises kErrorHostEventRefused from `source` in a status
// of the posting alone, which nobody sees: the next post goes on. The posts
// end early once `action` (the notifier as the framework holds it) is no
// longer registered.
void postHostEvents(const tHostEventTarget& target, nQZMSAI100::tTask* task, int32_t code, void* data,
                    uint64_t times, const char* source, const void* action);

// What each notifier is: its task and the host entries looked up when it is
// made (under the caller's task lock), in the platform allocator's storage.
class tHostEventPoster : public tPlatformAllocated {
 protected:
  explicit tHostEventPoster(nQZMSAI100::tTask* task) : _task(task), _host(lookupHostEventTarget()) {}
  // Whether the host posts events at all.
  bool hostPosts() const { return _host.eventFired != nullptr; }
  // `action`: the notifier as the framework registered it.
  void post(int32_t code, void* data, uint64_t times, const char* source, const void* action) const {
    postHostEvents(_host, _task, code, data, times, source, action);
  }

 private:
  nQZMSAI100::tTask* _task;
  tHostEventTarget _host;
};

}  // namespace nQZOXKAI100
