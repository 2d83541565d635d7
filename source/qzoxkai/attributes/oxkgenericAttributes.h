// The timing attribute workers: get, set and reset one timing attribute of a
// task, by value type.
//
// For one identifier the framework hands over the task's attribute objects
// that hold it. A get reads the clock master's (or, for an identifier of the
// trigger timing, the trigger master's) objects and gives the first one's
// coerced value when all agree, kErrorTimingAttributesDisagree naming the identifier when two
// differ; an empty list leaves the output and the status as they were (the
// time member: kErrorAttributeNotSupported naming the identifier). A set
// or reset writes every timing object's attribute, skips those that already
// hold the value (state 1, equal desired value, no committal strategy), and
// marks the task's attributes not verified after each entry that changed.
// An entry of another class than the member's gives the bare code kErrorWrongClass,
// which the 32-bit accessors answer by retrying with the u64 member.
//
// The workers take no lock and never talk to the host: the caller holds the
// task's lock. Gets do nothing once the status holds an error; sets and
// resets change nothing more once it does.
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/timingAttributes.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tDeviceNameList;
using nQZMSAI100::tTask;

#define QZOXKAI_TIMING_WORKERS(Suffix, T)                                                                     \
  void getTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,       \
                                  T& value, tStatus2& status);                                                 \
  void setTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,       \
                                  const T& value, tStatus2& status);                                           \
  void resetTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,     \
                                    tStatus2& status);

QZOXKAI_TIMING_WORKERS(U32, uint32_t)
QZOXKAI_TIMING_WORKERS(I32, int32_t)
QZOXKAI_TIMING_WORKERS(U64, uint64_t)
QZOXKAI_TIMING_WORKERS(F64, double)
QZOXKAI_TIMING_WORKERS(Time, tSSTimeAbsolute)
QZOXKAI_TIMING_WORKERS(F64Observable, double)
QZOXKAI_TIMING_WORKERS(I32Observable, int32_t)
QZOXKAI_TIMING_WORKERS(F64Vtr, tF64Vector)
QZOXKAI_TIMING_WORKERS(I32Vtr, tI32Vector)
QZOXKAI_TIMING_WORKERS(WstringVtr, tWStringVector)
QZOXKAI_TIMING_WORKERS(Wstring, tAttributeWString)
QZOXKAI_TIMING_WORKERS(WstringObservable, tAttributeWString)
QZOXKAI_TIMING_WORKERS(WstringObservableChan, tAttributeWString)
#undef QZOXKAI_TIMING_WORKERS

// The desired values of a timing attribute, as the caller last set them:
// from the clock (or trigger) master's objects, without verification or
// retrieval, and given only when all agree (doubles by ==, so a NaN never
// agrees): kErrorTimingAttributesDisagree naming the identifier otherwise.
// An entry of another class is the bare kErrorWrongClass; no entry at all
// is kErrorAttributeNotSupported naming the identifier.
void getTimingAttributeDesiredF64(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                  double& value, tStatus2& status);
void getTimingAttributeDesiredU32(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                  uint32_t& value, tStatus2& status);

// The 32-bit accessors' forms: the u32 member, and when it ends with kErrorWrongClass
// (the framework holds the attribute as u64) the status cleared and the u64
// member. The get gives the value whole; narrowing it is the caller's.
void getTimingAttributeU32OrU64(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                uint64_t& value, tStatus2& status);
void setTimingAttributeU32OrU64(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                uint32_t value, tStatus2& status);

}  // namespace nQZOXKAI100
