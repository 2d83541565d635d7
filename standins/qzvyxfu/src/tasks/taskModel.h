// The framework's state of one task and the simulation that runs it.
//
// States and actions. A task is unverified, verified, reserved or committed
// while it does not run (its configured state), running or done while it
// runs, and aborted after an abort until the next action. Every change of
// channels, timing or triggers makes it unverified (and releases what it
// reserved); a running task refuses such changes (kErrorTaskIsRunning).
//
//   action      from unverified/verified/aborted     reserved        committed       running / done
//   Start       verify, reserve, commit, run         commit, run     run             kErrorTaskAlreadyRunning
//   Stop        nothing                              nothing         nothing         back to the state before Start (early: a warning)
//   Verify      verify                               nothing         nothing         nothing
//   Reserve     verify, reserve                      nothing         nothing         nothing
//   Commit      verify, reserve, commit              commit          nothing         nothing
//   Unreserve   nothing (aborted: verified)          release         release         stop, release
//   Uncommit    nothing                              nothing         reserved        nothing
//   Abort       nothing (wakes waits)                aborted         aborted         aborted
//
// "Nothing" clears the caller's flush flag. The early Stop of a finite task,
// before it had all its samples, gives kWarningStoppedBeforeDone. A task
// aborted or stopped wakes every wait on it at once; Stop, Unreserve and
// Uncommit (after which the library flushes events under the task lock)
// also end a timestamp wait that began before them, run or no run
// (kErrorTimestampNotAvailable). Verify checks that the task has channels of one
// kind on configured devices and that its timing and triggers suit them;
// reserve takes the subsystems its channels use on each device (another
// task holding one: kErrorResourceReserved).
//
// Time: a task started with finite timing of N samples at a rate r is done
// N / r seconds after its start on the monotonic clock (a task of counter
// outputs: N pulses at its pulse frequency after its initial delay, one
// pulse when it is timed on demand); continuous and
// hardware-timed single-point tasks run until they are stopped; a task timed
// on demand is done as soon as it runs. Handshaking runs at the device's
// rate, implicit and change-detection timing at a simulated 1 kHz.
//
// Every member locks the task's own mutex; waits release it while they
// block, so that control, abort and destroy get through.
#pragma once

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyx/taskSettings.h>
#include <qzvyx/tTask.h>

#include "status/frameworkStatus.h"
#include "timing/terminalSignals.h"

namespace nQZMSAI100 {

using tClock = std::chrono::steady_clock;

tTaskModel* newTaskModel(tTaskKind kind);  // throws std::bad_alloc
void deleteTaskModel(tTaskModel* model);

// A device's subsystem as a resource a task reserves. Subsystems 0 to 5 are
// those of the hardware configuration; switches and watchdogs have their own.
inline constexpr uint32_t kResourceSwitch = 6;
inline constexpr uint32_t kResourceWatchdog = 7;
// A counter is one resource, whether it counts or generates: counter n is
// kResourceCounter + n.
inline constexpr uint32_t kResourceCounter = 16;
struct tResource {
  tWideString device;  // folded
  uint32_t subsystem;
  tWideString deviceName;  // as configured, for reports
  friend bool operator<(const tResource& a, const tResource& b) {
    return a.device != b.device ? a.device < b.device : a.subsystem < b.subsystem;
  }
};

// What a new task takes over from a configuration or another task.
struct tTaskConfiguration {
  tChannelList channels;
  tTimingSettings timing;
  tTriggerSettings triggers;
  tWatchdogSettings watchdog;
  std::vector<tWideString> scanList;  // switch connections, one per entry
  std::vector<tSignalRoute> routes;   // signals routed to terminals
  tWideString location;       // the store location the task was created with (its saves go there)
  tWideString assistantData;  // an assistant task's configuration text; empty: none
  // The kind of task the configuration is of: a task's own, or the one a
  // stored task was saved as (a creator of a fixed kind keeps its own).
  tTaskKind kind = kTaskKindChannels;
};

// The attributes of a task itself: as any owner's, with the watchdog's
// expiry retrieved from the task at each read.
class tTaskAttributeOwner final : public tAttributeOwner {
 public:
  explicit tTaskAttributeOwner(const tTaskModel& model) noexcept
      : tAttributeOwner(tAttributeOwnerKind::kTask), _model(model) {}
  void retrieveAttribute(tAttributeBase& attribute, tStatus2& status) override;

 private:
  const tTaskModel& _model;
};

class tTaskModel {
 public:
  explicit tTaskModel(tTaskKind kind);
  ~tTaskModel();
  tTaskModel(const tTaskModel&) = delete;
  tTaskModel& operator=(const tTaskModel&) = delete;

  void setOwner(const tTask* owner) { _owner = owner; }
  tTaskKind kind() const { return _kind; }

  // --- Settings ---
  tTaskConfiguration configuration() const;
  // The store location the task was created with.
  const tWideString& location() const { return _location; }
  // Takes a configuration whole (a task that is not live yet); its signal
  // routes are claimed as exportSignal claims them (kErrorTerminalAlreadyRouted
  // for a terminal another task routes to, nothing taken then).
  void setConfiguration(tTaskConfiguration configuration, tStatus2& status);
  void addChannels(const std::vector<tChannel>& channels, tStatus2& status);
  // Takes the named channels out (names not in the task are ignored) and
  // those calculated from them; a running task refuses (kErrorTaskIsRunning).
  void removeChannels(const std::vector<tWideString>& names, tStatus2& status);
  // Moves the channel to another physical channel of its kind (its
  // attribute 0x18F5 and its fields); the task is then unverified, so that
  // it verifies and reads the new one. kErrorChannelNotInTask,
  // kErrorPhysicalChannelNotFound, kErrorPhysicalChannelKind, and
  // kErrorDuplicateChannel for one another channel of the task uses.
  void movePhysicalChannel(const tWideString& channel, const tWideString& physical, tStatus2& status);
  // Checks `candidate` (its values, then against the channels' devices) and
  // makes it the task's timing; the task becomes unverified.
  void configureTiming(tTimingSettings candidate, tStatus2& status);
  // Changes the triggers through `change`, checks them and keeps them; the
  // task becomes unverified.
  void configureTriggers(const std::function<void(tTriggerSettings&)>& change, tStatus2& status);
  tTriggerSettings triggers() const;
  // Routes a signal to a terminal from the next start on (taskTriggers.cpp);
  // `context` a device of the task (empty: any).
  void exportSignal(int32_t signal, const tWideString& context, const tWideString& terminal, tStatus2& status);
  // Fires the running task's start or reference trigger now.
  void sendSoftwareTrigger(int32_t trigger, const tWideString& context, tStatus2& status);
  // The signal index of the current run's first delivered sample.
  uint64_t firstDeliveredSample() const;

  // --- Control ---
  void control(uint32_t action, uint32_t& flushEvents, tStatus2& status);
  void abort(tStatus2& status);
  // The end of the task's life: aborted, released, every wait woken with
  // kErrorInvalidTask, and every later call refused.
  void shutdown();
  // Aborts the task when it holds a subsystem of the device (folded name).
  void abortIfHolding(const tWideString& foldedDevice);

  // --- Waits and queries ---
  void waitUntilDone(double timeoutSeconds, tStatus2& status);
  bool isDone() const;
  void waitForTimestamp(int32_t event, double timeoutSeconds, tSSTimeAbsolute& time, tStatus2& status);
  // The time of a timestamp event (kTimestamp...) of the current or last
  // run once it has come, without waiting; false (and `time` as it was)
  // before, when the run has no such event, or before any run.
  bool eventTime(int32_t event, tSSTimeAbsolute& time) const;
  void waitForNextSampleClock(double timeoutSeconds, uint32_t& isLate, tStatus2& status);
  nQZMAS100::tTaskState state() const;
  // The nQZMAS100::tRuntimeState of its run (taskStates.cpp).
  nQZMAS100::tRuntimeState runtimeState() const;
  bool isDestroyed() const;

  // The attribute the task was last asked for (0: none since the last clear).
  uint32_t lastQueriedAttribute() const { return _lastQueriedAttribute.load(); }
  void setLastQueriedAttribute(uint32_t attribute) { _lastQueriedAttribute.store(attribute); }

  iWaitForNextSampleClockExpert* expert() const;
  void makeExpert(tStatus2& status);

  // --- Timing attributes ---
  // The task's attribute owner and its two timing objects. The catalogued
  // timing values (sample timing type, sample mode, samples per channel,
  // rate) live in their attributes, the clock master's being the ones the
  // task runs with; the timing exports write both masters.
  tAttributeOwner& taskAttributes() { return _taskAttributes; }
  tAttributeOwner& clockMaster() { return _clockMaster; }
  tAttributeOwner& triggerMaster() { return _triggerMaster; }
  // The timing objects of further devices, each following the clock master
  // or the trigger master and listed after it.
  const std::vector<std::unique_ptr<tAttributeOwner>>& clockFollowers() const { return _clockFollowers; }
  const std::vector<std::unique_ptr<tAttributeOwner>>& triggerFollowers() const { return _triggerFollowers; }
  // A new timing object with the catalogue's timing attributes at their
  // defaults; null (kErrorOutOfMemory) when it cannot be made. The sample-clock rate
  // of every timing object refuses at its set what the timing calls refuse
  // (checkSampleClockRate against the task's channels).
  tAttributeOwner* addTimingObject(bool followsTriggerMaster, tStatus2& status);
  // Before the caller hands out the attributes: a running task refuses
  // changes to them, and a destroyed one gives kErrorInvalidTask.
  bool prepareAttributeUse(tStatus2& status);
  // After an attribute changed: the task becomes unverified (when it does
  // not run).
  void attributesChanged(tStatus2& status);
  // --- Device attributes (deviceAttributes.cpp, taskAttributes.cpp) ---
  // The devices of the task's channels, in channel order, each once.
  std::vector<tWideString> channelDevices() const;
  // Whether the task has channels that read (input) or write (output).
  bool hasChannelsOfDirection(bool output) const;
  // The attribute owner of a device of the task, made on first use with the
  // catalogue's attributes of its kind; null (kErrorOutOfMemory) when it
  // cannot be made. Used under the task's lock.
  tAttributeOwner* deviceAttributes(const tWideString& device, tStatus2& status);
  // --- Reading (readerRun.cpp) ---
  // The task's current run (or its last one) as a read sees it.
  struct tRunView {
    uint64_t run = 0;       // counts the task's runs; 0 before the first
    uint64_t aborts = 0;    // counts aborts and the destroy
    bool running = false;   // started and not stopped or aborted (a finite run stays so when done)
    bool destroyed = false;
    bool timed = false;     // paced by a clock; false: samples on demand
    bool finite = false;
    double rate = 0.0;      // samples per second of a timed run
    uint64_t samples = 0;   // per channel, of a finite run
    tClock::time_point startedAt{};
    tClock::time_point stoppedAt = tClock::time_point::max();
    std::chrono::system_clock::time_point startedAtWall{};
    // Triggers: a run armed on a trigger that has not come has no samples;
    // one with a reference trigger has none before `availableAt`. Sample k
    // of the run is sample signalOffset + k of its channels' signals.
    bool awaitingTrigger = false;
    tClock::time_point availableAt{};
    uint64_t signalOffset = 0;
    // The signals of the run (events): whether its start trigger is still
    // awaited and when it came, when its reference trigger came (max: it has
    // none, or not yet), the delay before a counter output's first pulse,
    // whether the task generates pulses, and how often its watchdog expired.
    bool awaitingStart = false;
    tClock::time_point startTriggerAt{};
    tClock::time_point referenceTriggerAt = tClock::time_point::max();
    double delay = 0.0;
    bool counterOutput = false;
    uint64_t watchdogExpiries = 0;
  };
  tRunView runView() const;
  // The pacing (timed, finite, rate, samples) a run started now would have,
  // as the view of a run that has not begun; throws std::bad_alloc.
  tRunView plannedRun() const;
  // Blocks until the run `run` has acquired `samples` samples per channel,
  // the run has ended, a new one has begun, the task has been aborted (its
  // count has moved past `aborts`) or destroyed, or `deadline` has passed;
  // gives the run as it is then.
  tRunView waitForSamples(uint64_t run, uint64_t aborts, uint64_t samples, tClock::time_point deadline);
  // Whether the task has channels that a reader reads.
  bool hasInputChannels() const;

  // --- Writing (writerRun.cpp) ---
  // What the task's outputs say to a start, asked under the model's lock
  // (so it calls nothing of the model) after the task is committed and
  // before the run begins, with the last run as it stands, whether the new
  // one is timed by a clock, and the channels: false, with the code, when it
  // cannot begin.
  class iStartCheck {
   public:
    virtual bool mayStart(const tRunView& last, bool timed, const tChannelList& channels, tStatus2& status) = 0;

   protected:
    ~iStartCheck() = default;
  };
  // The writer's check (null: none).
  void setStartCheck(iStartCheck* check);
  // The reader's check of its input buffer (null: none).
  void setInputStartCheck(iStartCheck* check);
  // Blocks until the task starts a run after `seen`'s, its run stops, it is
  // aborted or destroyed, or `deadline` passes; gives the run as it is then.
  tRunView waitForRunChange(const tRunView& seen, tClock::time_point deadline);

  // --- Watchdog timers (watchdog.cpp) ---
  // Resets the running watchdog's timer (nothing when `skipReset`) or clears
  // its expiration (runningTaskApi.h).
  void watchdogControl(uint32_t action, bool skipReset, tStatus2& status);
  // Appends expiration states of outputs, checked by the caller.
  void addWatchdogExpirations(const std::vector<tWatchdogExpiration>& expirations, tStatus2& status);
  bool watchdogExpired() const { return _watchdogExpired.load(); }
  // The timer's end, from the timers' thread: true when the arming
  // `generation` still stands on a running task, which has then expired;
  // `settings` are what its outputs do.
  // `routed` the terminals its expiration signal is routed to.
  bool expireWatchdog(uint64_t generation, tWatchdogSettings& settings, std::vector<tWideString>& routed);

  // --- Channel creation ---
  // The names of the channels the last creation made, and their text; used
  // only under the task's lock (channels.cpp).
  tChannelListCache channelListCache;
  // The channels, for the attribute functions that run under the task's
  // lock (attributeTransactions.cpp).
  const tChannelList& channelsUnderTaskLock() const { return _channels; }
  // The typed accessors' active-channel string and the channel names it
  // selected last; used only under the task's lock (attributeTransactions.cpp).
  tWideString activeChannelString;
  tVector<tWideString> channelSelection;

 private:
  enum tRun { kIdle, kRunning, kAborted };
  struct tPacing {
    bool timed = false;   // paced by a clock (not on demand)
    bool finite = false;  // ends after its samples
    double rate = 0.0;
    bool sampleClock = false;  // sample clock, pipelined or burst
    uint64_t samples = 0;
    double delay = 0.0;  // seconds before the first sample (a counter output's initial delay)
  };

  using tLock = std::unique_lock<std::mutex>;
  // What a wait began with: it ends at its deadline, at an abort or destroy
  // after its start, and (for waits on a run) when that run ends.
  struct tWait {
    tClock::time_point deadline;
    uint64_t aborts;
    uint64_t starts;
    uint64_t windDowns;
  };
  tRunView runViewLocked() const;
  // When the event comes, in seconds after the run's start.
  double eventOffsetLocked(int32_t event) const;
  tWait beginWait(double timeoutSeconds) const;
  bool waitGoesOn(const tWait& wait, tStatus2& status) const;
  bool checkUsable(tStatus2& status) const;  // under the lock
  bool checkChangeable(tStatus2& status) const;
  void becomeUnverified();
  bool raiseTo(nQZMAS100::tTaskState target, tStatus2& status);
  bool verify(tStatus2& status);
  bool reserve(tStatus2& status);
  void release();
  void lowerTo(nQZMAS100::tTaskState configured);
  void start(tStatus2& status);
  bool stop(tStatus2& status);
  bool unreserve();
  bool abortRun();
  tPacing pacing() const;
  tClock::time_point doneAt() const;
  bool doneNow(tClock::time_point now) const;
  std::vector<tResource> resources() const;
  void waitUntil(tLock& lock, tClock::time_point deadline);
  // The timing with its catalogued values taken from the clock master.
  tTimingSettings currentTiming() const;
  // Writes the catalogued values into both masters, as set and verified.
  void storeTiming(const tTimingSettings& timing);
  // --- The triggers of a run (taskTriggers.cpp) ---
  // At the start (under the lock, the run's pacing set): the run's first
  // sample placed by its start trigger, or the run armed until it comes.
  // False, with the error, when the trigger could not be armed.
  bool armTriggers(tClock::time_point now, std::chrono::system_clock::time_point wall, tStatus2& status);
  // Takes in a trigger that has come since (an edge); each reader of the
  // run's state calls it first.
  void settleTriggers();
  void settleTriggers() const { const_cast<tTaskModel*>(this)->settleTriggers(); }
  // The start trigger came at `at`: the run's samples count from there.
  void startAt(tClock::time_point at);
  // The start is known: the task's signals go out (unless a fired watch put
  // them out), counter outputs begin and a computable reference trigger is placed.
  void startKnown(bool emitSignals);
  // The reference trigger at the run's sample k (of those counted now).
  void referenceAtSample(uint64_t k);
  void referenceAt(tClock::time_point at);
  // The run ends at `at`: the watch cancelled, the clocks stopped.
  void endRunSignals(tClock::time_point at);
  tTaskSignals ownSignals() const;
  bool awaitingTrigger() const { return _awaitingStart || _awaitingReference; }
  // Gives the timing object's rate attribute the task's rate check.
  void checkRateOnSet(tAttributeOwner& timingObject);
  friend class tRateCheck;

  // Under the lock: the timer of a running watchdog, from now.
  void armWatchdog();

  std::atomic<uint32_t> _lastQueriedAttribute{0};
  std::atomic<bool> _watchdogExpired{false};
  uint64_t _watchdogGeneration = 0;
  uint64_t _watchdogExpiries = 0;         // expirations in the current run (events)  // counts armings, so that a stale timer's end does nothing
  const tTaskKind _kind;
  const tTask* _owner = nullptr;
  mutable std::mutex _mutex;
  std::condition_variable _changed;

  // Declared before the channels and timing so that they outlive nothing
  // that refers to them; the masters leave their parent first.
  tTaskAttributeOwner _taskAttributes{*this};
  tAttributeOwner _clockMaster{tAttributeOwnerKind::kTiming, &_taskAttributes};
  tAttributeOwner _triggerMaster{tAttributeOwnerKind::kTiming, &_taskAttributes};
  std::vector<std::unique_ptr<tAttributeOwner>> _clockFollowers;
  std::vector<std::unique_ptr<tAttributeOwner>> _triggerFollowers;
  struct tDeviceOwner {
    tWideString device;  // folded
    std::unique_ptr<tAttributeOwner> owner;
  };
  std::vector<tDeviceOwner> _deviceOwners;

  tChannelList _channels;
  tTimingSettings _timing;  // the values not catalogued yet; see currentTiming
  tTriggerSettings _triggers;
  tWatchdogSettings _watchdog;
  std::vector<tWideString> _scanList;
  std::vector<tSignalRoute> _routes;
  // The triggers of the current run.
  bool _awaitingStart = false;
  bool _awaitingReference = false;
  tEdgeWatchPtr _startWatch;
  tClock::time_point _armedAt{};
  std::chrono::system_clock::time_point _armedAtWall{};
  uint64_t _signalOffset = 0;
  tClock::time_point _availableAt{};
  tClock::time_point _startTriggerAt{};  // when the start trigger came
  std::chrono::system_clock::time_point _startTriggerWall{};
  bool _exactStartTime = false;  // a time trigger: its time as given
  tSSTimeAbsolute _startTriggerTime;
  tWideString _location;
  tWideString _assistantData;

  nQZMAS100::tTaskState _configured = nQZMAS100::kTaskUnverified;
  nQZMAS100::tTaskState _beforeStart = nQZMAS100::kTaskUnverified;
  tRun _run = kIdle;
  bool _reserved = false;
  bool _destroyed = false;
  bool _haveRun = false;  // the last run's times stand until the configuration changes
  uint64_t _starts = 0;   // counts runs, so that a wait knows its run ended
  uint64_t _aborts = 0;   // counts aborts, so that a wait knows one came
  uint64_t _windDowns = 0;  // counts Stop, Unreserve and Uncommit actions, for the timestamp waits
  tPacing _runPacing;     // of the current (or last) run
  tClock::time_point _startedAt{};
  tClock::time_point _stoppedAt = tClock::time_point::max();
  std::chrono::system_clock::time_point _startedAtWall{};
  uint64_t _lastTick = 0;  // the sample clock the last next-clock wait returned on
  std::unique_ptr<iWaitForNextSampleClockExpert> _expert;
  iStartCheck* _startCheck = nullptr;
  iStartCheck* _inputStartCheck = nullptr;
};

// --- The simulation's shared services (timing.cpp, devices.cpp) ---

// A terminal given as "/device/terminal", or as "terminal" of the channels'
// first device (of any configured device when there are no channels).
bool resolveTerminal(tWideText name, const tChannelList& channels, tWideString& canonical, tStatus2& status);
// Digital lines, canonical, a port standing for its lines (kErrorNotDigitalLine
// for a name of another kind).
void resolveDigitalLines(std::vector<tWideString>& lines, tStatus2& status);
// The values of a timing, with its terminals made canonical.
void checkTimingValues(tTimingSettings& timing, const tChannelList& channels, tStatus2& status);
// The timing against every device subsystem the channels use.
void checkTimingAgainstDevices(const tTimingSettings& timing, const tChannelList& channels, tStatus2& status);
// A sample-clock rate as the timing calls check it: finite and above 0,
// then within the range of every device subsystem the channels use.
void checkSampleClockRate(double rate, const tChannelList& channels, tStatus2& status);
// The rate at which a timing paces samples on these channels (0 for on demand).
double pacingRate(const tTimingSettings& timing, const tChannelList& channels);
// The triggers' values against the channels and their devices, their
// sources made canonical (triggers.cpp).
void checkTriggerValues(tTriggerSettings& triggers, const tChannelList& channels, tStatus2& status);
// Whether a task routes the signal (nQZVYXA100::tSignalID) to terminals:
// its sample clock, start and reference triggers, change-detection and
// watchdog-expiration events.
bool isRoutableSignal(int32_t signal);
// At verify: a reference trigger needs finite timing of more samples than
// its pretrigger samples.
void checkTriggersAgainstTiming(const tTriggerSettings& triggers, const tTimingSettings& timing, tStatus2& status);

// Takes every resource for the owner, or none (kErrorResourceReserved naming the device).
bool acquireResources(const tTask* owner, const std::vector<tResource>& resources, tStatus2& status);
void releaseResources(const tTask* owner);

// The physical channel of that name; false, with the code naming it, when
// it does not exist.
bool lookUpPhysicalChannel(std::u16string_view name, nQZMHWCF100::tPhysicalChannel& channel, tStatus2& status);
// The channels of a channel list of physical channel names.
void channelsFromList(const tWideString& list, std::vector<tChannel>& channels, tStatus2& status);
// The configured devices' checks at verify: the channels still exist.
void checkChannelsExist(const tChannelList& channels, tStatus2& status);
// Switch scan lists and watchdog settings.
void checkScanList(const std::vector<tWideString>& entries, tStatus2& status);
// The devices a scan list names, folded.
std::vector<tWideString> scanListDevices(const std::vector<tWideString>& entries);
// The entries of a scan or connection list: separated by ';' or '&' (and,
// with `commas`, ','), trimmed, empty ones dropped.
std::vector<tWideString> connectionListEntries(std::u16string_view list, bool commas);
void checkWatchdog(const tWatchdogSettings& watchdog, tStatus2& status);

}  // namespace nQZMSAI100
