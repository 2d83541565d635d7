// The simulated counters: what each counter-input kind measures of the
// trains on its terminals, what counter outputs generate and when they are
// done, and what creation and verify refuse.
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include <qzvyx/attributeTransactions.h>
#include <qzvyx/channelApi.h>

#include "readerTesting.h"

using namespace readerTesting;
using nQZMSRL100::tCounterDutyCycleAndFrequencyF64;
using nQZMSRL100::tCounterHighAndLowTicks;
using nQZMSRL100::tCounterHighAndLowTimesF64;
using qzvyxTesting::expectedCounterCount;
using qzvyxTesting::expectedCounterValue;

namespace {

using tClockNow = std::chrono::steady_clock;

// The tests here build a task with taskOf or pulses, adjust it by writing its attribute objects,
// and read it through readPair or readValues. Each helper returns a code or a null task instead of
// ending the test, so the caller has to check the result.
class Counters : public ReaderTest {
 protected:
  // A task of the channels that `create` makes; null (and a failure) when it refuses.
  tTask* taskOf(const std::function<void(tTask*, tVector<tWideString>&, tStatus2&)>& create) {
    // The task starts without channels, so it holds just what create adds.
    tTask* task = makeTask(u"");
    tStatus2 status;
    tVector<tWideString> list;
    create(task, list, status);
    // A failed expectation does not leave the function. The null returned below is what lets the
    // calling test stop.
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return status.isOK() ? task : nullptr;
  }
  // A counter output of `frequency` and `dutyCycle` on `counter`, timed
  // implicitly for `pulses` (0: continuously).
  tTask* pulses(const std::u16string& counter, double frequency, double dutyCycle, uint64_t count,
                double initialDelay = 0.0) {
    tTask* task = taskOf([&](tTask* t, tVector<tWideString>& list, tStatus2& status) {
      MAPICreateCOPulseChanFreq(t, counter, u"", kFrequencyUnitsHertz, kLevelLow, initialDelay, frequency, dutyCycle,
                                list, status);
      // A count of 0 selects continuous timing and passes 1000 where a finite task passes its
      // number of pulses; a count of 100 gives a finite train of 100.
      MAPICfgImplicitTiming(t, count ? kAcquisitionFinite : kAcquisitionContinuous, count ? count : 1000, status);
    });
    return task;
  }
  // Sets a text attribute of every channel of the task, as a typed accessor does.
  static void setChannelText(tTask* task, uint32_t attribute, const std::u16string& text) {
    tStatus2 status;
    tAttributePtrList attributes;
    getChannelAttributeList(*task, attribute, {}, attributes, status);
    ASSERT_TRUE(status.isOK()) << status.getCode();
    for (iAttribute* a : attributes) {
      auto* typed = nQZORB100::orbCast<nQZMEL200::tAttribute<nQZMEL200::tAttributeWString>>(a);
      ASSERT_NE(typed, nullptr);
      // Both values are written because they are separate fields and channelValue, for one, reads
      // back the coerced one.
      typed->desiredValue = typed->coercedValue = nQZMEL200::tAttributeWString(text);
      typed->flag = 0;
    }
  }
  template <class T>
  static T channelValue(tTask* task, uint32_t attribute) {
    tStatus2 status;
    tAttributePtrList attributes;
    getChannelAttributeList(*task, attribute, {}, attributes, status);
    T value{};
    // A failed lookup, an empty result or an attribute of another type leaves the
    // value-initialized T, so a caller sees 0 or an empty text instead of an error. With several
    // channels, the first one answers.
    if (status.isOK() && !attributes.empty())
      if (auto* typed = nQZORB100::orbCast<nQZMEL200::tAttribute<T>>(attributes[0])) value = typed->coercedValue;
    return value;
  }
  // One sample of the task's first counter in a pair format.
  template <class Pair>
  static int32_t readPair(tTask* task, tScaledDataFormat format, Pair& pair) {
    std::vector<uint8_t> data;
    uint64_t read = 0;
    int32_t code = readAs(task, kSampleClassCounter, format, tLayout::kInterleaved, sizeof(Pair), 1, data, read);
    // The bytes are copied before the code is judged, so the pair has a meaning only after a
    // successful read.
    std::memcpy(&pair, data.data(), sizeof pair);
    // A read that reports 0 but brings no sample becomes -1, so that an empty read cannot pass for
    // a success.
    return read == 1 ? code : (code ? code : -1);
  }
  static std::vector<double> readValues(tTask* task, uint64_t samples, int32_t& code) {
    std::vector<uint8_t> data;
    uint64_t read = 0;
    code = readAs(task, kSampleClassCounter, iScaler::kScaledF64, tLayout::kInterleaved, 8, samples, data, read);
    // The result holds the samples really read, which may be fewer than were asked for. Callers
    // therefore check its size before they index it.
    std::vector<double> values(static_cast<size_t>(read));
    std::memcpy(values.data(), data.data(), values.size() * 8);
    return values;
  }
};

TEST_F(Counters, APulseChannelMeasuresTheTrainOfACounterOutputThroughItsCtrOutTerminal) {
  tTask* generator = pulses(u"Dev1/ctr0", 5000, 0.3, 0);
  tTask* meter = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    MAPICreateCIPulseChanFreq(t, u"Dev1/ctr1", u"", 1000, 10000, kFrequencyUnitsHertz, list, status);
  });
  ASSERT_TRUE(generator && meter);
  // The meter is routed to the output of ctr0, so what it reads depends on whether the generator
  // is running.
  setChannelText(meter, kAttributeCIInputTerminal, u"/Dev1/Ctr0Out");
  // Two of the reads below are meant to time out, and a tenth of a second keeps them short.
  setTimeout(meter, 0.1);
  tCounterDutyCycleAndFrequencyF64 frequency{-1, -1};
  // Idle before the counter output runs: a read on demand waits for pulses and times out.
  EXPECT_EQ(readPair(meter, iScaler::kScaledCounterDutyCycleFrequencyF64, frequency), kErrorReadTimedOut);

  ASSERT_EQ(control(generator, kActionStart), 0);
  ASSERT_EQ(readPair(meter, iScaler::kScaledCounterDutyCycleFrequencyF64, frequency), 0);
  EXPECT_DOUBLE_EQ(frequency.dutyCycle, 0.3);
  EXPECT_DOUBLE_EQ(frequency.frequency, 5000);
  tCounterHighAndLowTimesF64 times{};
  ASSERT_EQ(readPair(meter, iScaler::kScaledCounterHighLowTimesF64, times), 0);
  // A period at 5000 Hz is 200 us. The duty cycle of 0.3 makes 60 us of it high and leaves 140 us
  // low.
  EXPECT_NEAR(times.highTime, 60e-6, 1e-15);
  EXPECT_NEAR(times.lowTime, 140e-6, 1e-15);
  tCounterHighAndLowTicks<uint32_t> ticks{};
  ASSERT_EQ(readPair(meter, iScaler::kScaledCounterHighLowTicksU32, ticks), 0);
  // 60 us at 20 MHz are 1200 ticks, and the low 140 us are 2800.
  EXPECT_EQ(ticks.highTicks, 1200u) << "of the 20 MHz timebase";
  EXPECT_EQ(ticks.lowTicks, 2800u);
  tCounterDutyCycleAndFrequencyF64 expected{};
  // The prediction is asked for while the generator is still running, so it describes the same
  // train as the reads above.
  ASSERT_TRUE(qzvyxTesting::expectedSample(meter, kSampleClassCounter, 0, 0,
                                           iScaler::kScaledCounterDutyCycleFrequencyF64, &expected));
  EXPECT_EQ(expected.frequency, 5000);

  ASSERT_EQ(control(generator, kActionStop), 0);
  // Stopping the generator brings back the idle state: the meter must not go on reporting the last
  // train it measured.
  EXPECT_EQ(readPair(meter, iScaler::kScaledCounterDutyCycleFrequencyF64, frequency), kErrorReadTimedOut);
  // A pulse kind gives its pairs alone.
  int32_t code = 0;
  // The values are dropped, as only the code matters: one F64 for each sample cannot hold a pair.
  readValues(meter, 1, code);
  EXPECT_EQ(code, kErrorReadFormatNotSupported);
}

TEST_F(Counters, AReadOnDemandWaitsForTheInitialDelayAndAnAbortEndsTheWait) {
  // The last argument delays the first pulse by 0.05 s, and the count of 0 keeps the train going
  // after that.
  tTask* generator = pulses(u"Dev1/ctr0", 1000, 0.5, 0, 0.05);
  tTask* meter = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    MAPICreateCIFreqChan(t, u"Dev1/ctr2", u"", 100, 10000, kFrequencyUnitsHertz, kEdgeRising,
                         kCounterLowFrequency1Counter, 0.001, 4, u"", list, status);
  });
  ASSERT_TRUE(generator && meter);
  setChannelText(meter, kAttributeCIInputTerminal, u"Ctr0Out");
  // Two seconds are ample for the 50 ms delay. They also make the later wait long enough for the
  // abort at 30 ms to end it well before the timeout would.
  setTimeout(meter, 2.0);
  ASSERT_EQ(control(generator, kActionStart), 0);
  const auto begun = tClockNow::now();
  int32_t code = 0;
  std::vector<double> values = readValues(meter, 1, code);
  EXPECT_EQ(code, 0);
  // The clock was taken after the start had returned, when part of the 50 ms may already have
  // passed, so the bound is 40 ms.
  EXPECT_GE(tClockNow::now() - begun, std::chrono::milliseconds(40)) << "the pulses come after the delay";
  ASSERT_EQ(values.size(), 1u);
  EXPECT_DOUBLE_EQ(values[0], 1000);

  ASSERT_EQ(control(generator, kActionStop), 0);
  // The generator is stopped, so no pulse can complete the next read. The meter is started first
  // so that the abort finds it running.
  ASSERT_EQ(control(meter, kActionStart), 0);
  std::thread aborter([&] {
    // The pause gives the main thread time to enter the read, so that the abort meets a waiting
    // reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    control(meter, kActionAbort);
  });
  readValues(meter, 1, code);
  aborter.join();
  // The code tells the two ways out of the wait apart: a timeout would have given
  // kErrorReadTimedOut.
  EXPECT_EQ(code, kErrorTaskAborted);
}

TEST_F(Counters, EdgesAreCountedFromTheInitialCountAtEachSampleClock) {
  // PFI3 carries 4 kHz: four falling edges a millisecond, counted down.
  tTask* down = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    MAPICreateCICountEdgesChan(t, u"Dev1/ctr3", u"", kEdgeFalling, 100, kCountDown, list, status);
    MAPICfgSampClkTiming(t, u"", 1000, kEdgeRising, kAcquisitionFinite, 10, status);
  });
  ASSERT_NE(down, nullptr);
  int32_t code = 0;
  std::vector<double> values = readValues(down, 10, code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(values.size(), 10u);
  for (uint64_t k = 0; k < 10; ++k) {
    // Sample k is taken after k + 1 milliseconds, so the first is 100 - 4 = 96 and the tenth 100 -
    // 40 = 60.
    EXPECT_EQ(values[k], double(100 - 4 * (k + 1))) << k;
    EXPECT_EQ(expectedCounterCount(down, 0, k), uint32_t(100 - 4 * (k + 1)));
  }

  // The edges of a counter output, from its start on; the count wraps below 0.
  tTask* generator = pulses(u"Dev1/ctr0", 2000, 0.5, 0);
  tTask* up = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    // The initial count lies 6 below 2^32, so the sixth edge brings it to 0. Twenty samples at 1
    // kHz span about 40 edges of the 2 kHz train, which leaves the last count near 34.
    MAPICreateCICountEdgesChan(t, u"Dev1/ctr1", u"", kEdgeRising, 4294967290u, kCountUp, list, status);
    MAPICfgSampClkTiming(t, u"", 1000, kEdgeRising, kAcquisitionFinite, 20, status);
  });
  ASSERT_TRUE(generator && up);
  setChannelText(up, kAttributeCIInputTerminal, u"/Dev1/Ctr0Out");
  // The generator has to run before the read starts the counting task, otherwise there would be no
  // edges to count.
  ASSERT_EQ(control(generator, kActionStart), 0);
  std::vector<uint8_t> data;
  uint64_t read = 0;
  ASSERT_EQ(readAs(up, kSampleClassCounter, iScaler::kScaledU32, tLayout::kInterleaved, 4, 20, data, read), 0);
  ASSERT_EQ(read, 20u);
  uint32_t last = 0;
  for (uint64_t k = 0; k < 20; ++k) {
    uint32_t count;
    std::memcpy(&count, data.data() + k * 4, 4);
    // The two tasks start at moments of their own, so the exact count of a sample is not fixed in
    // advance. The helper's prediction is used here in place of a formula.
    EXPECT_EQ(count, expectedCounterCount(up, 0, k)) << k;
    last = count;
  }
  // 2 edges a millisecond for 20 ms, from 4294967290: about 34 after the wrap.
  EXPECT_GE(last, 30u);
  EXPECT_LE(last, 35u);
}

TEST_F(Counters, EachKindMeasuresTheFixedTrainOfItsLineInItsUnits) {
  // ctr2 measures PFI2: 3 kHz, duty cycle 0.35; sampled at 1 kHz.
  double f = 0, d = 0;
  // The expected values in the table are worked out from these two numbers. Should the train of
  // PFI2 change, the test stops here instead of failing in every row.
  ASSERT_TRUE(qzvyxTesting::fixedPulseTrain(u"/Dev1/PFI2", f, d));
  ASSERT_EQ(f, 3000);
  ASSERT_DOUBLE_EQ(d, 0.35);
  using tCreate = std::function<void(tTask*, tVector<tWideString>&, tStatus2&)>;
  const std::u16string ctr = u"Dev1/ctr2";
  struct tCase {
    const char* kind;
    tCreate create;
    // The expected value is a function of the sample index because the position kinds move from
    // sample to sample, while the others ignore it.
    std::function<double(uint64_t)> expected;
  } cases[] = {
      {"frequency",
       [&](tTask* t, auto& l, auto& s) {
         MAPICreateCIFreqChan(t, ctr, u"", 10, 1e5, kFrequencyUnitsHertz, kEdgeRising, kCounterLowFrequency1Counter,
                              0.001, 4, u"", l, s);
       },
       [](uint64_t) { return 3000.0; }},
      {"period in ticks",
       [&](tTask* t, auto& l, auto& s) {
         // 20 MHz divided by 3 kHz is 6666.67 ticks, which is reported as a whole number, 6667.
         MAPICreateCIPeriodChan(t, ctr, u"", 10, 1e6, tTimeUnits(kUnitsTicks), kEdgeRising,
                                kCounterLowFrequency1Counter, 0.001, 4, u"", l, s);
       },
       [](uint64_t) { return 6667.0; }},
      {"frequency counted in a measurement time",
       [&](tTask* t, auto& l, auto& s) {
         // In 0.0015 s there are 4.5 periods, of which 4 whole ones count. The result is 4 /
         // 0.0015, about 2666.7 Hz, and not the true 3000.
         MAPICreateCIFreqChan(t, ctr, u"", 10, 1e5, kFrequencyUnitsHertz, kEdgeRising,
                              kCounterHighFrequency2Counters, 0.0015, 4, u"", l, s);
       },
       [](uint64_t) { return 4.0 / 0.0015; }},
      {"duty cycle",
       [&](tTask* t, auto& l, auto& s) { MAPICreateCIDutyCycleChan(t, ctr, u"", 10, 1e5, kEdgeRising, u"", l, s); },
       [](uint64_t) { return 0.35; }},
      {"low time",
       [&](tTask* t, auto& l, auto& s) {
         // Starting at the falling edge measures the low part: 0.65 of a 333.3 us period, about
         // 216.7 us.
         MAPICreateCIPulseWidthChan(t, ctr, u"", 1e-6, 1, kTimeUnitsSeconds, kEdgeFalling, u"", l, s);
       },
       [](uint64_t) { return 0.65 / 3000; }},
      {"semi-period at each sample",
       [&](tTask* t, auto& l, auto& s) {
         MAPICreateCISemiPeriodChan(t, ctr, u"", 1e-6, 1, kTimeUnitsSeconds, u"", l, s);
       },
       // Sample k is at (k + 1) ms: cycle 3 (k + 1), the start of a high time.
       [](uint64_t) { return 0.35 / 3000; }},
      {"two-edge separation on one line",
       [&](tTask* t, auto& l, auto& s) {
         // From the rising to the falling edge of the same line is its high time, about 116.7 us.
         // This holds only if the second input is on PFI2 as well, which the loop below arranges.
         MAPICreateCITwoEdgeSepChan(t, ctr, u"", 1e-6, 1, kTimeUnitsSeconds, kEdgeRising, kEdgeFalling, u"", l, s);
       },
       [](uint64_t) { return 0.35 / 3000; }},
      {"linear position, X4",
       [&](tTask* t, auto& l, auto& s) {
         // The position starts at 1.0 m and gains 12 counts of 0.5 mm in each millisecond, so the
         // first sample is 1.006 m.
         MAPICreateCILinEncoderChan(t, ctr, u"", kEncoderX4, 0, 0, kZIndexAHighBHigh, kLengthUnitsMeters, 0.002,
                                    1.0, u"", l, s);
       },
       // 3 cycles a millisecond, 4 counts each, 0.002 / 4 m a count.
       [](uint64_t k) { return 1.0 + 12.0 * double(k + 1) * 0.0005; }},
      {"angle in degrees, X2",
       [&](tTask* t, auto& l, auto& s) {
         // X2 makes 720 counts of the 360 pulses in a revolution, half a degree each. Three cycles
         // a millisecond give 6 counts, so the first sample is 3 degrees.
         MAPICreateCIAngEncoderChan(t, ctr, u"", kEncoderX2, 0, 0, kZIndexAHighBHigh, kAngleUnitsDegrees, 360, 0,
                                    u"", l, s);
       },
       [](uint64_t k) { return 6.0 * double(k + 1) * 0.5; }},
      {"angular velocity",
       [&](tTask* t, auto& l, auto& s) {
         // 3000 pulses a second at 100 to the revolution are 30 revolutions a second, or 1800 rpm.
         // The X4 decoding does not enter into the velocity.
         MAPICreateCIAngVelocityChan(t, ctr, u"", 0, 1e6, kEncoderX4, kAngularVelocityRPM, 100, u"", l, s);
       },
       [](uint64_t) { return 3000.0 / 100 * 60; }},
      {"linear velocity",
       [&](tTask* t, auto& l, auto& s) {
         // 3000 pulses a second, each worth 0.001 m, make 3 m/s.
         MAPICreateCILinVelocityChan(t, ctr, u"", 0, 100, kEncoderX1, kVelocityMetersPerSecond, 0.001, u"", l, s);
       },
       [](uint64_t) { return 3.0; }},
  };
  for (const tCase& c : cases) {
    tTask* task = taskOf(c.create);
    ASSERT_NE(task, nullptr) << c.kind;
    // The case is recognized by its text, so the two strings have to be changed together;
    // otherwise the second input would lose its routing.
    if (std::string(c.kind) == "two-edge separation on one line")
      setChannelText(task, kAttributeCISecondInputTerminal, u"PFI2");
    ASSERT_EQ(sampleClock(task, 1000, kAcquisitionFinite, 5), 0) << c.kind;
    int32_t code = 0;
    std::vector<double> values = readValues(task, 5, code);
    ASSERT_EQ(code, 0) << c.kind;
    ASSERT_EQ(values.size(), 5u) << c.kind;
    for (uint64_t k = 0; k < 5; ++k) {
      // The tolerance is relative because the values reach from about 1e-4 s to several thousand
      // ticks. The comparison with the helper below is exact.
      EXPECT_NEAR(values[k], c.expected(k), 1e-9 * std::fabs(c.expected(k))) << c.kind << " sample " << k;
      EXPECT_EQ(values[k], expectedCounterValue(task, 0, k)) << c.kind << " sample " << k;
    }
  }
  // A timestamp on demand is the time of the read, in seconds since the GPS epoch.
  tTask* gps = taskOf([&](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    MAPICreateCIGPSTimestampChan(t, ctr, u"", kTimeUnitsSeconds, kGpsNone, u"", list, status);
  });
  ASSERT_NE(gps, nullptr);
  int32_t code = 0;
  std::vector<double> values = readValues(gps, 1, code);
  ASSERT_EQ(values.size(), 1u);
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // 315964800 is the GPS epoch in Unix seconds, and no leap seconds are added. The 5 s of
  // tolerance cover the time between the read and this look at the clock.
  EXPECT_NEAR(values[0], now - 315964800.0, 5.0);
}

TEST_F(Counters, TheZIndexReloadsAnEncodersPositionEveryThousandCyclesOfA) {
  // PFI15 carries 16 kHz: the index comes at 62.5 ms.
  tTask* task = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    // The position starts at 100 and is set to -5 by the index. At X1 with a distance of 1 tick a
    // pulse, the position moves by one for each cycle of A.
    MAPICreateCILinEncoderChan(t, u"Dev1/ctr0", u"", kEncoderX1, 7, -5.0, kZIndexALowBLow, tLengthUnits(kUnitsTicks), 1, 100,
                               u"", list, status);
    MAPICfgSampClkTiming(t, u"", 1000, kEdgeRising, kAcquisitionFinite, 70, status);
  });
  ASSERT_NE(task, nullptr);
  setChannelText(task, kAttributeCIInputTerminal, u"PFI15");
  std::vector<uint8_t> data;
  uint64_t read = 0;
  ASSERT_EQ(readAs(task, kSampleClassCounter, iScaler::kScaledU32, tLayout::kInterleaved, 4, 70, data, read), 0);
  ASSERT_EQ(read, 70u);
  for (uint64_t k = 0; k < 70; ++k) {
    const uint64_t cycles = 16 * (k + 1);
    // Sample 61 comes after 992 cycles and reads 1092. Sample 62 comes after 1008, 8 past the
    // index, and reads 8 - 5 = 3.
    const int64_t expected = cycles < 1000 ? int64_t(100 + cycles) : int64_t(cycles - 1000) - 5;
    uint32_t count;
    std::memcpy(&count, data.data() + k * 4, 4);
    // The position is negative only in the first cycles after the index, and no sample falls
    // there, so the cast changes none of the expected values.
    EXPECT_EQ(count, uint32_t(expected)) << "sample " << k;
  }
}

TEST_F(Counters, AFiniteImplicitCounterOutputIsDoneAfterItsDelayAndPulses) {
  tTask* hundred = pulses(u"Dev1/ctr0", 1000, 0.5, 100, 0.05);
  ASSERT_NE(hundred, nullptr);
  // The clock is taken before the start, so the measured time covers the whole delay and train.
  const auto begun = tClockNow::now();
  ASSERT_EQ(control(hundred, kActionStart), 0);
  // This has to be read while the train is still going, within about 150 ms of the start.
  EXPECT_EQ(stateOf(hundred), uint32_t(nQZMAS100::kTaskRunning));
  tStatus2 status;
  MAPIWaitUntilDone(hundred, 5.0, status);
  const double took = std::chrono::duration<double>(tClockNow::now() - begun).count();
  EXPECT_TRUE(status.isOK()) << status.getCode();
  // The delay of 0.05 s and 100 pulses of 1 ms add up to 0.15 s; the bound allows 5 ms less.
  EXPECT_GE(took, 0.145);
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(stateOf(hundred), uint32_t(nQZMAS100::kTaskDone));
  // Its train has ended: a counter sees no pulses on Ctr0Out.
  tTask* meter = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& s) {
    MAPICreateCIPulseChanTime(t, u"Dev1/ctr1", u"", 1e-6, 1, kTimeUnitsSeconds, list, s);
  });
  ASSERT_NE(meter, nullptr);
  setChannelText(meter, kAttributeCIInputTerminal, u"/Dev1/Ctr0Out");
  setTimeout(meter, 0.02);
  tCounterHighAndLowTimesF64 times{};
  EXPECT_EQ(readPair(meter, iScaler::kScaledCounterHighLowTimesF64, times), kErrorReadTimedOut);

  // Untimed, a counter output makes one pulse.
  tTask* single = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& s) {
    // The source is given with blanks around it and without a device, and the attribute read back
    // below must hold the full terminal name. 50 high and 50 low ticks at 100 kHz make a single
    // pulse of 1 ms.
    MAPICreateCOPulseChanTicks(t, u"Dev1/ctr2", u"", u" 100kHzTimebase ", kLevelHigh, 0, 50, 50, list, s);
  });
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(channelValue<nQZMEL200::tAttributeWString>(single, kAttributeCOTimebaseSource).view(),
            u"/Dev1/100kHzTimebase");
  // No output terminal was given, so this is the default one, which belongs to the counter itself.
  EXPECT_EQ(channelValue<nQZMEL200::tAttributeWString>(single, kAttributeCOOutputTerminal).view(), u"/Dev1/Ctr2Out");
  ASSERT_EQ(control(single, kActionStart), 0);
  MAPIWaitUntilDone(single, 1.0, status);
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(stateOf(single), uint32_t(nQZMAS100::kTaskDone));
}

TEST_F(Counters, CreationRefusesWhatTheCountersCannotDoNamingChannelAndAttribute) {
  using tCreate = std::function<void(tTask*, tVector<tWideString>&, tStatus2&)>;
  struct tCase {
    const char* what;
    tCreate create;
    // A row pairs the code with the attribute at fault, as many rows share one code and would
    // otherwise pass for the wrong reason.
    int32_t code;
    uint32_t attribute;
  } cases[] = {
      {"high ticks below 2",
       [](tTask* t, auto& l, auto& s) { MAPICreateCOPulseChanTicks(t, u"Dev1/ctr0", u"c", u"", kLevelLow, 0, 2, 1, l, s); },
       kErrorValueNotSupported, kAttributeCOHighTicks},
      {"a divisor of 0",
       [](tTask* t, auto& l, auto& s) {
         MAPICreateCIFreqChan(t, u"Dev1/ctr0", u"c", 10, 1000, kFrequencyUnitsHertz, kEdgeRising,
                              kCounterLargeRange2Counters, 0.001, 0, u"", l, s);
       },
       kErrorValueNotSupported, kAttributeCIDivisor},
      {"a duty cycle of 1",
       [](tTask* t, auto& l, auto& s) {
         // A duty cycle of 1 would leave no low time between the pulses.
         MAPICreateCOPulseChanFreq(t, u"Dev1/ctr0", u"c", kFrequencyUnitsHertz, kLevelLow, 0, 1000, 1.0, l, s);
       },
       kErrorValueNotSupported, kAttributeCODutyCycle},
      {"an unknown units value",
       [](tTask* t, auto& l, auto& s) {
         MAPICreateCIFreqChan(t, u"Dev1/ctr0", u"c", 10, 1000, tFrequencyUnits(12345), kEdgeRising,
                              kCounterLowFrequency1Counter, 0.001, 4, u"", l, s);
       },
       kErrorValueNotSupported, kAttributeCIFrequencyUnits},
      {"an unknown idle state",
       [](tTask* t, auto& l, auto& s) {
         // The cast lets a level that is no idle state through the typed parameter, so that the
         // refusal happens at run time.
         MAPICreateCOPulseChanTime(t, u"Dev1/ctr0", u"c", kTimeUnitsSeconds, tLevel(kLevelTristate), 0, 1e-3, 1e-3, l, s);
       },
       kErrorValueNotSupported, kAttributeCOIdleState},
      {"an unknown decoding",
       [](tTask* t, auto& l, auto& s) {
         MAPICreateCIAngVelocityChan(t, u"Dev1/ctr0", u"c", 0, 10, tEncoderType(1), kAngularVelocityRPM, 24, u"", l, s);
       },
       kErrorValueNotSupported, kAttributeCIEncoderDecodingType},
      {"no pulses per revolution",
       [](tTask* t, auto& l, auto& s) {
         // The angle of one count is found by dividing by the pulses per revolution, so 0 cannot
         // be accepted.
         MAPICreateCIAngEncoderChan(t, u"Dev1/ctr0", u"c", kEncoderX4, 0, 0, kZIndexAHighBHigh, kAngleUnitsDegrees, 0,
                                    0, u"", l, s);
       },
       kErrorValueNotSupported, kAttributeCIEncoderPulsesPerRevolution},
      {"a source terminal the device lacks",
       [](tTask* t, auto& l, auto& s) { MAPICreateCIPulseChanTicks(t, u"Dev1/ctr0", u"c", u"PFI16", 2, 100, l, s); },
       kErrorTerminalNotFound, kAttributeCITimebaseSource},
      {"another device's terminal",
       [](tTask* t, auto& l, auto& s) {
         MAPICreateCOPulseChanTicks(t, u"Dev1/ctr0", u"c", u"/Dev2/PFI0", kLevelLow, 0, 2, 2, l, s);
       },
       kErrorTerminalNotFound, kAttributeCOTimebaseSource},
      {"a range the wrong way round",
       [](tTask* t, auto& l, auto& s) {
         // The minimum of 1 s is above the maximum of 0.1 s, and the report names the minimum.
         MAPICreateCIPulseWidthChan(t, u"Dev1/ctr0", u"c", 1, 0.1, kTimeUnitsSeconds, kEdgeRising, u"", l, s);
       },
       kErrorInvalidRange, kAttributeCIMinimum},
      {"a frequency beyond the timebase",
       [](tTask* t, auto& l, auto& s) {
         // At 20 MHz a whole period is one tick of the timebase, too short to hold both a high and
         // a low part.
         MAPICreateCIPulseChanFreq(t, u"Dev1/ctr0", u"c", 10, 2e7, kFrequencyUnitsHertz, l, s);
       },
       kErrorRangeNotSupported, kAttributeCIMaximum},
      {"a custom scale",
       [](tTask* t, auto& l, auto& s) {
         MAPICreateCIDutyCycleChan(t, u"Dev1/ctr0", u"c", 10, 1000, kEdgeRising, u"myScale", l, s);
       },
       kErrorScaleNotFound, kAttributeCICustomScaleName},
  };
  for (const tCase& c : cases) {
    // Each row gets an empty task of its own, so any channel found afterwards was left behind by
    // the refused call.
    tTask* task = makeTask(u"");
    tStatus2 status;
    tVector<tWideString> list;
    c.create(task, list, status);
    EXPECT_EQ(status.getCode(), c.code) << c.what;
    EXPECT_EQ(driverTesting::reportedAttribute(status), c.attribute) << c.what;
    // For the missing custom scale the first text of the report is not compared with the channel
    // name.
    if (c.attribute != kAttributeCICustomScaleName) {
      EXPECT_EQ(reportText(status, 0), u"c") << c.what;
    }
    EXPECT_TRUE(list.empty()) << c.what;
    qzvyxTesting::tTaskSnapshot snapshot;
    ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
    EXPECT_TRUE(snapshot.channels.empty()) << c.what << ": no channel made";
  }
  // Not a counter.
  tTask* task = makeTask(u"");
  tStatus2 status;
  tVector<tWideString> list;
  // The physical channel exists but is an analog input, so the code is about its kind.
  MAPICreateCICountEdgesChan(task, u"Dev1/ai0", u"", kEdgeRising, 0, kCountUp, list, status);
  EXPECT_EQ(status.getCode(), kErrorPhysicalChannelKind);
}

TEST_F(Counters, AValueSetLaterIsRefusedWhenTheTaskIsVerifiedAndNothingIsGenerated) {
  tTask* generator = pulses(u"Dev1/ctr0", 1000, 0.5, 0);
  ASSERT_NE(generator, nullptr);
  tStatus2 status;
  tAttributePtrList duty;
  getChannelAttributeList(*generator, kAttributeCODutyCycle, {}, duty, status);
  ASSERT_EQ(duty.size(), 1u);
  auto* typed = nQZORB100::orbCast<nQZMEL200::tAttribute<double>>(duty[0]);
  // Creation refuses a duty cycle out of range, so the bad value is written into the attribute
  // after the channel has been made. That leaves the check at verify as the one to catch it.
  typed->desiredValue = typed->coercedValue = 1.5;
  typed->flag = 0;
  EXPECT_EQ(control(generator, kActionStart), kErrorValueNotSupported);
  setChannelText(generator, kAttributeCOOutputTerminal, u"PFI99");
  // The duty cycle is repaired once the bad terminal is in place, so the terminal is the one
  // remaining cause for a refusal.
  typed->desiredValue = typed->coercedValue = 0.5;
  tStatus2 verify;
  uint32_t flush = 0;
  // The call is made directly because control hands back the code alone, while the reported
  // attribute has to be read from the status.
  MAPIControl130(generator, kActionStart, flush, verify);
  EXPECT_EQ(verify.getCode(), kErrorTerminalNotFound);
  EXPECT_EQ(driverTesting::reportedAttribute(verify), kAttributeCOOutputTerminal);
}

TEST_F(Counters, ACounterIsOneResourceWhetherItCountsOrGenerates) {
  tTask* generator = pulses(u"Dev1/ctr0", 1000, 0.5, 0);
  // Making a second task on the same counter succeeds. The counter is claimed when a task starts,
  // so the conflict appears at the second start.
  tTask* sameCounter = taskOf([](tTask* t, tVector<tWideString>& list, tStatus2& status) {
    MAPICreateCICountEdgesChan(t, u"Dev1/ctr0", u"", kEdgeRising, 0, kCountUp, list, status);
  });
  tTask* otherCounter = makeTask(u"Dev1/ctr1");
  ASSERT_TRUE(generator && sameCounter && otherCounter);
  ASSERT_EQ(control(generator, kActionStart), 0);
  EXPECT_EQ(control(sameCounter, kActionStart), kErrorResourceReserved);
  // The neighbouring counter starts while ctr0 is still generating, which shows that the
  // reservation is for one counter and not for the device.
  EXPECT_EQ(control(otherCounter, kActionStart), 0);
}

}  // namespace
