#include "source/qzoxkai/events/hostEventPosting.h"

#include <qzpal/qzpal.h>
#include <qzvyx/events.h>

#include "hostbinding/hostBinding.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

void* tPlatformAllocated::operator new(size_t size) noexcept { return _memNewUsingCRT(size, 0, nullptr); }
void tPlatformAllocated::operator delete(void* block) noexcept { _memDelete(block); }

tHostEventTarget lookupHostEventTarget() {
  tHostEventTarget target;
  target.eventFired = reinterpret_cast<tOMEventFiredFn>(findHostFunctionByName(kOMEventFiredName));
  auto isRegistered = reinterpret_cast<tOMIsUdrClassRegisteredFn>(findHostFunctionByName(kOMIsUdrClassRegisteredName));
  target.typeLibraryRegistered =
      isRegistered && isRegistered(taskTypeLibraryHandle(), taskTypeNameHandle(), kTaskRefnumKindForEvents) != 0;
  return target;
}

void postHostEvents(const tHostEventTarget& target, nQZMSAI100::tTask* task, int32_t code, void* data,
                    uint64_t times, const char* source, const void* action) {
  if (!target.eventFired || times == 0) return;
  LStrHandle className = target.typeLibraryRegistered ? taskTypeLibraryHandle() : taskClassNameHandle();
  tStatus2 posting;  // dropped at the end: the framework's thread sees no failure
  for (uint64_t i = 0; i < times; ++i) {
    // The host runs the program's callback inside a post; one that
    // unregistered the event or destroyed the task ends the batch.
    if (i > 0 && !nQZMSAI100::isEventActionRegistered(action)) break;
    void* payload = data;
    if (target.eventFired(task, className, taskTypeNameHandle(), code, &payload) != 0 && posting.isNotFatal())
      QZ_SET_STATUS_FROM(posting, kErrorHostEventRefused, source);
  }
}

}  // namespace nQZOXKAI100
