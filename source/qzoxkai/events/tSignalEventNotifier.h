// The notifier of a task's signal event: each occurrence the framework
// reports becomes one host event 12575 without data.
#pragma once

#include <qzvyx/events.h>

#include "source/qzoxkai/events/hostEventPosting.h"

namespace nQZOXKAI100 {

class tSignalEventNotifier final : public virtual nQZMSAI100::iSignalEventAction, public tHostEventPoster {
 public:
  explicit tSignalEventNotifier(nQZMSAI100::tTask* task) : tHostEventPoster(task) {}
  void onSignal(uint64_t& occurrences) override;
};

}  // namespace nQZOXKAI100
