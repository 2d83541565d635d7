// The triggers of a task's run: where its start and reference triggers place
// its samples, the signals it routes to terminals, and software triggers.
//
// A run with a start trigger is armed at its start. A digital edge is
// awaited on its terminal (terminalSignals.h); an analog edge, window or
// multi-edge trigger fires at the first sample of its source's simulated
// signal that crosses the level with the slope (one below it, then one at or
// past it; mirrored for falling) or enters or leaves the window; a pattern
// at the first sample whose lines' states match (or stop matching); a time
// trigger at its absolute time, at once when that has passed (one beyond any
// run leaves it armed until a software trigger). The run's
// first sample is the first clock after the trigger: an edge or software
// trigger at time t places sample 0 at t + 1 / rate; a trigger found in the
// signal makes that sample the run's first (its signalOffset). A signal
// trigger that the signal never meets (it is periodic: two periods tell)
// leaves the run armed until a software trigger. A trigger that cannot be
// armed for want of memory fails the start: the run does not begin.
//
// A reference trigger is looked for once the pretrigger samples P exist: the
// run's samples are then the P before it and those from it on, the samples
// counted anew from the first of them; reads get none before it has come.
#include <cmath>
#include <new>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskApi.h>

#include "channels/pulseTrains.h"
#include "channels/signalTables.h"
#include "qzvyxfu_testing.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;

namespace {

constexpr const char* kFile = "taskTriggers";
// The longest stretch of signal a trigger is looked for in.
constexpr uint64_t kLongestSearch = uint64_t(1) << 26;
constexpr uint64_t kSearchBlock = 4096;
// A time trigger further ahead than this never comes within a run.
constexpr double kFarthestTime = 1e9;

tClock::duration secondsAsDuration(double seconds) {
  return std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(seconds));
}

// The channel whose signal an analog trigger source (a canonical physical
// channel) carries: the task's own, or the input as it would measure alone.
tChannel sourceChannel(const tWideString& physical, const tChannelList& channels) {
  for (const tChannel& channel : channels.channels())
    if (nQZMHWCF100::namesEqual(channel.physicalChannel, physical)) return channel;
  tChannel channel;
  channel.kind = kChannelAnalogInput;
  channel.physicalChannel = physical;
  channel.device = physical.substr(0, physical.find(u'/'));
  return channel;
}

// The first sample k >= from (k >= 1: it needs the one before it) at which
// fires(previous, value) holds, looked for over two periods of the signal.
template <class F>
bool searchAnalog(const tChannel& channel, double rate, uint64_t from, F&& fires, uint64_t& found) {
  const tSignal signal = makeSignal(channel);
  const std::unique_ptr<tSineSampling> sampling = makeSineSampling(signal.frequency, rate);
  const double periods = 2.0 * rate / signal.frequency + 2.0;
  const uint64_t limit = periods >= double(kLongestSearch) ? kLongestSearch : uint64_t(periods);
  const uint64_t first = std::max<uint64_t>(from, 1) - 1;
  std::vector<double> values(kSearchBlock);
  double previous = 0.0;
  for (uint64_t done = 0; done < limit; done += kSearchBlock) {
    const uint64_t n = std::min(kSearchBlock, limit - done);
    forEachAnalogValue(signal, *sampling, first + done, n, [&](uint64_t i, double v) { values[i] = v; });
    for (uint64_t i = 0; i < n; ++i) {
      if (done + i > 0 && fires(previous, values[i])) {
        found = first + done + i;
        return true;
      }
      previous = values[i];
    }
  }
  return false;
}

// The first sample k >= from at which the lines' states match the pattern
// (or, for kPatternDoesNotMatch, do not), over two periods of the lines.
bool searchPattern(const tTrigger& trigger, double rate, uint64_t from, uint64_t& found) {
  tChannel channel;
  channel.kind = kChannelDigitalInput;
  channel.lines = trigger.sources;
  const tSignal signal = makeSignal(channel);
  uint32_t highestBit = 0;
  for (uint32_t bit : signal.lineBits) highestBit = std::max(highestBit, bit);
  const double ticks = 2.0 * double(uint64_t(2) << highestBit);
  const double samples = ticks * rate / kDigitalTickRate + 2.0;
  const uint64_t limit = samples >= double(kLongestSearch) ? kLongestSearch : uint64_t(samples);
  const bool wanted = trigger.patternCondition == kPatternMatches;
  for (uint64_t k = from; k < from + limit; ++k) {
    const uint64_t tick = signalTick(k, rate);
    bool matches = true;
    for (size_t line = 0; line < signal.lineBits.size() && line < trigger.pattern.size() && matches; ++line) {
      const char16_t c = trigger.pattern[line];
      if (c == u'0' || c == u'1') matches = lineState(signal, line, tick) == uint8_t(c - u'0');
    }
    if (matches == wanted) {
      found = k;
      return true;
    }
  }
  return false;
}

// Where a trigger of the signal kinds fires, from the run's sample `from`.
bool searchSignal(const tTrigger& trigger, const tChannelList& channels, double rate, uint64_t from,
                  uint64_t& found) {
  auto crossing = [](int32_t slope, double level) {
    return [slope, level](double previous, double value) {
      return slope == kSlopeFalling ? previous > level && value <= level : previous < level && value >= level;
    };
  };
  switch (trigger.type) {
    case kTriggerAnalogEdge:
      return searchAnalog(sourceChannel(trigger.source, channels), rate, from,
                          crossing(trigger.slope, trigger.level), found);
    case kTriggerAnalogWindow: {
      const double top = trigger.windowTop, bottom = trigger.windowBottom;
      const bool entering = trigger.windowCondition == kWindowEnteringWindow;
      return searchAnalog(sourceChannel(trigger.source, channels), rate, from,
                          [=](double previous, double value) {
                            const bool was = previous >= bottom && previous <= top;
                            const bool is = value >= bottom && value <= top;
                            return entering ? !was && is : was && !is;
                          },
                          found);
    }
    case kTriggerAnalogMultiEdge: {
      // The first of the sources to cross its level.
      bool any = false;
      for (size_t i = 0; i < trigger.sources.size() && i < trigger.slopes.size() && i < trigger.levels.size(); ++i) {
        uint64_t at = 0;
        if (searchAnalog(sourceChannel(trigger.sources[i], channels), rate, from,
                         crossing(trigger.slopes[i], trigger.levels[i]), at) &&
            (!any || at < found)) {
          found = at;
          any = true;
        }
      }
      return any;
    }
    case kTriggerDigitalPattern:
      return searchPattern(trigger, rate, from, found);
    default:
      return false;
  }
}

bool isSignalKind(int32_t type) {
  return type == kTriggerAnalogEdge || type == kTriggerAnalogWindow || type == kTriggerAnalogMultiEdge ||
         type == kTriggerDigitalPattern;
}

const char16_t* subsystemPrefix(tChannelKind kind) {
  switch (kind) {
    case kChannelAnalogInput: return u"ai";
    case kChannelAnalogOutput: return u"ao";
    case kChannelDigitalInput: return u"di";
    case kChannelDigitalOutput: return u"do";
    default: return nullptr;
  }
}

double wallSeconds(std::chrono::system_clock::time_point wall) {
  return std::chrono::duration<double>(wall.time_since_epoch()).count();
}

}  // namespace

tTaskSignals tTaskModel::ownSignals() const {
  tTaskSignals signals;
  signals.owner = this;
  signals.rate = _runPacing.sampleClock ? _runPacing.rate : 0.0;
  if (!_channels.empty())
    if (const char16_t* prefix = subsystemPrefix(_channels[0].kind))
      for (const tWideString& device : _channels.devices()) {
        const tWideString base = u'/' + device + u'/' + prefix;
        signals.startTrigger.push_back(base + u"/StartTrigger");
        signals.referenceTrigger.push_back(base + u"/ReferenceTrigger");
        signals.sampleClock.push_back(base + u"/SampleClock");
      }
  for (const tSignalRoute& route : _routes) {
    if (route.signal == kSignalStartTrigger) signals.startTrigger.push_back(route.terminal);
    if (route.signal == kSignalReferenceTrigger) signals.referenceTrigger.push_back(route.terminal);
    if (route.signal == kSignalSampleClock) signals.sampleClock.push_back(route.terminal);
  }
  return signals;
}

bool tTaskModel::armTriggers(tClock::time_point now, std::chrono::system_clock::time_point wall, tStatus2& status) {
  _awaitingStart = _awaitingReference = false;
  _startWatch.reset();
  _armedAt = now;
  _armedAtWall = wall;
  _signalOffset = 0;
  _availableAt = now;
  _startTriggerAt = now;
  _startTriggerWall = wall;
  _exactStartTime = false;
  const tTrigger& start = _triggers.start;
  const double rate = _runPacing.rate;
  // Triggers pace only runs on a clock.
  if (_runPacing.timed && rate > 0) {
    try {
      if (start.type == kTriggerDigitalEdge) {
        _awaitingStart = true;
        _startWatch = watchEdge(start.source, start.edge == kEdgeRising, now, ownSignals());
        settleTriggers();
        return true;
      }
      if (start.type == kTriggerTime) {
        const double ahead = start.time.toSeconds() - wallSeconds(wall);
        if (ahead >= kFarthestTime) {
          // Beyond any run and past what the clock can add: armed until a
          // software trigger, as a level that the signal never reaches.
          _awaitingStart = true;
          return true;
        }
        if (ahead > 0) {
          startAt(now + secondsAsDuration(ahead));
          _exactStartTime = true;
          _startTriggerTime = start.time;
        }
      } else if (isSignalKind(start.type)) {
        uint64_t k = 0;
        if (!searchSignal(start, _channels, rate, 0, k)) {
          _awaitingStart = true;
          return true;
        }
        _signalOffset = k;
        startAt(now + secondsAsDuration(double(k) / rate));
      }
    } catch (const std::bad_alloc&) {
      // A run whose trigger could not be placed does not start: its samples
      // would not be those the trigger selects.
      _awaitingStart = false;
      _startWatch.reset();
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
      return false;
    }
  }
  startKnown(true);
  return true;
}

void tTaskModel::startAt(tClock::time_point at) {
  _startedAt = at;
  _startedAtWall = _armedAtWall + std::chrono::duration_cast<std::chrono::system_clock::duration>(at - _armedAt);
  _availableAt = at;
  _startTriggerAt = at;
  _startTriggerWall = _startedAtWall;
}

void tTaskModel::startKnown(bool emitSignals) {
  try {
    if (emitSignals) emitTaskStart(ownSignals(), _startedAt);
  } catch (const std::bad_alloc&) {
    // Nothing routed goes out; the run itself goes on.
  }
  startCounterOutputs(this, _channels, _runPacing.finite ? _runPacing.samples : 0, _startedAt,
                      dynamic_cast<iWrittenPulses*>(_startCheck));
  const tTrigger& reference = _triggers.reference;
  if (reference.type == kTriggerNone || !_runPacing.timed || !(_runPacing.rate > 0)) return;
  _awaitingReference = true;
  uint64_t k = 0;
  bool found = false;
  try {
    found = isSignalKind(reference.type) &&
            searchSignal(reference, _channels, _runPacing.rate, _signalOffset + _triggers.pretriggerSamples, k);
  } catch (const std::bad_alloc&) {
  }
  if (found) referenceAtSample(k - _signalOffset);
  _changed.notify_all();
}

void tTaskModel::referenceAtSample(uint64_t k) {
  const uint64_t pretrigger = _triggers.pretriggerSamples;
  k = std::max(k, pretrigger);
  const uint64_t shift = k - pretrigger;
  const double rate = _runPacing.rate;
  _signalOffset += shift;
  const tClock::duration later = secondsAsDuration(double(shift) / rate);
  _startedAt += later;
  _startedAtWall += std::chrono::duration_cast<std::chrono::system_clock::duration>(later);
  // Sample P is taken (P + 1) / rate after the run's start: the reference
  // trigger's time, where its pulse goes out.
  _availableAt = _startedAt + secondsAsDuration(double(pretrigger + 1) / rate);
  _awaitingReference = false;
  try {
    emitPulse(ownSignals().referenceTrigger, _availableAt);
  } catch (const std::bad_alloc&) {
  }
  _changed.notify_all();
}

void tTaskModel::referenceAt(tClock::time_point at) {
  // The first sample at or after the trigger.
  const double samples = std::chrono::duration<double>(at - _startedAt).count() * _runPacing.rate - 1.0;
  referenceAtSample(samples > 0 ? uint64_t(std::ceil(samples)) : 0);
}

void tTaskModel::settleTriggers() {
  if (_run != kRunning) return;
  tClock::time_point at;
  if (_awaitingStart && _startWatch && watchFired(*_startWatch, at)) {
    _awaitingStart = false;
    startAt(at);
    startKnown(false);  // the watch put out the task's signals
  }
  const tTrigger& reference = _triggers.reference;
  if (!_awaitingStart && _awaitingReference && reference.type == kTriggerDigitalEdge) {
    // Accepted once the pretrigger samples exist.
    const tClock::time_point from =
        _startedAt + secondsAsDuration(double(_triggers.pretriggerSamples) / _runPacing.rate);
    if (firstEdge(reference.source, reference.edge == kEdgeRising, from, tClock::now(), at)) referenceAt(at);
  }
}

void tTaskModel::endRunSignals(tClock::time_point at) {
  if (_startWatch) cancelWatch(*_startWatch);
  _startWatch.reset();
  stopTaskSignals(this, at);
}

uint64_t tTaskModel::firstDeliveredSample() const {
  std::lock_guard lock(_mutex);
  settleTriggers();
  return _signalOffset;
}

namespace {

// The context of a signal or trigger names a device of the task (empty: its own).
bool contextFits(const tWideString& context, const tChannelList& channels, tStatus2& status) {
  if (status.isFatal()) return false;
  const std::u16string_view name = nQZMHWCF100::trimName(context);
  if (name.empty()) return true;
  for (const tWideString& device : channels.devices())
    if (nQZMHWCF100::namesEqual(device, name)) return true;
  tErrorReport().context(name).raise(status, kErrorValueNotSupported, kFile, __LINE__);
  return false;
}

}  // namespace

bool isRoutableSignal(int32_t signal) {
  return signal == kSignalSampleClock || signal == kSignalStartTrigger || signal == kSignalReferenceTrigger ||
         signal == kSignalChangeDetectionEvent || signal == kSignalWatchdogTimerExpiredEvent;
}

void tTaskModel::exportSignal(int32_t signal, const tWideString& context, const tWideString& terminal,
                              tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  if (!isRoutableSignal(signal))
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, signal)
        .raise(status, kErrorSignalNotRoutable, kFile, __LINE__);
  if (!contextFits(context, _channels, status)) return;
  tWideString canonical;
  if (!resolveTerminal(terminal, _channels, canonical, status)) return;
  for (const tSignalRoute& route : _routes)
    if (nQZMHWCF100::namesEqual(route.terminal, canonical)) {
      if (route.signal == signal) return;  // routed already
      return tErrorReport().context(canonical).raise(status, kErrorTerminalAlreadyRouted, kFile, __LINE__);
    }
  guardAllocation(status, kFile, __LINE__, [&] {
    if (!claimRoute(this, canonical))
      return tErrorReport().context(canonical).raise(status, kErrorTerminalAlreadyRouted, kFile, __LINE__);
    _routes.push_back(tSignalRoute{signal, canonical});
  });
  if (status.isNotFatal()) becomeUnverified();
}

void tTaskModel::sendSoftwareTrigger(int32_t trigger, const tWideString& context, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkUsable(status)) return;
  if (trigger != kSoftwareTriggerStart && trigger != kSoftwareTriggerReference)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, trigger)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  if (!contextFits(context, _channels, status)) return;
  if (_run != kRunning) return setError(status, kErrorTaskNotRunning, kFile, __LINE__);
  settleTriggers();
  const bool start = trigger == kSoftwareTriggerStart;
  if ((start ? _triggers.start.type : _triggers.reference.type) == kTriggerNone)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, trigger)
        .raise(status, kErrorSoftwareTriggerNotConfigured, kFile, __LINE__);
  const tClock::time_point now = tClock::now();
  if (start && _awaitingStart) {
    // A watch fired by software puts out the task's signals as an edge would.
    if (_startWatch) fireWatch(*_startWatch, now);
    _awaitingStart = false;
    startAt(now);
    startKnown(!_startWatch);
  } else if (!start && !_awaitingStart && _awaitingReference) {
    referenceAt(now);
  }
  _changed.notify_all();
}

// --- The framework's functions ---

namespace {

template <class F>
void withModel(tTask* task, tStatus2& status, F&& body) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (use) guardAllocation(status, kFile, __LINE__, [&] { body(use.model()); });
}

}  // namespace

void MAPIExportHWSignalMostSignals(tTask* task, int32_t signal, const tWideString& outputTerminal, tStatus2& status) {
  tCallLogEntry("MAPIExportHWSignalMostSignals").task("task", task).number("signal", signal)
      .text("outputTerminal", outputTerminal);
  withModel(task, status, [&](tTaskModel& model) { model.exportSignal(signal, u"", outputTerminal, status); });
}

void MAPIExportHWSignalWithContext(tTask* task, int32_t signal, const tWideString& signalContext,
                                   const tWideString& outputTerminal, tStatus2& status) {
  tCallLogEntry("MAPIExportHWSignalWithContext").task("task", task).number("signal", signal)
      .text("signalContext", signalContext).text("outputTerminal", outputTerminal);
  withModel(task, status,
            [&](tTaskModel& model) { model.exportSignal(signal, signalContext, outputTerminal, status); });
}

void MAPISendSoftwareTrigger(tTask* task, int32_t softwareTrigger, tStatus2& status) {
  tCallLogEntry("MAPISendSoftwareTrigger").task("task", task).number("softwareTrigger", softwareTrigger);
  withModel(task, status, [&](tTaskModel& model) { model.sendSoftwareTrigger(softwareTrigger, u"", status); });
}

void MAPISendSoftwareTrigger(tTask* task, int32_t softwareTrigger, const tWideString& triggerContext,
                             tStatus2& status) {
  tCallLogEntry("MAPISendSoftwareTrigger").task("task", task).number("softwareTrigger", softwareTrigger)
      .text("triggerContext", triggerContext);
  withModel(task, status,
            [&](tTaskModel& model) { model.sendSoftwareTrigger(softwareTrigger, triggerContext, status); });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

nQZMSAI100::tSSTimeAbsolute driveTerminalEdge(const std::u16string& terminal, bool rising) {
  const auto now = nQZMSAI100::tClock::now();
  const auto wall = std::chrono::system_clock::now();
  nQZMSAI100::driveEdge(terminal, rising, now);
  using namespace std::chrono;
  const int64_t ns = duration_cast<nanoseconds>(wall.time_since_epoch()).count();
  nQZMSAI100::tSSTimeAbsolute time;
  time.seconds = ns / 1000000000;
  time.fraction = uint64_t((static_cast<unsigned __int128>(ns % 1000000000) << 64) / 1000000000u);
  return time;
}

void driveTerminalTrain(const std::u16string& terminal, uint32_t pulses, double period) {
  const auto now = nQZMSAI100::tClock::now();
  for (uint32_t i = 0; i < pulses; ++i) {
    const auto rise = now + nQZMSAI100::secondsAsDuration(period * (i + 1));
    nQZMSAI100::driveEdge(terminal, true, rise);
    nQZMSAI100::driveEdge(terminal, false, rise + nQZMSAI100::secondsAsDuration(period / 2));
  }
}

bool firstDeliveredSample(nQZMSAI100::tTask* task, uint64_t& sample) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  if (!use) return false;
  sample = use.model().firstDeliveredSample();
  return true;
}

}  // namespace qzvyxTesting
