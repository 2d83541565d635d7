// The strain rosettes made with the gages' default settings: the trace of
// the measurement array, the two lists of names (only the gages' cached),
// a refused callback, and the calculated channels of both rosette exports
// reading the rosette's equations on the gages' strains.
#include <cmath>
#include <cstring>

#include <qzpalu_testing.h>

#include "channelTestSupport.h"
#include "source/qzoxkai/channels/oxkcreateChannel.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;
using namespace nQZVYXA100;

using RosetteChannels = tracingTests::tTraced<ChannelTest>;
using tracingTests::shape;

// Keeps the two name outputs of the rosette exports as members, so a test can make the call
// through rosette() and inspect the names afterwards. A second call in the same test replaces what
// the first one left there.
class TracedRosettes : public RosetteChannels {
 protected:
  // Returns the export's status without checking it, since some tests expect a refusal. A null
  // measurements handle is allowed and differs from an empty array. The defaults describe three
  // gages at 0, 45 and 90 degrees with no turn, so the physical range must be changed together
  // with the type, as a tee has two gages.
  int32_t rosette(RefnumCookie task, UHandle measurements, int32_t type = kRosetteRectangular,
                  const char* physical = "Dev2/ai0:2", double gageOrientation = 0) {
    return VyrCreateAIStrainRosetteChannels(nullptr, task, str(""), str(physical), type, gageOrientation,
                                            measurements, rawOut, calculatedOut, errorOut);
  }
  // The base fixture is set up first, then both outputs start as real empty strings rather than
  // null handles.
  void SetUp() override {
    RosetteChannels::SetUp();
    rawOut = str("");
    calculatedOut = str("");
  }
  LStrHandle rawOut = nullptr;
  LStrHandle calculatedOut = nullptr;
};

// A null array leaves its two entries out of the trace, while an empty one is traced with 0 bytes
// and a size of 0. Three measurements take 3 * 4 = 12 bytes. Ten would take 40, but the recorded
// bytes stop at 32 while the size entry still says 10.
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
    // Drops the calls recorded by the previous row, so that only() finds this row's call.
    tool->clear();
    UHandle array = c.present ? integers(c.types) : nullptr;
    // The status is ignored on purpose: the rows include missing, empty and repeated measurements,
    // and what is tested is the trace, whatever the outcome of the creation.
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
      // Starts at -1 because 0 is an expected count in the empty row. The bytes are copied out
      // since a string's buffer promises no alignment for an int32_t.
      int32_t count = -1;
      std::memcpy(&count, call->params[3].bytes.data(), 4);
      EXPECT_EQ(count, int32_t(c.types.size()));
    }
    int32_t pair[2] = {0x2FFE, kRosetteRectangular};
    // The rosette type is the last parameter in both shapes, at index 3 without the array and 5
    // with it, so it is addressed from the end.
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
  // The calculated names go to the caller but must stay out of the session's cached channel list,
  // which is compared with the gages' range alone.
  EXPECT_TRUE(nQZMSAI100::getChannelListCache(sessionOf(task)).getChannelString() == u"Dev2/ai0:2")
      << "only the gages' names are cached";
  auto made = qzvyxTesting::callsTo("MAPICreateStrainRosetteChannels");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.back()["physicalChannel"], "Dev2/ai0:2");
  // The gages hold the quarter-bridge defaults, readable like any setting.
  LStrHandle gage = str("Dev2/ai1");
  // Both variables start at values other than the expected ones, so a getter that reports success
  // without writing would be noticed.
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
  // A second implementation is registered under the string pack's class name with a factory that
  // returns null, so asking for a string pack yields no object. The implementation is declared
  // before its registration and is therefore destroyed after it.
  nQZORB100::tClassImplementation unmakeable{nQZOXKAI100::getStringPackClassName().c_str()};
  nQZORB100::tClassRegistration shadow(unmakeable, []() -> nQZORB100::tObject* { return nullptr; });
  // The outputs start non-empty so that the checks below can tell an output that was emptied from
  // one that was left alone.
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

// With each platform allocation of the call failing in turn, the list of
// the calculated channels that cannot be made is kErrorOutOfMemory at its
// own line, and creates nothing; with nothing failing the call succeeds.
TEST_F(TracedRosettes, ACalculatedChannelsListThatCannotBeMadeIsOutOfMemoryAtItsLine) {
  // These handles, like the task's refnum in the loop, are made before the failure is armed, so
  // their allocations are not counted and n refers to allocations inside the call.
  UHandle types = integers({kRosettePrincipalStrain1});
  LStrHandle gages = str("Dev2/ai0:2"), name = str("");
  auto call = [&](RefnumCookie task) {
    return VyrCreateAIRosetteStrainGageChan(nullptr, task, gages, name, -0.001, 0.001, kRosetteRectangular, 0, types,
                                            kStrainQuarterBridgeI, 0, kExcitationInternal, 2.5, 2, 350, 0.3, rawOut,
                                            calculatedOut, errorOut);
  };
  bool reached = false;
  // Each round uses a fresh task and fails one allocation further on. The loop ends when the
  // wanted failure is met, when the call finishes without reaching its nth allocation, or at the
  // bound of 400, which keeps it finite.
  for (long n = 1; n < 400 && !reached; ++n) {
    RefnumCookie task = refnum("rosette list " + std::to_string(n));
    const long before = qzpalTesting::allocationCount();
    qzpalTesting::failAllocation(n);
    const int32_t code = call(task);
    // Disarmed straight after the call, before the checks allocate anything themselves.
    qzpalTesting::failAllocation(0);
    // With a call that makes 120 allocations, round 121 counts 120, which is less than n: the
    // failure was not triggered and larger values of n would not trigger it either.
    if (qzpalTesting::allocationCount() - before < n) break;  // nothing failed: the call is done
    const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
    // Other allocations may fail with the same code, so the file and line single out the one meant
    // here. The number is a position in the create channel source: adding or removing lines above
    // it there means updating it here.
    reached = code == kErrorOutOfMemory && reported.file == nQZOXKAI100::kCreateChannelSource && reported.line == 1617;
    if (reached) {
      qzvyxTesting::tTaskSnapshot snapshot;
      ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
      EXPECT_TRUE(snapshot.channels.empty());
    }
  }
  EXPECT_TRUE(reached);
  EXPECT_EQ(call(refnum("rosette list clean")), 0) << oxkrtTest::text(errorOut);
}

// The principal strains of a rectangular rosette from its three gages.
void principalStrains(double a, double b, double c, double& first, double& second) {
  // Holds for gages at 0, 45 and 90 degrees. Readings of 3, 2 and 1 give a centre of 2 and a
  // radius of sqrt((1 + 1) / 2) = 1, so the strains are 3 and 1. The radius cannot be negative, so
  // first is at least second.
  const double centre = (a + c) / 2, radius = std::sqrt(((a - b) * (a - b) + (b - c) * (b - c)) / 2);
  first = centre + radius;
  second = centre - radius;
}

TEST_F(TracedRosettes, TheCalculatedChannelsOfBothExportsReadTheRosettesEquationsOnTheGages) {
  // Both exports must give the same equations, whether the gage settings are defaulted or passed
  // in full, so the same checks run on each.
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
    // The array starts with two 32-bit sizes, channels then samples, and the doubles follow at
    // byte 8, one channel after another. Sample 2 of channel 3 is v[3 * 16 + 2] = v[50].
    const int32_t* sizes = reinterpret_cast<const int32_t*>(*data);
    ASSERT_EQ(sizes[0], 5) << "three gages and two calculated channels";
    ASSERT_EQ(sizes[1], kSamples);
    const double* v = reinterpret_cast<const double*>(*data + 8);
    double largest = 0;
    for (int32_t k = 0; k < kSamples; ++k) {
      double first = 0, second = 0;
      // The expected strains come from the gage samples of this same read, so the test does not
      // depend on which signal the device delivers.
      principalStrains(v[k], v[kSamples + k], v[2 * kSamples + k], first, second);
      EXPECT_NEAR(v[3 * kSamples + k], first, 1e-9) << k;
      EXPECT_NEAR(v[4 * kSamples + k], second, 1e-9) << k;
      largest = std::max(largest, std::fabs(first - second));
    }
    // Equal gage readings would give a radius of 0 and two equal principal strains, and swapped
    // channels would then pass unnoticed.
    EXPECT_GT(largest, 1e-6) << "the gages differ, so the test tells the strains apart";
  }
}

}  // namespace

namespace {

// A raw scan holds the device's codes: the gages' only, in their order, as
// an unscaled read of the same samples gives them.
TEST_F(TracedRosettes, ARawReadHoldsTheGagesCodesAndNoneOfTheCalculatedChannels) {
  // The read calls go to two separate tasks with identical channels, so each one reads from the
  // start of its own task.
  RefnumCookie raw = refnum("rosette raw"), unscaled = refnum("rosette unscaled");
  for (RefnumCookie task : {raw, unscaled})
    ASSERT_EQ(rosette(task, integers({kRosettePrincipalStrain1, kRosetteMaxShearStrainAngle})), 0)
        << oxkrtTest::text(errorOut);
  constexpr int32_t kSamples = 8;
  UHandle codes = integers({}), values = integers({});
  ASSERT_EQ(VyrReadRawI16Array(sessionOf(raw), kSamples, 1.0, codes, errorOut), 0) << oxkrtTest::text(errorOut);
  // The raw array has one dimension: a single 32-bit count, here 3 * 8 = 24, then the codes from
  // byte 4. The unscaled array below has two sizes, so its values start at byte 8.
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
      // Raw codes are ordered scan by scan, unscaled values channel by channel. For scan 1 and
      // gage 2 that is scans[5] against perChannel[17].
      EXPECT_EQ(scans[3 * k + gage], perChannel[gage * kSamples + k]) << "scan " << k << ", gage " << gage;
      differ = differ || perChannel[gage * kSamples + k] != perChannel[k];
    }
  EXPECT_TRUE(differ) << "the gages differ, so the test tells their order apart";
}

}  // namespace

namespace {

constexpr double kRadians = 3.14159265358979323846 / 180.0;

// The plane strain of a rosette's gages, the frame's x axis along the first
// gage: ex, ey and the shear strain gxy.
struct tStrain {
  // gxy is the engineering shear, twice the tensor component. That is why along() adds gxy * s * c
  // without a factor of two, and why the radius further down uses gxy / 2.
  double ex, ey, gxy;
  // The normal strain along `degrees` from the x axis.
  double along(double degrees) const {
    // At 45 degrees this comes to (ex + ey + gxy) / 2, which the shear check further down solves
    // for gxy.
    const double c = std::cos(degrees * kRadians), s = std::sin(degrees * kRadians);
    return ex * c * c + ey * s * s + gxy * s * c;
  }
};

// The strain whose normal strains along the gages' directions are their
// readings: two gages at 0 and 90 degrees take no shear (a tee lies on the
// principal axes), three are solved by Cramer's rule.
tStrain strainOfGages(const std::vector<double>& angles, const double* readings) {
  // The readings are taken directly as ex and ey, so a pair of angles must be 0 and 90 in that
  // order; the angles themselves are not looked at.
  if (angles.size() == 2) return {readings[0], readings[1], 0.0};
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    const double c = std::cos(angles[i] * kRadians), s = std::sin(angles[i] * kRadians);
    // A row holds the factors along() applies to ex, ey and gxy, in that order, so the unknowns
    // come out in the order of the struct's fields.
    m[i][0] = c * c;
    m[i][1] = s * s;
    m[i][2] = s * c;
  }
  auto det = [](const double (&a)[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  // The divisor is zero when two gages point the same way, so the three directions must differ
  // modulo 180 degrees. For 0, 45 and 90 it is -0.5.
  const double d = det(m);
  double unknowns[3];
  for (int column = 0; column < 3; ++column) {
    double replaced[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) replaced[i][j] = j == column ? readings[i] : m[i][j];
    // Replacing one column with the readings and dividing by d yields that column's unknown. For
    // gages a, b and c at 0, 45 and 90 degrees the third one is 2b - a - c.
    unknowns[column] = det(replaced) / d;
  }
  return {unknowns[0], unknowns[1], unknowns[2]};
}

// Each rosette type with its gages turned from the specimen's x axis: every
// calculated channel reads its measurement of the strain the gages' samples
// of the same scan give (strains along the specimen's axes; an angle is one
// along which the strain is the first principal one, the largest shear's 45
// degrees past it), and holds its rosette type and its one measurement.
TEST_F(TracedRosettes, EachRosetteTypeTurnedByItsOrientationReadsItsEquationsOnTheGages) {
  // The order matters: the checks below find a measurement by its position, value(gages + 0) to
  // value(gages + 7), and the last loop matches the channels with this list index by index.
  const std::vector<int32_t> measurements = {
      kRosettePrincipalStrain1,    kRosettePrincipalStrain2, kRosettePrincipalStrainAngle,
      kRosetteCartesianStrainX,    kRosetteCartesianStrainY, kRosetteCartesianShearStrainXY,
      kRosetteMaxShearStrain,      kRosetteMaxShearStrainAngle};
  const struct {
    const char* name;
    int32_t type;
    const char* physical;
    // Angles are counted from the first gage, and their number must equal the number of channels
    // in the physical range. The orientations are all non-zero, so a turn that is ignored or has
    // the wrong sign can show up.
    std::vector<double> gageAngles;
    double orientation;
  } rows[] = {
      {"rectangular", kRosetteRectangular, "Dev2/ai0:2", {0, 45, 90}, 30},
      {"delta", kRosetteDelta, "Dev2/ai0:2", {0, 60, 120}, -20},
      {"tee", kRosetteTee, "Dev2/ai0:1", {0, 90}, 45},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RefnumCookie task = refnum(std::string("rosette equations ") + row.name);
    ASSERT_EQ(rosette(task, integers(measurements), row.type, row.physical, row.orientation), 0)
        << oxkrtTest::text(errorOut);
    const size_t gages = row.gageAngles.size();
    constexpr int32_t kSamples = 16;
    UHandle data = reals({});
    ASSERT_EQ(VyrReadNChanNSamp2DF64(sessionOf(task), kSamples, 1.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    const int32_t* sizes = reinterpret_cast<const int32_t*>(*data);
    ASSERT_EQ(size_t(sizes[0]), gages + measurements.size());
    ASSERT_EQ(sizes[1], kSamples);
    const double* v = reinterpret_cast<const double*>(*data + 8);
    auto value = [&](size_t channel, int32_t k) { return v[channel * kSamples + k]; };
    double largestShear = 0;
    for (int32_t k = 0; k < kSamples; ++k) {
      SCOPED_TRACE(k);
      // A tee fills two of the three readings; strainOfGages() then leaves the third alone.
      double readings[3] = {};
      for (size_t g = 0; g < gages; ++g) readings[g] = value(g, k);
      const tStrain gage = strainOfGages(row.gageAngles, readings);
      // The specimen's x axis lies `orientation` degrees before the first gage.
      const double x = -row.orientation;
      const double p1 = value(gages + 0, k), p2 = value(gages + 1, k);
      // The centre and radius of Mohr's circle, which do not depend on the axes chosen, so no turn
      // by the orientation is needed here.
      const double centre = (gage.ex + gage.ey) / 2, radius = std::hypot((gage.ex - gage.ey) / 2, gage.gxy / 2);
      EXPECT_NEAR(p1, centre + radius, 1e-9);
      EXPECT_NEAR(p2, centre - radius, 1e-9);
      // The angle is checked by the strain found along it, because directions 180 degrees apart
      // are the same axis and a direct comparison of angles could reject a correct one.
      EXPECT_NEAR(gage.along(x + value(gages + 2, k)), p1, 1e-9) << "the first principal axis";
      const double sx = gage.along(x), sy = gage.along(x + 90);
      EXPECT_NEAR(value(gages + 3, k), sx, 1e-9);
      EXPECT_NEAR(value(gages + 4, k), sy, 1e-9);
      // Twice the strain at 45 degrees is sx + sy plus the shear, so subtracting both leaves the
      // shear in the specimen's axes. For the tee turned by 45 degrees, x + 45 is 0 and sx + sy
      // equals ex + ey, which leaves ex - ey.
      EXPECT_NEAR(value(gages + 5, k), 2 * gage.along(x + 45) - sx - sy, 1e-9);
      EXPECT_NEAR(value(gages + 6, k), p1 - p2, 1e-9);
      EXPECT_NEAR(gage.along(x + value(gages + 7, k) - 45), p1, 1e-9) << "45 degrees past the first principal axis";
      largestShear = std::max(largestShear, std::fabs(value(gages + 5, k)));
    }
    if (row.type != kRosetteTee) {
      EXPECT_GT(largestShear, 1e-6) << "a shear strain, so the test tells the turn apart";
    }
    // Each calculated channel holds its rosette and its own measurement.
    qzvyxTesting::tTaskSnapshot snapshot;
    ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
    ASSERT_EQ(snapshot.channels.size(), gages + measurements.size());
    for (size_t i = 0; i < measurements.size(); ++i) {
      const std::u16string& name = snapshot.channels[gages + i].name;
      // Narrows the name one UTF-16 unit at a time, which loses nothing as long as the channel
      // names are ASCII.
      LStrHandle selector = str(std::string(name.begin(), name.end()));
      SCOPED_TRACE(oxkrtTest::text(selector));
      int32_t type = 0;
      ASSERT_EQ(getChannelI32AP(sessionOf(task), &selector, nQZMSAI100::kAttributeRosetteType, &type, &errorOut), 0)
          << oxkrtTest::text(errorOut);
      EXPECT_EQ(type, row.type);
      UHandle held = integers({});
      ASSERT_EQ(getChannelI32EnumVtrAP(sessionOf(task), &selector, nQZMSAI100::kAttributeRosetteMeasurementTypes,
                                       &held, &errorOut),
                0)
          << oxkrtTest::text(errorOut);
      // Read after the getter has filled the array: a 32-bit count, then the values. A calculated
      // channel must list exactly one measurement, not the whole set the rosette was created with.
      const int32_t* types = reinterpret_cast<const int32_t*>(*held);
      ASSERT_EQ(types[0], 1);
      EXPECT_EQ(types[1], measurements[i]);
    }
  }
}

}  // namespace
