// The raw read cores: the device's bytes as the reader delivers them, with
// no scaling, into a 1-D host array of whole 1-, 2- or 4-byte elements. The
// element type only groups the bytes. One scan takes the reader's raw data
// width in bits, which need not be a multiple of 8 or of the element size:
// the array holds as many whole elements as the bytes need, and the bytes of
// its last element past the data are 0.
//
// Each core runs the read frame below the export's own trace (the export
// traces its parameters before the core and its returns after it):
//   1. a negative incoming status empties the array and returns 0, with
//      nothing else done (no lock, no read, no error text);
//   2. the task lock (a failure leaves the array untouched);
//   3. the reader (none: kErrorNoReaderOrWriter), the resolved sample count
//      (-1: what the framework calculates; below -1 refused; then at most
//      2^31 - 1), the raw data width;
//   4. the array sized once for the whole request (2^31 elements or more, or
//      a refused resize: kErrorOutOfMemory at oxkread 192);
//   5. the host's abort procedure around a read of 2 or more samples per
//      channel, the read timeout written only when it changed, and the
//      reader's bytes straight into the array's block;
//   6. the count of the elements that hold the bytes read (0 after an
//      error before the read), the tail of the last element cleared;
//   7. the lock released and the error text of an error written into the
//      caller's own handle.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzvyx/tTask.h>

namespace nQZOXKAI100 {

// One core per element type: int8_t, uint8_t, int16_t, uint16_t, int32_t and
// uint32_t (instantiated in oxkreadRaw.cpp).
template <class T>
int32_t readRawCore(nQZMSAI100::tTask* task, int32_t numSamples, double timeout, int32_t incomingStatus,
                    UHandle data, LStrHandle extendedErrorInfo);

// The elements of `elementSize` bytes that hold `bytes` bytes.
constexpr uint64_t rawElementCount(uint64_t bytes, uint32_t elementSize) {
  return (bytes + elementSize - 1) / elementSize;
}

// The fewest whole bytes that hold `samples` scans of `bitsPerScan` bits.
constexpr uint64_t rawByteCount(uint64_t samples, uint32_t bitsPerScan) {
  return (samples * bitsPerScan + 7) >> 3;
}

}  // namespace nQZOXKAI100
