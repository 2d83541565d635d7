// The waveform writes as a host program calls them, on the simulated writer:
// each waveform's samples written in place to its channel, the checks of
// the waveforms, the task's timing from their dt, the one-sample forms, the
// host's failures, and every record and waveform given back whatever failed.
#include <oxkrt_testing.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include <qzvyx/channelApi.h>
#include <qzvyx/timingAttributes.h>

#include <qzmdbg/tStatus2Description.h>
#include <qzpalu_testing.h>

#include "source/qzoxkai/writes/oxkwriteWaveform.h"
#include "reportedPlace.h"
#include "waveformReadSupport.h"

namespace waveformTest {
namespace {

using nQZMDBG100::tStatus2;
using oxkrtTesting::tWaveformOperation;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class WaveformWrites : public WaveformReadTest {
 protected:
  // An array of analog waveforms, waveform i of samples[i] values i + k/1000
  // and dt dts[i].
  iHostWaveformArray* analogArray(const std::vector<int32_t>& samples, const std::vector<double>& dts) {
    auto* array = static_cast<iHostWaveformArray*>(waveformArray());
    EXPECT_EQ(array->resizeArray(kHostWaveformAnalog, uint32_t(samples.size()), 0), 0);
    for (uint32_t i = 0; i < samples.size(); ++i) {
      std::vector<double> values;
      for (int32_t k = 0; k < samples[i]; ++k) values.push_back(i + k / 1000.0);
      iHostWaveform* w = nullptr;
      EXPECT_EQ(array->getElement(i, &w), 0);
      EXPECT_TRUE(oxkrtTesting::setAnalogWaveform(w, values, dts[i]));
      w->release();
    }
    return array;
  }
  // An array of digital waveforms of `samples` samples, waveform i of lines[i] lines.
  iHostWaveformArray* digitalArray(const std::vector<uint32_t>& lines, uint32_t samples) {
    auto* array = static_cast<iHostWaveformArray*>(waveformArray(kHostClassDigitalWaveformArray));
    EXPECT_EQ(array->resizeArray(kHostWaveformDigital, uint32_t(lines.size()), 0), 0);
    for (uint32_t i = 0; i < lines.size(); ++i) {
      iHostWaveform* w = nullptr;
      EXPECT_EQ(array->getElement(i, &w), 0);
      std::vector<uint8_t> states(size_t(lines[i]) * samples);
      for (size_t s = 0; s < states.size(); ++s) states[s] = uint8_t(s % 3 == 0);
      EXPECT_TRUE(oxkrtTesting::setDigitalWaveform(w, lines[i], states, 0.001));
      w->release();
    }
    return array;
  }
  // The clock master's timing attribute.
  template <class T>
  static nQZMEL200::tAttribute<T>* timing(tTask* task, uint32_t identifier) {
    nQZMSAI100::tAttributePtrList list;
    tStatus2 status;
    nQZMSAI100::getClockMasterTimingAttributePtrList(*task, nQZMSAI100::emptyDeviceListW(), identifier, list, status);
    EXPECT_GE(list.size(), 1u);
    return list.size() ? nQZORB100::orbCast<nQZMEL200::tAttribute<T>>(list[0]) : nullptr;
  }
  static void setFlag(tTask* task, uint32_t on) { timing<uint32_t>(task, 0x30FC)->coercedValue = on; }
  // A task of three analog outputs clocked at `rate`, its rate and samples per
  // channel back at their defaults as a task whose timing the user left alone.
  tTask* clockedOutputs(const std::string& name, bool userSetRate = false, double rate = 1000.0) {
    tTask* task = create(name, "Dev1/ao0:1,Dev2/ao0");
    EXPECT_EQ(sampleClock(task, kFinite, 1000, rate), 0) << oxkrtTest::text(errorText);
    if (!userSetRate)
      for (nQZMEL200::iAttribute* a : {static_cast<nQZMEL200::iAttribute*>(timing<double>(task, 0x1344)),
                                       static_cast<nQZMEL200::iAttribute*>(timing<uint64_t>(task, 0x1310))})
        static_cast<nQZMEL200::tAttributeBase*>(a)->state = nQZMEL200::kAttributeStateDefault;
    return task;
  }
  int32_t written = -1;
};

// 3 waveforms of 1000 samples reach their channels; the strategy's buffers
// are the records' own data; every waveform is given back.
TEST_F(WaveformWrites, EachWaveformReachesItsChannelInPlace) {
  tTask* task = clockedOutputs("inPlace", true);
  iHostWaveformArray* array = analogArray({1000, 1000, 1000}, {0.001, 0.001, 0.001});
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, array, &written, errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(written, 1000);
  const auto records = qzvyxTesting::writeRecords(task);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].strategyType.find("ArrayPerChannel"), std::string::npos);
  EXPECT_EQ(records[0].channelCount, 3);
  ASSERT_EQ(task->analogWaveformBufferList().size(), 3u);
  for (uint32_t c = 0; c < 3; ++c) {
    iHostWaveform* w = elementsOf(array)[c];
    tHostWaveformRecord record{};
    ASSERT_EQ(w->acquireRecord(kHostRecordRead, &record), 0);
    EXPECT_EQ(task->analogWaveformBufferList()[c], record.data) << "the record's own data";
    w->releaseRecord(&record);
    qzvyxTesting::tOutputBuffer buffer;
    ASSERT_TRUE(qzvyxTesting::outputBuffer(task, c, buffer));
    ASSERT_GE(buffer.samples.size(), 1000u);
    EXPECT_DOUBLE_EQ(buffer.samples[999].value, c + 0.999);
  }
  expectNothingTaken(array);
  // A rate the user set stays.
  EXPECT_EQ(timing<double>(task, 0x1344)->coercedValue, 1000.0);
  EXPECT_EQ(timing<double>(task, 0x1344)->state, nQZMEL200::kAttributeStateSet);
}

// Waveforms that differ in sample count, type or dt (the flag set) are
// refused with nothing written and every waveform given back; without the
// flag any dt is taken.
TEST_F(WaveformWrites, WaveformsThatDisagreeAreRefused) {
  struct tCase {
    const char* name;
    std::vector<int32_t> samples;
    std::vector<double> dts;
    uint32_t flag;
    int32_t code;
  };
  const tCase cases[] = {
      {"counts", {100, 99}, {0.001, 0.001}, 1, kErrorSampleCountMismatch},
      {"relative", {2, 2}, {200, 200.00001}, 1, 0},
      {"absolute", {2, 2}, {0.001, 0.0010000001}, 1, 0},
      {"apart", {2, 2}, {200, 200.001}, 1, kErrorWaveformIntervalsDiffer},
      {"nan", {2, 2}, {200, kNaN}, 1, kErrorWaveformIntervalsDiffer},
      {"apartUnchecked", {2, 2}, {200, 200.001}, 0, 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    tTask* task = create(std::string("disagree") + c.name, "Dev1/ao0:1");
    setFlag(task, c.flag);
    iHostWaveformArray* array = analogArray(c.samples, c.dts);
    EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 1, array, &written, errorText), c.code)
        << oxkrtTest::text(errorText);
    EXPECT_EQ(qzvyxTesting::writeRecords(task).size(), c.code ? 0u : 1u);
    expectNothingTaken(array);
  }
  // An analog write of digital waveforms.
  tTask* task = create("wrongType", "Dev1/ao0");
  iHostWaveformArray* digital = digitalArray({8}, 2);
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 1, digital, &written, errorText), kErrorNotAnalogWaveform);
  expectNothingTaken(digital);

  // A failed putRecord: the error stays the first one, and every waveform is
  // still released.
  tTask* counts = create("countsPut", "Dev1/ao0:1");
  iHostWaveformArray* array = analogArray({100, 99}, {0.001, 0.001});
  oxkrtTesting::failWaveformOperation(tWaveformOperation::releaseRecord, 1);
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(counts, 10.0, 1, array, &written, errorText), kErrorSampleCountMismatch);
  oxkrtTesting::failWaveformOperation(tWaveformOperation::releaseRecord, 0);
  for (iHostWaveform* w : elementsOf(array)) EXPECT_EQ(contentOf(w).references, 1);
  EXPECT_EQ(contentOf(elementsOf(array)[1]).recordAccess, 0u) << "the second record given back after the first failed";
}

// With the flag set, dt 0.001 x 500 samples set the clock master's rate and
// samples per channel (state 2) and mark the task not verified; the same
// again changes nothing; several clock masters and an unusable dt are
// refused; a task timed on demand takes no timing.
TEST_F(WaveformWrites, TheWaveformsDtSetsTheSampleClock) {
  tTask* task = clockedOutputs("timing");
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({500, 500, 500}, {0.001, 0.001, 0.001}), &written,
                                    errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(timing<double>(task, 0x1344)->desiredValue, 1000.0);
  EXPECT_EQ(timing<double>(task, 0x1344)->state, nQZMEL200::kAttributeStateSetForCaller);
  EXPECT_EQ(timing<uint64_t>(task, 0x1310)->desiredValue, 500u);
  EXPECT_EQ(timing<uint64_t>(task, 0x1310)->state, nQZMEL200::kAttributeStateSetForCaller);
  const size_t marks = qzvyxTesting::callsTo("setAttributeStateNotVerified").size();
  EXPECT_GE(marks, 1u);
  qzvyxTesting::emptyOutputBuffer(task);
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({500, 500, 500}, {0.001, 0.001, 0.001}), &written,
                                    errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(qzvyxTesting::callsTo("setAttributeStateNotVerified").size(), marks) << "nothing changed";

  // One waveform: its dt is the task's without a comparison.
  for (double dt : {kNaN, std::numeric_limits<double>::infinity(), 1e-320, 0.0, -0.001}) {
    SCOPED_TRACE(dt);
    EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({2}, {dt}), &written, errorText),
              kErrorInvalidWaveformTiming);
    EXPECT_EQ(timing<double>(task, 0x1344)->desiredValue, 1000.0);
  }
  // An empty array has a dt of 0.
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({}, {}), &written, errorText),
            kErrorInvalidWaveformTiming);
  setFlag(task, 0);
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({}, {}), &written, errorText), 0);
  EXPECT_EQ(written, 0);
  setFlag(task, 1);

  ASSERT_NE(qzvyxTesting::addTimingObject(task, false), nullptr);
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({2, 2, 2}, {0.002, 0.002, 0.002}), &written,
                                    errorText),
            kErrorDevicesDisagree);
  EXPECT_EQ(timing<double>(task, 0x1344)->desiredValue, 1000.0);

  tTask* onDemand = create("onDemandTiming", "Dev1/ao0:1,Dev2/ao0");
  const double rate = timing<double>(onDemand, 0x1344)->desiredValue;
  const uint32_t state = timing<double>(onDemand, 0x1344)->state;
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(onDemand, 10.0, 1, analogArray({1, 1, 1}, {0.5, 0.5, 0.5}), &written, errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(timing<double>(onDemand, 0x1344)->desiredValue, rate);
  EXPECT_EQ(timing<double>(onDemand, 0x1344)->state, state);
}

// The one-sample forms refuse 2 samples after the auto-start flag, the
// timeout and the timing are applied; the N-sample forms register the
// abort procedure from 2 samples per channel.
TEST_F(WaveformWrites, OneSampleFormsAndTheAbortRegistration) {
  tTask* task = clockedOutputs("oneSample");
  EXPECT_EQ(VyrWriteNChan1Samp1DWfm(task, 7.5, 0, analogArray({2, 2, 2}, {0.004, 0.004, 0.004}), &written,
                                    errorText),
            kErrorOneSampleWaveformTooLong);
  EXPECT_TRUE(qzvyxTesting::writeRecords(task).empty());
  EXPECT_EQ(timing<double>(task, 0x1344)->desiredValue, 250.0);
  EXPECT_EQ(task->cachedWriteTimeout(), 7.5);

  tTask* onDemand = create("oneSampleOnDemand", "Dev1/ao0:1");
  ASSERT_EQ(VyrWriteNChan1Samp1DWfm(onDemand, 10.0, 1, analogArray({1, 1}, {1, 1}), &written, errorText), 0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(written, 1);
  size_t since = oxkrtTesting::cleanupCalls().size();
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(onDemand, 10.0, 1, analogArray({1, 1}, {1, 1}), &written, errorText), 0);
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since);
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(onDemand, 10.0, 1, analogArray({2, 2}, {1, 1}), &written, errorText), 0);
  const auto calls = oxkrtTesting::cleanupCalls();
  ASSERT_EQ(calls.size(), since + 2);
  EXPECT_NE(calls[since].procedure, nullptr);
  EXPECT_EQ(calls[since + 1].procedure, nullptr);
}

// A failed getCount, getElement or getRecord is the host's code, with every
// record taken given back; a task without a writer takes no waveform.
TEST_F(WaveformWrites, HostFailuresGiveEverythingBack) {
  for (tWaveformOperation operation :
       {tWaveformOperation::getCount, tWaveformOperation::getElement, tWaveformOperation::acquireRecord}) {
    SCOPED_TRACE(int(operation));
    tTask* task = create("hostFails" + std::to_string(int(operation)), "Dev1/ao0:1,Dev2/ao0");
    iHostWaveformArray* array = analogArray({2, 2, 2}, {1, 1, 1});
    // The trace is off: the first call of each operation is the write's own;
    // the third waveform's fails.
    oxkrtTesting::failWaveformOperation(operation, operation == tWaveformOperation::getCount ? 1 : 3);
    EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 1, array, &written, errorText), kHostWaveformInjectedFailure);
    oxkrtTesting::failWaveformOperation(operation, 0);
    EXPECT_TRUE(qzvyxTesting::writeRecords(task).empty());
    expectNothingTaken(array);
  }
  tTask* inputs = voltageTask("Dev1/ai0");
  qzvyxTesting::clearCallLog();
  iHostWaveformArray* untouched = analogArray({2}, {1});
  const size_t calls = oxkrtTesting::waveformCalls().size();
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(inputs, 10.0, 1, untouched, &written, errorText),
            kErrorNoReaderOrWriter);
  EXPECT_EQ(oxkrtTesting::waveformCalls().size(), calls + 0) << "no waveform taken";
}

// Digital waveforms fill the channel-width list from their records; one
// wider than its channel is refused.
TEST_F(WaveformWrites, DigitalWaveformsGiveTheChannelWidths) {
  tTask* task = create("digital", "");
  tStatus2 status;
  nQZPAL100::tVector<nQZMSAI100::tWideString> names;
  nQZMSAI100::MAPICreateDOPortChan(task, u"Dev1/port0/line0:2", u"", names, status);
  nQZMSAI100::MAPICreateDOPortChan(task, u"Dev1/port1", u"", names, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  iHostWaveformArray* array = digitalArray({3, 8}, 4);
  ASSERT_EQ(VyrWriteNChanNSamp1DDigWfm(task, 10.0, 1, array, &written, errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(written, 4);
  ASSERT_EQ(task->channelWidthList().size(), 2u);
  EXPECT_EQ(task->channelWidthList()[0], 3u);
  EXPECT_EQ(task->channelWidthList()[1], 8u);
  expectNothingTaken(array);
  iHostWaveformArray* wide = digitalArray({4, 8}, 1);
  EXPECT_EQ(VyrWriteNChan1Samp1DDigWfm(task, 10.0, 1, wide, &written, errorText), kErrorWriteDoesNotFit);
  EXPECT_EQ(written, 0);
  expectNothingTaken(wide);
}

}  // namespace
}  // namespace waveformTest

namespace waveformTest {
namespace {

// A single waveform where an array belongs is refused before anything is
// called through it, also by the trace.
TEST_F(WaveformWrites, AWaveformIsNotTakenForAnArray) {
  tTask* task = create("notAnArray", "Dev1/ao0");
  void* single = waveform();
  const size_t calls = oxkrtTesting::waveformCalls().size();
  int32_t written = -1;
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 1, single, &written, errorText), kErrorWrongClass);
  EXPECT_EQ(oxkrtTesting::waveformCalls().size(), calls);
  EXPECT_EQ(written, 0);
}


// A rate the user set keeps the waveforms' timing off the task altogether:
// the samples per channel stay as they were, though the user left them alone.
TEST_F(WaveformWrites, ARateTheUserSetKeepsTheSamplesPerChannel) {
  tTask* task = clockedOutputs("userRate");
  timing<double>(task, 0x1344)->state = nQZMEL200::kAttributeStateSet;
  const uint64_t samples = timing<uint64_t>(task, 0x1310)->desiredValue;
  ASSERT_EQ(VyrWriteNChanNSamp1DWfm(task, 10.0, 0, analogArray({500, 500, 500}, {0.002, 0.002, 0.002}), &written,
                                    errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(timing<double>(task, 0x1344)->desiredValue, 1000.0);
  EXPECT_EQ(timing<uint64_t>(task, 0x1310)->desiredValue, samples);
  EXPECT_EQ(timing<uint64_t>(task, 0x1310)->state, nQZMEL200::kAttributeStateDefault);
}

// Several clock masters refuse the timing at the rate's line, with no
// property named in the error's report.
TEST_F(WaveformWrites, SeveralClockMastersNameNoProperty) {
  tTask* task = clockedOutputs("severalMasters");
  ASSERT_NE(qzvyxTesting::addTimingObject(task, false), nullptr);
  tStatus2 status;
  nQZOXKAI100::applyWaveformTiming(*task, 0.002, 10, status);
  EXPECT_EQ(status.getCode(), kErrorDevicesDisagree);
  EXPECT_EQ(status.getLine(), 213u);
  const nQZMDBG100::tStatus2Description* description = status.getDescription();
  EXPECT_TRUE(!description || !description->findReportItem(nQZMDBG100::kReportKeyPropertyID));
}

// Each refusal of a waveform write names its source and line in the
// caller's status: the analog and the digital forms each their own.
TEST_F(WaveformWrites, RefusalsNameTheirPlaces) {
  auto digitalOutputs = [&](const std::string& name) {
    tTask* task = create(name, "");
    tStatus2 status;
    nQZPAL100::tVector<nQZMSAI100::tWideString> names;
    nQZMSAI100::MAPICreateDOPortChan(task, u"Dev1/port0", u"", names, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return task;
  };
  using tWrite = int32_t (*)(VyrTaskHandle, double, uint8_t, void*, int32_t*, LStrHandle);
  struct tCase {
    const char* name;
    bool digital;
    tWrite write;
    std::function<void*(tTask*)> make;  // the waveforms, with whatever fails armed
    int32_t code;
    const char* file;
    uint32_t line;
  };
  const auto threeAnalog = [&](tTask*) { return analogArray({2, 2, 2}, {0.001, 0.001, 0.001}); };
  const auto oneDigital = [&](tTask*) { return digitalArray({8}, 2); };
  // The waveforms made, then the n-th call of a host operation (or the first
  // host allocation) armed to fail.
  auto failing = [](tWaveformOperation operation, long nth, std::function<void*(tTask*)> make) {
    return [=](tTask* task) {
      void* array = make(task);
      oxkrtTesting::failWaveformOperation(operation, nth);
      return array;
    };
  };
  auto allocationFailing = [](std::function<void*(tTask*)> make) {
    return [=](tTask* task) {
      void* array = make(task);
      oxkrtTesting::failAllocation(1);
      return array;
    };
  };
  const tCase cases[] = {
      {"analogOfDigital", false, VyrWriteNChanNSamp1DWfm, [&](tTask*) { return digitalArray({8}, 2); },
       kErrorNotAnalogWaveform, "oxkwrite", 159},
      {"digitalOfAnalog", true, VyrWriteNChanNSamp1DDigWfm, [&](tTask*) { return analogArray({2}, {0.001}); },
       kErrorNotDigitalWaveform, "oxkwrite", 161},
      {"counts", false, VyrWriteNChanNSamp1DWfm, [&](tTask*) { return analogArray({3, 2, 2}, {0.001, 0.001, 0.001}); },
       kErrorSampleCountMismatch, "oxkwrite", 166},
      {"intervals", false, VyrWriteNChanNSamp1DWfm,
       [&](tTask* task) {
         setFlag(task, 1);
         return analogArray({2, 2, 2}, {0.001, 0.001, 0.002});
       },
       kErrorWaveformIntervalsDiffer, "oxkwrite", 170},
      {"analogCount", false, VyrWriteNChanNSamp1DWfm, failing(tWaveformOperation::getCount, 1, threeAnalog),
       kHostWaveformInjectedFailure, "oxkwrite", 242},
      {"digitalCount", true, VyrWriteNChanNSamp1DDigWfm, failing(tWaveformOperation::getCount, 1, oneDigital),
       kHostWaveformInjectedFailure, "oxkwrite", 306},
      {"element", false, VyrWriteNChanNSamp1DWfm, failing(tWaveformOperation::getElement, 2, threeAnalog),
       kHostWaveformInjectedFailure, "oxkwrite", 131},
      {"record", false, VyrWriteNChanNSamp1DWfm, failing(tWaveformOperation::acquireRecord, 2, threeAnalog),
       kHostWaveformInjectedFailure, "oxkwrite", 137},
      {"givenBack", false, VyrWriteNChanNSamp1DWfm, failing(tWaveformOperation::releaseRecord, 1, threeAnalog),
       kHostWaveformInjectedFailure, "oxkread", 349},
      {"analogBlocks", false, VyrWriteNChanNSamp1DWfm, allocationFailing(threeAnalog), kErrorOutOfMemory,
       "oxkwrite", 250},
      {"digitalBlocks", true, VyrWriteNChanNSamp1DDigWfm, allocationFailing(oneDigital), kErrorOutOfMemory,
       "oxkwrite", 314},
      {"analogOneSample", false, VyrWriteNChan1Samp1DWfm, threeAnalog, kErrorOneSampleWaveformTooLong, "oxkwrite", 2172},
      {"digitalOneSample", true, VyrWriteNChan1Samp1DDigWfm, oneDigital, kErrorOneSampleWaveformTooLong, "oxkwrite",
       1724},
      {"noInterval", false, VyrWriteNChanNSamp1DWfm,
       [&](tTask* task) {
         setFlag(task, 1);
         return analogArray({}, {});
       },
       kErrorInvalidWaveformTiming, "write", 183},
  };
  int n = 0;
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("places") + std::to_string(n++);
    tTask* task = c.digital ? digitalOutputs(name) : clockedOutputs(name);
    void* array = c.make(task);
    const int32_t code = c.write(task, 10.0, 0, array, &written, errorText);
    oxkrtTesting::failAllocation(0);
    for (tWaveformOperation operation : {tWaveformOperation::getCount, tWaveformOperation::getElement,
                                         tWaveformOperation::acquireRecord, tWaveformOperation::releaseRecord})
      oxkrtTesting::failWaveformOperation(operation, 0);
    EXPECT_EQ(code, c.code) << oxkrtTest::text(errorText);
    qzTestSupport::expectReportedAt(c.code, c.file, c.line);
  }
  // A task without a writer takes no waveform at all.
  tTask* inputs = voltageTask("Dev1/ai0");
  EXPECT_EQ(VyrWriteNChanNSamp1DWfm(inputs, 10.0, 1, analogArray({2}, {1}), &written, errorText),
            kErrorNoReaderOrWriter);
  qzTestSupport::expectReportedAt(kErrorNoReaderOrWriter, "tTask", 48);
}

// The timing attributes' lists that cannot be made fail at their places:
// the sample clock rate's, then the samples per channel's.
TEST_F(WaveformWrites, TimingListsThatCannotBeMadeFailAtTheirPlaces) {
  tTask* task = clockedOutputs("timingLists");
  std::set<uint32_t> reached;
  for (long n = 1; n < 200; ++n) {
    tStatus2 status;
    const long before = qzpalTesting::allocationCount();
    qzpalTesting::failAllocation(n);
    nQZOXKAI100::applyWaveformTiming(*task, 0.002, 10 + n, status);
    qzpalTesting::failAllocation(0);
    if (qzpalTesting::allocationCount() - before < n) break;  // nothing failed: the call is done
    if (status.getCode() == kErrorOutOfMemory && std::string(status.getFile()) == "write")
      reached.insert(status.getLine());
  }
  EXPECT_TRUE(reached.count(198));
  EXPECT_TRUE(reached.count(236));
}

}  // namespace
}  // namespace waveformTest
