// The power channel exports with the tracing tool present: a supply's
// outputs with their setpoints and output-enable flag, and powers
// calculated from a voltage and a current input, traced in argument order.
#include <cstring>

#include "channelTestSupport.h"
#include "expectStatus.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;

using TracedPower = tracingTests::tTraced<ChannelTest>;
using tracingTests::shape;

constexpr int32_t kWatts = nQZVYXA100::kPowerUnitsWatts;
constexpr int32_t kExternal = nQZVYXA100::kShuntExternal;

// The explicit size keeps the zero bytes inside an integer or a double, which a plain C string
// conversion would cut off, so the result can be compared with the recorded bytes of a parameter.
std::string bytesOf(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

// The flag 0x100 has a zero low byte and one bit set above it. Narrowing it to a single byte would
// trace and pass on 0, and reducing it to a boolean would pass on 1, so either change fails the
// comparisons below.
TEST_F(TracedPower, ASupplyPassesItsOutputEnableUnchangedAndTracesItsFourBytes) {
  RefnumCookie task = refnum("supply");
  ASSERT_EQ(VyrCreateAIPowerChan(nullptr, task, str("Dev3/power0:1"), str(""), 5.0, 1.5, 0x100, namesOut, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(namesOut), "Dev3/power0:1");
  const qzpeekrTesting::tCall* call = only("VyrCreateAIPowerChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params),
            "taskName:79,channelNameIn:79,physicalChannelName:79,voltageSetpoint:19,currentSetpoint:19,"
            "outputEnable:21");
  EXPECT_EQ(call->paramsEnded, 6);
  const uint32_t enable = 0x100;
  EXPECT_EQ(call->params[5].bytes, bytesOf(&enable, 4));
  auto created = qzvyxTesting::callsTo("MAPICreateAIPowerChan");
  ASSERT_EQ(created.size(), 1u);
  // The log of driver calls holds arguments as decimal text, so 0x100 reads "256" and 5.0 reads
  // "5".
  EXPECT_EQ(created[0]["outputEnable"], "256");
  EXPECT_EQ(created[0]["voltageSetpoint"], "5");
}

TEST_F(TracedPower, ASupplyRefusesWhatItCannotSource) {
  const struct {
    const char* physical;
    double volts, amps;
    int32_t expected;
  } cases[] = {
      {"Dev3/power0", 6.5, 1.0, kErrorRangeNotSupported},   // above the voltage range
      {"Dev3/power0", 5.0, -0.1, kErrorRangeNotSupported},  // below the current range
      {"Dev1/ai0", 5.0, 1.0, kErrorPhysicalChannelKind},    // not an output of a supply
      {"Dev3/power2", 5.0, 1.0, kErrorPhysicalChannelNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.physical);
    // Dev3/power0 occurs in two rows, so the voltage is added to keep the task names apart:
    // "refused Dev3/power06.500000" and "refused Dev3/power05.000000".
    RefnumCookie task = refnum(std::string("refused ") + c.physical + std::to_string(c.volts));
    EXPECT_STATUS(c.expected,
                  VyrCreateAIPowerChan(nullptr, task, str(c.physical), str(""), c.volts, c.amps, 1, namesOut, errorOut),
                  errorOut);
    EXPECT_EQ(oxkrtTest::text(namesOut), "");
  }
}

// The call is expected to fail on the unknown scale, yet its parameters are traced and the driver
// call is logged. One refused creation therefore shows both what the caller passed and what was
// handed on.
TEST_F(TracedPower, ACalculatedPowerTracesItsStringsInArgumentOrderAndTrimsItsScale) {
  RefnumCookie task = refnum("calculated");
  EXPECT_STATUS(kErrorScaleNotFound,
                VyrCreateAICalculatedPowerChan(nullptr, task, str("Dev1/ai0"), str("Dev1/ai8"), str("p0"), kDefault,
                                               -10, 10, -0.02, 0.02, kWatts, kExternal, 249.0, str(" \tmine\t "),
                                               namesOut, errorOut),
                errorOut);
  const qzpeekrTesting::tCall* call = only("VyrCreateAICalculatedPowerChan");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params),
            "taskName:79,voltagePhysicalChannelName:79,currentPhysicalChannelName:79,channelNameIn:79,"
            "terminalConfig:103,voltageMinVal:19,voltageMaxVal:19,currentMinVal:19,currentMaxVal:19,units:103,"
            "shuntResistorLoc:103,extShuntResistorVal:81,customScaleName:79");
  EXPECT_EQ(call->paramsEnded, 13);
  EXPECT_EQ(call->params[1].bytes, "Dev1/ai0");
  EXPECT_EQ(call->params[2].bytes, "Dev1/ai8");
  EXPECT_EQ(call->params[3].bytes, "p0");
  // An enum parameter is recorded as two 32-bit integers, a number that differs by parameter
  // followed by the value passed, which is why 8 bytes are compared rather than 4.
  const int32_t terminal[2] = {0x1097, kDefault}, units[2] = {0x31EC, kWatts}, shunt[2] = {0x17F2, kExternal};
  EXPECT_EQ(call->params[4].bytes, bytesOf(terminal, 8));
  EXPECT_EQ(call->params[9].bytes, bytesOf(units, 8));
  EXPECT_EQ(call->params[10].bytes, bytesOf(shunt, 8));
  const double ohms = 249.0;
  EXPECT_EQ(call->params[11].bytes, bytesOf(&ohms, 8));
  auto created = qzvyxTesting::callsTo("MAPICreateAICalculatedPowerChan");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["voltagePhysicalChannel"], "Dev1/ai0");
  EXPECT_EQ(created[0]["currentPhysicalChannel"], "Dev1/ai8");
  EXPECT_EQ(created[0]["channelName"], "p0");
  // The space and tab on either side of the name are gone by the time the driver is called.
  EXPECT_EQ(created[0]["customScaleName"], "mine");

  // Without the scale the channels are made, one per pair of inputs.
  RefnumCookie pairs = refnum("calculated pairs");
  // Two voltage inputs meet two current inputs, which makes two channels. With an empty channel
  // name they are named after the voltage inputs, hence "Dev1/ai0:1" in the output.
  ASSERT_EQ(VyrCreateAICalculatedPowerChan(nullptr, pairs, str("Dev1/ai0:1"), str("Dev1/ai8:9"), str(""), kDefault,
                                           -10, 10, -0.02, 0.02, kWatts, kExternal, 249.0, str(""), namesOut,
                                           errorOut),
            0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(namesOut), "Dev1/ai0:1");
  // Two voltage inputs against one current input leave a voltage without a partner, and the
  // creation is refused instead of reusing the single current input.
  EXPECT_STATUS(kErrorChannelNameCount,
                VyrCreateAICalculatedPowerChan(nullptr, refnum("unpaired"), str("Dev1/ai2:3"), str("Dev1/ai10"),
                                               str(""), kDefault, -10, 10, -0.02, 0.02, kWatts, kExternal, 249.0,
                                               str(""), namesOut, errorOut),
                errorOut);
}

}  // namespace
