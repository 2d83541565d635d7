// The notifier of the two every-N-samples events: each occurrence becomes one
// host event of its type (12580 acquired into the buffer, 12581 transferred
// from it) whose data is the sample count N.
#pragma once

#include <qzvyx/events.h>

#include "source/qzoxkai/events/hostEventPosting.h"

namespace nQZOXKAI100 {

class tEveryNSamplesEventNotifier final : public virtual nQZMSAI100::iEveryNSamplesEventAction,
                                          public tHostEventPoster {
 public:
  tEveryNSamplesEventNotifier(nQZMSAI100::tTask* task, uint32_t eventType)
      : tHostEventPoster(task), _eventType(eventType) {}
  void onEveryNSamples(uint64_t& occurrences, uint32_t& sampleCount) override;

 private:
  uint32_t _eventType;
};

}  // namespace nQZOXKAI100
