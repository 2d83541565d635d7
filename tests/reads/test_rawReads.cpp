// The raw read cores on tasks of the simulated reader: the packed bytes in
// arrays of whole 1-, 2- and 4-byte elements, the sample counts and the abort
// registration, the refusals and a read cut short by its timeout.
#include <oxkrt_testing.h>

#include <cstring>

#include "digitalReadSupport.h"
#include "reportedPlace.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/reads/oxkreadRaw.h"

namespace readTest {
namespace {

using namespace nQZOXKAI100;

using tRawCore = int32_t (*)(tTask*, int32_t, double, int32_t, UHandle, LStrHandle);

struct tRawCoreCase {
  const char* name;
  tRawCore core;
  uint32_t elementSize;
};
const tRawCoreCase kCores[] = {
    {"I8", readRawCore<int8_t>, 1},   {"U8", readRawCore<uint8_t>, 1},   {"I16", readRawCore<int16_t>, 2},
    {"U16", readRawCore<uint16_t>, 2}, {"I32", readRawCore<int32_t>, 4}, {"U32", readRawCore<uint32_t>, 4},
};

class RawReads : public DigitalReadTest {
 protected:
  // A 1-D host array of count `marker` whose block is filled with 0xEE, so
  // that a tail left uncleared shows.
  UHandle filledArray(int32_t marker = 7) {
    UHandle h = array(marker);
    EXPECT_EQ(::DSSetHandleSize(h, size_t(64)), 0);
    std::memset(*h + 4, 0xEE, 60);
    return h;
  }
  static const uint8_t* bytes(UHandle a) { return reinterpret_cast<const uint8_t*>(*a + 4); }
  // The 12 bits of scan k of a packed buffer.
  static uint32_t scan12(const uint8_t* b, uint32_t k) {
    const uint32_t at = k * 12;
    const uint32_t word = uint32_t(b[at / 8]) | uint32_t(b[at / 8 + 1]) << 8;
    return (word >> (at % 8)) & 0xFFF;
  }
};

// 12 lines (8 + 4 in two channels) x 3 samples are 5 bytes: 5 bytes, 3 pairs
// with the sixth byte 0, or 2 words with the last three bytes 0; the scans
// hold each channel's lines, the first channel lowest.
TEST_F(RawReads, TwelveBitScansFillWholeElementsWithTheTailCleared) {
  for (const tRawCoreCase& c : kCores) {
    SCOPED_TRACE(c.name);
    tTask* task = digitalTask(std::string("twelve") + c.name, {{"Dev1/port0"}, {"Dev1/port1/line0:3"}});
    UHandle data = filledArray();
    ASSERT_EQ(c.core(task, 3, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    const int32_t expectedCount = c.elementSize == 1 ? 5 : c.elementSize == 2 ? 3 : 2;
    EXPECT_EQ(dim(data, 0), expectedCount);
    for (uint32_t b = 5; b < uint32_t(expectedCount) * c.elementSize; ++b) EXPECT_EQ(bytes(data)[b], 0) << b;
    for (uint32_t k = 0; k < 3; ++k)
      EXPECT_EQ(scan12(bytes(data), k), expectedPort(task, 0, k) | expectedPort(task, 1, k) << 8) << k;
  }
}

// 16 bits a scan: n 16-bit elements, 2n bytes; nothing is cleared.
TEST_F(RawReads, SixteenBitScansAreOneI16Each) {
  tTask* task = analogTask("sixteen", "Dev1/ai0", kFinite, 100);
  UHandle data = filledArray();
  ASSERT_EQ(readRawCore<int16_t>(task, 10, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(dim(data, 0), 10);
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(at<int16_t>(data, 1, size_t(k)),
              qzvyxTesting::expectedUnscaledValue(task, 0, uint64_t(k), iScaler::kScaledUnscaledI16));
  ASSERT_EQ(readRawCore<uint8_t>(task, 10, 10.0, 0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 20);
}

// -1 reads what the framework calculates, -2 is refused with an empty array;
// 0 asks the reader for nothing; only 2 or more register the abort procedure,
// cleared again before the core returns.
TEST_F(RawReads, SampleCountsAndTheAbortRegistration) {
  tTask* task = analogTask("counts", "Dev1/ai0:1", kFinite, 100);
  UHandle data = filledArray();
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(readRawCore<uint16_t>(task, -1, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  const auto first = qzvyxTesting::callsTo("iTaskReader::readRaw");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(dim(data, 0), 2 * std::stoi(first[0]["samplesPerChannelRead"]));
  EXPECT_GT(dim(data, 0), 0);

  EXPECT_EQ(readRawCore<uint16_t>(task, -2, 10.0, 0, data, errorOut), kErrorSampleCountBelowAll);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");

  const size_t since = oxkrtTesting::cleanupCalls().size();
  for (int32_t n : {0, 1}) {
    ASSERT_EQ(readRawCore<uint16_t>(task, n, 10.0, 0, data, errorOut), 0) << n;
    EXPECT_EQ(dim(data, 0), 2 * n);
  }
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since);
  ASSERT_EQ(readRawCore<uint16_t>(task, 2, 10.0, 0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 4);
  const auto calls = oxkrtTesting::cleanupCalls();
  ASSERT_EQ(calls.size(), since + 2);
  EXPECT_NE(calls[since].procedure, nullptr);
  EXPECT_EQ(calls[since].argument, reinterpret_cast<uintptr_t>(task));
  EXPECT_EQ(calls[since].mode, 6);
  EXPECT_EQ(calls[since + 1].procedure, nullptr);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0);
}

// A negative incoming status empties the array and returns 0, whatever the
// task, with no error text; a task without a reader is refused with an empty
// array; a request the host array cannot take is refused before the read.
TEST_F(RawReads, RefusalsLeaveAnEmptyArray) {
  UHandle data = filledArray();
  for (tTask* target : {static_cast<tTask*>(nullptr), analogTask("incoming", "Dev1/ai0", kFinite, 100)}) {
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(readRawCore<int8_t>(target, 5, 10.0, -1, data, errorOut), 0);
    EXPECT_EQ(dim(data, 0), 0);
    EXPECT_EQ(oxkrtTest::text(errorOut), "");
    EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::readRaw").empty());
    setHostArrayDimensions(data, 1, 7);
  }

  tTask* outputs = create("outputs", "Dev1/ao0");
  EXPECT_EQ(readRawCore<int32_t>(outputs, 5, 10.0, 0, data, errorOut), kErrorNoReaderOrWriter);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");

  // 2^31 - 1 scans of 16 bits are 2^32 - 2 bytes: more elements than a host
  // array holds.
  tTask* task = analogTask("huge", "Dev1/ai0", kContinuous, 1000);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(readRawCore<uint8_t>(task, 0x7FFFFFFF, 10.0, 0, data, errorOut), kErrorOutOfMemory);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::readRaw").empty());
  EXPECT_TRUE(oxkrtTesting::cleanupCalls().empty());
}

// A read cut short by its timeout counts the bytes it delivered, in an array
// sized for the whole request.
TEST_F(RawReads, AShortReadCountsTheBytesRead) {
  tTask* task = analogTask("short", "Dev1/ai0", kFinite, 1000, 200.0);
  UHandle data = filledArray();
  EXPECT_EQ(readRawCore<int16_t>(task, 100, 0.2, 0, data, errorOut), kErrorReadTimedOut);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_GT(dim(data, 0), 0);
  EXPECT_LT(dim(data, 0), 100);
  EXPECT_GE(oxkrtTesting::handleSize(data), 4 + 200);
}

// Each refusal of a raw read names its source and line in the caller's status.
TEST_F(RawReads, RefusalsNameTheirPlaces) {
  UHandle data = filledArray();
  tTask* outputs = create("placesOutputs", "Dev1/ao0");
  tTask* task = analogTask("placesInputs", "Dev1/ai0", kFinite, 100);
  auto read = [&](tTask* t, int32_t numSamples) { return readRawCore<int16_t>(t, numSamples, 10.0, 0, data, errorOut); };
  qzTestSupport::expectEachReportedAt(
      {{"noReader", [&] { return read(outputs, 5); }, kErrorNoReaderOrWriter, "tTask", 33},
       {"belowAll", [&] { return read(task, -2); }, kErrorSampleCountBelowAll, "read", 160},
       {"notSized",
        [&] {
          oxkrtTesting::failAllocation(1);
          const int32_t code = read(task, 4);
          oxkrtTesting::failAllocation(0);
          return code;
        },
        kErrorOutOfMemory, "oxkread", 192},
       {"abortRefused",
        [&] {
          oxkrtTesting::setCleanupRegistrationResult(1);
          const int32_t code = read(task, 4);
          oxkrtTesting::setCleanupRegistrationResult(0);
          return code;
        },
        kErrorAbortRegistration, "tOXKAbortRegistrar", 104}},
      [&] { return oxkrtTest::text(errorOut); }, [&] { EXPECT_EQ(dim(data, 0), 0); });
}

}  // namespace
}  // namespace readTest
