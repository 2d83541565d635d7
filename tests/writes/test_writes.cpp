// The scaled write exports as a host program calls them: the layout each
// shape of host data takes, the frame's preparation and its failures, and
// what reaches the simulated outputs.
#include <oxkrt_testing.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <qzvyx/channelApi.h>
#include <qzvyx/iTaskWriter.h>

#include "readAllocations.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/writes/oxkwrite.h"
#include "writeTestSupport.h"

namespace {

using namespace writeTest;
using nQZMDBG100::tStatus2;
using qzvyxTesting::tOutputSample;
using qzvyxTesting::tWriteRecord;

class Writes : public WriteTest {};

// Each shape of 2-D host data: the layout and counts the writer saw, the
// abort procedure only around writes of 2 or more samples per channel, and
// the device's buffer holding the host's values. The port form runs on
// clocked line channels (one line each, the port value's low bit), the
// analog form on the two analog outputs a device has.
struct tShapeCase {
  int32_t rows, columns;
  bool byChannel;
  int32_t channelCount;  // as the writer saw it; -1 when left unset
  uint64_t samples;
  bool abort;
};
constexpr tShapeCase kShapeCases[] = {
    {1, 1000, false, 1, 1000, true}, {8, 1, false, 8, 1, false}, {8, 1000, true, 8, 1000, true},
    {3, 5, true, 3, 5, true},        {2, 4, true, 2, 4, true},   {0, 7, true, -1, 0, true},
    {3, 0, true, -1, 0, false},
};

TEST_F(Writes, Each2DShapeReachesTheWriterInPlaceWithItsLayoutAndCounts) {
  int n = 0;
  for (const bool analog : {false, true}) {
    for (const tShapeCase& c : kShapeCases) {
      const int32_t channels = c.rows > 0 ? c.rows : 2;
      if (analog && channels > 2) continue;
      SCOPED_TRACE((analog ? "f64 " : "u8 ") + std::to_string(c.rows) + "x" + std::to_string(c.columns));
      tTask* task = nullptr;
      if (analog) {
        task = clockedOutputs("shape" + std::to_string(n++), channels == 1 ? "Dev1/ao0" : "Dev1/ao0:1");
      } else {
        task = digitalOutputs("shape" + std::to_string(n++), u"Dev1/port0/line0:" + std::u16string(1, char16_t(u'0' + channels - 1)), false);
        EXPECT_EQ(sampleClock(task, kFinite, 1000), 0) << oxkrtTest::text(errorText);
      }
      const size_t count = size_t(c.rows) * size_t(c.columns);
      std::vector<double> values(count);
      std::vector<uint8_t> bytes(count);
      for (size_t i = 0; i < count; ++i) {
        bytes[i] = uint8_t((i * 7 / 3) & 1);
        values[i] = analog ? double(i % 997) * 0.005 - 2.0 : double(bytes[i]);
      }
      const size_t since = oxkrtTesting::cleanupCalls().size();
      const int32_t code = analog
          ? VyrWriteNChanNSamp2DF64(task, 10.0, 0, hostArray<double>(c.rows, c.columns, values), &written, errorOut)
          : VyrWriteNChanNSamp2DU8Port(task, 10.0, 0, hostArray<uint8_t>(c.rows, c.columns, bytes), &written,
                                       errorOut);
      ASSERT_EQ(code, 0) << oxkrtTest::text(errorOut);
      const tWriteRecord record = lastWrite(task);
      EXPECT_EQ(noninterleaved(record), c.byChannel);
      EXPECT_EQ(record.channelCount, c.channelCount);
      EXPECT_EQ(record.samplesPerChannel, c.samples);
      EXPECT_EQ(record.sampleClass, analog ? 1u : 2u);
      EXPECT_EQ(record.format, analog ? 2u : 3u);
      EXPECT_EQ(uint64_t(written), c.samples);
      EXPECT_EQ(abortRegisteredAndCleared(since), c.abort);
      if (!c.abort) {
        EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since);
      }
      for (int32_t k = 0; k < c.rows && c.columns > 0; ++k)
        EXPECT_EQ(bufferValues(task, uint32_t(k)),
                  std::vector<double>(values.begin() + k * c.columns, values.begin() + (k + 1) * c.columns));
    }
  }
}

// One sample per channel and one value: interleaved, no abort procedure.
TEST_F(Writes, OneSamplePerChannelAndScalarsAreInterleavedWithoutAbort) {
  // One sample per channel from a 1-D array, and a scalar: interleaved, no abort.
  tTask* four = clockedOutputs("oneD", "Dev1/ao0:1");
  const size_t since = oxkrtTesting::cleanupCalls().size();
  ASSERT_EQ(VyrWriteNChan1Samp1DF64(four, 10.0, 0, hostArray<double>(2, 0, {0.5, 2.5}, 1), &written,
                                    errorOut), 0) << oxkrtTest::text(errorOut);
  tWriteRecord record = lastWrite(four);
  EXPECT_FALSE(noninterleaved(record));
  EXPECT_EQ(record.channelCount, 2);
  EXPECT_EQ(record.samplesPerChannel, 1u);
  EXPECT_EQ(bufferValues(four, 1), std::vector<double>{2.5});
  ASSERT_EQ(VyrWriteNChan1Samp1DF64(four, 10.0, 0, hostArray<double>(0, 0, {}, 1), &written, errorOut), 0);
  EXPECT_EQ(lastWrite(four).samplesPerChannel, 0u);
  EXPECT_EQ(lastWrite(four).channelCount, -1);
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since);

  tTask* one = clockedOutputs("scalar", "Dev1/ao1");
  const double value = -4.25;
  ASSERT_EQ(VyrWrite1Chan1SampF64(one, 10.0, 0, &value, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  record = lastWrite(one);
  EXPECT_FALSE(noninterleaved(record));
  EXPECT_EQ(record.channelCount, 1);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(bufferValues(one, 0), std::vector<double>{value});
}

// A write takes the host's values in place: it allocates no host memory,
// and of the platform's nothing that grows with its count (the task's buffer
// aside, which the framework sizes by the first write after it was emptied).
TEST_F(Writes, AWriteAllocatesNothingInProportionToItsCount) {
  tTask* task = clockedOutputs("allocations", "Dev1/ao0:1");
  auto writeOf = [&](int32_t samples) {
    UHandle data = hostArray<double>(2, samples, std::vector<double>(size_t(2) * size_t(samples), 1.0));
    EXPECT_TRUE(qzvyxTesting::emptyOutputBuffer(task));
    return readTest::allocationsOf([&] {
      EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 10.0, 0, data, &written, errorOut), 0) << oxkrtTest::text(errorOut);
    });
  };
  writeOf(16);
  const readTest::tReadAllocations small = writeOf(16), large = writeOf(800);
  EXPECT_EQ(written, 800);
  EXPECT_EQ(small.host, 0);
  EXPECT_EQ(large.host, 0);
  EXPECT_EQ(large.platform, small.platform);
}

// A task without outputs: the 2-D forms have applied the auto-start flag,
// the others not; nothing is written and the count is 0.
TEST_F(Writes, WithoutAWriterEveryFormFailsAndOnlyThe2DFormsSetAutoStart) {
  tTask* task = create("inputs", "Dev1/ai0");
  nQZMEL200::tAttribute<uint32_t>* autoStart = task->autoStartAttribute();
  ASSERT_NE(autoStart, nullptr);
  const uint32_t before = autoStart->desiredValue;
  const double value = 1.0;
  EXPECT_EQ(VyrWrite1Chan1SampF64(task, 10.0, uint8_t(!before), &value, &written, errorOut), kErrorNoReaderOrWriter);
  EXPECT_EQ(written, 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(autoStart->desiredValue, before);
  written = -1;
  const uint8_t byte = 1;
  EXPECT_EQ(VyrWrite1Chan1Samp1LineBool(task, 10.0, uint8_t(!before), &byte, &written, errorOut),
            kErrorNoReaderOrWriter);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(autoStart->desiredValue, before);
  EXPECT_EQ(VyrWriteNChanNSamp2DU8Port(task, 10.0, uint8_t(!before), hostArray<uint8_t>(1, 1, {1}), &written,
                                       errorOut), kErrorNoReaderOrWriter);
  EXPECT_EQ(autoStart->desiredValue, uint32_t(!before));
}

// The host passes both pointers; a null one is refused, never used.
TEST_F(Writes, NullCountOrValuePointersAreRefused) {
  tTask* task = clockedOutputs("nulls", "Dev1/ao0");
  const double value = 1.0;
  EXPECT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 0, &value, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 0, nullptr, &written, errorOut), kErrorNullOutput);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 10.0, 0, hostArray<double>(1, 2, {1, 2}), nullptr, errorOut),
            kErrorNullOutput);
  EXPECT_TRUE(qzvyxTesting::writeRecords(task).empty());
}

// The timeout goes to attribute 0x1461 only when it changed; a failed update
// leaves the cache, so the next write tries again; a NaN is always new.
TEST_F(Writes, TheTimeoutIsLookedUpOnlyWhenItChanged) {
  tTask* task = clockedOutputs("timeout", "Dev1/ao0");
  UHandle data = hostArray<double>(1, 2, {0.5, 0.25});
  ASSERT_EQ(VyrWriteNChanNSamp2DF64(task, 5.0, 0, data, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(task->cachedWriteTimeout(), 5.0);
  qzvyxTesting::hideWriteTimeout(task, true);
  qzvyxTesting::emptyOutputBuffer(task);
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 5.0, 0, data, &written, errorOut), 0) << "no lookup for the same timeout";
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 6.0, 0, data, &written, errorOut), kErrorAttributeNotSupported);
  EXPECT_EQ(written, 0);
  EXPECT_NE(oxkrtTest::text(errorOut).find("1461"), std::string::npos) << oxkrtTest::text(errorOut);
  EXPECT_EQ(task->cachedWriteTimeout(), 5.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  qzvyxTesting::hideWriteTimeout(task, false);
  qzvyxTesting::emptyOutputBuffer(task);
  ASSERT_EQ(VyrWriteNChanNSamp2DF64(task, 6.0, 0, data, &written, errorOut), 0) << "the failed update is retried";
  EXPECT_EQ(task->cachedWriteTimeout(), 6.0);
  qzvyxTesting::hideWriteTimeout(task, true);
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, nan, 0, data, &written, errorOut), kErrorAttributeNotSupported);
}

// A count beyond 32 bits replaces a success (or warning) with its error and keeps the low bits.
TEST_F(Writes, ACountBeyond32BitsIsAnErrorWithItsLowBits) {
  tTask* task = clockedOutputs("wide", "Dev1/ao0");
  qzvyxTesting::forceWrittenCount(task, (uint64_t(1) << 32) + 3);
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 10.0, 0, hostArray<double>(1, 2, {0.5, 0.25}), &written, errorOut),
            kErrorValueBeyond32Bits);
  EXPECT_EQ(written, 3);
}

// Data that do not match the task's outputs are refused before any is taken.
TEST_F(Writes, DataThatDoNotFitTheOutputsAreRefusedWithNothingTaken) {
  tTask* four = digitalOutputs("four", u"Dev1/port0/line0:3", false);
  EXPECT_EQ(VyrWriteNChan1Samp1DU8Port(four, 10.0, 1, hostArray<uint8_t>(2, 0, {1, 2}, 1), &written, errorOut),
            kErrorWriteDoesNotFit);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(bufferValues(four, 0).empty());
  tTask* lines = digitalOutputs("eightLines", u"Dev1/port0/line0:7", true);
  EXPECT_EQ(VyrWrite1Chan1SampNLine1DBool(lines, 10.0, 1, hostArray<uint8_t>(4, 0, {1, 1, 1, 1}, 1), &written,
                                          errorOut), kErrorWriteDoesNotFit);
  EXPECT_EQ(written, 0);
}

// What goes out reads back: an analog level through the loop-back input,
// a port value as its lines, Boolean lines by channel.
// A host array whose dimensions are negative holds no samples to lay out:
// every array write refuses it as the raw writes do, and the writer is
// never called.
TEST_F(Writes, AnArrayOfANegativeDimensionIsRefusedWithNothingWritten) {
  using tArrayWrite = int32_t (*)(VyrTaskHandle, double, uint8_t, UHandle, int32_t*, LStrHandle);
  const struct {
    const char* name;
    tArrayWrite write;
    int32_t rank;
  } writes[] = {
      {"VyrWriteNChanNSamp2DF64", VyrWriteNChanNSamp2DF64, 2},
      {"VyrWriteNChanNSamp2DI16Unscaled", VyrWriteNChanNSamp2DI16Unscaled, 2},
      {"VyrWriteNChanNSamp2DI32Unscaled", VyrWriteNChanNSamp2DI32Unscaled, 2},
      {"VyrWriteNChan1Samp1DF64", VyrWriteNChan1Samp1DF64, 1},
      {"VyrWriteNChanNSamp2DU8Port", VyrWriteNChanNSamp2DU8Port, 2},
      {"VyrWriteNChanNSamp2DU16Port", VyrWriteNChanNSamp2DU16Port, 2},
      {"VyrWriteNChanNSamp2DU32Port", VyrWriteNChanNSamp2DU32Port, 2},
      {"VyrWriteNChan1Samp1DU8Port", VyrWriteNChan1Samp1DU8Port, 1},
      {"VyrWriteNChan1Samp1DU16Port", VyrWriteNChan1Samp1DU16Port, 1},
      {"VyrWriteNChan1Samp1DU32Port", VyrWriteNChan1Samp1DU32Port, 1},
      {"VyrWrite1Chan1SampNLine1DBool", VyrWrite1Chan1SampNLine1DBool, 1},
      {"VyrWriteNChan1Samp1Line1DBool", VyrWriteNChan1Samp1Line1DBool, 1},
      {"VyrWriteNChan1SampNLine2DBool", VyrWriteNChan1SampNLine2DBool, 2},
      {"VyrWriteNChan1SampCtrFreq", VyrWriteNChan1SampCtrFreq, 1},
      {"VyrWriteNChan1SampCtrTime", VyrWriteNChan1SampCtrTime, 1},
      {"VyrWriteNChan1SampCtrTicks", VyrWriteNChan1SampCtrTicks, 1},
      {"VyrWrite1ChanNSampCtrFreq", VyrWrite1ChanNSampCtrFreq, 1},
      {"VyrWrite1ChanNSampCtrTime", VyrWrite1ChanNSampCtrTime, 1},
      {"VyrWrite1ChanNSampCtrTicks", VyrWrite1ChanNSampCtrTicks, 1},
  };
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const std::pair<int32_t, int32_t> dimensions[] = {{-1, 0}, {kMin, 0}, {2, -1}, {kMin, kMin}, {-3, 4}};
  tTask* task = clockedOutputs("negative", "Dev1/ao0");
  for (const auto& w : writes) {
    for (const auto& [rows, columns] : dimensions) {
      if (w.rank == 1 && columns != 0) continue;
      SCOPED_TRACE(std::string(w.name) + " " + std::to_string(rows) + " x " + std::to_string(columns));
      written = -1;
      LStrHandle text = str("");
      EXPECT_EQ(w.write(task, 10.0, 1, hostArray<double>(rows, columns, {}, w.rank), &written, text),
                kErrorSampleCountMismatch);
      EXPECT_EQ(written, 0);
      EXPECT_NE(oxkrtTest::text(text).find("-200103"), std::string::npos) << oxkrtTest::text(text);
    }
  }
  EXPECT_TRUE(qzvyxTesting::writeRecords(task).empty()) << "the writer was called";
  EXPECT_NE(stateOf(task), uint32_t(nQZMAS100::kTaskRunning));
}

TEST_F(Writes, WhatIsWrittenOnDemandReachesTheOutputs) {
  tTask* ao = create("ao", "Dev1/ao0");
  const double volts = 2.5;
  ASSERT_EQ(VyrWrite1Chan1SampF64(ao, 10.0, 1, &volts, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  tTask* loop = create("loop", "Dev1/aoloop0");
  double back = 0.0;
  ASSERT_EQ(VyrRead1Chan1SampF64(loop, 10.0, &back, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(back, 2.5, 10.0 / 32767 * 1.01);

  tOutputSample level;
  tTask* port = digitalOutputs("port", u"Dev1/port0", true);
  const uint8_t pattern = 0xA5;
  ASSERT_EQ(VyrWrite1Chan1SampU8Port(port, 10.0, 1, &pattern, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  for (uint32_t line = 0; line < 8; ++line) {
    ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/port0/line" + std::u16string(1, char16_t(u'0' + line)), level));
    EXPECT_EQ(level.code, (line == 0 || line == 2 || line == 5 || line == 7) ? 1 : 0) << line;
  }

  // Eight Booleans of one channel: the task's width list holds {8}.
  tTask* eight = digitalOutputs("eight", u"Dev1/port1/line0:7", true);
  ASSERT_EQ(VyrWrite1Chan1SampNLine1DBool(eight, 10.0, 1, hostArray<uint8_t>(8, 0, {1, 0, 0, 1, 0, 0, 0, 1}, 1),
                                          &written, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 1);
  ASSERT_EQ(eight->channelWidthList().size(), 1u);
  EXPECT_EQ(eight->channelWidthList()[0], 8u);
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/port1", level));
  EXPECT_EQ(level.code, 0b10001001);

  // Three port channels of eight lines, one row each: by channel.
  tTask* ports = create("ports", "");
  tStatus2 status;
  nQZPAL100::tVector<nQZMSAI100::tWideString> names;
  for (const char16_t* lines : {u"Dev1/port0/line0:7", u"Dev1/port1/line0:7", u"Dev1/port2/line0:7"})
    nQZMSAI100::MAPICreateDOPortChan(ports, lines, u"", names, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  std::vector<uint8_t> rows(24, 0);
  for (int k = 0; k < 3; ++k) rows[size_t(k * 8 + k)] = 1;  // channel k: line k high
  ASSERT_EQ(VyrWriteNChan1SampNLine2DBool(ports, 10.0, 1, hostArray<uint8_t>(3, 8, rows), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  const tWriteRecord record = lastWrite(ports);
  EXPECT_TRUE(noninterleaved(record));
  EXPECT_EQ(record.channelCount, 3);
  EXPECT_EQ(record.lineCount, 8u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/port" + std::u16string(1, char16_t(u'0' + k)), level));
    EXPECT_EQ(level.code, 1 << k) << k;
  }
  // Arrays without rows or without lines write nothing.
  for (auto [r, c] : {std::pair{0, 5}, std::pair{1, 0}, std::pair{3, 0}}) {
    written = -1;
    ASSERT_EQ(VyrWriteNChan1SampNLine2DBool(ports, 10.0, 1, hostArray<uint8_t>(r, c, {}), &written, errorOut), 0)
        << r << "x" << c << ": " << oxkrtTest::text(errorOut);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(lastWrite(ports).samplesPerChannel, 0u);
  }
}

// The task's channel-width list holds the caller's lines after every line
// write that found a writer, also when its timeout could not be set; a task
// without a writer keeps its list.
TEST_F(Writes, TheChannelWidthListFollowsEveryWriteThatFoundAWriter) {
  tTask* task = digitalOutputs("widthsAfterFailure", u"Dev1/port1/line0:7", true);
  ASSERT_EQ(VyrWrite1Chan1SampNLine1DBool(task, 5.0, 1, hostArray<uint8_t>(8, 0, std::vector<uint8_t>(8, 1), 1),
                                          &written, errorOut), 0) << oxkrtTest::text(errorOut);
  qzvyxTesting::hideWriteTimeout(task, true);
  EXPECT_EQ(VyrWrite1Chan1SampNLine1DBool(task, 6.0, 1, hostArray<uint8_t>(3, 0, {1, 0, 1}, 1), &written, errorOut),
            kErrorAttributeNotSupported);
  ASSERT_EQ(task->channelWidthList().size(), 1u);
  EXPECT_EQ(task->channelWidthList()[0], 3u);
  tTask* inputs = create("widthsWithoutWriter", "Dev1/ai0");
  inputs->channelWidthList().push_back(7);
  EXPECT_EQ(VyrWrite1Chan1SampNLine1DBool(inputs, 6.0, 1, hostArray<uint8_t>(3, 0, {1, 0, 1}, 1), &written,
                                          errorOut), kErrorNoReaderOrWriter);
  ASSERT_EQ(inputs->channelWidthList().size(), 1u);
  EXPECT_EQ(inputs->channelWidthList()[0], 7u);
}

// A refused abort registration writes nothing and leaves the auto-start
// flag and the timeout alone; nothing is left registered.
TEST_F(Writes, ARefusedAbortRegistrationWritesNothing) {
  tTask* task = clockedOutputs("refusedAbort", "Dev1/ao0");
  nQZMEL200::tAttribute<uint32_t>* autoStart = task->autoStartAttribute();
  ASSERT_NE(autoStart, nullptr);
  const uint32_t before = autoStart->desiredValue;
  const double timeout = task->cachedWriteTimeout();
  oxkrtTesting::setCleanupRegistrationResult(2);
  EXPECT_EQ(VyrWriteNChanNSamp2DF64(task, 7.0, uint8_t(!before), hostArray<double>(1, 2, {0.5, 0.25}), &written,
                                    errorOut),
            kErrorAbortRegistration);
  oxkrtTesting::setCleanupRegistrationResult(0);
  EXPECT_EQ(written, 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_TRUE(qzvyxTesting::writeRecords(task).empty() || lastWrite(task).written == 0);
  EXPECT_EQ(autoStart->desiredValue, before);
  EXPECT_TRUE(task->cachedWriteTimeout() == timeout || (std::isnan(timeout) && std::isnan(task->cachedWriteTimeout())));
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0);
}

// A writer whose timeout attribute is of another class: the code alone, the
// cache kept for the next write to try again.
class tTimeoutWriter final : public nQZMSAI100::iTaskWriter {
 public:
  nQZMEL200::iAttribute* attribute = nullptr;
  nQZMEL200::iAttribute* getAttributePtr(uint32_t identifier, tStatus2&) override {
    return identifier == nQZMSAI100::kAttributeWriteTimeout ? attribute : nullptr;
  }
  uint32_t getRawDataWidth(tStatus2&) override { return 1; }
  uint32_t getNumberOfChannels(uint32_t, tStatus2&) override { return 0; }
  uint32_t getScaledDataWidth(uint32_t, uint32_t, nQZMSRL100::tScaledDataFormat, tStatus2&) override { return 0; }
  uint32_t getMaxScaledDataWidth(uint32_t, nQZMSRL100::tScaledDataFormat, tStatus2&) override { return 0; }
  uint64_t getSpaceAvailable(tStatus2&) override { return 0; }
  uint32_t getDataWidthPerChannel(uint32_t, uint32_t, tStatus2&) override { return 0; }
  void write(uint32_t, uint64_t, nQZMSRL100::iScalingStrategy*, uint64_t&, tStatus2&) override {}
  void writeRaw(uint32_t, const void*, uint64_t&, tStatus2&) override {}
};

TEST_F(Writes, AMistypedWriteTimeoutIsTheBareCode) {
  tTask* task = create("mistypedTimeout", "Dev1/ao0");
  qzvyxTesting::tScriptedOwner owner;
  qzvyxTesting::tTestAttributeScript script;
  script.identifier = nQZMSAI100::kAttributeWriteTimeout;
  script.owner = &owner;
  auto mistyped = qzvyxTesting::makeTestAttribute<nQZOXKAI100::tI32Attribute>(script, 10);
  ASSERT_NE(mistyped, nullptr);
  tTimeoutWriter writer;
  writer.attribute = mistyped.get();
  double cached = 5.0;
  tStatus2 status;
  nQZOXKAI100::setWriteTimeout(3.0, *task, writer, cached, status);
  EXPECT_EQ(status.getCode(), kErrorWrongClass);
  EXPECT_TRUE(!status.getFile() || std::string(status.getFile()).empty());
  EXPECT_EQ(status.getLine(), 0u);
  EXPECT_EQ(cached, 5.0);
  EXPECT_EQ(mistyped->desiredValue, 10);
}

}  // namespace
