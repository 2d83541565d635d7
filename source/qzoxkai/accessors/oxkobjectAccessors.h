// What the accessors of the task itself, its reader, writer and devices, and
// of device capabilities add to the accessor frame (oxkaccessorFrame.h):
//   - the selector of the multi-device exports;
//   - the value kinds of Boolean and u32 lists (host numeric arrays of type
//     codes 5 and 7) and of host paths;
//   - the shapes of the capabilities exports, which take the caller's
//     configuration session and a device name instead of a task, and no
//     lock: the frame's named-object kind, with the devices as its instance;
//   - the device workers in the form the frame hands them (with names).
#pragma once

#include <cstdint>
#include <vector>

#include <qzstatus/statusCodes.h>

#include "source/qzoxkai/accessors/oxkaccessorFrame.h"
#include "source/qzoxkai/attributes/oxkdeviceAttributes.h"
#include "source/qzoxkai/attributes/oxkobjectAttributes.h"

namespace nQZOXKAI100 {

// The device workers with the selector's names, which they do not use.
template <class T, void (*Worker)(tTask&, tAttributeID, T&, tStatus2&)>
void getOnDevices(tTask& task, const tNameList&, tAttributeID attributeID, T& value, tStatus2& status) {
  Worker(task, attributeID, value, status);
}
template <class T, void (*Worker)(tTask&, tAttributeID, const T&, tStatus2&)>
void setOnDevices(tTask& task, const tNameList&, tAttributeID attributeID, const T& value, tStatus2& status) {
  Worker(task, attributeID, value, status);
}
template <void (*Worker)(tTask&, tAttributeID, tStatus2&)>
void resetOnDevices(tTask& task, const tNameList&, tAttributeID attributeID, tStatus2& status) {
  Worker(task, attributeID, status);
}

namespace nAccessor {

// The devices the selector names (multi-device attributes): the selector
// replaces the task's active-channel string, whose names go to the worker.
// Which devices hold the attribute is the framework's to say.
struct tDeviceListSelector {
  static constexpr bool kTakesSelector = true;
  void select(tTask& task, LStrHandle* activeProperty, tAttributeID, tStatus2& status) {
    replaceActiveChannelString(task, activeProperty, status);
    nQZMSAI100::parseColonSyntaxStringToListW(nQZMSAI100::getActiveChannelString(task), _names, status);
  }
  const tNameList& names() const { return _names; }

 private:
  tNameList _names;
};

// A host error result as the error that stands for it (nothing for 0).
void raiseHostPathResult(MgErr result, uint32_t line, tStatus2& status);

// A list of u32 values for the framework in a host numeric array: one byte
// per element for Booleans (type code 5, every non-zero value true both
// ways), else a u32 array (type code 7); the elements from byte 4.
template <bool Boolean>
struct tU32ListKind : tConvertedKind<tU32ListKind<Boolean>, UHandle, tU32Vector> {
  using tHost = UHandle;
  static void preset(tHost&) {}
  static void traceValue(tTraceDescriptors& d, const tHost* value) {
    UHandle array = value ? *value : nullptr;
    if (array && *array) d.numericArray("paramValue", array, 1, Boolean ? 1 : 4, Boolean ? kTraceBoolArray : kTraceU32Array);
  }
  static void clearAfterFailure(tHost& value) { emptyNumericArray(&value); }

  static void toHost(const tU32Vector& values, tHost& array, tStatus2& status);
  static void fromHost(const tHost& array, tAttributeID, tU32Vector& values, tStatus2& status);
};
using tBoolVectorKind = tU32ListKind<true>;
using tU32VectorKind = tU32ListKind<false>;
extern template struct tU32ListKind<true>;
extern template struct tU32ListKind<false>;

// A host path, turned into the framework's text and back by the host's
// path functions (the text in the system code page, not white-space
// filtered). A get that fails leaves the host's not-a-path value; a path
// the host cannot turn into text, or text it cannot turn into a path, is an
// error and sets nothing.
struct tPathKind : tConvertedKind<tPathKind, Path, tAttributeWString> {
  using tHost = Path;
  static void preset(tHost&) {}
  // The path's text under "pathStrTemp" (empty when the host cannot give
  // it, and on a get's results then nothing); "paramValue", empty, without a
  // path.
  static void traceValue(tTraceDescriptors& d, const tHost* value);
  static void clearAfterFailure(tHost& value) { value = FNotAPath(value); }

  static void toHost(const tAttributeWString& text, tHost& path, tStatus2& status);
  static void fromHost(const tHost& path, tAttributeID, tAttributeWString& text, tStatus2& status);
};

// The devices of the capabilities exports, the named-object kind's
// instance: the session-qualified name (the frame's) as the
// framework's capabilities calls take it.
struct tCapabilitiesDevices {
  using tObject = tAttributeWString;
  static void lookUp(void* session, LStrHandle* name, tAttributeWString& device, tStatus2& status);
};

// The object of a capabilities export: the device the selector names in
// the caller's session, traced as "activeProperty"; a get or set refuses a
// null value first.
inline tNamedObject<tCapabilitiesDevices> capabilitiesDevice(void* session, LStrHandle* activeProperty,
                                                              const void* value, bool valueNeeded, uint32_t line) {
  return {.session = session,
          .name = activeProperty,
          .tracedName = "activeProperty",
          .checks = {.checksOutput = valueNeeded, .output = value, .nullLine = line},
          .source = kAccessorSource};
}

}  // namespace nAccessor

// The capabilities shapes: as the frame's, on the named-object kind: the
// device the selector names in the caller's session, without a task and
// without a lock. A get's output is emptied after any failure, a refused
// device's too.
template <class Kind, class... Workers>
int32_t runCapabilitiesGetAccessor(const char* tracedName, void* session, LStrHandle* activeProperty,
                                   uint32_t attributeID, typename Kind::tHost* paramValue, LStrHandle* errorText,
                                   Workers... workers) {
  using namespace nAccessor;
  if (paramValue) Kind::preset(*paramValue);
  return runFrame<kNamedObjectExportForm>(
      {.tracedName = tracedName, .errorTextAddress = errorText},
      capabilitiesDevice(session, activeProperty, paramValue, true, QZ_OWN_LINE),
      [&](tTraceDescriptors& d) { d.scalar("attributeID", attributeID, kTraceGetAttributeId); },
      workOrNotFound(
          [&](tStatus2& status, const tAttributeWString& device) {
            // Caught here, so that the output is emptied before it is traced.
            runCatchingExceptions(status, kAccessorSource, [&](tStatus2& status) {
              Kind::get(device, nQZMSAI100::emptyDeviceListW(), attributeID, *paramValue, status, workers...);
            });
            reportClassMismatch(attributeID, status);
            if (status.isFatal()) Kind::clearAfterFailure(*paramValue);
          },
          [&](tStatus2& status) {
            reportClassMismatch(attributeID, status);
            Kind::clearAfterFailure(*paramValue);
          }),
      [&](tTraceDescriptors& d) { Kind::traceValue(d, paramValue); });
}

template <class Kind, class... Workers>
int32_t runCapabilitiesSetAccessor(const char* tracedName, void* session, LStrHandle* activeProperty,
                                   uint32_t attributeID, const typename Kind::tHost* paramValue,
                                   LStrHandle* errorText, Workers... workers) {
  using namespace nAccessor;
  return runFrame<kNamedObjectExportForm>(
      {.tracedName = tracedName, .errorTextAddress = errorText},
      capabilitiesDevice(session, activeProperty, paramValue, true, QZ_OWN_LINE),
      [&](tTraceDescriptors& d) {
        d.scalar("attributeID", attributeID, kTraceSetAttributeId);
        Kind::traceValue(d, paramValue);
      },
      workOrNotFound(
          [&](tStatus2& status, const tAttributeWString& device) {
            Kind::set(device, nQZMSAI100::emptyDeviceListW(), attributeID, *paramValue, status, workers...);
            reportClassMismatch(attributeID, status);
          },
          [&](tStatus2& status) { reportClassMismatch(attributeID, status); }));
}

template <class Reset, class... Reset64>
int32_t runCapabilitiesResetAccessor(const char* tracedName, void* session, LStrHandle* activeProperty,
                                     uint32_t attributeID, LStrHandle* errorText, Reset reset, Reset64... reset64) {
  using namespace nAccessor;
  return runFrame<kNamedObjectExportForm>(
      {.tracedName = tracedName, .errorTextAddress = errorText},
      capabilitiesDevice(session, activeProperty, nullptr, false, 0),
      [&](tTraceDescriptors& d) { d.scalar("attributeID", attributeID, kTraceSetAttributeId); },
      workOrNotFound(
          [&](tStatus2& status, const tAttributeWString& device) {
            reset(device, nQZMSAI100::emptyDeviceListW(), attributeID, status);
            if constexpr (sizeof...(Reset64) == 1)
              if (retryAs64Bit(status)) (reset64(device, nQZMSAI100::emptyDeviceListW(), attributeID, status), ...);
            reportClassMismatch(attributeID, status);
          },
          [&](tStatus2& status) { reportClassMismatch(attributeID, status); }));
}

}  // namespace nQZOXKAI100
