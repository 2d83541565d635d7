// The exports that support channel creation after the fact, on the task the
// host hands over (checked against the live tasks by the lock's lookup, so
// that a stale one is the framework's invalid-task error): the rollback of
// the channels a failed creation left, the cold-junction compensation of
// thermocouple channels, and custom channel attributes of four types
// written through the task's channel manager and custom-attributes writer.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/channelSupport.h>
#include <qzvyx/channelStrings.h>

#include "source/qzoxkai/channels/oxkcreateChannel.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tTask;
using nQZMSAI100::tVector;
using nQZMSAI100::tWideString;

constexpr uint32_t kRollbackNamesLine = 7994;

// The frame of these exports: the task itself, "taskName" only when it is
// not empty, the lock held around the work and the returns trace, the
// caller's own handle for the error text.
template <class TraceParams, class Work>
int32_t runChannelSupportExport(const char* tracedName, VyrTaskHandle task, LStrHandle extendedErrorInfo,
                                TraceParams&& traceParams, Work&& work) {
  tTask* t = static_cast<tTask*>(task);
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = tracedName, .errorText = extendedErrorInfo, .source = kCreateChannelSource},
      static_cast<const tTask*>(t), traceParams, [&](tStatus2& status) { work(t, status); });
}

// A host string into the task's active-channel string: empty for a null
// handle or one of no bytes.
tWideString& activeChannelsOf(tTask* task, LStrHandle text, tStatus2& status) {
  tWideString& scratch = nQZMSAI100::getActiveChannelString(*task);
  scratch.clear();
  if (text && *text && (*text)->cnt > 0) {
    tCaseInsensitiveWString converted;
    hostStringToWideString(text, converted, status);
    if (status.isNotFatal()) scratch.assign(converted.data(), converted.size());
  }
  return scratch;
}

// The bytes of a host string (one trailing NUL left out).
std::string bytesOf(LStrHandle text, tStatus2& status) {
  std::string bytes;
  tStatusBridge bridge(status);
  convertHostStringToByteString(text, bytes, bridge);
  return bytes;
}

// An object of the task that is an `Interface`: null, with kErrorWrongClass
// unless an error is held, when the task gives none or another.
template <class Interface>
Interface* taskInterface(tTask* task, tStatus2& status) {
  nQZORB100::tClass wanted = Interface::staticGetClass(status);
  if (status.isFatal()) return nullptr;
  nQZORB100::tObject* object = task->findObject(wanted, status);
  if (status.isFatal()) return nullptr;
  auto* found = object ? static_cast<Interface*>(object->___CPPKRLDynamicCast(Interface::___classID)) : nullptr;
  if (!found) QZ_SET_STATUS_FROM(status, kErrorWrongClass, kCreateChannelSource);
  return found;
}

// The four custom-attribute exports: the channels the cache's list names,
// each by the channel manager's own name, then the write of the value's type.
template <class Write>
int32_t writeCustomAttribute(VyrTaskHandle task, LStrHandle channels, LStrHandle attributeName,
                             LStrHandle extendedErrorInfo, Write&& write) {
  return runChannelSupportExport(
      nullptr, task, extendedErrorInfo, tTraceNothing{}, [&](tTask* t, tStatus2& status) {
        const tWideString& text = activeChannelsOf(t, channels, status);
        const tVector<tWideString>& cached = nQZMSAI100::getChannelList(*t, text, status);
        tVector<tWideString> names;
        auto* manager = taskInterface<nQZMAS100::iChannelManager>(t, status);
        if (manager) {
          tWideString& scratch = nQZMSAI100::getActiveChannelString(*t);
          for (const tWideString& name : cached) {
            manager->getChannelName(name, scratch, status);
            if (status.isFatal()) break;
            names.push_back(scratch);  // a failed entry marks the list
          }
        }
        std::string attribute = bytesOf(attributeName, status);
        nQZMSAI100::filterWhiteSpacemb(attribute, status);
        auto* writer = taskInterface<nQZMSEL200::iCustomAttributesWriter>(t, status);
        // Fewer channels than named would be written with success: the list's failure is the call's.
        if (names.allocationFailed() && status.isNotFatal())
          QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kCreateChannelSource);
        if (writer && status.isNotFatal()) write(*writer, names, attribute, status);
      });
}

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrRollbackFailedChannelCreations(VyrTaskHandle task, LStrHandle channelNames,
                                                      LStrHandle extendedErrorInfo) {
  return runChannelSupportExport(
      "VyrRollbackFailedChannelCreations", task, extendedErrorInfo,
      [&](tTraceDescriptors& params) { params.text("channelNames", channelNames); },
      [&](nQZMSAI100::tTask* t, tStatus2& status) {
        nQZMSAI100::tWideString names = creationString(channelNames, status, kRollbackNamesLine);
        nQZMSAI100::MAPIRollbackFailedChannelCreations(t, names, status);
      });
}

QZOXKAI_API int32_t VyrSetCJCParameters(VyrTaskHandle task, LStrHandle activeChannel, int32_t cjcSource,
                                        LStrHandle cjcChannel, LStrHandle extendedErrorInfo) {
  return runChannelSupportExport(
      "VyrSetCJCParameters", task, extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("activeChannel", activeChannel);
        params.enumeration("cjcSource", nQZMSAI100::kAttributeCJCSource, cjcSource);
        params.text("cjcChannel", cjcChannel);
      },
      [&](nQZMSAI100::tTask* t, tStatus2& status) {
        nQZMSAI100::tVector<nQZMSAI100::tWideString>& list = t->scratchChannelList();
        list.clearForNextCall();
        const nQZMSAI100::tWideString& active = activeChannelsOf(t, activeChannel, status);
        if (!active.empty()) nQZMSAI100::parseColonSyntaxStringToListW(active, list, status);
        // The CJC channel in the active-channel string, trimmed.
        nQZMSAI100::tWideString& scratch = nQZMSAI100::getActiveChannelString(*t);
        tCaseInsensitiveWString converted;
        hostStringToWideString(cjcChannel, converted, status);
        if (status.isNotFatal() && !converted.empty()) trimWideStringWithStatus(converted, status);
        if (status.isNotFatal()) scratch.assign(converted.data(), converted.size());
        nQZMSAI100::MAPISetCJCParameters(t, list, nQZVYXA100::tCJCSource(cjcSource), scratch, status);
      });
}

// The custom-attribute exports, each its row of codegen/customChannelAttributes.tsv.
#include "customChannelAttributes.inc"
