// The notifier of a task's signal event: each occurrence the framework
// reports becomes one host event 12575 without data.
#pragma once

#include <qzvyx/events.h>

#include "source/qzoxkai/tasks/hostEventPosting.h"

namespace nQZOXKAI100 {

class tSignalEventNotifier final : public virtual nQZMSAI100::iSignalEventAction, public tPlatformAllocated {
 public:
  // Looks up the host's entries (under the caller's task lock).
  explicit tSignalEventNotifier(nQZMSAI100::tTask* task);
  ~tSignalEventNotifier() override;
  void onSignal(uint64_t& occurrences) override;

 private:
  nQZMSAI100::tTask* _task;
  tHostEventTarget _host;
};

}  // namespace nQZOXKAI100
