// The notifier of a task's done event: the end of a run becomes one host
// event 12576 whose data is the host's error cluster of the run's status.
#pragma once

#include <cstddef>

#include <qzvyx/events.h>

#include "source/qzoxkai/events/hostEventPosting.h"

namespace nQZOXKAI100 {

// The host's error cluster: a Boolean (true for an error code), the code, and
// the handle of the source text (null when posted; the host may leave one).
struct tHostErrorCluster {
  uint8_t status;
  uint8_t padding[3];
  int32_t code;
  LStrHandle source;
};
static_assert(offsetof(tHostErrorCluster, status) == 0, "the host's error cluster: status at 0");
static_assert(offsetof(tHostErrorCluster, code) == 4, "the host's error cluster: code at 4");
static_assert(offsetof(tHostErrorCluster, source) == 8, "the host's error cluster: source at 8");
static_assert(sizeof(tHostErrorCluster) == 16, "the host's error cluster: 16 bytes");

class tDoneStatusEventNotifier final : public virtual nQZMSAI100::iDoneEventAction, public tHostEventPoster {
 public:
  explicit tDoneStatusEventNotifier(nQZMSAI100::tTask* task) : tHostEventPoster(task) {}
  // A run that had its samples: done with success.
  void onDone() override;
  void onDone(tStatus2& finalStatus) override;
};

}  // namespace nQZOXKAI100
