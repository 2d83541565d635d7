// A task's reader: the framework object through which every read of the
// task's input channels gets its samples, with the read attributes it owns
// (the read timeout, the waveform-attribute mode and others of the
// catalogue's reader rows).
//
// A task has a reader while it has input channels (analog, digital or
// counter inputs); tTask::getReader gives it, null otherwise. Use it, like
// the task's other members, while holding the task's lock.
//
// Reading. A read waits until the samples it asks for have been acquired,
// the read timeout (attribute 0x1224, seconds; -1 waits without limit)
// runs out, or the task stops, is aborted or destroyed, and hands what it
// read to the caller's scaling strategy. A task that is not running is
// started by the read (and stopped again once it is done, for a finite or
// on-demand task the read started). Samples are counted per channel from
// the start of the run (of a task on demand, from its first read); each read
// continues where the previous one ended.
//   - A finite task delivers exactly its samples per channel; a read past
//     them gets the ones left and kErrorReadBeyondFinalSample.
//   - A continuous task keeps its samples in a circular buffer; when the
//     caller falls so far behind that unread samples were overwritten, the
//     read reports kErrorReadOverwritten, delivers nothing, and the next
//     read goes on from the samples acquired after that report.
//   - A timeout gives kErrorReadTimedOut with the samples read so far.
//   - An abort gives kErrorTaskAborted, a destroy kErrorInvalidTask, a stop
//     kErrorReadBeyondFinalSample, each with the samples read so far.
//
// Every operation does nothing (and gives 0 or null) once the status holds
// an error, and reports bad arguments by the set rule: a null strategy or
// count (kErrorNullOutput), a sample class other than 1 to 3
// (kErrorValueNotSupported), a class the task has no channels of
// (kErrorReadNoChannels), a format those channels cannot give
// (kErrorReadFormatNotSupported), a strategy whose channel count, line
// count or channel widths do not hold what the read delivers
// (kErrorReadDoesNotFit; nothing is written).
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/scalingStrategy.h>
#include <qzvyx/streamAttributes.h>

namespace nQZMSAI100 {

class tTask;

// The kinds of samples a read asks for.
enum tSampleClass : uint32_t {
  kSampleClassAnalog = 1,   // analog inputs (power channels too)
  kSampleClassDigital = 2,  // digital lines and ports
  kSampleClassCounter = 3,  // counter inputs
};
// The class of what no read delivers: no channel is of it.
inline constexpr uint32_t kSampleClassNone = 4;

// Read attributes of the catalogue.
inline constexpr uint32_t kAttributeReadAllAvailable = 0x1215;        // bool: -1 reads what is there now
inline constexpr uint32_t kAttributeReadTimeout = 0x1224;             // f64 seconds; -1 no limit
inline constexpr uint32_t kAttributeReadWaveformAttributeMode = 0x1225;  // i32, one of the modes below
// Read again from the run at every read of them, once the task has run.
inline constexpr uint32_t kAttributeReadAvailable = 0x7A32;       // u32: samples per channel there to read now
inline constexpr uint32_t kAttributeReadTotalAcquired = 0x7A33;   // u64: samples per channel the run acquired

// What a read with a receiver delivers.
enum tWaveformAttributeMode : int32_t {
  kWaveformAttributesTiming = 10140,        // t0 and dt (the default)
  kWaveformAttributesTimingAndNamed = 10141,  // t0, dt and the named attributes
  kWaveformAttributesNone = 10287,          // nothing
};

class QZVYXFU_API iTaskReader {
 public:
  // The reader's attribute of that identifier; null when it has none.
  /* 1 */ virtual nQZMEL200::iAttribute* getAttribute(uint32_t identifier, tStatus2& status) = 0;
  // The channels of the sample class that a read delivers; class 4 (the
  // classes no read delivers) has none.
  /* 2 */ virtual uint32_t getNumberOfChannels(uint32_t sampleClass, tStatus2& status) = 0;
  // The elements one sample of the channel (an index among the channels of
  // the class) fills in the format: its line count for formats 17 and 18,
  // else 1.
  /* 3 */ virtual uint32_t getScaledDataWidth(uint32_t sampleClass, uint32_t channelIndex,
                                              nQZMSRL100::tScaledDataFormat format, tStatus2& status) = 0;
  // The largest of them over the channels of the class.
  /* 4 */ virtual uint32_t getMaxScaledDataWidth(uint32_t sampleClass, nQZMSRL100::tScaledDataFormat format,
                                                 tStatus2& status) = 0;
  // Reads `samplesPerChannel` samples of every channel of the class through
  // the strategy and stores the samples per channel it delivered (never more
  // than asked). `receiver` is taken as by readWithAttributes.
  /* 5 */ virtual void read(uint32_t sampleClass, uint64_t samplesPerChannel, nQZMSRL100::iScalingStrategy* strategy,
                            uint64_t* samplesPerChannelRead, nQZMSEL200::iMultiChannelStreamAttributes2* receiver,
                            tStatus2& status) = 0;
  // Reads the device's codes of every input channel, packed: one scan is
  // getRawDataWidthInBits bits (each channel's code in channel order, the
  // lowest bit first), scans follow each other without padding, and n scans
  // fill (n x bits + 7) / 8 bytes of `buffer`, the last byte's unused bits 0.
  // `reserved` is null.
  /* 6 */ virtual void readRaw(uint64_t samplesPerChannel, void* buffer, uint64_t* samplesPerChannelRead,
                               void* reserved, tStatus2& status) = 0;
  // The bits of one scan of raw data: 16 per analog input, one per digital
  // line, 32 per counter input. A calculated channel (of a strain rosette)
  // has no device codes and takes none: its gages' codes are in the scan.
  /* 7 */ virtual uint32_t getRawDataWidthInBits(tStatus2& status) = 0;
  // As read, and, when `receiver` is given and the task's waveform-attribute
  // mode asks for it, each channel's t0 (the time of the first sample read:
  // the run's start plus (index + 1) / rate) and dt (1 / rate; 0 on demand)
  // and, in mode 10141, its named attributes (streamAttributes.h), delivered
  // before the samples, so that they reach the receiver even when the read
  // then times out.
  /* 8 */ virtual void readWithAttributes(uint32_t sampleClass, uint64_t samplesPerChannel,
                                          nQZMSRL100::iScalingStrategy* strategy, uint64_t* samplesPerChannelRead,
                                          nQZMSEL200::iMultiChannelStreamAttributes2* receiver,
                                          tStatus2& status) = 0;
  // Delivers the timing and attributes of the last read of the class again
  // (nothing without a receiver).
  /* 9 */ virtual void refetchAttributes(uint32_t sampleClass, nQZMSEL200::iMultiChannelStreamAttributes2* receiver,
                                         tStatus2& status) = 0;
  // The bytes one scan of raw data takes: getRawDataWidthInBits rounded up
  // to whole bytes.
  /* 10 */ virtual uint32_t getRawDataWidth(tStatus2& status) = 0;
  // The bytes one channel's sample of the class takes in the format (for
  // formats 17 and 18 the widest channel's line count); 0 without channels
  // of the class.
  /* 11 */ virtual uint32_t getDataWidthPerChannel(uint32_t sampleClass, uint32_t format, tStatus2& status) = 0;
  // The names of the channels reads deliver, in the order they deliver
  // them: the read attribute 0x1823's when it names any, else every input
  // channel of the task. `selector` is 0.
  /* 12 */ virtual void getChannelsToRead(uint32_t selector, nQZMEL200::tWStringVector& names, tStatus2& status) = 0;

 protected:
  ~iTaskReader() = default;
};

// The samples per channel a read of -1 samples gets: for a continuous task,
// or when the read attribute 0x1215 is set, those acquired and not yet read
// (at most a buffer full); for a finite task those not yet read of the run
// (all of them before it starts); 1 for a task timed on demand. 0 for a task
// without a reader, with no error.
QZVYXFU_API uint64_t MAPICalculateNumberOfSamplesToRead(tTask* task, tStatus2& status);

}  // namespace nQZMSAI100
