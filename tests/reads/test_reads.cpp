// The analog array and scalar reads as a host program calls them, on tasks
// of the simulated driver: the values each export delivers in its layout,
// the sample counts, the output sizing and its refusals, the incoming
// status, timeouts, the read timeout attribute and the allocations of a read.
#include <oxkrt_testing.h>
#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzpalu_testing.h>

#include <cmath>
#include <limits>
#include <thread>

#include "readAllocations.h"
#include "readTestSupport.h"
#include "source/qzoxkai/reads/oxkread.h"

namespace readTest {
namespace {

using namespace nQZOXKAI100;

constexpr tScaledDataFormat kF64 = iScaler::kScaledF64, kI16 = iScaler::kScaledUnscaledI16,
                            kI32 = iScaler::kScaledUnscaledI32, kU32 = iScaler::kScaledU32;

enum class tForm { k2D, kOneChannel, kPerChannel };

using tReadFn = int32_t (*)(tTask*, int32_t n, double timeout, int32_t incoming, UHandle, LStrHandle);

// Each array export; the twins (no incoming status) ignore `incoming`.
struct tArrayExport {
  const char* name;
  tForm form;
  tScaledDataFormat format;
  bool takesIncoming;
  tReadFn read;
};

// The exports' own signatures as a tReadFn.
template <auto F>
int32_t counted130(tTask* t, int32_t n, double timeout, int32_t incoming, UHandle d, LStrHandle e) {
  return F(t, n, timeout, incoming, d, e);
}
template <auto F>
int32_t countedTwin(tTask* t, int32_t n, double timeout, int32_t, UHandle d, LStrHandle e) {
  return F(t, n, timeout, d, e);
}
template <auto F>
int32_t perChannel130(tTask* t, int32_t, double timeout, int32_t incoming, UHandle d, LStrHandle e) {
  return F(t, timeout, incoming, d, e);
}
template <auto F>
int32_t perChannelTwin(tTask* t, int32_t, double timeout, int32_t, UHandle d, LStrHandle e) {
  return F(t, timeout, d, e);
}

const tArrayExport kExports[] = {
    {"2DI16_130", tForm::k2D, kI16, true, counted130<VyrReadNChanNSamp2DI16Unscaled_130>},
    {"2DI16", tForm::k2D, kI16, false, countedTwin<VyrReadNChanNSamp2DI16Unscaled>},
    {"2DI32_130", tForm::k2D, kI32, true, counted130<VyrReadNChanNSamp2DI32Unscaled_130>},
    {"2DI32", tForm::k2D, kI32, false, countedTwin<VyrReadNChanNSamp2DI32Unscaled>},
    {"2DU32_130", tForm::k2D, kU32, true, counted130<VyrReadNChanNSamp2DU32Unscaled_130>},
    {"2DU32", tForm::k2D, kU32, false, countedTwin<VyrReadNChanNSamp2DU32Unscaled>},
    {"2DF64_130", tForm::k2D, kF64, true, counted130<VyrReadNChanNSamp2DF64_130>},
    {"2DF64", tForm::k2D, kF64, false, countedTwin<VyrReadNChanNSamp2DF64>},
    {"NChan1Samp_130", tForm::kPerChannel, kF64, true, perChannel130<VyrReadNChan1Samp1DF64_130>},
    {"NChan1Samp", tForm::kPerChannel, kF64, false, perChannelTwin<VyrReadNChan1Samp1DF64>},
    {"1ChanNSamp_130", tForm::kOneChannel, kF64, true, counted130<VyrRead1ChanNSamp1DF64_130>},
    {"1ChanNSamp", tForm::kOneChannel, kF64, false, countedTwin<VyrRead1ChanNSamp1DF64>},
};

// Element i of the export's output as a double (every code fits one).
double valueAt(const tArrayExport& e, UHandle data, size_t i) {
  const int32_t rank = e.form == tForm::k2D ? 2 : 1;
  switch (e.format) {
    case iScaler::kScaledUnscaledI16:
      return ReadTest::at<int16_t>(data, rank, i);
    case iScaler::kScaledUnscaledI32:
      return ReadTest::at<int32_t>(data, rank, i);
    case iScaler::kScaledU32:
      return ReadTest::at<uint32_t>(data, rank, i);
    default:
      return ReadTest::at<double>(data, rank, i);
  }
}

double expectedValue(tTask* task, tScaledDataFormat format, uint32_t channel, uint64_t sample) {
  if (format == kF64) return qzvyxTesting::expectedScaledValue(task, channel, sample);
  return double(qzvyxTesting::expectedUnscaledValue(task, channel, sample, format));
}

class Reads : public ReadTest {
 protected:
  // Checks the output of a read of `count` samples per channel that began at
  // the run's sample `first`.
  void expectSamples(const tArrayExport& e, tTask* task, UHandle data, uint32_t channels, int32_t count,
                     uint64_t first) {
    SCOPED_TRACE(e.name);
    switch (e.form) {
      case tForm::k2D:
        ASSERT_EQ(dim(data, 0), count ? int32_t(channels) : 0);
        ASSERT_EQ(dim(data, 1), count);
        for (uint32_t c = 0; c < channels; ++c)
          for (int32_t s = 0; s < count; ++s)
            ASSERT_EQ(valueAt(e, data, size_t(c) * count + s), expectedValue(task, e.format, c, first + s))
                << "channel " << c << " sample " << s;
        break;
      case tForm::kOneChannel:
        ASSERT_EQ(dim(data, 0), count);
        for (int32_t s = 0; s < count; ++s) ASSERT_EQ(valueAt(e, data, s), expectedValue(task, e.format, 0, first + s));
        break;
      case tForm::kPerChannel:
        ASSERT_EQ(dim(data, 0), int32_t(channels));
        for (uint32_t c = 0; c < channels; ++c) ASSERT_EQ(valueAt(e, data, c), expectedValue(task, e.format, c, first));
        break;
    }
  }
  static uint32_t channelsOf(const tArrayExport& e) { return e.form == tForm::kOneChannel ? 1 : 3; }
  static std::string physicalOf(const tArrayExport& e) {
    return e.form == tForm::kOneChannel ? "Dev1/ai0" : "Dev1/ai0:2";
  }
};

// Every export reads the simulated values in its layout, and a second read
// goes on where the first ended, from a finite and from a continuous task.
// The 2-D reads use both layouts: several samples by channel rows, one
// sample as one scan.
TEST_F(Reads, EveryExportReadsTheDeliveredValuesInItsLayout) {
  int n = 0;
  for (const tArrayExport& e : kExports)
    for (int32_t mode : {kFinite, kContinuous}) {
      SCOPED_TRACE(std::string(e.name) + (mode == kFinite ? " finite" : " continuous"));
      tTask* task = analogTask("every" + std::to_string(n++), physicalOf(e), mode, 100, 1000.0);
      UHandle data = array();
      const bool perChannel = e.form == tForm::kPerChannel;
      const int32_t count = perChannel ? 1 : 10;
      ASSERT_EQ(e.read(task, count, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
      expectSamples(e, task, data, channelsOf(e), count, 0);
      ASSERT_EQ(e.read(task, count, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
      expectSamples(e, task, data, channelsOf(e), count, uint64_t(count));
      if (!perChannel) {
        ASSERT_EQ(e.read(task, 1, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
        expectSamples(e, task, data, channelsOf(e), 1, uint64_t(2 * count));
      }
      VyrControl(task, 1, &errorText);  // the next task needs the device
    }
}

TEST_F(Reads, OneSampleOfOneChannelIntoTheCallersValue) {
  tTask* task = analogTask("scalar", "Dev1/ai0", kFinite, 10);
  double value = -1;
  ASSERT_EQ(VyrRead1Chan1SampF64(task, 10.0, &value, errorOut), 0);
  EXPECT_EQ(value, expected(task, 0, 0));
  ASSERT_EQ(VyrRead1Chan1SampF64(task, 10.0, &value, errorOut), 0);
  EXPECT_EQ(value, expected(task, 0, 1));
  // A null value is refused before the reader is called.
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrRead1Chan1SampF64(task, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
  EXPECT_NE(oxkrtTest::text(errorOut), "");
}

// A one-channel read of a task with several channels is the reader's refusal,
// with nothing written.
TEST_F(Reads, OneChannelFormsOfATaskWithSeveralChannelsAreRefused) {
  tTask* task = analogTask("several", "Dev1/ai0:1", kFinite, 10);
  double value = -1;
  EXPECT_EQ(VyrRead1Chan1SampF64(task, 10.0, &value, errorOut), kErrorReadDoesNotFit);
  EXPECT_EQ(value, -1);
  UHandle data = array(7);
  EXPECT_EQ(VyrRead1ChanNSamp1DF64(task, 5, 10.0, data, errorOut), kErrorReadDoesNotFit);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
}

// -1 reads every sample a finite run has left, and what a continuous run
// has acquired.
TEST_F(Reads, MinusOneReadsAllAvailableOrAllRemaining) {
  tTask* finite = analogTask("remaining", "Dev1/ai0:2", kFinite, 100, 10000.0);
  UHandle data = array();
  ASSERT_EQ(VyrReadNChanNSamp2DF64(finite, 30, 10.0, data, errorOut), 0);
  ASSERT_EQ(VyrReadNChanNSamp2DF64(finite, -1, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 1), 70);
  for (int32_t s = 0; s < 70; ++s) ASSERT_EQ(at<double>(data, 2, 2 * 70 + s), expected(finite, 2, 30 + s));

  tTask* whole = analogTask("whole", "Dev1/ai0", kFinite, 50, 10000.0);
  ASSERT_EQ(VyrRead1ChanNSamp1DF64(whole, -1, 10.0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 50);

  tTask* continuous = analogTask("available", "Dev1/ai0:1", kContinuous, 1000, 1000.0);
  ASSERT_EQ(VyrControl(continuous, 0, &errorText), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ASSERT_EQ(VyrReadNChanNSamp2DI16Unscaled(continuous, -1, 10.0, data, errorOut), 0);
  const int32_t got = dim(data, 1);
  EXPECT_GT(got, 0);
  for (int32_t s = 0; s < got; ++s)
    ASSERT_EQ(at<int16_t>(data, 2, size_t(got) + s), qzvyxTesting::expectedUnscaledValue(continuous, 1, s, kI16));
}

// 0 samples succeeds with empty dimensions; the host's abort procedure is
// registered (and cleared again) only around reads of 2 or more samples.
TEST_F(Reads, ZeroSamplesSucceedsAndOnlyMultiSampleReadsRegisterTheAbort) {
  tTask* task = analogTask("zero", "Dev1/ai0:2", kFinite, 100);
  UHandle data = array(7);
  ASSERT_EQ(VyrReadNChanNSamp2DF64(task, 0, 10.0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(dim(data, 1), 0);
  ASSERT_EQ(VyrReadNChanNSamp2DI32Unscaled(task, 1, 10.0, data, errorOut), 0);
  ASSERT_EQ(VyrReadNChan1Samp1DF64(task, 10.0, data, errorOut), 0);
  EXPECT_TRUE(oxkrtTesting::cleanupCalls().empty());
  ASSERT_EQ(VyrReadNChanNSamp2DF64(task, 2, 10.0, data, errorOut), 0);
  const auto calls = oxkrtTesting::cleanupCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].procedure, nullptr);
  EXPECT_EQ(calls[0].argument, reinterpret_cast<uintptr_t>(task));
  EXPECT_EQ(calls[0].mode, 6);
  EXPECT_EQ(calls[1].procedure, nullptr);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0);
}

TEST_F(Reads, ARefusedAbortRegistrationReadsNothing) {
  tTask* task = analogTask("refused", "Dev1/ai0", kFinite, 100);
  oxkrtTesting::setCleanupRegistrationResult(2);
  UHandle data = array();
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrRead1ChanNSamp1DF64(task, 10, 10.0, data, errorOut), kErrorAbortRegistration);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  const auto reads = qzvyxTesting::callsTo("iTaskReader::read");
  ASSERT_EQ(reads.size(), 1u);  // called with the error, it reads nothing
  EXPECT_EQ(reads[0]["samplesPerChannelRead"], "0");
  // The refusal names the registrar's source and line.
  tStatus2 status;
  tOXKAbortRegistrar registrar;
  registrar.registerIfMultiSample(task, 2, status);
  EXPECT_EQ(status.getCode(), kErrorAbortRegistration);
  EXPECT_STREQ(status.getFile(), "tOXKAbortRegistrar");
  EXPECT_EQ(status.getLine(), 104u);
}

// A count below -1 is refused with the count as report item 48.
TEST_F(Reads, ACountBelowMinusOneIsRefusedWithTheCount) {
  tTask* task = analogTask("below", "Dev1/ai0:2", kFinite, 100);
  UHandle data = array(7);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrReadNChanNSamp2DU32Unscaled(task, -2, 10.0, data, errorOut), kErrorSampleCountBelowAll);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(dim(data, 1), 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());

  tStatus2 status;
  int64_t samples = -2;
  resolveSamplesPerChannel(task, samples, status);
  ASSERT_EQ(status.getCode(), kErrorSampleCountBelowAll);
  EXPECT_STREQ(status.getFile(), "read");
  EXPECT_EQ(status.getLine(), 160u);
  auto* description = nQZORB100::orbCast<nQZMDBG100::tStatus2Description>(status.getDescription());
  ASSERT_NE(description, nullptr);
  const nQZMDBG100::tReportItem* item = description->findReportItem(nQZMDBG100::kReportKeyRequestedCount);
  ASSERT_NE(item, nullptr);
  auto* count = nQZORB100::orbCast<nQZMDBG100::tIntrinsicTypeReportable<int64_t>>(item->reportable);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->getValues()[0], -2);
}

// An output that cannot hold the request is refused before anything is
// written into the host's memory: a count beyond the host's, a resize the
// host refuses, and a null handle (a new array would never reach the caller).
TEST_F(Reads, AnOutputThatCannotHoldTheRequestIsRefusedFirst) {
  tTask* task = analogTask("refusals", "Dev1/ai0:2", kFinite, 100);
  UHandle data = array(7);
  const int64_t sizeBefore = oxkrtTesting::handleSize(data);
  const long allocations = oxkrtTesting::allocationCount();
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrReadNChanNSamp2DF64(task, 0x7FFFFFFF, 10.0, data, nullptr), kErrorOutOfMemory);
  EXPECT_EQ(oxkrtTesting::handleSize(data), sizeBefore);
  EXPECT_EQ(oxkrtTesting::allocationCount(), allocations);
  EXPECT_EQ(dim(data, 0), 7);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
  EXPECT_EQ(VyrReadNChanNSamp2DF64(task, 0x7FFFFFFF, 10.0, data, errorOut), kErrorOutOfMemory);
  EXPECT_NE(oxkrtTest::text(errorOut), "");

  oxkrtTesting::failAllocation(1);
  EXPECT_EQ(VyrReadNChanNSamp2DI16Unscaled(task, 10, 10.0, data, errorOut), kErrorOutOfMemory);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());

  EXPECT_EQ(VyrRead1ChanNSamp1DF64(analogTask("nullData", "Dev1/ai0"), 10, 10.0, nullptr, errorOut),
            kErrorNullHandle);
  EXPECT_EQ(VyrReadNChan1Samp1DF64(task, 10.0, nullptr, errorOut), kErrorNullHandle);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
}

// A resize the host refuses leaves the handle as the caller passed it: a live
// block too small for the dimension sizes (0 or 4 bytes) is not written past,
// and a handle the host does not know gets nothing written into it.
TEST_F(Reads, ARefusedResizeWritesNothingIntoTheHandle) {
  tTask* task = analogTask("refusedResize", "Dev1/ai0:2", kFinite, 100);
  tTask* single = analogTask("refusedResizeSingle", "Dev1/ai0", kFinite, 100);
  const int32_t marker = 0x5A5A5A5A;
  for (const tArrayExport& e : kExports) {
    SCOPED_TRACE(e.name);
    tTask* target = e.form == tForm::kOneChannel ? single : task;
    for (size_t size : {size_t(0), size_t(4)}) {
      SCOPED_TRACE(size);
      UHandle data = ::DSNewHandle(size);
      ASSERT_NE(data, nullptr);
      if (size == 4) std::memcpy(*data, &marker, 4);
      oxkrtTesting::failAllocation(1);
      EXPECT_EQ(e.read(target, 10, 10.0, 0, data, errorOut), kErrorOutOfMemory);
      oxkrtTesting::failAllocation(0);
      EXPECT_NE(oxkrtTest::text(errorOut), "");
      EXPECT_EQ(oxkrtTesting::handleSize(data), int64_t(size));
      if (size == 4) {
        int32_t kept = 0;
        std::memcpy(&kept, *data, 4);
        EXPECT_EQ(kept, marker);
      }
      ::DSDisposeHandle(data);
    }
    // A block the host never made: its resize is refused as unknown.
    alignas(8) int32_t foreign[2] = {marker, marker};
    UPtr block = reinterpret_cast<UPtr>(foreign);
    EXPECT_EQ(e.read(target, 10, 10.0, 0, &block, errorOut), kErrorOutOfMemory);
    EXPECT_NE(oxkrtTest::text(errorOut), "");
    EXPECT_EQ(foreign[0], marker);
    EXPECT_EQ(foreign[1], marker);
  }
}

// A read refused after its output was sized keeps the array as sized: no
// sample in it (dimensions 0), its block that of the request.
TEST_F(Reads, ARefusedReadKeepsTheArrayAsSized) {
  // At 1 Hz no sample comes within the read's timeout.
  tTask* task = analogTask("refusedLarge", "Dev1/ai0:1", kContinuous, 1000, 1.0);
  UHandle data = array(7);
  EXPECT_EQ(VyrReadNChanNSamp2DI16Unscaled(task, 1 << 20, 0.0, data, errorOut), kErrorReadTimedOut);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(dim(data, 1), 0);
  EXPECT_GE(oxkrtTesting::handleSize(data), 8 + 2 * 2 * (int64_t(1) << 20));
}

// A timeout returns its error with text and the samples that came, their
// channel rows closed up for the count actually read.
TEST_F(Reads, ATimeoutReturnsTheSamplesThatArrived) {
  tTask* task = analogTask("timeout", "Dev1/ai0:2", kFinite, 1000, 200.0);
  UHandle data = array();
  EXPECT_EQ(VyrReadNChanNSamp2DF64(task, 100, 0.2, data, errorOut), kErrorReadTimedOut);
  expectRowsOfATimedOutRead<double>(data, errorOut, 3, 100, [&](uint32_t c, int32_t s) { return expected(task, c, s); });
}

// A negative incoming status empties the output and returns 0 with nothing
// else done, whatever the task; a warning reads normally.
TEST_F(Reads, AnIncomingErrorEmptiesTheOutputAndCallsNothing) {
  tTask* task = analogTask("incoming", "Dev1/ai0:2", kFinite, 100);
  for (const tArrayExport& e : kExports) {
    if (!e.takesIncoming) continue;
    SCOPED_TRACE(e.name);
    for (tTask* target : {task, static_cast<tTask*>(nullptr)}) {
      UHandle data = array(7);
      qzvyxTesting::clearCallLog();
      EXPECT_EQ(e.read(target, 10, 10.0, -1, data, errorOut), 0);
      EXPECT_EQ(dim(data, 0), 0);
      if (e.form == tForm::k2D) {
        EXPECT_EQ(dim(data, 1), 0);
      }
      EXPECT_TRUE(qzvyxTesting::callLog().empty());
      EXPECT_EQ(oxkrtTest::text(errorOut), "");
    }
  }
  tTask* warned = analogTask("warned", "Dev1/ai0", kFinite, 100);
  for (const tArrayExport& e : kExports) {
    if (!e.takesIncoming) continue;
    SCOPED_TRACE(e.name);
    UHandle data = array();
    EXPECT_EQ(e.read(warned, 2, 10.0, 5, data, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_GT(dim(data, 0), 0);
  }
}

TEST_F(Reads, ATaskWithoutInputChannelsHasNoReader) {
  tTask* task = analogTask("noInputs", "", kFinite, 0, 0.0);
  for (const tArrayExport& e : kExports) {
    SCOPED_TRACE(e.name);
    UHandle data = array(7);
    EXPECT_EQ(e.read(task, 10, 10.0, 0, data, errorOut), kErrorNoReaderOrWriter);
    EXPECT_EQ(dim(data, 0), 0);
    EXPECT_NE(oxkrtTest::text(errorOut), "");
    const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
    EXPECT_EQ(reported.file, "tTask");
    EXPECT_EQ(reported.line, 33u);
  }
  double value = 3.5;
  EXPECT_EQ(VyrRead1Chan1SampF64(task, 10.0, &value, errorOut), kErrorNoReaderOrWriter);
  EXPECT_EQ(value, 3.5);
}

// A task the framework does not know gives its error and leaves the output
// as the caller passed it: nothing is touched without the task's lock.
TEST_F(Reads, AnUnknownTaskLeavesTheOutputUntouched) {
  tTask* stale = analogTask("stale", "Dev1/ai0", kFinite, 100);
  ASSERT_EQ(VyrDestroyTask(stale, &errorText), 0);
  for (tTask* task : {stale, static_cast<tTask*>(nullptr)})
    for (const tArrayExport& e : kExports) {
      SCOPED_TRACE(e.name);
      UHandle data = array(7);
      EXPECT_EQ(e.read(task, 10, 10.0, 0, data, errorOut), kErrorInvalidTask);
      EXPECT_EQ(dim(data, 0), 7);
      EXPECT_NE(oxkrtTest::text(errorOut), "");
    }
  double value = 3.5;
  EXPECT_EQ(VyrRead1Chan1SampF64(stale, 10.0, &value, errorOut), kErrorInvalidTask);
  EXPECT_EQ(value, 3.5);
}

// The reader's timeout attribute is written only when the timeout differs
// from the last one the library wrote.
TEST_F(Reads, TheReadTimeoutIsWrittenOnlyWhenItChanged) {
  tTask* task = analogTask("timeoutAttribute", "Dev1/ai0", kFinite, 100);
  auto attribute = [&]() -> nQZMEL200::tAttribute<double>& {
    tStatus2 status;
    return *nQZORB100::orbCast<nQZMEL200::tAttribute<double>>(
        task->getReader()->getAttribute(nQZMSAI100::kAttributeReadTimeout, status));
  };
  double value = 0;
  ASSERT_EQ(VyrRead1Chan1SampF64(task, 7.0, &value, errorOut), 0);
  EXPECT_EQ(attribute().coercedValue, 7.0);
  EXPECT_EQ(task->cachedReadTimeout(), 7.0);
  // Changed behind the library's back: the same timeout writes nothing.
  attribute().desiredValue = attribute().coercedValue = 99.0;
  ASSERT_EQ(VyrRead1Chan1SampF64(task, 7.0, &value, errorOut), 0);
  EXPECT_EQ(attribute().coercedValue, 99.0);
  ASSERT_EQ(VyrRead1Chan1SampF64(task, 8.0, &value, errorOut), 0);
  EXPECT_EQ(attribute().coercedValue, 8.0);
  // A timeout the attribute refuses stays unwritten, so it is tried again.
  EXPECT_LT(VyrRead1Chan1SampF64(task, -5.0, &value, errorOut), 0);
  EXPECT_EQ(attribute().coercedValue, 8.0);
  EXPECT_NE(task->cachedReadTimeout(), -5.0);
}

// A read allocates nothing that grows with its sample count beyond the
// host's output array: the same allocations for 16 samples as for 8000.
TEST_F(Reads, ReadingAllocatesNothingInProportionToTheCount) {
  tTask* task = analogTask("allocations", "Dev1/ai0:3", kFinite, 100000, 100000.0);
  expectAllocationsIndependentOfTheCount(
      [&](int32_t samples, UHandle data) {
        ASSERT_EQ(VyrReadNChanNSamp2DF64(task, samples, 10.0, data, errorOut), 0);
        ASSERT_EQ(dim(data, 1), samples);
      },
      16, 8000);
}

}  // namespace
}  // namespace readTest
