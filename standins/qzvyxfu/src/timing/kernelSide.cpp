// The framework's kernel side as the blocking timing sources reach it: the
// kernel transport "qzvyxfk". Opening it by a task's name gives a kernel
// object whose call blocks until that task's timing signal occurs next, the
// run ends or the wait's timeout passes.
//
// A call takes a 40-byte request {u64 address of the input (the u32 timeout
// in ms), u32 input size, pad, u64 address of the status buffer, u32 its
// size, pad, u64 address of the i32 bare code} and fills a 16-byte result
// {u64 the run's occurrence count, u32 sleep request}. The status buffer
// carries a serialized status from byte 4 when byte 0 is non-zero.
#include <qzpal/library.h>
#include <qzmdbg/tStatus2.h>
#include <qzorb/tSafeObjectStream.h>
#include <qzvyx/qzvyx.h>

#include "kernelChannels.h"
#include "qzvyxfu_testing.h"

#include <cstring>
#include <deque>
#include <map>

namespace nQZMSAI100 {
namespace {

constexpr uint32_t kRequestSize = 40;
constexpr uint32_t kResultSize = 16;
constexpr uint32_t kStatusHeader = 4;  // byte 0 flags a serialized status that starts here

// Big-endian values into a fixed buffer; a value that does not fit sets
// kErrorBufferTooSmall and nothing more is written.
class tFixedBufferWriter final : public nQZWQSL100::iDataWriter {
 public:
  tFixedBufferWriter(uint8_t* data, size_t size) : _data(data), _size(size) {}

  void writeByteArray(const nQZWQSL100::tByteArray& bytes, int32_t& code) override {
    put(bytes.size(), 4, code);
    for (uint8_t b : bytes) put(b, 1, code);
  }
  void writeWideString(const nQZWQSL100::tWideString& text, int32_t& code) override {
    put(text.size(), 4, code);
    for (char16_t unit : text) put(unit, 2, code);
  }
  void writeInt8(int8_t v, int32_t& code) override { put(uint8_t(v), 1, code); }
  void writeInt8(uint8_t v, int32_t& code) override { put(v, 1, code); }
  void writeInt16(int16_t v, int32_t& code) override { put(uint16_t(v), 2, code); }
  void writeInt16(uint16_t v, int32_t& code) override { put(v, 2, code); }
  void writeInt32(int32_t v, int32_t& code) override { put(uint32_t(v), 4, code); }
  void writeInt32(uint32_t v, int32_t& code) override { put(v, 4, code); }
  void writeInt64(int64_t v, int32_t& code) override { put(uint64_t(v), 8, code); }
  void writeInt64(uint64_t v, int32_t& code) override { put(v, 8, code); }
  void writeFloat32(float v, int32_t& code) override {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(bits, 4, code);
  }
  void writeFloat64(double v, int32_t& code) override {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(bits, 8, code);
  }

 private:
  void put(uint64_t value, size_t width, int32_t& code) {
    if (code < 0) return;
    if (_size - _used < width) {
      nQZORB100::mergeCode(code, kErrorBufferTooSmall);
      return;
    }
    for (size_t i = width; i-- > 0;) _data[_used++] = uint8_t(value >> (8 * i));
  }
  uint8_t* _data;
  size_t _size;
  size_t _used = 0;
};

struct tScripts {
  std::mutex mutex;
  std::map<std::string, std::deque<qzvyxTesting::tKernelResult>> byTask;
};
tScripts& scripts() {
  static auto* s = new tScripts;
  return *s;
}

bool takeScript(const std::string& taskName, qzvyxTesting::tKernelResult& result) {
  tScripts& s = scripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.byTask.find(taskName);
  if (it == s.byTask.end() || it->second.empty()) return false;
  result = it->second.front();
  it->second.pop_front();
  return true;
}

std::atomic<long> gBlockedCalls{0};

class tKernelObject final : public nQZPAL100::iKernelObject {
 public:
  explicit tKernelObject(std::string taskName)
      : _taskName(std::move(taskName)), _channel(kernelChannelFor(_taskName)), _waiter(_channel->waiterFromNow()) {}
  ~tKernelObject() override = default;

  void call(const void* request, uint32_t requestSize, void* result, uint32_t resultSize, uint32_t, uint32_t,
            uint32_t, int32_t* statusCode) override;

  // Ends the calls blocked in the object: it is being closed.
  void cancel() {
    _cancelled.store(true);
    _channel->wake();
  }

 private:
  struct tRequest {
    const uint32_t* input;
    uint8_t* statusBuffer;
    uint32_t statusBufferSize;
    int32_t* bareCode;
  };
  static bool readRequest(const void* request, uint32_t size, tRequest& out);

  std::string _taskName;
  std::shared_ptr<tKernelChannel> _channel;
  std::mutex _waitMutex;  // one call waits at a time: they share the waiter
  tKernelChannel::tWaiter _waiter;
  std::atomic<bool> _cancelled{false};
};

bool tKernelObject::readRequest(const void* request, uint32_t size, tRequest& out) {
  if (!request || size != kRequestSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(request);
  uint64_t input, statusBuffer, bareCode;
  uint32_t inputSize, statusBufferSize;
  std::memcpy(&input, bytes + 0, 8);
  std::memcpy(&inputSize, bytes + 8, 4);
  std::memcpy(&statusBuffer, bytes + 16, 8);
  std::memcpy(&statusBufferSize, bytes + 24, 4);
  std::memcpy(&bareCode, bytes + 32, 8);
  if (!input || inputSize != sizeof(uint32_t) || !bareCode) return false;
  if (statusBuffer && statusBufferSize < kStatusHeader) return false;
  out.input = reinterpret_cast<const uint32_t*>(uintptr_t(input));
  out.statusBuffer = statusBuffer ? reinterpret_cast<uint8_t*>(uintptr_t(statusBuffer)) : nullptr;
  out.statusBufferSize = out.statusBuffer ? statusBufferSize : 0;
  out.bareCode = reinterpret_cast<int32_t*>(uintptr_t(bareCode));
  return true;
}

// The transport: kernel objects by handle (their address), checked against
// the open ones on close. A closed object lives on until its last call ends.
class tKernelLibrary final : public nQZPAL100::iLib {
 public:
  uint64_t open(const char* name, uint32_t, uint32_t, int32_t* statusCode) override {
    if (statusCode && *statusCode < 0) return 0;
    if (!name || !*name) {
      if (statusCode) *statusCode = kErrorKernelRequestInvalid;
      return 0;
    }
    auto object = std::make_shared<tKernelObject>(name);
    const uint64_t handle = uint64_t(uintptr_t(static_cast<nQZPAL100::iKernelObject*>(object.get())));
    std::lock_guard<std::mutex> lock(_mutex);
    _open[handle] = std::move(object);
    return handle;
  }

  void close(uint64_t& handle, int32_t* statusCode) override {
    std::shared_ptr<tKernelObject> object;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      auto it = _open.find(handle);
      if (it != _open.end()) {
        object = std::move(it->second);
        _open.erase(it);
      }
    }
    if (!object) {
      if (statusCode && *statusCode >= 0) *statusCode = kErrorKernelRequestInvalid;
      return;
    }
    handle = 0;
    object->cancel();
    // A call still running holds the object through keepAlive.
  }

  // The object behind a handle that is open, kept alive for the caller.
  std::shared_ptr<tKernelObject> keepAlive(const nQZPAL100::iKernelObject* object) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _open.find(uint64_t(uintptr_t(object)));
    return it == _open.end() ? nullptr : it->second;
  }

  long openCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return long(_open.size());
  }

 private:
  std::mutex _mutex;
  std::map<uint64_t, std::shared_ptr<tKernelObject>> _open;
};

tKernelLibrary& kernelLibrary() {
  static auto* library = new tKernelLibrary;  // handed to the platform library for the process's life
  return *library;
}

void tKernelObject::call(const void* request, uint32_t requestSize, void* result, uint32_t resultSize, uint32_t,
                         uint32_t, uint32_t, int32_t* statusCode) {
  if (statusCode && *statusCode < 0) return;
  // Held for the whole call: a close from another thread ends the wait but
  // leaves the object alive until the call returns.
  const std::shared_ptr<tKernelObject> self = kernelLibrary().keepAlive(this);
  tRequest in{};
  if (!self || !readRequest(request, requestSize, in) || !result || resultSize < kResultSize) {
    if (statusCode) *statusCode = kErrorKernelRequestInvalid;
    return;
  }
  uint32_t timeoutMs;
  std::memcpy(&timeoutMs, in.input, sizeof timeoutMs);

  qzvyxTesting::tKernelResult script;
  const bool scripted = takeScript(_taskName, script);
  uint64_t value = 0;
  int32_t bareCode = 0;
  if (!scripted || script.afterOccurrence) {
    std::lock_guard<std::mutex> lock(_waitMutex);
    ++gBlockedCalls;
    const tKernelChannel::tWaitEnd why = _channel->waitNext(timeoutMs, _waiter, _cancelled);
    --gBlockedCalls;
    value = _waiter.count;
    if (why == tKernelChannel::tWaitEnd::timedOut) bareCode = kErrorKernelWaitTimedOut;
    if (why == tKernelChannel::tWaitEnd::ended || why == tKernelChannel::tWaitEnd::cancelled)
      bareCode = kErrorTaskNotRunning;
  } else {
    value = _channel->count();
  }

  uint32_t sleepRequest = 0;
  bool serialized = false;
  if (scripted) {
    if (script.value) value = *script.value;
    sleepRequest = script.sleepRequest;
    if (script.bareCode != 0) bareCode = script.bareCode;
    if (script.status && in.statusBuffer) {
      int32_t code = 0;
      tFixedBufferWriter data(in.statusBuffer + kStatusHeader, in.statusBufferSize - kStatusHeader);
      nQZORB100::tSafeObjectWriter writer(data, code);
      script.status->writeExternal(writer);
      if (code < 0) {
        if (statusCode) *statusCode = code;
        return;
      }
      serialized = true;
    }
  }
  if (in.statusBuffer) in.statusBuffer[0] = serialized ? 1 : 0;
  *in.bareCode = bareCode;
  auto* out = static_cast<uint8_t*>(result);
  std::memcpy(out, &value, 8);
  std::memcpy(out + 8, &sleepRequest, 4);
}

// Registers the transport when the module loads and withdraws it when the
// module goes.
struct tTransportRegistration {
  tTransportRegistration() { nQZPAL100::libRegisterKernelTransport("qzvyxfk", &kernelLibrary()); }
  ~tTransportRegistration() { nQZPAL100::libRegisterKernelTransport("qzvyxfk", nullptr); }
} gTransportRegistration;

}  // namespace
}  // namespace nQZMSAI100

namespace qzvyxTesting {

void scriptKernelResult(const std::string& taskName, const tKernelResult& result) {
  auto& s = nQZMSAI100::scripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.byTask[taskName].push_back(result);
}
void clearKernelScripts() {
  auto& s = nQZMSAI100::scripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.byTask.clear();
}
void postKernelOccurrences(const std::string& taskName, uint64_t occurrences) {
  nQZMSAI100::kernelChannelFor(taskName)->post(occurrences);
}
void endKernelRun(const std::string& taskName) { nQZMSAI100::kernelChannelFor(taskName)->end(); }
void restartKernelRun(const std::string& taskName) { nQZMSAI100::kernelChannelFor(taskName)->restart(); }
long openKernelObjects() { return nQZMSAI100::kernelLibrary().openCount(); }
long blockedKernelCalls() { return nQZMSAI100::gBlockedCalls.load(); }

}  // namespace qzvyxTesting
