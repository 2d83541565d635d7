/*
 * Hands the number of signal occurrences on to the host posting, with a null data pointer because
 * this event carries no data.
 */
#include "source/qzoxkai/tasks/tSignalEventNotifier.h"

namespace nQZOXKAI100 {

tSignalEventNotifier::tSignalEventNotifier(nQZMSAI100::tTask* task) : _task(task), _host(lookupHostEventTarget()) {}

tSignalEventNotifier::~tSignalEventNotifier() {
  _task = nullptr;
  _host.eventFired = nullptr;
}

void tSignalEventNotifier::onSignal(uint64_t& occurrences) {
  postHostEvents(_host, _task, kHostEventSignal, nullptr, occurrences, "tSignalEventNotifier");
}

}  // namespace nQZOXKAI100
