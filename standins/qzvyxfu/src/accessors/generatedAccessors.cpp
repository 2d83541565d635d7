// The framework's entry points of the generated accessors
// (qzvyx/generatedAccessorsApi.h, from codegen/generatedAccessors.tsv): each
// logs its call and answers from one of the sources below, by the row's
// value column.
#include <qzvyx/generatedAccessorsApi.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include <qzmhwcf/qzmhwcf.h>
#include <qzmhwcf/teds.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/iTaskWriter.h>
#include <qzvyx/taskApi.h>
#include <qzvyx/tConfigSessionManager.h>

#include "reader/reader.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/configSessions.h"
#include "tasks/taskRegistry.h"
#include "writer/outputLevels.h"
#include "writer/writer.h"

namespace nQZMSAI100 {

namespace {

// Supplies the answers behind the generated attribute calls: task buffers, channel and device
// lists, stored names, version numbers, TEDS units and simulated hardware conditions. The
// functions in the unnamed namespace must stand before the .inc included near the end, whose code
// can then call them. A source that reaches into a task opens a tTaskUse, and one that needs the
// reader or writer checks for it before touching it. Conditions live in one shared object read and
// written under its lock, while two atomics hold one-shot scripted answers. The qzvyxTesting
// functions at the bottom write that same state, which is why they share this translation unit.
constexpr const char* kFile = "generatedAccessors";

// The version of the simulated framework.
constexpr uint32_t kVersionMajor = 25, kVersionMinor = 5, kVersionUpdate = 0;
// The devices' onboard buffers, in samples per channel.
constexpr uint64_t kOnboardInputSamples = 4095;
// Serves both as the default answer and as the upper limit of a set, so changing it moves both.
constexpr uint64_t kOnboardOutputSamples = 8191;
constexpr uint64_t kSmallestOnboardOutput = 2;

constexpr uint32_t kAttributeOutputOnboardBuffer = 0x230B;
constexpr uint32_t kAttributeTedsUnits = 0x21E0;

// What tests give the simulation: conditions by folded physical channel,
// accessory changes by folded device, TEDS units by folded physical channel,
// the default store, and the tasks' output onboard buffers.
struct tConditions {
  // Guards the three containers below. Code that also needs a task opens its tTaskUse first and
  // takes this lock second; keep that order, so that two threads cannot wait for each other.
  std::mutex lock;
  // The inner set holds folded condition names. Switching off the last condition leaves an empty
  // set behind, which a lookup treats the same as no entry.
  std::map<tWideString, std::set<tWideString>> faults;
  std::set<tWideString> accessoryChanges;
  // Holds just the sizes that were set explicitly. A task without an entry has the default of 8191
  // samples, so a reset is an erase.
  std::map<const tTask*, uint64_t> onboardOutput;
};
// The function-local static is built on first use, once even when threads race. It is not
// destroyed at exit, so calls made during shutdown still find it. The reference comes without the
// lock, which the caller must take before touching a container.
tConditions& conditions() {
  static auto* c = new tConditions;  // for the life of the process
  return *c;
}

// The code the next entry point raises in place of its answer (0: none).
std::atomic<int32_t> gScriptedCode{0};

// The done answer the next get1274 gives in place of the task's (-1: none).
std::atomic<int64_t> gScriptedDone{-1};

// Returns true when it raised the code, meaning the caller should give no answer. The exchange
// takes the code and clears it in one step, so two threads cannot both raise it. It runs before
// the status is tested, so a call that arrives with a fatal status uses the code up as well.
bool raiseScriptedCode(tStatus2& status) {
  const int32_t code = gScriptedCode.exchange(0);
  if (!code || status.isFatal()) return false;
  tErrorReport().raise(status, code, kFile, __LINE__);
  return true;
}

bool isInput(tChannelKind kind) {
  return kind == kChannelAnalogInput || kind == kChannelDigitalInput || kind == kChannelCounterInput;
}

// The task's channels (after an error in the status, none).
std::vector<tChannel> channelsOf(tTask* task, tStatus2& status) {
  // A copy is returned, so callers can go through the channels after the tTaskUse here has ended.
  std::vector<tChannel> channels;
  tTaskUse use(task, status);
  if (!use) return channels;
  guardAllocation(status, kFile, __LINE__, [&] { channels = use.model().configuration().channels.channels(); });
  return channels;
}

// Whether the live task has a reader (inputs) or a writer (outputs):
// kErrorNoReaderOrWriter when it lacks it.
bool hasSide(tTaskUse& use, bool reader, tStatus2& status) {
  // A use that did not get hold of the task returns false with no error added here. This test must
  // come first, because the next line goes through use.task().
  if (!use) return false;
  if (reader ? use.task()->getReader() != nullptr : use.task()->getWriter() != nullptr) return true;
  setError(status, kErrorNoReaderOrWriter, kFile, __LINE__);
  return false;
}
bool checkReader(tTaskUse& use, tStatus2& status) { return hasSide(use, true, status); }
bool checkWriter(tTaskUse& use, tStatus2& status) { return hasSide(use, false, status); }

// Appends to whatever the vector already holds and stops at the first push that fails, leaving the
// earlier names in place. An empty list does nothing, so callers can pass on the empty result of a
// failed lookup without testing the status again.
void putNames(const std::vector<tWideString>& names, tVector<tWideString>& value, tStatus2& status) {
  for (const tWideString& name : names)
    if (!value.push_back(name)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

// The section names of the default store that begin with `kind` and a space.
void storedNames(std::u16string_view kind, tVector<tWideString>& value, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<nQZMHWCF100::tIniSection> sections;
  readStore(tLocation(), sections, status);
  if (status.isFatal()) return;
  std::vector<tWideString> names;
  for (const nQZMHWCF100::tIniSection& section : sections)
    if (section.name.size() > kind.size() && nQZMHWCF100::namesEqual(section.name.substr(0, kind.size()), kind) &&
        section.name[kind.size()] == u' ')
      names.push_back(section.name.substr(kind.size() + 1));
  putNames(names, value, status);
}

// The channels of the side whose physical channel has the condition.
std::vector<tWideString> channelsInCondition(tTask* task, std::u16string_view side, std::u16string_view condition,
                                             tStatus2& status) {
  std::vector<tWideString> found;
  const std::vector<tChannel> channels = channelsOf(task, status);
  // Any side other than exactly "inputs" selects the output channels.
  const bool inputs = side == u"inputs";
  for (const tChannel& channel : channels) {
    if (isInput(channel.kind) != inputs) continue;
    const tWideString physical = nQZMHWCF100::foldName(channel.physicalChannel);
    bool in = false;
    {
      // The lock covers just this lookup and is released before the hardware configuration and the
      // output levels are asked below, so it is not held during their calls. Both keys are folded
      // here because setFaultCondition stores them folded.
      std::lock_guard guard(conditions().lock);
      auto it = conditions().faults.find(physical);
      in = it != conditions().faults.end() && it->second.count(nQZMHWCF100::foldName(condition));
    }
    // A loop-back input is overloaded while the level it measures is outside its range.
    if (!in && inputs && condition == u"Overloaded" && channel.kind == kChannelAnalogInput) {
      // This part runs only when no test has set the condition. It needs a physical channel that
      // is found, that names a loop-back output, and whose output has a level present; otherwise
      // the channel is not overloaded. The lookup gets its own status, so a failure there does not
      // fail the caller's query. The limits themselves are in range: for -5 to 5, a level of 5 is
      // fine and 5.1 is overloaded.
      nQZMHWCF100::tPhysicalChannel found;
      tStatus2 ignored;
      tLevelChange level;
      if (nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(channel.physicalChannel, found,
                                                                                 ignored) &&
          !found.loopbackOutput.empty() &&
          tOutputLevels::instance().present(nQZMHWCF100::foldName(found.loopbackOutput), level))
        in = level.level < channel.minimum || level.level > channel.maximum;
    }
    if (in) found.push_back(channel.name);
  }
  return found;
}

// Copies the device names while the task is in use, then compares them under the conditions lock.
// Locals are destroyed in reverse order, so the lock goes before the use of the task. The names
// returned are the task's own spelling, not the folded keys.
std::vector<tWideString> devicesWithAccessoryChanges(tTask* task, tStatus2& status) {
  std::vector<tWideString> found;
  tTaskUse use(task, status);
  if (!use) return found;
  std::vector<tWideString> devices;
  guardAllocation(status, kFile, __LINE__, [&] { devices = use.model().configuration().channels.devices(); });
  std::lock_guard guard(conditions().lock);
  for (const tWideString& device : devices)
    if (conditions().accessoryChanges.count(nQZMHWCF100::foldName(device))) found.push_back(device);
  return found;
}

// The selected channels of the task: those named, or every one for none.
std::vector<tChannel> selected(tTask* task, const tChannelNameList& names, tStatus2& status) {
  std::vector<tChannel> channels = channelsOf(task, status);
  if (status.isFatal() || names.empty()) return channels;
  std::vector<tChannel> chosen;
  for (const tWideString& name : names) {
    auto it = std::find_if(channels.begin(), channels.end(),
                           [&](const tChannel& c) { return nQZMHWCF100::namesEqual(c.name, name); });
    if (it == channels.end()) {
      tErrorReport().context(name).raise(status, kErrorChannelNotInTask, kFile, __LINE__);
      return {};
    }
    chosen.push_back(*it);
  }
  return chosen;
}

// --- The sources ---

void inputBufferGet(tTask* task, uint64_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (checkReader(use, status)) value = use.task()->readerObject().bufferSize();
}
// The true passed with the size marks it as explicitly set, where inputBufferReset passes 0 and
// false. A running task is refused before the reader is touched, so its buffer size stays as it
// was.
void inputBufferSet(tTask* task, uint64_t value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!checkReader(use, status)) return;
  if (use.model().runView().running) return setError(status, kErrorTaskIsRunning, kFile, __LINE__);
  use.task()->readerObject().setBufferSize(value, true);
}
// Back to the size by the rate.
void inputBufferReset(tTask* task, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!checkReader(use, status)) return;
  if (use.model().runView().running) return setError(status, kErrorTaskIsRunning, kFile, __LINE__);
  use.task()->readerObject().setBufferSize(0, false);
}

void inputOnboardBufferGet(tTask* task, uint64_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (checkReader(use, status)) value = kOnboardInputSamples;
}

void outputBufferGet(tTask* task, uint64_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (checkWriter(use, status)) value = use.task()->writerObject().bufferSize();
}
// Leaves the checks to the task API instead of making them here, so setting through the attribute
// follows the same path as the buffer configuration call.
void outputBufferSet(tTask* task, uint64_t value, tStatus2& status) {
  MAPIOutputBufferConfig(task, value, tWideString(), status);
}
// Passing nullopt keeps a reset apart from a set to 0, which reaches the API as a number.
void outputBufferReset(tTask* task, tStatus2& status) {
  configureOutputBuffer(task, std::nullopt, tWideString(), status);
}

void outputOnboardBufferGet(tTask* task, uint64_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!checkWriter(use, status)) return;
  std::lock_guard guard(conditions().lock);
  auto it = conditions().onboardOutput.find(task);
  value = it == conditions().onboardOutput.end() ? kOnboardOutputSamples : it->second;
}
// Accepts 2 to 8191 samples, both ends included; 1 or 8192 raises kErrorValueNotSupported with the
// attribute and the refused value in the report. The range is tested before the lock is taken, so
// a refused value leaves the earlier size in force.
void outputOnboardBufferSet(tTask* task, uint64_t value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!checkWriter(use, status)) return;
  if (value < kSmallestOnboardOutput || value > kOnboardOutputSamples)
    return tErrorReport().property(kAttributeOutputOnboardBuffer).number(nQZMDBG100::kReportKeyAttributeValue, value)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  std::lock_guard guard(conditions().lock);
  conditions().onboardOutput[task] = value;
}
// Erasing the entry brings back the default of 8191 in outputOnboardBufferGet. A task that never
// had an entry is left as it is.
void outputOnboardBufferReset(tTask* task, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!checkWriter(use, status)) return;
  std::lock_guard guard(conditions().lock);
  conditions().onboardOutput.erase(task);
}

void defaultReadCountGet(tTask* task, uint64_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  // The count comes from the task API and is not worked out here, so the attribute and the API
  // give the same number. The reader is checked first, and the use of the task is still open
  // during the call.
  if (checkReader(use, status)) value = MAPICalculateNumberOfSamplesToRead(task, status);
}

void storedChannelsGet(tVector<tWideString>& value, tStatus2& status) { storedNames(u"Chan", value, status); }
void storedScalesGet(tVector<tWideString>& value, tStatus2& status) { storedNames(u"Scale", value, status); }
void storedTasksGet(tVector<tWideString>& value, tStatus2& status) { storedNames(u"Task", value, status); }
void deviceNamesGet(tVector<tWideString>& value, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tWideString> names;
  // Lists the devices of the whole hardware configuration, whatever tasks exist; taskDevicesGet
  // gives those of one task.
  for (const nQZMHWCF100::tDevicePtr& device : nQZMHWCF100::tHardwareConfiguration::getInstance().getDevices())
    names.push_back(device->name);
  putNames(names, value, status);
}
void versionMajorGet(uint32_t& value, tStatus2& status) {
  if (status.isNotFatal()) value = kVersionMajor;
}
void versionMinorGet(uint32_t& value, tStatus2& status) {
  if (status.isNotFatal()) value = kVersionMinor;
}
void versionUpdateGet(uint32_t& value, tStatus2& status) {
  if (status.isNotFatal()) value = kVersionUpdate;
}

void taskChannelsGet(tTask* task, tVector<tWideString>& value, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tWideString> names;
  for (const tChannel& channel : channelsOf(task, status)) names.push_back(channel.name);
  putNames(names, value, status);
}
void taskChannelCountGet(tTask* task, uint32_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  const std::vector<tChannel> channels = channelsOf(task, status);
  if (status.isNotFatal()) value = uint32_t(channels.size());
}
void taskDevicesGet(tTask* task, tVector<tWideString>& value, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  std::vector<tWideString> devices;
  guardAllocation(status, kFile, __LINE__, [&] { devices = use.model().configuration().channels.devices(); });
  putNames(devices, value, status);
}
// Counts the list that taskDevicesGet builds, so the two attributes cannot disagree. On failure
// the value keeps what the caller put in it.
void taskDeviceCountGet(tTask* task, uint32_t& value, tStatus2& status) {
  tVector<tWideString> devices;
  taskDevicesGet(task, devices, status);
  if (status.isNotFatal()) value = uint32_t(devices.size());
}
// The real query runs first, so its errors still reach the caller, and a scripted answer replaces
// the value only when it succeeded. The exchange uses the script up either way. The script is held
// as a 64-bit integer so that -1 can mean none while every u32 answer stays usable.
void taskDoneGet(tTask* task, uint32_t& value, tStatus2& status) {
  MAPIIsTaskDone(task, 0, value, status);
  const int64_t scripted = gScriptedDone.exchange(-1);
  if (scripted >= 0 && status.isNotFatal()) value = uint32_t(scripted);
}

// The session marker is looked for in the folded name, but the cut is made in the name as given,
// so folding must keep character positions. Without a marker, find gives npos and min turns that
// into the full length, which keeps the whole name.
void tedsUnitsGet(tTask* task, const tWideString& channel, tWideString& value, tStatus2& status) {
  if (status.isFatal()) return;
  // The name without its session's text.
  const tWideString name = channel.substr(0, std::min(channel.size(), nQZMHWCF100::foldName(channel).find(
                                                                           nQZMHWCF100::foldName(kSessionMarker))));
  tChannelNameList names;
  if (!names.push_back(name)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  const std::vector<tChannel> chosen = selected(task, names, status);
  if (status.isFatal() || chosen.size() != 1) return;
  // The units of the channel's data sheet, as the TEDS store holds it.
  nQZMHWCF100::tTedsRecord record;
  const char16_t* units = u"";
  if (nQZMHWCF100::tTedsStore::getInstance().find(chosen[0].physicalChannel, record))
    units = nQZMHWCF100::tedsUnitsName(record.units);
  if (!*units)
    return tErrorReport().context(chosen[0].physicalChannel).property(kAttributeTedsUnits)
        .raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] { value = units; });
}

// No names given means all channels of the task, as selected() has it. The status is tested again
// before the conversion, because an unknown name leaves the list empty and would otherwise look
// like a task without channels.
void physicalChannelGet(tTask* task, const tChannelNameList& channels, tWideString& value, tStatus2& status) {
  if (status.isFatal()) return;
  const std::vector<tChannel> chosen = selected(task, channels, status);
  tVector<tWideString> physical;
  for (const tChannel& channel : chosen)
    if (!physical.push_back(channel.physicalChannel)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  if (status.isNotFatal()) cpVectorToStringWc(physical, value, status);
}

// Works on one channel at a time. A selection of several, or an empty selection on a task without
// channels, is refused with the new physical channel as the error's context. The move uses the
// name held by the task, not the caller's spelling of it.
void physicalChannelSet(tTask* task, const tChannelNameList& channels, const tWideString& value, tStatus2& status) {
  if (status.isFatal()) return;
  const std::vector<tChannel> chosen = selected(task, channels, status);
  if (status.isFatal()) return;
  if (chosen.size() != 1)
    return tErrorReport().context(value).raise(status, kErrorDuplicateChannel, kFile, __LINE__);
  tTaskUse use(task, status);
  if (use) use.model().movePhysicalChannel(chosen[0].name, value, status);
}

// The Boolean form of the query, 1 when at least one channel of the side has the condition. The
// overload below takes a vector and gives the names; the type of the value argument chooses
// between them.
void faultsGet(tTask* task, std::u16string_view side, std::u16string_view condition, uint32_t& value,
               tStatus2& status) {
  if (status.isFatal()) return;
  const std::vector<tWideString> found = channelsInCondition(task, side, condition, status);
  if (status.isNotFatal()) value = found.empty() ? 0 : 1;
}
void faultsGet(tTask* task, std::u16string_view side, std::u16string_view condition, tVector<tWideString>& value,
               tStatus2& status) {
  if (status.isFatal()) return;
  const std::vector<tWideString> found = channelsInCondition(task, side, condition, status);
  putNames(found, value, status);
}
void accessoryChangesGet(tTask* task, uint32_t& value, tStatus2& status) {
  if (status.isFatal()) return;
  const std::vector<tWideString> found = devicesWithAccessoryChanges(task, status);
  if (status.isNotFatal()) value = found.empty() ? 0 : 1;
}
void accessoryChangesGet(tTask* task, tVector<tWideString>& value, tStatus2& status) {
  if (status.isFatal()) return;
  putNames(devicesWithAccessoryChanges(task, status), value, status);
}

}  // namespace

#include <qzvyx/generatedAccessorsApi.inc>

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Goes through the public entry point, not the reader, so a test meets the same refusals as a
// user. The local status keeps the error, and the caller learns just whether there was one.
bool setReadBufferSize(nQZMSAI100::tTask* task, uint64_t samples) {
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::set186C(task, samples, status);
  return status.isNotFatal();
}

uint64_t readBufferSize(nQZMSAI100::tTask* task) {
  nQZMDBG100::tStatus2 status;
  // Starts at 0, so 0 is what a test sees when the call fails without writing a value.
  uint64_t samples = 0;
  nQZMSAI100::get186C(task, samples, status);
  return samples;
}

void setFaultCondition(const std::u16string& physicalChannel, const std::u16string& condition, bool present) {
  using nQZMSAI100::conditions;
  std::lock_guard guard(conditions().lock);
  // The index operator makes an empty set for a channel not seen before, so switching off a
  // condition that was never on does no harm.
  auto& held = conditions().faults[nQZMHWCF100::foldName(physicalChannel)];
  if (present)
    held.insert(nQZMHWCF100::foldName(condition));
  else
    held.erase(nQZMHWCF100::foldName(condition));
}

void setAccessoryChanged(const std::u16string& device, bool changed) {
  using nQZMSAI100::conditions;
  std::lock_guard guard(conditions().lock);
  if (changed)
    conditions().accessoryChanges.insert(nQZMHWCF100::foldName(device));
  else
    conditions().accessoryChanges.erase(nQZMHWCF100::foldName(device));
}

void setTedsUnits(const std::u16string& physicalChannel, const std::u16string& units) {
  // The channel's record (a voltage sensor's when it has none) takes the
  // units, a name of no units leaving it without; no units takes it off.
  auto& store = nQZMHWCF100::tTedsStore::getInstance();
  if (units.empty()) return (void)store.erase(physicalChannel);
  nQZMHWCF100::tTedsRecord record;
  store.find(physicalChannel, record);
  // The units are cleared before the name is looked up, so a record that already had units does
  // not keep them when the new name is unknown.
  record.units = 0;
  nQZMHWCF100::tedsUnitsOfName(units, record.units);
  nQZMDBG100::tStatus2 local;
  store.write(physicalChannel, record, local);
}

// Holds one code: a second call before it is used replaces the first, and 0 withdraws it.
void scriptNextGeneratedAccessorCode(int32_t code) { nQZMSAI100::gScriptedCode = code; }
void scriptNextDoneAnswer(uint32_t answer) { nQZMSAI100::gScriptedDone = answer; }

void clearConditions() {
  using nQZMSAI100::conditions;
  {
    // The inner block releases the lock before clearDefaultStore runs, so the store is not cleared
    // with the lock held.
    std::lock_guard guard(conditions().lock);
    conditions().faults.clear();
    conditions().accessoryChanges.clear();
  }
  clearDefaultStore();
}

}  // namespace qzvyxTesting
