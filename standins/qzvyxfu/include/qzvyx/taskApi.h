// The framework's task functions: creation in every form, destruction,
// control, waits, timing, triggers and the device operations tasks depend on.
//
// Every function does nothing when `status` already holds an error, reports
// into `status` by the set rule (an error replaces success or a warning, a
// warning replaces only success), and checks every task pointer against the
// live tasks (kErrorInvalidTask for a null, unknown or destroyed one). All of
// them are safe for concurrent callers, also on one task; none of them needs
// the caller's task lock, and the abort, stop and destroy of a task wake
// every call blocked in it at once.
#pragma once

#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/enums.h>
#include <qzvyx/iTaskRegistrar.h>
#include <qzvyx/statusCodes.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

using nQZPAL100::tVector;
using nQZVYXA100::tAcquisitionType;
using nQZVYXA100::tEdge;
using nQZVYXA100::tLevel;
using nQZVYXA100::tPolarity;
using nQZVYXA100::tTimestampEvent;
using nQZVYXA100::tSlope;
using nQZVYXA100::tTimescale;
using nQZVYXA100::tWindowTriggerCondition1;

// --- Creation and destruction ---
//
// A creator makes the task, gives it its channels and settings, makes it
// live and then, when given a registrar, calls its registerTaskWithHost; an
// error from the registrar destroys the task again. On success `task` is the
// new task and `name` its final name; on any error `task` is null and
// nothing remains. Names are unique among live tasks, ignoring case
// (kErrorTaskNameInUse); an empty name is completed as "Task <n>".
//
// A channel list names the channels to add: physical channels of the
// configured devices ("Dev1/ai0:3"), each made a channel named after its
// physical channel with the default settings of its kind (analog channels
// ±10 V), or global channels of the task's store (saved with
// MAPISaveChannel), each with its stored settings and name.
//
// A task to copy is a live task of that name, or a task of the store at the
// location given; the copy takes its channels, timing and triggers.
//
// A location is empty (this system's default store), a local store
// ("127.0.0.1:INIFILESTORAGE=<path of an INI file>", or the bare path) or
// another system's name ("127.0.0.1", "localhost" and "." are this system
// and its default store). Another system gives kErrorRemoteTargetNotSupported.
// The default store is the INI file that the environment variable
// QZ_DEFAULT_STORE (or the testing header) names, else a store in memory
// that lasts as long as the process. A task remembers the location it was
// created with: MAPISaveTask and MAPISaveChannel save into its store.

QZVYXFU_API void MAPICreateTask(tTask*& task, tWideString& name, const tWideString& taskToCopy,
                                const tWideString& channelList, iTaskRegistrar* registrar, tStatus2& status);
QZVYXFU_API void MAPICreateTask(tTask*& task, tWideString& name, const tWideString& taskToCopy,
                                const tWideString& channelList, iTaskRegistrar* registrar,
                                const tWideString& location, tStatus2& status);
// A dummy task holds a configuration and verifies it, but never reserves
// hardware: reserve, commit and start give kErrorDummyTaskCannotRun.
QZVYXFU_API void MAPICreateDummyTask(tTask*& task, tWideString& name, const tWideString& taskToCopy,
                                     const tWideString& channelList, iTaskRegistrar* registrar,
                                     const tWideString& location, tStatus2& status);
// A scan list of switch connections ("SwitchDev/ch0->com0; SwitchDev/ch1->com0"),
// entries separated by ';' or '&'; every device it names must be a switch
// (kErrorNotASwitch) and every channel one of its channels.
QZVYXFU_API void MAPICreateSwitchScanlist(tTask*& task, tWideString& name, const tWideString& scanList,
                                          iTaskRegistrar* registrar, tStatus2& status);
// A watchdog timer task on a device that has a watchdog (kErrorWatchdogNotSupported).
QZVYXFU_API void CreateWatchdogTimerTask(tTask*& task, tWideString& name, const tWideString& device,
                                         iTaskRegistrar* registrar, tStatus2& status);
// With the time-out (seconds, > 0, or -1 for none) and the states the digital
// lines of the device take when the timer expires (one tLevel per line);
// kErrorWatchdogSettingsInvalid for another time-out, a count mismatch or a
// state that is not low, high or tristate.
QZVYXFU_API void CreateWatchdogTimerTask1620(tTask*& task, tWideString& name, const tWideString& device,
                                             iTaskRegistrar* registrar, double timeout,
                                             const tVector<tWideString>& expirationLines,
                                             const tVector<int32_t>& expirationStates, tStatus2& status);
// A task of the configuration assistant: copied from `taskToCopy` when it is
// not empty, then given the assistant's configuration (INI text of one task,
// as MAPICreateTaskFromString reads it) when that is not empty.
QZVYXFU_API void MAPICreateAssistantTask(tTask*& task, tWideString& name, const tWideString& taskToCopy,
                                         iTaskRegistrar* registrar, const tWideString& assistantConfiguration,
                                         tStatus2& status);
// A task made from a configuration text of one or more tasks: INI ("[Task <name>]"
// sections of "key = value" entries) or tab-delimited (a "Task<TAB><name>" line,
// then "key<TAB>value" lines). An empty name takes the first task of the text
// under its own name; another name takes the task of that name
// (kErrorTaskNotInConfiguration). kErrorUnsupportedFileFormat for another
// format, kErrorConfigurationSyntax for a text or an entry that cannot be read.
// Keys: Channels, Timing.Type, Timing.SampleMode, Timing.SamplesPerChannel,
// Timing.Rate, Timing.Source, Timing.ActiveEdge, Timing.RisingEdgeLines and
// Timing.FallingEdgeLines (change detection), Timing.ClockOutputTerminals,
// Timing.PulsePolarity, Timing.PauseWhen and Timing.ReadyForTransferActiveLevel
// (burst handshaking); for each trigger, StartTrigger.<field> and
// RefTrigger.<field> with the fields of its kind (tTrigger): Type, Source,
// Edge, Slope, Level, WindowCondition, WindowTop, WindowBottom, Sources,
// Slopes, Levels, Pattern, PatternCondition, Time ("<seconds> <fraction>"),
// Timescale; and RefTrigger.PretriggerSamples. Values are numbers or the
// names of the framework's enumerations ("SampleClock", "Finite", "Rising",
// "AnalogEdge"); lists are "a, b, c". A text value written in quotation marks keeps its
// blanks, with \\, \", \n, \r and \t standing for a backslash, a quotation
// mark, a line feed, a carriage return and a tab.
//
// What a saved task holds besides (the store's own keys, read back by every
// reader of a task's section):
//   GUID                          the stored object's identity ("{8-4-4-4-12}")
//   Author                        the saver's text, as given
//   AllowInteractiveEditing, AllowInteractiveDeletion, SavedFromAPI: 0 or 1
//   StorageClass, Parent, ClassID, Simulated, Dependencies, Value.0x<id>
//                                 the keys every stored object may have
//                                 (qzvyx/storage.h), which the storage
//                                 sessions' writers set
//   AssistantData                 the configuration assistant's data (the
//                                 assistant task's configuration text), its BLOb
//   Channel<i>.<field>            the task's channel i (0, 1, ...), in order:
//     Name, PhysicalChannel, Device, Kind (tChannelKind), Minimum, Maximum,
//     Units, TerminalConfiguration, CustomScale, Lines (a digital channel's
//     lines), and Attribute.0x<identifier> for each of its attributes
//     (numbers; texts quoted; vectors as "a, b, c")
//   TaskKind                      the kind of task, when not a task of
//                                 channels: Dummy, SwitchScan or Watchdog
//                                 (absent, as in files written before
//                                 tasks kept their kind: Channels)
//   ScanList                      a switch task's connections ("a", "b")
//   Watchdog.Device, Watchdog.Timeout (seconds, -1 never),
//   Watchdog.ExpirationLines, Watchdog.ExpirationStates (tLevel numbers)
//                                 a watchdog task's creation, and
//   Watchdog.Expiration<i>.<field> the expiration states configured after
//     it (i = 0, 1, ...): Output, Kind (tChannelKind), State, Value
//   Route<i>.<field>              the task's signal routes, in order:
//     Signal (tSignalID), Terminal ("/Dev1/PFI5")
// The creators that read a stored or copied task make a task of its kind
// (MAPICreateDummyTask a dummy one still) with those settings; a route to
// a terminal another task routes to refuses the creation
// (kErrorTerminalAlreadyRouted). A copy of a live task takes none of its
// routes (a terminal has one route): the live task keeps them.
// A global channel is a "[Chan <name>]" section (tab-delimited: a
// "Chan<TAB><name>" line) of the same fields without the "Channel<i>."
// prefix, with GUID, Author and the three options. A store file begins
// with a "[Store]" section whose ChangeNumber counts its changes.
QZVYXFU_API void MAPICreateTaskFromString(tTask*& task, tWideString& name, tURL::tFileFormat format,
                                          const tWideString& text, iTaskRegistrar* registrar, tStatus2& status);
// A task from INI text: the task named by the hint, else the first; the new
// task takes the hint as its name, completed to "<hint> <n>" when a live task
// has it (the section's own name when the hint is empty).
QZVYXFU_API void MAPICreateTaskFromINI(tTask*& task, tWideString& nameHint, iTaskRegistrar* registrar,
                                       const tWideString& iniSource, tStatus2& status);
// The creation on the fly. `isTaskName` 1: `text` names the task, which is
// the stored task of that name at `location` when the store has it, else a
// new empty task of that name; a live task of that name gives
// kErrorTaskNameInUse. 0: `text` is a channel list for a new task of a
// completed name. An error in `incomingStatus` is copied and nothing is done.
QZVYXFU_API void MAPIAutoCreateTask(tTask*& task, tWideString& text, uint32_t isTaskName,
                                    const tStatus2& incomingStatus, iTaskRegistrar* registrar,
                                    const tWideString& location, tStatus2& status);
// Adds the channels of a channel list to a task that is not running
// (kErrorTaskIsRunning), all or none; the task is then unverified.
QZVYXFU_API void MAPIAddChannelsToTask(tTask* task, const tWideString& channelList, tStatus2& status);
// Aborts the task, wakes every call blocked in it, makes it unknown, calls
// the registrar's unregisterTaskFromHost when given one (also for a task
// that is not valid, so that the caller's entry goes either way) and frees
// the task once the last call still inside it has left.
QZVYXFU_API void MAPIDestroyTask(tTask* task, iTaskRegistrar* registrar, tStatus2& status);

// --- Control ---

// Moves the task by one tControlAction (see the framework's state table in
// taskModel). `flushEvents` is cleared when the action changed nothing, so
// that the caller has no pending events to flush. A Stop that ends a finite
// task before all its samples gives kWarningStoppedBeforeDone. Start of a
// running task: kErrorTaskAlreadyRunning; another action value:
// kErrorInvalidControlAction.
QZVYXFU_API void MAPIControl130(tTask* task, uint32_t action, uint32_t& flushEvents, tStatus2& status);
// Stops the task at once, without the checks and warnings of Stop, and
// releases what it reserved; every wait on the task ends with kErrorTaskAborted.
QZVYXFU_API void MAPIAbort(tTask* task, tStatus2& status);
// Blocks until the task is done or `timeoutSeconds` (-1: no limit) has
// passed (kErrorWaitUntilDoneTimedOut). A task that is not running, or that
// is timed on demand, is done; a stop from another thread ends the wait
// successfully, an abort with kErrorTaskAborted, a destroy with kErrorInvalidTask.
QZVYXFU_API void MAPIWaitUntilDone(tTask* task, double timeoutSeconds, tStatus2& status);
// `isDone` 1 when the task is done (as MAPIWaitUntilDone would return at
// once), else 0. With a negative `incomingStatus`, `isDone` is 1 without a
// look at the task, so that a caller's loop over the test ends.
QZVYXFU_API void MAPIIsTaskDone(tTask* task, int32_t incomingStatus, uint32_t& isDone, tStatus2& status);
// The time of an event of the task's run (the current one, or the last since
// its configuration changed), waiting up to `timeoutSeconds` (-1: no limit)
// for the task to start and the event to come. kErrorTimestampNotAvailable
// for an event the task has no trigger for, kErrorValueNotSupported for
// another event value, kErrorTimestampWaitTimedOut.
QZVYXFU_API void MAPIWaitForValidTimestamp(tTask* task, tTimestampEvent event, double timeoutSeconds,
                                           tSSTimeAbsolute& time, tStatus2& status);
// The task's nQZMAS100::tTaskState; kErrorNullOutput for a null pointer.
QZVYXFU_API void MAPIGetTaskState(tTask* task, uint32_t* state, tStatus2& status);
// The attribute the task's attribute reads last asked for (0 when none since
// the last clear), and its clearing: for tests of what a program queried.
QZVYXFU_API void MAPITestLastQueriedAttribute(tTask* task, uint32_t& attribute, tStatus2& status);
QZVYXFU_API void MAPITestClearLastQueriedAttribute(tTask* task, tStatus2& status);

// --- Timing ---
//
// Each replaces the task's timing, all or nothing, and leaves the task
// unverified; a running task gives kErrorTaskIsRunning. Values are checked
// at once (sample mode, edge, level and polarity values: kErrorValueNotSupported;
// a rate that is not positive and finite: kErrorRateOutOfRange; a finite
// task of 0 samples: kErrorInvalidSampleCount; terminals: kErrorTerminalNotFound),
// and, once the task has channels, against their devices: a timing type, a
// sample mode or a rate the device's subsystem cannot do is an error naming
// the device (kErrorTimingTypeNotSupported, kErrorValueNotSupported,
// kErrorRateOutOfRange with the allowed minimum and maximum). Verify checks
// the devices again. A source or terminal is "/<device>/<terminal>", or
// "<terminal>" of the task's devices; an empty source is the onboard clock.

QZVYXFU_API void MAPICfgSampClkTiming(tTask* task, const tWideString& source, double rate, tEdge activeEdge,
                                      tAcquisitionType sampleMode, uint64_t samplesPerChannel, tStatus2& status);
QZVYXFU_API void MAPICfgPipelinedSampClkTiming(tTask* task, const tWideString& source, double rate,
                                               tEdge activeEdge, tAcquisitionType sampleMode,
                                               uint64_t samplesPerChannel, tStatus2& status);
QZVYXFU_API void MAPICfgHandshakingTiming(tTask* task, tAcquisitionType sampleMode, uint64_t samplesPerChannel,
                                          tStatus2& status);
QZVYXFU_API void MAPICfgImplicitTiming(tTask* task, tAcquisitionType sampleMode, uint64_t samplesPerChannel,
                                       tStatus2& status);
// The lines are digital lines ("Dev1/port0/line0"; whole ports stand for
// their lines) of devices whose digital input detects changes; at least one.
QZVYXFU_API void MAPICfgChangeDetectionTiming(tTask* task, const tVector<tWideString>& risingEdgeLines,
                                              const tVector<tWideString>& fallingEdgeLines,
                                              tAcquisitionType sampleMode, uint64_t samplesPerChannel,
                                              tStatus2& status);
QZVYXFU_API void MAPICfgBurstHandshakingTimingImportClock(tTask* task, tAcquisitionType sampleMode,
                                                          uint64_t samplesPerChannel, double rate,
                                                          const tWideString& source, tEdge activeEdge,
                                                          tLevel pauseWhen, tPolarity readyForTransferEventActiveLevel,
                                                          tStatus2& status);
QZVYXFU_API void MAPICfgBurstHandshakingTimingExportClock(tTask* task, tAcquisitionType sampleMode,
                                                          uint64_t samplesPerChannel, double rate,
                                                          const tVector<tWideString>& sampleClockOutputTerminals,
                                                          tPolarity sampleClockPulsePolarity, tLevel pauseWhen,
                                                          tPolarity readyForTransferEventActiveLevel,
                                                          tStatus2& status);

// --- Triggers ---
// A task's start trigger (and, for a finite acquisition, its reference
// trigger with the samples it keeps before it); the sources are checked at
// once and again at verify, the kinds against the trigger types of every
// device subsystem the task uses (kErrorTriggerTypeNotSupported). A task
// started with a start trigger is armed until the trigger comes: no sample
// exists before it, the first is the first clock after it.

QZVYXFU_API void MAPIDisableStartTrig(tTask* task, tStatus2& status);
QZVYXFU_API void MAPIDisableRefTrig(tTask* task, tStatus2& status);
QZVYXFU_API void MAPICfgDigEdgeStartTrig(tTask* task, const tWideString& source, tEdge edge, tStatus2& status);
QZVYXFU_API void MAPICfgDigEdgeRefTrig(tTask* task, const tWideString& source, tEdge edge,
                                       uint32_t pretriggerSamples, tStatus2& status);
QZVYXFU_API void MAPICfgAnlgEdgeStartTrig(tTask* task, const tWideString& source, tSlope slope, double level,
                                          tStatus2& status);
QZVYXFU_API void MAPICfgAnlgEdgeRefTrig(tTask* task, const tWideString& source, tSlope slope, double level,
                                        uint32_t pretriggerSamples, tStatus2& status);
QZVYXFU_API void MAPICfgAnlgWindowStartTrig(tTask* task, const tWideString& source, tWindowTriggerCondition1 when,
                                            double windowTop, double windowBottom, tStatus2& status);
QZVYXFU_API void MAPICfgAnlgWindowRefTrig(tTask* task, const tWideString& source, tWindowTriggerCondition1 when,
                                          double windowTop, double windowBottom, uint32_t pretriggerSamples,
                                          tStatus2& status);
// `sources` is a list of analog inputs; one slope and one level for each of
// the channels it names, in order (else kErrorMultiEdgeCountMismatch).
QZVYXFU_API void MAPICfgAnlgMultiEdgeStartTrig(tTask* task, const tWideString& sources, const tVector<int32_t>& slopes,
                                               const tVector<double>& levels, tStatus2& status);
QZVYXFU_API void MAPICfgAnlgMultiEdgeRefTrig(tTask* task, const tWideString& sources, const tVector<int32_t>& slopes,
                                             const tVector<double>& levels, uint32_t pretriggerSamples,
                                             tStatus2& status);
QZVYXFU_API void MAPICfgTimeStartTrig(tTask* task, tSSTimeAbsolute time, tTimescale timescale, tStatus2& status);
// `lines` the digital lines (ports stand for their lines); `pattern` one of
// '0', '1' or 'X' per line, the first character for the first line.
QZVYXFU_API void MAPICfgDigPatternStartTrig(tTask* task, const tVector<tWideString>& lines, const tWideString& pattern,
                                            int32_t triggerWhen, tStatus2& status);
QZVYXFU_API void MAPICfgDigPatternRefTrig(tTask* task, const tVector<tWideString>& lines, const tWideString& pattern,
                                          int32_t triggerWhen, uint32_t pretriggerSamples, tStatus2& status);

// --- Signals, software triggers and buffers ---

// Routes a signal of the task (sample clock, start or reference trigger,
// change detection, a watchdog's expiration) to a terminal of its device
// from its next start on; one route per terminal (kErrorTerminalAlreadyRouted),
// other signals kErrorSignalNotRoutable. The context names a device of the
// task (empty: the first).
QZVYXFU_API void MAPIExportHWSignalMostSignals(tTask* task, int32_t signal, const tWideString& outputTerminal,
                                               tStatus2& status);
QZVYXFU_API void MAPIExportHWSignalWithContext(tTask* task, int32_t signal, const tWideString& signalContext,
                                               const tWideString& outputTerminal, tStatus2& status);
// Fires the running task's start or reference trigger now, whatever its
// kind (kErrorTaskNotRunning; kErrorSoftwareTriggerNotConfigured for a
// trigger the task has not).
QZVYXFU_API void MAPISendSoftwareTrigger(tTask* task, int32_t softwareTrigger, tStatus2& status);
QZVYXFU_API void MAPISendSoftwareTrigger(tTask* task, int32_t softwareTrigger, const tWideString& triggerContext,
                                         tStatus2& status);
// The input buffer of a continuous acquisition, in samples per channel
// (attribute 0x186C of the reader); a timed start with 0 is refused.
QZVYXFU_API void MAPIInputBufferConfig(tTask* task, uint64_t bufferSize, tStatus2& status);

// --- The configuration store ---
//
// Saved objects are keyed by name (ignoring case) inside the store's file,
// never used as paths. Every change reads the store, changes it and writes
// it whole to a temporary file, which is flushed and renamed over the
// store, under the store's lock; a write that fails (kErrorFileNotWritable
// naming the path) leaves the store as it was.
//
// A name given by text may carry its store: "<name>::||::URL=<location>"
// (tConfigSessionManager::getURLForSession); without it the object is in the
// default store. Names must pass the naming rules (kErrorNameEmpty,
// kErrorNameInvalidCharacter, ...). `overwrite` 0 refuses a name already
// stored (kErrorStoredNameInUse); 1 replaces the stored object.

// Saves the task under `saveAs` (its own name when empty) with its channels,
// timing, triggers, the author and the three options, and the assistant's
// data of an assistant task, into the store of the task's location.
QZVYXFU_API void MAPISaveTask(tTask* task, const tWideString& saveAs, const tWideString& author, uint32_t overwrite,
                              uint32_t allowInteractiveEditing, uint32_t allowInteractiveDeletion,
                              uint32_t isSavedFromAPI, tStatus2& status);
// Saves a channel of the task (kErrorChannelNotInTask) as a global channel
// under `saveAs` (its own name when empty).
QZVYXFU_API void MAPISaveChannel(tTask* task, const tWideString& channel, const tWideString& saveAs,
                                 const tWideString& author, uint32_t overwrite, uint32_t allowInteractiveEditing,
                                 uint32_t allowInteractiveDeletion, uint32_t isSavedFromAPI, tStatus2& status);
// Deletes a stored task (kErrorTaskNotFound), of the default store or, with
// a target machine, of that location.
QZVYXFU_API void MAPIDeleteTaskConfig(const tWideString& taskName, tStatus2& status);
QZVYXFU_API void MAPIDeleteTaskConfig(const tWideString& taskName, const tWideString& targetMachine,
                                      tStatus2& status);
// Deletes channel `channelName` of stored task `taskName`, or the global
// channel of that name when the task name is empty
// (kErrorStoredChannelNotFound, kErrorTaskNotFound).
QZVYXFU_API void MAPIDeleteChannelConfig(const tWideString& taskName, const tWideString& channelName,
                                         tStatus2& status);
QZVYXFU_API void MAPIDeleteChannelConfig(const tWideString& taskName, const tWideString& channelName,
                                         const tWideString& targetMachine, tStatus2& status);
// The task as configuration text in `format` (as MAPICreateTaskFromString
// reads it) under `name` (its own when empty), followed by the global
// channels of `store` that its channels were made from. The text is only
// replaced on success.
QZVYXFU_API void MAPISaveTaskToString(const tURL& store, tTask* task, const tWideString& name,
                                      tURL::tFileFormat format, tWideString& text, tStatus2& status);
QZVYXFU_API void MAPISaveTaskToUTF8INIString(const tURL& store, tTask* task, const tWideString& name,
                                             tURL::tFileFormat format, tWideString& text, tStatus2& status);
// Copies global channel `channel` of store `readStore` as `copyName` into
// store `writeStore` (locations; empty: the default store). An existing
// copy name is refused (kErrorStoredNameInUse).
QZVYXFU_API void MAPICloneGlobalChannel(const tWideString& channel, const tWideString& copyName,
                                        const tWideString& readStore, const tWideString& writeStore,
                                        tStatus2& status);
// 1 when the stored task (or the task of the stored channel) holds the
// configuration assistant's data, else 0; an unknown name is an error
// (kErrorTaskNotFound, kErrorStoredChannelNotFound) and 0.
QZVYXFU_API void persistedTaskAssistantBLObPresent(const tWideString& name, uint32_t& present, tStatus2& status);
QZVYXFU_API void persistedChannelAssistantBLObPresent(const tWideString& name, uint32_t& present, tStatus2& status);

// --- Devices ---

// Resets the device: aborts every task that holds any of its subsystems.
QZVYXFU_API void MAPIDeviceReset(const tWideString& device, tStatus2& status);
// Runs the device's self-test (kErrorSelfTestFailed).
QZVYXFU_API void MAPIDeviceSelfTest(const tWideString& device, tStatus2& status);
// The same for a device of the system named by `location` (as the
// locations of the creators: only this system is reachable).
QZVYXFU_API void MAPIDeviceSelfTest(const tWideString& device, const tWideString& location, tStatus2& status);

}  // namespace nQZMSAI100
