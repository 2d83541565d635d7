// What the typed attribute accessors ask of the framework beyond the timing
// lists (timingAttributes.h): the task's active-channel string, the channel
// selection it stands for, the attribute objects of the selected channels and
// the attribute transaction that a change of them runs in.
//
// The active-channel string names the channels (or, for timing and
// multi-device attributes, the devices) that the next attribute access of the
// task applies to. The accessors replace it on every call and leave it so.
//
// Call every function here while holding the task's lock
// (tTaskSyncManager::getTaskMutex); each does nothing once the status holds
// an error. A task that is not live gives kErrorInvalidTask.
#pragma once

#include <string>

#include <qzpal/tVector.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

using nQZMEL200::iAttribute;
using nQZMEL200::tAttributeID;
using tChannelNameList = tVector<tWideString>;
using tAttributePtrList = nQZPAL100::tVector<nQZMEL200::iAttribute*>;

// The task's active-channel string (a live task).
QZVYXFU_API tWideString& getActiveChannelString(tTask& task);

// The names of a list text as a list, each range expanded (as
// parseColonSyntaxStringToVectorW); an empty text gives no name.
QZVYXFU_API void parseColonSyntaxStringToListW(const tWideString& text, tVector<tWideString>& names,
                                               tStatus2& status);

// The channel names of a task's active-channel string, kept by the task's
// channel-list cache until the next call: the elements of the list text as
// it gives them, each a channel's name or a range of channels' names (both
// ignoring case; kErrorChannelNotInTask naming the first that is neither);
// no names for an empty string, which the attribute functions below take as
// every channel of the task. The list is empty after an error.
QZVYXFU_API const tChannelNameList& getChannelList(tTask& task, const tWideString& activeChannelString,
                                                   tStatus2& status);

// How a change of one attribute of several channels is carried out: the
// transactions of one change are begun before the first attribute object is
// changed and ended after the last; the end is given the status the change
// began with. A transaction belongs to the framework.
class QZVYXFU_API iAttributeTransaction {
 public:
  virtual ~iAttributeTransaction();
  virtual void begin(tAttributeID identifier, tStatus2& status) = 0;
  virtual void end(tAttributeID identifier, tStatus2& status) = 0;
};
using tAttributeTransactionList = nQZPAL100::tVector<iAttributeTransaction*>;

// Appends the attribute object of `identifier` of every channel that `names`
// gives (every channel of the task when it is empty; a range gives its
// channels in its order), in the order of the names; the second form also
// appends the transaction that a change of them runs in. A name that is no
// channel of the task gives kErrorChannelNotInTask, a channel without the
// attribute kErrorAttributeNotSupported naming it, a task without channels
// kErrorNoChannels.
QZVYXFU_API void getChannelAttributeList(tTask& task, tAttributeID identifier, const tChannelNameList& names,
                                         tAttributePtrList& attributes, tStatus2& status);
QZVYXFU_API void getChannelAttributeList(tTask& task, tAttributeID identifier, const tChannelNameList& names,
                                         tAttributePtrList& attributes, tAttributeTransactionList& transactions,
                                         tStatus2& status);
QZVYXFU_API void beginAttributeTransaction(tAttributeTransactionList& transactions, tAttributeID identifier,
                                           tStatus2& status);
QZVYXFU_API void endAttributeTransaction(tAttributeTransactionList& transactions, tAttributeID identifier,
                                         tStatus2& status);

// The text naming the channel at `position` of the list that
// getChannelAttributeList gives for the same task, identifier and names: the
// channel's name; empty for a position beyond the list.
QZVYXFU_API void getChannelAttributeErrorContext(tTask& task, tAttributeID identifier, const tChannelNameList& names,
                                                 uint32_t position, tWideString& context, tStatus2& status);

}  // namespace nQZMSAI100
