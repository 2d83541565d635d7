// The raw read exports with the tracing tool present: each element type's
// pair of exports on its core, the parameters and returns as traced, and an
// incoming error still traced with the emptied array.
#include <cstring>

#include "digitalReadSupport.h"
#include "tracingFixture.h"

namespace readTest {
namespace {

using tRawExport = int32_t (*)(VyrTaskHandle, int32_t, double, int32_t, UHandle, LStrHandle);
using tLegacyRawExport = int32_t (*)(VyrTaskHandle, int32_t, double, UHandle, LStrHandle);

using TracedRawReads = tracingTests::tTraced<DigitalReadTest>;

TEST_F(TracedRawReads, EveryElementTypeGroupsTheTwelveBitScansAndTracesItsElements) {
  const struct {
    const char* traced;
    tRawExport read;
    tLegacyRawExport legacy;
    int32_t elements, traceType;
  } cases[] = {
      {"VyrReadRawI8Array", VyrReadRawI8Array_130, VyrReadRawI8Array, 5, 12},
      {"VyrReadRawU8Array", VyrReadRawU8Array_130, VyrReadRawU8Array, 5, 10},
      {"VyrReadRawI16Array", VyrReadRawI16Array_130, VyrReadRawI16Array, 3, 8},
      {"VyrReadRawU16Array", VyrReadRawU16Array_130, VyrReadRawU16Array, 3, 6},
      {"VyrReadRawI32Array", VyrReadRawI32Array_130, VyrReadRawI32Array, 2, 4},
      {"VyrReadRawU32Array", VyrReadRawU32Array_130, VyrReadRawU32Array, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    tTask* task = digitalTask(std::string("raw ") + c.traced, {{"Dev1/port0"}, {"Dev1/port1/line0:3"}});
    UHandle data = array(7);
    tool->clear();
    ASSERT_EQ(c.read(task, 3, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_EQ(dim(data, 0), c.elements);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*data + 4);
    const uint32_t first = expectedPort(task, 0, 0) | (expectedPort(task, 1, 0) & 0xF) << 8;
    EXPECT_EQ(uint32_t(bytes[0]) | uint32_t(bytes[1] & 0xF) << 8, first) << "the first scan, lowest bits first";
    for (int32_t b = 5; b < c.elements * (c.elements == 5 ? 1 : c.elements == 3 ? 2 : 4); ++b) EXPECT_EQ(bytes[b], 0);
    const qzpeekrTesting::tCall call = single(c.traced);
    EXPECT_EQ(tracingTests::shape(call.params), "taskName:79,numSamples:3,timeout:19,incomingStatus:3");
    EXPECT_EQ(tracingTests::shape(call.results),
              "data.size:3,data:" + std::to_string(c.traceType) + ",extendedErrorInfo:79,:23");

    // An incoming error empties the array and is traced all the same; the
    // legacy form reads with no incoming status, under the same name.
    tool->clear();
    EXPECT_EQ(c.read(task, 3, 10.0, -1, data, errorOut), 0);
    EXPECT_EQ(dim(data, 0), 0);
    const qzpeekrTesting::tCall empty = single(c.traced);
    ASSERT_GE(empty.results.size(), 1u);
    const int32_t zero = 0;
    EXPECT_EQ(empty.results[0].bytes, std::string(reinterpret_cast<const char*>(&zero), 4));
    tool->clear();
    ASSERT_EQ(c.legacy(task, 1, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_EQ(dim(data, 0), c.elements == 5 ? 2 : 1) << "12 bits in whole elements";
    EXPECT_EQ(single(c.traced).params.size(), 4u) << "traced once, by the export it forwards to";
    VyrControl(task, nQZMSAI100::kActionStop, nullptr);
  }
}

}  // namespace
}  // namespace readTest
