// The framework's enumerations as its callers pass them: plain 32-bit values
// that travel unchanged from the host and that the framework validates.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace nQZVYXA100 {

// Sample modes.
enum tAcquisitionType : int32_t {
  kAcquisitionFinite = 10178,
  kAcquisitionContinuous = 10123,
  kAcquisitionHWTimedSinglePoint = 12522,
};

// How samples are timed (the sample timing type, attribute 0x1347).
enum tSampleTimingType : int32_t {
  kTimingSampleClock = 10388,
  kTimingOnDemand = 10390,
  kTimingHandshake = 10391,
  kTimingImplicit = 10392,
  kTimingChangeDetection = 10393,
  kTimingBurstHandshake = 10394,
  kTimingPipelinedSampleClock = 10395,
};

enum tEdge : int32_t {
  kEdgeRising = 10280,
  kEdgeFalling = 10281,
};

enum tLevel : int32_t {
  kLevelLow = 10214,
  kLevelHigh = 10215,
  kLevelTristate = 10216,
};

enum tPolarity : int32_t {
  kPolarityActiveHigh = 10217,
  kPolarityActiveLow = 10218,
};

// Analog-input terminal configurations.
enum tTerminalConfiguration : int32_t {
  kTerminalDefault = -1,
  kTerminalRSE = 10301,
  kTerminalNRSE = 10302,
  kTerminalDifferential = 10303,
  kTerminalPseudoDifferential = 10304,
};

// The events whose time a task can tell.
enum tTimestampEvent : int32_t {
  kTimestampReferenceTrigger = 12490,
  kTimestampStartTrigger = 12491,
  kTimestampArmStartTrigger = 14641,
  kTimestampFirstSample = 16130,
};

// Kinds of trigger.
enum tTriggerType : int32_t {
  kTriggerNone = 10410,
  kTriggerDigitalEdge = 10411,
  kTriggerAnalogEdge = 10099,
  kTriggerAnalogWindow = 10103,
  kTriggerDigitalPattern = 10398,
  kTriggerTime = 15996,
  kTriggerAnalogMultiEdge = 16108,
};

// The slope of an analog edge.
enum tSlope : int32_t {
  kSlopeRising = 10280,
  kSlopeFalling = 10171,
};

// When an analog window trigger fires.
enum tWindowTriggerCondition1 : int32_t {
  kWindowEnteringWindow = 10163,
  kWindowLeavingWindow = 10208,
};

// When a digital pattern trigger fires.
enum tDigitalPatternCondition : int32_t {
  kPatternMatches = 10254,
  kPatternDoesNotMatch = 10253,
};

// The time base of a time trigger.
enum tTimescale : int32_t {
  kTimescaleHostTime = 16126,
  kTimescaleIODeviceTime = 15986,
};

// The signals a task can route to a terminal, and the software triggers.
enum tSignalID : int32_t {
  kSignalSampleClock = 12487,
  kSignalReferenceTrigger = 12490,
  kSignalStartTrigger = 12491,
  kSignalCounterOutputEvent = 12494,
  kSignalChangeDetectionEvent = 12511,
  kSignalWatchdogTimerExpiredEvent = 12512,
};
enum tSoftwareTrigger : int32_t {
  kSoftwareTriggerReference = 12490,
  kSoftwareTriggerStart = 12491,
};

// Logging of a task's samples to a file (MAPIConfigureLogging).
enum tLoggingMode : int32_t {
  kLoggingOff = 16300,         // no logging
  kLoggingLogOnly = 16301,     // every sample goes to the file; reads are refused
  kLoggingLogAndRead = 16302,  // every sample goes to the file, and reads go on as without logging
};

// How the log file is opened when the run begins.
enum tLoggingOperation : int32_t {
  kLoggingOpen = 16310,             // an existing file, appended to; a missing one is an error
  kLoggingOpenOrCreate = 16311,     // appended to when it exists, else created
  kLoggingCreateOrReplace = 16312,  // created, an existing file replaced
  kLoggingCreate = 16313,           // created; an existing file is an error
};

// What an analog output does when its watchdog timer expires.
enum tWatchdogAOExpirState : int32_t {
  kWatchdogAOVoltage = 16320,   // goes to the value given, in volts
  kWatchdogAOCurrent = 16321,   // goes to the value given, in amperes (outputs that source current)
  kWatchdogAONoChange = 16322,  // keeps its level
};

// What a counter output does when its watchdog timer expires.
enum tWatchdogCOExpirState : int32_t {
  kWatchdogCOLow = 16330,
  kWatchdogCOHigh = 16331,
  kWatchdogCONoChange = 16332,
};

}  // namespace nQZVYXA100

namespace nQZMAS100 {

// The states a user sees a task in.
enum tTaskState : uint32_t {
  kTaskUnverified = 0,
  kTaskVerified = 1,
  kTaskReserved = 2,
  kTaskCommitted = 3,
  kTaskRunning = 4,
  kTaskDone = 5,    // a finite task that has all its samples and is not yet stopped
  kTaskAborted = 6,
};

// Whether a task's attributes were verified since they last changed: a set
// or reset makes them not verified, a verify (or a start) verified again.
enum tAttributeState : uint32_t {
  kAttributesNotVerified = 0,
  kAttributesVerified = 1,
};

// What a task's run is doing.
enum tRuntimeState : uint32_t {
  kRuntimeIdle = 0,       // no run: never started, stopped, or its configuration changed
  kRuntimeArmed = 1,      // started, waiting for its start trigger
  kRuntimeAcquiring = 2,  // running: acquiring or generating
  kRuntimeDone = 3,       // a finite run that has all its samples and is not yet stopped
  kRuntimeAborted = 4,    // aborted, until the next action
};

}  // namespace nQZMAS100

namespace nQZMSAI100 {

// Control actions of MAPIControl130.
enum tControlAction : uint32_t {
  kActionStart = 0,
  kActionStop = 1,
  kActionVerify = 2,
  kActionCommit = 3,
  kActionReserve = 4,
  kActionUnreserve = 5,
  kActionAbort = 6,
  kActionUncommit = 7,  // a committed task back to reserved
};

}  // namespace nQZMSAI100

namespace nQZMS100 {

// A configuration store's location, and the formats of a task's
// configuration text.
struct tURL {
  enum tFileFormat : uint32_t {
    kFileFormatINI = 0,
    kFileFormatTabDelimited = 1,
  };
  tURL() = default;
  explicit tURL(std::u16string location_) : location(std::move(location_)) {}
  std::u16string location;  // as the creators read a location; empty: the default store
};

}  // namespace nQZMS100

namespace nQZMSAI100 {
using nQZMS100::tURL;
// Actions of WatchdogControl.
enum tWatchdogAction : uint32_t {
  kWatchdogResetTimer = 0,
  kWatchdogClearExpiration = 1,
};

}  // namespace nQZMSAI100
