// The channel attribute workers: get, set and reset one attribute of the
// channels a task's active-channel string selects, by value type.
//
// The framework hands over the attribute object of the identifier of every
// selected channel, in its order. A get gives the first one's coerced value
// when all agree (after each one's retrieval strategy; the time member
// refuses a list without entries, kErrorAttributeNotSupported); when two differ it
// reports, by how many channel names the caller gave, kErrorChannelsDisagreeNoName (none),
// kErrorChannelsDisagreeOneName (one) or kErrorChannelsDisagree (several), naming the identifier. Texts agree
// ignoring case, doubles by == (so two NaNs disagree), vectors element by
// element. An empty list leaves output and status as they were.
//
// A set or reset changes every selected channel's attribute inside the
// framework's attribute transaction, begun before the first and ended after
// the last with the status the change began with. A set skips a channel
// that already holds the value (state 1, equal desired value, no committal
// strategy); the first failure stops the walk, keeps what the channels
// before it took, and names the failing channel in the error's context. A
// reset returns every selected channel to its default. Any change marks the
// task's attributes not verified, also one kept before a failure.
//
// An entry of another class than the member's gives the bare code kErrorWrongClass,
// which the 32-bit accessors answer by retrying with the 64-bit member. The
// observable members take an observable entry first and a plain one
// otherwise. The workers take no lock: the caller holds the task's lock.
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/timingAttributes.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tChannelNameList;
using nQZMSAI100::tTask;

#define QZOXKAI_CHANNEL_GET_WORKER(Suffix, T)                                                                     \
  void getChannelAttribute##Suffix(tTask& task, const tChannelNameList& names, tAttributeID attributeID, T& value, \
                                   tStatus2& status);
#define QZOXKAI_CHANNEL_SET_WORKERS(Suffix, T)                                                               \
  void setChannelAttribute##Suffix(tTask& task, const tChannelNameList& names, tAttributeID attributeID,     \
                                   const T& value, tStatus2& status);                                        \
  void resetChannelAttribute##Suffix(tTask& task, const tChannelNameList& names, tAttributeID attributeID,   \
                                     tStatus2& status);

QZOXKAI_CHANNEL_GET_WORKER(U32, uint32_t)
QZOXKAI_CHANNEL_GET_WORKER(I32, int32_t)
QZOXKAI_CHANNEL_GET_WORKER(I64, int64_t)
QZOXKAI_CHANNEL_GET_WORKER(U64, uint64_t)
QZOXKAI_CHANNEL_GET_WORKER(F64, double)
QZOXKAI_CHANNEL_GET_WORKER(Time, tSSTimeAbsolute)
QZOXKAI_CHANNEL_GET_WORKER(I32Observable, int32_t)
QZOXKAI_CHANNEL_GET_WORKER(F64Vtr, tF64Vector)
QZOXKAI_CHANNEL_GET_WORKER(I32Vtr, tI32Vector)
QZOXKAI_CHANNEL_GET_WORKER(Wstring, tAttributeWString)
QZOXKAI_CHANNEL_GET_WORKER(WstringScale, tAttributeWString)
QZOXKAI_CHANNEL_GET_WORKER(WstringObservableChan, tAttributeWString)
QZOXKAI_CHANNEL_GET_WORKER(WstringVtr, tWStringVector)

QZOXKAI_CHANNEL_SET_WORKERS(U32, uint32_t)
QZOXKAI_CHANNEL_SET_WORKERS(I32, int32_t)
QZOXKAI_CHANNEL_SET_WORKERS(I64, int64_t)
QZOXKAI_CHANNEL_SET_WORKERS(U64, uint64_t)
QZOXKAI_CHANNEL_SET_WORKERS(F64, double)
QZOXKAI_CHANNEL_SET_WORKERS(Time, tSSTimeAbsolute)
QZOXKAI_CHANNEL_SET_WORKERS(I32Observable, int32_t)
QZOXKAI_CHANNEL_SET_WORKERS(F64Vtr, tF64Vector)
QZOXKAI_CHANNEL_SET_WORKERS(Wstring, tAttributeWString)
QZOXKAI_CHANNEL_SET_WORKERS(WstringScale, tAttributeWString)

// The desired values of the selected channels' attribute, as the caller
// last set them: without verification or retrieval, given only when all
// agree (doubles by ==, so two NaNs disagree), with the three disagreement
// codes of the get. An entry of another class is the bare kErrorWrongClass;
// no entry at all is kErrorAttributeNotSupported naming the identifier.
void getChannelAttributeDesiredF64(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                   double& value, tStatus2& status);
void getChannelAttributeDesiredI32(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                   int32_t& value, tStatus2& status);
void getChannelAttributeDesiredU32(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                   uint32_t& value, tStatus2& status);

#undef QZOXKAI_CHANNEL_GET_WORKER
#undef QZOXKAI_CHANNEL_SET_WORKERS

}  // namespace nQZOXKAI100
