/*
 * Passes the whole occurrence count to the shared poster in one call, without data.
 */
#include "source/qzoxkai/events/tSignalEventNotifier.h"

namespace nQZOXKAI100 {

void tSignalEventNotifier::onSignal(uint64_t& occurrences) {
  post(kHostEventSignal, nullptr, occurrences, "tSignalEventNotifier",
       static_cast<nQZMSAI100::iSignalEventAction*>(this));
}

}  // namespace nQZOXKAI100
