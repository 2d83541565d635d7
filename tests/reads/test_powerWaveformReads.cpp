// The power waveform reads: a voltage and a current waveform per channel
// with its timing, what the outputs hold after empty, refused and failed
// reads, the trace, and every host object given back whichever host
// operation fails.
#include "expectStatus.h"
#include "powerReadSupport.h"
#include "tracingFixture.h"

namespace {

using namespace powerTest;
using oxkrtTesting::tWaveformOperation;

using PowerWaveforms = tracingTests::tTraced<PowerReadTest>;

TEST_F(PowerWaveforms, EachChannelGetsAVoltageAndACurrentWaveformWithItsTiming) {
  for (int32_t mode : {10140, 10141, 10287}) {
    SCOPED_TRACE(mode);
    tTask* task = supplyTask();
    setMode(task, mode);
    start(task, 4);
    void* voltage = waveformArray();
    void* current = waveformArray();
    ASSERT_EQ(VyrPowerReadNChanNSamp1DWfm(task, 4, 5.0, voltage, current, errorText), 0) << oxkrtTest::text(errorText);
    nQZMSEL200::tSSTimeAbsolute t0{};
    ASSERT_TRUE(qzvyxTesting::expectedSampleTime(task, 0, t0));
    const std::vector<iHostWaveform*> voltages = elementsOf(voltage), currents = elementsOf(current);
    ASSERT_EQ(voltages.size(), 2u);
    ASSERT_EQ(currents.size(), 2u);
    for (uint32_t c = 0; c < 2; ++c) {
      const tWaveformContent v = contentOf(voltages[c]), i = contentOf(currents[c]);
      ASSERT_EQ(v.values.size(), 4u);
      ASSERT_EQ(i.values.size(), 4u);
      for (uint32_t k = 0; k < 4; ++k) {
        const auto pair = qzvyxTesting::expectedPowerPair(task, c, k);
        EXPECT_EQ(v.values[k], pair.voltage);
        EXPECT_EQ(i.values[k], pair.current);
      }
      for (const tWaveformContent* w : {&v, &i}) {
        EXPECT_EQ(w->dt, mode == 10287 ? 1.0 : 1.0 / 1000);
        if (mode != 10287) {
          EXPECT_EQ(w->t0.seconds, t0.seconds);
        }
        EXPECT_EQ(w->attributes.count("channelName"), mode == 10141 ? 1u : 0u) << "named attributes reach both";
      }
    }
    expectNothingTaken(voltage);
    expectNothingTaken(current);
    VyrControl(task, nQZMSAI100::kActionStop, nullptr);
  }
  // One channel into two single waveforms.
  tTask* one = supplyTask("Dev3/power1", 2.0, 1.0);
  void* voltage = waveform();
  void* current = waveform();
  ASSERT_EQ(VyrPowerRead1ChanNSampWfm(one, 3, 5.0, voltage, current, errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(contentOf(voltage).values.size(), 3u);
  EXPECT_EQ(contentOf(current).values[2], qzvyxTesting::expectedPowerPair(one, 0, 2).current);
  EXPECT_NEAR(contentOf(current).values[2], 0.2, 0.001) << "2 V into 10 ohms";
  expectNothingTaken(voltage);
  expectNothingTaken(current);
}

TEST_F(PowerWaveforms, TheOutputsShowWhatWasRead) {
  tTask* task = supplyTask();
  void* voltage = waveformArray();
  void* current = waveformArray();
  // Nothing asked for: one empty waveform per channel.
  ASSERT_EQ(VyrPowerReadNChanNSamp1DWfm(task, 0, 5.0, voltage, current, errorText), 0);
  ASSERT_EQ(elementsOf(voltage).size(), 2u);
  EXPECT_EQ(contentOf(elementsOf(current)[1]).values.size(), 0u);
  // A refused count leaves them; a timeout delivers the pairs read before it.
  EXPECT_STATUS(kErrorSampleCountBelowAll, VyrPowerReadNChanNSamp1DWfm(task, -2, 5.0, voltage, current, errorText),
                errorText);
  EXPECT_EQ(elementsOf(voltage).size(), 2u);
  start(task, 1000);
  EXPECT_STATUS(kErrorReadTimedOut, VyrPowerReadNChanNSamp1DWfm(task, 1000, 0.05, voltage, current, errorText),
                errorText);
  const size_t read = contentOf(elementsOf(voltage)[0]).values.size();
  EXPECT_GT(read, 0u);
  EXPECT_LT(read, 1000u);
  EXPECT_EQ(contentOf(elementsOf(current)[1]).values.back(),
            qzvyxTesting::expectedPowerPair(task, 1, read - 1).current);
  expectNothingTaken(voltage);
  expectNothingTaken(current);
  VyrControl(task, nQZMSAI100::kActionStop, nullptr);

  // A task whose lock cannot be had: both outputs emptied.
  void* single[2] = {waveform(), waveform()};
  for (void* w : single) ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(w, {1.0, 2.0}));
  tTask* gone = qzvyxTesting::createTask(u"gone");
  ASSERT_TRUE(qzvyxTesting::destroyTask(gone));
  EXPECT_NE(VyrPowerRead1ChanNSampWfm(gone, 2, 5.0, single[0], single[1], errorText), 0);
  for (void* w : single) EXPECT_EQ(contentOf(w).values.size(), 0u);

  // An object of the other class is refused, and nothing is called through it.
  for (void* w : single) ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(w, {1.0, 2.0}));
  EXPECT_STATUS(kErrorWrongClass, VyrPowerReadNChanNSamp1DWfm(task, 2, 5.0, single[0], voltage, errorText), errorText);
  EXPECT_EQ(contentOf(single[0]).values.size(), 2u);
  EXPECT_STATUS(kErrorWrongClass, VyrPowerRead1ChanNSampWfm(task, 2, 5.0, single[1], voltage, errorText), errorText);
  EXPECT_EQ(contentOf(single[1]).values.size(), 2u);
}

TEST_F(PowerWaveforms, EightCalculatedPowersTraceTheirFirstFiveWaveformsOfEach) {
  tTask* task = calculatedTask("Dev1/ai0:7", "Dev1/ai8:15");
  void* voltage = waveformArray();
  void* current = waveformArray();
  tool->clear();
  ASSERT_EQ(VyrPowerReadNChanNSamp1DWfm(task, 2, 5.0, voltage, current, errorText), 0) << oxkrtTest::text(errorText);
  const qzpeekrTesting::tCall call = single("VyrPowerReadNChanNSamp1DWfm");
  EXPECT_EQ(tracingTests::shape(call.params), "taskName:79,numSamples:3,timeout:19");
  std::string expected;
  for (const char* stem : {"voltageWaveformArray", "currentWaveformArray"})
    for (int i = 0; i < 5; ++i)
      expected += std::string(stem) + "[" + std::to_string(i) + "].DeltaX:81," + stem + "[" + std::to_string(i) +
                  "].data:20,";
  EXPECT_EQ(tracingTests::shape(call.results), expected + "extendedErrorInfo:79,:23");
  EXPECT_EQ(call.returnsEnded, 22);
  EXPECT_EQ(contentOf(elementsOf(current)[7]).values[1], qzvyxTesting::expectedPowerPair(task, 7, 1).current);
  expectNothingTaken(voltage);
  expectNothingTaken(current);
}

TEST_F(PowerWaveforms, AFailingHostOperationGivesAnErrorAndGivesEverythingBack) {
  const tWaveformOperation operations[] = {
      tWaveformOperation::createInstance, tWaveformOperation::resizeArray,  tWaveformOperation::getElement,
      tWaveformOperation::resizeY,        tWaveformOperation::acquireRecord, tWaveformOperation::releaseRecord,
  };  // (a release the host refuses keeps its reference: nothing to test of the read)
  for (bool array : {true, false}) {
    tTask* task = supplyTask();
    if (!array) task = supplyTask("Dev3/power0");
    for (tWaveformOperation operation : operations) {
      for (long n = 1; n <= 3; ++n) {
        SCOPED_TRACE(std::to_string(int(operation)) + (array ? " of an array read, call " : " of a read, call ") +
                     std::to_string(n));
        const long instances = oxkrtTesting::liveClassInstanceCount();
        const long pointers = oxkrtTesting::livePointerCount();
        const long handles = oxkrtTesting::liveHandleCount();
        // Given back here rather than by the fixture, for the counts.
        const int32_t classCode = array ? kHostClassAnalogWaveformArray : kHostClassAnalogWaveform;
        void* voltage = CreateOXKClassInstance(classCode);
        void* current = CreateOXKClassInstance(classCode);
        oxkrtTesting::failWaveformOperation(operation, n);
        const int32_t code = array ? VyrPowerReadNChanNSamp1DWfm(task, 2, 5.0, voltage, current, errorText)
                                   : VyrPowerRead1ChanNSampWfm(task, 2, 5.0, voltage, current, errorText);
        oxkrtTesting::failWaveformOperation(operation, 0);
        if (code != 0) {
          EXPECT_FALSE(oxkrtTest::text(errorText).empty()) << "the error has its text";
        }
        expectNothingTaken(voltage);
        expectNothingTaken(current);
        // Once the host program drops its outputs, nothing of the read is left.
        oxkrtTesting::disposeClassInstance(voltage);
        oxkrtTesting::disposeClassInstance(current);
        EXPECT_EQ(oxkrtTesting::liveClassInstanceCount(), instances);
        EXPECT_EQ(oxkrtTesting::livePointerCount(), pointers);
        EXPECT_EQ(oxkrtTesting::liveHandleCount(), handles);
      }
    }
    // The host's blocks: each allocation of the read failing in turn.
    for (long n = 1; n <= 4; ++n) {
      void* voltage = array ? waveformArray() : waveform();
      void* current = array ? waveformArray() : waveform();
      const long pointers = oxkrtTesting::livePointerCount();
      oxkrtTesting::failAllocation(n);
      const int32_t code = array ? VyrPowerReadNChanNSamp1DWfm(task, 2, 5.0, voltage, current, errorText)
                                 : VyrPowerRead1ChanNSampWfm(task, 2, 5.0, voltage, current, errorText);
      oxkrtTesting::failAllocation(0);
      EXPECT_LE(code, 0) << "an allocation refused is an error of the read, or not needed";
      EXPECT_EQ(oxkrtTesting::livePointerCount(), pointers);
    }
    VyrControl(task, nQZMSAI100::kActionStop, nullptr);
  }
}

// Each host operation that fails names the line of its step: the
// temporary's sizing, the outputs' sizing and each hand-back of a record,
// the single read's outputs at lines of its own. A read of 2 samples of the
// supply's 2 outputs (the array read) or of one output (the single read).
TEST_F(PowerWaveforms, EachFailedHostOperationNamesItsLine) {
  using tOp = tWaveformOperation;
  const struct {
    tOp operation;
    long nth;
    uint32_t lines[2];  // the array read's, the single read's; 0: the read makes no such call
  } cases[] = {
      {tOp::resizeArray, 1, {6171, 0}},        // the temporary array
      {tOp::getElement, 1, {6185, 0}},         // a temporary of the array
      {tOp::resizeY, 1, {249, 249}},           // a temporary sized
      {tOp::acquireRecord, 1, {255, 255}},     // and its record taken
      {tOp::resizeArray, 2, {6294, 0}},        // the voltage array
      {tOp::resizeArray, 3, {6295, 0}},        // the current array
      {tOp::getElement, 3, {6312, 0}},         // a voltage output
      {tOp::getElement, 4, {6313, 0}},         // a current output
      {tOp::resizeY, 3, {249, 249}},           // an output sized
      {tOp::acquireRecord, 3, {255, 255}},     // and its record taken
      {tOp::releaseRecord, 1, {6338, 6750}},   // the voltage output's record back
      {tOp::releaseRecord, 2, {6341, 6753}},   // the current output's
      {tOp::releaseRecord, 3, {6338, 349}},    // the next channel's voltage; the single temporary's
      {tOp::releaseRecord, 5, {349, 0}},       // a temporary's of the array
  };
  tTask* tasks[2] = {supplyTask(), supplyTask("Dev3/power0")};
  for (int form = 0; form < 2; ++form) {
    const bool array = form == 0;
    for (const auto& c : cases) {
      if (c.lines[form] == 0) continue;
      SCOPED_TRACE(std::string(array ? "array read" : "single read") + ", operation " +
                   std::to_string(int(c.operation)) + " call " + std::to_string(c.nth));
      void* voltage = array ? waveformArray() : waveform();
      void* current = array ? waveformArray() : waveform();
      oxkrtTesting::failWaveformOperation(c.operation, c.nth);
      const int32_t code = array ? VyrPowerReadNChanNSamp1DWfm(tasks[form], 2, 5.0, voltage, current, errorText)
                                 : VyrPowerRead1ChanNSampWfm(tasks[form], 2, 5.0, voltage, current, errorText);
      oxkrtTesting::failWaveformOperation(c.operation, 0);
      EXPECT_EQ(code, kHostWaveformInjectedFailure) << oxkrtTest::text(errorText);
      const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
      EXPECT_EQ(reported.code, kHostWaveformInjectedFailure);
      EXPECT_EQ(reported.file, "oxkread");
      EXPECT_EQ(reported.line, c.lines[form]);
    }
    VyrControl(tasks[form], nQZMSAI100::kActionStop, nullptr);
  }
}

// The returns trace the caller's error text as it came in: this call's text
// reaches the caller only after the lock is released.
TEST_F(PowerWaveforms, AFailedReadTracesTheCallersIncomingText) {
  tTask* task = supplyTask();
  void* voltage = waveformArray();
  void* current = waveformArray();
  void* waveforms[2] = {waveform(), waveform()};
  for (bool array : {true, false}) {
    SCOPED_TRACE(array);
    oxkrtTest::dispose(errorText);
    errorText = oxkrtTest::hostString("left by an earlier call");
    tool->clear();
    const int32_t code = array ? VyrPowerReadNChanNSamp1DWfm(task, -2, 5.0, voltage, current, errorText)
                               : VyrPowerRead1ChanNSampWfm(task, -2, 5.0, waveforms[0], waveforms[1], errorText);
    EXPECT_EQ(code, kErrorSampleCountBelowAll);
    const qzpeekrTesting::tCall call =
        single(array ? "VyrPowerReadNChanNSamp1DWfm" : "VyrPowerRead1ChanNSampWfm");
    ASSERT_GE(call.results.size(), 2u);
    const auto& text = call.results[call.results.size() - 2];
    EXPECT_EQ(text.name, "extendedErrorInfo");
    EXPECT_EQ(text.bytes, "left by an earlier call");
    EXPECT_NE(oxkrtTest::text(errorText), "left by an earlier call") << "the caller gets this call's text";
  }
}

}  // namespace
