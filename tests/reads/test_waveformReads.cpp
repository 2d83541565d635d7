// The waveform read exports as a host program calls them: the acquisition
// from task creation to destroy, each export in each waveform attribute
// mode, the sample counts and the abort registration, and short reads.
#include <cmath>
#include <cstring>

#include <qzvyx/attributes/tAttribute.h>

#include "waveformReadSupport.h"

namespace {

using namespace waveformTest;
using nQZMSAI100::tSSTimeAbsolute;

constexpr double kRate = 1000.0;

// The host's timestamp takes the fraction first and the seconds second.
tHostTimestamp hostTime(const tSSTimeAbsolute& t) { return {t.fraction, t.seconds}; }

bool sameTime(const tHostTimestamp& a, const tHostTimestamp& b) {
  return a.fraction == b.fraction && a.seconds == b.seconds;
}

// If the simulated device cannot tell the time, the failure is recorded and a default time is
// returned.
tHostTimestamp expectedT0(tTask* task, uint64_t firstSample) {
  tSSTimeAbsolute t;
  EXPECT_TRUE(qzvyxTesting::expectedSampleTime(task, firstSample, t));
  return hostTime(t);
}

// What each channel's waveform holds after a read of `samples` from the
// run's first sample: the values (or line states) the simulated device
// delivers and, by mode, the timing and named attributes.
void expectChannel(tTask* task, uint32_t channel, bool digital, const tWaveformContent& c, int32_t samples,
                   int32_t mode) {
  SCOPED_TRACE("channel " + std::to_string(channel) + " mode " + std::to_string(mode));
  // Fatal, because the loop below indexes the values by this count. It leaves only this helper,
  // and the calling test goes on.
  ASSERT_EQ(c.samples, samples);
  for (int32_t i = 0; i < samples; ++i) {
    if (digital) {
      const std::vector<uint8_t> lines = qzvyxTesting::expectedLineStates(task, channel, uint64_t(i));
      ASSERT_EQ(c.lines, lines.size());
      // The states lie sample after sample, one byte per line: with 8 lines, sample 2 takes states
      // 16 to 23. The line count is asserted first so that this range stays inside the states.
      EXPECT_EQ(std::vector<uint8_t>(c.states.begin() + i * c.lines, c.states.begin() + (i + 1) * c.lines), lines)
          << "sample " << i;
    } else {
      EXPECT_EQ(c.values[size_t(i)], qzvyxTesting::expectedScaledValue(task, channel, uint64_t(i))) << i;
    }
  }
  // In this mode the read writes neither timing nor attributes, so dt and t0 must be those of a
  // newly made waveform. Callers therefore have to pass a waveform that no earlier read has timed.
  if (mode == 10287) {
    EXPECT_EQ(c.dt, 1.0);
    EXPECT_TRUE(sameTime(c.t0, {})) << "t0 as the host had it";
  } else {
    // 1/1000 has no exact binary form, so dt is compared within a few units in the last place,
    // while t0 must match in every bit.
    EXPECT_DOUBLE_EQ(c.dt, 1.0 / kRate);
    EXPECT_TRUE(sameTime(c.t0, expectedT0(task, 0)));
  }
  // Only mode 10141 brings attributes. Analog and digital channels share the channel name and
  // first sample, and each kind has one of its own that is checked here.
  if (mode == 10141) {
    EXPECT_EQ(c.attributes.count("channelName"), 1u);
    EXPECT_EQ(c.attributes.count(digital ? "lineCount" : "expectedMaximum"), 1u);
    ASSERT_EQ(c.attributes.count("firstSample"), 1u);
    EXPECT_EQ(std::get<uint32_t>(c.attributes.at("firstSample")), 0u);
  } else {
    EXPECT_TRUE(c.attributes.empty());
  }
}

TEST_F(WaveformReadTest, TheAcquisitionFromCreationToDestroy) {
  const int32_t samples = 200;
  // Compared again after the destroy, so a task left alive by any step shows as a higher count.
  const long tasksBefore = long(qzvyxTesting::liveTaskCount());
  const RefnumCookie refnum = oxkrtTesting::newRefnum("road");
  ASSERT_EQ(VyrCreateTask110(refnum, str("road"), nullptr, 1, str(""), &errorText), 0);
  ASSERT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str("Dev1/ai0"), str(""), kTerminalDefault, -10.0, 10.0, kVolts,
                                   str(""), str(""), str("")),
            0);
  tTask* task = sessionOf(refnum);
  ASSERT_NE(task, nullptr);
  // The finite run is exactly as long as the read below, which therefore reaches the run's last
  // sample without asking beyond it.
  ASSERT_EQ(VyrCfgSampClkTiming(task, nullptr, kRate, kRising, kFinite, samples, &errorText), 0);
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0);
  void* w = waveform();
  ASSERT_EQ(VyrRead1ChanNSampWfm(task, samples, 10.0, w, errorText), 0) << oxkrtTest::text(errorText);
  // No mode was set on the task, so this also checks that 10140 is the default.
  expectChannel(task, 0, false, contentOf(w), samples, 10140);
  EXPECT_EQ(VyrControl(task, 1, &errorText), 0);
  EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), 0);

  EXPECT_EQ(sessionOf(refnum), nullptr) << "the refnum has no task any more";
  EXPECT_EQ(long(qzvyxTesting::liveTaskCount()), tasksBefore);
  // The abort procedure was there for the read and is gone.
  const auto cleanups = oxkrtTesting::cleanupCalls();
  // One call registers the abort procedure with the task as its argument, and one with a null
  // procedure withdraws it. More calls, or a procedure still counted below, would mean the read
  // left a registration behind.
  ASSERT_EQ(cleanups.size(), 2u);
  EXPECT_EQ(cleanups[0].argument, reinterpret_cast<uintptr_t>(task));
  EXPECT_EQ(cleanups[0].mode, 6);
  EXPECT_EQ(cleanups[1].procedure, nullptr);
  EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0);
  expectNothingTaken(w);
}

TEST_F(WaveformReadTest, EachExportInEachMode) {
  // Three analog channels or two digital ones of 8 lines and 1 for an array.
  auto channelsOf = [](const tReadForm& form) {
    return form.digital ? (form.array ? "Dev1/port0, Dev1/port1/line2" : "Dev1/port0")
                        : (form.array ? "Dev1/ai0:2" : "Dev1/ai0");
  };
  const int32_t samples = 12;
  for (const tReadForm& form : kReadForms) {
    for (int32_t mode : {10140, 10141, 10287}) {
      SCOPED_TRACE(form.name);
      tTask* task = form.digital ? digitalTask(channelsOf(form)) : voltageTask(channelsOf(form));
      setMode(task, mode);
      start(task, samples, kRate);
      // A new object for each mode: dt of 1.0 and a zero t0 in mode 10287 would mean nothing on a
      // waveform timed by the mode before.
      void* object = objectFor(form);
      ASSERT_EQ(form.read(task, samples, 10.0, object, errorText), 0) << oxkrtTest::text(errorText);
      const std::vector<iHostWaveform*> elements = waveformsOf(form, object);
      ASSERT_EQ(elements.size(), form.array ? (form.digital ? 2u : 3u) : 1u);
      for (uint32_t k = 0; k < elements.size(); ++k)
        expectChannel(task, k, form.digital, contentOf(elements[k]), samples, mode);
      expectNothingTaken(object);
      VyrControl(task, 1, nullptr);
    }
  }
  // Untraced reads look at no waveform after their core.
  for (const auto& call : oxkrtTesting::waveformCalls()) {
    // The first value logged for this operation is the kind of record asked for. A read's core
    // takes records to fill them; looking at a finished waveform would need another kind.
    if (call.operation == tWaveformOperation::acquireRecord) {
      EXPECT_EQ(call.values[0], kHostRecordFill);
    }
  }
}

TEST_F(WaveformReadTest, SampleCountsAndTheAbortRegistration) {
  struct Case {
    int32_t asked;
    int32_t code;
    int32_t samples;      // in the waveform afterwards
    bool registersAbort;
  };
  // Counts of 0 and 1 register no abort procedure, while 2 and -1 do. For -1 the finished run of
  // 30 fixes the answer at 30.
  const Case cases[] = {
      {-1, 0, 30, true},        // what the finite run has left: all of it
      {0, 0, 0, false},
      {1, 0, 1, false},
      {2, 0, 2, true},
      {-2, kErrorSampleCountBelowAll, 0, false},  // refused, the waveform emptied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    tTask* task = voltageTask("Dev1/ai0");
    start(task, 30);
    // The run is over before the read, so what -1 finds does not depend on timing.
    ASSERT_EQ(VyrWaitUntilDone(task, 10.0, &errorText), 0);
    void* w = waveform();
    // Three old samples are put in first, so that a count of 0 afterwards proves the read emptied
    // the waveform.
    ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(w, {7, 7, 7}));
    // Clears the calls logged during setup, so the counts below belong to the read alone.
    oxkrtTesting::reset();
    EXPECT_EQ(VyrRead1ChanNSampWfm(task, c.asked, 5.0, w, errorText), c.code);
    EXPECT_EQ(errorText && !oxkrtTest::text(errorText).empty(), c.code != 0) << "error text only for an error";
    EXPECT_EQ(contentOf(w).samples, c.samples);
    // Two calls are the registration and its withdrawal.
    EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), c.registersAbort ? 2u : 0u);
    // Every record taken is handed back, one of no samples too.
    int taken = 0, handedBack = 0;
    for (const auto& call : oxkrtTesting::waveformCalls()) {
      // Only an acquire that succeeded owes a hand-back, so failed ones are not counted.
      taken += call.operation == tWaveformOperation::acquireRecord && call.result == 0;
      handedBack += call.operation == tWaveformOperation::releaseRecord;
    }
    // Asking for 0 samples still takes one record; the refused count of -2 empties the waveform
    // without taking any.
    EXPECT_EQ(taken, c.code == 0 ? 1 : 0);
    EXPECT_EQ(handedBack, taken);
    expectNothingTaken(w);
    VyrControl(task, 1, nullptr);
    // A new empty text for each case, or one case's error text would be taken for the next one's.
    oxkrtTest::dispose(errorText);
    errorText = oxkrtTest::hostString("");
  }
}

TEST_F(WaveformReadTest, AShortReadClosesUpWithItsTiming) {
  // A finite run of 25 samples asked for 40: the 25 with their timing and
  // the run's end.
  for (bool array : {false, true}) {
    SCOPED_TRACE(array ? "array" : "one waveform");
    tTask* task = voltageTask(array ? "Dev1/ai0:1" : "Dev1/ai0");
    start(task, 25);
    void* object = array ? waveformArray() : waveform();
    const int32_t code = array ? VyrReadNChanNSamp1DWfm(task, 40, 5.0, object, errorText)
                               : VyrRead1ChanNSampWfm(task, 40, 5.0, object, errorText);
    // The error comes together with the data: the caller gets the code and still has the 25
    // samples that were there.
    EXPECT_EQ(code, kErrorReadBeyondFinalSample);
    EXPECT_NE(oxkrtTest::text(errorText), "");
    const std::vector<iHostWaveform*> elements =
        array ? elementsOf(object) : std::vector<iHostWaveform*>{static_cast<iHostWaveform*>(object)};
    ASSERT_EQ(elements.size(), array ? 2u : 1u);
    // The count must be the 25 delivered, not the 40 asked for, with values and timing as in a
    // full read.
    for (uint32_t k = 0; k < elements.size(); ++k) expectChannel(task, k, false, contentOf(elements[k]), 25, 10140);
    expectNothingTaken(object);
    VyrControl(task, 1, nullptr);
  }
}

TEST_F(WaveformReadTest, AReadAfterTheEndEmptiesTheWaveformsAndFetchesNothing) {
  tTask* task = voltageTask("Dev1/ai0:1");
  start(task, 5);
  void* array = waveformArray();
  ASSERT_EQ(VyrReadNChanNSamp1DWfm(task, 5, 5.0, array, errorText), 0);
  // The first read used up all 5 samples and left them in the array, so the zero counts below show
  // that this read emptied the waveforms.
  EXPECT_EQ(VyrReadNChanNSamp1DWfm(task, 5, 0.5, array, errorText), kErrorReadBeyondFinalSample);
  for (iHostWaveform* w : elementsOf(array)) EXPECT_EQ(contentOf(w).samples, 0);
  expectNothingTaken(array);
}

TEST_F(WaveformReadTest, ADigitalReadOfATaskWithoutDigitalChannelsLeavesTheWaveformAlone) {
  tTask* task = voltageTask("Dev1/ai0");
  start(task, 10);
  void* w = waveform(kHostClassDigitalWaveform);
  // Four states on two lines make two samples, the shape that must still be there after the
  // refused read.
  ASSERT_TRUE(oxkrtTesting::setDigitalWaveform(w, 2, {1, 0, 0, 1}));
  // Setting up the waveform may itself have been logged; after this, any sizing found below was
  // done by the read.
  oxkrtTesting::reset();
  // The task has an analog channel only. The read is refused before it touches the waveform,
  // unlike a refused sample count, which empties it.
  EXPECT_EQ(VyrRead1ChanNSampDigWfm(task, 10, 1.0, w, errorText), kErrorReadNoChannels);
  EXPECT_NE(oxkrtTest::text(errorText), "");
  const tWaveformContent c = contentOf(w);
  EXPECT_EQ(c.samples, 2);
  EXPECT_EQ(c.lines, 2u);
  for (const auto& call : oxkrtTesting::waveformCalls())
    EXPECT_NE(call.operation, tWaveformOperation::resizeDigitalData) << "nothing sized";
}

}  // namespace
