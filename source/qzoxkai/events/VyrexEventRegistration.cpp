// The host's event procedures of a task refnum: VyrRegisterEvent makes the
// notifier of the event and registers it with the framework, which owns it
// from then on; VyrUnregisterEvent has the framework drop it. The library
// keeps no table of registrations.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/events.h>

#include <string>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostBinding.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "source/qzoxkai/events/tDoneStatusEventNotifier.h"
#include "source/qzoxkai/events/tEveryNSamplesEventNotifier.h"
#include "source/qzoxkai/events/tSignalEventNotifier.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = nStatusSource::kEventRegistration;

using nQZMSAI100::tTask;
tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// The traced label of an event type; empty for a type without an event.
const char* eventLabel(uint32_t eventType) {
  switch (eventType) {
    case kHostEventSignal: return "Signal";
    case kHostEventDoneStatus: return "DoneStatus";
    case kHostEventEveryNAcquired: return "EveryNSamplesAcqIntoBuffer";
    case kHostEventEveryNTransferred: return "EveryNSamplesTransferredFromBuffer";
    default: return "";
  }
}

void traceEvent(tTraceDescriptors& p, uint32_t eventType) {
  const char* label = eventLabel(eventType);
  p.text("event", label, int32_t(std::char_traits<char>::length(label)));
}

void raise(tStatus2& status, int32_t code, uint32_t line) { setStatusCode(status, code, kSource, line); }

// The value the first parameter points to: the signal or the sample count.
// A call without one (no parameter, a null array or pointer) is refused.
bool firstParameter(int32_t count, void** parameters, uint32_t& value, tStatus2& status) {
  if (count < 1 || !parameters || !parameters[0]) {
    raise(status, kErrorNullOutput, QZ_OWN_LINE);
    return false;
  }
  value = *static_cast<const uint32_t*>(parameters[0]);
  return true;
}

// Registers the notifier of the event with the framework; a refused (or
// unmade) registration leaves no notifier.
template <class Notifier, class Register>
void registerNotifier(Notifier* notifier, tStatus2& status, Register&& registration) {
  if (!notifier) return raise(status, kErrorOutOfMemory, QZ_OWN_LINE);
  registration(notifier);
  if (status.isFatal()) delete notifier;
}

void registerEvent(tTask* task, uint32_t eventType, int32_t count, void** parameters, tStatus2& status) {
  if (!findHostFunctionByName(kUDRegisterSesnKindName) || !findHostFunctionByName(kOMFlushPendingEventsName))
    return raise(status, kErrorHostEventsNotSupported, QZ_OWN_LINE);
  uint32_t value = 0;
  switch (eventType) {
    case kHostEventSignal:
      if (!firstParameter(count, parameters, value, status)) return;
      return registerNotifier(new tSignalEventNotifier(task), status, [&](tSignalEventNotifier* notifier) {
        nQZMSAI100::registerSignalEvent(task, int32_t(value), notifier, 0, status);
      });
    case kHostEventDoneStatus:
      return registerNotifier(new tDoneStatusEventNotifier(task), status, [&](tDoneStatusEventNotifier* notifier) {
        nQZMSAI100::registerDoneStatusEvent(task, notifier, 0, status);
      });
    case kHostEventEveryNAcquired:
    case kHostEventEveryNTransferred:
      if (!firstParameter(count, parameters, value, status)) return;
      return registerNotifier(
          new tEveryNSamplesEventNotifier(task, eventType), status, [&](tEveryNSamplesEventNotifier* notifier) {
            if (eventType == kHostEventEveryNAcquired)
              nQZMSAI100::registerEveryNSamplesAcqIntoBufferEvent(task, value, notifier, 0, status);
            else
              nQZMSAI100::registerEveryNSamplesTransferredFromBufferEvent(task, value, notifier, 0, status);
          });
    default:
      return;  // no event of that type: nothing registered
  }
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrRegisterEvent(VyrTaskHandle task, uint32_t eventType, int32_t nParams, void** params,
                                     LStrHandle* errorText) {
  return runFrame<kTaskExportCallersTextForm>(
      {.tracedName = "VyrRegisterEvent", .errorTextAddress = errorText, .source = kSource,
       .errorTextName = "extendedErrorInfo"},
      asTask(task),
      [&](tTraceDescriptors& p) {
        traceEvent(p, eventType);
        p.scalar("nParams", nParams, kTraceI32);
      },
      [&](tStatus2& status) { registerEvent(asTask(task), eventType, nParams, params, status); });
}

QZOXKAI_API int32_t VyrUnregisterEvent(VyrTaskHandle task, uint32_t eventType) {
  return runFrame<kStateQueryForm>(
      {.tracedName = "VyrUnregisterEvent", .source = kSource}, asTask(task),
      [&](tTraceDescriptors& p) { traceEvent(p, eventType); },
      [&](tStatus2& status) { nQZMSAI100::unregisterEvent(asTask(task), int32_t(eventType), status); });
}

}  // extern "C"
