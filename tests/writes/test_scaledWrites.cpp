// Output channels of a custom scale: their range is in scaled units, the
// device's range is the reverse scale of it, and a write of scaled values
// puts out the reverse scale of each (the output's level and the
// converter's code for it).
#include <qzstatus/statusCodes.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <qzvyx/scaleApi.h>

#include "writeTestSupport.h"

namespace {

using namespace writeTest;

class ScaledWrites : public WriteTest {
 public:
  UHandle reals(const std::vector<double>& values) { return hostReals(values); }
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    qzvyxTesting::resetOutputLevels();
    WriteTest::TearDown();
  }
  // An on-demand task of one output channel of units from the named scale
  // over [minimum, maximum] (a current output when `current`); null when
  // the channel is refused (its code in `code`).
  tTask* outputTask(const std::string& name, bool current, const std::string& physical, double minimum,
                    double maximum, const std::string& scale, int32_t& code) {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    refnums_.push_back(refnum);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(""), &errorText), 0) << oxkrtTest::text(errorText);
    const int32_t units = nQZVYXA100::kUnitsFromCustomScale;
    code = current ? VyrCreateAOCurrentChan(nullptr, refnum, str(physical), str(""), minimum, maximum, units, str(scale),
                                            str(""), errorOut)
                   : VyrCreateAOVoltageChan(nullptr, refnum, str(physical), str(""), nQZVYXA100::kTerminalDefault,
                                            minimum, maximum, units, str(scale), str(""), errorOut);
    return code < 0 ? nullptr : sessionOf(refnum);
  }

 private:
  std::vector<RefnumCookie> refnums_;
};

struct tScaledOutput {
  const char* name;
  std::function<int32_t(ScaledWrites&, LStrHandle scaleName, LStrHandle& error)> create;
  bool current;
  const char* physical;
  double minimum, maximum;  // scaled
  double fullScale;         // of the pre-scaled range the device puts out
  std::vector<double> written, putOut;
};

// Each kind of scale on a voltage output, and a current output: each value
// written goes out as its reverse scale, with the converter's code of that
// level in the pre-scaled range; then a buffered write of them all holds
// the same levels.
TEST_F(ScaledWrites, EachScaleKindPutsOutTheReverseScaleOfTheValuesWritten) {
  const tScaledOutput cases[] = {
      {"linear",
       [](ScaledWrites&, LStrHandle n, LStrHandle& e) { return VyrCreateScaleLinear(n, 2.0, 1.0, &e); }, false,
       "Dev1/ao0", -19, 21, 10, {-19, 1, 21, 6}, {-10, 0, 10, 2.5}},
      {"mapRanges",
       [](ScaledWrites&, LStrHandle n, LStrHandle& e) { return VyrCreateScaleMapRanges(n, 0, 100, -5, 5, &e); },
       false, "Dev1/ao1", 0, 100, 5, {0, 25, 100}, {-5, -2.5, 5}},
      {"polynomial",
       [](ScaledWrites& t, LStrHandle n, LStrHandle& e) {
         return VyrCreateScalePolynomial(n, t.reals({0.0, 2.0}), t.reals({0.0, 0.5}), &e);
       },
       false, "Dev1/ao0", -20, 20, 10, {-20, 8, 20}, {-10, 4, 10}},
      {"table",
       [](ScaledWrites& t, LStrHandle n, LStrHandle& e) {
         return VyrCreateScaleTable(n, t.reals({-10, 0, 10}), t.reals({-20, 0, 40}), &e);
       },
       false, "Dev1/ao0", -20, 40, 10, {-20, -10, 0, 20, 40}, {-10, -5, 0, 5, 10}},
      {"current in mA",
       [](ScaledWrites&, LStrHandle n, LStrHandle& e) { return VyrCreateScaleLinear(n, 1000.0, 0.0, &e); }, true,
       "Dev2/ao0", 0, 20, 0.02, {0, 12, 20}, {0, 0.012, 0.02}},
  };
  for (const tScaledOutput& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scale = std::string(c.name) + "Output";
    ASSERT_EQ(c.create(*this, str(scale), errorText), 0) << oxkrtTest::text(errorText);
    int32_t code = 0;
    tTask* task = outputTask(c.name, c.current, c.physical, c.minimum, c.maximum, scale, code);
    ASSERT_TRUE(task) << oxkrtTest::text(errorOut);
    const std::u16string output(c.physical, c.physical + std::strlen(c.physical));
    for (size_t i = 0; i < c.written.size(); ++i) {
      double value = c.written[i];
      ASSERT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 1, &value, &written, errorOut), 0) << oxkrtTest::text(errorOut);
      tOutputSample level;
      ASSERT_TRUE(qzvyxTesting::outputLevel(output, level));
      EXPECT_NEAR(level.value, c.putOut[i], 1e-12 * c.fullScale) << c.written[i];
      EXPECT_EQ(level.code, std::llround(c.putOut[i] * 32767.0 / c.fullScale)) << c.written[i];
    }
    // The same values through the buffer of a clocked run.
    ASSERT_EQ(VyrControl(task, 1, &errorText), 0);
    ASSERT_EQ(sampleClock(task, kFinite, 100), 0) << oxkrtTest::text(errorText);
    const int32_t n = int32_t(c.written.size());
    ASSERT_EQ(VyrWriteNChanNSamp2DF64(task, 10.0, 0, hostArray<double>(1, n, c.written), &written, errorOut), 0)
        << oxkrtTest::text(errorOut);
    const std::vector<double> buffered = bufferValues(task, 0);
    ASSERT_GE(buffered.size(), c.putOut.size());
    for (size_t i = 0; i < c.putOut.size(); ++i) EXPECT_NEAR(buffered[i], c.putOut[i], 1e-12 * c.fullScale) << i;
  }
}

// A scaled value outside the channel's scaled range is refused with the
// range error naming it, and nothing of the write goes out; a scale whose
// reverse cannot be taken over the channel's range, or that has no reverse
// at all, gives no channel.
TEST_F(ScaledWrites, ValuesBeyondTheScaledRangeAndScalesWithoutAReverseAreRefused) {
  ASSERT_EQ(VyrCreateScaleLinear(str("guarded"), 2.0, 1.0, &errorText), 0) << oxkrtTest::text(errorText);
  int32_t code = 0;
  tTask* task = outputTask("guarded", false, "Dev1/ao0", -19, 21, "guarded", code);
  ASSERT_TRUE(task) << oxkrtTest::text(errorOut);
  double value = 11;
  ASSERT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 1, &value, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  for (double beyond : {21.5, -19.5, double(NAN)}) {
    value = beyond;
    EXPECT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 1, &value, &written, errorOut), kErrorWriteValueOutOfRange) << beyond;
    if (!std::isnan(beyond)) {
      EXPECT_NE(oxkrtTest::text(errorOut).find(beyond > 0 ? "21.5" : "-19.5"), std::string::npos)
          << oxkrtTest::text(errorOut);
    }
    tOutputSample level;
    ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/ao0", level));
    EXPECT_EQ(level.value, 5.0) << "the level of the last value taken";
  }
  // Scaled ranges whose reverse is beyond the device's: volts and amps.
  EXPECT_FALSE(outputTask("beyondVolts", false, "Dev1/ao1", -19, 23, "guarded", code));
  EXPECT_EQ(code, kErrorRangeNotSupported) << oxkrtTest::text(errorOut);
  ASSERT_EQ(VyrCreateScaleLinear(str("milliamps"), 1000.0, 0.0, &errorText), 0);
  EXPECT_FALSE(outputTask("beyondAmps", true, "Dev2/ao0", 0, 25, "milliamps", code));
  EXPECT_EQ(code, kErrorRangeNotSupported) << oxkrtTest::text(errorOut);

  // x = y^2 turns back over [-2, 2]: no reverse scale for that range.
  ASSERT_EQ(VyrCreateScalePolynomial(str("square"), reals({0.0, 1.0}), reals({0.0, 0.0, 1.0}), &errorText), 0);
  EXPECT_FALSE(outputTask("turning", false, "Dev1/ao1", -2, 2, "square", code));
  EXPECT_EQ(code, kErrorScaleParameterInvalid);
  EXPECT_NE(oxkrtTest::text(errorOut).find("reverseCoeffs"), std::string::npos) << oxkrtTest::text(errorOut);
  // No reverse coefficients: the scale itself is refused, and so is a channel of its name.
  EXPECT_EQ(VyrCreateScalePolynomial(str("oneWay"), reals({0.0, 1.0}), reals({}), &errorText),
            kErrorScaleParameterInvalid);
  EXPECT_NE(oxkrtTest::text(errorText).find("reverseCoeffs"), std::string::npos) << oxkrtTest::text(errorText);
  EXPECT_FALSE(outputTask("oneWay", true, "Dev2/ao0", 0, 0.02, "oneWay", code));
  EXPECT_EQ(code, kErrorScaleNotFound);
}

// A range set after the channel was made moves the pre-scaled range with it:
// the converter's codes span the reverse scale of the new range.
TEST_F(ScaledWrites, ARangeSetLaterMovesThePreScaledRange) {
  ASSERT_EQ(VyrCreateScaleLinear(str("moved"), 2.0, 1.0, &errorText), 0) << oxkrtTest::text(errorText);
  int32_t code = 0;
  tTask* task = outputTask("moved", false, "Dev1/ao0", -19, 21, "moved", code);
  ASSERT_TRUE(task) << oxkrtTest::text(errorOut);
  LStrHandle channel = str("Dev1/ao0");
  for (auto [attribute, value] : {std::pair{nQZMSAI100::kAttributeAOMinimum, -9.0}, std::pair{nQZMSAI100::kAttributeAOMaximum, 11.0}})
    ASSERT_EQ(setChannelF64AP(task, &channel, attribute, &value, &errorText), 0) << oxkrtTest::text(errorText);
  double value = 11;  // 5 V, the top of the new pre-scaled range [-5, 5]
  ASSERT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 1, &value, &written, errorOut), 0) << oxkrtTest::text(errorOut);
  tOutputSample level;
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/ao0", level));
  EXPECT_DOUBLE_EQ(level.value, 5.0);
  EXPECT_EQ(level.code, 32767);
}

}  // namespace
