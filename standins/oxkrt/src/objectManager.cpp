// The host's object manager as the library meets it: events posted for
// refnums, the registration of refnum classes and class property identifiers
// (the C-interface table is cInterface.cpp). Instances of host classes (waveforms) are made in
// waveforms.cpp.
//
// Module variants leave out OMEventFired, OMIsUdrClassRegistered or
// OMFlushPendingEvents (CMake defines OXKRT_OMIT_<name>), as older hosts do.
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace {

using oxkrtTesting::tObjectManagerCall;

// Host event codes whose data the call record decodes.
constexpr int32_t kEventDone = 0x3120;
constexpr int32_t kEventEveryNAcquired = 0x3124;
constexpr int32_t kEventEveryNTransferred = 0x3125;

// The done event's data: the host's error cluster.
struct tHostErrorCluster {
  uint8_t status;
  int32_t code;
  LStrHandle source;
};
static_assert(offsetof(tHostErrorCluster, code) == 4 && offsetof(tHostErrorCluster, source) == 8,
              "the host's error cluster layout");

struct tObjectManager {
  std::mutex lock;
  std::vector<tObjectManagerCall> calls;
  MgErr eventFiredResult = 0, flushResult = 0;
  int32_t classRegisteredAnswer = 1;
  std::map<std::pair<std::string, std::string>, std::vector<uint32_t>> propertyIds;
  std::function<void()> onEventFired;
};

tObjectManager& objectManager() {
  static tObjectManager* o = new tObjectManager;
  return *o;
}

std::string text(LStrHandle handle) { return std::string(nOXKRT::hostStringBytes(handle)); }

tObjectManagerCall call(const char* function, void* refnum, LStrHandle library, LStrHandle className,
                        int32_t code) {
  return tObjectManagerCall{function, refnum, text(library), text(className), code, false, 0, false, 0, "", true,
                           std::this_thread::get_id()};
}

void record(tObjectManager& o, tObjectManagerCall c) {
  std::lock_guard guard(o.lock);
  o.calls.push_back(std::move(c));
}

}  // namespace

namespace nOXKRT {

void resetObjectManager() {
  tObjectManager& o = objectManager();
  std::lock_guard guard(o.lock);
  o.calls.clear();
  o.eventFiredResult = o.flushResult = 0;
  o.classRegisteredAnswer = 1;
  o.propertyIds.clear();
  o.onEventFired = nullptr;
}

}  // namespace nOXKRT

extern "C" {

#ifndef OXKRT_OMIT_OMEventFired
MgErr OMEventFired(void* refnum, LStrHandle className, LStrHandle typeName, int32_t eventCode, void** payload) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    tObjectManagerCall c = call("OMEventFired", refnum, className, typeName, eventCode);
    const void* data = payload ? *payload : nullptr;
    c.nullData = data == nullptr;
    if (data && eventCode == kEventDone) {
      const auto* cluster = static_cast<const tHostErrorCluster*>(data);
      c.hasData = true;
      c.errorStatus = cluster->status != 0;
      c.errorCode = cluster->code;
      c.errorSource = text(cluster->source);
    } else if (data && (eventCode == kEventEveryNAcquired || eventCode == kEventEveryNTransferred)) {
      c.hasData = true;
      std::memcpy(&c.sampleCount, data, sizeof c.sampleCount);
    }
    tObjectManager& o = objectManager();
    std::function<void()> hook;
    MgErr result = 0;
    {
      std::lock_guard guard(o.lock);
      o.calls.push_back(std::move(c));
      hook = o.onEventFired;
      result = o.eventFiredResult;
    }
    // The program's callback, run as the host delivers the event, outside the lock.
    if (hook) hook();
    return result;
  });
}
#endif

#ifndef OXKRT_OMIT_OMIsUdrClassRegistered
int32_t OMIsUdrClassRegistered(LStrHandle typeLibrary, LStrHandle className, int32_t kind) {
  return nOXKRT::hostCall(0, [&]() -> int32_t {
    tObjectManager& o = objectManager();
    record(o, call("OMIsUdrClassRegistered", nullptr, typeLibrary, className, kind));
    std::lock_guard guard(o.lock);
    return o.classRegisteredAnswer;
  });
}
#endif

#ifndef OXKRT_OMIT_OMFlushPendingEvents
MgErr OMFlushPendingEvents(void* refnum, int32_t kind, LStrHandle typeLibrary, LStrHandle className) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    tObjectManager& o = objectManager();
    record(o, call("OMFlushPendingEvents", refnum, typeLibrary, className, kind));
    std::lock_guard guard(o.lock);
    return o.flushResult;
  });
}
#endif

// Fills the caller's u32 array handle (an i32 count, then the identifiers) with
// the class's property identifiers; a class without any leaves it as it was.
MgErr OMGetClassPropListIds(LStrHandle classLibrary, LStrHandle className, UHandle* ids) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    tObjectManager& o = objectManager();
    record(o, call("OMGetClassPropListIds", nullptr, classLibrary, className, 0));
    if (!ids) return kHostArgumentError;
    std::vector<uint32_t> found;
    {
      std::lock_guard guard(o.lock);
      auto it = o.propertyIds.find({text(classLibrary), text(className)});
      if (it == o.propertyIds.end()) return kHostNoError;
      found = it->second;
    }
    if (MgErr err = NumericArrayResize(kHostTypeU32, 1, ids, found.size())) return err;
    const int32_t count = int32_t(found.size());
    MoveBlock(&count, **ids, sizeof count);
    MoveBlock(found.data(), **ids + sizeof count, found.size() * sizeof(uint32_t));
    return kHostNoError;
  });
}

}  // extern "C"

namespace oxkrtTesting {

std::vector<tObjectManagerCall> objectManagerCalls() {
  return nOXKRT::underLock(objectManager(), [&](tObjectManager& o) { return o.calls; });
}

void setEventFiredResult(MgErr result) {
  nOXKRT::underLock(objectManager(), [&](tObjectManager& o) { o.eventFiredResult = result; });
}

void onEventFired(std::function<void()> hook) {
  nOXKRT::underLock(objectManager(), [&](tObjectManager& o) { o.onEventFired = std::move(hook); });
}

void setClassRegisteredAnswer(int32_t answer) {
  nOXKRT::underLock(objectManager(), [&](tObjectManager& o) { o.classRegisteredAnswer = answer; });
}

void setFlushPendingEventsResult(MgErr result) {
  nOXKRT::underLock(objectManager(), [&](tObjectManager& o) { o.flushResult = result; });
}

void setClassPropertyIds(const std::string& library, const std::string& className,
                         const std::vector<uint32_t>& ids) {
  nOXKRT::underLock(objectManager(), [&](tObjectManager& o) { o.propertyIds[{library, className}] = ids; });
}

}  // namespace oxkrtTesting
