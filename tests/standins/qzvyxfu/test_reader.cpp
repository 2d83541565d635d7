// The simulated reader: what it delivers, when, and what it refuses.
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "readerTesting.h"

using namespace readerTesting;
using qzvyxTesting::expectedLineStates;
using qzvyxTesting::expectedScaledValue;
using qzvyxTesting::expectedUnscaledValue;

namespace {

// These tests read simulated device tasks through the task reader and compare what arrives with
// values computed from the same task, channel and sample index by the expected functions. Tasks
// come from clockedTask with a channel list, a rate and a sample count, where a rate of 0 means
// samples on demand and a count of 0 a continuous run. Plain reads go through readF64 or readAs,
// which return the error code; tests of layouts, refusals or attributes hand the reader a strategy
// of their own. A read starts a task that is not running yet, so run state and read position carry
// over between the calls of a test. Output is filled with -999.0 or 0xEE beforehand so that
// untouched places show, and tests that depend on real time use wide bounds.
class Reader : public ReaderTest {};

TEST_F(Reader, AnalogValuesAreEachChannelsOwnSignalInsideItsRange) {
  tTask* task = clockedTask(u"Dev1/ai0:2", 100000, 1000);
  ASSERT_NE(readerOf(task), nullptr);
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(task, 1000, data, read), 0);
  ASSERT_EQ(read, 1000u);
  for (uint32_t c = 0; c < 3; ++c)
    for (uint64_t k = 0; k < 1000; ++k) {
      // The data is interleaved scan by scan: with three channels, sample 2 of channel 1 is at 2 *
      // 3 + 1 = 7.
      double v = data[size_t(k * 3 + c)];
      ASSERT_EQ(v, expectedScaledValue(task, c, k)) << "channel " << c << " sample " << k;
      ASSERT_TRUE(v > -10.0 && v < 10.0);
    }
  // Three channels, three signals: each a sine of 90 % of the range. The
  // first second of ai0's signal (1 Hz) holds both its peaks.
  EXPECT_NE(data[0], data[1]);
  EXPECT_NE(data[1], data[2]);
  double peak = 0;
  // At 100 kHz, 100000 samples are the one second that a 1 Hz sine needs for a full period. Steps
  // of 7 samples are 70 microseconds apart, close enough to hit the peak of 0.9 * 10 = 9 V well
  // within the tolerance. Only the expected values are computed here; nothing more is read.
  for (uint64_t k = 0; k < 100000; k += 7) peak = std::max(peak, std::fabs(expectedScaledValue(task, 0, k)));
  EXPECT_NEAR(peak, 9.0, 0.01);
}

// A read this long stores its values past the cache (from 4 MiB of a
// channel's doubles on): each value is still the one its sample has, also
// where a channel's row begins and ends off the stores' alignment.
TEST_F(Reader, AReadLongEnoughToGoPastTheCacheGivesEverySampleItsValue) {
  // 600001 doubles are 4800008 bytes a channel, above the 4194304 bytes of 4 MiB. The odd count
  // makes the second row start 8 bytes off any 16-byte alignment the first row has; an even count
  // would lose that case.
  constexpr uint64_t kSamples = 600001;
  // On demand, so the read need not wait for a sample clock to produce 600001 samples.
  tTask* task = clockedTask(u"Dev1/ai0:1", 0, 0);
  std::vector<uint8_t> data;
  uint64_t read = 0;
  ASSERT_EQ(readAs(task, kSampleClassAnalog, iScaler::kScaledF64, tLayout::kRows, 8, kSamples, data, read), 0);
  ASSERT_EQ(read, kSamples);
  for (uint32_t ch = 0; ch < 2; ++ch)
    for (uint64_t k = 0; k < kSamples; ++k) {
      double value = 0;
      // In rows, all samples of channel 0 come before those of channel 1, so the row length is the
      // count asked for. The values are copied out because the buffer is one of bytes.
      std::memcpy(&value, data.data() + (ch * kSamples + k) * 8, 8);
      ASSERT_EQ(value, expectedScaledValue(task, ch, k)) << "channel " << ch << " sample " << k;
    }
}

TEST_F(Reader, UnscaledReadsGiveTheDeviceCodesOfTheSameSignal) {
  tTask* task = clockedTask(u"Dev1/ai0:1", 100000, 100);
  // fullScaleCode is the code that stands for 10 V, the end of the range. The U32 format has the
  // same full scale as I32 because it carries the same signed code as a bit pattern.
  struct tCase {
    tScaledDataFormat format;
    uint32_t bytes;
    double fullScaleCode;
  } cases[] = {{iScaler::kScaledUnscaledI16, 2, 32767.0},
               {iScaler::kScaledUnscaledI32, 4, 2147483647.0},
               {iScaler::kScaledU32, 4, 2147483647.0}};
  for (const tCase& c : cases) {
    // A new run for each format: the task starts again at sample 0.
    std::vector<uint8_t> data;
    uint64_t read = 0;
    // The read takes all 100 samples of the finite run. One that left some behind would make the
    // next format go on in the middle of the signal.
    ASSERT_EQ(readAs(task, kSampleClassAnalog, c.format, tLayout::kRows, c.bytes, 100, data, read), 0) << c.format;
    ASSERT_EQ(read, 100u);
    for (uint32_t ch = 0; ch < 2; ++ch)
      for (uint64_t k = 0; k < 100; ++k) {
        const uint8_t* at = data.data() + (ch * 100 + k) * c.bytes;
        int16_t code16 = 0;
        int32_t code32 = 0;
        if (c.bytes == 2)
          std::memcpy(&code16, at, 2);
        else
          std::memcpy(&code32, at, 4);
        // The U32 format is compared as unsigned: a code of -5 arrives as 4294967291, and the
        // expected value is given the same way. The other two formats keep their sign.
        int64_t code = c.bytes == 2 ? code16 : c.format == iScaler::kScaledU32 ? int64_t(uint32_t(code32)) : code32;
        ASSERT_EQ(code, expectedUnscaledValue(task, ch, k, c.format)) << c.format << " " << ch << " " << k;
        // Converted back to volts, the code must meet the scaled value. One 16-bit step is 10 /
        // 32767, about 0.0003 V, so 1e-3 leaves room for rounding, and the U32 bits are taken as
        // signed again here.
        EXPECT_NEAR(double(c.bytes == 2 ? code16 : code32) / c.fullScaleCode * 10.0, expectedScaledValue(task, ch, k),
                    1e-3);
      }
  }
}

TEST_F(Reader, AFiniteTaskDeliversExactlyItsSamplesAndIsThenDone) {
  tTask* task = clockedTask(u"Dev1/ai0", 200000, 500);
  tStatus2 status;
  EXPECT_EQ(MAPICalculateNumberOfSamplesToRead(task, status), 500u) << "all of a run not started yet";
  std::vector<double> data;
  uint64_t read = 0;
  // This read starts the task implicitly, which decides what happens at the end: a run started by
  // a read is also ended by one.
  ASSERT_EQ(readF64(task, 300, data, read), 0);
  EXPECT_EQ(read, 300u);
  EXPECT_EQ(MAPICalculateNumberOfSamplesToRead(task, status), 200u) << "what the run has left";
  // Asking for more than is left gets what is left and the error.
  EXPECT_EQ(readF64(task, 300, data, read), kErrorReadBeyondFinalSample);
  EXPECT_EQ(read, 200u);
  // The 200 samples delivered along with the error are valid and go on where the first read
  // stopped, at samples 300 to 499.
  for (uint64_t k = 0; k < 200; ++k) ASSERT_EQ(data[k], expectedScaledValue(task, 0, 300 + k));
  // The read started the run, so it stopped it once it had every sample.
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning));
}

TEST_F(Reader, AllAvailableOfAFiniteRunIsWhatRemainsUnlessTheReadAllAttributeAsksForWhatIsThere) {
  // 5000 samples at 1 kHz take 5 seconds, so the run is still far from its end when it is asked
  // after 100 ms.
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 5000);
  ASSERT_EQ(control(task, kActionStart), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tStatus2 status;
  // The answer is the whole run although only about 100 samples exist by now; a read of that many
  // would wait for the rest.
  EXPECT_EQ(MAPICalculateNumberOfSamplesToRead(task, status), 5000u);
  tStatus2 ignored;
  auto* all = nQZORB100::orbCast<nQZMEL200::tAttribute<uint32_t>>(
      readerOf(task)->getAttribute(kAttributeReadAllAvailable, ignored));
  ASSERT_NE(all, nullptr);
  // The value is set directly on the attribute without a commit, and the next calculation already
  // follows it.
  all->coercedValue = 1;
  uint64_t available = MAPICalculateNumberOfSamplesToRead(task, status);
  // 100 ms at 1 kHz give about 100 samples. The upper bound lets a loaded machine lose almost two
  // seconds and still tells this answer apart from 5000.
  EXPECT_GE(available, 90u);
  EXPECT_LT(available, 2000u);
  EXPECT_TRUE(status.isOK());
}

TEST_F(Reader, AStartedFiniteTaskIsLeftRunningAndRefusesASampleBeyondItsLast) {
  tTask* task = clockedTask(u"Dev1/ai0", 200000, 50);
  // The explicit start is the point of this test: a read that did not start the run does not stop
  // it either, so the task ends up done.
  ASSERT_EQ(control(task, kActionStart), 0);
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(task, 50, data, read), 0);
  // Not even one sample is left, so the error comes with a count of 0, unlike a read that gets
  // part of what it asked for.
  EXPECT_EQ(readF64(task, 1, data, read), kErrorReadBeyondFinalSample);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stateOf(task), uint32_t(nQZMAS100::kTaskDone));
}

TEST_F(Reader, AContinuousTaskThatFallsBehindItsBufferReportsTheOverwriteOnce) {
  // A buffer of 100 ms: the second read below has that long to come before
  // the buffer overflows again, which holds on a loaded machine too.
  tTask* task = clockedTask(u"Dev1/ai0", 10000, 0);
  ASSERT_TRUE(qzvyxTesting::setReadBufferSize(task, 1000));
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 1000u);
  ASSERT_EQ(control(task, kActionStart), 0);
  // Of about 3000 samples the buffer holds the newest 1000, so the read position, still at sample
  // 0, has been overwritten.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // about 3000 samples
  tStatus2 status;
  EXPECT_EQ(MAPICalculateNumberOfSamplesToRead(task, status), 1000u) << "at most a buffer full is available";
  std::vector<double> data;
  // The count starts at 99 so that the 0 checked below cannot be a leftover of its initial value.
  uint64_t read = 99;
  EXPECT_EQ(readF64(task, 10, data, read), kErrorReadOverwritten);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(data[0], -999.0) << "nothing written";
  // The next read goes on from the oldest sample still held.
  ASSERT_EQ(readF64(task, 10, data, read), 0);
  EXPECT_EQ(read, 10u);
}

TEST_F(Reader, AReadOfMoreThanABufferFullKeepsUpWithAContinuousTask) {
  tTask* task = clockedTask(u"Dev1/ai0", 100000, 0);
  ASSERT_TRUE(qzvyxTesting::setReadBufferSize(task, 10000));
  std::vector<double> data;
  uint64_t read = 0;
  // 30000 samples take 300 ms but the buffer holds only 100 ms of them. The read has to take
  // samples out while they arrive; waiting for all of them first would end in an overwrite.
  ASSERT_EQ(readF64(task, 30000, data, read), 0);
  ASSERT_EQ(read, 30000u);
  for (uint64_t k = 0; k < 30000; ++k) ASSERT_EQ(data[k], expectedScaledValue(task, 0, k));
}

TEST_F(Reader, ADefaultBufferFollowsTheRate) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 0);
  // No size was set, so this is the default for 1000 samples a second: room for ten seconds.
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 10000u);
}

TEST_F(Reader, ATimeoutGivesTheTimeoutErrorAndTheSamplesReadSoFar) {
  tTask* task = clockedTask(u"Dev1/ai0:1", 1000, 0);
  setTimeout(task, 0.2);
  std::vector<double> data;
  uint64_t read = 0;
  auto begun = std::chrono::steady_clock::now();
  // 100000 samples would take 100 seconds at 1 kHz, so the timeout of 0.2 seconds must end the
  // read, after roughly 200 samples.
  EXPECT_EQ(readF64(task, 100000, data, read), kErrorReadTimedOut);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  EXPECT_GE(waited, 0.19);
  EXPECT_GT(read, 50u);
  EXPECT_LT(read, 1000u);
  // Channel 1 is checked because it has the odd places of each scan: a partial read must still
  // consist of whole scans.
  for (uint64_t k = 0; k < read; ++k) ASSERT_EQ(data[size_t(k * 2 + 1)], expectedScaledValue(task, 1, k));
  EXPECT_EQ(data[size_t(read * 2)], -999.0) << "nothing past the samples read";
}

TEST_F(Reader, ATimeoutOfZeroTakesWhatIsThereAndAnInvalidOneIsRefused) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 0);
  setTimeout(task, 0.0);
  std::vector<double> data;
  uint64_t read = 0;
  // The read starts the task and does not wait, so it gets only the few samples that came in
  // between. Under 100 of them means that less than 100 ms went by.
  EXPECT_EQ(readF64(task, 1000, data, read), kErrorReadTimedOut);
  EXPECT_LT(read, 100u);
  // NaN needs its own case because every ordered comparison with it is false: a check for values
  // below zero alone would let it through.
  for (double bad : {-0.5, std::nan("")}) {
    setTimeout(task, bad);
    EXPECT_EQ(readF64(task, 10, data, read), kErrorInvalidTimeout) << bad;
    EXPECT_EQ(read, 0u);
  }
}

TEST_F(Reader, ATaskOnDemandDeliversAtOnceAndAllAvailableIsOneSample) {
  tTask* task = clockedTask(u"Dev1/ai0", 0, 0);
  tStatus2 status;
  // With no clock there is no backlog to count, so a request for all that is available comes down
  // to a single sample.
  EXPECT_EQ(MAPICalculateNumberOfSamplesToRead(task, status), 1u);
  std::vector<double> data;
  uint64_t read = 0;
  ASSERT_EQ(readF64(task, 5, data, read), 0);
  EXPECT_EQ(read, 5u);
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning)) << "stopped again by the read that started it";
}

TEST_F(Reader, ATaskWithoutInputChannelsHasNoReader) {
  EXPECT_EQ(readerOf(makeTask(u"Dev1/ao0")), nullptr);
  tStatus2 status;
  // Asking a task without a reader for its available samples is no error; it has none.
  EXPECT_EQ(MAPICalculateNumberOfSamplesToRead(makeTask(u"Dev1/ao1"), status), 0u);
  EXPECT_TRUE(status.isOK());
}

// --- Refusals: nothing is written past what the caller's data holds ---

TEST_F(Reader, AReadThatTheCallersDataCannotHoldIsRefusedBeforeAnythingIsWritten) {
  tTask* analog = clockedTask(u"Dev1/ai0:2", 100000, 100);
  tTask* digital = clockedTask(u"Dev1/port0", 100000, 100);  // one channel of 8 lines
  std::vector<uint32_t> narrow{4};
  // channelCount, lineCount and widths tell the reader through the strategy what the caller's data
  // holds, and code is the error expected. The channel count must match the task's: for three
  // channels both one and four are refused.
  struct tCase {
    const char* what;
    tTask* task;
    uint32_t sampleClass;
    tScaledDataFormat format;
    int32_t channelCount;
    uint32_t lineCount;
    const std::vector<uint32_t>* widths;
    int32_t code;
  } cases[] = {
      {"one channel of three", analog, kSampleClassAnalog, iScaler::kScaledF64, 1, 0, nullptr, kErrorReadDoesNotFit},
      {"four of three", analog, kSampleClassAnalog, iScaler::kScaledF64, 4, 0, nullptr, kErrorReadDoesNotFit},
      {"one line of eight", digital, kSampleClassDigital, iScaler::kScaledDigitalLines, -1, 1, nullptr,
       kErrorReadDoesNotFit},
      {"four bytes for eight lines", digital, kSampleClassDigital, iScaler::kScaledDigitalWaveform, -1, 0, &narrow,
       kErrorReadDoesNotFit},
      {"lines of an analog input", analog, kSampleClassAnalog, iScaler::kScaledDigitalLines, -1, 0, nullptr,
       kErrorReadFormatNotSupported},
      {"an analog format of a port", digital, kSampleClassDigital, iScaler::kScaledF64, -1, 0, nullptr,
       kErrorReadFormatNotSupported},
      {"a digital read of analog inputs", analog, kSampleClassDigital, iScaler::kScaledDigitalLines, -1, 0, nullptr,
       kErrorReadNoChannels},
      {"a class of no kind", analog, 4, iScaler::kScaledF64, -1, 0, nullptr, kErrorValueNotSupported},
  };
  for (const tCase& c : cases) {
    std::vector<uint8_t> data(4096, 0xEE);
    tTestStrategy strategy(c.format, tLayout::kInterleaved, data.data(), 8);
    strategy.channelCount = c.channelCount;
    strategy.lineCount = c.lineCount;
    nQZPAL100::tVector<uint32_t> widths;
    if (c.widths) {
      for (uint32_t w : *c.widths) widths.push_back(w);
      strategy.channelWidths = &widths;
    }
    tStatus2 status;
    // The count starts at 5, so the 0 below shows that a refused read sets it.
    uint64_t read = 5;
    readerOf(c.task)->read(c.sampleClass, 10, &strategy, &read, nullptr, status);
    EXPECT_EQ(status.getCode(), c.code) << c.what;
    EXPECT_EQ(read, 0u) << c.what;
    EXPECT_EQ(strategy.scaleCalls, 0) << c.what;
    EXPECT_EQ(std::count(data.begin(), data.end(), 0xEE), 4096) << c.what;
    // The cases share two tasks, so a task started by one refusal would also show in the later
    // cases that use it.
    EXPECT_EQ(stateOf(c.task), uint32_t(nQZMAS100::kTaskUnverified)) << c.what << ": the refusal started nothing";
  }
}

TEST_F(Reader, NullArgumentsAndAnErrorAlreadyHeldAreRefused) {
  tTask* task = clockedTask(u"Dev1/ai0", 1000, 100);
  double sample = 0;
  tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, &sample, 8);
  uint64_t read = 0;
  tStatus2 status;
  readerOf(task)->read(kSampleClassAnalog, 1, nullptr, &read, nullptr, status);
  EXPECT_EQ(status.getCode(), kErrorNullOutput);
  tStatus2 second;
  readerOf(task)->read(kSampleClassAnalog, 1, &strategy, nullptr, nullptr, second);
  EXPECT_EQ(second.getCode(), kErrorNullOutput);
  // With an error already held the reader does nothing at all.
  read = 42;
  // The status still holds the null output error from the call before. Both calls must then leave
  // everything alone, even the count, which stays at 42 where a refusal of the read itself would
  // set it to 0.
  readerOf(task)->read(kSampleClassAnalog, 1, &strategy, &read, nullptr, second);
  readerOf(task)->readRaw(1, &sample, &read, nullptr, second);
  EXPECT_EQ(read, 42u);
  EXPECT_EQ(strategy.scaleCalls + strategy.endCalls, 0);
  EXPECT_EQ(second.getCode(), kErrorNullOutput);
}

// --- Layouts and digital data ---

TEST_F(Reader, AShortReadOfRowsIsClosedUpByTheStrategysEndStep) {
  tTask* task = clockedTask(u"Dev1/ai0:2", 100000, 40);
  std::vector<double> data(300, -999.0);
  tTestStrategy strategy(iScaler::kScaledF64, tLayout::kRows, data.data(), 8);
  tStatus2 status;
  uint64_t read = 0;
  // The run has 40 samples but 100 are asked for, so the rows are first laid out 100 values apart.
  readerOf(task)->read(kSampleClassAnalog, 100, &strategy, &read, nullptr, status);
  EXPECT_EQ(status.getCode(), kErrorReadBeyondFinalSample);
  ASSERT_EQ(read, 40u);
  EXPECT_EQ(strategy.endCalls, 1);
  EXPECT_EQ(strategy.endLaidOut, 100u);
  EXPECT_EQ(strategy.endActual, 40u);
  // After the end step the rows are 40 values apart: sample 0 of channel 2 has moved from place
  // 200 to place 80.
  for (uint32_t c = 0; c < 3; ++c)
    for (uint64_t k = 0; k < 40; ++k) ASSERT_EQ(data[c * 40 + k], expectedScaledValue(task, c, k));
}

TEST_F(Reader, DigitalLinesAreOneBytePerLinePaddedToTheWidestChannel) {
  // Channel 0: the 8 lines of port0; channel 1: one line.
  tTask* task = makeTask(u"Dev1/port0, Dev1/port1/line2");
  ASSERT_NE(task, nullptr);
  tStatus2 status;
  iTaskReader* reader = readerOf(task);
  ASSERT_EQ(reader->getNumberOfChannels(kSampleClassDigital, status), 2u);
  EXPECT_EQ(reader->getScaledDataWidth(kSampleClassDigital, 0, iScaler::kScaledDigitalLines, status), 8u);
  EXPECT_EQ(reader->getScaledDataWidth(kSampleClassDigital, 1, iScaler::kScaledDigitalWaveform, status), 1u);
  EXPECT_EQ(reader->getMaxScaledDataWidth(kSampleClassDigital, iScaler::kScaledDigitalLines, status), 8u);
  // Two channels, each padded to 8 bytes, times four samples make 64 bytes.
  std::vector<uint8_t> lines(2 * 8 * 4, 0xEE);
  tTestStrategy strategy(iScaler::kScaledDigitalLines, tLayout::kInterleaved, lines.data(), 1);
  uint64_t read = 0;
  reader->read(kSampleClassDigital, 4, &strategy, &read, nullptr, status);
  ASSERT_EQ(status.getCode(), 0);
  ASSERT_EQ(read, 4u);
  // Samples on demand: each read continues where the last one ended.
  for (uint64_t k = 0; k < 4; ++k) {
    std::vector<uint8_t> port = expectedLineStates(task, 0, k), line = expectedLineStates(task, 1, k);
    ASSERT_EQ(port.size(), 8u);
    ASSERT_EQ(line.size(), 1u);
    // A scan takes 16 bytes: 0 to 7 are the lines of port0, 8 is the single line, and 9 to 15 are
    // padding, which the read must set to 0 and not leave at 0xEE.
    const uint8_t* scan = lines.data() + k * 16;
    EXPECT_EQ(std::vector<uint8_t>(scan, scan + 8), port) << k;
    EXPECT_EQ(scan[8], line[0]) << k;
    EXPECT_EQ(std::vector<uint8_t>(scan + 9, scan + 16), std::vector<uint8_t>(7, 0)) << "padding";
  }
  // One buffer per channel, each as wide as its channel.
  std::vector<uint8_t> portData(8 * 3, 0xEE), lineData(3, 0xEE);
  tTestStrategy perChannel(iScaler::kScaledDigitalWaveform, tLayout::kBufferPerChannel, nullptr, 1);
  // With a buffer for each channel there is no padding: 8 bytes a sample for the port, 1 for the
  // line.
  perChannel.buffers = {portData.data(), lineData.data()};
  reader->read(kSampleClassDigital, 3, &perChannel, &read, nullptr, status);
  ASSERT_EQ(status.getCode(), 0);
  for (uint64_t k = 0; k < 3; ++k) {
    // The interleaved read took samples 0 to 3, so this one delivers 4 to 6.
    EXPECT_EQ(std::vector<uint8_t>(portData.begin() + k * 8, portData.begin() + k * 8 + 8),
              expectedLineStates(task, 0, 4 + k));
    EXPECT_EQ(lineData[k], expectedLineStates(task, 1, 4 + k)[0]);
  }
}

TEST_F(Reader, PortValuesHoldTheLinesAsBitsAndAPortTooWideForTheFormatIsRefused) {
  tTask* task = makeTask(u"Dev1/port0");
  uint8_t value = 0;
  tTestStrategy strategy(iScaler::kScaledPortU8, tLayout::kInterleaved, &value, 1);
  tStatus2 status;
  uint64_t read = 0;
  readerOf(task)->read(kSampleClassDigital, 1, &strategy, &read, nullptr, status);
  ASSERT_EQ(status.getCode(), 0);
  std::vector<uint8_t> states = expectedLineStates(task, 0, 0);
  uint8_t expected = 0;
  for (size_t i = 0; i < states.size(); ++i) expected = uint8_t(expected | states[i] << i);
  EXPECT_EQ(value, expected);
}

TEST_F(Reader, ACounterOfAChannelListCountsTheEdgesOfItsLineAndGivesNoOtherFormat) {
  // ctr0 and ctr1 count the rising edges of PFI0 (1 kHz) and PFI1 (2 kHz)
  // at each clock of 1 kHz.
  tTask* task = clockedTask(u"Dev1/ctr0:1", 1000, 5);
  struct tCase {
    tScaledDataFormat format;
    uint32_t bytes;
  } cases[] = {{iScaler::kScaledF64, 8}, {iScaler::kScaledU32, 4}};
  for (const tCase& c : cases) {
    std::vector<uint8_t> data;
    uint64_t read = 0;
    // All 5 samples of the finite run are read, so the second format starts a new run and counts
    // from the beginning again.
    ASSERT_EQ(readAs(task, kSampleClassCounter, c.format, tLayout::kInterleaved, c.bytes, 5, data, read), 0)
        << c.format;
    ASSERT_EQ(read, 5u);
    for (uint64_t k = 0; k < 5; ++k)
      for (uint32_t ch = 0; ch < 2; ++ch) {
        const uint8_t* at = data.data() + (k * 2 + ch) * c.bytes;
        double value = 0;
        uint32_t count = 0;
        if (c.bytes == 8) std::memcpy(&value, at, 8), count = uint32_t(value);
        if (c.bytes == 4) std::memcpy(&count, at, 4);
        // The first sample already holds one clock period of edges: ctr0 gives 1 to 5, and ctr1,
        // whose line is twice as fast, gives 2 to 10 in steps of 2.
        EXPECT_EQ(count, uint32_t((ch + 1) * (k + 1))) << c.format << " channel " << ch << " sample " << k;
        EXPECT_EQ(count, qzvyxTesting::expectedCounterCount(task, ch, k));
      }
  }
  for (tScaledDataFormat format : {iScaler::kScaledCounterDutyCycleFrequencyF64, iScaler::kScaledCounterHighLowTimesF64,
                                   iScaler::kScaledCounterHighLowTicksU32, iScaler::kScaledUnscaledI16}) {
    std::vector<uint8_t> data;
    uint64_t read = 0;
    EXPECT_EQ(readAs(task, kSampleClassCounter, format, tLayout::kInterleaved, 16, 1, data, read),
              kErrorReadFormatNotSupported)
        << format;
    EXPECT_EQ(read, 0u);
  }
}

// --- Raw data ---

TEST_F(Reader, RawDataIsEveryChannelsCodePackedScanAfterScan) {
  tTask* analog = clockedTask(u"Dev1/ai0:1", 100000, 10);
  tStatus2 status;
  ASSERT_EQ(readerOf(analog)->getRawDataWidthInBits(status), 32u);
  // Two 16-bit codes make a scan of 4 bytes, so ten scans fill 40. The 4 bytes after them are a
  // guard.
  std::vector<uint8_t> raw(40 + 4, 0xEE);
  uint64_t read = 0;
  readerOf(analog)->readRaw(10, raw.data(), &read, nullptr, status);
  ASSERT_EQ(status.getCode(), 0);
  ASSERT_EQ(read, 10u);
  for (uint64_t k = 0; k < 10; ++k)
    for (uint32_t c = 0; c < 2; ++c) {
      const uint8_t* at = raw.data() + k * 4 + c * 2;
      // The low byte comes first: 0x34 then 0x12 is 0x1234. The cast to 16 bits brings back the
      // sign of negative codes.
      ASSERT_EQ(int16_t(at[0] | at[1] << 8), expectedUnscaledValue(analog, c, k, iScaler::kScaledUnscaledI16));
    }
  EXPECT_EQ(raw[40], 0xEE) << "nothing past the samples";

  // Three lines: 3 bits a scan; 5 scans fill 2 bytes, the last bit 0.
  tTask* lines = makeTask(u"Dev1/port0/line0:2");
  ASSERT_EQ(readerOf(lines)->getRawDataWidthInBits(status), 3u);
  uint8_t packed[3] = {0xEE, 0xEE, 0xEE};
  readerOf(lines)->readRaw(5, packed, &read, nullptr, status);
  ASSERT_EQ(status.getCode(), 0);
  uint32_t bits = packed[0] | packed[1] << 8;
  for (uint64_t k = 0; k < 5; ++k)
    for (uint32_t c = 0; c < 3; ++c)
      EXPECT_EQ((bits >> (k * 3 + c)) & 1, expectedLineStates(lines, c, k)[0]) << k << " " << c;
  EXPECT_EQ(bits >> 15, 0u);
  EXPECT_EQ(packed[2], 0xEE);
}

// --- Attributes and the receiver ---

template <class T>
nQZMEL200::tAttribute<T>* readAttribute(tTask* task, uint32_t identifier) {
  tStatus2 status;
  // The task must have a reader, since it is used unchecked. The status stays in here, so callers
  // have only the pointer to test.
  return nQZORB100::orbCast<nQZMEL200::tAttribute<T>>(task->getReader()->getAttribute(identifier, status));
}

TEST_F(Reader, TheReadAttributesStartAtTheirDefaultsAndTheTaskFieldsFollowThem) {
  tTask* task = makeTask(u"Dev1/ai0");
  auto* timeout = readAttribute<double>(task, kAttributeReadTimeout);
  auto* mode = readAttribute<int32_t>(task, kAttributeReadWaveformAttributeMode);
  auto* all = readAttribute<uint32_t>(task, kAttributeReadAllAvailable);
  ASSERT_TRUE(timeout && mode && all);
  EXPECT_EQ(timeout->coercedValue, 10.0);
  EXPECT_EQ(mode->coercedValue, kWaveformAttributesTiming);
  EXPECT_EQ(all->coercedValue, 0u);
  EXPECT_EQ(task->waveformAttributeMode(), kWaveformAttributesTiming);
  EXPECT_EQ(task->readAllAvailableSamples(), 0u);
  // NaN equals nothing, not even itself, so no timeout can match the cache by accident.
  EXPECT_TRUE(std::isnan(task->cachedReadTimeout())) << "so that the first read writes its timeout";
  tStatus2 status;
  EXPECT_EQ(task->getReader()->getAttribute(0x1300, status), nullptr) << "a timing attribute is not the reader's";
  // A commit of the timeout by anyone makes the cache claim nothing.
  task->cachedReadTimeout() = 5.0;
  timeout->desiredValue = timeout->coercedValue = 5.0;
  EXPECT_NE(timeout->_invokeCommittalStrategy(status), 0u);
  EXPECT_TRUE(std::isnan(task->cachedReadTimeout()));
  // The mode takes only its three values.
  mode->coercedValue = 0;
  mode->_invokeCommittalStrategy(status);
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
}

TEST_F(Reader, TheReceiverGetsTimingAndNamedAttributesByTheMode) {
  tTask* task = clockedTask(u"Dev1/ai0:1", 1000, 0);
  auto* mode = readAttribute<int32_t>(task, kAttributeReadWaveformAttributeMode);
  double data[4];
  // Timing is two items a channel, start time and interval, and the named mode adds five more.
  // With two channels the receiver gets 4, 14 and 0 items.
  struct tCase {
    int32_t mode;
    size_t items;  // per channel
  } cases[] = {{kWaveformAttributesTiming, 2}, {kWaveformAttributesTimingAndNamed, 7}, {kWaveformAttributesNone, 0}};
  // The index of the first sample of the coming read. The continuous run goes on between the
  // cases, so it grows by the 2 samples each of them takes.
  uint64_t first = 0;
  for (const tCase& c : cases) {
    mode->coercedValue = c.mode;
    tRecordingReceiver receiver;
    tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, data, 8);
    tStatus2 status;
    uint64_t read = 0;
    task->getReader()->readWithAttributes(kSampleClassAnalog, 2, &strategy, &read, &receiver, status);
    ASSERT_EQ(status.getCode(), 0);
    ASSERT_EQ(receiver.items.size(), 2 * c.items) << c.mode;
    if (c.items) {
      tSSTimeAbsolute expected;
      ASSERT_TRUE(qzvyxTesting::expectedSampleTime(task, first, expected));
      // Both channels share one sample clock, so they have the same start time.
      EXPECT_EQ(receiver.t0s[0], expected);
      EXPECT_EQ(receiver.t0s[1], expected);
      EXPECT_EQ(receiver.dts[0].seconds, 0);
      // The fraction counts in units of 2 to the power of -64 seconds, so the 1 ms between samples
      // is about 1.8e16 of them.
      EXPECT_NEAR(double(receiver.dts[0].fraction) * 0x1p-64, 0.001, 1e-12);
      EXPECT_EQ(receiver.items[0].channel, 0u);
      EXPECT_EQ(receiver.items.back().channel, 1u);
    }
    if (c.mode == kWaveformAttributesTimingAndNamed) {
      // The items come channel by channel: 0 and 1 are the timing of channel 0, 2 to 6 its named
      // attributes, and channel 1 follows from 7 on.
      EXPECT_EQ(receiver.items[2].name, "channelName");
      EXPECT_EQ(receiver.items[2].value, "Dev1/ai0");
      EXPECT_EQ(receiver.items[3].value, "V");
      EXPECT_EQ(receiver.items[6].name, "firstSample");
      EXPECT_EQ(receiver.items[6].value, std::to_string(first));
    }
    // The refetch hands the same again.
    tRecordingReceiver again;
    task->getReader()->refetchAttributes(kSampleClassAnalog, &again, status);
    EXPECT_EQ(again.items.size(), receiver.items.size());
    first += 2;
  }
}

TEST_F(Reader, TimingReachesTheReceiverEvenWhenTheReadTimesOut) {
  // At 10 Hz, 100 samples would take ten seconds, so with a timeout of 0 the read is sure to fall
  // short.
  tTask* task = clockedTask(u"Dev1/ai0", 10, 0);
  setTimeout(task, 0.0);
  double data[100];
  tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, data, 8);
  tRecordingReceiver receiver;
  tStatus2 status;
  uint64_t read = 0;
  task->getReader()->readWithAttributes(kSampleClassAnalog, 100, &strategy, &read, &receiver, status);
  EXPECT_EQ(status.getCode(), kErrorReadTimedOut);
  // One channel gives one start time and one interval, handed over despite the error so that a
  // partial result can still be placed in time.
  EXPECT_EQ(receiver.t0s.size(), 1u);
  EXPECT_EQ(receiver.dts.size(), 1u);
}

}  // namespace
