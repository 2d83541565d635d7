// Watchdog timers: the control of a watchdog task's timer, the expiration
// states of its device's outputs, and the one thread that ends the timers.
//
// A running watchdog task is armed at its start and at each reset: the
// timers' thread holds one deadline per task and, when it passes, asks the
// task whether that arming still stands (a reset or a new run arms again,
// a stop ends the run); only then does the task expire, outside every
// lock the task's callers hold, and its outputs take their states.
#include <qzvyx/runningTaskApi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>

#include "channels/signalTables.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"
#include "tasks/watchdogSignal.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::namesEqual;

namespace {

constexpr const char* kFile = "watchdog";

// The timers of every running watchdog, ended by one thread that runs while
// there is a timer and leaves when there is none.
class tWatchdogTimers {
 public:
  static tWatchdogTimers& instance() {
    static tWatchdogTimers* timers = new tWatchdogTimers;  // outlives every thread that uses it
    return *timers;
  }

  // The task's timer ends at `deadline` for the arming `generation`,
  // replacing the one it had.
  void arm(const tTask* task, uint64_t generation, tClock::time_point deadline) {
    std::lock_guard lock(_mutex);
    auto it = std::find_if(_timers.begin(), _timers.end(), [&](const tTimer& t) { return t.task == task; });
    if (it != _timers.end())
      *it = tTimer{task, generation, deadline};
    else
      _timers.push_back(tTimer{task, generation, deadline});
    if (!_running) {
      _running = true;
      std::thread([this] { run(); }).detach();
    }
    _wake.notify_all();
  }

 private:
  struct tTimer {
    const tTask* task;
    uint64_t generation;
    tClock::time_point deadline;
  };

  void run() {
    std::unique_lock lock(_mutex);
    for (;;) {
      if (_timers.empty()) {
        _running = false;
        return;
      }
      auto first = std::min_element(_timers.begin(), _timers.end(),
                                    [](const tTimer& a, const tTimer& b) { return a.deadline < b.deadline; });
      if (tClock::now() < first->deadline) {
        _wake.wait_until(lock, first->deadline);
        continue;
      }
      const tTimer due = *first;
      _timers.erase(first);
      lock.unlock();
      expire(due);
      lock.lock();
    }
  }

  static void expire(const tTimer& timer) {
    tStatus2 status;
    tTaskUse use(timer.task, status);  // keeps the task's storage while it expires
    if (!use) return;
    tWatchdogSettings settings;
    std::vector<tWideString> routed;
    if (!use.model().expireWatchdog(timer.generation, settings, routed)) return;
    applyWatchdogExpiration(settings);
    signalWatchdogExpired(settings.device, std::move(routed));
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::vector<tTimer> _timers;
  bool _running = false;
};

tClock::duration durationOf(double seconds) {
  return std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(seconds));
}

// The physical channels one entry names, each of `kind` on the device;
// false with the code naming the channel.
bool outputsOfEntry(const tWideString& entry, tChannelKind kind, const nQZMHWCF100::tDevice& device,
                    std::vector<nQZMHWCF100::tPhysicalChannel>& outputs, tStatus2& status) {
  std::vector<tWideString> names;
  nQZMHWCF100::expandNameRange(entry, names, status);
  for (const tWideString& name : names) {
    nQZMHWCF100::tPhysicalChannel physical;
    if (!lookUpPhysicalChannel(name, physical, status)) return false;
    const bool fits = kind == kChannelAnalogOutput    ? physical.kind == nQZMHWCF100::kPhysicalAnalogOutput
                      : kind == kChannelCounterOutput ? physical.kind == nQZMHWCF100::kPhysicalCounter
                                                      : physical.kind == nQZMHWCF100::kPhysicalLine ||
                                                            physical.kind == nQZMHWCF100::kPhysicalPort;
    if (!fits) {
      tErrorReport().context(name).raise(status, kErrorPhysicalChannelKind, kFile, __LINE__);
      return false;
    }
    if (!namesEqual(physical.device->name, device.name)) {
      tErrorReport().context(name).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
      return false;
    }
    if (physical.kind == nQZMHWCF100::kPhysicalPort) {
      // A port stands for its lines.
      for (uint32_t line = 0; line < device.linesPerPort; ++line) {
        nQZMHWCF100::tPhysicalChannel lineChannel;
        if (!lookUpPhysicalChannel(physical.name + u"/line" + numberText(uint64_t(line)), lineChannel, status))
          return false;
        outputs.push_back(std::move(lineChannel));
      }
    } else {
      outputs.push_back(std::move(physical));
    }
  }
  return status.isNotFatal();
}

bool withinAny(const std::vector<nQZMHWCF100::tRange>& ranges, double value) {
  for (const nQZMHWCF100::tRange& range : ranges)
    if (value >= range.minimum && value <= range.maximum) return true;
  return false;
}

// Whether the state (and value) suits an output of the kind on the device.
bool stateSuits(tChannelKind kind, int32_t state, double value, const nQZMHWCF100::tDevice& device) {
  using namespace nQZVYXA100;
  switch (kind) {
    case kChannelAnalogOutput:
      if (state == kWatchdogAONoChange) return true;
      if (state == kWatchdogAOVoltage) return withinAny(device.analogOutputRanges, value);
      if (state == kWatchdogAOCurrent) return withinAny(device.analogOutputCurrentRanges, value);
      return false;
    case kChannelCounterOutput:
      return state == kWatchdogCOLow || state == kWatchdogCOHigh || state == kWatchdogCONoChange;
    default:
      return state == kLevelLow || state == kLevelHigh || state == kLevelTristate;
  }
}

// The watchdog device of a live task; null with the code when the task is
// no watchdog task or its device is gone.
nQZMHWCF100::tDevicePtr watchdogDevice(tTaskUse& use, tStatus2& status) {
  if (use.model().kind() != kTaskKindWatchdog) {
    tErrorReport().context(use.task()->getName()).raise(status, kErrorNotAWatchdogTask, kFile, __LINE__);
    return nullptr;
  }
  tWideString name;
  guardAllocation(status, kFile, __LINE__, [&] { name = use.model().configuration().watchdog.device; });
  if (status.isFatal()) return nullptr;
  tStatus2 local;
  nQZMHWCF100::tDevicePtr device = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(name, local);
  if (!device) tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
  return device;
}

// The checked entries of one of the expiration calls, into the task.
template <class State>
void configureExpirations(const char* entryPoint, tTask* task, tChannelKind kind, const tVector<tWideString>& channels,
                          const tVector<double>* values, const tVector<State>& states, tStatus2& status) {
  tCallLogEntry entry(entryPoint);
  entry.task("task", task).names("channels", channels);
  if (values) entry.number("values", uint64_t(values->size()));
  entry.number("states", uint64_t(states.size()));
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  nQZMHWCF100::tDevicePtr device = watchdogDevice(use, status);
  if (!device) return;
  // The lengths first: nothing is paired before they agree.
  if (channels.size() != states.size() || (values && values->size() != channels.size()))
    return tErrorReport()
        .number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(states.size()))
        .raise(status, kErrorWatchdogExpirationCount, kFile, __LINE__);
  if (channels.empty()) return setError(status, kErrorWatchdogNoOutputs, kFile, __LINE__);
  std::vector<tWatchdogExpiration> expirations;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (size_t i = 0; i < channels.size() && status.isNotFatal(); ++i) {
      const int32_t state = int32_t(states[i]);
      const double value = values ? (*values)[i] : 0.0;
      std::vector<nQZMHWCF100::tPhysicalChannel> outputs;
      if (!outputsOfEntry(channels[i], kind, *device, outputs, status)) return;
      if (!stateSuits(kind, state, value, *device)) {
        tErrorReport().context(channels[i]).number(nQZMDBG100::kReportKeyAttributeValue, state)
            .raise(status, kErrorWatchdogStateInvalid, kFile, __LINE__);
        return;
      }
      for (const nQZMHWCF100::tPhysicalChannel& output : outputs)
        expirations.push_back(tWatchdogExpiration{output.name, kind, state, value});
    }
  });
  if (status.isNotFatal()) use.model().addWatchdogExpirations(expirations, status);
}

// An output's level as it expires.
void putLevel(const tWideString& output, double value, int64_t code) {
  const tLevelChange change{tLevelClock::now(), value, code, value};
  tOutputLevels::instance().record(nullptr, foldName(output), &change, 1);
}

}  // namespace

// --- The task's side ---

void tTaskModel::armWatchdog() {
  ++_watchdogGeneration;
  const double timeout = _watchdog.timeout;
  if (!(timeout > 0.0) || timeout > 1e9) return;  // -1: never expires
  tWatchdogTimers::instance().arm(_owner, _watchdogGeneration, tClock::now() + durationOf(timeout));
}

void tTaskModel::watchdogControl(uint32_t action, bool skipReset, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkUsable(status)) return;
  if (_kind != kTaskKindWatchdog)
    return tErrorReport().context(_owner->getName()).raise(status, kErrorNotAWatchdogTask, kFile, __LINE__);
  switch (action) {
    case kWatchdogResetTimer:
      if (skipReset) return;
      if (_run != kRunning) return setError(status, kErrorTaskNotRunning, kFile, __LINE__);
      if (_watchdogExpired.load()) return setError(status, kErrorWatchdogExpired, kFile, __LINE__);
      armWatchdog();
      return;
    case kWatchdogClearExpiration:
      _watchdogExpired.store(false);
      if (_run == kRunning) armWatchdog();
      return;
    default:
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, action)
          .raise(status, kErrorWatchdogActionInvalid, kFile, __LINE__);
  }
}

void tTaskModel::addWatchdogExpirations(const std::vector<tWatchdogExpiration>& expirations, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tWatchdogExpiration> all = _watchdog.expirations;
    all.insert(all.end(), expirations.begin(), expirations.end());
    _watchdog.expirations = std::move(all);
  });
}

bool tTaskModel::expireWatchdog(uint64_t generation, tWatchdogSettings& settings, std::vector<tWideString>& routed) {
  std::lock_guard lock(_mutex);
  if (_destroyed || _run != kRunning || generation != _watchdogGeneration || _watchdogExpired.load()) return false;
  try {
    settings = _watchdog;
    for (const tSignalRoute& route : _routes)
      if (route.signal == nQZVYXA100::kSignalWatchdogTimerExpiredEvent) routed.push_back(route.terminal);
  } catch (const std::bad_alloc&) {
    settings = tWatchdogSettings{};  // the expiry stands; its outputs and routes cannot be told
    routed.clear();
  }
  _watchdogExpired.store(true);
  ++_watchdogExpiries;
  return true;
}

void tTaskAttributeOwner::retrieveAttribute(tAttributeBase& attribute, tStatus2& status) {
  if (status.isFatal() || attribute.identifier != kAttributeWatchdogExpired) return;
  if (auto* expired = nQZORB100::orbCast<nQZMEL200::tAttribute<uint32_t>>(&attribute))
    expired->coercedValue = _model.watchdogExpired() ? 1 : 0;
}

// --- Expiry ---

void applyWatchdogExpiration(const tWatchdogSettings& settings) {
  using namespace nQZVYXA100;
  tStatus2 ignored;  // an output that is gone keeps nothing
  std::vector<tWatchdogExpiration> all;
  try {
    nQZMHWCF100::tDevicePtr device =
        nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(settings.device, ignored);
    // The creation's lines first; each later entry replaces an earlier one.
    for (size_t i = 0; device && i < settings.expirationLines.size() && i < settings.expirationStates.size(); ++i) {
      std::vector<nQZMHWCF100::tPhysicalChannel> outputs;
      tStatus2 local;
      if (!outputsOfEntry(settings.expirationLines[i], kChannelDigitalOutput, *device, outputs, local)) continue;
      for (const auto& output : outputs)
        all.push_back(tWatchdogExpiration{output.name, kChannelDigitalOutput, settings.expirationStates[i], 0.0});
    }
    all.insert(all.end(), settings.expirations.begin(), settings.expirations.end());
  } catch (const std::bad_alloc&) {
    return;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const tWatchdogExpiration& e = all[i];
    bool replaced = false;
    for (size_t j = i + 1; j < all.size() && !replaced; ++j) replaced = namesEqual(all[j].output, e.output);
    if (replaced) continue;
    switch (e.kind) {
      case kChannelAnalogOutput:
        if (e.state != kWatchdogAONoChange) putLevel(e.output, e.value, analogCode(e.value, 10.0, 32767.0));
        break;
      case kChannelCounterOutput:
        if (e.state != kWatchdogCONoChange) putLevel(e.output, e.state == kWatchdogCOHigh ? 1 : 0, e.state == kWatchdogCOHigh);
        break;
      default:
        // A tristate line floats and reads low.
        putLevel(e.output, e.state == kLevelHigh ? 1 : 0, e.state == kLevelHigh);
        break;
    }
  }
}

void signalWatchdogExpired(const tWideString& device, std::vector<tWideString> routed) {
  try {
    tStatus2 ignored;
    tWideString terminal;
    if (resolveTerminal(u"/" + device + u"/WatchdogExpiredEvent", tChannelList{}, terminal, ignored))
      routed.push_back(std::move(terminal));
    emitPulse(routed, tClock::now());
  } catch (const std::bad_alloc&) {
    // The signal is lost with the memory; the expiry itself stands.
  }
}

// --- The framework's functions ---

void WatchdogControl(tTask* task, uint32_t action, tStatus2& status) {
  tCallLogEntry("WatchdogControl").task("task", task).number("action", action);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (use) use.model().watchdogControl(action, false, status);
}

void WatchdogControl1620(tTask* task, uint32_t action, int32_t incomingStatus, tStatus2& status) {
  tCallLogEntry("WatchdogControl1620").task("task", task).number("action", action)
      .number("incomingStatus", incomingStatus);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (use) use.model().watchdogControl(action, incomingStatus < 0, status);
}

void CfgWatchdogAOExpirStates(tTask* task, const tVector<tWideString>& channels, const tVector<double>& values,
                              const tVector<nQZVYXA100::tWatchdogAOExpirState>& states, tStatus2& status) {
  configureExpirations("CfgWatchdogAOExpirStates", task, kChannelAnalogOutput, channels, &values, states, status);
}

void CfgWatchdogCOExpirStates(tTask* task, const tVector<tWideString>& channels,
                              const tVector<nQZVYXA100::tWatchdogCOExpirState>& states, tStatus2& status) {
  configureExpirations("CfgWatchdogCOExpirStates", task, kChannelCounterOutput, channels, nullptr, states, status);
}

void CfgWatchdogDOExpirStates(tTask* task, const tVector<tWideString>& channels,
                              const tVector<nQZVYXA100::tLevel>& states, tStatus2& status) {
  configureExpirations("CfgWatchdogDOExpirStates", task, kChannelDigitalOutput, channels, nullptr, states, status);
}

}  // namespace nQZMSAI100
