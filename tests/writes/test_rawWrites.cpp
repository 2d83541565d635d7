// The raw writes as a host program calls them, on the simulated writer: the
// samples per channel from the array's bytes and the writer's raw data
// width, the bytes handed over in place, the abort registration, and what
// is refused with nothing written.
#include <oxkrt_testing.h>

#include "writeTestSupport.h"
#include "reportedPlace.h"

namespace writeTest {
namespace {

using tRawWrite = int32_t (*)(VyrTaskHandle, double, uint8_t, UHandle, int32_t*, LStrHandle);

class RawWrites : public WriteTest {
 protected:
  // A task of two analog outputs on demand, whose raw data width is 4 bytes.
  tTask* outputs(const std::string& name) { return create(name, "Dev1/ao0:1"); }
};

// Samples per channel = the array's bytes / the raw data width, for every
// element width; a remainder is refused before anything is registered or
// written; 2 or more samples per channel register the abort procedure.
TEST_F(RawWrites, TheSamplesPerChannelAreTheBytesOverTheRawDataWidth) {
  struct tCase {
    const char* name;
    tRawWrite write;
    uint32_t elementSize;
    std::optional<uint32_t> width;  // none: the writer's own (4 for two analog outputs)
    int32_t elements;
    int32_t code;
    int32_t samples;
    bool abort;
  };
  const tCase cases[] = {
      {"I16x6", VyrWriteRawI16Array, 2, {}, 6, 0, 3, true},
      {"I16x3", VyrWriteRawI16Array, 2, {}, 3, kErrorSampleCountMismatch, 0, false},
      {"U8x2", VyrWriteRawU8Array, 1, 2, 2, 0, 1, false},
      {"U8x4", VyrWriteRawU8Array, 1, 2, 4, 0, 2, true},
      {"I8x4", VyrWriteRawI8Array, 1, 2, 4, 0, 2, true},
      {"U16x4", VyrWriteRawU16Array, 2, {}, 4, 0, 2, true},
      {"I32x2", VyrWriteRawI32Array, 4, {}, 2, 0, 2, true},
      {"U32x1", VyrWriteRawU32Array, 4, {}, 1, 0, 1, false},
      {"U32x1Width8", VyrWriteRawU32Array, 4, 8, 1, kErrorSampleCountMismatch, 0, false},
      {"U8x0", VyrWriteRawU8Array, 1, {}, 0, 0, 0, false},
      {"widthZero", VyrWriteRawU8Array, 1, 0, 4, kErrorSampleCountMismatch, 0, false},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    tTask* task = outputs(std::string("raw") + c.name);
    qzvyxTesting::forceRawDataWidth(task, c.width);
    UHandle data = hostArray<uint8_t>(c.elements, 0, std::vector<uint8_t>(size_t(c.elements) * c.elementSize, 0),
                                      1);
    const size_t since = oxkrtTesting::cleanupCalls().size();
    EXPECT_EQ(c.write(task, 10.0, 1, data, &written, errorOut), c.code) << oxkrtTest::text(errorOut);
    EXPECT_EQ(written, c.samples);
    EXPECT_EQ(abortRegisteredAndCleared(since), c.abort);
    const auto records = qzvyxTesting::writeRecords(task);
    if (c.code) {
      EXPECT_TRUE(records.empty()) << "the writer took nothing";
      EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since);
      EXPECT_NE(oxkrtTest::text(errorOut), "");
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_TRUE(records[0].raw);
      EXPECT_EQ(records[0].samplesPerChannel, uint64_t(c.samples));
      EXPECT_EQ(records[0].data, *data + 4) << "in place, from the first element";
    }
  }
}

// A code written raw is what the output puts out: it reads back through the
// loop-back input; the signed and unsigned exports hand over the same bytes.
TEST_F(RawWrites, ACodeWrittenRawReadsBackThroughTheLoopBack) {
  tTask* ao = create("rawLevel", "Dev1/ao0");
  const int16_t code = 16384;
  ASSERT_EQ(VyrWriteRawI16Array(ao, 10.0, 1, hostArray<int16_t>(1, 0, {code}, 1), &written, errorOut), 0)
      << oxkrtTest::text(errorOut);
  tTask* loop = create("rawLoop", "Dev1/aoloop0");
  double back = 0.0;
  ASSERT_EQ(VyrRead1Chan1SampF64(loop, 10.0, &back, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(back, code * 10.0 / 32767, 10.0 / 32767 * 1.01);

  const uint16_t sameBits = 0xC000;
  ASSERT_EQ(VyrWriteRawU16Array(ao, 10.0, 1, hostArray<uint16_t>(1, 0, {sameBits}, 1), &written, errorOut), 0);
  ASSERT_EQ(VyrRead1Chan1SampF64(loop, 10.0, &back, errorOut), 0);
  EXPECT_NEAR(back, int16_t(sameBits) * 10.0 / 32767, 10.0 / 32767 * 1.01);
}

// A task without a writer, a count of samples per channel beyond 32 bits,
// and a null handle (an empty array).
TEST_F(RawWrites, RefusalsWriteNothing) {
  tTask* inputs = create("rawInputs", "Dev1/ai0");
  EXPECT_EQ(VyrWriteRawU16Array(inputs, 10.0, 1, hostArray<uint16_t>(2, 0, {1, 2}, 1), &written, errorOut),
            kErrorNoReaderOrWriter);
  EXPECT_EQ(written, 0);

  // 2^30 u32 elements at one byte a sample are 2^32 samples: refused, not
  // truncated (the block holds only the count: nothing reads the elements).
  tTask* task = outputs("rawHuge");
  qzvyxTesting::forceRawDataWidth(task, 1);
  EXPECT_EQ(VyrWriteRawU32Array(task, 10.0, 1, hostArray<uint32_t>(1 << 30, 0, {}, 1), &written, errorOut),
            kErrorValueBeyond32Bits);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(qzvyxTesting::writeRecords(task).empty());

  qzvyxTesting::forceRawDataWidth(task, {});
  EXPECT_EQ(VyrWriteRawI8Array(task, 10.0, 1, nullptr, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(written, 0);
}

// Each refusal of the write frame, in both of its orders, and of the raw
// writes names its source and line in the caller's status.
TEST_F(RawWrites, RefusalsNameTheirPlaces) {
  tTask* inputs = create("placesInputs", "Dev1/ai0");
  tTask* task = outputs("placesOutputs");
  const double value = 1.0;
  qzTestSupport::expectEachReportedAt(
      {{"noWriterWriterFirst", [&] { return VyrWrite1Chan1SampF64(inputs, 10.0, 0, &value, &written, errorOut); },
       kErrorNoReaderOrWriter, "tTask", 48},
      {"noWriterFrameOrder",
       [&] { return VyrWriteNChanNSamp2DF64(inputs, 10.0, 0, hostArray<double>(1, 1, {1}), &written, errorOut); },
       kErrorNoReaderOrWriter, "tTask", 48},
      {"noWriterRaw",
       [&] { return VyrWriteRawU16Array(inputs, 10.0, 0, hostArray<uint16_t>(2, 0, {1, 2}, 1), &written, errorOut); },
       kErrorNoReaderOrWriter, "tTask", 48},
      {"rawRemainder",
       [&] { return VyrWriteRawI16Array(task, 10.0, 0, hostArray<int16_t>(3, 0, {1, 2, 3}, 1), &written, errorOut); },
       kErrorSampleCountMismatch, "oxkwrite", 86},
      {"noTimeoutAttribute",
       [&] {
         qzvyxTesting::hideWriteTimeout(task, true);
         const int32_t code = VyrWriteNChan1Samp1DF64(task, 2.5, 0, hostArray<double>(2, 0, {1, 2}, 1), &written,
                                                       errorOut);
         qzvyxTesting::hideWriteTimeout(task, false);
         return code;
       },
       kErrorAttributeNotSupported, "write", 44},
      {"abortRefused",
       [&] {
         oxkrtTesting::setCleanupRegistrationResult(1);
         const int32_t code =
             VyrWriteNChanNSamp2DF64(task, 10.0, 0, hostArray<double>(2, 2, {1, 2, 3, 4}), &written, errorOut);
         oxkrtTesting::setCleanupRegistrationResult(0);
         return code;
       },
       kErrorAbortRegistration, "tOXKAbortRegistrar", 104}},
      [&] { return oxkrtTest::text(errorOut); }, [&] { EXPECT_EQ(written, 0); });
}

}  // namespace
}  // namespace writeTest
