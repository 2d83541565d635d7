// The typed accessors' side of the framework: the active-channel string, the
// channel selection, the channels' attribute objects and their transactions.
#include <qzvyx/attributeTransactions.h>

#include <qzvyx/channelStrings.h>

#include "support/callLog.h"
#include "status/frameworkStatus.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "attributeTransactions";

// The attribute objects of a channel; null when it has none.
tAttributeOwner* ownerOf(const tChannel& channel) { return channel.attributes.get(); }

// The channels `names` selects, in order (every channel for no names): a
// name is a channel's name or a range of them; false with
// kErrorChannelNotInTask naming the first that is neither.
bool selectedChannels(const tChannelList& channels, const tChannelNameList& names,
                      std::vector<const tChannel*>& selected, tStatus2& status) {
  // The pointers collected here point into the channel list itself, so they hold just as long as
  // that list stays unchanged.
  if (names.empty()) {
    for (const tChannel& channel : channels.channels()) selected.push_back(&channel);
    return true;
  }
  for (const tWideString& name : names) {
    // The whole name is tried first, so a channel whose own name looks like a range is found as
    // itself before the text is expanded.
    if (const tChannel* channel = channels.find(name)) {
      selected.push_back(channel);
      continue;
    }
    // The parser's own error stays in `local`; the caller is told about the name it gave, not
    // about the parsing.
    tChannelNameList expanded;
    tStatus2 local;
    parseColonSyntaxStringToVectorW(name, expanded, local);
    for (const tWideString& one : expanded) {
      const tChannel* channel = channels.find(one);
      if (!channel) {
        // Emptying the expansion is the failure signal tested below, and the break follows at once
        // because clearing ends the iteration. If "ch0:3" expands to four names and ch2 is
        // missing, ch0 and ch1 are already in `selected`, yet the call fails and names "ch0:3".
        // Callers must therefore drop `selected` on false.
        expanded.clear();
        break;
      }
      selected.push_back(channel);
    }
    if (expanded.empty()) {
      tErrorReport().context(name).raise(status, kErrorChannelNotInTask, kFile, __LINE__);
      return false;
    }
  }
  return true;
}

// A change of the channels' attributes. The set functions commit or roll
// back each attribute object themselves, so the framework has nothing to
// apply or undo at the ends; the call log records that they ran.
class tChannelAttributeTransaction final : public iAttributeTransaction {
 public:
  void begin(tAttributeID, tStatus2&) override {}
  void end(tAttributeID, tStatus2&) override {}
};

// One object without state serves every task; the transaction lists hold its address and must not
// delete it.
tChannelAttributeTransaction gChannelAttributeTransaction;

// Appends one attribute per selected channel, in selection order, which
// getChannelAttributeErrorContext relies on to turn a position back into a channel name. When a
// later channel fails, the attributes of the earlier ones stay in the list, so the status has to
// be tested before the list is used.
void appendChannelAttributes(tTask& task, tAttributeID identifier, const tChannelNameList& names,
                             tAttributePtrList& attributes, tAttributeTransactionList* transactions,
                             tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  if (!use || !use.model().prepareAttributeUse(status)) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    const tChannelList& channels = use.model().channelsUnderTaskLock();
    if (channels.empty()) return setError(status, kErrorNoChannels, kFile, __LINE__);
    std::vector<const tChannel*> selected;
    if (!selectedChannels(channels, names, selected, status)) return;
    for (const tChannel* channel : selected) {
      tAttributeOwner* owner = ownerOf(*channel);
      iAttribute* attribute = owner ? owner->getAttribute(identifier) : nullptr;
      if (!attribute)
        return tErrorReport().context(channel->name).property(identifier)
            .raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
      if (!attributes.push_back(attribute)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    }
    // One transaction covers the whole call, however many channels were selected. The overload
    // without a transaction list passes null and skips this.
    if (transactions && !selected.empty() && !transactions->push_back(&gChannelAttributeTransaction))
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
  });
}

}  // namespace

iAttributeTransaction::~iAttributeTransaction() = default;

// A reference to the task's own string, so assigning to it changes the task.
tWideString& getActiveChannelString(tTask& task) { return task.model().activeChannelString; }

void parseColonSyntaxStringToListW(const tWideString& text, tVector<tWideString>& names, tStatus2& status) {
  parseColonSyntaxStringToVectorW(text, names, status);
}

// The result refers to the task's single selection, which the next call for the same task
// overwrites. It is emptied first, so a failed call returns no names; since no names also means
// every channel, the caller must look at the status before using it.
const tChannelNameList& getChannelList(tTask& task, const tWideString& activeChannelString, tStatus2& status) {
  tChannelNameList& selection = task.model().channelSelection;
  selection.clear();
  if (status.isFatal()) return selection;
  tTaskUse use(&task, status);
  if (!use) return selection;
  // No names: every channel, which the attribute functions take as such.
  if (activeChannelString.empty()) return selection;
  guardAllocation(status, kFile, __LINE__, [&] {
    cpStringWcToVector(activeChannelString, selection, status);
    // The resolved channels are thrown away: this run only checks that each name belongs to the
    // task. The selection keeps the names as they were split from the string.
    std::vector<const tChannel*> selected;
    if (status.isNotFatal()) selectedChannels(use.model().channelsUnderTaskLock(), selection, selected, status);
  });
  if (status.isFatal()) selection.clear();
  return selection;
}

void getChannelAttributeList(tTask& task, tAttributeID identifier, const tChannelNameList& names,
                             tAttributePtrList& attributes, tStatus2& status) {
  appendChannelAttributes(task, identifier, names, attributes, nullptr, status);
}

void getChannelAttributeList(tTask& task, tAttributeID identifier, const tChannelNameList& names,
                             tAttributePtrList& attributes, tAttributeTransactionList& transactions,
                             tStatus2& status) {
  appendChannelAttributes(task, identifier, names, attributes, &transactions, status);
}

// The call is logged before the status is tested, so the log also shows calls that did nothing.
void beginAttributeTransaction(tAttributeTransactionList& transactions, tAttributeID identifier, tStatus2& status) {
  tCallLogEntry("beginAttributeTransaction").number("attribute", identifier)
      .number("transactions", uint64_t(transactions.size()));
  if (status.isFatal()) return;
  for (iAttributeTransaction* transaction : transactions) transaction->begin(identifier, status);
}

// Unlike the begin function, this one doesn't stop on a fatal status, so the transactions are
// ended after a failed change too.
void endAttributeTransaction(tAttributeTransactionList& transactions, tAttributeID identifier, tStatus2& status) {
  tCallLogEntry("endAttributeTransaction").number("attribute", identifier).number("status", status.getCode());
  for (iAttributeTransaction* transaction : transactions) transaction->end(identifier, status);
}

// Repeats the selection for the same names and picks the channel at `position`: with names that
// select ch0, ch1 and ch2, position 1 gives ch1. A position past the end gives an empty context.
void getChannelAttributeErrorContext(tTask& task, tAttributeID, const tChannelNameList& names, uint32_t position,
                                     tWideString& context, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  if (!use) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<const tChannel*> selected;
    if (!selectedChannels(use.model().channelsUnderTaskLock(), names, selected, status)) return;
    context = position < selected.size() ? selected[position]->name : tWideString();
  });
}

}  // namespace nQZMSAI100
