// The raw read cores (oxkreadRaw.h).
#include "source/qzoxkai/reads/oxkreadRaw.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "source/qzoxkai/reads/oxkread.h"

namespace nQZOXKAI100 {

namespace {

// The line of kErrorOutOfMemory when the array cannot take the request.
constexpr uint32_t kRawResizeLine = 192;

// NumericArrayResize's code of the element: I8, I16 and I32 are 1 to 3, the
// unsigned types 4 above them.
template <class T>
constexpr int32_t kRawHostType =
    (std::is_signed_v<T> ? kHostTypeI8 : kHostTypeU8) + (sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : 2);
static_assert(kRawHostType<int16_t> == kHostTypeI16 && kRawHostType<uint32_t> == kHostTypeU32);

// Sets the array's count to the elements that hold `bytes` bytes and clears
// the bytes of the last element past them.
template <class T>
void finishRawArray(UHandle data, uint64_t bytes) {
  uint8_t* elements = hostArrayData(data, 1, sizeof(T));
  if (!elements) return;
  const uint64_t count = rawElementCount(bytes, sizeof(T));
  const uint64_t filled = count * sizeof(T);
  if (filled > bytes) std::memset(elements + bytes, 0, size_t(filled - bytes));
  setHostArrayDimensions(data, 1, int32_t(uint32_t(count)));
}

template <class T>
void readRawLocked(tTask* task, int32_t numSamples, double timeout, UHandle data, tStatus2& status) {
  iTaskReader* reader = getTaskReader(task, status);
  int64_t samples = numSamples;
  if (status.isNotFatal()) resolveSamplesPerChannel(task, samples, status);
  samples = std::min(samples, kMaxReadCount);
  uint32_t bitsPerScan = 0;
  if (status.isNotFatal()) bitsPerScan = reader->getRawDataWidthInBits(status);
  if (status.isNotFatal())
    resizeHostArray(kRawHostType<T>, 1, data,
                    rawElementCount(rawByteCount(uint64_t(samples), bitsPerScan), sizeof(T)), kRawResizeLine,
                    status);
  uint64_t read = 0;
  if (status.isNotFatal()) {
    tOXKAbortRegistrar registrar;
    registrar.registerIfMultiSample(task, uint32_t(samples), status);
    setReadTimeoutIfChanged(timeout, task, *reader, task->cachedReadTimeout(), status);
    reader->readRaw(uint64_t(samples), hostArrayData(data, 1, sizeof(T)), &read, nullptr, status);
    // The reader never delivers more than asked; the count is kept to the
    // array's size all the same.
    read = std::min(read, uint64_t(samples));
  }
  finishRawArray<T>(data, rawByteCount(read, bitsPerScan));
}

}  // namespace

template <class T>
int32_t readRawCore(tTask* task, int32_t numSamples, double timeout, int32_t incomingStatus, UHandle data,
                    LStrHandle extendedErrorInfo) {
  return runFrame<kReadCoreForm>(
      {.errorText = extendedErrorInfo, .source = kOxkreadSource}, task, tTraceNothing{},
      [&](tStatus2& status) { readRawLocked<T>(task, numSamples, timeout, data, status); }, tTraceNothing{},
      [&] { return detail::endsOnIncomingError(incomingStatus, data, 1); });
}

template int32_t readRawCore<int8_t>(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);
template int32_t readRawCore<uint8_t>(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);
template int32_t readRawCore<int16_t>(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);
template int32_t readRawCore<uint16_t>(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);
template int32_t readRawCore<int32_t>(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);
template int32_t readRawCore<uint32_t>(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);

}  // namespace nQZOXKAI100
