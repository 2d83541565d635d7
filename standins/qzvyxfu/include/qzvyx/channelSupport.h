// What the framework offers after channels are made: rolling back the
// channels of a failed creation, the cold-junction compensation of
// thermocouple channels, and two interfaces a task gives through its object
// lookup (tTask::findObject), cast by class identity: the channel manager
// and the writer of custom channel attributes.
#pragma once

#include <cstdint>
#include <string>

#include <qzorb/tObject.h>
#include <qzvyx/channelApi.h>

namespace nQZMAS100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

// A task's channels by name.
class QZVYXFU_API iChannelManager : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  // The class, for the task's object lookup (kErrorWrongClass into the
  // status when it cannot be told).
  static nQZORB100::tClass staticGetClass(tStatus2& status);
  // The task's own name of the channel named `name` (ignoring case) into
  // `channelName`; kErrorChannelNotInTask naming it for no such channel.
  // Nothing when the status holds an error.
  virtual void getChannelName(const tWideString& name, tWideString& channelName, tStatus2& status) = 0;
};

}  // namespace nQZMAS100

namespace nQZMSEL200 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

// Writes named values of a type into channels of a task (a list of their
// names; an empty list is every channel), each kept with its type; a name
// written again replaces its value. kErrorChannelNotInTask for a name of no
// channel, kErrorNameEmpty for an empty attribute name, kErrorOutOfMemory;
// nothing when the status holds an error. The testing header reads them.
class QZVYXFU_API iCustomAttributesWriter : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  static nQZORB100::tClass staticGetClass(tStatus2& status);
  using tNames = nQZPAL100::tVector<tWideString>;
  virtual void writeBool(const tNames& channels, const std::string& name, uint32_t value, tStatus2& status) = 0;
  virtual void writeI32(const tNames& channels, const std::string& name, int32_t value, tStatus2& status) = 0;
  virtual void writeF64(const tNames& channels, const std::string& name, double value, tStatus2& status) = 0;
  virtual void writeString(const tNames& channels, const std::string& name, const std::string& value,
                           tStatus2& status) = 0;
};

}  // namespace nQZMSEL200

namespace nQZMSAI100 {

// Takes the named channels (a channel-list text; names not in the task are
// ignored) and the channels calculated from them out of the task. A running
// task refuses (kErrorTaskIsRunning): no channel goes under an acquisition.
QZVYXFU_API void MAPIRollbackFailedChannelCreations(tTask* task, const tWideString& channelNames, tStatus2& status);

// Sets the cold-junction source and channel of the listed thermocouple
// channels (an empty list: every thermocouple channel of the task). A listed
// name of no channel is kErrorChannelNotInTask, one of another kind
// kErrorAttributeNotSupported, a source other than built-in, constant or
// channel kErrorValueNotSupported, each naming it; nothing changes then.
QZVYXFU_API void MAPISetCJCParameters(tTask* task, const tVector<tWideString>& channels, nQZVYXA100::tCJCSource cjcSource,
                                      const tWideString& cjcChannel, tStatus2& status);

}  // namespace nQZMSAI100
