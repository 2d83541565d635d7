// The timed-loop library: registered names, the sources handed over for
// them, and the scheduler that runs a loop on a source.
#include <oxkalarms/timedLoop.h>

#include "oxkalarms_testing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace oxkalarmsTesting;
using nQZOXKTL100::iBlockingTimingSource;
using nQZOXKTL100::iSchedulerAction;
using nQZOXKTL100::iTimingSource;

// Plays the host scheduler for timing sources that clients register by name. Registration ties an
// identifier to a name, the info entry stores a source under that name, and runLoop takes the
// source out and drives it on a separate thread from setSchedulerAction through to release. A
// source either fires the loop's action or, if it is a blocking one, is waited on step by step.
// The state shared by the entries and the control table sits behind one mutex, which is let go
// before any call into a source.
constexpr int32_t kErrorUnknownId = -1;     // the info entry's identifier was never registered
constexpr int32_t kErrorBadArgument = -2;   // a null name, identifier, source or flags other than 1 or 3

// registerError and infoError are results the control table can impose on the two entries; 0 lets
// them work normally.
struct tState {
  std::mutex mutex;
  int32_t registerError = 0;
  int32_t infoError = 0;
  uint32_t capabilities = 1;
  long registerCalls = 0, infoCalls = 0, capabilitiesCalls = 0;
  uint32_t nextId = 1;
  std::vector<tRegistration> registrations;
  std::map<uint32_t, std::string> names;            // by identifier
  std::map<std::string, iTimingSource*> sources;    // by name, owned
};

tState& state() {
  static auto* s = new tState;  // outlives every client module
  return *s;
}

// The scheduler's action for one loop. Its fire may come from any thread.
class tLoopAction final : public iSchedulerAction {
 public:
  // Without a primary this is the loop's own action; with one it is an alternate that passes
  // everything on to that primary.
  explicit tLoopAction(tLoopAction* primary = nullptr) : _primary(primary) {}
  ~tLoopAction() override = default;

  void reportError(int32_t code, const char* text) override {
    tLoopAction& loop = primary();
    // The loop's lock is taken, not this object's, so reports through the primary and the
    // alternate end up in one list.
    std::lock_guard<std::mutex> lock(loop._mutex);
    loop._errors.push_back({code, text ? text : ""});
  }
  void fire(uint64_t occurrences) override {
    tLoopAction& loop = primary();
    {
      std::lock_guard<std::mutex> lock(loop._mutex);
      // A tick is one call, whatever it carries: fire(3) on the primary and fire(2) on the
      // alternate give 2 ticks, 5 occurrences and 1 alternate fire.
      ++loop._ticks;
      loop._occurrences += occurrences;
      if (_primary) ++loop._alternateFires;
    }
    loop._fired.notify_all();
  }
  // An alternate returns itself, so asking repeatedly never builds a chain of actions.
  iSchedulerAction* getAlternateAction() override { return _primary ? this : &_alternate(); }

  // Waits until `ticks` fire calls came or the deadline passed.
  bool waitTicks(uint64_t ticks, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate is checked before sleeping, so ticks that came before the wait began are
    // counted, and zero ticks succeed at once.
    return _fired.wait_until(lock, deadline, [&] { return _ticks >= ticks; });
  }
  // The reported errors and, for a loop driven by fire, the ticks.
  void collect(tLoopResult& result, bool fired) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A blocking source's ticks are counted by the scheduler's own loop; copying the action's
    // counters then would overwrite them.
    if (fired) {
      result.ticks = _ticks;
      result.occurrences = _occurrences;
      result.alternateFires = _alternateFires;
    }
    result.errors = _errors;
  }

 private:
  tLoopAction& primary() { return _primary ? *_primary : *this; }
  tLoopAction& _alternate() {
    if (!_alternateAction) _alternateAction.reset(new tLoopAction(this));
    return *_alternateAction;
  }

  tLoopAction* _primary;
  std::unique_ptr<tLoopAction> _alternateAction;
  std::mutex _mutex;
  std::condition_variable _fired;
  uint64_t _ticks = 0, _occurrences = 0, _alternateFires = 0;
  std::vector<tReportedError> _errors;
};

void runOnScheduler(iTimingSource& source, uint32_t iterations, double timeoutSeconds, uint32_t waitArgumentMs,
                    tLoopResult& result) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(timeoutSeconds));
  // The source's dynamic type picks the way it is run: blocking sources are polled through wait,
  // others are expected to call fire.
  auto* blocking = dynamic_cast<iBlockingTimingSource*>(&source);
  result.blocking = blocking != nullptr;
  // Lives on this stack, so it must outlast the source's use of it; release is called before the
  // function returns.
  tLoopAction action;
  auto step = [&](const char* name) { result.operations.push_back(name); };
  step("setSchedulerAction");
  source.setSchedulerAction(action);
  step("prepare");
  source.prepare();
  step("start");
  source.start();
  if (blocking) {
    // The deadline is checked only between waits, so a wait in progress is not cut short.
    // waitArgumentMs is passed on unchanged.
    while (result.ticks < iterations && std::chrono::steady_clock::now() < deadline) {
      int32_t status = 0;
      uint64_t value = 0;
      step("wait");
      blocking->wait(status, value, waitArgumentMs);
      result.waitStatuses.push_back(status);
      result.waitValues.push_back(value);
      // A negative status ends the loop without counting a tick, though the status and value are
      // already in the result.
      if (status < 0) break;
      ++result.ticks;
      // Holds the value of the latest wait, not a sum, unlike the total kept for fired sources.
      result.occurrences = value;
    }
    result.completed = result.ticks >= iterations;
  } else {
    result.completed = action.waitTicks(iterations, deadline);
  }
  step("stop");
  source.stop();
  step("unprepare");
  source.unprepare();
  // Collected after stop and unprepare so that errors reported during them are included; those
  // reported during release are not.
  action.collect(result, !blocking);
  step("release");
  source.release();
}

tLoopResult runLoop(const std::string& name, uint32_t iterations, double timeoutSeconds, uint32_t waitArgumentMs) {
  tLoopResult result;
  iTimingSource* source = nullptr;
  {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.sources.find(name);
    if (it == s.sources.end()) return result;
    source = it->second;
    // Taking the source out under the lock gives this loop sole ownership: a second run of the
    // name finds nothing until another source is handed over, and reset cannot release it too.
    s.sources.erase(it);  // the loop releases it
  }
  result.found = true;
  std::thread scheduler([&] { runOnScheduler(*source, iterations, timeoutSeconds, waitArgumentMs, result); });
  // Joining before the return makes it sound for the thread to use the locals by reference, and
  // makes its writes to the result visible here.
  scheduler.join();
  return result;
}

void reset() {
  std::map<std::string, iTimingSource*> held;
  {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Swapped out under the lock and released after it, because a release that called back into
    // this library would deadlock on the mutex.
    held.swap(s.sources);
    s.registerError = s.infoError = 0;
    s.capabilities = 1;
    // nextId is left alone, so an identifier from before the reset is unknown afterwards instead
    // of matching a newer name.
    s.registerCalls = s.infoCalls = s.capabilitiesCalls = 0;
    s.registrations.clear();
    s.names.clear();
  }
  for (auto& [name, source] : held) source->release();
}

template <class T>
T locked(T tState::*member) {
  // The return value is copied before the guard unlocks, so the caller gets a consistent snapshot
  // even of the registrations list.
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().*member;
}
template <class T>
void setLocked(T tState::*member, T value) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().*member = value;
}

const tControl kControl = {
    [](int32_t e) { setLocked(&tState::registerError, e); },
    [](int32_t e) { setLocked(&tState::infoError, e); },
    [](uint32_t c) { setLocked(&tState::capabilities, c); },
    [] { return locked(&tState::registerCalls); },
    [] { return locked(&tState::infoCalls); },
    [] { return locked(&tState::capabilitiesCalls); },
    [] { return locked(&tState::registrations); },
    [] {
      std::lock_guard<std::mutex> lock(state().mutex);
      return long(state().sources.size());
    },
    runLoop,
    reset,
};

}  // namespace

extern "C" {

void RegisterTSrcExternal__QUELLAND_ZORTRONICS_oxkalarms(const char* name, uint32_t* id, uint32_t flags,
                                                         int32_t* error) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.registerCalls;
  int32_t result = s.registerError;
  // A bad argument takes precedence over an imposed error here, whereas the info entry lets the
  // imposed error win.
  if (!name || !id || (flags != 1 && flags != 3)) result = kErrorBadArgument;
  // On failure `*id` is not written and no identifier is used up.
  if (result == 0) {
    *id = s.nextId++;
    s.names[*id] = name;
    s.registrations.push_back({name, *id, flags});
  }
  if (error) *error = result;
}

void SetTSrcInfoExternal__QUELLAND_ZORTRONICS_oxkalarms(uint32_t id, nQZOXKTL100::iTimingSource* source,
                                                        int32_t* error) {
  iTimingSource* replaced = nullptr;
  int32_t result = 0;
  {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.infoCalls;
    auto name = s.names.find(id);
    result = s.infoError;
    if (result == 0 && !source) result = kErrorBadArgument;
    if (result == 0 && name == s.names.end()) result = kErrorUnknownId;
    if (result == 0) {
      // A name given a new source lets go of the one it had.
      iTimingSource*& slot = s.sources[name->second];
      replaced = slot;
      slot = source;
    }
  }
  // Released outside the lock, for the same reason as in reset. When the entry fails, the source
  // passed in is neither stored nor released.
  if (replaced) replaced->release();
  if (error) *error = result;
}

#if !defined(OXKALARMS_NO_CAPABILITIES)
uint32_t GetExtTSrcClientCapabilities_oxkalarms(void) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.capabilitiesCalls;
  return s.capabilities;
}
#endif

const oxkalarmsTesting::tControl* oxkalarmsTestingControl(void) { return &kControl; }

}  // extern "C"
