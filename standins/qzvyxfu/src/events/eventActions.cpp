// The event-action interfaces' destructors, defined here once so that their
// virtual tables live in the framework module.
#include <qzvyx/events.h>

#include "events/signalOccurrences.h"

namespace nQZMSAI100 {

iDoneEventAction::~iDoneEventAction() = default;
iEveryNSamplesEventAction::~iEveryNSamplesEventAction() = default;
iSignalEventAction::~iSignalEventAction() = default;

}  // namespace nQZMSAI100
