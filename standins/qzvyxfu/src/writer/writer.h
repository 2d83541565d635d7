// The simulated writer of a task (inside the framework): its write
// attributes, its output channels with their scalers and buffers, and the
// device that puts the buffer out as the task's run goes on.
//
// The device is worked out from the run's times when the writer is asked
// (a write, a query, a start, a loop-back measurement): what the run's
// clocks have put out by then goes to each channel's history and to the
// physical outputs' levels.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/iTaskWriter.h>
#include <qzvyx/tTask.h>

#include "qzvyxfu_testing.h"
#include "channels/pulseTrains.h"
#include "support/transferAttributes.h"
#include "tasks/taskModel.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

using nQZMSRL100::iScalingStrategy;
using nQZMSRL100::tScaledDataFormat;

// An output channel as the writer keeps it, with its part of the buffer.
struct tWriteChannel {
  tChannel channel;
  tSampleClass sampleClass = kSampleClassAnalog;
  uint32_t lines = 0;              // of a digital channel
  double codesPerUnit = 3276.7;    // of an analog output: 32767 / the larger magnitude of its range
  std::vector<tWideString> outputs;  // the physical outputs, folded: the channel's, or its lines
  // An analog output whose device adjusts what is written (outputLevels.h);
  // one that does not puts the values out as written.
  bool adjusted = false;
  tOutputAdjustment adjustment;
  // By buffer position: the values as written (an analog output's code as
  // code / codesPerUnit, a digital channel's lines as a number; a counter
  // pair's first value), which give the device's codes.
  std::vector<double> values;
  std::vector<double> seconds;     // a counter pair's second value
  // What went out, in order (the first qzvyxTesting::kOutputHistoryLimit).
  std::vector<qzvyxTesting::tOutputSample> history;
  // The level each output was left at by this writer, to record changes only.
  std::vector<int64_t> lastCodes;
  std::vector<double> lastValues;
  bool putOutBefore = false;
  // A counter output's pulse and the ones writes replaced; whether a write
  // gave it (else it is the settings'), and the settings' pulse then, so
  // that settings changed after the write take its place again.
  qzvyxTesting::tOutputPulse pulse;
  std::vector<qzvyxTesting::tOutputPulse> pastPulses;
  bool pulseWritten = false;
  qzvyxTesting::tOutputPulse settingsAtWrite;
};

class tTaskWriter final : public iTaskWriter, public tTaskModel::iStartCheck, public iWrittenPulses {
 public:
  explicit tTaskWriter(tTask& task);  // throws std::bad_alloc
  ~tTaskWriter();
  tTaskWriter(const tTaskWriter&) = delete;
  tTaskWriter& operator=(const tTaskWriter&) = delete;

  nQZMEL200::iAttribute* getAttributePtr(uint32_t identifier, tStatus2& status) override;
  uint32_t getRawDataWidth(tStatus2& status) override;
  uint32_t getNumberOfChannels(uint32_t sampleClass, tStatus2& status) override;
  uint32_t getScaledDataWidth(uint32_t sampleClass, uint32_t channelIndex, tScaledDataFormat format,
                              tStatus2& status) override;
  uint32_t getMaxScaledDataWidth(uint32_t sampleClass, tScaledDataFormat format, tStatus2& status) override;
  uint64_t getSpaceAvailable(tStatus2& status) override;
  uint32_t getDataWidthPerChannel(uint32_t sampleClass, uint32_t format, tStatus2& status) override;
  void write(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy, uint64_t& written,
             tStatus2& status) override;
  void writeRaw(uint32_t samplesPerChannel, const void* data, uint64_t& written, tStatus2& status) override;

  bool mayStart(const tTaskModel::tRunView& last, bool timed, const tChannelList& channels,
                tStatus2& status) override;
  // The train of the pulse last written to the counter output, when a write gave one.
  bool writtenTrain(const tChannel& channel, tClock::time_point start, tGeneratedTrain& train) override;

  tTransferAttributes& attributes() { return _attributes; }
  // MAPIOutputBufferConfig: the buffer's size from now on, the buffer
  // emptied, and attribute 0x186D set to it. A size of 0 configured leaves
  // no buffer for a timed run, whose start it refuses; `configured` false
  // is the default again (each first write's size) with the attribute.
  void configureBuffer(uint64_t samples, bool configured);
  // The buffer's size in samples per channel: as configured, else as the
  // first write made it (0: none yet).
  uint64_t bufferSize();
  // Puts out what the run has put out by now.
  void settleNow();
  // For the task's events: the samples per channel written into the buffer
  // and put out by the run `run` (0, 0 for another run), and whether it ran
  // out of samples.
  void transferCounts(uint64_t run, uint64_t& written, uint64_t& generated, bool& underflow);

  // --- Testing ---
  bool bufferOf(uint32_t outputIndex, qzvyxTesting::tOutputBuffer& buffer);
  bool historyOf(uint32_t outputIndex, std::vector<qzvyxTesting::tOutputSample>& history);
  bool pulsesOf(uint32_t outputIndex, qzvyxTesting::tOutputPulse& present,
                std::vector<qzvyxTesting::tOutputPulse>& past);
  void emptyBuffer();
  void forceWrittenCount(std::optional<uint64_t> count);
  void forceRawDataWidth(std::optional<uint32_t> width);
  void hideTimeout(bool hidden);
  std::vector<qzvyxTesting::tWriteRecord> records();
  void clearRecords();

 private:
  struct tOutputSet;
  struct tBlock;
  class tOutputScaler;
  using tLock = std::unique_lock<std::mutex>;
  // Copies the samples [offset, offset + count) of the caller's data into the
  // buffer (of `size` positions) from position `position` on.
  using tCopy = void (*)(void* context, tOutputSet& set, uint64_t offset, uint64_t position, uint64_t count,
                         uint64_t size, tStatus2& status);

  // The channels now, from the task's configuration unless the run they
  // were made for still runs.
  std::shared_ptr<tOutputSet> currentSet(const tTaskModel::tRunView& view, tStatus2& status);
  void refresh(const tChannelList& channels, const tTaskModel::tRunView& view, tStatus2& status);
  // Takes what the device did in the run of `view` up to now into the
  // buffer's state (under _mutex).
  void settle(const tTaskModel::tRunView& view);
  void putOut(uint64_t clocks);
  void emit(uint64_t first, uint64_t count, const tTaskModel::tRunView& timing, bool onDemand);
  // Looks the analog outputs' adjustments up again when they changed (under _mutex).
  void adjustOutputs(tOutputSet& set);
  uint64_t freeSpace() const;
  bool sizeBuffer(uint64_t samples, tStatus2& status);
  void endRun();
  // Takes `wanted` samples per channel into the buffer through `copy`,
  // waiting for space as the device frees it; the samples taken.
  uint64_t transfer(const std::shared_ptr<tOutputSet>& set, uint64_t wanted, tCopy copy, void* context,
                    tStatus2& status);
  uint64_t transferOnDemand(const std::shared_ptr<tOutputSet>& set, uint64_t wanted, bool running, tCopy copy,
                            void* context, tStatus2& status);
  // Counter outputs take their pulses at once, whether the task runs or not:
  // a running output goes on with the last one at its next period, a
  // stopped one starts with it.
  // Whether the task's run (the one it would start, when stopped) is on demand.
  bool isOnDemand(const tTaskModel::tRunView& view, tStatus2& status);
  uint64_t transferPulses(const std::shared_ptr<tOutputSet>& set, uint64_t wanted, tCopy copy, void* context,
                          tStatus2& status);
  void control(uint32_t action, tStatus2& status);
  bool autoStart() const;
  void keepRecord(qzvyxTesting::tWriteRecord record);

  tTask& _task;
  tTransferAttributes _attributes;  // the write timeout is cached by the task
  std::mutex _writing;  // one write at a time, for the whole of it
  std::mutex _mutex;    // the state below; never held while the task model's lock is taken
  std::shared_ptr<tOutputSet> _set;
  uint64_t _setRun = UINT64_MAX;  // the run the set was checked for

  // The buffer, positions counted from its start.
  uint64_t _configuredSize = 0;  // 0: the first write's (unless configured)
  bool _sizeConfigured = false;  // by MAPIOutputBufferConfig, 0 included
  uint64_t _size = 0;            // samples per channel; 0: none yet
  uint64_t _allocated = 0;       // positions each channel's storage holds (at least _size)
  uint64_t _written = 0;         // write position
  uint64_t _generated = 0;       // clocks of the run put out (positions up to it have gone)
  bool _kept = false;            // a regenerating run's buffer, kept for the next start

  // The run being put out.
  uint64_t _run = 0;             // the task's run (0: none yet)
  tTaskModel::tRunView _timing;  // its timing, as it began
  bool _regenerating = true;
  bool _ended = true;            // the run is over and settled
  bool _underflow = false;       // it ran out of samples

  // Testing.
  std::optional<uint64_t> _forcedCount;
  std::optional<uint32_t> _forcedRawWidth;
  bool _timeoutHidden = false;
  std::deque<qzvyxTesting::tWriteRecord> _records;
};

// Made with the task, destroyed with it (before its model).
tTaskWriter* newTaskWriter(tTask& task);  // throws std::bad_alloc
void deleteTaskWriter(tTaskWriter* writer);

// MAPIOutputBufferConfig's work, unlogged: a size configured, or none (the
// default again, as the reset of 0x186D has it).
void configureOutputBuffer(tTask* task, std::optional<uint64_t> bufferSize, const tWideString& bufferName,
                           tStatus2& status);

}  // namespace nQZMSAI100
