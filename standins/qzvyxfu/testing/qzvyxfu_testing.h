// Test control of the simulated driver framework.
#pragma once

#include <qzvyx/qzvyx.h>

namespace qzvyxTesting {

// Makes tConstCache::verifyCacheCreation report `code` (0: succeed again).
QZVYXFU_API void failVerifyCacheCreation(int32_t code);
// Makes hideLeaks report `code` (0: succeed again).
QZVYXFU_API void failHideLeaks(int32_t code);
// Calls made so far.
QZVYXFU_API int verifyCacheCreationCalls();
QZVYXFU_API int hideLeaksCalls();
// Whether leak reporting was switched off.
QZVYXFU_API bool leaksHidden();

// Makes every string pack's getString report `code` (0: answer again).
QZVYXFU_API void failStringPackLookups(int32_t code);
// String packs alive now (made and not yet destroyed).
QZVYXFU_API int liveStringPackCount();

// Makes the next MAPIAbort that succeeds report the warning `code` (0: none).
QZVYXFU_API void warnOnNextAbort(int32_t code);

}  // namespace qzvyxTesting

// --- Tasks and their locks ---

#include <string>

#include <qzvyx/taskSync.h>
#include <qzvyx/tTask.h>

namespace qzvyxTesting {

// Makes a live task with this name; null when it cannot be stored.
QZVYXFU_API nQZMSAI100::tTask* createTask(const std::u16string& name);
// Destroys a live task; false (and nothing done) for one that is not live.
QZVYXFU_API bool destroyTask(nQZMSAI100::tTask* task);
// While on, a new task is placed in the task block the framework freed
// last, as a heap that hands a freed block straight back would; off again
// when false. The framework frees only the blocks of tasks that never became
// live: it keeps each destroyed task's block for the rest of the process as
// the task's retired record, so that no later task takes the address a
// stale pointer still names.
QZVYXFU_API void reuseFreedTaskBlocks(bool reuse);

// What a task's lock object holds right now, without taking a reference.
struct tTaskLockState {
  int32_t lockCount = 0;  // holders plus waiters
  int32_t useCount = 0;   // references, the manager's own included
  uint64_t waits = 0;     // calls of the event's wait
  uint64_t signals = 0;   // calls of the event's signal
};
// False for a task that is not live.
QZVYXFU_API bool taskLockState(const nQZMSAI100::tTask* task, tTaskLockState& state);

// Makes the n-th lock lookup from now (getTaskMutex; 1 = the next one, for
// any task) give no lock object and no error, as a framework that misbehaves
// would; 0 turns it off.
QZVYXFU_API void giveNoTaskLock(long n);

}  // namespace qzvyxTesting

// --- Attributes ---

#include <functional>
#include <memory>
#include <optional>

#include <qzvyx/attributes/attributeCatalogue.h>
#include <qzvyx/attributes/tAttributeOwner.h>

namespace qzvyxTesting {

using nQZMDBG100::tStatus2;
using nQZMEL200::iAttribute;
using nQZMEL200::tAttributeBase;
using nQZMEL200::tAttributeID;

// Attribute values checked against their catalogue entries so far (by
// verifies and by commits), in the whole process.
QZVYXFU_API uint64_t attributeValueChecks();

inline void raiseScripted(tStatus2& status, int32_t code) { status.setCode(code, "qzvyxTesting", "scripted", 1); }

// An owner whose answers a test sets, with the count of every question. Its
// commits and retrievals are those of the attributes made with the
// framework's owner strategies (makeTestAttribute below).
class tScriptedOwner : public nQZMEL200::iAttributeOwner {
 public:
  uint32_t refuses = 0;                                     // what refusesChanges answers
  uint32_t commitResult = 1;                                // what a commit that succeeds returns
  int32_t commitCode = 0;                                   // raised by every commit (0: none)
  std::function<void(tAttributeBase&)> onCommit;            // runs first: a commit that changes the attribute
  int32_t retrieveCode = 0;                                 // raised by every retrieval
  std::function<void(tAttributeBase&)> onRetrieve;          // a retrieval that fetches a value
  int32_t verifyCode = 0;                                   // raised by verifyAttributes

  mutable int refusalChecks = 0;
  int commits = 0;
  int retrievals = 0;
  int verifications = 0;
  int notVerifiedMarks = 0;

  uint32_t refusesChanges(tStatus2&) const override {
    ++refusalChecks;
    return refuses;
  }
  uint32_t commitAttribute(tAttributeBase& attribute, tStatus2& status) override {
    ++commits;
    if (onCommit) onCommit(attribute);
    if (commitCode) {
      raiseScripted(status, commitCode);
      return 0;
    }
    return commitResult;
  }
  void retrieveAttribute(tAttributeBase& attribute, tStatus2& status) override {
    ++retrievals;
    if (onRetrieve) onRetrieve(attribute);
    if (retrieveCode) raiseScripted(status, retrieveCode);
  }
  void verifyAttributes(tStatus2& status) override {
    ++verifications;
    if (verifyCode) raiseScripted(status, verifyCode);
  }
  void setAttributeStateNotVerified(tStatus2&) override { ++notVerifiedMarks; }
};

// A coercer that passes the candidate on, rewrites it, or refuses it.
template <class T>
class tScriptedCoercer : public nQZMEL200::iCoercer<T> {
 public:
  std::optional<T> rewriteTo;
  int32_t failCode = 0;
  int calls = 0;
  tAttributeID lastIdentifier = 0;
  void* lastContext = nullptr;

  void coerce(T& candidate, tAttributeID identifier, void* context, tStatus2& status) override {
    ++calls;
    lastIdentifier = identifier;
    lastContext = context;
    if (failCode) raiseScripted(status, failCode);
    else if (rewriteTo) candidate = *rewriteTo;
  }
};

// An observer that records what it was told and may refuse the change.
class tScriptedObserver : public nQZMEL200::iAttributeObserver {
 public:
  int32_t failCode = 0;
  int calls = 0;
  std::function<void(const iAttribute& previous, iAttribute& attribute)> onChange;

  void attributeChanged(const iAttribute& previous, iAttribute& attribute, tStatus2& status) override {
    ++calls;
    if (onChange) onChange(previous, attribute);
    if (failCode) raiseScripted(status, failCode);
  }
};

// How makeTestAttribute builds an attribute.
struct tTestAttributeScript {
  tAttributeID identifier = 0xF0F0;
  nQZMEL200::iAttributeOwner* owner = nullptr;
  bool commitsAtOnce = false;
  bool retrievedOnRead = false;
};

// An attribute of class A (a tAttribute or tAttributeObservable of the
// framework) made by the framework's factory from a test entry of A's kind,
// at `defaultValue` in state 0. Null when the factory failed.
template <class A>
std::unique_ptr<A> makeTestAttribute(const tTestAttributeScript& script,
                                     const typename A::value_type& defaultValue = {}) {
  nQZMSAI100::tAttributeCatalogueEntry entry{};
  entry.identifier = script.identifier;
  entry.name = "test";
  entry.owner = nQZMSAI100::tAttributeOwnerKind::kTask;
  entry.type = nQZMSAI100::kAttributeValueTypeOf<A>;
  entry.observable = nQZMSAI100::kIsObservableAttribute<A>;
  entry.commitsAtOnce = script.commitsAtOnce;
  entry.retrievedOnRead = script.retrievedOnRead;
  entry.defaultText = u"";
  tStatus2 status;
  std::unique_ptr<iAttribute> made(nQZMSAI100::createAttribute(entry, script.owner, status));
  auto* typed = nQZORB100::orbCast<A>(made.get());
  if (!typed) return nullptr;
  made.release();
  typed->defaultValue = defaultValue;
  typed->desiredValue = defaultValue;
  typed->coercedValue = defaultValue;
  return std::unique_ptr<A>(typed);
}

}  // namespace qzvyxTesting

// --- The task model ---

#include <string_view>
#include <vector>

#include <qzvyx/iTaskRegistrar.h>
#include <qzvyx/taskSettings.h>

namespace qzvyxTesting {

// Live tasks now.
QZVYXFU_API size_t liveTaskCount();

// What a live task holds; false for a task that is not live.
struct tTaskSnapshot {
  nQZMSAI100::tTaskKind kind = nQZMSAI100::kTaskKindChannels;
  std::vector<nQZMSAI100::tChannel> channels;
  nQZMSAI100::tTimingSettings timing;
  nQZMSAI100::tTriggerSettings triggers;
  nQZMSAI100::tWatchdogSettings watchdog;
  std::vector<std::u16string> scanList;
  std::vector<nQZMSAI100::tSignalRoute> routes;
};
QZVYXFU_API bool snapshotOf(const nQZMSAI100::tTask* task, tTaskSnapshot& snapshot);
// Gives a live task one more timing object (of a further device), listed
// after its clock master or, when followsTriggerMaster, its trigger master;
// its timing attributes start at their defaults. Null for a task that is
// not live.
QZVYXFU_API nQZMSAI100::tAttributeOwner* addTimingObject(nQZMSAI100::tTask* task, bool followsTriggerMaster);
// Records `attribute` as the task's last queried attribute, as an attribute
// read of the task does; false for a task that is not live.
QZVYXFU_API bool recordQueriedAttribute(const nQZMSAI100::tTask* task, uint32_t attribute);

// The call log: every framework entry point of the task model, in call
// order, with its arguments decoded as UTF-8 text (tasks by name,
// "<invalid>" or "<null>"; registrars "given" or "none"; lists in brackets).
// It keeps the 4096 most recent calls.
struct tCallArgument {
  std::string name;
  std::string value;
};
struct tCall {
  std::string entryPoint;
  std::vector<tCallArgument> arguments;

  // The value of the argument of that name; "" when there is none.
  std::string operator[](std::string_view name) const {
    for (const tCallArgument& argument : arguments)
      if (argument.name == name) return argument.value;
    return {};
  }
  // The argument names in order, comma-separated.
  std::string names() const {
    std::string joined;
    for (const tCallArgument& argument : arguments) joined += (joined.empty() ? "" : ",") + argument.name;
    return joined;
  }
};
// What get2304 answers for a channel of a task, and get2307 and get2308 for
// a session-qualified physical channel name (0x2304, 0x2307, 0x2308 with the
// name, compared ignoring case); clearSingleValues forgets them all.
QZVYXFU_API void setSingleValue(uint32_t identifier, const std::u16string& name, uint32_t value);
QZVYXFU_API void clearSingleValues();
QZVYXFU_API std::vector<tCall> callLog();
QZVYXFU_API void clearCallLog();
// The calls of one entry point.
inline std::vector<tCall> callsTo(std::string_view entryPoint) {
  std::vector<tCall> calls;
  for (tCall& call : callLog())
    if (call.entryPoint == entryPoint) calls.push_back(std::move(call));
  return calls;
}

// A registrar that records what the framework asks of it and can refuse
// the registration with a code.
class tRecordingRegistrar : public nQZMSAI100::iTaskRegistrar {
 public:
  void registerTaskWithHost(const std::u16string& name, nQZMSAI100::tTask* task,
                            nQZMDBG100::tStatus2& status) override {
    ++registrations;
    registeredName = name;
    registeredTask = task;
    if (refuseWith) status.setCode(refuseWith, "test", "tRecordingRegistrar", 1);
  }
  void unregisterTaskFromHost(nQZMDBG100::tStatus2& status) override {
    ++unregistrations;
    statusAtUnregistration = status.getCode();
  }

  int32_t refuseWith = 0;
  int registrations = 0;
  int unregistrations = 0;
  std::u16string registeredName;
  nQZMSAI100::tTask* registeredTask = nullptr;
  int32_t statusAtUnregistration = 0;
};

}  // namespace qzvyxTesting

// --- Device attributes and capabilities ---

namespace qzvyxTesting {

// The attribute owner of one device of a live task (made on first use, as
// the task's device attribute calls make it); null for a task that is not
// live or a device it does not use.
QZVYXFU_API nQZMSAI100::tAttributeOwner* deviceAttributeOwner(nQZMSAI100::tTask* task, const std::u16string& device);
// Forgets every device capability that a set replaced.
QZVYXFU_API void resetCapabilities();
// Forgets what the framework changed of every device (the settable device
// attributes by name read their configured values again).
QZVYXFU_API void resetDeviceStates();

// --- Chassis synchronisation (qzvyx/chassisSync.h) ---
// The cables the synchronisation ports have ("Chassis1/SyncOut0->Chassis2/SyncIn"
// each; unreadable ones are left out), in place of the ones laid before.
QZVYXFU_API void setChassisSyncCables(const std::vector<std::u16string>& cables);
// How long a scan of the cabling takes (50 ms at first).
QZVYXFU_API void setChassisSyncScanTime(uint32_t milliseconds);
// The configured connections, canonical, in the order they were configured.
QZVYXFU_API std::vector<std::u16string> chassisSyncConnections();
// The chassis-sync sessions open now.
QZVYXFU_API size_t openChassisSyncSessions();
// No connections, cables or sessions; scans of 50 ms.
QZVYXFU_API void resetChassisSync();
// The next device entry point by name raises `code` (an error before it
// answers, a warning after), and the next u32 getter by name answers
// `value` in place of the device's (both once).
QZVYXFU_API void scriptNamedAccessorCode(int32_t code);
QZVYXFU_API void scriptNamedAccessorU32(int64_t value);

// Calibration: what the front end of a device's analog input adds to the
// value at its terminals (reading = gain * value + offset; none by default),
// kept until resetDeviceStates; the number of adjustment points the points
// queries give (3 by default: -0.9, 0, +0.9 of the range); and the end of
// every open calibration session as by a cancel. A device's password is
// "calibrate" until it is changed.
QZVYXFU_API void setFrontEndError(const std::u16string& device, uint32_t input, double gain, double offset);
QZVYXFU_API void setCalibrationPointCount(uint32_t count);
// What an analog output ("Dev1/ao0") puts out of the value its converter is
// given: gain * value + offset (none by default), kept until
// resetDeviceStates. Its external calibration undoes it.
QZVYXFU_API void setOutputError(const std::u16string& physicalChannel, double gain, double offset);
// What a physical channel reads at rest beside its signal: a bridge channel
// its unstrained imbalance, a thermocouple channel its lead offset (both in
// the channel's units, at the device's terminals).
QZVYXFU_API void setChannelOffsetAtRest(const std::u16string& physicalChannel, double bridgeImbalance,
                                        double leadOffset);
// The connections the next MAPILumarinGetPossibleCalAccConnections gives in
// place of those the configuration gives the channels (once).
QZVYXFU_API void scriptAccessoryConnections(const std::vector<std::u16string>& connections);
// The next answer of whether a device supports calibration, in place of the device's (once).
QZVYXFU_API void scriptCalSupportedAnswer(uint32_t value);
// The next timebase adjustment's calComplete, in place of its own fit's (once).
QZVYXFU_API void scriptCalCompleteAnswer(uint32_t value);
QZVYXFU_API void closeAllCalibrationSessions();
// The last update value a calibration procedure was given in the open
// session and the setup codes written in it, in order; false for no session.
QZVYXFU_API bool calibrationSessionValues(uint32_t calHandle, int32_t& update, std::vector<int32_t>& setupCodes);

}  // namespace qzvyxTesting

// --- Device services ---

namespace qzvyxTesting {

// What a terminal ("/Dev1/PFI1") carries: the source of the route into it
// (empty: none), whether inverted, whether a task's exported signal holds it,
// whether it is high-impedance. False for a terminal that does not exist.
struct tTerminalCarriage {
  std::u16string source;
  bool inverted = false;
  bool heldByTask = false;
  bool highImpedance = false;
};
QZVYXFU_API bool terminalCarries(const std::u16string& terminal, tTerminalCarriage& carriage);
// Makes an address or host name unreachable for network-device adds, or
// reachable again.
QZVYXFU_API void markAddressUnreachable(const std::u16string& address, bool unreachable);
// Makes the next network-device add that succeeds return an empty name.
QZVYXFU_API void nextNetworkAddNamesNothing();
// Whether the network device of that name is reserved.
QZVYXFU_API bool networkDeviceReserved(const std::u16string& name);

}  // namespace qzvyxTesting

// --- Reading ---

#include <limits>

#include <qzvyx/iTaskReader.h>

namespace qzvyxTesting {

// The circular buffer of a continuous run of the task, in samples per
// channel (the read attribute 0x186C): what it is now, and a size to take
// instead of the default (0: the default again, which follows the rate:
// 1000 up to 100 S/s, 10000 up to 10 kS/s, 100000 up to 1 MS/s, else
// 1000000), set as nQZMSAI100::set186C sets it. False for a task that is
// not live, has no inputs or runs.
QZVYXFU_API bool setReadBufferSize(nQZMSAI100::tTask* task, uint64_t samples);
QZVYXFU_API uint64_t readBufferSize(nQZMSAI100::tTask* task);

// --- Triggers ---
// An edge on a terminal ("/Dev1/PFI0") now, as the start or reference
// trigger of an armed task sees it; its time on the system clock.
QZVYXFU_API nQZMSAI100::tSSTimeAbsolute driveTerminalEdge(const std::u16string& terminal, bool rising);
// A train of pulses on the terminal: pulse i rises (i + 1) periods from now
// and falls half a period later.
QZVYXFU_API void driveTerminalTrain(const std::u16string& terminal, uint32_t pulses, double period);
// The index in its channels' signals of the current run's first delivered
// sample (a trigger found in the signal places it); false for a task that
// is not live. The samples of expectedSample count from it.
QZVYXFU_API bool firstDeliveredSample(nQZMSAI100::tTask* task, uint64_t& sample);

// The simulated signals follow time: a run's sample k is taken k / rate
// after the run's first sample (samples on demand 1 ms apart, as at
// 1 kS/s), so a run sampled faster shows the same signal sampled more finely.
//   <device>/ai<n>        a sine of (1 + n mod 16) Hz with a phase of its own,
//                         centred in the channel's range at 90 % of its
//                         half-width; its unscaled codes are the value at
//                         full scale (the range's larger magnitude) of
//                         2^15 - 1 or 2^31 - 1, rounded to even.
//   <device>/port<p>/line<b>  bit b of floor(t / 1 ms) + 37 p.
// (Counter inputs measure the pulse trains on their terminals at the times
// of their samples.)
//
// One sample as the task's reader delivers it: channel `channelIndex` of the
// sample class (in the task's channel order), the run's sample `sample`, in
// `format`, written to `element` (getScaledDataWidth elements of the
// format's type). The run is the current one (or the last); for analog
// inputs and lines, while the task does not run, the one its timing would
// start. False for a task that is not live, a channel it lacks or a format
// the channel cannot give.
QZVYXFU_API bool expectedSample(nQZMSAI100::tTask* task, uint32_t sampleClass, uint32_t channelIndex,
                                uint64_t sample, nQZMSRL100::tScaledDataFormat format, void* element);
// The scaled value of an analog input (NaN when there is none).
inline double expectedScaledValue(nQZMSAI100::tTask* task, uint32_t channelIndex, uint64_t sample) {
  double value = std::numeric_limits<double>::quiet_NaN();
  expectedSample(task, nQZMSAI100::kSampleClassAnalog, channelIndex, sample, nQZMSRL100::iScaler::kScaledF64, &value);
  return value;
}
// The device code of an analog input in an unscaled format (5: 16-bit, 6
// and 7: 32-bit, 7 as unsigned); 0 when there is none.
inline int64_t expectedUnscaledValue(nQZMSAI100::tTask* task, uint32_t channelIndex, uint64_t sample,
                                     nQZMSRL100::tScaledDataFormat format) {
  int16_t code16 = 0;
  int32_t code32 = 0;
  uint32_t codeU32 = 0;
  void* element = format == nQZMSRL100::iScaler::kScaledUnscaledI16 ? static_cast<void*>(&code16)
                  : format == nQZMSRL100::iScaler::kScaledUnscaledI32 ? static_cast<void*>(&code32)
                                                                      : static_cast<void*>(&codeU32);
  if (!expectedSample(task, nQZMSAI100::kSampleClassAnalog, channelIndex, sample, format, element)) return 0;
  return format == nQZMSRL100::iScaler::kScaledUnscaledI16   ? code16
         : format == nQZMSRL100::iScaler::kScaledUnscaledI32 ? code32
                                                             : int64_t(codeU32);
}
// The states (0 or 1) of a digital channel's lines at a sample, its first
// line first; empty when there is none.
inline std::vector<uint8_t> expectedLineStates(nQZMSAI100::tTask* task, uint32_t channelIndex, uint64_t sample) {
  std::vector<uint8_t> states(64);
  if (!expectedSample(task, nQZMSAI100::kSampleClassDigital, channelIndex, sample,
                      nQZMSRL100::iScaler::kScaledDigitalWaveform, states.data()))
    return {};
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::iTaskReader* reader = task->getReader();
  states.resize(reader ? reader->getScaledDataWidth(nQZMSAI100::kSampleClassDigital, channelIndex,
                                                    nQZMSRL100::iScaler::kScaledDigitalWaveform, status)
                       : 0);
  return states;
}
// Scripts what the next read of the task in a line format (17 or 18) that
// delivers a sample gives for its first sample of the digital channel
// `channelIndex`: `bytes`, its first line first, in place of the lines'
// states (0 or 1), so that any byte value (2, 4, 255) reaches the reader's
// caller. Lines past the bytes keep their states; that read uses every
// channel's script up. False for a task that is not live.
QZVYXFU_API bool scriptNextLineBytes(nQZMSAI100::tTask* task, uint32_t channelIndex,
                                     const std::vector<uint8_t>& bytes);
// The time of the run's sample `sample` (a read's t0 when it is the read's
// first): the run's start plus (sample + 1) / rate. False for a task that
// is not live or has not run on a clock.
QZVYXFU_API bool expectedSampleTime(nQZMSAI100::tTask* task, uint64_t sample, nQZMSAI100::tSSTimeAbsolute& time);

// Counters: a counter input's sample k is its measurement at the time of
// sample k (the run's start plus (k + 1) / rate; for a task on demand the
// time of the read, or now), of the trains on its input terminals
// (qzvyx/channelApi.h, and src/channels/counterSignals.h for what each kind
// measures). expectedSample gives any counter sample in any format the
// channel gives; these give the common ones.
inline double expectedCounterValue(nQZMSAI100::tTask* task, uint32_t channelIndex, uint64_t sample) {
  double value = std::numeric_limits<double>::quiet_NaN();
  expectedSample(task, nQZMSAI100::kSampleClassCounter, channelIndex, sample, nQZMSRL100::iScaler::kScaledF64, &value);
  return value;
}
// A count (edges, or an encoder's position in ticks); 0 when there is none.
inline uint32_t expectedCounterCount(nQZMSAI100::tTask* task, uint32_t channelIndex, uint64_t sample) {
  uint32_t count = 0;
  expectedSample(task, nQZMSAI100::kSampleClassCounter, channelIndex, sample, nQZMSRL100::iScaler::kScaledU32, &count);
  return count;
}
// Power channels (sample class 1, analog): expectedSample gives any sample
// as a {voltage, current} pair (formats 15 and 23); a supply's output drives
// a load of its own (10 ohms until set), kept beyond every task.
inline nQZMSRL100::tPowerVoltageAndCurrentF64 expectedPowerPair(nQZMSAI100::tTask* task, uint32_t channelIndex,
                                                               uint64_t sample) {
  nQZMSRL100::tPowerVoltageAndCurrentF64 pair{};
  expectedSample(task, nQZMSAI100::kSampleClassAnalog, channelIndex, sample, nQZMSRL100::iScaler::kScaledPowerF64,
                 &pair);
  return pair;
}
inline nQZMSRL100::tPowerVoltageAndCurrentI16 expectedPowerCodes(nQZMSAI100::tTask* task, uint32_t channelIndex,
                                                                uint64_t sample) {
  nQZMSRL100::tPowerVoltageAndCurrentI16 pair{};
  expectedSample(task, nQZMSAI100::kSampleClassAnalog, channelIndex, sample, nQZMSRL100::iScaler::kScaledPowerI16,
                 &pair);
  return pair;
}
// Sets the load of a supply's output ("Dev3/power0"); false for a
// resistance that is not positive and finite.
QZVYXFU_API bool setPowerLoad(const std::u16string& physicalChannel, double ohms);

// The fixed train a terminal carries ("/Dev1/PFI3": 1 kHz times the line's
// number plus 1, duty cycle 0.25 + 0.05 (number mod 8); the timebases at
// their frequencies, duty cycle 0.5); false for one without (Ctr<n>Out
// carries what a counter output generates).
QZVYXFU_API bool fixedPulseTrain(const std::u16string& terminal, double& frequency, double& dutyCycle);

// Makes the task's n-th write of samples into its log file from now fail as
// a full disk would (0: none). False for a task that is not live.
QZVYXFU_API bool failLogWrites(nQZMSAI100::tTask* task, uint64_t n);

// Makes the task's next read deliver its samples and then raise `code` (an
// error, or a warning when positive). False for a task that is not live.
QZVYXFU_API bool failAfterNextRead(nQZMSAI100::tTask* task, int32_t code);

}  // namespace qzvyxTesting

// --- Writing ---

#include <qzvyx/iTaskWriter.h>

namespace qzvyxTesting {

// A sample of an output channel: the value as written (volts; a digital
// channel's lines as a number; a counter pair's first value) and the
// device's code (the converter's code; the lines as bits; 0 for a counter).
struct tOutputSample {
  double value = 0.0;
  int64_t code = 0;
  friend bool operator==(const tOutputSample& a, const tOutputSample& b) {
    return a.value == b.value && a.code == b.code;
  }
};

// An output channel's buffer (the index counts the task's output channels
// in task order), by position.
struct tOutputBuffer {
  uint64_t size = 0;     // samples per channel (0: none yet)
  uint64_t written = 0;  // the write position: samples per channel written since it was last emptied
  uint64_t putOut = 0;   // the clocks of the current (or last) run that have put a sample out
  std::vector<tOutputSample> samples;
};
// False for a task that is not live or a channel it lacks.
QZVYXFU_API bool outputBuffer(nQZMSAI100::tTask* task, uint32_t outputIndex, tOutputBuffer& buffer);
// Samples per channel a reader or writer hands a strategy in one scale call:
// a write refused at a value takes the whole blocks before the value's.
inline constexpr uint64_t kTransferBlockSamples = 65536;
// What an output channel has put out, in order, up to now: the first
// kOutputHistoryLimit samples since the task's output channels last changed.
inline constexpr size_t kOutputHistoryLimit = size_t(1) << 18;
QZVYXFU_API std::vector<tOutputSample> outputHistory(nQZMSAI100::tTask* task, uint32_t outputIndex);
// The pulse a counter output generates: format 8 {duty cycle, frequency}, 9
// {high time, low time} or 10 {high ticks, low ticks}. A counter write
// replaces it, one written sample after the other in order (on demand at
// once; with implicit timing one per sample); a sample of a frequency <= 0,
// a duty cycle outside (0, 1), a time <= 0 or fewer than 2 ticks is refused
// (kErrorWriteValueOutOfRange) with nothing of its block taken.
struct tOutputPulse {
  uint32_t format = 0;
  double first = 0.0, second = 0.0;
  friend bool operator==(const tOutputPulse& a, const tOutputPulse& b) {
    return a.format == b.format && a.first == b.first && a.second == b.second;
  }
};
// An output channel's present pulse (the channel's settings until a write)
// and the ones it replaced, oldest first (the first kOutputHistoryLimit);
// false for a task that is not live or an index beyond its outputs.
QZVYXFU_API bool outputPulses(nQZMSAI100::tTask* task, uint32_t outputIndex, tOutputPulse& present,
                                     std::vector<tOutputPulse>& past);
// A physical output's present level, as put out by now ("Dev1/ao0": the
// value written and the converter's code; a line: 0 or 1; a port: its lines
// as the bits of the code and the value; a counter: the state 0 or 1 its
// watchdog's expiry gave it). It outlives the task that put it out. False, and 0, for an output nothing was put out on since the levels
// were last reset (or that does not exist).
QZVYXFU_API bool outputLevel(const std::u16string& physicalChannel, tOutputSample& level);
// Forgets every output's level: all are 0 again.
QZVYXFU_API void resetOutputLevels();
// Empties the task's output buffer: what was written and not put out is
// dropped, and the next write sizes it again (unless its size was set).
QZVYXFU_API bool emptyOutputBuffer(nQZMSAI100::tTask* task);

// Hooks: every write reports `count` as what it took (none: what it took);
// getRawDataWidth answers `width` (none: its own); getAttributePtr has no
// attribute 0x1461. False for a task that is not live.
QZVYXFU_API bool forceWrittenCount(nQZMSAI100::tTask* task, std::optional<uint64_t> count);
QZVYXFU_API bool forceRawDataWidth(nQZMSAI100::tTask* task, std::optional<uint32_t> width);
QZVYXFU_API bool hideWriteTimeout(nQZMSAI100::tTask* task, bool hidden);

// What one write or raw write was told, and what it did.
struct tScaleTarget {
  const void* address = nullptr;
  uint32_t stride = 0;
};
struct tWriteRecord {
  bool raw = false;
  uint32_t sampleClass = 0;
  uint64_t samplesPerChannel = 0;
  // The strategy (scaled writes).
  std::string strategyType;       // its dynamic type's name (typeid)
  uint32_t format = 0;
  int32_t channelCount = 0;
  uint32_t lineCount = 0;
  bool hasChannelWidths = false;
  std::vector<uint32_t> channelWidths;
  uint32_t scaleCalls = 0;
  std::vector<tScaleTarget> firstScale;  // where each channel's samples began in the first scale call
  uint64_t endLaidOut = 0, endActual = 0;  // endScaling's arguments (none: 0, 0)
  bool endScalingCalled = false;
  const void* data = nullptr;     // of a raw write
  // The outcome.
  uint64_t written = 0;
  int32_t code = 0;
};
// The task's last 256 writes, oldest first; empty for a task that is not live.
QZVYXFU_API std::vector<tWriteRecord> writeRecords(nQZMSAI100::tTask* task);
QZVYXFU_API bool clearWriteRecords(nQZMSAI100::tTask* task);

// --- Channel support (qzvyx/channelSupport.h) ---
// Makes a live task give neither its channel manager nor its custom-
// attributes writer (or both again); false for a task that is not live.
QZVYXFU_API bool withholdChannelSupport(nQZMSAI100::tTask* task, bool withheld);
// The custom attribute `name` of a task's channel as last written: its type
// ("bool", "i32", "f64", "string"), a space and the value; false when none.
QZVYXFU_API bool customChannelAttribute(nQZMSAI100::tTask* task, const std::u16string& channel,
                                        const std::string& name, std::string& typedValue);

// --- Timing sources (qzvyx/timingSources.h) ---
// The observers attached to a live task's observer manager (0 for a task
// that is not live).
QZVYXFU_API size_t timingObserverCount(nQZMSAI100::tTask* task);
// Makes a live task offer no observer manager (or offer it again); false
// for a task that is not live.
QZVYXFU_API bool withholdObserverManager(nQZMSAI100::tTask* task, bool withheld);

}  // namespace qzvyxTesting

// --- The configuration store ---

namespace qzvyxTesting {

// Makes the default store (location "") the INI file at `path`, in place of
// QZ_DEFAULT_STORE or the store in memory: saves go there, and its "[Task
// <name>]", "[Chan <name>]" and "[Scale <name>]" sections are what the
// system's lists name.
QZVYXFU_API void setDefaultStore(const std::u16string& path);
// Back to QZ_DEFAULT_STORE or the store in memory, which is emptied.
QZVYXFU_API void clearDefaultStore();
// Makes the next `count` store writes fail halfway through their temporary
// file (0: none).
QZVYXFU_API void failStoreWrites(int count);
// Makes the next `count` renames of a written temporary file over its store
// fail (0: none).
QZVYXFU_API void failStoreRenames(int count);

// Storage sessions: forgets the stores' loaded objects, so that the next
// session or read operation reads each store's file again.
QZVYXFU_API void dropLoadedStores();
// Forgets the custom scales the process created or saved, so that a scale
// is found only in its store's file.
QZVYXFU_API void forgetCustomScales();
// The next candidate of the session or session-writer token manager.
QZVYXFU_API void setSessionTokenCounter(uint32_t counter);
QZVYXFU_API void setSessionWriterTokenCounter(uint32_t counter);
// The most session and session-writer tokens live at once: a manager holding
// that many has no token to issue (0: the whole range).
QZVYXFU_API void limitLiveSessionTokens(size_t sessions, size_t writers);
// Reads a store's text as getSession does (its sections, then its stored
// objects); the count of stored objects. For the store reader's fuzz target.
QZVYXFU_API size_t readStoredObjectsFromText(const std::u16string& text, nQZMDBG100::tStatus2& status);
// A configuration file's text read and checked as an import into an empty
// store reads and checks it (format 0 INI, 1 tab-delimited); its status code.
QZVYXFU_API int32_t checkConfigurationText(const std::u16string& text, uint32_t format);

}  // namespace qzvyxTesting

// --- Conditions the generated accessors report ---

namespace qzvyxTesting {

// A fault condition of a physical channel ("Dev1/ai0"), by the property's
// condition without its group and ending ("Overcurrent", "OpenThrmcpl",
// "PLLUnlocked", "SyncUnlocked"): the tasks that use the channel report it,
// on their input or output side as the channel is. (An analog input that
// measures an output's level is Overloaded, too, while that level is outside
// its range.)
QZVYXFU_API void setFaultCondition(const std::u16string& physicalChannel, const std::u16string& condition,
                                   bool present);
// An accessory inserted into or removed from the device.
QZVYXFU_API void setAccessoryChanged(const std::u16string& device, bool changed);
// The units the physical channel's TEDS declares, written into its record
// in the TEDS store (empty: the channel's record is taken off).
QZVYXFU_API void setTedsUnits(const std::u16string& physicalChannel, const std::u16string& units);
// The next entry point of the generated accessors (nQZMSAI100::get186C, ...)
// raises `code` (an error or a warning) and answers nothing else.
QZVYXFU_API void scriptNextGeneratedAccessorCode(int32_t code);
// The next answer of nQZMSAI100::get1274 (a task's done state) is `answer`
// in place of the task's own 0 or 1.
QZVYXFU_API void scriptNextDoneAnswer(uint32_t answer);
// Forgets every condition and TEDS units, and empties the default store
// (clearDefaultStore).
QZVYXFU_API void clearConditions();
// The status of the last error report asked for (the extended error text
// of an export's failure): its code and where it was raised.
struct tReportedStatus {
  int32_t code = 0;
  std::string component, file;
  uint32_t line = 0;
};
QZVYXFU_API tReportedStatus lastReportedStatus();
// Makes tConfigSessionManager::getInstance give no manager (true) or the
// process's one again (false).
QZVYXFU_API void withholdSessionManager(bool withheld);
// The store location of a task's session, whose text getURLForSession gives
// for the task ("::||::URL=" and the location; empty: the default store).
QZVYXFU_API void setTaskSessionLocation(const nQZMSAI100::tTask* task, const std::u16string& location);

}  // namespace qzvyxTesting

// --- Task events (qzvyx/events.h) ---

namespace qzvyxTesting {

// Calls the action registered on the task for `eventType` now, on the
// calling thread, as the event thread would: a signal action's onSignal with
// `occurrences`, an every-N action's onEveryNSamples with `occurrences` and
// its N, a done action's onDone(). False when none is registered.
QZVYXFU_API bool fireRegisteredEvent(nQZMSAI100::tTask* task, int32_t eventType, uint64_t occurrences);
// Calls the registered done action's onDone with a status holding `code`
// (0: success).
QZVYXFU_API bool fireRegisteredDoneStatus(nQZMSAI100::tTask* task, int32_t code);
// Registered actions the framework holds now (made by callers and not yet
// deleted by an unregistration or a destroy).
QZVYXFU_API int64_t liveEventActionCount();

}  // namespace qzvyxTesting

// --- The occurrence engine, as the framework's own observers use it ---

namespace qzvyxTesting {

// watchSignal and watchRunEnd of the framework's event thread on a live task
// (0 for one that is not live, or a signal without occurrences), and
// unwatchSignal: once it returns no callback of the watch runs or comes.
QZVYXFU_API uint64_t watchTaskSignal(nQZMSAI100::tTask* task, int32_t signal,
                                     std::function<void(uint64_t occurrences)> onOccurrences);
QZVYXFU_API uint64_t watchTaskRunEnd(nQZMSAI100::tTask* task, std::function<void()> onRunEnd);
QZVYXFU_API void unwatchTask(uint64_t id);
// signalOccurrencesNow of a live task (0 for one that is not live).
QZVYXFU_API uint64_t taskSignalOccurrences(nQZMSAI100::tTask* task, int32_t signal);

}  // namespace qzvyxTesting

// --- The kernel side of blocking timing sources ---

#include <qzmdbg/tStatus2.h>

namespace qzvyxTesting {

// What the next call of a kernel object opened by a task name returns. A
// scripted call returns at once (or, with `afterOccurrence`, at the next
// occurrence) and fills the result and status buffer from the script.
struct tKernelResult {
  std::optional<uint64_t> value;              // none: the run's occurrence count
  uint32_t sleepRequest = 0;                  // 0: no sleep asked for
  int32_t bareCode = 0;                       // the request's bare error code
  std::optional<nQZMDBG100::tStatus2> status;  // serialized into the status buffer
  bool afterOccurrence = false;
};
// The wait argument that waits without a limit.
inline constexpr uint32_t kKernelNoTimeout = 0xFFFFFFFF;
// Queued per task name; each call takes the oldest.
QZVYXFU_API void scriptKernelResult(const std::string& taskName, const tKernelResult& result);
QZVYXFU_API void clearKernelScripts();
// The kernel channel of `taskName`, as the task's observer drives it.
QZVYXFU_API void postKernelOccurrences(const std::string& taskName, uint64_t occurrences);
QZVYXFU_API void endKernelRun(const std::string& taskName);
QZVYXFU_API void restartKernelRun(const std::string& taskName);
// Kernel objects open now, and calls blocked in them.
QZVYXFU_API long openKernelObjects();
QZVYXFU_API long blockedKernelCalls();

}  // namespace qzvyxTesting

// --- I/O controls ---

namespace qzvyxTesting {

// The filter map the I/O-control manager was last handed, entry by entry
// (has* false: the key was absent or its value null).
struct tIOControlFiltersSeen {
  bool hasBitfield = false, hasShowInvalid = false, hasDevice = false, hasProject = false;
  uint32_t bitfield = 0, showInvalid = 0, project = 0;
  std::u16string device;
};
QZVYXFU_API tIOControlFiltersSeen lastIOControlFilters();

}  // namespace qzvyxTesting
