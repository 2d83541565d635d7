/*
 * Holds the settings of one task and moves it through its states, all under _mutex. A settings
 * change is checked and then drops the task to unverified; _configured tells how far it is
 * prepared and _run whether it runs or was aborted. A run has no thread here: start records a
 * pacing and a start time, and the waits and queries compute from those what has happened by now.
 * Waiters sleep on _changed and compare the counters _aborts, _starts and _windDowns with the
 * values at their start. Helpers such as start, stop and raiseTo take no lock and need the caller
 * to hold it.
 */
#include "tasks/taskModel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/statusCodes.h>

#include "channels/counterSettings.h"
#include "channels/pulseTrains.h"

namespace nQZMSAI100 {

using namespace nQZMAS100;
using nQZMHWCF100::foldName;

namespace {

constexpr const char* kFile = "taskModel";
// Durations longer than this (about 31 years) count as never.
constexpr double kLongestDuration = 1e9;

// Callers must keep the value within kLongestDuration, because converting a double that does not
// fit the tick type is undefined. At nanosecond ticks 1e9 seconds is 1e18, which still fits a
// signed 64-bit count.
tClock::duration durationOf(double seconds) {
  return std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(seconds));
}

// -1 waits without limit; NaN and other negative values are refused.
bool validTimeout(double timeout) { return timeout == -1.0 || timeout >= 0.0; }

tClock::time_point deadlineAfter(double timeout, tClock::time_point now) {
  // time_point::max() stands for "no deadline" throughout the waits. Long timeouts are turned into
  // it before any conversion, so a timeout of 5e9 seconds or infinity cannot overflow the addition
  // below.
  if (timeout == -1.0 || timeout > kLongestDuration) return tClock::time_point::max();
  return now + durationOf(timeout);
}

// The line comes from the caller, so the report points at the call that got the bad timeout and
// not at this helper.
void refuseTimeout(double timeout, tStatus2& status, uint32_t line) {
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, timeout).raise(status, kErrorInvalidTimeout, kFile, line);
}

// Gives whole seconds since the system clock's epoch and a fraction in units of 2^-64 second. The
// offset is rounded to whole nanoseconds first.
tSSTimeAbsolute absoluteTime(std::chrono::system_clock::time_point wall, double offsetSeconds) {
  using namespace std::chrono;
  int64_t ns = duration_cast<nanoseconds>(wall.time_since_epoch()).count() + int64_t(std::llround(offsetSeconds * 1e9));
  int64_t seconds = ns / 1000000000;
  int64_t rest = ns % 1000000000;
  // Division truncates toward zero, so a time before the epoch leaves a negative rest. For ns = -1
  // it gives 0 and -1, which becomes -1 second and 999999999 ns; the fraction must count upward.
  if (rest < 0) rest += 1000000000, --seconds;
  tSSTimeAbsolute time;
  time.seconds = seconds;
  // The shift by 64 bits needs more than 64 bits, hence the 128-bit type. As rest is below 1e9 the
  // quotient fits: 500000000 gives 2^63, half a second.
  time.fraction = uint64_t((static_cast<unsigned __int128>(rest) << 64) / 1000000000u);
  return time;
}

// Hands the wait on to the model. The model owns this object through _expert, so the reference
// stays valid as long as the expert exists.
class tNextSampleClockExpert final : public iWaitForNextSampleClockExpert {
 public:
  explicit tNextSampleClockExpert(tTaskModel& model) : _model(model) {}
  void wait(double timeoutSeconds, uint32_t& isLate, tStatus2& status) override {
    _model.waitForNextSampleClock(timeoutSeconds, isLate, status);
  }

 private:
  tTaskModel& _model;
};

}  // namespace

// The coercer of the sample-clock rate attributes: refuses what the timing
// calls refuse, as the device would at the set.
class tRateCheck final : public nQZMEL200::iCoercer<double> {
 public:
  void coerce(double& candidate, nQZMEL200::tAttributeID, void* context, tStatus2& status) override {
    // The context is the model that checkRateOnSet stored beside the coercer. Without one there
    // are no channels to check against, and the value passes.
    if (status.isFatal() || !context) return;
    const tTaskModel& model = *static_cast<const tTaskModel*>(context);
    // Taken because another thread may be changing the channels. It follows that a rate must not
    // be set through its attribute by code that already holds this model's lock.
    std::lock_guard lock(model._mutex);
    checkSampleClockRate(candidate, model._channels, status);
  }
};

namespace {
// One object serves every model, since it has no state of its own and finds the model through the
// context.
tRateCheck gRateCheck;

// The timestamps a run records, retrieved on every read of them: zero
// before the event came.
void retrieveRunTimestamp(void* context, tAttributeBase& attribute, tStatus2&) {
  int32_t event = 0;
  switch (attribute.identifier) {
    case kAttributeFirstSampleTimestamp: event = nQZVYXA100::kTimestampFirstSample; break;
    case kAttributeStartTriggerTimestamp: event = nQZVYXA100::kTimestampStartTrigger; break;
    case kAttributeReferenceTriggerTimestamp: event = nQZVYXA100::kTimestampReferenceTrigger; break;
    case kAttributeArmStartTriggerTimestamp: event = nQZVYXA100::kTimestampArmStartTrigger; break;
    // Attributes other than the four timestamps are left as they are.
    default: return;
  }
  auto* time = nQZORB100::orbCast<nQZMEL200::tAttribute<tSSTimeAbsolute>>(&attribute);
  if (!time) return;
  tSSTimeAbsolute when;
  // The result is not needed: eventTime writes its output only when it returns true, so `when`
  // otherwise keeps its initial value. It takes the model's lock, so the reader of the attribute
  // must not hold it.
  static_cast<const tTaskModel*>(context)->eventTime(event, when);
  time->coercedValue = when;
}

}  // namespace

tTaskModel* newTaskModel(tTaskKind kind) { return new tTaskModel(kind); }
void deleteTaskModel(tTaskModel* model) { delete model; }

tTaskModel::tTaskModel(tTaskKind kind) : _kind(kind) {
  tStatus2 status;
  _taskAttributes.createCatalogueAttributes(status);
  _clockMaster.createCatalogueAttributes(status);
  _triggerMaster.createCatalogueAttributes(status);
  // A constructor cannot return a status, so any failure leaves as std::bad_alloc. The task
  // creator catches it and reports that memory ran out.
  if (status.isFatal()) throw std::bad_alloc();
  // The attributes must exist by now, because checkRateOnSet looks up the rate and does nothing
  // when it is missing.
  checkRateOnSet(_clockMaster);
  checkRateOnSet(_triggerMaster);
  _clockMaster.retrieveWith(retrieveRunTimestamp, this);
  _triggerMaster.retrieveWith(retrieveRunTimestamp, this);
}


// --- Timing attributes ---

namespace {

template <class T>
nQZMEL200::tAttribute<T>* timingAttribute(const tAttributeOwner& owner, nQZMEL200::tAttributeID identifier) {
  nQZMEL200::iAttribute* attribute = owner.getAttribute(identifier);
  if (!attribute) return nullptr;
  // Gives null when the attribute holds another type of value, so a wrong T is treated like a
  // missing attribute.
  return static_cast<nQZMEL200::tAttribute<T>*>(
      attribute->___CPPKRLDynamicCast(nQZMEL200::tAttribute<T>::___classID));
}

template <class T>
void readTiming(const tAttributeOwner& owner, nQZMEL200::tAttributeID identifier, T& value) {
  // When the attribute is missing, value keeps what the caller put there; currentTiming relies on
  // this for its fallback.
  if (auto* attribute = timingAttribute<T>(owner, identifier)) value = attribute->coercedValue;
}

template <class T>
void writeTiming(tAttributeOwner& owner, nQZMEL200::tAttributeID identifier, const T& value) {
  if (auto* attribute = timingAttribute<T>(owner, identifier)) {
    // The fields are written directly and not through a set, because the rate's coercer takes the
    // model's lock, which the callers of storeTiming already hold.
    attribute->desiredValue = value;
    attribute->coercedValue = value;
    attribute->state = nQZMEL200::kAttributeStateSet;
    attribute->flag = 1;  // checked with the rest of the timing
  }
}

}  // namespace

tTimingSettings tTaskModel::currentTiming() const {
  // Four of the values can be changed through attributes, so those are read from the clock master
  // on top of _timing. All other fields come from _timing alone, and code that needs the timing in
  // force must call this.
  tTimingSettings timing = _timing;
  readTiming(_clockMaster, kAttributeSampleTimingType, timing.timingType);
  readTiming(_clockMaster, kAttributeSampleMode, timing.sampleMode);
  readTiming(_clockMaster, kAttributeSamplesPerChannel, timing.samplesPerChannel);
  readTiming(_clockMaster, kAttributeSampleClockRate, timing.rate);
  return timing;
}

// Copies the timing to both masters and all followers, so that each timing object shows the same
// values after a timing call.
void tTaskModel::storeTiming(const tTimingSettings& timing) {
  auto write = [&](tAttributeOwner& owner) {
    writeTiming(owner, kAttributeSampleTimingType, timing.timingType);
    writeTiming(owner, kAttributeSampleMode, timing.sampleMode);
    writeTiming(owner, kAttributeSamplesPerChannel, timing.samplesPerChannel);
    writeTiming(owner, kAttributeSampleClockRate, timing.rate);
  };
  write(_clockMaster);
  write(_triggerMaster);
  for (const auto& follower : _clockFollowers) write(*follower);
  for (const auto& follower : _triggerFollowers) write(*follower);
}

void tTaskModel::checkRateOnSet(tAttributeOwner& timingObject) {
  if (auto* rate = timingAttribute<double>(timingObject, kAttributeSampleClockRate)) {
    rate->coercer = &gRateCheck;
    rate->coercerContext = this;
  }
}

tAttributeOwner* tTaskModel::addTimingObject(bool followsTriggerMaster, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkUsable(status)) return nullptr;
  auto& followers = followsTriggerMaster ? _triggerFollowers : _clockFollowers;
  try {
    auto owner = std::make_unique<tAttributeOwner>(tAttributeOwnerKind::kTiming, &_taskAttributes);
    owner->createCatalogueAttributes(status);
    if (status.isFatal()) return nullptr;
    // Each timing object has its own rate attribute, so a new one needs the check attached too.
    checkRateOnSet(*owner);
    followers.push_back(std::move(owner));
  } catch (const std::bad_alloc&) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
    return nullptr;
  }
  _taskAttributes.setAttributeStateNotVerified(status);
  // The vector holds owning pointers, so this address stays valid when later additions make the
  // vector grow. The model keeps ownership.
  return followers.back().get();
}

bool tTaskModel::prepareAttributeUse(tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkUsable(status)) return false;
  // Worked out anew at each use from the run state, so start and stop need not keep the flag up to
  // date.
  _taskAttributes.setRefusesChanges(_run == kRunning);
  return true;
}

void tTaskModel::attributesChanged(tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkUsable(status)) return;
  _taskAttributes.setAttributeStateNotVerified(status);
  // The channels' plain fields are copies of their attributes, so they have to be read again
  // before the next verify uses them.
  _channels.refreshFromAttributes(status);
  // A running task keeps its state, since dropping to unverified would release its devices in the
  // middle of the run.
  if (_run != kRunning) becomeUnverified();
}
// A task that never became live (or went) holds no route any more.
tTaskModel::~tTaskModel() { releaseRoutes(this); }

// Seconds from the start of the run to the event. At a rate of 1000 the first sample comes after
// 0.001 s, and a reference trigger with 100 pretrigger samples after 101 / 1000 = 0.101 s. Other
// cases give 0.
double tTaskModel::eventOffsetLocked(int32_t event) const {
  double offset = 0.0;
  if (event == nQZVYXA100::kTimestampFirstSample && _runPacing.sampleClock && _runPacing.rate > 0)
    offset = 1.0 / _runPacing.rate;
  else if (event == nQZVYXA100::kTimestampReferenceTrigger && _runPacing.timed && _runPacing.rate > 0)
    offset = double(uint64_t(_triggers.pretriggerSamples) + 1) / _runPacing.rate;  // its sample's time
  // Very low rates give huge offsets; the cap keeps them within what durationOf can convert.
  return std::min(offset, kLongestDuration);
}

bool tTaskModel::eventTime(int32_t event, tSSTimeAbsolute& time) const {
  tLock lock(_mutex);
  // Brings the trigger state up to the present first, because the tests below depend on it.
  settleTriggers();
  if (!_haveRun || event == nQZVYXA100::kTimestampArmStartTrigger ||
      (event == nQZVYXA100::kTimestampReferenceTrigger && _triggers.reference.type == nQZVYXA100::kTriggerNone))
    return false;
  const bool awaited = event == nQZVYXA100::kTimestampReferenceTrigger ? awaitingTrigger() : _awaitingStart;
  // The event depends on a trigger that has not come, so there is no time to compute yet.
  if (awaited) return false;
  const double offset = eventOffsetLocked(event);
  const bool start = event == nQZVYXA100::kTimestampStartTrigger;
  const tClock::time_point at = start ? _startTriggerAt : _startedAt + durationOf(offset);
  // An event due after the run stopped never happened, and one due in the future has not happened
  // yet. While a run lasts _stoppedAt is the latest possible time, so only the second test counts.
  if (at > _stoppedAt || tClock::now() < at) return false;
  time = !start ? absoluteTime(_startedAtWall, offset)
                : _exactStartTime ? _startTriggerTime : absoluteTime(_startTriggerWall, 0.0);
  return true;
}

// --- Settings ---

bool tTaskModel::checkUsable(tStatus2& status) const {
  // A caller can still hold a reference after shutdown, so methods test this flag under the lock
  // before they touch the settings.
  if (!_destroyed) return true;
  setError(status, kErrorInvalidTask, kFile, __LINE__);
  return false;
}

bool tTaskModel::checkChangeable(tStatus2& status) const {
  if (!checkUsable(status)) return false;
  // Only a running task refuses changes. An aborted one accepts them, and the change then clears
  // the aborted state.
  if (_run != kRunning) return true;
  setError(status, kErrorTaskIsRunning, kFile, __LINE__);
  return false;
}

// Callers make sure that the task is not running, since nothing here ends outputs or signals.
// Clearing _haveRun also drops the timestamps of the last run, which belonged to the old settings.
void tTaskModel::becomeUnverified() {
  release();
  _configured = kTaskUnverified;
  _run = kIdle;
  _haveRun = false;
}

tTaskConfiguration tTaskModel::configuration() const {
  std::lock_guard lock(_mutex);
  // The timing is taken from currentTiming() so that values set through attributes are in the
  // copy. The order of the values must match the order of the fields in tTaskConfiguration.
  return tTaskConfiguration{_channels, currentTiming(), _triggers, _watchdog, _scanList, _routes, _location,
                            _assistantData, _kind};
}

void tTaskModel::setConfiguration(tTaskConfiguration configuration, tStatus2& status) {
  std::lock_guard lock(_mutex);
  guardAllocation(status, kFile, __LINE__, [&] {
    // A terminal can have one route only, so all of them are claimed before any setting is stored.
    // On a refusal the claims made so far are released, and the model has taken nothing over.
    for (const tSignalRoute& route : configuration.routes)
      if (status.isNotFatal() && !claimRoute(this, route.terminal))
        tErrorReport().context(route.terminal).raise(status, kErrorTerminalAlreadyRouted, kFile, __LINE__);
  });
  if (status.isFatal()) return releaseRoutes(this);
  _channels = std::move(configuration.channels);
  // Channels without their attributes would answer no attribute: a task
  // short of memory for them is not made.
  _channels.adoptAttributes(_taskAttributes, status);
  _timing = std::move(configuration.timing);
  // Writes the new timing into the attributes too; otherwise currentTiming would go on returning
  // their old values.
  storeTiming(_timing);
  _triggers = std::move(configuration.triggers);
  _watchdog = std::move(configuration.watchdog);
  _scanList = std::move(configuration.scanList);
  _routes = std::move(configuration.routes);
  _location = std::move(configuration.location);
  _assistantData = std::move(configuration.assistantData);
}

void tTaskModel::addChannels(const std::vector<tChannel>& channels, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  _channels.add(channels, status);
  // The new channels need attributes of their own under the task's, as the ones from
  // setConfiguration have.
  _channels.adoptAttributes(_taskAttributes, status);
  if (status.isNotFatal()) becomeUnverified();
}

void tTaskModel::removeChannels(const std::vector<tWideString>& names, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  // Names that match no channel change nothing, and the task then keeps its state and its devices.
  if (_channels.remove(names) > 0) becomeUnverified();
}

namespace {

// Tells whether a channel of this kind can use such a physical channel. Digital channels accept a
// whole port or a single line, and the kinds not named fall to the counters.
bool kindFits(tChannelKind kind, nQZMHWCF100::tPhysicalChannelKind physical) {
  switch (kind) {
    case kChannelAnalogInput: return physical == nQZMHWCF100::kPhysicalAnalogInput;
    case kChannelAnalogOutput: return physical == nQZMHWCF100::kPhysicalAnalogOutput;
    case kChannelDigitalInput:
    case kChannelDigitalOutput: return physical == nQZMHWCF100::kPhysicalPort || physical == nQZMHWCF100::kPhysicalLine;
    default: return physical == nQZMHWCF100::kPhysicalCounter;
  }
}

}  // namespace

void tTaskModel::movePhysicalChannel(const tWideString& name, const tWideString& physicalName, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  nQZMHWCF100::tPhysicalChannel physical;
  if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalName, physical, status)) return;
  tChannel* channel = _channels.findForChange(name);
  if (!channel) return tErrorReport().context(name).raise(status, kErrorChannelNotInTask, kFile, __LINE__);
  if (!kindFits(channel->kind, physical.kind))
    return tErrorReport().context(physical.name).property(kAttributePhysicalChannel)
        .raise(status, kErrorPhysicalChannelKind, kFile, __LINE__);
  // Names are compared in folded form. This must come before the test for duplicates, which would
  // otherwise find the channel's own entry and refuse a move to where it already is.
  if (foldName(physical.name) == foldName(channel->physicalChannel)) return;
  if (_channels.usesPhysicalChannel(physical.name))
    return tErrorReport().context(physical.name).raise(status, kErrorDuplicateChannel, kFile, __LINE__);
  // The attribute first: the fields are its copy.
  auto* attribute = channel->attributes ? nQZORB100::orbCast<nQZMEL200::tAttribute<nQZMEL200::tAttributeWString>>(
                                              channel->attributes->getAttribute(kAttributePhysicalChannel))
                                        : nullptr;
  if (attribute) {
    nQZMEL200::tAttributeWString desired, coerced;
    // Both strings are made before either is stored, so running out of memory here leaves the
    // attribute as it was.
    if (!desired.assign(physical.name) || !coerced.assign(physical.name))
      return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    attribute->desiredValue = std::move(desired);
    attribute->coercedValue = std::move(coerced);
    attribute->state = nQZMEL200::kAttributeStateSet;
    attribute->flag = 0;
  }
  guardAllocation(status, kFile, __LINE__, [&] {
    channel->physicalChannel = physical.name;
    channel->device = physical.device->name;
    channel->lines.clear();  // a digital channel's lines are its new physical channel's
  });
  _taskAttributes.setAttributeStateNotVerified(status);
  becomeUnverified();
}

void tTaskModel::configureTiming(tTimingSettings candidate, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  checkTimingValues(candidate, _channels, status);
  // Without channels there are no devices to ask. Verifying repeats this check once there are
  // some.
  if (!_channels.empty()) checkTimingAgainstDevices(candidate, _channels, status);
  if (status.isFatal()) return;
  // The candidate is stored only after all checks passed, so a refused call leaves the old timing
  // in force.
  _timing = std::move(candidate);
  storeTiming(_timing);
  becomeUnverified();
}

void tTaskModel::configureTriggers(const std::function<void(tTriggerSettings&)>& change, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkChangeable(status)) return;
  tTriggerSettings candidate = _triggers;
  // The change works on a copy, so a refused result leaves _triggers alone. It runs with the lock
  // held and must not call back into the model.
  change(candidate);
  checkTriggerValues(candidate, _channels, status);
  if (status.isFatal()) return;
  _triggers = std::move(candidate);
  becomeUnverified();
}

tTriggerSettings tTaskModel::triggers() const {
  std::lock_guard lock(_mutex);
  return _triggers;
}

// --- Transitions ---

bool tTaskModel::raiseTo(tTaskState target, tStatus2& status) {
  // A running task is committed already, so there is nothing to raise.
  if (_run == kRunning) return false;
  bool changed = false;
  // Any raise leaves the aborted state, even when the target has been reached already. The result
  // tells whether something changed, not whether the target was reached.
  if (_run == kAborted) {
    _run = kIdle;
    changed = true;
  }
  // A committed task asked for verified stays committed; this method does not lower it.
  if (_configured >= target) return changed;
  if (_configured < kTaskVerified) {
    if (!verify(status)) return changed;
    _configured = kTaskVerified;
    changed = true;
  }
  if (target >= kTaskReserved && _configured < kTaskReserved) {
    // If the devices cannot be had, the task stays verified. The result is still true when
    // verifying had just changed the state, and the failure is in status.
    if (!reserve(status)) return changed;
    _configured = kTaskReserved;
  }
  // Committing has no work of its own in this model beyond recording the state.
  if (target == kTaskCommitted) _configured = kTaskCommitted;
  return true;
}

bool tTaskModel::verify(tStatus2& status) {
  switch (_kind) {
    case kTaskKindChannels:
    case kTaskKindDummy: {
      if (_channels.empty()) {
        setError(status, kErrorNoChannels, kFile, __LINE__);
        return false;
      }
      checkChannelsExist(_channels, status);
      checkCounterChannels(_channels, status);
      for (const tChannel& channel : _channels.channels()) {
        if (status.isFatal()) break;
        // Each channel is compared with the first, so one channel of another kind is enough to
        // refuse the task.
        if (channel.kind != _channels[0].kind)
          tErrorReport().context(channel.name).raise(status, kErrorMixedChannelTypes, kFile, __LINE__);
      }
      // Values changed through their attributes meet the catalogue's checks
      // first (those the timing calls stored were checked already).
      _taskAttributes.verifyAttributes(status);
      if (status.isNotFatal()) checkTimingAgainstDevices(currentTiming(), _channels, status);
      // The check gets a copy, so verifying cannot alter the stored triggers.
      tTriggerSettings triggers = _triggers;
      checkTriggerValues(triggers, _channels, status);
      checkTriggersAgainstTiming(triggers, currentTiming(), status);
      break;
    }
    case kTaskKindSwitchScan:
      checkScanList(_scanList, status);
      break;
    case kTaskKindWatchdog:
      checkWatchdog(_watchdog, status);
      break;
  }
  return status.isNotFatal();
}

std::vector<tResource> tTaskModel::resources() const {
  // A set, so that channels sharing a resource ask for it once.
  std::set<tResource> wanted;
  switch (_kind) {
    case kTaskKindChannels:
      for (const tChannel& channel : _channels.channels()) {
        const bool counter = channel.kind == kChannelCounterInput || channel.kind == kChannelCounterOutput;
        // Each counter is a resource of its own, while other channels share one per device and
        // kind. Two analog inputs of a device need one resource, but its counters 0 and 1 need
        // two.
        uint32_t subsystem = counter ? kResourceCounter + counterNumber(channel.physicalChannel) : channel.kind;
        wanted.insert(tResource{foldName(channel.device), subsystem, channel.device});
      }
      break;
    case kTaskKindSwitchScan:
      for (const tWideString& device : scanListDevices(_scanList)) wanted.insert(tResource{device, kResourceSwitch, device});
      break;
    case kTaskKindWatchdog:
      wanted.insert(tResource{foldName(_watchdog.device), kResourceWatchdog, _watchdog.device});
      break;
    // A dummy task asks for nothing, and reserve refuses it before this list is used.
    case kTaskKindDummy:
      break;
  }
  return std::vector<tResource>(wanted.begin(), wanted.end());
}

bool tTaskModel::reserve(tStatus2& status) {
  if (_kind == kTaskKindDummy) {
    setError(status, kErrorDummyTaskCannotRun, kFile, __LINE__);
    return false;
  }
  bool acquired = false;
  guardAllocation(status, kFile, __LINE__, [&] { acquired = acquireResources(_owner, resources(), status); });
  // _reserved records whether there is something to give back. It stays false when building the
  // list or acquiring fails.
  _reserved = acquired;
  return acquired;
}

void tTaskModel::release() {
  // Makes a second call harmless, so callers need not know whether the devices are held.
  if (!_reserved) return;
  releaseResources(_owner);
  _reserved = false;
}

void tTaskModel::lowerTo(tTaskState configured) {
  // Reserved and committed tasks hold their devices, lower states do not; this keeps _reserved in
  // step with _configured.
  if (configured < kTaskReserved) release();
  _configured = configured;
}

void tTaskModel::start(tStatus2& status) {
  if (_run == kRunning) {
    setError(status, kErrorTaskAlreadyRunning, kFile, __LINE__);
    return;
  }
  // Remembered so that stop can return to it. A task started while unverified ends up verified,
  // and one committed beforehand stays committed.
  tTaskState before = _configured;
  raiseTo(kTaskCommitted, status);
  if (status.isFatal()) return;
  // Worked out before the run begins, because the start checks need to know whether it is timed.
  const tPacing next = pacing();
  if (_inputStartCheck && !_inputStartCheck->mayStart(runViewLocked(), next.timed, _channels, status)) return;
  if (_startCheck && !_startCheck->mayStart(runViewLocked(), next.timed, _channels, status)) return;
  _beforeStart = before;
  _run = kRunning;
  // Fixed for the length of the run, so the waits and timestamps all work from the same figures.
  _runPacing = next;
  _startedAt = tClock::now();
  // Two clocks are read: tClock for deadlines and order, the system clock for the timestamps given
  // to callers.
  _startedAtWall = std::chrono::system_clock::now();
  // No end yet: the tests against _stoppedAt let each event pass until the run stops.
  _stoppedAt = tClock::time_point::max();
  _haveRun = true;
  _lastTick = 0;
  _watchdogExpiries = 0;
  // Lets a waiter see that its own run has ended even if a new one began before it woke.
  ++_starts;
  if (_kind == kTaskKindWatchdog) armWatchdog();
  if (!armTriggers(_startedAt, _startedAtWall, status)) {
    // The run did not begin: whatever it put out ends, and it has no times.
    _run = kIdle;
    // The failed run gets a length of zero, so its outputs and signals end at the moment they
    // began.
    _stoppedAt = _startedAt;
    stopCounterOutputs(this, _startedAt);
    endRunSignals(_startedAt);
    _haveRun = false;
    lowerTo(std::max(before, kTaskVerified));
  }
  _changed.notify_all();
}

bool tTaskModel::stop(tStatus2& status) {
  if (_run != kRunning) return false;
  tClock::time_point now = tClock::now();
  // Judged while the run still counts as running. A run of 1000 samples at 1000 per second stopped
  // after 0.4 s is early, and so is a finite one still waiting for its trigger, whose doneAt is
  // the latest possible time.
  bool early = _runPacing.timed && _runPacing.finite && now < doneAt();
  _run = kIdle;
  _stoppedAt = now;
  stopCounterOutputs(this, now);
  endRunSignals(now);
  // The task was verified in order to start, so it returns to that state at least, and gives up
  // its devices if it had not held them before.
  lowerTo(std::max(_beforeStart, kTaskVerified));
  _changed.notify_all();
  if (early) status.setCode(kWarningStoppedBeforeDone, kFrameworkComponent, kFile, __LINE__);
  return true;
}

bool tTaskModel::unreserve() {
  bool changed = false;
  // Unreserving a running task ends the run first, without the warning that stop gives for an
  // early end.
  if (_run == kRunning) {
    _stoppedAt = tClock::now();
    stopCounterOutputs(this, _stoppedAt);
    endRunSignals(_stoppedAt);
    _changed.notify_all();
  }
  if (_run != kIdle) {
    _run = kIdle;
    changed = true;
  }
  if (_configured >= kTaskReserved) {
    lowerTo(kTaskVerified);
    changed = true;
  }
  return changed;
}

bool tTaskModel::abortRun() {
  // Counted before the test below, so that a wait on a task which holds nothing is ended as well.
  ++_aborts;
  _changed.notify_all();
  if (_run != kRunning && _configured < kTaskReserved) return false;
  if (_run == kRunning) {
    _stoppedAt = tClock::now();
    stopCounterOutputs(this, _stoppedAt);
    endRunSignals(_stoppedAt);
  }
  lowerTo(std::min(_configured, kTaskVerified));
  // The mark stays until the next raise, settings change or unreserve, and waitUntilDone reports
  // it to calls that come after the abort.
  _run = kAborted;
  return true;
}

void tTaskModel::control(uint32_t action, uint32_t& flushEvents, tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (!checkUsable(status)) return;
  bool changed = false;
  switch (action) {
    case kActionStart:
      start(status);
      // start returns no result, so success is read from status.
      changed = status.isNotFatal();
      break;
    case kActionStop:
      changed = stop(status);
      break;
    case kActionVerify:
      changed = raiseTo(kTaskVerified, status);
      break;
    case kActionCommit:
      changed = raiseTo(kTaskCommitted, status);
      break;
    case kActionReserve:
      changed = raiseTo(kTaskReserved, status);
      break;
    case kActionUnreserve:
      changed = unreserve();
      break;
    case kActionAbort:
      changed = abortRun();
      break;
    case kActionUncommit:
      // Uncommitting keeps the devices: only the state goes back, to reserved.
      if (_run != kRunning && _configured == kTaskCommitted) {
        _configured = kTaskReserved;
        changed = true;
      }
      break;
    default:
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, action)
          .raise(status, kErrorInvalidControlAction, kFile, __LINE__);
      break;
  }
  if (action == kActionStop || action == kActionUnreserve || action == kActionUncommit) {
    // Counted even when the action changed nothing. A wait for a timestamp on a task that never
    // ran would otherwise not notice it.
    ++_windDowns;
    _changed.notify_all();
  }
  // The events the caller asked to flush apply only to a real change of state.
  if (!changed) flushEvents = 0;
}

void tTaskModel::abort(tStatus2& status) {
  std::lock_guard lock(_mutex);
  if (checkUsable(status)) abortRun();
}

void tTaskModel::shutdown() {
  std::lock_guard lock(_mutex);
  if (_destroyed) return;
  // Waiters are woken below and find the task destroyed; waitGoesOn tests that before the abort
  // count, so they report an invalid task.
  ++_aborts;
  if (_run == kRunning) {
    _stoppedAt = tClock::now();
    stopCounterOutputs(this, _stoppedAt);
    endRunSignals(_stoppedAt);
  }
  releaseRoutes(this);
  release();
  _run = kIdle;
  _destroyed = true;
  _changed.notify_all();
}

void tTaskModel::abortIfHolding(const tWideString& foldedDevice) {
  std::lock_guard lock(_mutex);
  if (_destroyed || !_reserved) return;
  // The list is rebuilt from the settings, which cannot have changed since the devices were
  // acquired without also releasing them. The name passed in must already be folded, like the
  // names in the list.
  for (const tResource& resource : resources())
    if (resource.device == foldedDevice) {
      // One match is enough, because an abort gives up all devices of the task.
      abortRun();
      return;
    }
}

// --- Time ---

tTaskModel::tPacing tTaskModel::pacing() const {
  tPacing p;
  // Switch scans and watchdogs have no samples, so they keep the default pacing.
  if (_kind == kTaskKindSwitchScan || _kind == kTaskKindWatchdog) return p;
  const tTimingSettings timing = currentTiming();
  int32_t type = timing.timingType;
  if (!_channels.empty() && _channels[0].kind == kChannelCounterOutput) {
    // Pulses come at their own frequency; a task on demand makes one.
    p.timed = true;
    // On demand, a counter output makes a single pulse and is finite whatever the sample mode
    // says.
    p.finite = type == nQZVYXA100::kTimingOnDemand || timing.sampleMode == nQZVYXA100::kAcquisitionFinite;
    p.samples = type == nQZVYXA100::kTimingOnDemand ? 1 : timing.samplesPerChannel;
    counterOutputPacing(_channels, p.rate, p.delay);
    return p;
  }
  if (type == nQZVYXA100::kTimingOnDemand) return p;
  p.timed = true;
  p.finite = timing.sampleMode == nQZVYXA100::kAcquisitionFinite;
  p.rate = pacingRate(timing, _channels);
  p.samples = timing.samplesPerChannel;
  // Only these types have a sample clock that waitForNextSampleClock can wait for and that sets
  // the time of the first sample.
  p.sampleClock = type == nQZVYXA100::kTimingSampleClock || type == nQZVYXA100::kTimingPipelinedSampleClock ||
                  type == nQZVYXA100::kTimingBurstHandshake;
  return p;
}

tClock::time_point tTaskModel::doneAt() const {
  // The end cannot be known before the trigger comes.
  if (awaitingTrigger()) return tClock::time_point::max();
  // The rate is tested as "not above 0", which also catches NaN and avoids a division by zero.
  if (!_runPacing.timed || !_runPacing.finite || !(_runPacing.rate > 0)) return tClock::time_point::max();
  // With a delay of 0.5 s and 1000 samples at 500 per second the run is done 2.5 s after its
  // start.
  double seconds = _runPacing.delay + double(_runPacing.samples) / _runPacing.rate;
  if (!(seconds <= kLongestDuration)) return tClock::time_point::max();
  return _startedAt + durationOf(seconds);
}

bool tTaskModel::doneNow(tClock::time_point now) const {
  if (_run != kRunning) return true;
  // A run without pacing has no end to wait for and counts as done at once, while a continuous one
  // is not done until it is stopped.
  if (!_runPacing.timed) return true;
  return _runPacing.finite && now >= doneAt();
}

void tTaskModel::waitUntil(tLock& lock, tClock::time_point deadline) {
  // A trigger that comes from outside (an edge) does not wake the task:
  // look again every few milliseconds while the run awaits one.
  if (_run == kRunning && awaitingTrigger())
    deadline = std::min(deadline, tClock::now() + std::chrono::milliseconds(2));
  // The latest time point means no deadline and gets a plain wait. Either wait may also return
  // early, so callers test their condition again in a loop.
  if (deadline == tClock::time_point::max())
    _changed.wait(lock);
  else
    _changed.wait_until(lock, deadline);
}

// --- Waits and queries ---

tTaskModel::tWait tTaskModel::beginWait(double timeoutSeconds) const {
  // The counters are copied under the lock that the wait gives up only while asleep, so no abort,
  // start or stop is missed in between.
  return tWait{deadlineAfter(timeoutSeconds, tClock::now()), _aborts, _starts, _windDowns};
}

bool tTaskModel::waitGoesOn(const tWait& wait, tStatus2& status) const {
  if (!checkUsable(status)) return false;
  if (_aborts == wait.aborts) return true;
  setError(status, kErrorTaskAborted, kFile, __LINE__);
  return false;
}

void tTaskModel::waitUntilDone(double timeoutSeconds, tStatus2& status) {
  if (!validTimeout(timeoutSeconds)) return refuseTimeout(timeoutSeconds, status, __LINE__);
  tLock lock(_mutex);
  if (!checkUsable(status)) return;
  const tWait wait = beginWait(timeoutSeconds);
  // An abort from before this call is already in the count that beginWait copied, so it has to be
  // reported here.
  if (_run == kAborted) return setError(status, kErrorTaskAborted, kFile, __LINE__);
  while (waitGoesOn(wait, status)) {
    settleTriggers();
    if (_run != kRunning || _starts != wait.starts) return;  // stopped: its run has ended
    tClock::time_point now = tClock::now();
    // Tested before the deadline, so a timeout of 0 succeeds on a task that is done.
    if (doneNow(now)) return;
    if (now >= wait.deadline)
      return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, timeoutSeconds)
          .raise(status, kErrorWaitUntilDoneTimedOut, kFile, __LINE__);
    // Nothing signals the end of a finite run, so the sleep lasts no longer than its computed end.
    waitUntil(lock, std::min(wait.deadline, doneAt()));
  }
}

bool tTaskModel::isDone() const {
  std::lock_guard lock(_mutex);
  settleTriggers();
  // A destroyed task counts as done, so that a polling loop ends.
  return _destroyed || doneNow(tClock::now());
}

void tTaskModel::waitForNextSampleClock(double timeoutSeconds, uint32_t& isLate, tStatus2& status) {
  if (status.isFatal()) return;
  if (!validTimeout(timeoutSeconds)) return refuseTimeout(timeoutSeconds, status, __LINE__);
  tLock lock(_mutex);
  if (!checkUsable(status)) return;
  const tWait wait = beginWait(timeoutSeconds);
  bool waited = false;
  while (waitGoesOn(wait, status)) {
    settleTriggers();
    if (_run != kRunning || _starts != wait.starts) return setError(status, kErrorTaskNotRunning, kFile, __LINE__);
    if (!_runPacing.sampleClock || !(_runPacing.rate > 0))
      return setError(status, kErrorNotSampleClockTimed, kFile, __LINE__);
    if (awaitingTrigger()) {
      if (tClock::now() >= wait.deadline)
        return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, timeoutSeconds)
            .raise(status, kErrorSampleClockWaitTimedOut, kFile, __LINE__);
      waitUntil(lock, wait.deadline);
      // A caller who waited for the trigger was in time, so the first clock after it is not
      // reported as late.
      waited = true;
      continue;
    }
    const double period = 1.0 / _runPacing.rate;
    // Clocks are numbered from 1, and number n is due n periods after the start.
    const uint64_t next = _lastTick + 1;
    // A finite run has no clocks after its last sample.
    if (_runPacing.finite && next > _runPacing.samples) return setError(status, kErrorTaskNotRunning, kFile, __LINE__);
    const double nextSeconds = double(next) * period;
    const tClock::time_point tickAt =
        nextSeconds > kLongestDuration ? tClock::time_point::max() : _startedAt + durationOf(nextSeconds);
    const tClock::time_point now = tClock::now();
    if (now >= tickAt) {
      if (waited) {
        isLate = 0;
        _lastTick = next;
      } else {
        // The clock came before the call: the caller is late, and the next
        // wait is for the clock after the latest one.
        isLate = 1;
        double elapsed = std::chrono::duration<double>(now - _startedAt).count();
        // At a rate of 1000 with _lastTick 3, a call 7.5 ms after the start finds clock 4 overdue.
        // The latest is 7, so the next call waits for 8. The maximum keeps rounding from going
        // back behind the clock just found.
        uint64_t latest = std::max<uint64_t>(next, uint64_t(elapsed / period));
        if (_runPacing.finite) latest = std::min<uint64_t>(latest, _runPacing.samples);
        _lastTick = latest;
      }
      return;
    }
    if (now >= wait.deadline)
      return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, timeoutSeconds)
          .raise(status, kErrorSampleClockWaitTimedOut, kFile, __LINE__);
    waitUntil(lock, std::min(wait.deadline, tickAt));
    waited = true;
  }
}

void tTaskModel::waitForTimestamp(int32_t event, double timeoutSeconds, tSSTimeAbsolute& time, tStatus2& status) {
  using namespace nQZVYXA100;
  // Unknown events are refused before the lock is taken and before any wait begins.
  if (event != kTimestampReferenceTrigger && event != kTimestampStartTrigger && event != kTimestampArmStartTrigger &&
      event != kTimestampFirstSample)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, event)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  if (!validTimeout(timeoutSeconds)) return refuseTimeout(timeoutSeconds, status, __LINE__);
  tLock lock(_mutex);
  if (!checkUsable(status)) return;
  if (event == kTimestampArmStartTrigger || (event == kTimestampReferenceTrigger && _triggers.reference.type == nQZVYXA100::kTriggerNone))
    return setError(status, kErrorTimestampNotAvailable, kFile, __LINE__);
  const tWait wait = beginWait(timeoutSeconds);
  while (waitGoesOn(wait, status)) {
    settleTriggers();
    tClock::time_point now = tClock::now();
    tClock::time_point wake = wait.deadline;
    const bool awaited = event == kTimestampReferenceTrigger ? awaitingTrigger() : _awaitingStart;
    // A finished run still answers for events it reached. Without a run the loop sleeps, so a wait
    // may begin before the task is started.
    if (_haveRun && !awaited) {
      const double offset = eventOffsetLocked(event);
      const bool start = event == kTimestampStartTrigger;
      tClock::time_point at = start ? _startTriggerAt : _startedAt + durationOf(offset);
      if (at <= _stoppedAt && now >= at) {
        time = !start ? absoluteTime(_startedAtWall, offset)
                      : _exactStartTime ? _startTriggerTime : absoluteTime(_startTriggerWall, 0.0);
        return;
      }
      // The run ended before the event came.
      if (_run != kRunning) return setError(status, kErrorTimestampNotAvailable, kFile, __LINE__);
      // Nothing signals this moment, so the waiter wakes itself when the event is due.
      wake = std::min(wait.deadline, at);
    } else if (_haveRun && _run != kRunning) {
      // The run ended while its trigger was still awaited, so the event will not come.
      return setError(status, kErrorTimestampNotAvailable, kFile, __LINE__);
    }
    // Ends a wait on a task that has no run when it is stopped, unreserved or uncommitted.
    if (_windDowns != wait.windDowns) return setError(status, kErrorTimestampNotAvailable, kFile, __LINE__);
    if (now >= wait.deadline) return setError(status, kErrorTimestampWaitTimedOut, kFile, __LINE__);
    waitUntil(lock, wake);
  }
}

tTaskState tTaskModel::state() const {
  std::lock_guard lock(_mutex);
  settleTriggers();
  if (_run == kRunning) {
    // Done is computed and not stored: _run stays running, and the devices stay held, until the
    // task is stopped.
    bool finished = _runPacing.timed && _runPacing.finite && tClock::now() >= doneAt();
    return finished ? kTaskDone : kTaskRunning;
  }
  if (_run == kAborted) return kTaskAborted;
  return _configured;
}

bool tTaskModel::isDestroyed() const {
  std::lock_guard lock(_mutex);
  return _destroyed;
}

iWaitForNextSampleClockExpert* tTaskModel::expert() const {
  std::lock_guard lock(_mutex);
  // Null until makeExpert has succeeded. The model keeps ownership, so the caller must not delete
  // it.
  return _expert.get();
}

void tTaskModel::makeExpert(tStatus2& status) {
  std::lock_guard lock(_mutex);
  // An expert that exists is kept, so pointers handed out earlier stay valid.
  if (!checkUsable(status) || _expert) return;
  guardAllocation(status, kFile, __LINE__, [&] { _expert = std::make_unique<tNextSampleClockExpert>(*this); });
}

}  // namespace nQZMSAI100
