// The counter reads with the tracing tool present: the traced names (the
// pulse reads' without "Ctr", one form's with its suffix), the parameters of
// each form, the outputs with their type codes and sizes, the error text
// made for the trace or the caller's, and the legacy forms under the newer
// forms' names.
#include <oxkrt_testing.h>

#include <cstring>
#include <functional>

#include "counterReadSupport.h"
#include "tracingFixture.h"

namespace readTest {
namespace {

using tracingTests::shape;
using TracedCounterReads = tracingTests::tTraced<CounterReadTest>;

// One table row per traced form: the loop clears the tool, runs the row's read, looks the call up
// by its traced name and compares the two descriptor lists as "name:type" text. The blocks after
// the loop check what that text leaves out, namely sizes, bytes and the incoming status of a
// legacy call.
TEST_F(TracedCounterReads, EachFormTracesItsParametersAndOutputs) {
  tTask* edges = edgeTask("tracedEdges", "Dev1/ctr0", 0, 1000.0, 1000);
  tTask* pulses = pulseTask("tracedPulses", "Dev1/ctr1", 2);
  // In these tests the last argument goes with the kind of pulse read used on the task: 0 with the
  // frequency reads, 1 with time and 2 with ticks.
  tTask* frequency = pulseTask("tracedFrequency", "Dev1/ctr2", 0);
  UHandle data = array();
  double f = 0, g = 0;
  uint32_t u = 0, v = 0;
  // The reads differ in their arguments, so each row wraps its call in a closure of one signature.
  // The closures hold references to the tasks, the outputs and the array above, which must
  // therefore outlive the table.
  struct tCase {
    const char* traced;
    std::function<int32_t()> read;
    const char* params;   // after "taskName"
    const char* results;
  };
  // The codes depend on the width and on whether the output is a scalar or an array: a U32 scalar
  // is 1 and a U32 array 2, a double is 19 and an array of doubles 20. The last result has no name
  // and reads ":23". The edge reads of one channel and N samples are passed a count of 2 that does
  // not show among their parameters, while the pulse reads do show numSamples.
  const tCase cases[] = {
      {"VyrCtrRead1Chan1SampF64", [&] { return VyrCtrRead1Chan1SampF64(edges, 10.0, &f, errorOut); }, "timeout:19",
       "*data:19,extendedErrorInfoForPeekr:79,:23"},
      {"VyrCtrRead1Chan1SampU32", [&] { return VyrCtrRead1Chan1SampU32(edges, 10.0, &u, errorOut); }, "timeout:19",
       "*data:1,extendedErrorInfoForPeekr:79,:23"},
      {"VyrCtrRead1ChanNSamp1DF64_130",
       [&] { return VyrCtrRead1ChanNSamp1DF64_130(edges, 2, 10.0, 0, data, errorOut); },
       "timeout:19,incomingStatus:3", "data.size:3,data:20,extendedErrorInfoForPeekr:79,:23"},
      {"VyrCtrRead1ChanNSamp1DU32", [&] { return VyrCtrRead1ChanNSamp1DU32_130(edges, 2, 10.0, 0, data, errorOut); },
       "timeout:19,incomingStatus:3", "data.size:3,data:2,extendedErrorInfoForPeekr:79,:23"},
      {"VyrCtrReadNChan1Samp1DU32", [&] { return VyrCtrReadNChan1Samp1DU32(edges, 10.0, data, errorOut); },
       "timeout:19", "data.size:3,data:2,extendedErrorInfoForPeekr:79,:23"},
      {"VyrCtrReadNChan1Samp1DF64", [&] { return VyrCtrReadNChan1Samp1DF64(edges, 10.0, data, errorOut); },
       "timeout:19", "data.size:3,data:20,extendedErrorInfo:79,:23"},
      {"VyrCtrReadNChanNSamp2DU32", [&] { return VyrCtrReadNChanNSamp2DU32(edges, 2, 10.0, data, errorOut); },
       "numSamples:3,timeout:19", "data.size[0]:3,data.size[1]:3,data:2,extendedErrorInfo:79,:23"},
      {"VyrCtrReadNChanNSamp2DF64", [&] { return VyrCtrReadNChanNSamp2DF64(edges, 2, 10.0, data, errorOut); },
       "numSamples:3,timeout:19", "data.size[0]:3,data.size[1]:3,data:20,extendedErrorInfo:79,:23"},
      {"VyrRead1Chan1SampFreq", [&] { return VyrCtrRead1Chan1SampFreq(frequency, 10.0, &f, &g, errorOut); },
       "timeout:19", "*frequency:19,*dutyCycle:19,extendedErrorInfoForPeekr:79,:23"},
      {"VyrRead1Chan1SampTicks", [&] { return VyrCtrRead1Chan1SampTicks(pulses, 10.0, &u, &v, errorOut); },
       "timeout:19", "*highTicks:19,*lowTicks:19,extendedErrorInfoForPeekr:79,:23"},
      {"VyrRead1ChanNSamp1DFreq", [&] { return VyrCtrRead1ChanNSamp1DFreq_110(frequency, 10, 10.0, data, errorOut); },
       "numSamples:3,timeout:19,incomingStatus:3", "data.size:3,data:20,extendedErrorInfoForPeekr:79,:23"},
      {"VyrRead1ChanNSamp1DTicks", [&] { return VyrCtrRead1ChanNSamp1DTicks(pulses, 3, 10.0, 0, data, errorOut); },
       "numSamples:3,timeout:19,incomingStatus:3", "data.size:3,data:2,extendedErrorInfoForPeekr:79,:23"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.traced);
    // Without this, calls traced by earlier rows would still be in the tool when this row's call
    // is looked up.
    tool->clear();
    ASSERT_EQ(c.read(), 0) << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall traced = single(c.traced);
    EXPECT_EQ(shape(traced.params), std::string("taskName:79,") + c.params);
    EXPECT_EQ(shape(traced.results), c.results);
    // The unnamed last entry carries the success flag.
    EXPECT_EQ(traced.results.back().success, 1);
  }
  // The outputs' sizes: a u32 scalar in 4 bytes, tick values as type 19 in
  // 4 bytes each, and an N-sample pulse read as 2 x min(n, 8) values.
  tool->clear();
  ASSERT_EQ(VyrCtrRead1Chan1SampU32(edges, 10.0, &u, errorOut), 0);
  auto results = single("VyrCtrRead1Chan1SampU32").results;
  EXPECT_EQ(results[0].size, 4);
  tool->clear();
  ASSERT_EQ(VyrCtrRead1Chan1SampTicks(pulses, 10.0, &u, &v, errorOut), 0);
  results = single("VyrRead1Chan1SampTicks").results;
  // Ticks share type code 19 with the doubles, so only the element size of 4 shows that they are
  // 32-bit values.
  EXPECT_EQ(results[0].elementSize, 4);
  EXPECT_EQ(results[1].size, 4);
  EXPECT_EQ(results[1].bytes, std::string(reinterpret_cast<const char*>(&v), 4));
  tool->clear();
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DFreq(frequency, 10, 10.0, 0, data, errorOut), 0);
  results = single("VyrRead1ChanNSamp1DFreq").results;
  EXPECT_EQ(results[1].elementSize, 8);
  // Ten pairs are read but min(10, 8) = 8 are logged: 8 x 2 values x 8 bytes = 128 bytes. Entry 0
  // is data.size, so the values are entry 1.
  EXPECT_EQ(results[1].size, 8 * 16) << "the first 8 pairs";
  // The doubles start 8 bytes into the block, because the 4-byte size in front of them is padded
  // to their alignment.
  EXPECT_EQ(results[1].bytes, std::string(reinterpret_cast<const char*>(*data + 8), 8 * 16));
  tool->clear();
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DTicks_110(pulses, 3, 10.0, data, errorOut), 0);
  results = single("VyrRead1ChanNSamp1DTicks").results;
  EXPECT_EQ(results[1].elementSize, 4);
  // Three samples are below the limit of 8, so all are logged: 3 x 2 ticks x 4 bytes = 24 bytes.
  EXPECT_EQ(results[1].size, 3 * 8);
  // Four-byte ticks need no padding and follow the size directly at offset 4.
  EXPECT_EQ(results[1].bytes, std::string(reinterpret_cast<const char*>(*data + 4), 3 * 8));
  // The legacy one-channel form traces under its newer form's name.
  tool->clear();
  ASSERT_EQ(VyrCtrRead1ChanNSamp1DF64(edges, 1, 10.0, data, errorOut), 0);
  const qzpeekrTesting::tCall legacy = single("VyrCtrRead1ChanNSamp1DF64_130");
  // Starts at a value other than the expected 0, so that the check below depends on the bytes
  // copied from the trace.
  int32_t incoming = -1;
  ASSERT_EQ(legacy.params.size(), 3u);
  // The parameters are taskName, timeout and incomingStatus, so index 2 is the status. The legacy
  // call has no such argument, yet its trace shows one of 0.
  std::memcpy(&incoming, legacy.params[2].bytes.data(), 4);
  EXPECT_EQ(incoming, 0);
}

// A pulse read with one null output writes and traces neither; a core
// form traces the caller's text after the core has written it (or whatever
// it held before, on success).
TEST_F(TracedCounterReads, TheOutputsAndTheErrorTextTraced) {
  tTask* pulses = pulseTask("tracedNull", "Dev1/ctr0", 1);
  double high = 0;
  EXPECT_EQ(VyrCtrRead1Chan1SampTime(pulses, 10.0, &high, nullptr, errorOut), kErrorNullOutput);
  auto results = single("VyrRead1Chan1SampTime").results;
  // With one of the two pointers null, the valid one is left out of the trace as well; only the
  // error text and the return entry remain.
  EXPECT_EQ(shape(results), "extendedErrorInfoForPeekr:79,:23");
  EXPECT_EQ(results[0].bytes, oxkrtTest::text(errorOut));
  VyrControl(pulses, 1, &errorText);

  // A pulse output channel gives the task nothing to read, which makes the read below fail with an
  // error text to trace.
  tTask* noReader = counterTask("tracedNoReader", [&](RefnumCookie t, LStrHandle names) {
    return VyrCreateCOPulseChanFreq(nullptr, t, str("Dev1/ctr1"), str(""), nQZVYXA100::kFrequencyUnitsHertz,
                                    nQZVYXA100::kLevelLow, 0, 1000, 0.5, names, errorOut);
  });
  UHandle data = array();
  tool->clear();
  EXPECT_EQ(VyrCtrReadNChanNSamp2DF64(noReader, 5, 10.0, data, errorOut), kErrorNoReaderOrWriter);
  results = single("VyrCtrReadNChanNSamp2DF64").results;
  // Two sizes, the data, the error text and the return entry make five, which puts the text at
  // index 3.
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[3].name, "extendedErrorInfo");
  EXPECT_EQ(results[3].bytes, oxkrtTest::text(errorOut));
  // Rules out that the comparison above held only because both texts were empty.
  EXPECT_NE(results[3].bytes, "");

  tTask* edges = edgeTask("tracedHeld", "Dev1/ctr2", 0, 1000.0, 100);
  LStrHandle held = str("held by the caller");
  tool->clear();
  ASSERT_EQ(VyrCtrReadNChan1Samp1DF64(edges, 10.0, data, held), 0);
  results = single("VyrCtrReadNChan1Samp1DF64").results;
  // A one-dimensional output has a single size entry, so there are four results and the error text
  // moves to index 2.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[2].bytes, "held by the caller");
}

}  // namespace
}  // namespace readTest
