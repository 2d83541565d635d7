// The read exports with the tracing tool present: each traced under its
// name without the version suffix (a twin under its _130 form's name, with
// an incoming status of 0), its returns in order, the error text made for
// the trace or the caller's, and no returns after an incoming error.
#include <oxkrt_testing.h>

#include <cstring>
#include <functional>

#include "readTestSupport.h"
#include "tracingFixture.h"

namespace readTest {
namespace {

using tracingTests::shape;
using TracedReads = tracingTests::tTraced<ReadTest>;

TEST_F(TracedReads, EachExportTracesItsParametersAndReturns) {
  tTask* task = analogTask("traced", "Dev1/ai0:1", kFinite, 1000);
  tTask* one = nullptr;  // made after the two-channel reads release the device
  UHandle data = array();
  double value = 0;
  struct tCase {
    const char* traced;
    std::function<int32_t()> read;
    const char* params;
    const char* results;
  };
  const tCase cases[] = {
      {"VyrReadNChanNSamp2DI16Unscaled", [&] { return VyrReadNChanNSamp2DI16Unscaled(task, 10, 10.0, data, errorOut); },
       "taskName:79,numSamples:3,timeout:19,incomingStatus:3",
       "data.size[0]:3,data.size[1]:3,data:8,extendedErrorInfoForPeekr:79,:23"},
      {"VyrReadNChanNSamp2DI32Unscaled",
       [&] { return VyrReadNChanNSamp2DI32Unscaled_130(task, 2, 10.0, 0, data, errorOut); },
       "taskName:79,numSamples:3,timeout:19,incomingStatus:3",
       "data.size[0]:3,data.size[1]:3,data:4,extendedErrorInfoForPeekr:79,:23"},
      {"VyrReadNChanNSamp2DU32Unscaled", [&] { return VyrReadNChanNSamp2DU32Unscaled(task, 2, 10.0, data, errorOut); },
       "taskName:79,numSamples:3,timeout:19,incomingStatus:3",
       "data.size[0]:3,data.size[1]:3,data:2,extendedErrorInfo:79,:23"},
      {"VyrReadNChanNSamp2DF64", [&] { return VyrReadNChanNSamp2DF64_130(task, 2, 10.0, 0, data, errorOut); },
       "taskName:79,numSamples:3,timeout:19,incomingStatus:3",
       "data.size[0]:3,data.size[1]:3,data:20,extendedErrorInfo:79,:23"},
      {"VyrReadNChan1Samp1DF64", [&] { return VyrReadNChan1Samp1DF64(task, 10.0, data, errorOut); },
       "taskName:79,timeout:19,incomingStatus:3", "data.size:3,data:20,extendedErrorInfo:79,:23"},
      {"VyrRead1ChanNSamp1DF64",
       [&] {
         VyrControl(task, 1, &errorText);
         one = analogTask("tracedOne", "Dev1/ai0", kFinite, 1000);
         tool->clear();
         return VyrRead1ChanNSamp1DF64_130(one, 3, 10.0, 0, data, errorOut);
       },
       "taskName:79,numSamples:3,timeout:19,incomingStatus:3", "data.size:3,data:20,extendedErrorInfoForPeekr:79,:23"},
      {"VyrRead1Chan1SampF64", [&] { return VyrRead1Chan1SampF64(one, 10.0, &value, errorOut); },
       "taskName:79,timeout:19", "*data:19,extendedErrorInfoForPeekr:79,:23"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.traced);
    tool->clear();
    ASSERT_EQ(c.read(), 0) << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall traced = single(c.traced);
    EXPECT_EQ(shape(traced.params), c.params);
    EXPECT_EQ(shape(traced.results), c.results);
    if (traced.params.size() > 3 && std::string(c.params).find("incomingStatus") != std::string::npos) {
      int32_t incoming = -1;
      std::memcpy(&incoming, traced.params.back().bytes.data(), 4);
      EXPECT_EQ(incoming, 0);
    }
    EXPECT_EQ(traced.results.back().success, 1);
  }
  // A 2-D read of 10 samples of 2 channels logs its first 8 elements.
  tool->clear();
  VyrControl(one, 1, &errorText);
  ASSERT_EQ(VyrReadNChanNSamp2DF64(task, 10, 10.0, data, errorOut), 0);
  const auto results = single("VyrReadNChanNSamp2DF64").results;
  ASSERT_GE(results.size(), 3u);
  EXPECT_EQ(results[2].size, 64);
}

// The error text is traced as the text made for the trace (inline exports)
// or as the caller's handle after the call (core-based exports).
TEST_F(TracedReads, AnErrorIsTracedWithItsText) {
  tTask* task = analogTask("tracedNoReader", "", kFinite, 0, 0.0);
  UHandle data = array();
  ASSERT_EQ(VyrReadNChanNSamp2DI16Unscaled(task, 10, 10.0, data, nullptr), kErrorNoReaderOrWriter);
  auto results = single("VyrReadNChanNSamp2DI16Unscaled").results;
  ASSERT_EQ(shape(results), "data.size[0]:3,data.size[1]:3,data:8,extendedErrorInfoForPeekr:79,:23");
  EXPECT_NE(results[3].bytes, "");
  EXPECT_EQ(results.back().success, 0);
  tool->clear();
  ASSERT_EQ(VyrReadNChanNSamp2DF64(task, 10, 10.0, data, errorOut), kErrorNoReaderOrWriter);
  results = single("VyrReadNChanNSamp2DF64").results;
  ASSERT_GE(results.size(), 4u);
  EXPECT_EQ(results[3].bytes, oxkrtTest::text(errorOut));
  EXPECT_NE(results[3].bytes, "");
}

TEST_F(TracedReads, AnIncomingErrorTracesNoReturns) {
  tTask* task = analogTask("tracedIncoming", "Dev1/ai0", kFinite, 100);
  UHandle data = array();
  ASSERT_EQ(VyrRead1ChanNSamp1DF64_130(task, 10, 10.0, -1, data, errorOut), 0);
  const qzpeekrTesting::tCall traced = single("VyrRead1ChanNSamp1DF64");
  EXPECT_EQ(shape(traced.params), "taskName:79,numSamples:3,timeout:19,incomingStatus:3");
  EXPECT_TRUE(traced.results.empty());
  EXPECT_EQ(traced.returnsEnded, -1);
}

}  // namespace
}  // namespace readTest
