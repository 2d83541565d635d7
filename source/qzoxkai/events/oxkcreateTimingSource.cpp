// The exports that create timing sources for the host's timed loops: they
// configure a task as a source (the refnum's task, or one made here with one
// channel for the purpose, which the source then owns), build its source
// object and register it with the host's timed-loop library under a name.
//
// The timed-loop library is bound once per process, by the first creation
// that succeeds in binding it, and is never unloaded; a failed binding is
// tried again by the next creation. It is loaded only by its full path in
// this library's own directory, never by a bare name, so that neither the
// working directory nor the search path can supply a module of that name.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

#include <oxkalarms/timedLoop.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/enums.h>
#include <qzvyx/taskApi.h>
#include <qzvyx/timingSources.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostStrings.h"
#include "hostFunctions.h"
#include "source/qzoxkai/attributes/oxkchannelAttributes.h"
#include "source/qzoxkai/attributes/oxkdeviceAttributes.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "source/qzoxkai/events/oxkcreateTimingSource.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "source/qzoxkai/events/tTimingSource.h"
#include "source/qzoxkai/text/oxkstatusDescription.h"
#include "utilities/codePage.h"
#include "utilities/dynamicLibrary.h"
#include "utilities/moduleDirectory.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tTask;
using nQZMDBG100::tWideString;
using nQZPAL100::tVector;

constexpr const char* kComponentName = "qzoxkai_nr_mbcs";
constexpr const char* kSource = nStatusSource::kCreateTimingSource;

#if defined(_WIN32)
constexpr const char* kTimedLoopModuleFile = "oxkalarms.dll";
#else
constexpr const char* kTimedLoopModuleFile = "liboxkalarms.so";
#endif
constexpr const char* kRegisterEntryName = "RegisterTSrcExternal__QUELLAND_ZORTRONICS_oxkalarms";
constexpr const char* kInfoEntryName = "SetTSrcInfoExternal__QUELLAND_ZORTRONICS_oxkalarms";
constexpr const char* kCapabilitiesEntryName = "GetExtTSrcClientCapabilities_oxkalarms";
constexpr uint32_t kCapabilityBlockingSources = 1;
// The flags the register entry takes: 3 for a loop in the alternate
// environment (or one whose environment cannot be read), else 1.
constexpr uint32_t kRegisterFlags = 1;
constexpr uint32_t kRegisterFlagsAlternate = 3;

// Framework values the creations pass.
constexpr int32_t kSignalEvent = 12575;
constexpr int32_t kControlLoopWaitMode = 12524;
constexpr uint64_t kTimingSourceSamples = 1000;
constexpr double kEdgeClockRate = 1000.0;
// The attribute the edge of an edge-counting source is traced under.
constexpr uint32_t kEdgeTraceAttribute = 0x1301;

using tRegisterEntry = void (*)(const char*, uint32_t*, uint32_t, int32_t*);
using tInfoEntry = void (*)(uint32_t, nQZOXKTL100::iTimingSource*, int32_t*);
using tCapabilitiesEntry = uint32_t (*)();

// The binding: written once under the guard, read afterwards.
struct tTimedLoopBinding {
  HMODULE library = nullptr;
  tRegisterEntry registerEntry = nullptr;
  tInfoEntry infoEntry = nullptr;
  uint32_t capabilities = 0;
};
tTimedLoopBinding gBinding;
std::atomic<bool> gBound{false};
std::mutex gBindingGuard;
std::atomic<uint64_t> gSymbolLookups{0};
char gDirectoryOverride[1024] = {};  // tests: where the library is looked for; empty: this library's directory

void* lookUp(const char* name, tJsonStatusRecord& record) {
  if (record.code < 0) return nullptr;
  gSymbolLookups.fetch_add(1, std::memory_order_relaxed);
  return qzdynlib_getSymbol(gBinding.library, name, &record);
}

// Runs `step(record)` on a JSON record made from the status, and takes the
// record's outcome back into the status.
template <class Step>
void throughJsonRecord(tStatus2& status, Step&& step) {
  tJsonStatusRecord record = makeJsonStatusRecord();
  statusToJsonStatusRecord(status, record);
  step(record);
  jsonStatusRecordToStatus(record, status);
  // The loader's detail (what it loaded, the platform's error) goes into the
  // error text as its context.
  if (record.code < 0 && record.json && status.getDescription()) {
    const std::string json(record.json);
    addErrorContextToDescription(status.getDescription(), tWideString(json.begin(), json.end()));
  }
  releaseJsonStatusRecord(record);
}

void setStatus(tStatus2& status, int32_t code, uint32_t line) {
  status.setCode(code, kComponentName, kSource, line);
}

}  // namespace

void loadTimedLoopLibrary(tJsonStatusRecord& record) {
  if (gBound.load(std::memory_order_acquire) || record.code < 0) return;
  std::lock_guard guard(gBindingGuard);
  if (gBound.load(std::memory_order_relaxed)) return;
  if (!gBinding.library) {
    char path[1200];
    if (!optionalModulePath(gDirectoryOverride, kTimedLoopModuleFile, path, sizeof path)) {
      setJsonStatusRecordError(record, kErrorInvalidParameter, {kSource, QZ_OWN_LINE, kComponentName,
                                                                "kErrorInvalidParameter"});
      return;
    }
    gBinding.library = qzdynlib_load(path, &record);
    if (!gBinding.library) return;
  }
  auto registerEntry = reinterpret_cast<tRegisterEntry>(lookUp(kRegisterEntryName, record));
  auto infoEntry = reinterpret_cast<tInfoEntry>(lookUp(kInfoEntryName, record));
  if (record.code < 0) return;
  uint32_t capabilities = 0;
  const int32_t before = record.code;
  if (auto capabilitiesEntry = reinterpret_cast<tCapabilitiesEntry>(lookUp(kCapabilitiesEntryName, record))) {
    capabilities = capabilitiesEntry();
  } else {
    // An older timed-loop library without the entry: capabilities 0.
    record.code = before;
    setJsonStatusRecordText(record, nullptr);
  }
  gBinding.registerEntry = registerEntry;
  gBinding.infoEntry = infoEntry;
  gBinding.capabilities = capabilities;
  gBound.store(true, std::memory_order_release);
}

void makeTimingSource(uint64_t taskRefnum, tTask* task, int32_t signal, uint32_t autoCleanup,
                      tCaseInsensitiveWString& taskName, nQZOXKTL100::iTimingSource*& source, tStatus2& status) {
  source = nullptr;
  if (status.isFatal()) return;
  nQZMSAI100::iTimingObject* timing = task->timingObject();
  if (!timing) return setStatus(status, kErrorItemNotSupported, QZ_OWN_LINE);
  if (timing->getTimingKind(status) == nQZMSAI100::kTimingKindOnDemand && status.isNotFatal())
    return setStatus(status, kErrorTimingSourceTaskNotUsable, QZ_OWN_LINE);
  nQZMAS100::iObserverManager* manager = observerManagerOf(*task, status);
  if (!manager) return;
  if (manager->hasObserverOfEvent(kSignalEvent, status) && status.isNotFatal())
    return setStatus(status, kErrorTimingSourceSignalEventRegistered, QZ_OWN_LINE);
  throughJsonRecord(status, [](tJsonStatusRecord& record) { loadTimedLoopLibrary(record); });
  if (status.isFatal()) return;
  if (gBinding.capabilities & kCapabilityBlockingSources) {
    auto* blocking = new (std::nothrow) tBlockingTimingSource(taskRefnum, task, autoCleanup, status);
    if (!blocking) return setStatus(status, kErrorOutOfMemory, QZ_OWN_LINE);
    source = blocking;
  } else {
    source = new (std::nothrow) tTimingSource(taskRefnum, task, autoCleanup);
    if (!source) return setStatus(status, kErrorOutOfMemory, QZ_OWN_LINE);
  }
  setTimingAttributeI32(*task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeTimingSourceSignal, signal,
                        status);
  if (status.isNotFatal()) taskName.assign(task->getName().data(), task->getName().size());
}

void registerTimingSourceWithHost(const tCaseInsensitiveWString& name, tTask* task,
                                  nQZOXKTL100::iTimingSource* source, tStatus2& status) {
  bool taken = false;  // the timed-loop library holds the source
  throughJsonRecord(status, [](tJsonStatusRecord& record) { loadTimedLoopLibrary(record); });
  if (status.isNotFatal()) {
    std::string text;
    wideToMultiByteStringWithStatus(name.str(), text, 0, status);
    uint32_t flags = kRegisterFlags;
    {
      tStatus2 local;
      tTaskMutexLock lock(task, local);
      if (local.isFatal() || timedLoopEnvironment(*task) == kAlternateEnvironment) flags = kRegisterFlagsAlternate;
    }
    if (status.isNotFatal()) {
      uint32_t id = 0;
      int32_t error = 0;
      gBinding.registerEntry(text.c_str(), &id, flags, &error);
      if (error == 0) {
        gBinding.infoEntry(id, source, &error);
        taken = error == 0;
      }
      if (error != 0) setStatus(status, error, QZ_OWN_LINE);
    }
  }
  // A source the timed-loop library did not take (after an error, or a
  // warning of its own) is released here: nobody else holds it.
  if (!taken) source->release();
}

namespace timedLoopTesting {

void setLibraryDirectory(const char* directory) {
  std::snprintf(gDirectoryOverride, sizeof gDirectoryOverride, "%s", directory ? directory : "");
}
uint64_t symbolLookups() { return gSymbolLookups.load(); }
bool bound() { return gBound.load(); }

}  // namespace timedLoopTesting

namespace {

// --- The creation exports ---

// The creation exports run on kTaskWorkLocksForm (the frame holds no lock:
// the work takes the task's lock around the configuration, and registers
// after releasing it); the texts of the configured forms do not name the
// task (kTaskWorkLocksUnnamedForm).

// What an export of the refnum's task does under the lock after the source
// is made, given the effective name.
struct tOwnSteps {
  bool nameFirst = false;  // the empty name is replaced under the lock, before the steps
  virtual void run(tTask& task, const tCaseInsensitiveWString& name, tStatus2& status) const = 0;

 protected:
  ~tOwnSteps() = default;
};

struct tNoSteps final : tOwnSteps {
  void run(tTask&, const tCaseInsensitiveWString&, tStatus2&) const override {}
};

struct tSleepTimeStep final : tOwnSteps {
  explicit tSleepTimeStep(double sleepTime) : sleepTime(sleepTime) {}
  void run(tTask& task, const tCaseInsensitiveWString&, tStatus2& status) const override {
    setTimingAttributeF64(task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeTimingSourceSleepTime,
                          sleepTime, status);
  }
  double sleepTime;
};

struct tSignalFromTaskSteps final : tOwnSteps {
  tSignalFromTaskSteps(int32_t signal, bool controlLoop, double sleepTime)
      : signal(signal), controlLoop(controlLoop), sleepTime(sleepTime) {
    nameFirst = true;
  }
  void run(tTask& task, const tCaseInsensitiveWString& name, tStatus2& status) const override {
    if (controlLoop)
      setTimingAttributeF64(task, nQZMSAI100::emptyDeviceListW(), nQZMSAI100::kAttributeTimingSourceSleepTime,
                            sleepTime, status);
    nQZMSAI100::configureTimingSourceSignalFromTask(&task, name.str(), signal, status);
    if (controlLoop)
      setDeviceAttributeI32(task, nQZMSAI100::kAttributeTimedLoopWaitMode, kControlLoopWaitMode, status);
  }
  int32_t signal;
  bool controlLoop;
  double sleepTime;
};

// Creation from the refnum's task: the task's source made under its lock,
// registered after it; the effective name written back on success.
void createFromRefnumTask(tTask* task, uint64_t refnum, int32_t signal, uint32_t autoCleanup,
                          LStrHandle timingSourceName, LStrHandle nameOut, const tOwnSteps& steps,
                          tStatus2& status) {
  if (!task) return setStatus(status, kErrorInvalidTask, QZ_OWN_LINE);
  tCaseInsensitiveWString name;
  hostStringToWideString(timingSourceName, name, status);
  nQZOXKTL100::iTimingSource* source = nullptr;
  {
    tTaskMutexLock lock(task, status);
    if (status.isFatal()) return;
    tCaseInsensitiveWString taskName;
    makeTimingSource(refnum, task, signal, autoCleanup, taskName, source, status);
    if (steps.nameFirst && name.empty() && status.isNotFatal()) name = taskName;
    if (status.isNotFatal()) steps.run(*task, name, status);
    if (name.empty()) name = taskName;
  }
  if (source) registerTimingSourceWithHost(name, task, source, status);
  // Into the caller's handle only: one made here would reach nobody.
  if (status.isNotFatal() && nameOut) wideStringToHostString(name.str(), nameOut, status);
}

tTask* refnumTask(uint32_t* hostContext, RefnumCookie refnum) { return getOrAutoCreateTask(hostContext, refnum); }

// The task the refnum names already, for the trace of the exports that make
// their own; null when none.
tTask* existingTask(RefnumCookie refnum) {
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  return static_cast<tTask*>(session);
}

// What an export that makes its own task creates in it under its lock.
struct tOwnTaskChannel {
  int32_t signal = 0;
  virtual void create(tTask& task, tStatus2& status) const = 0;
  virtual void configure(tTask& task, const tCaseInsensitiveWString& name, tStatus2& status) const = 0;

 protected:
  ~tOwnTaskChannel() = default;
};

void createWithOwnTask(uint32_t* hostContext, uint64_t refnum, LStrHandle timingSourceName, LStrHandle nameOut,
                       const tOwnTaskChannel& channel, tStatus2& status) {
  tTaskRegistrationCallback callback(refnum, kRegisterWithCleanup);
  uint32_t reference = hostContext ? *hostContext : 0;
  tCaseInsensitiveWString location;
  getTargetStorageURLWithStatus(&reference, nullptr, location, status);
  if (status.isFatal()) return;
  tTask* task = nullptr;
  tWideString newName, taskToCopy, channels;
  nQZMSAI100::MAPICreateTask(task, newName, taskToCopy, channels, &callback, location.str(), status);
  if (!task) return;
  nQZOXKTL100::iTimingSource* source = nullptr;
  tCaseInsensitiveWString name;
  {
    tTaskMutexLock lock(task, status);
    if (status.isFatal()) return;
    channel.create(*task, status);
    tCaseInsensitiveWString taskName;
    makeTimingSource(refnum, task, channel.signal, 1, taskName, source, status);
    hostStringToWideString(timingSourceName, name, status);
    if (name.empty()) name.assign(task->getName().data(), task->getName().size());
    channel.configure(*task, name, status);
  }
  if (source) registerTimingSourceWithHost(name, task, source, status);
  // Into the caller's handle only: one made here would reach nobody.
  if (status.isNotFatal() && nameOut) wideStringToHostString(name.str(), nameOut, status);
}

tCaseInsensitiveWString converted(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString text;
  hostStringToWideString(handle, text, status);
  return text;
}

// The counter output's terminal emptied: a timing source's pulses go nowhere.
void emptyTimedLoopTerminal(tTask& task, tStatus2& status) {
  setChannelAttributeWstring(task, nQZMSAI100::tChannelNameList(), nQZMSAI100::kAttributeCOTimedLoopTerminal,
                             tAttributeWString(), status);
}

struct tFrequencyChannel final : tOwnTaskChannel {
  tFrequencyChannel(LStrHandle counter, double frequency) : counter(counter), frequency(frequency) {
    signal = nQZVYXA100::kSignalCounterOutputEvent;
  }
  void create(tTask& task, tStatus2& status) const override {
    const tCaseInsensitiveWString name = converted(counter, status);
    tVector<tWideString>& list = task.scratchChannelList();
    list.clearForNextCall();  // the framework appends the new channels' names
    // The pulse's period spans two ticks of the loop.
    nQZMSAI100::MAPICreateCOPulseChanFreq(&task, name.str(), tWideString(), nQZVYXA100::kFrequencyUnitsHertz,
                                          nQZVYXA100::kLevelLow, 0.0, frequency * 0.5, 0.5, list, status);
    emptyTimedLoopTerminal(task, status);
    nQZMSAI100::MAPICfgImplicitTiming(&task, nQZVYXA100::kAcquisitionContinuous, kTimingSourceSamples, status);
  }
  void configure(tTask& task, const tCaseInsensitiveWString& name, tStatus2& status) const override {
    nQZMSAI100::configureTimingSourceFrequency(&task, name.str(), nQZVYXA100::kSignalCounterOutputEvent, status);
  }
  LStrHandle counter;
  double frequency;
};

struct tEdgeCounterChannel final : tOwnTaskChannel {
  tEdgeCounterChannel(LStrHandle counter, LStrHandle source, int32_t edge, uint32_t edgeCount)
      : counter(counter), source(source), edge(edge), edgeCount(edgeCount) {
    signal = edgeCount >= 2 ? nQZVYXA100::kSignalCounterOutputEvent : nQZVYXA100::kSignalSampleClock;
  }
  void create(tTask& task, tStatus2& status) const override {
    const tCaseInsensitiveWString counterName = converted(counter, status);
    const tCaseInsensitiveWString sourceName = converted(source, status);
    tVector<tWideString>& list = task.scratchChannelList();
    list.clearForNextCall();  // the framework appends the new channels' names
    if (edgeCount >= 2) {
      // A pulse every edgeCount edges of the source; the delay in 64 bits, so
      // that the largest count gives a delay the framework refuses, not 0.
      nQZMSAI100::MAPICreateCOPulseChanTicks(&task, counterName.str(), tWideString(), sourceName.str(),
                                             nQZVYXA100::kLevelLow, uint64_t(edgeCount) + 1, edgeCount,
                                             edgeCount, list, status);
      emptyTimedLoopTerminal(task, status);
      nQZMSAI100::MAPICfgImplicitTiming(&task, nQZVYXA100::kAcquisitionContinuous, kTimingSourceSamples, status);
      setChannelAttributeI32(task, nQZMSAI100::tChannelNameList(), nQZMSAI100::kAttributeCOTimebaseActiveEdge,
                             edge, status);
    } else {
      // Each edge of the source clocks the count.
      nQZMSAI100::MAPICreateCICountEdgesChan(&task, counterName.str(), tWideString(), nQZVYXA100::kEdgeRising, 0,
                                             nQZVYXA100::kCountUp, list, status);
      nQZMSAI100::MAPICfgSampClkTiming(&task, sourceName.str(), kEdgeClockRate, nQZVYXA100::tEdge(edge),
                                       nQZVYXA100::kAcquisitionHWTimedSinglePoint, kTimingSourceSamples,
                                       status);
    }
  }
  void configure(tTask& task, const tCaseInsensitiveWString& name, tStatus2& status) const override {
    nQZMSAI100::configureTimingSourceDigitalEdgeUsingCounter(&task, name.str(), signal, edgeCount, status);
  }
  LStrHandle counter;
  LStrHandle source;
  int32_t edge;
  uint32_t edgeCount;
};

struct tChangeDetectionChannel final : tOwnTaskChannel {
  tChangeDetectionChannel(LStrHandle falling, LStrHandle rising) : falling(falling), rising(rising) {
    signal = nQZVYXA100::kSignalChangeDetectionEvent;
  }
  void create(tTask& task, tStatus2& status) const override {
    tCaseInsensitiveWString lines = converted(rising, status);
    if (lines.empty()) lines = converted(falling, status);
    tVector<tWideString>& list = task.scratchChannelList();
    list.clearForNextCall();  // the framework appends the new channels' names
    nQZMSAI100::MAPICreateDIPortChan(&task, lines.str(), tWideString(), list, status);
    tVector<tWideString> risingLines, fallingLines;
    expand(rising, risingLines, status);
    expand(falling, fallingLines, status);
    nQZMSAI100::MAPICfgChangeDetectionTiming(&task, risingLines, fallingLines, nQZVYXA100::kAcquisitionContinuous,
                                             kTimingSourceSamples, status);
  }
  void configure(tTask& task, const tCaseInsensitiveWString& name, tStatus2& status) const override {
    nQZMSAI100::configureTimingSourceDigitalChangeDetection(&task, name.str(),
                                                            nQZVYXA100::kSignalChangeDetectionEvent, status);
  }
  static void expand(LStrHandle handle, tVector<tWideString>& names, tStatus2& status) {
    tCaseInsensitiveWString text = converted(handle, status);
    nQZMSAI100::filterWhiteSpaceW(text.str(), status);
    nQZMSAI100::parseColonSyntaxStringToVectorW(text.str(), names, status);
  }
  LStrHandle falling;
  LStrHandle rising;
};

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

// The creators, each its row of codegen/timingSourceCreators.tsv on the frame
// and the steps above.
#include "timingSourceCreators.inc"

}  // extern "C"
