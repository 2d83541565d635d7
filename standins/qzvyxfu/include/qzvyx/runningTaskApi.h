// The framework's functions around a running task: its attribute and
// runtime states, the logging of its samples to files, and watchdog timers.
//
// As the functions of taskApi.h: nothing is done when `status` already
// holds an error, task pointers are checked against the live tasks
// (kErrorInvalidTask), and none needs the caller's task lock.
#pragma once

#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/enums.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

using nQZPAL100::tVector;

// Reader attributes of logging: the path of the log file (set by
// MAPIConfigureLogging; the numbered files of a new-file request are named
// after it) and the request for a new file, which commits at once.
inline constexpr uint32_t kAttributeLoggingFilePath = 0x7A36;
inline constexpr uint32_t kAttributeLoggingStartNewFile = 0x2FEA;

// --- States ---

// The task's nQZMAS100::tAttributeState, and its nQZMAS100::tRuntimeState;
// kErrorNullOutput for a null pointer.
QZVYXFU_API void MAPIGetAttributeState(tTask* task, uint32_t* state, tStatus2& status);
QZVYXFU_API void MAPIGetRuntimeState(tTask* task, uint32_t* state, tStatus2& status);

// --- Logging ---
//
// A task that logs writes every sample of each of its input channels that a
// run acquires, in order, into its log file, whether or not a program reads
// them. The file is text, one line each:
//   group<TAB><group name>
//   channels<TAB><name of the first channel><TAB><name of the second> ...
//   <value of the first channel><TAB><value of the second> ...   (one line per sample)
// analog and counter values as the shortest decimal text that reads back
// as the same double, digital channels as their port value. A file opened
// to append gets a header again. The file is opened when the run begins
// (as the operation says; kErrorLoggingFileExists, kErrorLoggingFileMissing)
// and closed when the run ends (stop, abort, destroy); a file that cannot
// be opened or written ends logging with kErrorLoggingFileNotWritable, which
// the task's next read or control call reports once. Files are opened at
// the path given and nowhere else.

// Sets the logging of the task: a tLoggingMode, the file path (the empty
// path only with the mode off: kErrorLoggingPathEmpty), the group name, and
// a tLoggingOperation (kErrorLoggingModeInvalid, kErrorLoggingOperationInvalid).
// A create on an existing file and an open of a missing one are refused at
// once. A running task refuses the change (kErrorTaskIsRunning).
QZVYXFU_API void MAPIConfigureLogging(tTask* task, const tWideString& filePath, uint32_t loggingMode,
                                      const tWideString& groupName, uint32_t operation, tStatus2& status);
// From the next sample the run acquires on, the samples go into a new file:
// `filePath`, or for the empty path the next numbered file of the logging
// path ("<stem>_<n><ext>", n = 1, 2, ...), created as the configured
// operation says (open becomes open or create). A task that does not log
// gives kErrorLoggingModeInvalid. A commit of the reader attribute 0x2FEA
// with the value 1 requests the next numbered file in the same way.
QZVYXFU_API void MAPIStartNewFile(tTask* task, const tWideString& filePath, tStatus2& status);

// --- Watchdog timers ---
//
// A watchdog task, once started, expires when its timer has not been reset
// within its timeout: the task attribute kAttributeWatchdogExpired turns
// true, every output configured for it takes its expiration state (each
// later entry for an output replaces the earlier one), and the device's
// WatchdogExpiredEvent signal occurs. A task that is not a watchdog task
// gives kErrorNotAWatchdogTask.

// Resets the timer of the running task (kErrorTaskNotRunning; an expired
// timer kErrorWatchdogExpired) or clears an expiration (the timer then
// runs again from now); another action kErrorWatchdogActionInvalid.
QZVYXFU_API void WatchdogControl(tTask* task, uint32_t action, tStatus2& status);
// The same with the caller's incoming status: a negative one skips the
// reset (the caller is failing and lets its watchdog expire) and still
// clears an expiration; both report success.
QZVYXFU_API void WatchdogControl1620(tTask* task, uint32_t action, int32_t incomingStatus, tStatus2& status);
// The expiration states of outputs of the watchdog's device: one state
// (and for an analog output one value) per channel entry, an entry naming
// one or more physical channels ("Dev1/ao0:1", "Dev1/port0/line0",
// "Dev1/port1"). kErrorWatchdogExpirationCount when the lengths differ
// (checked before anything is paired), kErrorWatchdogNoOutputs for none,
// kErrorPhysicalChannelKind naming a channel of another kind,
// kErrorWatchdogStateInvalid naming the state (or an analog value outside
// the output's range), kErrorTaskIsRunning. All or nothing.
QZVYXFU_API void CfgWatchdogAOExpirStates(tTask* task, const tVector<tWideString>& channels,
                                          const tVector<double>& values,
                                          const tVector<nQZVYXA100::tWatchdogAOExpirState>& states,
                                          tStatus2& status);
QZVYXFU_API void CfgWatchdogCOExpirStates(tTask* task, const tVector<tWideString>& channels,
                                          const tVector<nQZVYXA100::tWatchdogCOExpirState>& states,
                                          tStatus2& status);
QZVYXFU_API void CfgWatchdogDOExpirStates(tTask* task, const tVector<tWideString>& channels,
                                          const tVector<nQZVYXA100::tLevel>& states, tStatus2& status);

}  // namespace nQZMSAI100
