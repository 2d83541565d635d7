#include "source/qzoxkai/events/tEveryNSamplesEventNotifier.h"

namespace nQZOXKAI100 {

void tEveryNSamplesEventNotifier::onEveryNSamples(uint64_t& occurrences, uint32_t& sampleCount) {
  uint32_t count = sampleCount;  // each post's data: a copy of N
  post(int32_t(_eventType), &count, occurrences, "tEveryNSamplesEventNotifier",
       static_cast<nQZMSAI100::iEveryNSamplesEventAction*>(this));
}

}  // namespace nQZOXKAI100
