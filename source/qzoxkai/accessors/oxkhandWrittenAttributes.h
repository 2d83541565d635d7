// The accessors written by hand among the per-attribute exports: the
// absolute times of a task's timing and its analog-input channels'
// calibration dates, the desired-value getters, the channels a read
// delivers, the task's name and the single-value getters.
//
// The time exports (timing timestamps and calibration dates) test their
// attribute identifier before anything else; a wrong one is
// kErrorAttributeClassMismatch at the export's line and leaves the caller's value as it
// was. Only then does the call take the task's lock, put the selector into
// the task's active-channel string (emptied when it holds no text) and run
// the worker on the selected devices' timing objects or the selected
// channels; the lock is released before the returns are traced. Neither
// traces "taskName". A get writes the four words of the time into the
// caller's value whatever the worker left (zero after a failure from
// there on); a set copies the caller's four words in unchanged. Times pass
// between host and framework as they are: the unsigned fraction of a
// second, then the signed whole seconds.
//
// The desired-value getters take no identifier test: any attribute of
// their class and type. They run under the task's lock from the null test
// to the traced returns, trace "taskName", and write the caller's value only
// when the worker succeeded.
//
// A null value pointer is kErrorNullOutput, never written or read through.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <oxkrt/hostWaveform.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>

namespace nQZOXKAI100 {

inline constexpr const char* kHandWrittenSource = nStatusSource::kHandWrittenAttributes;

// Which objects an export's selector picks.
enum class tAttributeScope : uint8_t {
  kTiming,   // devices: the task's timing objects on them
  kChannel,  // channels
};

// One time export: its traced name, its attribute, the line of its
// identifier test, its scope, and which error text its returns trace: the
// text made for the trace ("extendedErrorInfoForPeekr") or the caller's
// handle as it came in ("extendedErrorInfo").
struct tTimeExport {
  const char* tracedName;
  uint32_t attributeID;
  uint32_t line;
  tAttributeScope scope;
  bool tracesMadeText;
};

int32_t runGetTimeExport(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                         tHostTimestamp* value, LStrHandle* errorText);
int32_t runSetTimeExport(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                         const tHostTimestamp* value, LStrHandle* errorText);
int32_t runResetTimeExport(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                           LStrHandle* errorText);

// One desired-value getter: its traced name, the line of its null test, its
// scope and whether "attributeID" is traced before "activeProperty".
struct tDesiredExport {
  const char* tracedName;
  uint32_t line;
  tAttributeScope scope;
  bool attributeIDFirst;
};

int32_t runDesiredExport(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty,
                         uint32_t attributeID, double* value, LStrHandle* errorText);
int32_t runDesiredExport(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty,
                         uint32_t attributeID, int32_t* value, LStrHandle* errorText);
int32_t runDesiredExport(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty,
                         uint32_t attributeID, uint32_t* value, LStrHandle* errorText);

}  // namespace nQZOXKAI100
