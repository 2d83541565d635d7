// Counter and TEDS inputs of a custom scale: their range is in scaled units,
// the counter or sensor sees the reverse scale of it, and each reads the
// scale applied to what the same input reads in its own units.
#include <qzstatus/statusCodes.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <qzvyx/scaleApi.h>

#include "counterReadSupport.h"

namespace readTest {
namespace {

using namespace nQZVYXA100;

// Compares finite reads of custom-scaled counter and TEDS channels with the plain C++ formula of
// the same scale. A test first creates the scale, since the channel refers to it by name, then
// makes one task in scaled units and a twin in the input's own units over the reverse-scaled
// range. For counters both tasks are read through readF64 and compared sample by sample; for TEDS
// the twin only feeds the testing header's expected value. Scale creations report into errorText
// and channel creations into errorOut, so a failure message has to print the matching handle.
class ScaledChannels : public CounterReadTest {
 public:
  UHandle reals(const std::vector<double>& values) { return hostReals(values); }
  using ReadTest::str;
  // The f64 samples of a task's first channel.
  std::vector<double> readF64(tTask* task, int32_t samples, bool counter) {
    // A failed read is recorded without aborting and gives an empty vector, because the loop
    // condition tests the code before it touches the array. Callers therefore check the size
    // before they index.
    UHandle data = array();
    const int32_t code = counter ? VyrCtrRead1ChanNSamp1DF64_130(task, samples, 10.0, 0, data, errorOut)
                                 : VyrRead1ChanNSamp1DF64(task, samples, 10.0, data, errorOut);
    EXPECT_EQ(code, 0) << oxkrtTest::text(errorOut);
    std::vector<double> values;
    for (int32_t k = 0; code == 0 && k < dim(data, 0); ++k) values.push_back(at<double>(data, 1, k));
    return values;
  }
  // Hands the channel-creating lambdas, which get the fixture only as a reference, the handle that
  // the tests print when a creation fails.
  LStrHandle lastError() { return errorOut; }
};

// A counter kind with the creation of its channel: (task, names, units,
// minimum, maximum, scale name) -> code.
using tCounterCreation =
    std::function<int32_t(ScaledChannels&, RefnumCookie, LStrHandle, int32_t, double, double, const std::string&)>;

// One row of the counter table. The own range must be the reverse scale of the scaled range, or
// the two tasks would not ask the counter for the same thing. The last member restates the scale
// in plain C++, so the expected value does not come from the code under test.
struct tScaledCounter {
  const char* name;
  std::function<int32_t(ScaledChannels&, LStrHandle scaleName, LStrHandle& error)> createScale;
  tCounterCreation channel;
  int32_t ownUnits;
  double minimum, maximum;  // scaled
  double ownMinimum, ownMaximum;
  std::function<double(double)> scale;
};

TEST_F(ScaledChannels, ACounterOfEachScaleReadsTheScaleOfItsMeasurement) {
  // Both tasks of a row go through the same creation on the same counter; only units, range and
  // scale name differ between them.
  const tCounterCreation frequency = [](ScaledChannels& t, RefnumCookie task, LStrHandle names, int32_t units,
                                        double minimum, double maximum, const std::string& scale) {
    return VyrCreateCIFreqChan(nullptr, task, t.str("Dev1/ctr0"), t.str(""), minimum, maximum, units, kRising,
                               kCounterLowFrequency1Counter, 0.001, 4, t.str(scale), names, t.lastError());
  };
  const tCounterCreation period = [](ScaledChannels& t, RefnumCookie task, LStrHandle names, int32_t units,
                                     double minimum, double maximum, const std::string& scale) {
    return VyrCreateCIPeriodChan(nullptr, task, t.str("Dev1/ctr1"), t.str(""), minimum, maximum, units, kRising,
                                 kCounterLowFrequency1Counter, 0.001, 4, t.str(scale), names, t.lastError());
  };
  const tCounterCreation velocity = [](ScaledChannels& t, RefnumCookie task, LStrHandle names, int32_t units,
                                       double minimum, double maximum, const std::string& scale) {
    return VyrCreateCIAngVelocityChan(nullptr, task, t.str("Dev1/ctr2"), t.str(""), minimum, maximum, kEncoderX4,
                                      units, 1000, t.str(scale), names, t.lastError());
  };
  // An encoder's position has no range: the table extends its end segments.
  const tCounterCreation position = [](ScaledChannels& t, RefnumCookie task, LStrHandle names, int32_t units, double,
                                       double, const std::string& scale) {
    // The two unnamed parameters are the range, which this creation does not take, so the position
    // row can leave its four limits at 0.
    return VyrCreateCIAngEncoderChan(nullptr, task, t.str("Dev1/ctr3"), t.str(""), kEncoderX4, 0, 0.0,
                                     kZIndexAHighBHigh, units, 24, 0.0, t.str(scale), names, t.lastError());
  };
  // The own limits are worked out by hand from the scaled ones: (21 - 1) / 2 = 10 and (200001 - 1)
  // / 2 = 100000 hertz; 0.01 / 1000 = 1e-5 and 100 / 1000 = 0.1 seconds; -5000 * 2 = -10000 and
  // 5000 * 2 = 10000 RPM.
  const tScaledCounter cases[] = {
      {"frequencyLinear",
       [](ScaledChannels&, LStrHandle n, LStrHandle& e) { return VyrCreateScaleLinear(n, 2.0, 1.0, &e); }, frequency,
       kFrequencyUnitsHertz, 21, 200001, 10, 100000, [](double x) { return 2.0 * x + 1.0; }},
      {"periodInMilliseconds",
       [](ScaledChannels&, LStrHandle n, LStrHandle& e) { return VyrCreateScaleMapRanges(n, 0, 100, 0, 0.1, &e); },
       period, kTimeUnitsSeconds, 0.01, 100, 1e-5, 0.1, [](double x) { return x * 1000.0; }},
      {"velocityPolynomial",
       [](ScaledChannels& t, LStrHandle n, LStrHandle& e) {
         // Coefficients run from the constant term up: forward 0 + 0.5x, reverse 0 + 2x. The two
         // lists must stay inverses, as the reverse one turns the scaled range into the counter's.
         return VyrCreateScalePolynomial(n, t.reals({0.0, 0.5}), t.reals({0.0, 2.0}), &e);
       },
       velocity, kAngularVelocityRPM, -5000, 5000, -10000, 10000, [](double x) { return 0.5 * x; }},
      {"positionTable",
       [](ScaledChannels& t, LStrHandle n, LStrHandle& e) {
         // Raw values come first, then scaled ones. The second segment rises 2 over 360 degrees,
         // so 540 degrees gives 1 + 180 / 180 = 2.
         return VyrCreateScaleTable(n, t.reals({0, 360, 720}), t.reals({0, 1, 3}), &e);
       },
       position, kAngleUnitsDegrees, 0, 0, 0, 0,
       [](double x) { return x <= 360 ? x / 360.0 : 1.0 + (x - 360.0) / 180.0; }},
  };
  for (const tScaledCounter& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.createScale(*this, str(c.name), errorText), 0) << oxkrtTest::text(errorText);
    // Units and scale name change together: units from the custom scale need a name, and the
    // kind's own units go with an empty one.
    auto made = [&](const std::string& name, int32_t units, double minimum, double maximum, const std::string& scale) {
      return counterTask(
          name, [&](RefnumCookie t, LStrHandle names) { return c.channel(*this, t, names, units, minimum, maximum, scale); },
          1000.0, kFinite, 20);
    };
    tTask* scaled = made(std::string(c.name) + "Scaled", kUnitsFromCustomScale, c.minimum, c.maximum, c.name);
    tTask* own = made(std::string(c.name) + "Own", c.ownUnits, c.ownMinimum, c.ownMaximum, "");
    ASSERT_TRUE(scaled && own);
    // The trains are fixed and the runs' samples are timed from their
    // starts: both runs measure the same.
    const std::vector<double> values = readF64(scaled, 20, true), measured = readF64(own, 20, true);
    // Stops here after a failed or short read, since the loop below indexes 20 samples of both
    // vectors.
    ASSERT_EQ(values.size(), 20u);
    ASSERT_EQ(measured.size(), 20u);
    // Three of the four scales map 0 to 0, so two runs of nothing but zeros would agree there
    // without testing the scale. This count rules that out.
    int32_t nonZero = 0;
    for (size_t k = 0; k < 20; ++k) {
      nonZero += measured[k] != 0.0;
      // The tolerance is relative: an expected 200001 may be off by about 2e-7, while an expected
      // 0 must be met exactly.
      EXPECT_NEAR(values[k], c.scale(measured[k]), 1e-12 * std::fabs(c.scale(measured[k]))) << k;
    }
    EXPECT_GT(nonZero, 0) << "the input carries a train";
    VyrControl(scaled, 1, &errorText);
    VyrControl(own, 1, &errorText);
  }
}

TEST_F(ScaledChannels, ACounterRefusesAnUnknownScaleAndARangeItsReverseTakesBeyondTheCounter) {
  ASSERT_EQ(VyrCreateScaleLinear(str("perMinute"), 60.0, 0.0, &errorText), 0) << oxkrtTest::text(errorText);
  struct tCase {
    const char* what;
    int32_t units;
    double minimum, maximum;
    const char* scale;
    int32_t code;
    const char* named;
  };
  // The scale multiplies by 60, so 600 to 6000 is a valid 10 to 100 hertz and only the name is at
  // fault in the first rows. In the last, 60 * 2e7 reverses to 2e7 hertz, which is refused as a
  // range. The message must name the unknown scale, or the channel where no scale name was given
  // or the range is at fault.
  const tCase cases[] = {
      {"scale unknown", kUnitsFromCustomScale, 600, 6000, "noSuchScale", kErrorScaleNotFound, "noSuchScale"},
      {"units from a scale without one", kUnitsFromCustomScale, 600, 6000, "", kErrorScaleNotFound, "ctr0"},
      {"an unknown scale with the kind's units", kFrequencyUnitsHertz, 10, 100, "noSuchScale", kErrorScaleNotFound,
       "noSuchScale"},
      {"reverse beyond the counter", kUnitsFromCustomScale, 600, 60 * 2e7, "perMinute", kErrorRangeNotSupported,
       "ctr0"},
  };
  int n = 0;
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new task for each case keeps one refusal from affecting the next.
    RefnumCookie refnum = oxkrtTesting::newRefnum("refused" + std::to_string(n++));
    ASSERT_EQ(VyrCreateTask110(refnum, str("refused" + std::to_string(n)), nullptr, 1, str(""), &errorText), 0);
    EXPECT_EQ(VyrCreateCIFreqChan(nullptr, refnum, str("Dev1/ctr0"), str(""), c.minimum, c.maximum, c.units, kRising,
                                  kCounterLowFrequency1Counter, 0.001, 4, str(c.scale), str(""), errorOut),
              c.code);
    EXPECT_NE(oxkrtTest::text(errorOut).find(c.named), std::string::npos) << oxkrtTest::text(errorOut);
    VyrDestroyTask110(refnum, nullptr);
  }
}

// A TEDS sensor named with a custom scale: the plain TEDS creation and the
// generic one by usage (whose range is the data sheet's, taken as scaled
// values) each read the scale applied to the sensor in its own units over
// the reverse-scaled range. A temperature sensor still takes no scale.
TEST_F(ScaledChannels, ATedsChannelOfAScaleReadsItsSensorScaled) {
  ASSERT_EQ(VyrCreateScaleLinear(str("tedsScale"), 2.0, 1.0, &errorText), 0) << oxkrtTest::text(errorText);
  auto accel = [&](const std::string& name, double minimum, double maximum, int32_t units, const std::string& scale) {
    return counterTask(
        name,
        [&](RefnumCookie t, LStrHandle names) {
          return VyrCreateTEDSAIAccelChan(nullptr, t, str("Dev2/ai4"), str(""), kTerminalDefault, minimum, maximum,
                                          units, kExcitationInternal, 0.004, str(scale), names, errorOut);
        },
        1000.0, kFinite, 10);
  };
  // Takes no range or units from the caller, unlike the lambda above; the limits come from the
  // sensor's data sheet.
  auto generic = [&](const std::string& name) {
    return counterTask(
        name,
        [&](RefnumCookie t, LStrHandle names) {
          return VyrCreateChannelAITeds(t, str(""), str("Dev2/ai4"), kUsageAccel, kChannelTypeAI, 0, str("tedsScale"),
                                        names, errorOut);
        },
        1000.0, kFinite, 10);
  };
  struct tCase {
    const char* name;
    std::function<tTask*()> scaled;
    // These limits feed the twin task, whose expected values are computed over that range, so they
    // have to match what the scaled channel gives its sensor.
    double ownMinimum, ownMaximum;  // the reverse scale of the scaled range
  };
  // Reversing 2x + 1 gives (-99 - 1) / 2 = -50 and (101 - 1) / 2 = 50. The generic limits -25.5
  // and 24.5 are the reverse of -50 and 50 taken as scaled values.
  const tCase cases[] = {
      {"plain", [&] { return accel("tedsScaled", -99, 101, kUnitsFromCustomScale, "tedsScale"); }, -50, 50},
      {"generic", [&] { return generic("tedsGeneric"); }, -25.5, 24.5},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    tTask* scaled = c.scaled();
    ASSERT_TRUE(scaled) << oxkrtTest::text(errorOut);
    // This task is never read; it only describes the unscaled channel to expectedScaledValue.
    tTask* own = accel(std::string(c.name) + "Own", c.ownMinimum, c.ownMaximum, kAccelUnitsG, "");
    ASSERT_TRUE(own) << oxkrtTest::text(errorOut);
    const std::vector<double> values = readF64(scaled, 10, false);
    ASSERT_EQ(values.size(), 10u);
    for (uint64_t k = 0; k < 10; ++k)
      EXPECT_NEAR(values[k], 2.0 * qzvyxTesting::expectedScaledValue(own, 0, k) + 1.0, 1e-9) << k;
  }
  RefnumCookie refnum = oxkrtTesting::newRefnum("tedsTemperature");
  ASSERT_EQ(VyrCreateTask110(refnum, str("tedsTemperature"), nullptr, 1, str(""), &errorText), 0);
  // The scale exists by now, so the refusal comes from the thermocouple usage and not from a
  // missing name, though the code is the same.
  EXPECT_EQ(VyrCreateChannelAITeds(refnum, str(""), str("Dev2/ai4"), kUsageThermocouple, kChannelTypeAI, 0,
                                   str("tedsScale"), str(""), errorOut),
            kErrorScaleNotFound);
  VyrDestroyTask110(refnum, nullptr);
}

}  // namespace
}  // namespace readTest
