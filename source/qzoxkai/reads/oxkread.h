// The read frame: what every read export runs around one blocking read of
// the task's reader, on the export frame (source/qzoxkai/frame/oxkframe.h).
//
//   1. trace the call ("taskName", then the export's own parameters);
//   2. a negative incoming status empties the output and returns 0, with
//      nothing else done (no lock, no read, no error text);
//   3. take the task lock (a failure leaves the output untouched);
//   4. the reader (none: kErrorNoReaderOrWriter), the channel count of the sample class (the
//      line forms: also the line count), the resolved sample count (-1: all available; then
//      at most 2^31 - 1);
//   5. size the output once, with the element count checked before anything
//      is written (2^31 elements or more, or a refused resize: kErrorOutOfMemory);
//   6. register the host's abort procedure around a read of 2 or more
//      samples per channel, and write the read timeout only when it changed;
//   7. read through an input scaling strategy on the stack that lays the
//      samples straight into the output; clear the abort registration;
//      line states become Booleans after a read that left no error;
//   8. set the output's dimensions from what was delivered;
//   9. release the lock and write the error text of an error into the
//      caller's own handle (passed by value: none is made for a null one).
//
// Three arrangements share these steps, each a form of the export frame: an
// export that runs them all itself (kTaskExportHandleByValueForm: its
// returns traced under the lock, with an error text made for the trace), an
// export that hands steps 3 to 9 to a shared core (kCoreReadExportForm
// around the core's kReadCoreForm: returns traced after it, with the
// caller's error text), and the waveform reads, which run their own body on
// kTaskExportHandleByValueForm.
#pragma once

#include <cstdint>
#include <cstring>

#include <oxkrt/hostTypes.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/iTaskReader.h>
#include <qzstatus/statusSources.h>

#include "hostFunctions.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/reads/oxkreadRaw.h"
#include "source/qzoxkai/reads/tInputScalingStrategy.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"

namespace nQZOXKAI100 {

using nQZMSAI100::iTaskReader;
using nQZMSAI100::tTask;
using nQZMSRL100::tScaledDataFormat;

// The source files the frame's errors name.
inline constexpr const char* kReadSource = nStatusSource::kRead;
inline constexpr const char* kOxkreadSource = nStatusSource::kOxkread;
inline constexpr const char* kTaskSource = nStatusSource::kTask;

using nQZMSAI100::kSampleClassAnalog;
using nQZMSAI100::kSampleClassCounter;
using nQZMSAI100::kSampleClassDigital;

// The largest sample count and element count a host array takes.
inline constexpr int64_t kMaxReadCount = 0x7FFFFFFF;

// --- The frame's shared operations ---

// The task's reader; kErrorNoReaderOrWriter (tTask) when it has none. Under the task lock.
iTaskReader* getTaskReader(tTask* task, tStatus2& status);

// -1 becomes the number of samples available to read; below -1 is kErrorSampleCountBelowAll
// with the count as report item 48. Nothing while the status holds an error.
void resolveSamplesPerChannel(tTask* task, int64_t& samples, tStatus2& status);

// Writes a timeout attribute (f64 seconds) of the reader or writer, found
// under `identifier` (null: kErrorAttributeNotSupported at `line` of
// `source`, naming it), marking the task's attributes not verified when the
// write counted; the cache follows a write that succeeded. Nothing while the
// status holds an error.
void setTimeoutAttributeIfChanged(double timeout, tTask* task, nQZMEL200::iAttribute* attribute,
                                  uint32_t identifier, const char* source, uint32_t line, double& cachedTimeout,
                                  tStatus2& status);

// Writes the reader's timeout attribute when `timeout` differs from the
// task's cached read timeout (a NaN always differs), marking the task's
// attributes not verified when the write counted; the cache follows a write
// that succeeded. Nothing while the status holds an error.
void setReadTimeoutIfChanged(double timeout, tTask* task, iTaskReader& reader, double& cachedTimeout,
                             tStatus2& status);

// Samples per channel of a duration at the task's sample-clock rate, into
// `count`: nearly 0 seconds is 0 (no timing read), nearly -1 is -1 (all
// available); another negative duration or -infinity is kErrorDurationNegative; a task
// not timed by its sample clock kErrorDurationNeedsSampleClock; floor(rate x seconds + 1e-7)
// above 2^31 - 1 (and +infinity) kErrorDurationTooManySamples, 0 kErrorDurationNoWholeSample
// (count 0). A NaN duration or product gives -2^31, which the count
// resolution refuses. `count` is not written on the other errors. Nothing
// while the status holds an error.
void durationToSampleCount(tTask* task, double seconds, int32_t* count, tStatus2& status);

// --- Host arrays ---

// The elements of a host numeric array of `rank` dimensions: after the i32
// sizes, at the alignment of the element's largest scalar field (at most 8),
// so 1-D arrays of 1-, 2- and 4-byte elements and of u32 pairs hold them
// from byte 4, 1-D arrays of f64 (and f64 pairs) and every 2-D array from
// byte 8. Null when the handle or its block is null.
inline uint8_t* hostArrayData(UHandle array, int32_t rank, size_t alignment) {
  if (!array || !*array) return nullptr;
  const size_t header = 4 * size_t(rank);
  const size_t align = alignment < 8 ? alignment : 8;
  return *array + (header + align - 1) / align * align;
}
template <class T>
T* hostArrayElements(UHandle array, int32_t rank) {
  return reinterpret_cast<T*>(hostArrayData(array, rank, alignof(T)));
}

// Writes the dimension sizes when the handle and its block exist.
inline void setHostArrayDimensions(UHandle array, int32_t rank, int32_t first, int32_t second = 0) {
  if (!array || !*array) return;
  int32_t sizes[2] = {first, second};
  std::memcpy(*array, sizes, 4 * size_t(rank));
}

// Sizes a host array for `elements` elements: a count of 2^31 or more, or a
// refusal of the host, is kErrorOutOfMemory at `line` of oxkread; a null handle (the
// array could never reach the caller) is kErrorNullHandle. Nothing is written when it
// fails. Nothing while the status holds an error.
void resizeHostArray(int32_t hostType, int32_t rank, UHandle array, uint64_t elements, uint32_t line,
                     tStatus2& status);

// --- The array reads ---

// The values an element of a read holds side by side: 2 for the counter
// pulse pairs, which the host sees as arrays of two-field clusters sized as
// twice as many values of the field's type.
template <class T>
inline constexpr int32_t kFieldsPerElement = 1;
template <>
inline constexpr int32_t kFieldsPerElement<nQZMSRL100::tCounterDutyCycleAndFrequencyF64> = 2;
template <>
inline constexpr int32_t kFieldsPerElement<nQZMSRL100::tCounterHighAndLowTimesF64> = 2;
template <>
inline constexpr int32_t kFieldsPerElement<nQZMSRL100::tCounterHighAndLowTicks<uint32_t>> = 2;

enum class tReadShape : uint8_t {
  kNChanNSamp,    // 2-D [channel][sample]
  kOneChanNSamp,  // 1-D, one channel
  kNChan1Samp,    // 1-D, one sample of every channel (in a line format: one line each)
  kScalar,        // the caller's one value (in a line format: one line)
  kOneChanNLine,  // 1-D, one sample of every line of one channel
  kNChanNLine,    // 2-D [channel][line], one sample, every row as wide as the widest channel
};

// What distinguishes one array read from another.
struct tArrayReadForm {
  const char* tracedName;
  tReadShape shape;
  int32_t hostType;  // NumericArrayResize's type code
  tScaledDataFormat format;
  uint32_t resizeLine;  // the line of kErrorOutOfMemory in oxkread
  tTraceType traceType;  // of the output's elements
  uint32_t sampleClass = kSampleClassAnalog;
  bool tracesCount = true;  // "numSamples" among the parameters of a counted shape
  bool tracesIncoming = true;  // "incomingStatus" among the parameters of a form that takes it

  constexpr int32_t rank() const {
    return shape == tReadShape::kNChanNSamp || shape == tReadShape::kNChanNLine ? 2 : 1;
  }
  constexpr bool counted() const { return shape == tReadShape::kNChanNSamp || shape == tReadShape::kOneChanNSamp; }
  // Line states, one byte per line, that the read turns into Booleans.
  constexpr bool lines() const { return format == tScaledDataFormat::kScaledDigitalLines; }
};

// A delivered line state as a Boolean: 1 and 4 are true, every other value
// false.
constexpr uint8_t lineStateToBoolean(uint8_t state) { return state == 1 || state == 4 ? 1 : 0; }
inline void lineStatesToBooleans(uint8_t* states, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) states[i] = lineStateToBoolean(states[i]);
}

namespace detail {

// The parameters of a read after "taskName": "numSamples" for the counted
// forms, "timeout", and "incomingStatus" when given.
void traceReadParams(tTraceDescriptors& params, const tArrayReadForm& form, int32_t numSampsPerChan, double timeout,
                     const int32_t* incomingStatus);
// The output's sizes and its first elements of `width` bytes, each of
// `fields` values (a pair: 2).
void traceArrayResult(tTraceDescriptors& results, const tArrayReadForm& form, UHandle data, int32_t width,
                      int32_t fields);
template <class T>
void traceArrayResult(tTraceDescriptors& results, const tArrayReadForm& form, UHandle data) {
  traceArrayResult(results, form, data, int32_t(sizeof(T) / kFieldsPerElement<T>), kFieldsPerElement<T>);
}

// Step 2: whether a negative incoming status ends the call (the output's
// dimensions then 0).
inline bool endsOnIncomingError(int32_t incomingStatus, UHandle data, int32_t rank) {
  if (incomingStatus >= 0) return false;
  setHostArrayDimensions(data, rank, 0, 0);
  return true;
}

// Steps 4 to 8 under the task lock, for an array of T.
template <class T>
void readArrayLocked(const tArrayReadForm& form, uint32_t sampleClass, tTask* task, int32_t numSampsPerChan,
                     double timeout, UHandle data, tStatus2& status);

// The locked body and the error text: the core of every array read.
template <class T>
int32_t readArrayCore(const tArrayReadForm& form, uint32_t sampleClass, tTask* task, int32_t numSampsPerChan,
                      double timeout, UHandle data, LStrHandle extendedErrorInfo) {
  return runFrame<kReadCoreForm>({.errorText = extendedErrorInfo, .source = kOxkreadSource}, task, tTraceNothing{},
                                 [&](tStatus2& status) {
                                   readArrayLocked<T>(form, sampleClass, task, numSampsPerChan, timeout, data,
                                                      status);
                                 });
}

// A code a core returned, as the status of the export around it.
void takeCoreCode(int32_t code, tStatus2& status);

}  // namespace detail

// The shared cores: 2-D arrays of u32 and of f64 (format 7 and 2), and one
// f64 per channel. Each takes the lock, reads and writes the error text.
int32_t readCore2DU32(tTask* task, int32_t numSampsPerChan, double timeout, uint32_t sampleClass, UHandle data,
                      LStrHandle extendedErrorInfo);
int32_t readCore2DF64(tTask* task, int32_t numSampsPerChan, double timeout, uint32_t sampleClass, UHandle data,
                      LStrHandle extendedErrorInfo);
int32_t readCoreNChan1SampF64(tTask* task, double timeout, uint32_t sampleClass, UHandle data,
                              LStrHandle extendedErrorInfo);

// An export that runs the whole frame itself, for the form's sample class.
template <class T>
int32_t runArrayReadExport(const tArrayReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                           int32_t incomingStatus, UHandle data, LStrHandle extendedErrorInfo) {
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkreadSource}, task,
      [&](tTraceDescriptors& p) { detail::traceReadParams(p, form, numSampsPerChan, timeout, &incomingStatus); },
      [&](tStatus2& status) {
        detail::readArrayLocked<T>(form, form.sampleClass, task, numSampsPerChan, timeout, data, status);
      },
      [&](tTraceDescriptors& r) { detail::traceArrayResult<T>(r, form, data); },
      [&] { return detail::endsOnIncomingError(incomingStatus, data, form.rank()); });
}

// An export whose body is a shared core; its returns are traced after it.
// A core that tests the incoming status itself (`endsOnIncoming` false) is
// called with every status, so that the returns are traced after every call.
template <class T, class Core>
int32_t runCoreReadExport(const tArrayReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                          int32_t incomingStatus, UHandle data, LStrHandle extendedErrorInfo, Core core,
                          bool endsOnIncoming = true) {
  return runFrame<kCoreReadExportForm>(
      {.tracedName = form.tracedName,
       .errorText = extendedErrorInfo,
       .source = kOxkreadSource,
       .errorTextName = "extendedErrorInfo"},
      task,
      [&](tTraceDescriptors& p) { detail::traceReadParams(p, form, numSampsPerChan, timeout, &incomingStatus); },
      [&](tStatus2& status) {
        detail::takeCoreCode(core(task, numSampsPerChan, timeout, data, extendedErrorInfo), status);
      },
      [&](tTraceDescriptors& r) { detail::traceArrayResult<T>(r, form, data); },
      [&] { return endsOnIncoming && detail::endsOnIncomingError(incomingStatus, data, form.rank()); });
}

// A raw read: readRawCore of the element type with the incoming status,
// which empties the array for a negative one itself, so that the returns
// ("data.size", "data", the caller's "extendedErrorInfo") are traced after
// every call.
template <class T>
int32_t runRawReadExport(const tArrayReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                         int32_t incomingStatus, UHandle data, LStrHandle extendedErrorInfo) {
  return runCoreReadExport<T>(
      form, task, numSampsPerChan, timeout, incomingStatus, data, extendedErrorInfo,
      [&](tTask* t, int32_t n, double s, UHandle d, LStrHandle e) { return readRawCore<T>(t, n, s, incomingStatus, d, e); },
      false);
}

// One sample of one channel into the caller's value (f64, a count's u32, a
// port's u8, u16 or u32; in a line format one line's Boolean, written only
// when a sample was delivered). A null address is refused before the reader
// could write through it.
template <class T>
int32_t runScalarReadExport(const tArrayReadForm& form, tTask* task, double timeout, T* value,
                            LStrHandle extendedErrorInfo);

// One pulse sample of one channel, the pair's fields into the caller's two
// outputs in host order (`first` of the fields, then the other). A null
// output is refused before the read, so that no sample is taken and lost;
// a failed read leaves both outputs the pair's zeros unless the reader wrote
// it. The outputs are traced by their host names.
template <class Pair, class Field>
struct tPulseOutput {
  const char* tracedName;  // "*frequency"
  Field Pair::*field;
  Field* address;
};
template <class Pair, class Field>
int32_t runPulseScalarReadExport(const tArrayReadForm& form, tTask* task, double timeout,
                                 const tPulseOutput<Pair, Field>& first, const tPulseOutput<Pair, Field>& second,
                                 LStrHandle extendedErrorInfo);

}  // namespace nQZOXKAI100
