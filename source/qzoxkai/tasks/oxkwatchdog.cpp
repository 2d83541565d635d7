// The watchdog exports: the control of a watchdog task's timer, and the
// expiration states of its analog, counter and digital outputs. Actions and
// states travel unchanged to the framework, which judges them; only
// VyrWatchdogControl holds the task's lock.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/runningTaskApi.h>

#include <string>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostArrays.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"

namespace nQZOXKAI100 {

namespace {

using nQZMSAI100::tTask;
tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

void traceAction(tTraceDescriptors& p, uint32_t action) {
  const char* label = action == 0 ? "ResetTimer" : action == 1 ? "ClearExpiration" : "";
  p.text("watchdogAction", label, int32_t(std::char_traits<char>::length(label)));
}

// A host array by reference: absent when the reference or its handle is null.
template <class Handle>
bool present(Handle* reference) {
  return reference && *reference;
}

// The host's 32-bit states as the framework's enumeration, and its values,
// converted once into the framework's vectors.
template <class State>
void hostStates(UHandle handle, nQZPAL100::tVector<State>& out, tStatus2& status) {
  eachHostArrayElement<uint32_t>(handle, status, [&](uint32_t value) { return out.push_back(State(int32_t(value))); });
}

void hostValues(UHandle handle, nQZPAL100::tVector<double>& out, tStatus2& status) {
  eachHostArrayElement<double>(handle, status, [&](double value) { return out.push_back(value); });
}

// The one shape of the three expiration-state exports: the arrays traced
// as far as they are present, converted only when all are, and the
// framework called with what the conversions gave (empty vectors when an
// array is absent; the framework judges them, and does nothing after a
// conversion's error).
struct tExpirationArrays {
  const char* channelsName;
  LStrArrayHandle* channels;
  const char* valuesName;  // null: the export has no values
  UHandle* values;
  const char* statesName;
  UHandle* states;
};

template <class State, class Framework>
int32_t expirationStatesExport(const char* tracedName, VyrTaskHandle task, const tExpirationArrays& arrays,
                               LStrHandle* errorText, Framework framework) {
  return runUnlockedTaskExport(
      tracedName, asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        if (present(arrays.channels)) p.stringArray(arrays.channelsName, reinterpret_cast<UHandle>(*arrays.channels));
        if (arrays.valuesName && present(arrays.values))
          p.numericArray(arrays.valuesName, *arrays.values, 1, int32_t(sizeof(double)), kTraceF64Array);
        if (present(arrays.states))
          p.numericArray(arrays.statesName, *arrays.states, 1, int32_t(sizeof(int32_t)), kTraceI32Array);
      },
      [&](tStatus2& status) {
        tNameVector channels;
        nQZPAL100::tVector<double> values;
        nQZPAL100::tVector<State> states;
        const bool all =
            present(arrays.channels) && (!arrays.valuesName || present(arrays.values)) && present(arrays.states);
        if (all) {
          hostNames(*arrays.channels, channels, status);
          if (arrays.valuesName && status.isNotFatal()) hostValues(*arrays.values, values, status);
          if (status.isNotFatal()) hostStates(*arrays.states, states, status);
        }
        framework(asTask(task), channels, values, states, status);
      });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrWatchdogControl(VyrTaskHandle task, uint32_t watchdogAction, LStrHandle* errorText) {
  return runTaskExport(
      "VyrWatchdogControl", asTask(task), errorText, [&](tTraceDescriptors& p) { traceAction(p, watchdogAction); },
      [&](tStatus2& status) { nQZMSAI100::WatchdogControl(asTask(task), watchdogAction, status); });
}

QZOXKAI_API int32_t VyrWatchdogControl1620(VyrTaskHandle task, uint32_t watchdogAction, int32_t incomingStatus,
                                           LStrHandle* errorText) {
  return runUnlockedTaskExport(
      "VyrWatchdogControl", asTask(task), errorText,
      [&](tTraceDescriptors& p) {
        traceAction(p, watchdogAction);
        p.scalar("incomingStatus", incomingStatus, kTraceI32);
      },
      [&](tStatus2& status) {
        nQZMSAI100::WatchdogControl1620(asTask(task), watchdogAction, incomingStatus, status);
      });
}

#include "watchdogExpirationStates.inc"

}  // extern "C"
