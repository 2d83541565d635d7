// The write frame, the auto-start and timeout helpers, and the layout of
// each shape of the caller's data. The exports are generated from
// codegen/writeExports.tsv.
#include "source/qzoxkai/writes/oxkwrite.h"

#include <qzstatus/statusCodes.h>
#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/tasks/taskStops.h"

namespace nQZOXKAI100 {

// The library's own pair holds two values side by side, as the framework's.
template <>
inline constexpr int32_t kFieldsPerElement<CounterDutyCycleAndFrequencyF64> = 2;

using nQZMSRL100::tCounterDutyCycleAndFrequencyF64;
using nQZMSRL100::tCounterHighAndLowTicks;
using nQZMSRL100::tCounterHighAndLowTimesF64;
using nQZMSRL100::tInterleavedOutputScalingStrategy;
using nQZMSRL100::tNoninterleavedOutputScalingStrategy;
using nQZMSRL100::tScalingStrategy;

namespace {

// The source file the frame's errors name where no line is given.
constexpr const char* kOxkwriteSource = nStatusSource::kOxkwrite;

// Returns null when the task has no writer, and raises kErrorNoReaderOrWriter only if the status
// holds no error yet, so an earlier error is kept. Callers must therefore test the pointer itself:
// a fatal status can come with a valid writer.
iTaskWriter* getTaskWriter(tTask& task, tStatus2& status) {
  iTaskWriter* writer = task.getWriter();
  if (!writer && status.isNotFatal()) QZ_RAISE_AT(status, kErrorNoReaderOrWriter, nStatusLine::kTaskNoWriter);
  return writer;
}

// What a write tells the writer about the caller's data, beside the buffer.
struct tWriteLayout {
  // The defaults of channelCount, lineCount and samplesPerChannel are what an empty host array
  // leaves in place: every channel, every line and no samples.
  bool interleaved = true;
  int32_t channelCount = tScalingStrategy::kEveryChannel;
  uint32_t lineCount = tScalingStrategy::kEveryLine;
  // Borrowed from the task's own list, not owned. It holds this call's widths only until the list
  // is next cleared and refilled, so a layout must not be kept past the call that made it.
  const nQZPAL100::tVector<uint32_t>* channelWidths = nullptr;
  uint64_t samplesPerChannel = 0;
};

// The array's sizes: rows and columns of a 2-D array, the element count of a
// 1-D one in `rows`; 0 for a null handle or block.
void arraySizes(UHandle array, int32_t rank, int32_t& rows, int32_t& columns) {
  // Zeroed first, so that the early return below leaves an empty array rather than stale sizes.
  // For rank 1 `columns` stays 0, which is why the 1-D shapes in layoutOf test `rows` alone.
  rows = columns = 0;
  const int32_t* sizes = tTraceDescriptors::hostArraySizes(array);
  if (!sizes) return;
  rows = sizes[0];
  if (rank == 2) columns = sizes[1];
}

// The layout of each shape. A host array whose memory order already is that
// of interleaved scans (one row or one column) goes out interleaved.
tWriteLayout layoutOf(tWriteShape shape, tTask& task, int32_t rows, int32_t columns) {
  // Negative sizes are refused before this is called, so `rows > 0` tells a filled array from an
  // empty one. An empty array of any array shape keeps samplesPerChannel at 0.
  tWriteLayout layout;
  const bool filled = rows > 0 && columns > 0;
  switch (shape) {
    case tWriteShape::kNChanNSamp:
      // Rows are channels here. A 2 by 3 array lies in memory as a0 a1 a2 b0 b1 b2, while
      // interleaved scans would be a0 b0 a1 b1 a2 b2, so it goes out non-interleaved with 2
      // channels and 3 samples. With 1 by 3 or 3 by 1 both orders are the same.
      layout.interleaved = rows == 1 || columns == 1;
      if (filled) {
        layout.channelCount = rows;
        layout.samplesPerChannel = uint64_t(columns);
      }
      break;
    // One element for each channel: 4 elements become 4 channels of 1 sample, a single scan, so
    // the default interleaved order fits.
    case tWriteShape::kNChan1Samp:
      if (rows > 0) {
        layout.channelCount = rows;
        layout.samplesPerChannel = 1;
      }
      break;
    // The same kind of 1-D array read the other way: 4 elements become 1 channel of 4 samples.
    // Only the shape tells the two apart, since both arrive as `rows` = 4.
    case tWriteShape::kOneChanNSamp:
      if (rows > 0) {
        layout.channelCount = 1;
        layout.samplesPerChannel = uint64_t(rows);
      }
      break;
    case tWriteShape::kScalar:
    case tWriteShape::kPulse:
      layout.channelCount = 1;
      layout.samplesPerChannel = 1;
      break;
    // Unlike kScalar this also fixes lineCount at 1, so that the writer is told the value stands
    // for one line and not for every line of the channel.
    case tWriteShape::kLine:
      layout.channelCount = 1;
      layout.lineCount = 1;
      layout.samplesPerChannel = 1;
      break;
    case tWriteShape::kOneChanNLine: {
      // The task keeps the list, so that refilling it allocates only once; a
      // list that cannot grow carries its own failure flag to the writer.
      nQZPAL100::tVector<uint32_t>& widths = task.channelWidthList();
      widths.clearForNextCall();
      // Eight Booleans give the list {8}: one channel, eight lines wide, one sample. An empty
      // array still puts a 0 in the list, but the layout then does not point to it and
      // channelWidths stays null.
      widths.push_back(uint32_t(rows > 0 ? rows : 0));
      if (rows > 0) {
        layout.channelCount = 1;
        layout.channelWidths = &widths;
        layout.samplesPerChannel = 1;
      }
      break;
    }
    // Three Booleans give 3 channels of 1 line and 1 sample each; the line count is stated so that
    // wider channels are not taken as filled.
    case tWriteShape::kNChanOneLine:
      if (rows > 0) {
        layout.channelCount = rows;
        layout.lineCount = 1;
        layout.samplesPerChannel = 1;
      }
      break;
    case tWriteShape::kNChanNLine:
      // Rows are channels and columns are lines of a single sample. A 4 by 8 array goes out
      // non-interleaved as 4 channels of 8 lines; 1 by 8 goes out interleaved. Unlike kNChanNSamp,
      // 4 by 1 counts as non-interleaved here.
      layout.interleaved = !(rows >= 2 && columns >= 1);
      // An array without lines writes nothing, whatever its rows.
      if (filled) {
        layout.channelCount = rows;
        layout.lineCount = uint32_t(columns);
        layout.samplesPerChannel = 1;
      }
      break;
  }
  return layout;
}

// Wraps the caller's memory in a strategy that lives only for this one write. Despite its name,
// `destination` holds the data to be written. Both strategies take the same fields, so the choice
// between interleaved and non-interleaved rests on the template argument alone.
template <class Strategy, class T>
void writeThrough(const tWriteForm& form, const tWriteLayout& layout, T* buffer, iTaskWriter& writer,
                  uint64_t& written, tStatus2& status) {
  Strategy strategy(form.format);
  strategy.destination = buffer;
  strategy.channelCount = layout.channelCount;
  strategy.lineCount = layout.lineCount;
  strategy.channelWidths = layout.channelWidths;
  writer.write(form.sampleClass, layout.samplesPerChannel, &strategy, written, status);
}

// Decides how the caller's `void*` is read: for these shapes it is the address of one value, for
// the others a host array handle. A new shape must be placed correctly here, or the frame would
// cast the pointer to the wrong thing.
constexpr bool isScalarShape(tWriteShape shape) {
  return shape == tWriteShape::kScalar || shape == tWriteShape::kLine || shape == tWriteShape::kPulse;
}
// Has meaning only for the array shapes; a scalar shape also yields 1, but the frame measures no
// array for it.
constexpr int32_t rankOf(tWriteShape shape) {
  return shape == tWriteShape::kNChanNSamp || shape == tWriteShape::kNChanNLine ? 2 : 1;
}

// Stores the low 32 bits of the writer's count; a count beyond them is
// kErrorValueBeyond32Bits (the code alone) unless the status holds an error.
void narrowWrittenCount(uint64_t written, int32_t* numSamplesWritten, tStatus2& status) {
  // A count of 0x100000005 is stored as 5 together with the error. A count from 2^31 up looks
  // negative in the caller's int32_t, and the exports trace it as unsigned. The pointer is used
  // unchecked, so callers must have refused a null one first.
  if (written > 0xFFFFFFFFu && status.isNotFatal()) setBareStatusCode(status, kErrorValueBeyond32Bits);
  *numSamplesWritten = int32_t(uint32_t(written));
}

}  // namespace

void applyWriteAutoStart(tTask& task, uint32_t autoStart, tStatus2& status) {
  if (status.isFatal()) return;
  tU32Attribute* attribute = task.autoStartAttribute();
  // A task without this attribute is no error: the flag is simply not applied. An equal value is
  // left alone, so repeated writes with the same flag do not touch the attribute.
  if (!attribute || attribute->desiredValue == autoStart) return;
  if (attribute->committalStrategy)
    setAttributeU32Committed(*attribute, autoStart, status);
  else
    setAttributeValueU32(*attribute, autoStart, status);
}

void setWriteTimeout(double timeout, tTask& task, iTaskWriter& writer, double& cachedTimeout, tStatus2& status) {
  if (status.isFatal() || timeout == cachedTimeout) return;
  // The attribute is looked up only once the timeout is known to differ from the cached one, so a
  // run of writes with the same timeout skips the lookup.
  iAttribute* attribute = writer.getAttributePtr(nQZMSAI100::kAttributeWriteTimeout, status);
  setTimeoutAttributeIfChanged(timeout, &task, attribute, nQZMSAI100::kAttributeWriteTimeout,
                               nStatusLine::kWriteTimeoutMissing.source, nStatusLine::kWriteTimeoutMissing.line,
                               cachedTimeout, status);
}

// The flag is applied before the writer is looked for, so a task without a writer can have its
// auto-start attribute changed before the error is raised. If the flag itself fails, the writer is
// still fetched but setWriteTimeout returns at once.
void applyWriteAutoStartAndTimeout(tTask& task, uint32_t autoStart, double timeout, tStatus2& status) {
  applyWriteAutoStart(task, autoStart, status);
  iTaskWriter* writer = getTaskWriter(task, status);
  if (writer) setWriteTimeout(timeout, task, *writer, task.cachedWriteTimeout(), status);
}

namespace {

// The write frame for elements T; `traceData(params)` traces the caller's
// data after "timeout" and "autoStart".
template <class T, class TraceData>
int32_t runWriteFrame(const tWriteForm& form, tTask* task, double timeout, uint8_t autoStart, void* data,
                      int32_t* numSamplesWritten, LStrHandle extendedErrorInfo, TraceData&& traceData) {
  const bool scalar = isScalarShape(form.shape);
  const int32_t rank = rankOf(form.shape);
  UHandle array = scalar ? nullptr : static_cast<UHandle>(data);
  auto params = [&](tTraceDescriptors& p) {
    p.scalar("timeout", timeout, kTraceF64);
    p.scalar("autoStart", autoStart, kTraceBool);
    traceData(p);
  };
  if (numSamplesWritten) *numSamplesWritten = 0;
  // The mark is made before runFrame takes the task lock and is asked again inside `work`, so the
  // check spans the time this call may have waited for the lock.
  const tTaskStopMark stopMark(task);
  auto work = [&](tStatus2& status) {
    // The host always passes both; a null one is refused, never written or read through.
    if (!numSamplesWritten || (scalar && !data)) {
      QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkwriteSource);
      return;
    }
    if (stopMark.stoppedSince(status, kOxkwriteSource, QZ_OWN_LINE)) return;
    // Both stay 0 for the scalar shapes, whose layout does not depend on them.
    int32_t rows = 0, columns = 0;
    if (!scalar) arraySizes(array, rank, rows, columns);
    // A host array of a negative dimension holds no whole number of samples:
    // refused as the raw writes refuse one, nothing written.
    if (rows < 0 || columns < 0) {
      QZ_RAISE_AT(status, kErrorSampleCountMismatch, nStatusLine::kWriteSampleCountMismatch);
      return;
    }
    uint64_t written = 0;
    {
      tOXKAbortRegistrar registrar;
      iTaskWriter* writer = nullptr;
      if (form.frameOrder) {
        // `columns` is the samples per channel for kNChanNSamp but the number of lines for
        // kNChanNLine; `abortable` lets a form leave the registration out where the column count
        // is not a sample count.
        if (form.abortable) registrar.registerIfMultiSample(task, uint32_t(columns), status);
        applyWriteAutoStartAndTimeout(*task, autoStart, timeout, status);
        // No second check for a missing writer is needed: the helper above has looked for it and
        // raised the error, and the null pointer skips the write below.
        writer = task->getWriter();
      } else {
        // In this order a missing writer puts its error in the status first, so
        // applyWriteAutoStart returns at once and the task keeps its auto-start value.
        writer = getTaskWriter(*task, status);
        applyWriteAutoStart(*task, autoStart, status);
        if (writer) setWriteTimeout(timeout, *task, *writer, task->cachedWriteTimeout(), status);
      }
      // The layout is made once the writer is there, also after a failed
      // auto-start or timeout: the task's channel-width list then holds the
      // caller's lines all the same.
      const tWriteLayout layout = writer ? layoutOf(form.shape, *task, rows, columns) : tWriteLayout{};
      // An empty array is not held back here: the writer is still called, with 0 samples per
      // channel. After an error the call is skipped and `written` stays 0.
      if (status.isNotFatal() && writer) {
        T* buffer = scalar ? static_cast<T*>(data) : hostArrayElements<T>(array, rank);
        // Elements of more than one field are handed over only in interleaved order; `if
        // constexpr` keeps the non-interleaved strategy from being instantiated for them.
        if (layout.interleaved)
          writeThrough<tInterleavedOutputScalingStrategy<T>>(form, layout, buffer, *writer, written, status);
        else if constexpr (kFieldsPerElement<T> == 1)
          writeThrough<tNoninterleavedOutputScalingStrategy<T>>(form, layout, buffer, *writer, written, status);
      }
      // The registration ends here, before the returns are traced.
    }
    // Runs after a failed write too, so whatever count the writer left in `written` still reaches
    // the caller beside the error.
    narrowWrittenCount(written, numSamplesWritten, status);
  };
  auto results = [&](tTraceDescriptors& r) {
    if (numSamplesWritten) r.scalar("*numSamplesWritten", *numSamplesWritten, kTraceU32);
  };
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkwriteSource}, task, params, work,
      results);
}

}  // namespace

// Adds the tracing of `data` to the write frame. An element of several fields is traced field by
// field: a pair of two doubles is 16 bytes, 16 / 2 = 8, so each element appears as two 8-byte
// numbers.
template <class T>
int32_t runWriteExport(const tWriteForm& form, tTask* task, double timeout, uint8_t autoStart, void* data,
                       int32_t* numSamplesWritten, LStrHandle extendedErrorInfo) {
  const bool scalar = isScalarShape(form.shape);
  return runWriteFrame<T>(form, task, timeout, autoStart, data, numSamplesWritten, extendedErrorInfo,
                          [&](tTraceDescriptors& p) {
                            // Tracing comes before the frame's own null check, so a null address
                            // is left out of the trace here instead of being read.
                            if (!scalar)
                              p.numericArray("data", static_cast<UHandle>(data), rankOf(form.shape),
                                             int32_t(sizeof(T) / kFieldsPerElement<T>), form.traceType,
                                             kFieldsPerElement<T>);
                            else if (data)
                              p.scalar("*data", data, int32_t(sizeof(T)), form.traceType);
                          });
}

// Joins the two values into one pair on this stack frame and passes its address as the data. The
// form must have a scalar shape, since any other would make the frame treat that address as an
// array handle. The pair outlives the write because runWriteFrame returns first.
template <class Pair, class Field>
int32_t runPulseWriteExport(const tWriteForm& form, tTask* task, double timeout, uint8_t autoStart,
                            const tPulseInput<Pair, Field>& first, const tPulseInput<Pair, Field>& second,
                            int32_t* numSamplesWritten, LStrHandle extendedErrorInfo) {
  Pair pulse{};
  // The member pointers decide where each value lands, so the caller's parameter order may differ
  // from the field order of the pair.
  pulse.*first.field = first.value;
  pulse.*second.field = second.value;
  return runWriteFrame<Pair>(form, task, timeout, autoStart, &pulse, numSamplesWritten, extendedErrorInfo,
                             [&](tTraceDescriptors& p) {
                               // The caller's two values are traced under their own names, not as
                               // the assembled pair, so the trace shows the call as it was made.
                               p.scalar(first.tracedName, &first.value, int32_t(sizeof(Field)), form.traceType);
                               p.scalar(second.tracedName, &second.value, int32_t(sizeof(Field)), form.traceType);
                             });
}

// The template bodies are in this source file, so a further pair or field type needs its own
// instantiation here, or other source files using it will not link.
template int32_t runPulseWriteExport(const tWriteForm&, tTask*, double, uint8_t,
                                     const tPulseInput<tCounterDutyCycleAndFrequencyF64, double>&,
                                     const tPulseInput<tCounterDutyCycleAndFrequencyF64, double>&, int32_t*,
                                     LStrHandle);
template int32_t runPulseWriteExport(const tWriteForm&, tTask*, double, uint8_t,
                                     const tPulseInput<tCounterHighAndLowTimesF64, double>&,
                                     const tPulseInput<tCounterHighAndLowTimesF64, double>&, int32_t*, LStrHandle);
template int32_t runPulseWriteExport(const tWriteForm&, tTask*, double, uint8_t,
                                     const tPulseInput<tCounterHighAndLowTicks<uint32_t>, uint32_t>&,
                                     const tPulseInput<tCounterHighAndLowTicks<uint32_t>, uint32_t>&, int32_t*,
                                     LStrHandle);

// --- Raw writes ---

template <uint32_t ElementSize>
int32_t writeRawCore(tTask* task, double timeout, uint8_t autoStart, UHandle data, int32_t* numSamplesWritten,
                     LStrHandle extendedErrorInfo) {
  if (numSamplesWritten) *numSamplesWritten = 0;
  const tTaskStopMark stopMark(task);
  return runFrame<kReadCoreForm>(
      {.errorText = extendedErrorInfo, .source = kOxkwriteSource}, task, tTraceNothing{}, [&](tStatus2& status) {
        if (!numSamplesWritten) {
          QZ_SET_STATUS_FROM(status, kErrorNullOutput, kOxkwriteSource);
          return;
        }
        if (stopMark.stoppedSince(status, kOxkwriteSource, QZ_OWN_LINE)) return;
        iTaskWriter* writer = getTaskWriter(*task, status);
        // Without a writer there is no raw width to divide by, so the core ends here, before the
        // auto-start flag and the timeout are touched.
        if (!writer) return;
        const uint32_t width = writer->getRawDataWidth(status);
        // A null handle or block is an empty array.
        const int32_t* count = tTraceDescriptors::hostArraySizes(data);
        // Widened before multiplying: 2147483647 elements of 4 bytes are 8589934588 bytes, which
        // does not fit in 32 bits.
        const int64_t bytes = count ? int64_t(*count) * ElementSize : 0;
        uint64_t samples = 0;
        if (status.isNotFatal()) {
          // With a width of 4, six 2-byte elements are 12 bytes and give 3 samples; five are 10
          // bytes, leave 2 over and are refused. The zero test must come first, since the
          // remainder would otherwise divide by 0, and the negative test must precede the unsigned
          // cast. An empty array passes as 0 samples.
          if (width == 0 || bytes < 0 || uint64_t(bytes) % width != 0)
            QZ_RAISE_AT(status, kErrorSampleCountMismatch, nStatusLine::kWriteSampleCountMismatch);
          else if (uint64_t(bytes) / width > 0xFFFFFFFFu)
            QZ_SET_STATUS_FROM(status, kErrorValueBeyond32Bits, kOxkwriteSource);
          else
            samples = uint64_t(bytes) / width;
        }
        uint64_t written = 0;
        {
          tOXKAbortRegistrar registrar;
          // The cast loses nothing, as larger counts were refused above. After a refusal `samples`
          // is 0 and the status is fatal, so the next step changes neither the flag nor the
          // timeout.
          registrar.registerIfMultiSample(task, uint32_t(samples), status);
          applyWriteAutoStartAndTimeout(*task, autoStart, timeout, status);
          // In place, where the bytes lie; with an error in the status the
          // writer takes nothing.
          writer->writeRaw(uint32_t(samples), hostArrayData(data, 1, ElementSize), written, status);
        }
        narrowWrittenCount(written, numSamplesWritten, status);
      });
}

// The core depends on the element size alone, so the signed and unsigned exports of one width
// share an instantiation: int16_t and uint16_t both run writeRawCore<2>.
template int32_t writeRawCore<1>(tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t writeRawCore<2>(tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t writeRawCore<4>(tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);

// T supplies only the element size; whether the data are traced as signed or unsigned comes from
// the form.
template <class T>
int32_t runRawWriteExport(const tRawWriteForm& form, tTask* task, double timeout, uint8_t autoStart, UHandle data,
                          int32_t* numSamplesWritten, LStrHandle extendedErrorInfo) {
  return runFrame<kCoreReadExportForm>(
      {.tracedName = form.tracedName, .errorText = extendedErrorInfo, .source = kOxkwriteSource,
       .errorTextName = "extendedErrorInfo"},
      task,
      [&](tTraceDescriptors& p) {
        p.scalar("timeout", timeout, kTraceF64);
        p.scalar("autoStart", autoStart, form.autoStartType);
        p.numericArray("data", data, 1, int32_t(sizeof(T)), form.dataType);
      },
      [&](tStatus2& status) {
        // The core runs in a frame of its own and hands back a plain code, which is carried into
        // this frame's status so that the export returns the same outcome.
        detail::takeCoreCode(writeRawCore<uint32_t(sizeof(T))>(task, timeout, autoStart, data, numSamplesWritten,
                                                                extendedErrorInfo),
                             status);
      },
      [&](tTraceDescriptors& r) {
        if (numSamplesWritten) r.scalar("*numSamplesWritten", *numSamplesWritten, kTraceU32);
      });
}

template int32_t runRawWriteExport<int8_t>(const tRawWriteForm&, tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t runRawWriteExport<uint8_t>(const tRawWriteForm&, tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t runRawWriteExport<int16_t>(const tRawWriteForm&, tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t runRawWriteExport<uint16_t>(const tRawWriteForm&, tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t runRawWriteExport<int32_t>(const tRawWriteForm&, tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);
template int32_t runRawWriteExport<uint32_t>(const tRawWriteForm&, tTask*, double, uint8_t, UHandle, int32_t*, LStrHandle);

// Each element type that an export passes needs a line here, for the same linking reason as the
// pulse writes.
template int32_t runWriteExport<double>(const tWriteForm&, tTask*, double, uint8_t, void*, int32_t*, LStrHandle);
template int32_t runWriteExport<int16_t>(const tWriteForm&, tTask*, double, uint8_t, void*, int32_t*, LStrHandle);
template int32_t runWriteExport<int32_t>(const tWriteForm&, tTask*, double, uint8_t, void*, int32_t*, LStrHandle);
template int32_t runWriteExport<uint8_t>(const tWriteForm&, tTask*, double, uint8_t, void*, int32_t*, LStrHandle);
template int32_t runWriteExport<uint16_t>(const tWriteForm&, tTask*, double, uint8_t, void*, int32_t*, LStrHandle);
template int32_t runWriteExport<uint32_t>(const tWriteForm&, tTask*, double, uint8_t, void*, int32_t*, LStrHandle);
template int32_t runWriteExport<tCounterDutyCycleAndFrequencyF64>(const tWriteForm&, tTask*, double, uint8_t, void*,
                                                                  int32_t*, LStrHandle);
// A distinct type from the framework's pair despite the equal size, so it gets its own strategies;
// its specialization of kFieldsPerElement makes the trace show two numbers per element.
template int32_t runWriteExport<CounterDutyCycleAndFrequencyF64>(const tWriteForm&, tTask*, double, uint8_t, void*,
                                                                 int32_t*, LStrHandle);
template int32_t runWriteExport<tCounterHighAndLowTimesF64>(const tWriteForm&, tTask*, double, uint8_t, void*,
                                                            int32_t*, LStrHandle);
template int32_t runWriteExport<tCounterHighAndLowTicks<uint32_t>>(const tWriteForm&, tTask*, double, uint8_t, void*,
                                                                   int32_t*, LStrHandle);

}  // namespace nQZOXKAI100
