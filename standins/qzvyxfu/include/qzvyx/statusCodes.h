// The codes the task model of the framework raises, besides those of the
// hardware-configuration library it passes on.
#pragma once

#include <cstdint>

#include <qzmhwcf/qzmhwcf.h>

namespace nQZMSAI100 {

// Shared with every layer.
inline constexpr int32_t kErrorOutOfMemory = -50352;
inline constexpr int32_t kErrorNullOutput = -200604;             // a required output pointer is null
inline constexpr int32_t kErrorValueNotSupported = -200077;      // an enumerated value the object does not take

// Tasks.
inline constexpr int32_t kErrorInvalidTask = -200088;            // null, unknown or destroyed task
inline constexpr int32_t kErrorTaskAlreadyRunning = -200479;     // start of a running (or done, not stopped) task
inline constexpr int32_t kErrorTaskNameInUse = -201101;          // a live task already has the name
inline constexpr int32_t kErrorTaskNotFound = -201102;           // no live or stored task of that name
inline constexpr int32_t kErrorNoChannels = -201104;             // the task has no channels to run
inline constexpr int32_t kErrorMixedChannelTypes = -201105;      // channels of different kinds in one task
inline constexpr int32_t kErrorDuplicateChannel = -201106;       // a channel or physical channel given twice
inline constexpr int32_t kErrorTaskIsRunning = -201111;          // a change that a running task cannot take
inline constexpr int32_t kErrorResourceReserved = -201112;       // another task holds the device's subsystem
inline constexpr int32_t kErrorInvalidControlAction = -201113;   // a control action the framework does not know
inline constexpr int32_t kErrorTaskAborted = -201114;            // the task was aborted during (or before) a wait
inline constexpr int32_t kErrorTaskNotRunning = -201115;         // a wait that needs a running task
inline constexpr int32_t kErrorDummyTaskCannotRun = -201122;     // a dummy task asked for hardware
inline constexpr int32_t kErrorTaskNotInConfiguration = -201128; // the configuration text holds no such task
inline constexpr int32_t kErrorUnsupportedFileFormat = -201132;  // a configuration format other than INI or tab-delimited
inline constexpr int32_t kErrorRemoteTargetNotSupported = -201121;  // a remote system this driver cannot reach

// Waits.
inline constexpr int32_t kErrorWaitUntilDoneTimedOut = -200560;
inline constexpr int32_t kErrorSampleClockWaitTimedOut = -201116;
inline constexpr int32_t kErrorNotSampleClockTimed = -201117;    // a sample-clock wait on a task without one
inline constexpr int32_t kErrorTimestampNotAvailable = -201118;  // the task has no such timestamp event
inline constexpr int32_t kErrorTimestampWaitTimedOut = -201119;
inline constexpr int32_t kErrorInvalidTimeout = -201120;         // a time-out that is NaN or below -1

// Timing.
inline constexpr int32_t kErrorRateOutOfRange = -201108;
inline constexpr int32_t kErrorInvalidSampleCount = -201109;     // a finite task of no samples
inline constexpr int32_t kErrorTimingTypeNotSupported = -201110;
inline constexpr int32_t kErrorNotDigitalLine = -201130;         // a change-detection line that is no digital line

// Devices and other task kinds.
inline constexpr int32_t kErrorNotASwitch = -201123;
inline constexpr int32_t kErrorWatchdogNotSupported = -201124;
inline constexpr int32_t kErrorWatchdogSettingsInvalid = -201125;

// Passed on from the hardware-configuration library.
inline constexpr int32_t kErrorDeviceNotFound = nQZMHWCF100::kErrorDeviceNotFound;
inline constexpr int32_t kErrorPhysicalChannelNotFound = nQZMHWCF100::kErrorPhysicalChannelNotFound;
inline constexpr int32_t kErrorTerminalNotFound = nQZMHWCF100::kErrorTerminalNotFound;
inline constexpr int32_t kErrorSelfTestFailed = nQZMHWCF100::kErrorSelfTestFailed;
inline constexpr int32_t kErrorConfigurationSyntax = nQZMHWCF100::kErrorConfigurationSyntax;
inline constexpr int32_t kErrorInvalidListSyntax = nQZMHWCF100::kErrorInvalidListSyntax;
inline constexpr int32_t kErrorListTooLong = nQZMHWCF100::kErrorListTooLong;
inline constexpr int32_t kErrorStoreNotReadable = nQZMHWCF100::kErrorFileNotReadable;

// A stop that ended a finite task before it had all its samples.
inline constexpr int32_t kWarningStoppedBeforeDone = 200052;

// Report keys of the framework's descriptions beyond the status library's.
inline constexpr int32_t kReportKeyMinimum = 45;  // the smallest value allowed
inline constexpr int32_t kReportKeyMaximum = 46;  // the largest value allowed

}  // namespace nQZMSAI100
