// The digital signals that triggers see on the devices' terminals: edges a
// test drives, the trigger pulses of running tasks on their devices'
// internal terminals ("/Dev1/ai/StartTrigger") and on the terminals they are
// routed to, and the sample clocks of running tasks. (The fixed trains that
// counters measure on PFI lines, pulseTrains.h, are not seen by triggers: a
// PFI line is quiet for them until something drives it.)
//
// A task armed on a digital edge is a watch: the first edge of its polarity
// at or after its arming fires it, and a fired watch puts out its task's own
// start signals at once, so that triggers chain through routes without any
// task's lock. Times may lie ahead (a train, a task whose trigger time is
// known in advance): a watch fired by a future edge fires at that time.
// One lock guards all of it; nothing here calls a task.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <qzvyx/taskSettings.h>

namespace nQZMSAI100 {

using tClock = std::chrono::steady_clock;

// Where a task's signals appear (canonical terminal names) when it starts.
struct tTaskSignals {
  const void* owner = nullptr;
  std::vector<tWideString> startTrigger;      // a pulse at its start trigger
  std::vector<tWideString> referenceTrigger;  // a pulse at its reference trigger
  std::vector<tWideString> sampleClock;       // its sample clock
  double rate = 0.0;                          // of its sample clock (0: none)
};

struct tEdgeWatch;
using tEdgeWatchPtr = std::shared_ptr<tEdgeWatch>;

// A task started at `at`: a pulse on its start-trigger terminals, its clock
// from `at` on (the first tick one period later) until stopTaskSignals.
void emitTaskStart(const tTaskSignals& signals, tClock::time_point at);
// A pulse on each terminal at `at`.
void emitPulse(const std::vector<tWideString>& terminals, tClock::time_point at);
// The owner's clocks stop at `at`.
void stopTaskSignals(const void* owner, tClock::time_point at);

// Arms a watch for an edge on the terminal; throws std::bad_alloc.
tEdgeWatchPtr watchEdge(const tWideString& terminal, bool rising, tClock::time_point armedAt, tTaskSignals signals);
// When the watch fired; false while it has not.
bool watchFired(const tEdgeWatch& watch, tClock::time_point& at);
// Fires the watch at `at` unless it has fired (a software trigger).
void fireWatch(tEdgeWatch& watch, tClock::time_point at);
// The watch no longer fires (its run ended).
void cancelWatch(tEdgeWatch& watch);

// The first edge of the polarity on the terminal in [from, until].
bool firstEdge(const tWideString& terminal, bool rising, tClock::time_point from, tClock::time_point until,
               tClock::time_point& at);

// How many edges of the polarity a test drove on the terminal in (from, until].
uint64_t countDrivenEdges(const tWideString& terminal, bool rising, tClock::time_point from, tClock::time_point until);

// A route of the owner's signal to the terminal, one owner per terminal:
// false when another owner holds it. releaseRoutes gives up all of the owner's.
bool claimRoute(const void* owner, const tWideString& terminal);
void releaseRoutes(const void* owner);

// A route from one terminal to another outside any task, held by `owner` as
// claimRoute's are: the destination then carries every edge and clock of the
// source (through routes from it in turn, up to kMaximumRouteDepth), with
// the polarity flipped when inverted. kHeld when another route or a task's
// signal holds the destination (`holderSource` then names that route's
// source, or is empty for a task's signal); kExists for this very route.
inline constexpr int kMaximumRouteDepth = 8;
enum class tRouteOutcome { kMade, kExists, kHeld };
tRouteOutcome connectRoute(const void* owner, const tWideString& source, const tWideString& destination,
                           bool inverted, tWideString& holderSource);
// False when no route connects the two.
bool disconnectRoute(const tWideString& source, const tWideString& destination);
// Ends the routes into the terminal (not a task's signal) and leaves it
// high-impedance until a route drives it again.
void tristateTerminal(const tWideString& terminal);

// What a terminal carries: the source of the route into it (empty: none),
// whether inverted, whether a task's signal holds it, whether it is
// high-impedance.
struct tTerminalCarriage {
  tWideString source;
  bool inverted = false;
  bool heldByTask = false;
  bool highImpedance = false;
};
tTerminalCarriage carriageOf(const tWideString& terminal);

// An edge on the terminal at `at`, as a test drives it.
void driveEdge(const tWideString& terminal, bool rising, tClock::time_point at);

}  // namespace nQZMSAI100
