// The simulated writer and outputs: what goes out, when, and what is refused.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "writerTesting.h"

using namespace writerTesting;
using qzvyxTesting::outputBuffer;
using qzvyxTesting::outputHistory;
using qzvyxTesting::outputLevel;
using qzvyxTesting::tOutputBuffer;
using qzvyxTesting::writeRecords;

namespace {

// Adds nothing to its base fixture; it gives the tests below their suite name.
class Writer : public WriterTest {};

TEST_F(Writer, SamplesWrittenBeforeTheStartGoOutInOrderAtTheClock) {
  // Two outputs at 20 kHz for 500 samples, so the whole run lasts 25 ms. Where the last argument
  // is 0, as in later tests, the run has no set end.
  tTask* task = outputTask(u"Dev1/ao0:1", 20000, 500);
  ASSERT_NE(writerOf(task), nullptr);
  const std::vector<double> first = ramp(500, -5.0, 0.01), second = ramp(500, 4.0, -0.015);
  std::vector<double> rows = first;
  // In the rows layout one channel's samples lie together, so the 500 values for ao0 come first
  // and the 500 for ao1 follow.
  rows.insert(rows.end(), second.begin(), second.end());
  uint64_t written = 0;
  ASSERT_EQ(writeF64(task, rows, 500, written), 0);
  EXPECT_EQ(written, 500u);

  // The buffer took the first write's size and holds the values and their
  // codes; nothing has gone out yet.
  tOutputBuffer buffer;
  // The index counts the task's outputs from 0, so 1 is ao1 and its samples are compared with the
  // second ramp.
  ASSERT_TRUE(outputBuffer(task, 1, buffer));
  EXPECT_EQ(buffer.size, 500u);
  EXPECT_EQ(buffer.written, 500u);
  ASSERT_EQ(buffer.samples.size(), 500u);
  for (size_t i = 0; i < 500; ++i) {
    ASSERT_EQ(buffer.samples[i].value, second[i]) << i;
    // The scale is 32767 codes for 10 V, or 3276.7 codes per volt, rounded to the nearest. The
    // first value of this ramp, 4.0, gives 13106.8 and so code 13107.
    ASSERT_EQ(buffer.samples[i].code, std::lround(second[i] * 3276.7)) << i;
  }
  EXPECT_TRUE(outputHistory(task, 0).empty());

  ASSERT_EQ(control(task, kActionStart), 0);
  tStatus2 status;
  // The run needs 25 ms, so the 5 s limit is reached only if the task fails to finish.
  MAPIWaitUntilDone(task, 5.0, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  // The doubles are compared exactly, so the history has to hold the values as written. Values
  // rebuilt from the 16-bit codes would differ in the low digits.
  EXPECT_EQ(historyOf(task, 0), first);
  EXPECT_EQ(historyOf(task, 1), second);
  // Each physical output stays at its last sample, also after the task is gone.
  tOutputSample level;
  ASSERT_TRUE(outputLevel(u"Dev1/ao1", level));
  EXPECT_EQ(level.value, second.back());
  MAPIDestroyTask(task, nullptr, status);
  // The name is spelt in another case than at creation, so this also checks that the lookup of an
  // output ignores case.
  ASSERT_TRUE(outputLevel(u"dev1/AO0", level));
  EXPECT_EQ(level.value, first.back());
}

TEST_F(Writer, AClockedStartNeedsSamplesAndAFiniteRunTakesNoMoreOnceDone) {
  tTask* task = outputTask(u"Dev1/ao0", 20000, 100);
  // With nothing written a clocked run has nothing to put out, so the start itself fails and
  // leaves the task out of the running state.
  EXPECT_EQ(control(task, kActionStart), kErrorWriteStartEmpty);
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning));
  uint64_t written = 0;
  ASSERT_EQ(writeF64(task, ramp(100, 0.0, 0.01), 100, written), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  // The 100 samples take 5 ms. The wait has to come before the next write, which is meant to meet
  // a finished run and not one still in progress.
  ASSERT_TRUE(waitForHistory(task, 0, 100));
  setTimeout(task, 1.0);
  // The code tells a finished run from a full buffer: the write is refused for the ended run, not
  // with the timeout code, and takes nothing.
  EXPECT_EQ(writeF64(task, ramp(10, 0.0, 0.01), 10, written), kErrorWriteRunEnded);
  EXPECT_EQ(written, 0u);
  // Without regeneration the stop drops the buffer: a new start needs a new write.
  ASSERT_EQ(control(task, kActionStop), 0);
  allowRegeneration(task, false);
  // Regeneration is switched off only after the stop, so that stop still kept the buffer and this
  // start succeeds without a new write. What counts is the setting in force when the run is
  // stopped.
  EXPECT_EQ(control(task, kActionStart), 0) << "regeneration was on for the run that kept the buffer";
  tStatus2 status;
  MAPIWaitUntilDone(task, 5.0, status);
  ASSERT_EQ(control(task, kActionStop), 0);
  // The second run had regeneration off, so its stop dropped the samples and the start fails as it
  // did on the fresh task.
  EXPECT_EQ(control(task, kActionStart), kErrorWriteStartEmpty);
}

TEST_F(Writer, RegenerationRepeatsTheWrittenPeriodUntilTheStop) {
  tTask* task = outputTask(u"Dev1/ao0", 10000, 0);
  const std::vector<double> period = ramp(50, -1.0, 0.04);
  uint64_t written = 0;
  ASSERT_EQ(writeF64(task, period, 50, written), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  // A period of 50 samples at 10 kHz lasts 5 ms, so 400 samples are eight passes over the one
  // write, about 40 ms.
  ASSERT_TRUE(waitForHistory(task, 0, 400));
  ASSERT_EQ(control(task, kActionStop), 0);
  // Copied after the stop, so the length no longer changes while the loop runs and can serve as
  // the reference for the last check.
  const std::vector<double> history = historyOf(task, 0);
  // The index wraps at the period: history[125] has to equal period[25]. The history may end in
  // the middle of a period, so no whole number of periods is required.
  for (size_t i = 0; i < history.size(); ++i) ASSERT_EQ(history[i], period[i % 50]) << i;
  // The stop ended it: no more goes out.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // A run still going would have added about 300 samples during the 30 ms sleep.
  EXPECT_EQ(historyOf(task, 0).size(), history.size());
}

TEST_F(Writer, WithoutRegenerationAnEmptiedBufferIsAnUnderflowTheNextWriteReports) {
  tTask* task = outputTask(u"Dev1/ao0", 10000, 0);
  // Set before the start, so the run uses up its samples and does not repeat them.
  allowRegeneration(task, false);
  const std::vector<double> once = ramp(100, 0.5, 0.01);
  uint64_t written = 0;
  ASSERT_EQ(writeF64(task, once, 100, written), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  // The 100 samples are out after 10 ms, so after 60 ms the buffer has long been empty while the
  // continuous run still wanted more.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // No call is in progress when the buffer runs dry, so the error waits for the next write, which
  // reports it and takes none of its ten samples.
  EXPECT_EQ(writeF64(task, ramp(10, 0.0, 0.1), 10, written), kErrorWriteUnderflow);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(historyOf(task, 0), once) << "each sample once, then nothing";
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning)) << "the underflow stopped the task";
  tOutputSample level;
  ASSERT_TRUE(outputLevel(u"Dev1/ao0", level));
  // After the underflow the output holds its last sample, about 1.49 V, and does not fall back to
  // zero.
  EXPECT_EQ(level.value, once.back());
}

TEST_F(Writer, AWriteWaitsForSpaceAndATimeoutGivesWhatItTook) {
  // A continuous run at 1 kHz with a buffer of 100: a write of 1000 waits
  // for the device to free space, and after 0.2 s has taken about 300.
  tTask* task = outputTask(u"Dev1/ao0", 1000, 0);
  allowRegeneration(task, false);
  uint64_t written = 0;
  ASSERT_EQ(writeF64(task, ramp(100, 0.0, 0.001), 100, written), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  // Shortened only after the first write and the start, so that it limits just the long write that
  // follows.
  setTimeout(task, 0.2);
  auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(writeF64(task, ramp(1000, 0.0, 0.001), 1000, written), kErrorWriteTimedOut);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  // The buffer holds 100, so a count above that shows the write filled space freed while it
  // waited. A count below 600 shows it gave up well before its 1000 samples.
  EXPECT_GT(written, 100u);
  EXPECT_LT(written, 600u);
  // The write has to use nearly its whole timeout before giving up. The upper bound is loose so
  // that a slow machine does not fail the test.
  EXPECT_GE(seconds, 0.19);
  EXPECT_LT(seconds, 1.5);
  // The run had regeneration off, so this stop drops what was left and the next write finds an
  // empty buffer.
  ASSERT_EQ(control(task, kActionStop), 0);

  // A task that does not run has only its buffer: with a size set, a write
  // beyond it takes what fits and times out; auto-start starts the run once
  // the buffer is full and the write goes on into it.
  tStatus2 status;
  MAPIOutputBufferConfig(task, 64, u"", status);
  ASSERT_TRUE(status.isOK());
  setTimeout(task, 0.05);
  // Of the 100 samples 64 fit. Nothing frees space while the task is stopped and auto-start is
  // off, so the other 36 are not taken and the call times out.
  EXPECT_EQ(writeF64(task, ramp(100, 0.0, 0.001), 100, written), kErrorWriteTimedOut);
  EXPECT_EQ(written, 64u);
  // The 64 samples just taken would leave no room, so they are removed to let the next write fill
  // the buffer from the beginning.
  qzvyxTesting::emptyOutputBuffer(task);
  setTimeout(task, 5.0);
  setAutoStart(task, true);
  // The first 64 samples fill the buffer, which triggers the start; the remaining 36 follow as the
  // clock frees space, about 36 ms at 1 kHz and far within the 5 s timeout.
  EXPECT_EQ(writeF64(task, ramp(100, 0.0, 0.001), 100, written), 0);
  EXPECT_EQ(written, 100u);
  // Up to 64 samples are still queued when the write returns, so the run has some 64 ms before it
  // underflows. A long delay before this check would make it fail.
  EXPECT_EQ(stateOf(task), uint32_t(nQZMAS100::kTaskRunning));
}

TEST_F(Writer, OnDemandAWritePutsItsSamplesOutAtOnce) {
  // A rate of 0 gives a task without a sample clock.
  tTask* task = outputTask(u"Dev1/ao0", 0, 0);
  uint64_t written = 0;
  // With auto-start off and the task not started, the write is refused, and its 1.0 does not show
  // up in the exact history below.
  EXPECT_EQ(writeF64(task, {1.0}, 1, written), kErrorWriteNotRunningOnDemand);
  setAutoStart(task, true);
  ASSERT_EQ(writeF64(task, {1.0, -2.0, 3.25}, 3, written), 0);
  EXPECT_EQ(written, 3u);
  // Read without a wait: on demand the samples are already out, in order, when the write returns.
  EXPECT_EQ(historyOf(task, 0), (std::vector<double>{1.0, -2.0, 3.25}));
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning)) << "stopped again as it was";
  // A task started by the program takes writes without auto-start.
  setAutoStart(task, false);
  // Unlike a clocked task, an on-demand task starts with nothing written.
  ASSERT_EQ(control(task, kActionStart), 0);
  ASSERT_EQ(writeF64(task, {-7.5}, 1, written), 0);
  tOutputSample level;
  ASSERT_TRUE(outputLevel(u"Dev1/ao0", level));
  EXPECT_EQ(level.value, -7.5);
  // -7.5 times 3276.7 is -24575.25, which rounds to code -24575.
  EXPECT_EQ(level.code, std::lround(-7.5 * 3276.7));
}

TEST_F(Writer, PortValuesAndLineBytesSetTheLines) {
  tTask* port = digitalOutputTask(u"Dev1/port0", false);
  setAutoStart(port, true);
  uint64_t written = 0;
  // The port's low 8 bits are its lines.
  ASSERT_EQ(writePorts(port, {0x1A5}, written), 0);
  tOutputSample level;
  ASSERT_TRUE(outputLevel(u"Dev1/port0", level));
  EXPECT_EQ(level.code, 0xA5);
  for (uint32_t line = 0; line < 8; ++line) {
    ASSERT_TRUE(outputLevel(u"Dev1/port0/line" + std::u16string(1, char16_t(u'0' + line)), level));
    EXPECT_EQ(level.code, (0xA5 >> line) & 1) << line;
  }
  // One byte per line, any non-zero byte high, through the rows layout of
  // two channels of four lines.
  tTask* lines = makeTask(u"");
  tStatus2 status;
  tVector<tWideString> names;
  MAPICreateDOPortChan(lines, u"Dev1/port1/line0:3", u"low", names, status);
  MAPICreateDOPortChan(lines, u"Dev1/port1/line4:7", u"high", names, status);
  ASSERT_TRUE(status.isOK());
  setAutoStart(lines, true);
  // The non-zero bytes stand at places 0, 2, 5 and 7, with 1, 7, 0xFF and 2 as the values, so a
  // test for exactly 1, or for the low bit, would miss some of them.
  uint8_t bytes[8] = {1, 0, 7, 0, 0, 0xFF, 0, 2};
  tWriteStrategy write(iScaler::kScaledDigitalLines, tLayout::kRows, bytes, 1);
  // Two channels of four lines use the eight bytes exactly: the first four go to line0:3, the rest
  // to line4:7.
  write.strategy.channelCount = 2;
  write.strategy.lineCount = 4;
  writerOf(lines)->write(kSampleClassDigital, 1, &write.strategy, written, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  ASSERT_TRUE(outputLevel(u"Dev1/port1", level));
  EXPECT_EQ(level.code, 0b10100101);
}

TEST_F(Writer, ALoopbackInputMeasuresTheOutputsLevelAtEachSamplesTime) {
  // On demand: the level written now.
  tTask* output = outputTask(u"Dev1/ao0", 0, 0);
  setAutoStart(output, true);
  uint64_t written = 0;
  ASSERT_EQ(writeF64(output, {2.5}, 1, written), 0);
  tTask* input = makeTask(u"Dev1/aoloop0");
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(input, 1, data, read), 0);
  // The tolerance is one code step, about 0.0003 V, plus one percent. 2.5 V becomes code 8192,
  // which reads back as about 2.50008 V.
  EXPECT_NEAR(data[0], 2.5, 10.0 / 32767 * 1.01);
  std::vector<uint8_t> codes;
  ASSERT_EQ(readAs(input, kSampleClassAnalog, iScaler::kScaledUnscaledI16, tLayout::kInterleaved, 2, 1, codes, read),
            0);
  int16_t code = 0;
  // The bytes are copied because reading an int16_t through a pointer into a byte vector would
  // break the aliasing rules.
  std::memcpy(&code, codes.data(), 2);
  // 2.5 V is 8191.75 codes, so 8191 and 8192 both pass.
  EXPECT_NEAR(code, 2.5 * 3276.7, 1.0);

  // Clocked: a regenerated staircase read back at the same rate gives its
  // steps, each in turn.
  tTask* stairs = outputTask(u"Dev1/ao1", 1000, 0);
  const std::vector<double> steps = {-3.0, -1.0, 1.0, 3.0};
  std::vector<double> period;
  // Four steps of 25 samples make a period of 100, which is 100 ms at 1 kHz.
  for (double step : steps) period.insert(period.end(), 25, step);
  ASSERT_EQ(writeF64(stairs, period, 100, written), 0);
  ASSERT_EQ(control(stairs, kActionStart), 0);
  // 300 samples at the output's own rate span three periods, or twelve steps.
  tTask* back = clockedTask(u"Dev1/aoloop1", 1000, 300);
  ASSERT_EQ(readF64(back, 300, data, read), 0);
  ASSERT_EQ(read, 300u);
  size_t changes = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    bool isStep = false;
    // The readings went through 16-bit codes, so a step is matched within 0.001 V, about three
    // code steps, and not exactly.
    for (double step : steps) isStep = isStep || std::fabs(data[i] - step) < 0.001;
    // Zero is not one of the steps but is accepted as well; any other level between two steps
    // fails.
    ASSERT_TRUE(isStep || data[i] == 0.0) << i << ": " << data[i];
    if (i && data[i] != data[i - 1]) ++changes;
  }
  // Twelve steps in 300 samples give about eleven changes, so eight leaves slack. Samples stuck on
  // one level, or going through the period just once, would fall short.
  EXPECT_GE(changes, 8u) << "the steps come in turn, 25 ms each; first " << data[0] << " last " << data.back();
}

TEST_F(Writer, DataThatDoNotMatchTheOutputsAreRefusedBeforeAnyIsRead) {
  // The flag makes one channel per line, so this task has four channels; without it port2 below is
  // a single channel of eight lines.
  tTask* four = digitalOutputTask(u"Dev1/port0/line0:3", true);
  tTask* eight = digitalOutputTask(u"Dev1/port2", false);
  tTask* analog = outputTask(u"Dev1/ao0:1", 0, 0);
  // With auto-start on, a refusal cannot come from the task not running, so the code returned is
  // about the data.
  for (tTask* task : {four, eight, analog}) setAutoStart(task, true);
  nQZPAL100::tVector<uint32_t> narrow;
  ASSERT_TRUE(narrow.push_back(4));
  // Each row pairs a task with a description of the caller's data that does not match its outputs,
  // and gives the code expected.
  struct tCase {
    const char* what;
    tTask* task;
    uint32_t sampleClass;
    tScaledDataFormat format;
    int32_t channelCount;
    uint32_t lineCount;
    const nQZPAL100::tVector<uint32_t>* widths;
    int32_t code;
  } cases[] = {
      {"two values to four channels", four, kSampleClassDigital, iScaler::kScaledDigitalLines, 2, 1, nullptr,
       kErrorWriteDoesNotFit},
      {"four lines to an eight-line channel", eight, kSampleClassDigital, iScaler::kScaledDigitalLines, 1, 4, nullptr,
       kErrorWriteDoesNotFit},
      {"a width list of four for eight lines", eight, kSampleClassDigital, iScaler::kScaledDigitalLines, 1,
       nQZMSRL100::tScalingStrategy::kEveryLine, &narrow, kErrorWriteDoesNotFit},
      {"three values to two outputs", analog, kSampleClassAnalog, iScaler::kScaledF64, 3, 0, nullptr,
       kErrorWriteDoesNotFit},
      {"ports to analog outputs", analog, kSampleClassAnalog, iScaler::kScaledPortU8, -1, 0, nullptr,
       kErrorWriteFormatNotSupported},
      {"f64 to lines", four, kSampleClassDigital, iScaler::kScaledF64, -1, 0, nullptr, kErrorWriteFormatNotSupported},
      {"counters of an analog task", analog, kSampleClassCounter, iScaler::kScaledCounterHighLowTicksU32, -1, 0,
       nullptr, kErrorWriteNoChannels},
      {"a class beyond the three", analog, 4, iScaler::kScaledF64, -1, 0, nullptr, kErrorValueNotSupported},
  };
  for (const tCase& c : cases) {
    qzvyxTesting::clearWriteRecords(c.task);
    std::vector<uint8_t> data(64, 1);
    tWriteStrategy write(c.format, tLayout::kInterleaved, data.data(), 1);
    write.strategy.channelCount = c.channelCount;
    write.strategy.lineCount = c.lineCount;
    write.strategy.channelWidths = c.widths;
    tStatus2 status;
    // Starts at 99 so that the 0 expected afterwards proves the writer sets the count even when it
    // refuses.
    uint64_t written = 99;
    writerOf(c.task)->write(c.sampleClass, 1, &write.strategy, written, status);
    EXPECT_EQ(status.getCode(), c.code) << c.what;
    EXPECT_EQ(written, 0u) << c.what;
    EXPECT_EQ(write.strategy.scaleCalls, 0) << c.what << ": the caller's data were read";
    // Auto-start is on, so an empty history also shows that the refused write put nothing out.
    EXPECT_TRUE(outputHistory(c.task, 0).empty()) << c.what;
  }
  // A value outside its channel's range is refused; the blocks before it
  // were taken.
  const uint64_t block = qzvyxTesting::kTransferBlockSamples, samples = block + 1000;
  // Rows layout for two channels, so indexes below samples belong to channel 0 and the bad value
  // falls at its sample block + 500.
  std::vector<double> values(2 * samples, 1.0);
  values[block + 500] = 10.5;  // channel 0, in the second block
  uint64_t written = 0;
  setTimeout(analog, 1.0);
  EXPECT_EQ(writeF64(analog, values, samples, written), kErrorWriteValueOutOfRange);
  // Blocks are taken whole or not at all: the 500 good samples ahead of the bad one in the second
  // block are not counted.
  EXPECT_EQ(written, block);
  values[block + 500] = std::nan("");
  // NaN compares false with both limits, so a check that merely looks for values below the low or
  // above the high end would let it through.
  EXPECT_EQ(writeF64(analog, values, samples, written), kErrorWriteValueOutOfRange);
  // A null strategy, and an error already held.
  tStatus2 status;
  writerOf(analog)->write(kSampleClassAnalog, 1, nullptr, written, status);
  EXPECT_EQ(status.getCode(), kErrorNullOutput);
  writerOf(analog)->write(kSampleClassAnalog, 1, nullptr, written, status);
  EXPECT_EQ(status.getCode(), kErrorNullOutput) << "kept, nothing else done";
}

// Every place of a block, side by side or interleaved, is held against the
// range (the widest vector form, its groups and the values after them); the
// range's own ends are taken, bit for bit.
TEST_F(Writer, EachPlaceOfABlockIsCheckedAndTheRangesEndsAreTakenExactly) {
  // The task is never started, so the samples stay in the buffer, where they can be compared.
  tTask* task = outputTask(u"Dev1/ao0:1", 1000, 37);
  // 37 is not a multiple of 2, 4, 8 or 16, so whole vector groups leave values over that also have
  // to be checked.
  constexpr uint64_t kPerChannel = 37;
  // The first is the next double above 10.0, so a limit with any tolerance, or a check in single
  // precision, would take it.
  const double refused[] = {10.000000000000002, -10.5, std::nan(""), -std::numeric_limits<double>::infinity()};
  for (tLayout layout : {tLayout::kRows, tLayout::kInterleaved}) {
    std::vector<double> values(2 * kPerChannel);
    for (size_t i = 0; i < values.size(); ++i) values[i] = i % 3 == 0 ? 10.0 : i % 3 == 1 ? -10.0 : -0.0;
    uint64_t written = 0;
    ASSERT_EQ(writeF64(task, values, kPerChannel, written, layout), 0);
    ASSERT_EQ(written, kPerChannel);
    for (uint32_t output = 0; output < 2; ++output) {
      tOutputBuffer buffer;
      ASSERT_TRUE(outputBuffer(task, output, buffer));
      ASSERT_EQ(buffer.samples.size(), kPerChannel);
      for (uint64_t k = 0; k < kPerChannel; ++k) {
        // Finds the written value for the layout. Sample 3 of output 1 is at 37 + 3 = 40 in rows
        // and at 3 * 2 + 1 = 7 interleaved.
        const double sent = values[layout == tLayout::kRows ? output * kPerChannel + k : k * 2 + output];
        // Bytes are compared because -0.0 == 0.0 holds, so a lost sign would go unnoticed with an
        // ordinary comparison.
        EXPECT_EQ(std::memcmp(&buffer.samples[k].value, &sent, sizeof sent), 0) << output << ", " << k;
      }
    }
    // Puts one refused value at each of the 74 places in turn and restores the good one after it,
    // so every write has exactly one fault and a place the check skips shows up by its index.
    for (size_t at = 0; at < values.size(); ++at) {
      const double kept = values[at];
      values[at] = refused[at % 4];
      // The buffer may still hold the 37 samples of the good write, so it is emptied to leave the
      // range as the only ground for refusal.
      qzvyxTesting::emptyOutputBuffer(task);
      EXPECT_EQ(writeF64(task, values, kPerChannel, written, layout), kErrorWriteValueOutOfRange) << at;
      EXPECT_EQ(written, 0u) << at;
      values[at] = kept;
    }
    // Leaves room for the good write that opens the pass for the second layout.
    qzvyxTesting::emptyOutputBuffer(task);
  }
}

TEST_F(Writer, TheStrategyIsRecordedAsTheWriterSawIt) {
  tTask* task = outputTask(u"Dev1/ao0:1", 0, 0);
  setAutoStart(task, true);
  std::vector<double> data = {1, 2, 3, -1, -2, -3};
  tWriteStrategy write(iScaler::kScaledF64, tLayout::kRows, data.data(), 8);
  write.strategy.channelCount = 2;
  tStatus2 status;
  uint64_t written = 0;
  writerOf(task)->write(kSampleClassAnalog, 3, &write.strategy, written, status);
  ASSERT_TRUE(status.isOK());
  std::vector<qzvyxTesting::tWriteRecord> records = writeRecords(task);
  ASSERT_EQ(records.size(), 1u);
  const qzvyxTesting::tWriteRecord& r = records[0];
  EXPECT_EQ(r.sampleClass, uint32_t(kSampleClassAnalog));
  EXPECT_EQ(r.samplesPerChannel, 3u);
  EXPECT_EQ(r.format, uint32_t(iScaler::kScaledF64));
  EXPECT_EQ(r.channelCount, 2);
  EXPECT_NE(r.strategyType.find("tTestStrategy"), std::string::npos) << r.strategyType;
  EXPECT_EQ(r.scaleCalls, 1u);
  ASSERT_EQ(r.firstScale.size(), 2u);
  EXPECT_EQ(r.firstScale[0].address, data.data());
  EXPECT_EQ(r.firstScale[1].address, data.data() + 3) << "rows: the second channel's row";
  // In rows a channel's samples are one double apart. Interleaved, two channels would make the
  // stride 16.
  EXPECT_EQ(r.firstScale[1].stride, 8u);
  EXPECT_TRUE(r.endScalingCalled);
  EXPECT_EQ(r.endActual, 3u);
  EXPECT_EQ(r.written, 3u);
  EXPECT_EQ(historyOf(task, 1), (std::vector<double>{-1, -2, -3}));

  // The hooks: a forced count, and no timeout attribute.
  qzvyxTesting::forceWrittenCount(task, (uint64_t(1) << 32) + 3);
  writerOf(task)->write(kSampleClassAnalog, 3, &write.strategy, written, status);
  EXPECT_EQ(written, (uint64_t(1) << 32) + 3);
  qzvyxTesting::forceWrittenCount(task, std::nullopt);
  EXPECT_NE(writerOf(task)->getAttributePtr(kAttributeWriteTimeout, status), nullptr);
  qzvyxTesting::hideWriteTimeout(task, true);
  // A hidden attribute gives null and leaves the status clean, unlike a task without a writer,
  // where null comes with an error.
  EXPECT_EQ(writerOf(task)->getAttributePtr(kAttributeWriteTimeout, status), nullptr);
  EXPECT_TRUE(status.isOK());
}

TEST_F(Writer, TheWritersAttributesQueriesAndTheTasksWriteMembers) {
  tTask* inputs = makeTask(u"Dev1/ai0");
  EXPECT_EQ(writerOf(inputs), nullptr) << "no outputs, no writer";
  tStatus2 status;
  EXPECT_EQ(getWriteAttributePtr(*inputs, kAttributeWriteTimeout, status), nullptr);
  EXPECT_EQ(status.getCode(), kErrorNoReaderOrWriter);

  tTask* task = outputTask(u"Dev1/ao0:1", 1000, 100);
  // NaN means that no timeout is cached. It is unequal to itself, so it has to be tested with
  // isnan.
  EXPECT_TRUE(std::isnan(task->cachedWriteTimeout()));
  EXPECT_TRUE(task->channelWidthList().empty());
  // A second status is needed because the first now holds the error from the task without outputs.
  tStatus2 ok;
  auto* timeout =
      nQZORB100::orbCast<nQZMEL200::tAttribute<double>>(getWriteAttributePtr(*task, kAttributeWriteTimeout, ok));
  ASSERT_NE(timeout, nullptr);
  EXPECT_EQ(timeout->coercedValue, 10.0);
  EXPECT_NE(timeout->committalStrategy, nullptr) << "committed at once";
  // Any commit of it makes the cached timeout NaN.
  task->cachedWriteTimeout() = 5.0;
  timeout->desiredValue = timeout->coercedValue = 5.0;
  // Runs the commit step by hand after setting the attribute's values directly. Cache and
  // attribute both hold 5.0 at this point, so the NaN that follows shows the cache is dropped
  // without comparing the two.
  timeout->_invokeCommittalStrategy(ok);
  EXPECT_TRUE(ok.isOK());
  EXPECT_TRUE(std::isnan(task->cachedWriteTimeout()));
  auto* regeneration = nQZORB100::orbCast<nQZMEL200::tAttribute<int32_t>>(
      getWriteAttributePtr(*task, kAttributeWriteRegeneration, ok));
  ASSERT_NE(regeneration, nullptr);
  EXPECT_EQ(regeneration->coercedValue, kRegenerationAllowed);

  // The auto-start attribute commits at once, so a running task takes it.
  nQZMEL200::tAttribute<uint32_t>* autoStart = task->autoStartAttribute();
  ASSERT_NE(autoStart, nullptr);
  EXPECT_EQ(autoStart->coercedValue, 0u);
  EXPECT_NE(autoStart->committalStrategy, nullptr);
  uint64_t written = 0;
  // 200 values are 100 samples for each of the two outputs, a run of 100 ms, so the attribute is
  // set right after the start while the task is running.
  ASSERT_EQ(writeF64(task, ramp(200, 0, 0.01), 100, written), 0);
  ASSERT_EQ(control(task, kActionStart), 0);
  setTaskAttribute(*task, kAttributeTaskAutoStart, tValue(uint32_t(1)), ok);
  EXPECT_TRUE(ok.isOK()) << ok.getCode();

  iTaskWriter* writer = writerOf(task);
  EXPECT_EQ(writer->getNumberOfChannels(kSampleClassAnalog, ok), 2u);
  EXPECT_EQ(writer->getNumberOfChannels(kSampleClassDigital, ok), 0u);
  // One scan of raw data is a 2-byte code for each of the two outputs.
  EXPECT_EQ(writer->getRawDataWidth(ok), 4u);
  EXPECT_EQ(writer->getDataWidthPerChannel(kSampleClassAnalog, iScaler::kScaledF64, ok), 8u);
  // Asking about a class the task has no channels of gives 0 and is no error; the status is
  // checked a few lines below.
  EXPECT_EQ(writer->getDataWidthPerChannel(kSampleClassDigital, iScaler::kScaledDigitalLines, ok), 0u);
  qzvyxTesting::forceRawDataWidth(task, 3);
  EXPECT_EQ(writer->getRawDataWidth(ok), 3u);
  EXPECT_TRUE(ok.isOK());
  tTask* lines = digitalOutputTask(u"Dev1/port0/line0:2, Dev1/port1", false);
  // Three lines of port0 and eight of port1 at one byte per line make 11. Raw data pack lines as
  // bits, so there 2 bytes are enough.
  EXPECT_EQ(writerOf(lines)->getDataWidthPerChannel(kSampleClassDigital, iScaler::kScaledDigitalLines, ok), 11u);
  EXPECT_EQ(writerOf(lines)->getRawDataWidth(ok), 2u);
}

TEST_F(Writer, RawDataAreEveryChannelsCodeScanAfterScan) {
  tTask* task = outputTask(u"Dev1/ao0:1", 0, 0);
  setAutoStart(task, true);
  // Scans are pairs of ao0 and ao1: ao0 gets 100, 3000 and 32767, ao1 gets -200, -4000 and -32768.
  // The last is about -10.0003 V, which as a double would be refused as out of range but is taken
  // as a raw code.
  const int16_t scans[] = {100, -200, 3000, -4000, 32767, -32768};
  uint64_t written = 0;
  tStatus2 status;
  writerOf(task)->writeRaw(3, scans, written, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  EXPECT_EQ(written, 3u);
  std::vector<tOutputSample> first = outputHistory(task, 0), second = outputHistory(task, 1);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(first[1].code, 3000);
  EXPECT_EQ(second[2].code, -32768);
  // The value is worked back from the code: -200 / 3276.7 is about -0.061 V.
  EXPECT_NEAR(second[0].value, -200 / 3276.7, 1e-12);
  writerOf(task)->writeRaw(1, nullptr, written, status);
  EXPECT_EQ(status.getCode(), kErrorNullOutput);
}

}  // namespace
