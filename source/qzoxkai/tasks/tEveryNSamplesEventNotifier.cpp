/*
 * Asks for one host event per reported occurrence, under the event type given at construction:
 * with occurrences 3 and sampleCount 100, three posts are asked for, each with 100 as data.
 */
#include "source/qzoxkai/tasks/tEveryNSamplesEventNotifier.h"

namespace nQZOXKAI100 {

tEveryNSamplesEventNotifier::tEveryNSamplesEventNotifier(nQZMSAI100::tTask* task, uint32_t eventType)
    : _task(task), _eventType(eventType), _host(lookupHostEventTarget()) {}

tEveryNSamplesEventNotifier::~tEveryNSamplesEventNotifier() {
  _task = nullptr;
  _host.eventFired = nullptr;
}

void tEveryNSamplesEventNotifier::onEveryNSamples(uint64_t& occurrences, uint32_t& sampleCount) {
  uint32_t count = sampleCount;  // each post's data: a copy of N
  postHostEvents(_host, _task, int32_t(_eventType), &count, occurrences, "tEveryNSamplesEventNotifier");
}

}  // namespace nQZOXKAI100
