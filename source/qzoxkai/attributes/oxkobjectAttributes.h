// The work of the typed accessors whose attribute the framework gives
// whole: the task's reader and writer (one attribute object each, read and
// changed here through the attribute protocol), the task itself and device
// capabilities (typed values through the framework's generic calls), and
// the multi-device get (one attribute object for the listed devices).
//
// Every worker takes the target (the task, or a device's session-qualified
// name), the list of names the accessor's selector made (unused here but
// by the multi-device get), the attribute identifier, the value and the
// status, and does nothing once the status holds an error. A get writes its
// output only from an attribute it found; a set or reset that changes the
// reader's or writer's attribute marks the task not verified.
//
// An attribute of another class or value type than the worker's gives the
// bare code kErrorWrongClass, which the 32-bit accessors answer by retrying with the
// 64-bit worker (for capabilities and the task's own attributes the same
// framework call with a 64-bit value).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include <qzvyx/attributes/tValue.h>
#include <qzvyx/capabilities.h>
#include <qzvyx/deviceAttributes.h>
#include <qzvyx/taskAttributes.h>
#include <qzvyx/timingAttributes.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tTask;
using nQZMSAI100::tU32Vector;
using tNameList = nQZPAL100::tVector<std::u16string>;

// The objects that give one attribute object per identifier.
struct tReader {
  static iAttribute* lookUp(tTask& task, tAttributeID attributeID, tStatus2& status) {
    return nQZMSAI100::getReadAttributePtr(task, attributeID, status);
  }
};
struct tWriter {
  static iAttribute* lookUp(tTask& task, tAttributeID attributeID, tStatus2& status) {
    return nQZMSAI100::getWriteAttributePtr(task, attributeID, status);
  }
};

// Reader and writer (tReader, tWriter): `A` is the attribute class read or
// changed.
template <class A, class Object>
void getObjectAttribute(tTask& task, const tNameList& names, tAttributeID attributeID,
                        typename A::value_type& value, tStatus2& status);
template <class A, class Object>
void setObjectAttribute(tTask& task, const tNameList& names, tAttributeID attributeID,
                        const typename A::value_type& value, tStatus2& status);
template <class A, class Object>
void resetObjectAttribute(tTask& task, const tNameList& names, tAttributeID attributeID, tStatus2& status);


// The task's own attributes: `T` is the value type the framework is asked for.
template <class T>
void getTaskValue(tTask& task, const tNameList& names, tAttributeID attributeID, T& value, tStatus2& status);
template <class T>
void setTaskValue(tTask& task, const tNameList& names, tAttributeID attributeID, const T& value, tStatus2& status);
void resetTaskValue(tTask& task, const tNameList& names, tAttributeID attributeID, tStatus2& status);

// The multi-device get: the one attribute object the framework gives for
// the listed devices (after verifying the task's attributes); its coerced
// value, also when its retrieval strategy has just failed.
template <class A>
void getDeviceMultiAttribute(tTask& task, const tNameList& devices, tAttributeID attributeID,
                             typename A::value_type& value, tStatus2& status);

// Device capabilities, by the device's session-qualified name. The list
// gets take kErrorAttributeNotSupported and kErrorAttributeHasNoValue as an empty list.
template <class T>
void getCapabilitiesValue(const tAttributeWString& device, const tNameList& names, tAttributeID attributeID, T& value,
                          tStatus2& status);
template <class T>
void setCapabilitiesValue(const tAttributeWString& device, const tNameList& names, tAttributeID attributeID,
                          const T& value, tStatus2& status);
void resetCapabilitiesValue(const tAttributeWString& device, const tNameList& names, tAttributeID attributeID,
                            tStatus2& status);


// --- Implementation ---

namespace nObjectAttributes {

// Whether a set would change nothing: the value is already there and no
// commit is due.
template <class A>
bool setLeavesUnchanged(const A& attribute, const typename A::value_type& value) {
  return attribute.state == nQZMEL200::kAttributeStateSet && !attribute.committalStrategy &&
         attributeValuesEqual(attribute.desiredValue, value);
}

// The value held by a typed value of T; kErrorWrongClass (bare) when it holds another.
template <class T>
void takeValue(const nQZMSAI100::tValue& held, T& value, tStatus2& status) {
  if (status.isFatal()) return;
  const T* typed = held.get<T>();
  if (!typed) return setBareStatusCode(status, kErrorWrongClass);
  value = *typed;
  if (nQZMEL200::attributeValueAllocationFailed(value))
    status.setCode(kErrorOutOfMemory, kComponent, kAttributeSource, QZ_OWN_LINE);
}

template <class T>
constexpr bool kIsList = !std::is_arithmetic_v<T> && !std::is_same_v<T, tAttributeWString>;

}  // namespace nObjectAttributes

template <class A, class Object>
void getObjectAttribute(tTask& task, const tNameList&, tAttributeID attributeID, typename A::value_type& value,
                        tStatus2& status) {
  nQZMSAI100::verifyAttributes(task, status);
  iAttribute* entry = Object::lookUp(task, attributeID, status);
  A* attribute = castToAttribute<A>(entry, status);
  if (!attribute) return;
  attribute->_invokeRetrievalStrategy(status);
  value = attribute->coercedValue;  // the current value, also after a failed retrieval
  checkAttributeAllocation(value, status);
}

template <class A, class Object>
void setObjectAttribute(tTask& task, const tNameList&, tAttributeID attributeID, const typename A::value_type& value,
                        tStatus2& status) {
  iAttribute* entry = Object::lookUp(task, attributeID, status);
  A* attribute = castToAttribute<A>(entry, status);
  if (!attribute || nObjectAttributes::setLeavesUnchanged(*attribute, value)) return;
  if (setAttributeCommitted(*attribute, 1, value, status)) nQZMSAI100::setAttributeStateNotVerified(task, status);
}

template <class A, class Object>
void resetObjectAttribute(tTask& task, const tNameList&, tAttributeID attributeID, tStatus2& status) {
  iAttribute* entry = Object::lookUp(task, attributeID, status);
  A* attribute = castToAttribute<A>(entry, status);
  if (attribute && resetAttributeCommitted(*attribute, status)) nQZMSAI100::setAttributeStateNotVerified(task, status);
}

template <class T>
void getTaskValue(tTask& task, const tNameList&, tAttributeID attributeID, T& value, tStatus2& status) {
  if (status.isFatal()) return;
  nQZMSAI100::tValue held{T{}};
  nQZMSAI100::getTaskAttribute(task, attributeID, held, status);
  nObjectAttributes::takeValue(held, value, status);
}

template <class T>
void setTaskValue(tTask& task, const tNameList&, tAttributeID attributeID, const T& value, tStatus2& status) {
  if (status.isFatal()) return;
  const nQZMSAI100::tValue held{value};
  if (held.allocationFailed()) return setBareStatusCode(status, kErrorOutOfMemory);
  nQZMSAI100::setTaskAttribute(task, attributeID, held, status);
}

template <class A>
void getDeviceMultiAttribute(tTask& task, const tNameList& devices, tAttributeID attributeID,
                             typename A::value_type& value, tStatus2& status) {
  nQZMSAI100::verifyAttributes(task, status);
  iAttribute* entry = status.isFatal() ? nullptr : nQZMSAI100::getDeviceMultiAttributePtr(task, devices, attributeID, status);
  A* attribute = castToAttribute<A>(entry, status);
  if (!attribute) return;
  attribute->_invokeRetrievalStrategy(status);
  value = attribute->coercedValue;
}

template <class T>
void getCapabilitiesValue(const tAttributeWString& device, const tNameList&, tAttributeID attributeID, T& value,
                          tStatus2& status) {
  if (status.isFatal()) return;
  nQZMSAI100::tValue held{T{}};
  nQZMSAI100::getDeviceCapabilitiesAttribute(nQZMDBG100::tWideString(device.view()), attributeID, held, status);
  if constexpr (nObjectAttributes::kIsList<T>) {
    // A list the device lacks, or has no entries for, is an empty list.
    const int32_t code = status.getCode();
    if (code == kErrorAttributeNotSupported || code == kErrorAttributeHasNoValue) {
      status.clear();
      value = T{};
      return;
    }
  }
  nObjectAttributes::takeValue(held, value, status);
}

template <class T>
void setCapabilitiesValue(const tAttributeWString& device, const tNameList&, tAttributeID attributeID, const T& value,
                          tStatus2& status) {
  if (status.isFatal()) return;
  const nQZMSAI100::tValue held{value};
  if (held.allocationFailed()) return setBareStatusCode(status, kErrorOutOfMemory);
  nQZMSAI100::setDeviceCapabilitiesAttribute(nQZMDBG100::tWideString(device.view()), attributeID, held, status);
}

}  // namespace nQZOXKAI100
