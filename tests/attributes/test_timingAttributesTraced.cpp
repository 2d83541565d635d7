// Sample-clock timing from a host waveform with the tracing tool present: the
// sample mode traced by its label, the waveform's interval and count traced
// from a read of their own.
#include <algorithm>

#include <oxkrt/hostWaveform.h>
#include <oxkrt_testing.h>

#include "taskTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace taskTest;

// Configures a task from one host waveform in three sample modes and checks what the tracing tool
// recorded for each call, along with the number of times the waveform was read.
class TracedWaveformTiming : public tracingTests::tTraced<TaskTest> {
 protected:
  void TearDown() override {
    if (waveform) oxkrtTesting::disposeClassInstance(waveform);
    tTraced::TearDown();
  }
  size_t recordReads() {
    auto calls = oxkrtTesting::waveformCalls();
    return size_t(std::count_if(calls.begin(), calls.end(), [](const oxkrtTesting::tWaveformCall& c) {
      return c.operation == oxkrtTesting::tWaveformOperation::acquireRecord;
    }));
  }
  void* waveform = nullptr;
};

TEST_F(TracedWaveformTiming, TracesTheModesLabelAndTheWaveformsTimingFromASecondRead) {
  tTask* task = create("tracedWaveform");
  waveform = CreateOXKClassInstance(kHostClassAnalogWaveform);
  ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(waveform, std::vector<double>(1000, 0.0), 0.001));
  // 777 has no label: it is still accepted and is traced with an empty text.
  for (auto [mode, label] : {std::pair{kContinuous, "Continuous"}, std::pair{12522, "HWTimedSinglePoint"},
                             std::pair{777, ""}}) {
    tool->clear();
    // The waveform calls accumulate over the loop, so each pass counts from here; one read
    // configures and one supplies the traced values.
    const size_t readsBefore = recordReads();
    ASSERT_EQ(VyrTimingUseWDT(task, mode, waveform, &errorText), 0) << label;
    EXPECT_EQ(recordReads() - readsBefore, 2u) << label;
    int found = 0;
    for (const auto& call : tool->calls()) {
      if (call.function != "VyrTimingUseWDT") continue;
      ++found;
      std::string params;
      // Joins the parameters as name:type in call order, so a single comparison covers names,
      // types, order and count.
      for (const auto& p : call.params) params += (params.empty() ? "" : ",") + p.name + ":" + std::to_string(p.typeCode);
      EXPECT_EQ(params, "taskName:79,acquisitionMode:79,hWaveform.Deltax:81,hWaveform.Samples:3");
      EXPECT_EQ(call.params[1].bytes, label);
    }
    EXPECT_EQ(found, 1) << label;
  }
}

}  // namespace
