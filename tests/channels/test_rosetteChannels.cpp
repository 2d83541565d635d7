// The strain rosettes made with the gages' default settings: the trace of
// the measurement array, the two lists of names (only the gages' cached),
// a refused callback, and the calculated channels of both rosette exports
// reading the rosette's equations on the gages' strains.
#include <cmath>
#include <cstring>

#include "channelTestSupport.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;
using namespace nQZVYXA100;

using RosetteChannels = tracingTests::tTraced<ChannelTest>;
using tracingTests::shape;

class TracedRosettes : public RosetteChannels {
 protected:
  int32_t rosette(RefnumCookie task, UHandle measurements, int32_t type = kRosetteRectangular,
                  const char* physical = "Dev2/ai0:2") {
    return VyrCreateAIStrainRosetteChannels(nullptr, task, str(""), str(physical), type, 0, measurements, rawOut,
                                            calculatedOut, errorOut);
  }
  void SetUp() override {
    RosetteChannels::SetUp();
    rawOut = str("");
    calculatedOut = str("");
  }
  LStrHandle rawOut = nullptr;
  LStrHandle calculatedOut = nullptr;
};

TEST_F(TracedRosettes, TheMeasurementArrayIsTracedBetweenTheNamesWhenItIsThere) {
  const struct {
    bool present;
    std::vector<int32_t> types;
    size_t bytes;
  } cases[] = {{false, {}, 0}, {true, {}, 0}, {true, std::vector<int32_t>(3, kRosettePrincipalStrain1), 12},
               {true, std::vector<int32_t>(10, kRosettePrincipalStrain2), 32}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.types.size());
    tool->clear();
    UHandle array = c.present ? integers(c.types) : nullptr;
    rosette(refnum("traced rosette " + std::to_string(n++)), array);
    const qzpeekrTesting::tCall* call = only("VyrCreateAIStrainRosetteChannels");
    ASSERT_NE(call, nullptr);
    if (!c.present) {
      EXPECT_EQ(shape(call->params), "taskName:79,channelNameIn:79,physicalChannelName:79,rosetteType:103");
      EXPECT_EQ(call->paramsEnded, 4);
    } else {
      EXPECT_EQ(shape(call->params),
                "taskName:79,channelNameIn:79,rosetteMeasurements:102,rosetteMeasurements.size:3,"
                "physicalChannelName:79,rosetteType:103");
      EXPECT_EQ(call->paramsEnded, 6);
      EXPECT_EQ(call->params[2].bytes.size(), c.bytes);
      int32_t count = -1;
      std::memcpy(&count, call->params[3].bytes.data(), 4);
      EXPECT_EQ(count, int32_t(c.types.size()));
    }
    int32_t pair[2] = {0x2FFE, kRosetteRectangular};
    EXPECT_EQ(call->params[call->params.size() - 1].bytes, tracingTests::bytesOf(pair, 2));
    EXPECT_EQ(shape(call->results), "rawChannelNamesOut:79,calculatedChannelNamesOut:79,extendedErrorInfoForPeekr:79,:23");
    EXPECT_EQ(call->returnsEnded, 4);
  }
}

TEST_F(TracedRosettes, TheGagesNamesAreCachedAndBothListsGoOut) {
  RefnumCookie task = refnum("rosette names");
  ASSERT_EQ(rosette(task, integers({kRosettePrincipalStrain1, kRosetteMaxShearStrain})), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(rawOut), "Dev2/ai0:2");
  EXPECT_EQ(oxkrtTest::text(calculatedOut), "Dev2/ai0_Principal Strain 1, Dev2/ai0_Maximum Shear Strain");
  EXPECT_TRUE(nQZMSAI100::getChannelListCache(sessionOf(task)).getChannelString() == u"Dev2/ai0:2")
      << "only the gages' names are cached";
  auto made = qzvyxTesting::callsTo("MAPICreateStrainRosetteChannels");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.back()["physicalChannel"], "Dev2/ai0:2");
  // The gages hold the quarter-bridge defaults, readable like any setting.
  LStrHandle gage = str("Dev2/ai1");
  double gageFactor = 0;
  int32_t bridge = 0;
  ASSERT_EQ(getChannelF64AP(sessionOf(task), &gage, nQZMSAI100::kAttributeGageFactor, &gageFactor, &errorOut), 0)
      << oxkrtTest::text(errorOut);
  ASSERT_EQ(getChannelI32AP(sessionOf(task), &gage, nQZMSAI100::kAttributeStrainGageConfiguration, &bridge,
                            &errorOut),
            0);
  EXPECT_EQ(gageFactor, 2.0);
  EXPECT_EQ(bridge, kStrainQuarterBridgeI);
  // The calculated channel holds its rosette and measurement.
  LStrHandle shear = str("Dev2/ai0_Maximum Shear Strain");
  int32_t type = 0;
  ASSERT_EQ(getChannelI32AP(sessionOf(task), &shear, nQZMSAI100::kAttributeRosetteType, &type, &errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(type, kRosetteRectangular);
}

TEST_F(TracedRosettes, WithoutAStringPackTheCreationIsRefusedAndBothOutputsAreEmptied) {
  nQZORB100::tClassImplementation unmakeable{nQZOXKAI100::getStringPackClassName().c_str()};
  nQZORB100::tClassRegistration shadow(unmakeable, []() -> nQZORB100::tObject* { return nullptr; });
  rawOut = str("kept?");
  calculatedOut = str("kept?");
  RefnumCookie task = refnum("rosette no pack");
  EXPECT_EQ(rosette(task, integers({kRosettePrincipalStrain1})), kErrorMissingObject);
  EXPECT_EQ(oxkrtTest::text(rawOut), "");
  EXPECT_EQ(oxkrtTest::text(calculatedOut), "");
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
  EXPECT_TRUE(snapshot.channels.empty()) << "a refused callback creates nothing";
}

// The principal strains of a rectangular rosette from its three gages.
void principalStrains(double a, double b, double c, double& first, double& second) {
  const double centre = (a + c) / 2, radius = std::sqrt(((a - b) * (a - b) + (b - c) * (b - c)) / 2);
  first = centre + radius;
  second = centre - radius;
}

TEST_F(TracedRosettes, TheCalculatedChannelsOfBothExportsReadTheRosettesEquationsOnTheGages) {
  for (bool defaults : {true, false}) {
    SCOPED_TRACE(defaults);
    RefnumCookie task = refnum(defaults ? "rosette read defaults" : "rosette read given");
    UHandle types = integers({kRosettePrincipalStrain1, kRosettePrincipalStrain2});
    if (defaults) {
      ASSERT_EQ(rosette(task, types), 0) << oxkrtTest::text(errorOut);
    } else {
      ASSERT_EQ(VyrCreateAIRosetteStrainGageChan(nullptr, task, str("Dev2/ai0:2"), str(""), -0.001, 0.001,
                                                 kRosetteRectangular, 0, types, kStrainQuarterBridgeI, 0,
                                                 kExcitationInternal, 2.5, 2, 350, 0.3, rawOut, calculatedOut,
                                                 errorOut),
                0)
          << oxkrtTest::text(errorOut);
    }
    constexpr int32_t kSamples = 16;
    UHandle data = reals({});
    ASSERT_EQ(VyrReadNChanNSamp2DF64(sessionOf(task), kSamples, 1.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    const int32_t* sizes = reinterpret_cast<const int32_t*>(*data);
    ASSERT_EQ(sizes[0], 5) << "three gages and two calculated channels";
    ASSERT_EQ(sizes[1], kSamples);
    const double* v = reinterpret_cast<const double*>(*data + 8);
    double largest = 0;
    for (int32_t k = 0; k < kSamples; ++k) {
      double first = 0, second = 0;
      principalStrains(v[k], v[kSamples + k], v[2 * kSamples + k], first, second);
      EXPECT_NEAR(v[3 * kSamples + k], first, 1e-9) << k;
      EXPECT_NEAR(v[4 * kSamples + k], second, 1e-9) << k;
      largest = std::max(largest, std::fabs(first - second));
    }
    EXPECT_GT(largest, 1e-6) << "the gages differ, so the test tells the strains apart";
  }
}

}  // namespace

namespace {

// A raw scan holds the device's codes: the gages' only, in their order, as
// an unscaled read of the same samples gives them.
TEST_F(TracedRosettes, ARawReadHoldsTheGagesCodesAndNoneOfTheCalculatedChannels) {
  RefnumCookie raw = refnum("rosette raw"), unscaled = refnum("rosette unscaled");
  for (RefnumCookie task : {raw, unscaled})
    ASSERT_EQ(rosette(task, integers({kRosettePrincipalStrain1, kRosetteMaxShearStrainAngle})), 0)
        << oxkrtTest::text(errorOut);
  constexpr int32_t kSamples = 8;
  UHandle codes = integers({}), values = integers({});
  ASSERT_EQ(VyrReadRawI16Array(sessionOf(raw), kSamples, 1.0, codes, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(*reinterpret_cast<const int32_t*>(*codes), 3 * kSamples) << "three gages of 16 bits a scan";
  ASSERT_EQ(VyrReadNChanNSamp2DI16Unscaled(sessionOf(unscaled), kSamples, 1.0, values, errorOut), 0)
      << oxkrtTest::text(errorOut);
  const int32_t* sizes = reinterpret_cast<const int32_t*>(*values);
  ASSERT_EQ(sizes[0], 5) << "the gages and the two calculated channels";
  ASSERT_EQ(sizes[1], kSamples);
  const int16_t* scans = reinterpret_cast<const int16_t*>(*codes + 4);
  const int16_t* perChannel = reinterpret_cast<const int16_t*>(*values + 8);
  bool differ = false;
  for (int32_t k = 0; k < kSamples; ++k)
    for (int32_t gage = 0; gage < 3; ++gage) {
      EXPECT_EQ(scans[3 * k + gage], perChannel[gage * kSamples + k]) << "scan " << k << ", gage " << gage;
      differ = differ || perChannel[gage * kSamples + k] != perChannel[k];
    }
  EXPECT_TRUE(differ) << "the gages differ, so the test tells their order apart";
}

}  // namespace
