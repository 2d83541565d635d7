// The write frame: what every scaled write export runs around one call of
// the task's writer.
//
//   1. trace the call ("taskName", "timeout", "autoStart", then the data);
//   2. preset the caller's written count to 0 (also when the lock fails);
//   3. take the task lock;
//   4. prepare, in one of two orders:
//        frame order (the 2-D arrays): the host's abort procedure registered
//          for 2 or more samples per channel, the auto-start flag, the writer
//          (none: kErrorNoReaderOrWriter), the timeout;
//        writer first (the others): the writer, the auto-start flag, the timeout;
//      the timeout goes to the writer's attribute 0x1461 only when it differs
//      from the task's cached one (a NaN always differs);
//   5. lay the caller's data out for the writer through an output scaling
//      strategy over the host's memory (nothing is copied) and write;
//   6. narrow the count (above 2^32 - 1: kErrorValueBeyond32Bits, low bits
//      kept), clear the abort registration, trace the returns under the lock;
//   7. release the lock and write the error text of an error.
// The writer checks what the strategy says the data hold (channels, lines,
// widths, format) against the task before it reads any of them, so a host
// array shorter than the task's channels is refused, never read past.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzvyx/iTaskWriter.h>

#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/writes/tOutputScalingStrategy.h"
#include "utilities/tracing.h"

namespace nQZOXKAI100 {

using nQZMSAI100::iTaskWriter;
using nQZMSAI100::tTask;

// The shapes of the caller's data.
enum class tWriteShape : uint8_t {
  kNChanNSamp,      // 2-D [channel][sample]
  kNChan1Samp,      // 1-D, one sample of every channel
  kScalar,          // the caller's one value, one channel
  kLine,            // one Boolean: one channel of one line
  kOneChanNLine,    // 1-D, one Boolean per line of one channel
  kNChanOneLine,    // 1-D, one Boolean per channel of one line
  kNChanNLine,      // 2-D [channel][line], one sample
  kOneChanNSamp,    // 1-D, samples of one channel
  kPulse,           // one pulse of one channel, from the caller's two values
};

// The library's own duty-cycle and frequency pair, laid out as the
// framework's: the one-sample-per-channel frequency write hands it over.
struct CounterDutyCycleAndFrequencyF64 {
  double dutyCycle;
  double frequency;
};
static_assert(sizeof(CounterDutyCycleAndFrequencyF64) == sizeof(nQZMSRL100::tCounterDutyCycleAndFrequencyF64));

// What distinguishes one write from another.
struct tWriteForm {
  const char* tracedName;
  tWriteShape shape;
  uint32_t sampleClass;                  // 1 analog, 2 digital
  nQZMSRL100::tScaledDataFormat format;
  bool frameOrder;                       // the 2-D arrays: abort and auto-start before the writer check
  bool abortable;                        // the abort procedure for 2 or more samples per channel
  tTraceType traceType;                  // of the data: the array's, or the scalar's
};

// Applies the auto-start flag to the task's auto-start attribute when it
// differs (committed at once when it commits at once, rolled back when that
// fails), checks the writer (kErrorNoReaderOrWriter at tTask 48) and sets the
// timeout when it changed. Nothing while the status holds an error.
void applyWriteAutoStartAndTimeout(tTask& task, uint32_t autoStart, double timeout, tStatus2& status);
// The writer's timeout attribute 0x1461 when `timeout` differs from the
// cached one; the cache follows a set that succeeded.
void setWriteTimeout(double timeout, tTask& task, iTaskWriter& writer, double& cachedTimeout, tStatus2& status);
// The task's auto-start attribute, as above.
void applyWriteAutoStart(tTask& task, uint32_t autoStart, tStatus2& status);

// A counter write of one pulse from the caller's two values, in the host's
// order: the pair's `first` field, then the other.
template <class Pair, class Field>
struct tPulseInput {
  const char* tracedName;  // "frequency"
  Field Pair::*field;
  Field value;
};
template <class Pair, class Field>
int32_t runPulseWriteExport(const tWriteForm& form, tTask* task, double timeout, uint8_t autoStart,
                            const tPulseInput<Pair, Field>& first, const tPulseInput<Pair, Field>& second,
                            int32_t* numSamplesWritten, LStrHandle extendedErrorInfo);

// --- Raw writes ---
//
// The device's bytes as the caller packed them into a 1-D array of 1-, 2- or
// 4-byte elements, handed to the writer in place. The export traces its
// parameters before the core and its returns after it (the caller's error
// text as "extendedErrorInfo"); the core holds the lock, registers the
// host's abort procedure for 2 or more samples per channel, applies the
// auto-start flag and the timeout, writes and narrows the count. The samples
// per channel are the array's bytes over the writer's raw data width: a
// width of 0, a negative count or a remainder is kErrorSampleCountMismatch,
// 2^32 samples or more kErrorValueBeyond32Bits; nothing is then written.
template <uint32_t ElementSize>
int32_t writeRawCore(tTask* task, double timeout, uint8_t autoStart, UHandle data, int32_t* numSamplesWritten,
                     LStrHandle extendedErrorInfo);

struct tRawWriteForm {
  const char* tracedName;
  tTraceType autoStartType;  // the signed exports trace it as a Boolean, the unsigned as a u8
  tTraceType dataType;
};
template <class T>
int32_t runRawWriteExport(const tRawWriteForm& form, tTask* task, double timeout, uint8_t autoStart, UHandle data,
                          int32_t* numSamplesWritten, LStrHandle extendedErrorInfo);

// A scaled write of elements T; `data` is the host array handle, or the
// address of the caller's value for the scalar shapes.
template <class T>
int32_t runWriteExport(const tWriteForm& form, tTask* task, double timeout, uint8_t autoStart, void* data,
                       int32_t* numSamplesWritten, LStrHandle extendedErrorInfo);

}  // namespace nQZOXKAI100
