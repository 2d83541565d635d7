// The framework's enumerations as its callers pass them: plain 32-bit values
// that travel unchanged from the host and that the framework validates (the
// values of nQZVYXA100 are rows of codegen/enumerations.tsv).
#pragma once

#include <cstdint>
#include <qzvyx/enumerations.h>
#include <string>
#include <utility>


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
