// The simulated reader of a task (inside the framework): its read
// attributes, its channels with their signals and scalers, and its position
// in the task's run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/taskSettings.h>
#include <qzvyx/tTask.h>

#include "channels/signalTables.h"
#include "reader/dataLog.h"
#include "support/transferAttributes.h"
#include "tasks/taskModel.h"

namespace nQZMSAI100 {

using nQZMSRL100::iScalingStrategy;
using nQZMSRL100::tScaledDataFormat;
using nQZMSEL200::iMultiChannelStreamAttributes2;

class tTaskReader;

// A channel as the reader reads it.
struct tReadChannel {
  tChannel channel;
  tSampleClass sampleClass = kSampleClassAnalog;
  uint32_t lines = 0;             // of a digital channel
  tSignal signal;                 // its data
  const tSineSampling* sine = nullptr;  // an analog input's frequency at the reader's sampling rate
  // A calculated power's current input: its signal (amperes) and sampling.
  tSignal currentSignal;
  const tSineSampling* currentSine = nullptr;
  std::string nameUtf8;           // for the named attributes
  std::string unitsUtf8;
  tWideString loopbackOutput;     // of a loop-back input: the output it measures (folded)
  // Of a calculated channel: its gages among the channels of its class.
  std::vector<const tReadChannel*> gages;
};

// What a block of samples handed to the strategy is; the scalers get it as
// the strategy's context.
struct tReadBlock {
  uint32_t magic;                 // kReadBlockMagic: a context of this reader
  uint32_t maxWidth;              // elements of the widest channel's sample (formats 16 to 22)
  uint64_t first;                 // the run's index of the block's first sample
  uint64_t count;                 // samples per channel in the block
  tSampleTimes times;             // when the run takes its samples
  double rate;                    // the samples per second of signal time of analog and digital inputs (signalRate)
  // For the first block of a read in a line format: the bytes scripted for
  // each channel's first sample (by channel index; empty: its own states).
  const std::vector<std::vector<uint8_t>>* scriptedLines = nullptr;
  // Whether the read is long enough that its f64 values go past the cache.
  bool streamed = false;
};
inline constexpr uint32_t kReadBlockMagic = 0x52424C4B;

class tTaskReader final : public iTaskReader, public tTaskModel::iStartCheck {
 public:
  explicit tTaskReader(tTask& task);  // throws std::bad_alloc
  ~tTaskReader();
  tTaskReader(const tTaskReader&) = delete;
  tTaskReader& operator=(const tTaskReader&) = delete;

  nQZMEL200::iAttribute* getAttribute(uint32_t identifier, tStatus2& status) override;
  uint32_t getNumberOfChannels(uint32_t sampleClass, tStatus2& status) override;
  uint32_t getScaledDataWidth(uint32_t sampleClass, uint32_t channelIndex, tScaledDataFormat format,
                              tStatus2& status) override;
  uint32_t getMaxScaledDataWidth(uint32_t sampleClass, tScaledDataFormat format, tStatus2& status) override;
  void read(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
            uint64_t* samplesPerChannelRead, iMultiChannelStreamAttributes2* receiver, tStatus2& status) override;
  void readRaw(uint64_t samplesPerChannel, void* buffer, uint64_t* samplesPerChannelRead, void* reserved,
               tStatus2& status) override;
  uint32_t getRawDataWidthInBits(tStatus2& status) override;
  void readWithAttributes(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
                          uint64_t* samplesPerChannelRead, iMultiChannelStreamAttributes2* receiver,
                          tStatus2& status) override;
  void refetchAttributes(uint32_t sampleClass, iMultiChannelStreamAttributes2* receiver, tStatus2& status) override;
  uint32_t getRawDataWidth(tStatus2& status) override;
  uint32_t getDataWidthPerChannel(uint32_t sampleClass, uint32_t format, tStatus2& status) override;
  void getChannelsToRead(uint32_t selector, nQZMEL200::tWStringVector& names, tStatus2& status) override;

  tTransferAttributes& attributes() { return _attributes; }
  tTask& task() { return _task; }

  // The samples -1 reads now (MAPICalculateNumberOfSamplesToRead).
  uint64_t samplesToRead(tStatus2& status);
  // Of the task's current (or last) run, per channel: the samples there to
  // read now and those acquired so far; false before the task's first run.
  bool runFigures(uint64_t& available, uint64_t& acquired);
  // The circular buffer of a continuous run, in samples per channel
  // (attribute 0x186C): `configured` false sets the default (by the rate)
  // again; a size of 0 configured makes a timed start fail.
  void setBufferSize(uint64_t samples, bool configured);
  uint64_t bufferSize();
  // The input buffer's check of a start (under the model's lock).
  bool mayStart(const tTaskModel::tRunView& last, bool timed, const tChannelList& channels,
                tStatus2& status) override;
  // One sample of a channel of the class as a read now delivers it, written
  // by the channel's scaler to `element` (the testing header's
  // expectations); false when there is no such channel or format.
  bool scaleOne(uint32_t sampleClass, uint32_t channelIndex, uint64_t sample, tScaledDataFormat format,
                void* element);
  // --- Logging (dataLog.h) ---
  tDataLog& dataLog() { return _log; }
  // The samples per channel the current (or last) run has acquired, as the
  // log counts them; takes no lock of the reader.
  uint64_t acquiredForLog(const tTaskModel::tRunView& view) const;
  // Once the task's run has ended (stopped, aborted, destroyed): its
  // samples into the log and the file closed. Nothing while it runs, so
  // that a control call never waits for a read.
  void logEndedRun();
  // A new file (runningTaskApi.h): `path`, or the next numbered file of
  // `basePath`, from the samples acquired by now on.
  void requestNewFile(const tWideString& path, const tWideString& basePath, tStatus2& status);

  // The bytes the next read in a line format delivers for the first sample
  // of the digital channel `channelIndex` (the testing header's script).
  void scriptLineBytes(uint32_t channelIndex, const std::vector<uint8_t>& bytes);  // throws std::bad_alloc
  // The next read (read or readWithAttributes) delivers its samples, then
  // raises `code` (the testing header's script; 0: none).
  void failAfterNextRead(int32_t code) { _failAfterRead.store(code); }

 private:
  struct tClassChannels;
  using tLock = std::unique_lock<std::mutex>;

  // Brings the channels up to date with the task's (at most once per run).
  void refreshChannels(const tTaskModel::tRunView& view, tStatus2& status);
  // Gives the analog inputs their sampling at `rate`, made when the rate or
  // the channels changed; `rate` back, or 0 with -50352.
  double prepareSampling(double rate, tStatus2& status);
  const tClassChannels* classChannels(uint32_t sampleClass, tStatus2& status);
  // Raises and clears the failure failAfterNextRead scripted.
  void raiseScriptedFailure(tStatus2& status);
  void readScaled(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
                  uint64_t* samplesPerChannelRead, iMultiChannelStreamAttributes2* receiver, tStatus2& status);
  uint64_t bufferSizeFor(const tTaskModel::tRunView& view) const;
  // Starts the task when it does not run; false (with the code) when it cannot.
  bool ensureRunning(tTaskModel::tRunView& view, tStatus2& status);
  // Waits for and hands over up to `wanted` samples, `deliver(first, count)`
  // for each block, `view` kept up to date with the run; the samples delivered. Samples on demand wait, too,
  // until `ready()` (the pulses a counter measures).
  template <class F, class R>
  uint64_t transfer(tTaskModel::tRunView& view, uint64_t wanted, F&& deliver, R&& ready, tStatus2& status);
  void deliverAttributes(const tClassChannels& channels, uint64_t first, const tTaskModel::tRunView& view,
                         iMultiChannelStreamAttributes2* receiver, tStatus2& status);
  void finishRun(tStatus2& status);
  // A read's refusal while the task only logs, and the error that ended
  // logging (once).
  bool refusedWhileLogging(tStatus2& status);
  // The run's samples acquired by now into the log (under the lock).
  void writeLog(const tTaskModel::tRunView& view);
  class tLogSource;

  tTask& _task;
  tTransferAttributes _attributes;  // the read timeout is cached by the task
  std::mutex _mutex;  // one read (or query) at a time
  std::unique_ptr<tClassChannels[]> _classes;  // by sample class - 1
  std::vector<tChannel> _configured;           // the channels the classes were made from
  uint64_t _channelsRun = UINT64_MAX;          // the run they were checked for
  uint64_t _positionRun = 0;                   // the run the position counts in
  uint64_t _position = 0;                      // samples per channel read of that run
  bool _autoStarted = false;                   // the reads started the run
  uint64_t _lastFirst[3] = {0, 0, 0};          // the first sample of each class's last read
  uint64_t _channelsMade = 0;                  // counts the times the classes were made
  uint64_t _sampledChannels = 0;               // the classes the sampling was made for
  double _samplingRate = 0.0;                  // the rate it was made for (0: none)
  std::vector<std::unique_ptr<tSineSampling>> _samplings;  // one per frequency of the analog inputs
  std::vector<std::vector<uint8_t>> _scriptedLines;  // by digital channel index, until a read uses them
  std::atomic<uint64_t> _positionRunMirror{0};  // _positionRun and _position, for the log without the lock
  std::atomic<uint64_t> _positionMirror{0};
  tDataLog _log;
  std::atomic<int32_t> _failAfterRead{0};
};

// The samples per second of signal time of a run: its rate, or the spacing
// of samples taken on demand.
inline double signalRate(const tTaskModel::tRunView& view) {
  return view.timed && view.rate > 0 ? view.rate : kOnDemandSignalRate;
}

// The time of the run's sample: its start plus (sample + 1) / rate.
nQZMSEL200::tSSTimeAbsolute sampleTimeOf(const tTaskModel::tRunView& view, uint64_t sample);
// When the run takes its samples, a sample on demand now.
tSampleTimes sampleTimesOf(const tTaskModel::tRunView& view);

// Made with the task, destroyed with it (before its model).
tTaskReader* newTaskReader(tTask& task);  // throws std::bad_alloc
void deleteTaskReader(tTaskReader* reader);

}  // namespace nQZMSAI100
