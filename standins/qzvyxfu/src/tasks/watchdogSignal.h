// What a watchdog's expiry does beyond its task (inside the framework).
#pragma once

#include <vector>

#include <qzvyx/taskSettings.h>

namespace nQZMSAI100 {

// Every output named by the settings takes its expiration state: the
// creation's lines first, each later entry replacing an earlier one of its
// output (levels of outputLevels.h; a counter output's level 0 or 1, a
// tristate line low).
void applyWatchdogExpiration(const tWatchdogSettings& settings);
// The device's WatchdogExpiredEvent signal occurs: a pulse on its terminal
// and on the terminals it is routed to.
void signalWatchdogExpired(const tWideString& device, std::vector<tWideString> routed);

}  // namespace nQZMSAI100
