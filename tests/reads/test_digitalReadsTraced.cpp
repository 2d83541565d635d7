// The digital reads with the tracing tool present: each traced under its
// name without the version suffix (a legacy form under its _130 form's name,
// with an incoming status of 0), without the sample count among its
// parameters, its output with the type of its width, and no returns after an
// incoming error.
#include <oxkrt_testing.h>

#include <cstring>
#include <functional>

#include "digitalReadSupport.h"
#include "tracingFixture.h"

namespace readTest {
namespace {

// "name:type" of each descriptor, comma-separated.
std::string shape(const std::vector<qzpeekrTesting::tDescriptor>& descriptors) {
  std::string text;
  // The comma goes only between entries, and an entry without a name still gives its colon: a
  // size, a byte array and the return entry become "data.size:3,data:10,:23".
  for (const auto& d : descriptors) text += (text.empty() ? "" : ",") + d.name + ":" + std::to_string(d.typeCode);
  return text;
}

// Gives each test a cleared tracing tool on top of the digital-read fixture, and a lookup that
// expects exactly one call of a name. Since that lookup goes through all calls held by the tool, a
// test that reads twice under one name must clear the tool in between.
class TracedDigitalReads : public DigitalReadTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and the tool cleared last, so that calls traced during the
    // setup are not counted as the test's own.
    DigitalReadTest::SetUp();
    tool = &tracingTests::toolOfVersion(3, 0);
    tool->clear();
  }
  // The one traced call of `function`.
  qzpeekrTesting::tCall call(const std::string& function) {
    std::vector<qzpeekrTesting::tCall> found;
    for (const auto& c : tool->calls())
      if (c.function == function) found.push_back(c);
    // A fatal assertion cannot be used in a function that returns a value. A missing call is
    // therefore recorded as a failure and an empty call returned, so callers check the number of
    // results before indexing them.
    EXPECT_EQ(found.size(), 1u) << function;
    return found.empty() ? qzpeekrTesting::tCall{} : found[0];
  }
  qzpeekrTesting::tTool* tool = nullptr;
};

// Selects the descriptors a row expects: arrays trace an incomingStatus and one size per
// dimension, scalars neither.
enum class tOutput { kScalar, k1D, k2D };

struct tTracedRead {
  const char* traced;
  tOutput output;
  // Each port width has two codes, the array's one above the scalar's: 10 and 9 for U8, 6 and 5
  // for U16, 2 and 1 for U32. Boolean arrays share 10 with U8, but the scalar Boolean has its own
  // code, 21.
  int32_t type;  // of "data" or "*data"
  std::function<int32_t(tTask*, UHandle, LStrHandle)> read;
};

constexpr double kTimeout = 10.0;
// Destinations of the scalar reads, at namespace scope because the lambdas in the table capture
// nothing.
uint8_t gU8 = 0;
uint16_t gU16 = 0;
uint32_t gU32 = 0;

// The count of 3 is fixed here and has no counterpart in the expected parameters.
#define QZ_COUNTED(F, incoming) [](tTask* t, UHandle d, LStrHandle e) { return F(t, 3, kTimeout, incoming, d, e); }
#define QZ_COUNTED_TWIN(F) [](tTask* t, UHandle d, LStrHandle e) { return F(t, 3, kTimeout, d, e); }
#define QZ_ONE(F, incoming) [](tTask* t, UHandle d, LStrHandle e) { return F(t, kTimeout, incoming, d, e); }
#define QZ_ONE_TWIN(F) [](tTask* t, UHandle d, LStrHandle e) { return F(t, kTimeout, d, e); }
// Every array export in both forms, then the scalars.
#define QZ_ARRAY(name, output, type, counted)                                                     \
  {"Vyr" #name, output, type, counted(Vyr##name##_130, 0)}, {"Vyr" #name, output, type, counted##_TWIN(Vyr##name)}
// Pasting W completes the export's name, and QZ_ARRAY then makes two rows of it, the _130 form and
// its twin, under the same traced name. QZ_COUNTED and QZ_ONE are handed over without parentheses,
// so they stay unexpanded until QZ_ARRAY calls them or appends _TWIN to them.
#define QZ_PORT_WIDTH(W, arrayType)                                           \
  QZ_ARRAY(ReadNChanNSamp2D##W##Port, tOutput::k2D, arrayType, QZ_COUNTED),   \
      QZ_ARRAY(ReadNChan1Samp1D##W##Port, tOutput::k1D, arrayType, QZ_ONE),   \
      QZ_ARRAY(Read1ChanNSamp1D##W##Port, tOutput::k1D, arrayType, QZ_COUNTED)

// Three Boolean arrays in two forms give 6 rows, three port widths of six rows each give 18, and
// the scalars add 4: 28 in all, the number checked at the end of the test below.
const tTracedRead kReads[] = {
    QZ_ARRAY(Read1Chan1SampNLine1DBool, tOutput::k1D, 10, QZ_ONE),
    QZ_ARRAY(ReadNChan1Samp1Line1DBool, tOutput::k1D, 10, QZ_ONE),
    QZ_ARRAY(ReadNChan1SampNLine2DBool, tOutput::k2D, 10, QZ_ONE),
    QZ_PORT_WIDTH(U8, 10),
    QZ_PORT_WIDTH(U16, 6),
    QZ_PORT_WIDTH(U32, 2),
    {"VyrRead1Chan1Samp1LineBool", tOutput::kScalar, 21,
     [](tTask* t, UHandle, LStrHandle e) { return VyrRead1Chan1Samp1LineBool(t, kTimeout, &gU8, e); }},
    {"VyrRead1Chan1SampU8Port", tOutput::kScalar, 9,
     [](tTask* t, UHandle, LStrHandle e) { return VyrRead1Chan1SampU8Port(t, kTimeout, &gU8, e); }},
    {"VyrRead1Chan1SampU16Port", tOutput::kScalar, 5,
     [](tTask* t, UHandle, LStrHandle e) { return VyrRead1Chan1SampU16Port(t, kTimeout, &gU16, e); }},
    {"VyrRead1Chan1SampU32Port", tOutput::kScalar, 1,
     [](tTask* t, UHandle, LStrHandle e) { return VyrRead1Chan1SampU32Port(t, kTimeout, &gU32, e); }},
};

// One channel of one line fits every shape and width.
TEST_F(TracedDigitalReads, EachExportTracesItsParametersAndReturns) {
  tTask* task = digitalTask("tracedLine", {{"Dev1/port2/line0"}});
  UHandle data = array();
  size_t scalars = 0;
  for (const tTracedRead& r : kReads) {
    const std::string traced = r.traced;
    SCOPED_TRACE(traced);
    // Needed between rows, as both forms of an array export trace under one name and the lookup
    // would otherwise find two calls.
    tool->clear();
    ASSERT_EQ(r.read(task, data, errorOut), 0) << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall c = call(traced);
    const std::string type = std::to_string(r.type);
    switch (r.output) {
      case tOutput::kScalar:
        ++scalars;
        EXPECT_EQ(shape(c.params), "taskName:79,timeout:19");
        // Fatal, unlike the check of the parameters, because the next line indexes the results.
        ASSERT_EQ(shape(c.results), "*data:" + type + ",extendedErrorInfoForPeekr:79,:23");
        // Codes 21 and 9 are one byte, 5 is two, and the one scalar code left, 1, is four.
        EXPECT_EQ(c.results[0].size, r.type == 21 || r.type == 9 ? 1 : r.type == 5 ? 2 : 4);
        break;
      case tOutput::k1D:
        EXPECT_EQ(shape(c.params), "taskName:79,timeout:19,incomingStatus:3");
        EXPECT_EQ(shape(c.results), "data.size:3,data:" + type + ",extendedErrorInfoForPeekr:79,:23");
        break;
      case tOutput::k2D:
        EXPECT_EQ(shape(c.params), "taskName:79,timeout:19,incomingStatus:3");
        EXPECT_EQ(shape(c.results),
                  "data.size[0]:3,data.size[1]:3,data:" + type + ",extendedErrorInfoForPeekr:79,:23");
        break;
    }
    if (r.output != tOutput::kScalar) {
      int32_t incoming = -1;
      // The status is the last parameter of the array forms. The _130 rows pass 0 themselves; for
      // their twins, which have no such argument, the 0 comes from the library.
      std::memcpy(&incoming, c.params.back().bytes.data(), 4);
      EXPECT_EQ(incoming, 0);
    }
    ASSERT_FALSE(c.results.empty());
    EXPECT_EQ(c.results.back().success, 1);
  }
  // Both totals must be adapted when a row is added to the table or removed.
  EXPECT_EQ(scalars, 4u);
  EXPECT_EQ(std::size(kReads), 28u);
}

// "data" logs at most its first 8 elements: 16 lines of two channels, and
// 3 x 10 samples of 16 bits.
TEST_F(TracedDigitalReads, TheDataTraceHoldsAtMostEightElements) {
  tTask* task = digitalTask("tracedRows", {{"Dev1/port0"}, {"Dev1/port1/line0:3"}});
  UHandle data = array();
  ASSERT_EQ(VyrReadNChan1SampNLine2DBool(task, kTimeout, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0) * dim(data, 1), 16);
  auto results = call("VyrReadNChan1SampNLine2DBool").results;
  ASSERT_GE(results.size(), 3u);
  // Index 2 is the data, after the two sizes. Two rows of 8 Booleans make 16 elements, of which 8
  // are logged at one byte each.
  EXPECT_EQ(results[2].size, 8);
  // The next task uses the same ports and needs their lines released.
  VyrControl(task, 1, &errorText);

  tTask* ports = threePorts("tracedPorts");
  tool->clear();
  ASSERT_EQ(VyrReadNChanNSamp2DU16Port_130(ports, 10, kTimeout, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  results = call("VyrReadNChanNSamp2DU16Port").results;
  ASSERT_GE(results.size(), 3u);
  // Eight of the 30 values at 2 bytes each: the limit counts elements, not bytes.
  EXPECT_EQ(results[2].size, 16);
}

// The parameters are traced even when the read is skipped, whereas the results stay empty. The
// call itself returns 0, so the trace is checked for the missing returns, once for a port read and
// once for a line read.
TEST_F(TracedDigitalReads, AnIncomingErrorTracesNoReturns) {
  tTask* task = threePorts("tracedIncoming");
  UHandle data = array();
  ASSERT_EQ(VyrReadNChanNSamp2DU8Port_130(task, 10, kTimeout, -1, data, errorOut), 0);
  qzpeekrTesting::tCall traced = call("VyrReadNChanNSamp2DU8Port");
  EXPECT_EQ(shape(traced.params), "taskName:79,timeout:19,incomingStatus:3");
  EXPECT_TRUE(traced.results.empty());
  EXPECT_EQ(traced.returnsEnded, -1);
  tool->clear();
  ASSERT_EQ(VyrReadNChan1SampNLine2DBool_130(task, kTimeout, -1, data, errorOut), 0);
  traced = call("VyrReadNChan1SampNLine2DBool");
  EXPECT_TRUE(traced.results.empty());
  EXPECT_EQ(traced.returnsEnded, -1);
}

}  // namespace
}  // namespace readTest
