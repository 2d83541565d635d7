/*
 * Keeps one process-wide table of edges, clocks, routes and armed watches, all behind one mutex. A
 * driven edge or a task start is spread over the routes first, then recorded on each terminal it
 * reaches, and a watch that matches fires at once and starts its own task's signals, which may
 * fire further watches. Clocks are held as a first edge and a period, so their ticks are computed
 * when asked for and not recorded. Terminal names are folded on the way in and compared in that
 * form. The helpers ending in Locked expect the caller to hold the mutex.
 */
#include "timing/terminalSignals.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include <qzmhwcf/qzmhwcf.h>

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;

// Shared between the holder of the pointer from watchEdge and the bus, which keeps a weak one, so
// a watch whose last holder lets go can no longer fire. Its state changes under the bus mutex.
struct tEdgeWatch {
  tWideString terminal;  // folded
  bool rising = true;
  tClock::time_point armedAt{};
  tTaskSignals signals;  // put out when it fires
  bool fired = false;
  bool cancelled = false;
  tClock::time_point firedAt{};
};

namespace {

// The most recent edges; older ones drop out.
constexpr size_t kEdgeCapacity = 4096;
// Stopped clocks kept for watches armed in their past.
constexpr size_t kStoppedClockCapacity = 256;

struct tSignalEdge {
  tWideString terminal;  // folded
  tClock::time_point at;
  bool rising;
};

// A clock rises at first + n * period for n = 0, 1, 2 and on, up to but not including stop. The
// period must be above zero because clockEdge divides by it.
struct tClockRun {
  const void* owner;
  tWideString terminal;      // folded
  tClock::time_point first;  // its first rising edge
  tClock::duration period;
  // The maximum marks a clock that is still running; stopTaskSignals and pruneLocked test for
  // exactly this value.
  tClock::time_point stop = tClock::time_point::max();
};

// The one route table: who holds each terminal, a task's signal (no source)
// or a route from another terminal.
struct tRoute {
  tWideString terminal;  // folded
  const void* owner;
  tWideString source;    // folded; empty for a task's signal
  bool inverted = false;
  tWideString sourceName;  // as the route was made
};

// The mutex is not recursive, so code that runs under it must not call back into the public
// functions below.
struct tBus {
  std::mutex mutex;
  // In order of recording, not of time: an edge may be recorded ahead of its time, so searches go
  // through the whole list.
  std::deque<tSignalEdge> edges;
  std::vector<tClockRun> clocks;
  std::vector<std::weak_ptr<tEdgeWatch>> watches;
  // At most one entry per terminal; claimRoute and connectRoute both look for a holder before they
  // add one.
  std::vector<tRoute> routes;
  std::vector<tWideString> highImpedance;  // folded
};

// A terminal that carries a signal, and whether it arrives there inverted.
struct tCarrier {
  tWideString terminal;
  bool inverted;
};

// The terminal itself, then every terminal its signal reaches through routes.
void carriersLocked(const tBus& b, const tWideString& folded, bool inverted, int depth,
                    std::vector<tCarrier>& carriers) {
  carriers.push_back(tCarrier{folded, inverted});
  // The limit also ends the recursion when routes form a loop. The starting terminal has depth 0,
  // so a chain is followed over at most kMaximumRouteDepth routes.
  if (depth >= kMaximumRouteDepth) return;
  for (const tRoute& route : b.routes)
    if (!route.source.empty() && route.source == folded)
      carriersLocked(b, route.terminal, inverted != route.inverted, depth + 1, carriers);
}

tBus& bus() {
  static tBus* instance = new tBus;  // outlives the tasks destroyed at exit
  return *instance;
}

tClock::duration periodOf(double rate) {
  // The cast cuts off fractions of a clock tick, so a very high rate gives a period of zero, which
  // startLocked turns away.
  return std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(1.0 / rate));
}

// The clock's first edge of the polarity at or after `from` (a falling edge
// half a period after each rising one); false when it has stopped by then.
bool clockEdge(const tClockRun& clock, bool rising, tClock::time_point from, tClock::time_point& at) {
  tClock::time_point first = clock.first + (rising ? tClock::duration::zero() : clock.period / 2);
  tClock::time_point edge = first;
  if (from > first) {
    // Rounds up to whole periods, so an edge exactly at `from` counts. With first = 10 and period
    // = 4, from = 14 gives (4 + 4 - 1) / 4 = 1 and the edge 14, while from = 15 gives (5 + 4 - 1)
    // / 4 = 2 and the edge 18.
    auto periods = (from - first + clock.period - tClock::duration(1)) / clock.period;
    edge = first + periods * clock.period;
  }
  if (edge >= clock.stop) return false;
  at = edge;
  return true;
}

void fireLocked(tBus& b, tEdgeWatch& watch, tClock::time_point at);

// An edge on one terminal, and the watches it fires.
void terminalEdgeLocked(tBus& b, const tWideString& folded, bool rising, tClock::time_point at) {
  b.edges.push_back(tSignalEdge{folded, at, rising});
  if (b.edges.size() > kEdgeCapacity) b.edges.pop_front();
  for (size_t i = 0; i < b.watches.size(); ++i) {
    // The locked pointer keeps the watch alive while it fires, even if its holder lets go of it
    // meanwhile.
    std::shared_ptr<tEdgeWatch> watch = b.watches[i].lock();
    if (watch && !watch->fired && !watch->cancelled && watch->rising == rising && watch->terminal == folded &&
        at >= watch->armedAt)
      fireLocked(b, *watch, at);
  }
}

// An edge on the terminal and on every terminal routed from it.
void edgeLocked(tBus& b, const tWideString& folded, bool rising, tClock::time_point at) {
  std::vector<tCarrier> carriers;
  carriersLocked(b, folded, false, 0, carriers);
  // Comparing with != flips the polarity on inverted carriers: a rising edge arrives as a falling
  // one where inverted is true and stays rising elsewhere.
  for (const tCarrier& carrier : carriers) terminalEdgeLocked(b, carrier.terminal, rising != carrier.inverted, at);
}

void pulseLocked(tBus& b, const std::vector<tWideString>& terminals, tClock::time_point at) {
  for (const tWideString& terminal : terminals) {
    const tWideString folded = foldName(terminal);
    // The pulse has no width: both edges carry the same time, so a watch for either polarity can
    // fire on it.
    edgeLocked(b, folded, true, at);
    edgeLocked(b, folded, false, at);
  }
}

void startLocked(tBus& b, const tTaskSignals& signals, tClock::time_point at) {
  pulseLocked(b, signals.startTrigger, at);
  // Written as a negation so that NaN is turned away along with zero and negative rates. The start
  // pulse above has gone out by then, so a task without a clock still triggers others.
  if (!(signals.rate > 0) || !std::isfinite(signals.rate)) return;
  const tClock::duration period = periodOf(signals.rate);
  if (period <= tClock::duration::zero()) return;
  std::vector<tCarrier> carriers;
  for (const tWideString& terminal : signals.sampleClock) carriersLocked(b, foldName(terminal), false, 0, carriers);
  for (const tCarrier& carrier : carriers) {
    // An inverted clock rises where the clock falls.
    tClockRun clock{signals.owner, carrier.terminal, at + period + (carrier.inverted ? period / 2 : tClock::duration()),
                    period};
    // The clock is stored before the watches are tried, and later watches find it through the same
    // list. A watch fires now with the time of the tick it waits for, though that tick usually
    // lies ahead.
    b.clocks.push_back(clock);
    for (size_t i = 0; i < b.watches.size(); ++i) {
      std::shared_ptr<tEdgeWatch> watch = b.watches[i].lock();
      tClock::time_point edge;
      if (watch && !watch->fired && !watch->cancelled && watch->terminal == clock.terminal &&
          clockEdge(clock, watch->rising, watch->armedAt, edge))
        fireLocked(b, *watch, edge);
    }
  }
}

void fireLocked(tBus& b, tEdgeWatch& watch, tClock::time_point at) {
  if (watch.fired || watch.cancelled) return;
  // Set before the signals go out: they may come back through routes to the terminal this watch
  // waits on, and the test above then ends the recursion.
  watch.fired = true;
  watch.firedAt = at;
  startLocked(b, watch.signals, at);
}

void pruneLocked(tBus& b) {
  // This removes the bus's entry alone; a holder of the shared pointer can still ask watchFired
  // about it.
  b.watches.erase(std::remove_if(b.watches.begin(), b.watches.end(),
                                 [](const std::weak_ptr<tEdgeWatch>& w) {
                                   auto watch = w.lock();
                                   return !watch || watch->fired || watch->cancelled;
                                 }),
                  b.watches.end());
  size_t stopped = 0;
  for (const tClockRun& clock : b.clocks) stopped += clock.stop != tClock::time_point::max();
  while (stopped > kStoppedClockCapacity) {
    // Clocks are appended as they start, so the first stopped one in the list is the one recorded
    // earliest. Running clocks are not dropped here.
    auto oldest = std::find_if(b.clocks.begin(), b.clocks.end(),
                               [](const tClockRun& c) { return c.stop != tClock::time_point::max(); });
    b.clocks.erase(oldest);
    --stopped;
  }
}

}  // namespace

void emitTaskStart(const tTaskSignals& signals, tClock::time_point at) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  startLocked(b, signals, at);
}

void emitPulse(const std::vector<tWideString>& terminals, tClock::time_point at) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  pulseLocked(b, terminals, at);
}

void stopTaskSignals(const void* owner, tClock::time_point at) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  // Runs of the same owner that ended earlier keep their own stop time. The stopped clock stays in
  // the list so that a watch armed in its past can still find its edges.
  for (tClockRun& clock : b.clocks)
    if (clock.owner == owner && clock.stop == tClock::time_point::max()) clock.stop = at;
  pruneLocked(b);
}

tEdgeWatchPtr watchEdge(const tWideString& terminal, bool rising, tClock::time_point armedAt, tTaskSignals signals) {
  auto watch = std::make_shared<tEdgeWatch>();
  watch->terminal = foldName(terminal);
  watch->rising = rising;
  watch->armedAt = armedAt;
  watch->signals = std::move(signals);
  tBus& b = bus();
  // The search and the registration happen under one lock, so no edge can slip in between them
  // unseen.
  std::lock_guard lock(b.mutex);
  // An edge already recorded at or after the arming (one that lies ahead)
  // fires it as it comes; the earliest one counts.
  bool found = false;
  tClock::time_point earliest = tClock::time_point::max();
  for (const tSignalEdge& edge : b.edges)
    if (edge.terminal == watch->terminal && edge.rising == rising && edge.at >= armedAt && edge.at < earliest) {
      earliest = edge.at;
      found = true;
    }
  // A clock's edge replaces a recorded one only when it is strictly earlier, so the watch fires at
  // the smallest time found in both lists.
  for (const tClockRun& clock : b.clocks) {
    tClock::time_point at;
    if (clock.terminal == watch->terminal && clockEdge(clock, rising, armedAt, at) && at < earliest) {
      earliest = at;
      found = true;
    }
  }
  // Registered before it fires: if the list cannot grow, the exception leaves before any signal
  // has gone out. pruneLocked takes the entry out again if the watch fired.
  b.watches.push_back(watch);
  if (found) fireLocked(b, *watch, earliest);
  pruneLocked(b);
  return watch;
}

bool watchFired(const tEdgeWatch& watch, tClock::time_point& at) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  // `at` is left as it was when the watch has not fired. The time of a fired watch may still lie
  // ahead of now.
  if (!watch.fired) return false;
  at = watch.firedAt;
  return true;
}

void fireWatch(tEdgeWatch& watch, tClock::time_point at) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  // The arming time is not compared here, unlike for edges on the terminal; a watch that has fired
  // or been cancelled stays as it is.
  fireLocked(b, watch, at);
}

void cancelWatch(tEdgeWatch& watch) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  // Cancelling does not take back a firing: the signals already put out stay, and watchFired still
  // gives the time.
  watch.cancelled = true;
  pruneLocked(b);
}

bool firstEdge(const tWideString& terminal, bool rising, tClock::time_point from, tClock::time_point until,
               tClock::time_point& at) {
  const tWideString folded = foldName(terminal);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  bool found = false;
  tClock::time_point earliest = tClock::time_point::max();
  for (const tSignalEdge& edge : b.edges)
    if (edge.terminal == folded && edge.rising == rising && edge.at >= from && edge.at <= until &&
        edge.at < earliest) {
      earliest = edge.at;
      found = true;
    }
  for (const tClockRun& clock : b.clocks) {
    tClock::time_point edge;
    if (clock.terminal == folded && clockEdge(clock, rising, from, edge) && edge <= until && edge < earliest) {
      earliest = edge;
      found = true;
    }
  }
  if (found) at = earliest;
  return found;
}

uint64_t countDrivenEdges(const tWideString& terminal, bool rising, tClock::time_point from,
                          tClock::time_point until) {
  const tWideString folded = foldName(terminal);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  uint64_t count = 0;
  // The start is excluded and the end included, so adjoining intervals count an edge on their
  // border once. Ticks of sample clocks are not in this list and add nothing.
  for (const tSignalEdge& edge : b.edges)
    if (edge.terminal == folded && edge.rising == rising && edge.at > from && edge.at <= until) ++count;
  return count;
}

bool claimRoute(const void* owner, const tWideString& terminal) {
  const tWideString folded = foldName(terminal);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  for (const tRoute& route : b.routes)
    if (route.terminal == folded) return route.owner == owner && route.source.empty();
  b.routes.push_back(tRoute{folded, owner, {}, false, {}});
  return true;
}

void releaseRoutes(const void* owner) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  std::erase_if(b.routes, [&](const tRoute& r) { return r.owner == owner; });
}

tRouteOutcome connectRoute(const void* owner, const tWideString& source, const tWideString& destination,
                           bool inverted, tWideString& holderSource) {
  const tWideString from = foldName(source), to = foldName(destination);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  for (tRoute& route : b.routes) {
    if (route.terminal != to) continue;
    // The same route made again keeps its entry and takes over the new inversion.
    if (route.source == from && route.owner == owner) {
      route.inverted = inverted;
      return tRouteOutcome::kExists;
    }
    holderSource = route.sourceName;
    return tRouteOutcome::kHeld;
  }
  b.routes.push_back(tRoute{to, owner, from, inverted, source});
  // A driven terminal is no longer high-impedance, which ends what tristateTerminal set.
  std::erase(b.highImpedance, to);
  return tRouteOutcome::kMade;
}

bool disconnectRoute(const tWideString& source, const tWideString& destination) {
  const tWideString from = foldName(source), to = foldName(destination);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  // Matches by the two terminals, whoever owns the route; a task's own signal has an empty source
  // and so does not match a named one.
  return std::erase_if(b.routes, [&](const tRoute& r) { return r.terminal == to && r.source == from; }) > 0;
}

void tristateTerminal(const tWideString& terminal) {
  const tWideString folded = foldName(terminal);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  // An empty source marks a task's signal, which keeps its hold on the terminal.
  std::erase_if(b.routes, [&](const tRoute& r) { return r.terminal == folded && !r.source.empty(); });
  if (std::find(b.highImpedance.begin(), b.highImpedance.end(), folded) == b.highImpedance.end())
    b.highImpedance.push_back(folded);
}

tTerminalCarriage carriageOf(const tWideString& terminal) {
  const tWideString folded = foldName(terminal);
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  tTerminalCarriage carriage;
  for (const tRoute& route : b.routes)
    if (route.terminal == folded) {
      carriage.source = route.sourceName;
      carriage.inverted = route.inverted;
      // For a task's signal the source stays empty and this flag alone tells it from a terminal
      // with no route.
      carriage.heldByTask = route.source.empty();
    }
  carriage.highImpedance =
      std::find(b.highImpedance.begin(), b.highImpedance.end(), folded) != b.highImpedance.end();
  return carriage;
}

void driveEdge(const tWideString& terminal, bool rising, tClock::time_point at) {
  tBus& b = bus();
  std::lock_guard lock(b.mutex);
  edgeLocked(b, foldName(terminal), rising, at);
}

}  // namespace nQZMSAI100
