// After channels are made: the rollback of a failed creation, the
// cold-junction compensation of thermocouple channels, and each task's
// channel manager and writer of custom channel attributes, which the task
// gives through its object lookup.
#include <qzvyx/channelSupport.h>

#include <mutex>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/attributeTransactions.h>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMAS100 {
// Undoes failed channel creations, sets the cold-junction compensation of thermocouple channels,
// and answers a task's object lookup with one support object per task. That object resolves
// channel names against the task's list and keeps custom attribute values as typed text, apart
// from the channels' own attributes. The two MAPI functions take the task through tTaskUse and
// work out which channels are meant before they change the model. The testing functions at the end
// reach the same support object, to withhold it from lookups or to read a stored value back.
QZORB_DEFINE_CLASS_IDENTITY(iChannelManager, "nQZMAS100::iChannelManager")
QZORB_DEFINE_CASTS(iChannelManager, ::nQZORB100::tObject)
nQZORB100::tClass iChannelManager::staticGetClass(tStatus2&) { return nQZORB100::tClass(&___myClassImplementation); }
}  // namespace nQZMAS100

namespace nQZMSEL200 {
QZORB_DEFINE_CLASS_IDENTITY(iCustomAttributesWriter, "nQZMSEL200::iCustomAttributesWriter")
QZORB_DEFINE_CASTS(iCustomAttributesWriter, ::nQZORB100::tObject)
nQZORB100::tClass iCustomAttributesWriter::staticGetClass(tStatus2&) {
  return nQZORB100::tClass(&___myClassImplementation);
}
}  // namespace nQZMSEL200

namespace nQZMSAI100 {

using namespace nChannelRules;

// A task's channel manager and custom-attributes writer: one object, made
// with the task's first lookup and destroyed with the task.
class tChannelSupport final : public nQZMAS100::iChannelManager, public nQZMSEL200::iCustomAttributesWriter {
  QZORB_CLASS_MEMBERS()
 public:
  explicit tChannelSupport(tTask& task) : _task(task) {}

  // Matches the name ignoring case and gives it back as the task's list spells it; on an unknown
  // name channelName is left as it was.
  void getChannelName(const tWideString& name, tWideString& channelName, tStatus2& status) override {
    if (status.isFatal()) return;
    const tChannel* channel = _task.model().channelsUnderTaskLock().find(name);
    if (!channel)
      return tErrorReport().context(name).property(kAttributeChannelName)
          .raise(status, kErrorChannelNotInTask, kFile, __LINE__);
    guardAllocation(status, kFile, __LINE__, [&] { channelName = channel->name; });
  }

  void writeBool(const tNames& channels, const std::string& name, uint32_t value, tStatus2& status) override {
    write(channels, name, "bool " + std::to_string(value), status);
  }
  void writeI32(const tNames& channels, const std::string& name, int32_t value, tStatus2& status) override {
    write(channels, name, "i32 " + std::to_string(value), status);
  }
  void writeF64(const tNames& channels, const std::string& name, double value, tStatus2& status) override {
    write(channels, name, "f64 " + nQZMHWCF100::utf8FromWide(numberText(value)), status);
  }
  void writeString(const tNames& channels, const std::string& name, const std::string& value,
                   tStatus2& status) override {
    write(channels, name, "string " + value, status);
  }

  // The value written last (its type, a space, the value), for the testing header.
  bool find(const tWideString& channel, const std::string& name, std::string& typedValue) {
    // _mutex guards _values here and in write. Channel names match ignoring case, attribute names
    // exactly.
    std::lock_guard lock(_mutex);
    for (const tStored& v : _values)
      if (nQZMHWCF100::namesEqual(v.channel, channel) && v.name == name) return typedValue = v.typedValue, true;
    return false;
  }

  bool withheld = false;  // the task gives neither interface (the testing header)

 private:
  struct tStored {
    tWideString channel;
    std::string name;
    std::string typedValue;
  };

  // Stores one typed text for each channel; an empty list means the channels the task has now, and
  // channels added later get nothing from it. The names are all resolved before the first value is
  // stored, so one unknown name stores none.
  void write(const tNames& channels, const std::string& name, const std::string& typedValue, tStatus2& status) {
    if (status.isFatal()) return;
    if (name.empty())
      return tErrorReport().property(kAttributeChannelName).raise(status, kErrorNameEmpty, kFile, __LINE__);
    guardAllocation(status, kFile, __LINE__, [&] {
      const tChannelList& all = _task.model().channelsUnderTaskLock();
      std::vector<tWideString> targets;
      if (channels.empty())
        for (const tChannel& channel : all.channels()) targets.push_back(channel.name);
      for (const tWideString& given : channels) {
        const tChannel* channel = all.find(given);
        if (!channel)
          return tErrorReport().context(given).property(kAttributeChannelName)
              .raise(status, kErrorChannelNotInTask, kFile, __LINE__);
        targets.push_back(channel->name);
      }
      std::lock_guard lock(_mutex);
      for (const tWideString& target : targets) {
        // A channel and attribute name share one entry: a new value replaces the old one together
        // with its type, so "i32 5" written after "bool 1" leaves "i32 5". A channel given twice
        // finds the entry its first mention made.
        bool replaced = false;
        for (tStored& v : _values)
          if (nQZMHWCF100::namesEqual(v.channel, target) && v.name == name) v.typedValue = typedValue, replaced = true;
        if (!replaced) _values.push_back({target, name, typedValue});
      }
    });
  }

  tTask& _task;
  std::mutex _mutex;
  std::vector<tStored> _values;
};

QZORB_DEFINE_CLASS_IDENTITY(tChannelSupport, "nQZMSAI100::tChannelSupport")
QZORB_DEFINE_CASTS(tChannelSupport, nQZMAS100::iChannelManager, nQZMSEL200::iCustomAttributesWriter)

void deleteChannelSupport(tChannelSupport* support) noexcept { delete support; }

// The task's support object, made on first need; null without memory.
tChannelSupport* channelSupportOf(tTask& task) {
  // A failed allocation leaves the pointer null, so the next call tries again.
  if (!task._channelSupport) task._channelSupport = new (std::nothrow) tChannelSupport(task);
  return task._channelSupport;
}

// timing/timingSources.cpp: the task's observer manager, when that is the class asked for.
nQZORB100::tObject* findTimingSupport(tTask& task, const nQZORB100::tClass& objectClass, tStatus2& status);

// Of tTask (tTask.h): its support object, when it is of the class asked for.
nQZORB100::tObject* tTask::findObject(const nQZORB100::tClass& objectClass, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  if (nQZORB100::tObject* timing = findTimingSupport(*this, objectClass, status)) return timing;
  // A null from the timing lookup can also mean that it failed, so the status is checked before
  // the support object is tried.
  if (status.isFatal()) return nullptr;
  tChannelSupport* support = channelSupportOf(*this);
  if (!support) return setError(status, kErrorOutOfMemory, kFile, __LINE__), nullptr;
  // Null is no error here: the object is withheld or is not of the class asked for.
  if (support->withheld || !support->___CPPKRLDynamicCast(objectClass.getClassID())) return nullptr;
  // tObject is a base of both interfaces, so the cast goes through iChannelManager to say which
  // one is meant.
  return static_cast<nQZORB100::tObject*>(static_cast<nQZMAS100::iChannelManager*>(support));
}

// Does nothing when status is already fatal, so a caller undoing a failed creation must pass a
// status other than the one that holds the failure.
void MAPIRollbackFailedChannelCreations(tTask* task, const tWideString& channelNames, tStatus2& status) {
  tCallLogEntry("MAPIRollbackFailedChannelCreations").task("task", task).text("channelNames", channelNames);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    tVector<tWideString> names;
    parseColonSyntaxStringToListW(channelNames, names, status);
    if (status.isFatal()) return;
    use.model().removeChannels(std::vector<tWideString>(names.begin(), names.end()), status);
  });
}

// Chooses the channels, checks the source and its channel, then writes both attributes to each
// chosen one. An empty list means the task's thermocouple channels, and others are passed over
// silently; a channel named in the list that is no thermocouple is refused instead, before
// anything is written.
void MAPISetCJCParameters(tTask* task, const tVector<tWideString>& channels, nQZVYXA100::tCJCSource cjcSource,
                          const tWideString& cjcChannel, tStatus2& status) {
  tCallLogEntry("MAPISetCJCParameters").task("task", task).names("channels", channels)
      .number("cjcSource", int32_t(cjcSource)).text("cjcChannel", cjcChannel);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  const tChannelList& all = use.model().channelsUnderTaskLock();
  auto isThermocouple = [](const tChannel& channel) {
    // A channel without attributes, or whose measurement type cannot be read, counts as no
    // thermocouple. The writes below rely on this when they use attributes without a null check.
    int32_t usage = 0;
    return channel.attributes && readChannelValue(*channel.attributes, kAttributeAIMeasurementType, usage) &&
           usage == nQZVYXA100::kUsageThermocouple;
  };
  guardAllocation(status, kFile, __LINE__, [&] {
    // These pointers lead into the task's own channels, so the list must not change while they are
    // in use.
    std::vector<const tChannel*> selected;
    if (channels.empty())
      for (const tChannel& channel : all.channels())
        if (isThermocouple(channel)) selected.push_back(&channel);
    for (const tWideString& name : channels) {
      const tChannel* channel = all.find(name);
      if (!channel)
        return tErrorReport().context(name).property(kAttributeChannelName)
            .raise(status, kErrorChannelNotInTask, kFile, __LINE__);
      if (!isThermocouple(*channel))
        return tErrorReport().context(channel->name).property(kAttributeCJCSource)
            .raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
      selected.push_back(channel);
    }
    // Errors about the source name the first chosen channel, or the task when an empty list found
    // no thermocouple; the source is still checked then, though nothing is written.
    const tWideString context = selected.empty() ? task->getName() : selected.front()->name;
    if (!checkEnumeration(context, kAttributeCJCSource, cjcSource, {nQZVYXA100::kCJCConstant, nQZVYXA100::kCJCChannel},
                          status))
      return;
    // A channel source names a channel of the task or an analog input.
    if (cjcSource == nQZVYXA100::kCJCChannel && !all.find(cjcChannel)) {
      // The lookup's own error stays in local: an unknown name and a physical channel that is no
      // analog input both raise the same code. For an empty cjcChannel the report names context.
      nQZMHWCF100::tPhysicalChannel physical;
      tStatus2 local;
      if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(cjcChannel, physical, local) ||
          physical.kind != nQZMHWCF100::kPhysicalAnalogInput)
        return tErrorReport().context(cjcChannel.empty() ? context : cjcChannel)
            .property(kAttributeCJCChannel).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
    }
    // Both settings are made whatever the source, so cjcChannel is written for a constant source
    // too.
    const tChannelSetting source = enumSetting(kAttributeCJCSource, cjcSource);
    const tChannelSetting channel = textSetting(kAttributeCJCChannel, cjcChannel);
    for (const tChannel* c : selected) {
      for (const tChannelSetting* setting : {&source, &channel})
        if (iAttribute* attribute = c->attributes->getAttribute(setting->identifier))
          setAttributeValue(*attribute, setting->value, status);
      // Stops at the first channel whose write fails; the channels before it keep their new
      // values.
      if (status.isFatal()) return;
    }
  });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Makes the support object if there is none yet, so it can be withheld before the task's first
// lookup. False means that the task could not be used or memory ran out.
bool withholdChannelSupport(nQZMSAI100::tTask* task, bool withheld) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  if (!use) return false;
  nQZMSAI100::tChannelSupport* support = nQZMSAI100::channelSupportOf(*use.task());
  if (!support) return false;
  support->withheld = withheld;
  return true;
}

// Gives the text as it was stored, type first, such as "i32 5". Without a stored value the result
// is false and typedValue is left alone.
bool customChannelAttribute(nQZMSAI100::tTask* task, const std::u16string& channel, const std::string& name,
                            std::string& typedValue) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  if (!use) return false;
  nQZMSAI100::tChannelSupport* support = nQZMSAI100::channelSupportOf(*use.task());
  return support && support->find(channel, name, typedValue);
}

}  // namespace qzvyxTesting
