// A task's writer: the framework object through which every write of the
// task's output channels hands its samples to the device, with the write
// attributes it owns (the write timeout, the regeneration mode and the
// others of the catalogue's writer rows).
//
// A task has a writer while it has output channels (analog, digital or
// counter outputs); tTask::getWriter gives it, null otherwise. Use it, like
// the task's other members, while holding the task's lock.
//
// The device. Each output channel has a buffer of the task's output buffer
// size in samples per channel (MAPIOutputBufferConfig; unless set, the size
// of the first write into the empty buffer). A task timed by a clock puts
// out one sample of every channel per clock, from its buffer:
//   - A task that does not run keeps what is written for its start; a start
//     of analog or digital outputs with nothing written is refused
//     (kErrorWriteStartEmpty). (Counter outputs generate the pulses of their
//     settings whether or not anything was written.)
//   - With regeneration (attribute 0x7A20 at kRegenerationAllowed, the
//     default) a continuous run repeats the buffer (what was written, when
//     it is less than the buffer) for as long as it runs, a finite one up to
//     its samples per channel. A write to a running task waits for space as
//     below; once the run has regenerated past the samples written last, a
//     write's samples are the next to go out. At the end of the run the
//     buffer is kept for the next start, unless a write comes first.
//   - Without regeneration each sample goes out once: a write waits while the
//     buffer is full; a run that empties it stops putting out (the outputs
//     keep their last level) with an underflow that the next write reports
//     (kErrorWriteUnderflow, the task then stopped). At the end of the run
//     what was not put out is dropped.
// A task timed on demand has no clock: a write puts its samples out at once,
// one after the other, and the last one stays. What a write puts out is each
// physical output's level from the time of its sample (the run's start plus
// (clock + 1) / rate) on; an internal loop-back input ("Dev1/aoloop0" of
// "Dev1/ao0") measures that level at the times of its own samples.
//
// Writing. A write checks what the caller's data hold against the task's
// output channels of the sample class before it reads any of them: the
// channel count, the line count and the per-channel widths that the strategy
// states (kErrorWriteDoesNotFit), and the format (kErrorWriteFormatNotSupported).
// It then takes the samples block by block through the strategy's `scale`
// (each channel's scaler copies its samples into the device's buffer: the
// caller's data are read during the call only), ends with `endScaling` and
// reports the samples per channel it took. Scalers: f64 values become the
// device code within the channel's range (a value outside it, or NaN, is
// refused with kErrorWriteValueOutOfRange, the samples before its block
// taken); unscaled codes are taken as given; a line byte that is not zero
// sets its line high; a port value's low bits are its lines. A write waits
// at most the write timeout (attribute 0x1461, seconds; -1 waits without
// limit) for space: kErrorWriteTimedOut with what it took. A stop ends a
// waiting write at once with kErrorWriteRunEnded (so does a finite run that
// has had all its clocks), an abort with kErrorTaskAborted, a destroy with
// kErrorInvalidTask.
// Auto-start (the task's auto-start attribute, tTask::autoStartAttribute):
// 1 starts a task that does not run once the samples are in (or once its
// buffer is full, and the write goes on into the running task); a task
// timed on demand that the write started is stopped again at its end. 0
// with a task timed on demand that does not run is refused
// (kErrorWriteNotRunningOnDemand).
//
// Every operation does nothing (and gives 0 or null) once the status holds
// an error, and reports bad arguments by the set rule: a null strategy or
// data (kErrorNullOutput), a sample class other than 1 to 3
// (kErrorValueNotSupported), a class the task has no channels of
// (kErrorWriteNoChannels).
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/scalingStrategy.h>

namespace nQZMSAI100 {

class tTask;

// Write attributes of the catalogue, and the task's auto-start attribute.
inline constexpr uint32_t kAttributeWriteTimeout = 0x1461;    // f64 seconds; -1 no limit
inline constexpr uint32_t kAttributeWriteRegeneration = 0x7A20;  // i32, one of the modes below

inline constexpr uint32_t kAttributeTaskAutoStart = 0x7A10;   // bool (u32): a write starts the task

enum tRegenerationMode : int32_t {
  kRegenerationAllowed = 10097,     // the buffer is put out again (the default)
  kRegenerationNotAllowed = 10158,  // each sample goes out once
};

class QZVYXFU_API iTaskWriter {
 public:
  // The writer's attribute of that identifier; null when it has none.
  /* 1 */ virtual nQZMEL200::iAttribute* getAttributePtr(uint32_t identifier, tStatus2& status) = 0;
  // The bytes one scan of raw data takes: each output channel's code in
  // channel order, 2 bytes for an analog output, 1, 2 or 4 for a digital
  // channel of up to 8, 16 or 32 lines, none for a counter; at least 1.
  /* 2 */ virtual uint32_t getRawDataWidth(tStatus2& status) = 0;
  // The output channels of the sample class.
  /* 3 */ virtual uint32_t getNumberOfChannels(uint32_t sampleClass, tStatus2& status) = 0;
  // The elements one sample of the channel (an index among the channels of
  // the class) takes in the format: its line count for formats 17 and 18,
  // else 1.
  /* 4 */ virtual uint32_t getScaledDataWidth(uint32_t sampleClass, uint32_t channelIndex,
                                              nQZMSRL100::tScaledDataFormat format, tStatus2& status) = 0;
  // The largest of them over the channels of the class.
  /* 5 */ virtual uint32_t getMaxScaledDataWidth(uint32_t sampleClass, nQZMSRL100::tScaledDataFormat format,
                                                 tStatus2& status) = 0;
  // The samples per channel the buffer takes now without waiting (all of the
  // buffer's size before the first write sets it: 0 then).
  /* 6 */ virtual uint64_t getSpaceAvailable(tStatus2& status) = 0;
  // The bytes one channel's sample takes in the format (for formats 17 and
  // 18 the widest channel's line count); 0 without channels of the class.
  /* 7 */ virtual uint32_t getDataWidthPerChannel(uint32_t sampleClass, uint32_t format, tStatus2& status) = 0;
  // Takes `samplesPerChannel` samples of every channel of the class through
  // the strategy and stores the samples per channel it took.
  /* 8 */ virtual void write(uint32_t sampleClass, uint64_t samplesPerChannel, nQZMSRL100::iScalingStrategy* strategy,
                             uint64_t& written, tStatus2& status) = 0;
  // Takes `samplesPerChannel` scans of raw data (getRawDataWidth bytes each,
  // every channel's code, the first channel's first, little-endian): the
  // codes as the device takes them, for every output channel.
  /* 9 */ virtual void writeRaw(uint32_t samplesPerChannel, const void* data, uint64_t& written,
                                tStatus2& status) = 0;

 protected:
  ~iTaskWriter() = default;
};

// Sets the task's output buffer to `bufferSize` samples per channel (0: the
// size of the next first write); the buffer starts empty. `bufferName`
// names an onboard buffer, which the simulated devices do not have: it must
// be empty (kErrorValueNotSupported). A running task refuses it
// (kErrorTaskIsRunning); a task without outputs gives kErrorNoReaderOrWriter.
QZVYXFU_API void MAPIOutputBufferConfig(tTask* task, uint64_t bufferSize, const tWideString& bufferName,
                                        tStatus2& status);

}  // namespace nQZMSAI100
