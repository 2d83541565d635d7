// The device attribute workers: get, set and reset one device attribute of a
// task, by value type.
//
// The device workers address every device of the task: the framework hands
// over one attribute object per device, in its order. A get gives the first
// device's coerced value (after the retrieval strategy) and requires every
// further device to agree, else kErrorDevicesDisagree naming the identifier (report item
// 43); the output keeps the first device's value then. An empty list writes
// nothing and reports nothing. A set writes every device (skipping those
// that already hold the value: state 1, equal desired value, no committal
// strategy), a reset returns every device to its default; either marks the
// task's attributes not verified once, after the walk, when any device
// changed, on a status of its own that is then merged into the caller's.
//
// The multi-device workers address the devices the caller lists. When the
// set of one of them fails, the error's description gets the framework's
// text naming that device; the task is marked as for every device, so that
// the devices changed before the failing one are verified again.
//
// An entry of another class than the member's (or a null one) gives the bare
// code kErrorWrongClass, which the 32-bit accessors answer by retrying with the u64
// member. Every walk stops at the first error; what it changed before stays.
// The workers take no lock and never talk to the host: the caller holds the
// task's lock.
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/deviceAttributes.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tDeviceNameList;
using nQZMSAI100::tTask;

#define QZOXKAI_DEVICE_WORKERS(Suffix, T)                                                                      \
  void getDeviceAttribute##Suffix(tTask& task, tAttributeID attributeID, T& value, tStatus2& status);           \
  void setDeviceAttribute##Suffix(tTask& task, tAttributeID attributeID, const T& value, tStatus2& status);     \
  void resetDeviceAttribute##Suffix(tTask& task, tAttributeID attributeID, tStatus2& status);

QZOXKAI_DEVICE_WORKERS(U32, uint32_t)
QZOXKAI_DEVICE_WORKERS(I32, int32_t)
QZOXKAI_DEVICE_WORKERS(U64, uint64_t)
QZOXKAI_DEVICE_WORKERS(F64, double)
#undef QZOXKAI_DEVICE_WORKERS

void getDeviceAttributeWstringVector(tTask& task, tAttributeID attributeID, tWStringVector& value,
                                     tStatus2& status);

#define QZOXKAI_DEVICE_MULTI_WORKERS(Suffix, T)                                                                  \
  void setDeviceMultiAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,    \
                                       const T& value, tStatus2& status);                                        \
  void resetDeviceMultiAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,  \
                                         tStatus2& status);

QZOXKAI_DEVICE_MULTI_WORKERS(F64, double)
QZOXKAI_DEVICE_MULTI_WORKERS(I32, int32_t)
#undef QZOXKAI_DEVICE_MULTI_WORKERS

}  // namespace nQZOXKAI100
