// The timing source whose loop blocks in it until the next tick: its waits
// go to the driver's kernel side, opened by the task's name through the
// kernel transport library.
#include <cstring>
#include <new>

#include <qzpal/timing.h>
#include <qzstatus/statusCodes.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "source/qzoxkai/events/tTimingSource.h"
#include "utilities/codePage.h"
#include "utilities/jsonStatusRecord.h"

namespace nQZOXKAI100 {

using nQZMDBG100::mergeStatusInto;
using nQZMDBG100::statusMayReplace;

namespace {

constexpr const char* kComponentName = "qzoxkai_nr_mbcs";
constexpr const char* kSource = nStatusSource::kBlockingTimingSource;
constexpr const char* kKernelLocator = "palktp://localhost/qzvyxfk";
// A bare code from the kernel side: raised in the kernel's name.
constexpr const char* kProxyComponent = "qzoxkai_nr_mbcs proxy";
constexpr const char* kProxyFile =
    "This is NOT an error in qzoxkai_nr_mbcs. See qzwqsl/tStatus2KernelProxyWrapper for information";
constexpr uint32_t kProxyLine = 363;

// The kernel call's request, result and status buffer.
struct tKernelRequest {
  const void* input;
  uint32_t inputSize;
  uint32_t padding0;
  void* statusBuffer;
  uint32_t statusBufferSize;
  uint32_t padding1;
  int32_t* bareCode;
};
static_assert(sizeof(void*) != 8 || sizeof(tKernelRequest) == 40);
static_assert(sizeof(tKernelCallResult) == 16);
constexpr uint32_t kStatusBufferSize = 3072;
constexpr uint32_t kSerializedStatusOffset = 4;

}  // namespace

void invokeKernelProxy(nQZPAL100::iKernelObject& proxy, const uint32_t& input, tKernelCallResult& result,
                       tStatus2& status) {
  auto* buffer = new (std::nothrow) uint8_t[kStatusBufferSize];
  if (!buffer) return void(status.setCode(kErrorOutOfMemory, kComponentName, kSource, QZ_OWN_LINE));
  buffer[0] = 0;
  int32_t bareCode = 0;
  tKernelRequest request{&input, sizeof input, 0, buffer, kStatusBufferSize, 0, &bareCode};
  int32_t code = status.getCode();
  proxy.call(&request, sizeof request, &result, sizeof result, 0, 0, 0, &code);
  // The call's own code lands in the status's code, as the code alone; only
  // the request's bare code is raised in the kernel side's name.
  if (statusMayReplace(status.getCode(), code)) setBareStatusCode(status, code);
  if (status.isNotFatal() && buffer[0] != 0) {
    tStatus2 kernel;
    if (!statusFromBytes(buffer + kSerializedStatusOffset, kStatusBufferSize - kSerializedStatusOffset, kernel))
      status.setCode(kErrorUnexpectedException, kComponentName, kSource, QZ_OWN_LINE);
    mergeStatusInto(status, kernel);
  } else if (bareCode != 0 && statusMayReplace(status.getCode(), bareCode)) {
    status.setCode(bareCode, kProxyComponent, kProxyFile, kProxyLine);
  }
  delete[] buffer;
}

void tKernelHandle::reset(nQZPAL100::iLib* library, uint64_t handle) {
  if (_handle && _library) {
    int32_t dropped = 0;
    _library->close(_handle, &dropped);
  }
  _library = library;
  _handle = handle;
}

tBlockingTimingSource::tBlockingTimingSource(uint64_t taskRefnum, tTask* task, uint32_t autoCleanup,
                                             tStatus2& callerStatus)
    : _task(task), _timing(taskRefnum, task, autoCleanup) {
  wideToMultiByteStringWithStatus(task->getName(), _taskNameText, 0, callerStatus);
  const nQZPAL100::tLibLoadParameters parameters{1, kKernelLocator, 0};
  int32_t code = 0;
  _kernelLibrary = libLoad(&parameters, &code);
  if (statusMayReplace(callerStatus.getCode(), code))
    callerStatus.setCode(code, kComponentName, kSource, QZ_OWN_LINE);
  _kernelHandle.reset(_kernelLibrary, 0);
}

tBlockingTimingSource::~tBlockingTimingSource() {
  _kernelHandle.reset(nullptr, 0);
  if (_kernelLibrary) {
    int32_t dropped = 0;
    libUnload(_kernelLibrary, &dropped);
  }
}

void tBlockingTimingSource::keep(const tStatus2& status) {
  mergeStatusInto(_status, status);
  keepCode(_status.getCode());
}

void tBlockingTimingSource::keepCode(int32_t code) {
  int32_t current = _code.load();
  while (statusMayReplace(current, code) && !_code.compare_exchange_weak(current, code)) {
  }
}

// The timed loop's scheduler calls the source on its own thread, where no
// export's frame is around it: an exception out of the work is kept as the
// source's status, as the frame would make it the call's.
template <class Work>
void tBlockingTimingSource::underLock(Work&& work) {
  tStatus2 status;
  tTaskMutexLock lock(_task, status);
  keep(status);
  if (_code.load() < 0) return;
  runCatchingExceptions(status, kSource, work);
  keep(status);
}

void tBlockingTimingSource::release() {
  // On a fresh status: a source that keeps an error still detaches or
  // destroys its task, so that nothing of it is left behind.
  if (refnumHasSession(_timing.taskRefnum)) {
    tStatus2 status;
    runCatchingExceptions(status, kSource, [&](tStatus2& s) { releaseTimingSourceTask(_timing, s); });
  }
  delete this;
}

void tBlockingTimingSource::setSchedulerAction(nQZOXKTL100::iSchedulerAction&) {}

void tBlockingTimingSource::prepare() {
  underLock([&](tStatus2& status) {
    if (timedLoopEnvironment(*_task) != kAlternateEnvironment)
      return void(status.setCode(kErrorItemNotSupported, kComponentName, kSource, QZ_OWN_LINE));
    if (!_timing.observerExpert) {
      auto* expert = new (std::nothrow) nQZMSAI100::tSignalEventObserverExpert(kAlternateEnvironment, _taskNameText);
      if (!expert) return void(status.setCode(kErrorOutOfMemory, kComponentName, kSource, QZ_OWN_LINE));
      attachSignalObserver(_timing, expert, status);
    }
    if (status.isFatal()) return;
    _task->prepare(status);
    translateAlreadyRunning(status, kSource);
  });
}

void tBlockingTimingSource::start() {
  const bool startedClean = _code.load() >= 0;
  underLock([&](tStatus2& status) {
    if (!_kernelHandle.get() && _kernelLibrary) {
      int32_t code = 0;
      const uint64_t handle = _kernelLibrary->open(_taskNameText.c_str(), 0, 0, &code);
      if (statusMayReplace(status.getCode(), code)) status.setCode(code, kComponentName, kSource, QZ_OWN_LINE);
      _kernelHandle.reset(_kernelLibrary, handle);
      if (status.isNotFatal()) _kernelProxy.store(reinterpret_cast<nQZPAL100::iKernelObject*>(handle));
    }
    if (status.isFatal()) return;
    _task->start(status);
    translateAlreadyRunning(status, kSource);
  });
  if (startedClean) _started.store(1);
}

void tBlockingTimingSource::stop() {
  _started.store(0);
  underLock([&](tStatus2& status) { _task->stop(status); });
}

void tBlockingTimingSource::unprepare() {
  underLock([&](tStatus2& status) { _task->unprepare(status); });
}

void tBlockingTimingSource::wait(int32_t& statusOut, uint64_t& value, uint32_t waitArgument) {
  if (const int32_t kept = _code.load(); kept < 0) return void(statusOut = kept);
  nQZPAL100::iKernelObject* proxy = _kernelProxy.load();
  if (_started.load() == 0 || !proxy) return void(statusOut = kErrorItemNotSupported);
  tStatus2 local;
  tKernelCallResult result{};
  invokeKernelProxy(*proxy, waitArgument, result, local);
  if (const uint32_t sleep = result.sleepRequest) {
    int32_t code = 0;
    if ((sleep >> 30) == 2)
      nQZPAL100::tTimerTimeWasterSleep::sleep(sleep & 0x3FFFFFFFu, nQZPAL100::kTimeUnit100Nanoseconds, &code);
    else
      nQZPAL100::tTimerTimeWasterSleep::sleep(sleep, nQZPAL100::kTimeUnitMicrosecond, &code);
    // The sleep's error is the source's: its code alone, as `wait` reads it.
    keepCode(code);
  }
  statusOut = local.getCode();
  value = result.value;
}

}  // namespace nQZOXKAI100
