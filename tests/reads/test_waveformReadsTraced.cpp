// The waveform reads with the tracing tool present: the parameters, then each
// waveform's dt and at most its first 8 values (of an array, its first five
// waveforms), the error text and the status, with every waveform the trace
// looked at given back.
#include <cstring>
#include <functional>

#include "expectStatus.h"
#include "tracingFixture.h"
#include "waveformReadSupport.h"

namespace {

using namespace waveformTest;

class TracedWaveformReads : public tracingTests::tTraced<WaveformReadTest> {
 protected:
  static std::string signature(const std::vector<qzpeekrTesting::tDescriptor>& descriptors) {
    std::string s;
    for (const auto& d : descriptors)
      s += (s.empty() ? "" : ",") + d.name + ":" + std::to_string(d.typeCode) + "/" + std::to_string(d.size);
    return s;
  }
};

TEST_F(TracedWaveformReads, AnArrayOfEightTracesItsFirstFiveWaveforms) {
  tTask* task = voltageTask("Dev1/ai0:7");
  start(task, 3);
  void* array = waveformArray();
  tool->clear();
  ASSERT_EQ(VyrReadNChanNSamp1DWfm(task, 3, 5.0, array, errorText), 0);
  const qzpeekrTesting::tCall c = single("VyrReadNChanNSamp1DWfm");
  EXPECT_EQ(signature(c.params), "taskName:79/10,numSamples:3/4,timeout:19/8");
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    const std::string stem = "waveformArray[" + std::to_string(i) + "]";
    expected += stem + ".DeltaX:81/8," + stem + ".data:20/24,";
  }
  EXPECT_EQ(signature(c.results), expected + "extendedErrorInfoForPeekr:79/0,:23/4");
  ASSERT_EQ(c.results.size(), 12u);
  EXPECT_EQ(c.returnsEnded, 12);
  const std::vector<iHostWaveform*> elements = elementsOf(array);
  for (int i = 0; i < 5; ++i) {
    const tWaveformContent w = contentOf(elements[size_t(i)]);
    EXPECT_EQ(c.results[size_t(2 * i)].bytes, tracingTests::bytesOf(&w.dt, 1));
    EXPECT_EQ(c.results[size_t(2 * i + 1)].bytes, tracingTests::bytesOf(w.values.data(), 3));
  }
  expectNothingTaken(array);
}

TEST_F(TracedWaveformReads, AWaveformTracesAtMostEightValues) {
  struct Case {
    tReadExport read;
    const char* name;
    bool digital;
    int32_t samples;
    int32_t tracedBytes;
  };
  const Case cases[] = {
      {VyrRead1ChanNSampWfm, "VyrRead1ChanNSampWfm", false, 3, 24},
      {VyrRead1ChanNSampWfm, "VyrRead1ChanNSampWfm", false, 100, 64},
      {VyrRead1ChanNSampDigWfm, "VyrRead1ChanNSampDigWfm", true, 3, 3},
      {VyrRead1ChanNSampDigWfm, "VyrRead1ChanNSampDigWfm", true, 100, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.samples));
    tTask* task = k.digital ? digitalTask("Dev1/port0") : voltageTask("Dev1/ai0");
    start(task, uint64_t(k.samples), 10000.0);
    void* w = waveform(k.digital ? kHostClassDigitalWaveform : kHostClassAnalogWaveform);
    tool->clear();
    ASSERT_EQ(k.read(task, k.samples, 5.0, w, errorText), 0);
    const qzpeekrTesting::tCall c = single(k.name);
    ASSERT_EQ(c.results.size(), 4u);
    EXPECT_EQ(c.results[0].name, "hWaveform.DeltaX");
    EXPECT_EQ(c.results[1].name, "hWaveform.data");
    EXPECT_EQ(c.results[1].typeCode, k.digital ? 10 : 20);
    EXPECT_EQ(c.results[1].elementSize, k.digital ? 1 : 8);
    EXPECT_EQ(c.results[1].size, k.tracedBytes);
    const tWaveformContent content = contentOf(w);
    const std::string values = k.digital ? std::string(content.states.begin(), content.states.begin() + k.tracedBytes)
                                         : tracingTests::bytesOf(content.values.data(), size_t(k.tracedBytes / 8));
    EXPECT_EQ(c.results[1].bytes, values);
    expectNothingTaken(w);
    VyrControl(task, 1, nullptr);
  }
}

TEST_F(TracedWaveformReads, AnErrorStillTracesTheWaveformAsTheCoreLeftIt) {
  tTask* task = voltageTask("Dev1/ai0");
  void* w = waveform();
  ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(w, {1, 2, 3}, 0.5));
  tool->clear();
  EXPECT_EQ(VyrRead1ChanNSampWfm(task, -2, 5.0, w, errorText), kErrorSampleCountBelowAll);
  const qzpeekrTesting::tCall c = single("VyrRead1ChanNSampWfm");
  EXPECT_EQ(signature(c.results).substr(0, 38), "hWaveform.DeltaX:81/8,hWaveform.data:2");
  ASSERT_EQ(c.results.size(), 4u);
  EXPECT_EQ(c.results[1].size, 0) << "emptied by the core";
  EXPECT_NE(c.results[2].bytes, "") << "the error's text";
  EXPECT_EQ(c.results[3].success, 0);
  expectNothingTaken(w);
}

// Every waveform read, whatever the task (none, destroyed or live), asks a
// host object's class before it calls through it: an object of the other
// class, or a forged one whose table of operations is not there, gives the
// task's error (-200088) or the class error (-89000) with its text, and
// nothing is called through it, neither to read, nor to empty it, nor to
// trace it.
TEST_F(TracedWaveformReads, ATaskAndAnObjectThatAreNotValidAreRefusedBeforeAnyCallThroughTheObject) {
  using tCall = std::function<int32_t(VyrTaskHandle, void*, LStrHandle)>;
  auto count = [](tReadExport read) -> tCall {
    return [read](VyrTaskHandle t, void* o, LStrHandle e) { return read(t, 10, 1.0, o, e); };
  };
  auto duration = [](int32_t (*read)(VyrTaskHandle, double, double, void*, LStrHandle)) -> tCall {
    return [read](VyrTaskHandle t, void* o, LStrHandle e) { return read(t, 0.01, 1.0, o, e); };
  };
  const struct {
    const char* name;
    tCall read;
    bool array, digital;
  } reads[] = {
      {"VyrRead1ChanNSampWfm", count(VyrRead1ChanNSampWfm), false, false},
      {"VyrReadNChanNSamp1DWfm", count(VyrReadNChanNSamp1DWfm), true, false},
      {"VyrRead1ChanNSampDigWfm", count(VyrRead1ChanNSampDigWfm), false, true},
      {"VyrReadNChanNSamp1DDigWfm", count(VyrReadNChanNSamp1DDigWfm), true, true},
      {"VyrRead1ChanNSampWfmDuration", duration(VyrRead1ChanNSampWfmDuration), false, false},
      {"VyrReadNChanNSamp1DWfmDuration", duration(VyrReadNChanNSamp1DWfmDuration), true, false},
      {"VyrRead1ChanNSampDigWfmDuration", duration(VyrRead1ChanNSampDigWfmDuration), false, true},
      {"VyrReadNChanNSamp1DDigWfmDuration", duration(VyrReadNChanNSamp1DDigWfmDuration), true, true},
  };
  RefnumCookie refnum = 0;
  tTask* destroyed = voltageTask("Dev1/ai0", &refnum);
  ASSERT_EQ(VyrDestroyTask110(refnum, &errorText), 0);
  // Live tasks of either kind, so that a read of a duration looks at the object.
  tTask* analogLive = voltageTask("Dev1/ai1");
  start(analogLive, 1000);
  tTask* digitalLive = digitalTask("Dev1/port0/line0");
  start(digitalLive, 1000);
  // An object whose table of operations is missing: any call through it
  // ends the process.
  struct {
    void* table = nullptr;
    void* fields[8] = {};
  } forged;
  for (const auto& r : reads) {
    const struct {
      const char* name;
      tTask* task;
      int32_t expected;
    } tasks[] = {{"no task", nullptr, kErrorInvalidTask},
                 {"destroyed task", destroyed, kErrorInvalidTask},
                 {"live task", r.digital ? digitalLive : analogLive, kErrorWrongClass}};
    for (const auto& t : tasks) {
      void* wrong = r.array ? waveform() : waveformArray();
      for (void* object : {wrong, static_cast<void*>(&forged)}) {
        SCOPED_TRACE(std::string(r.name) + ", " + t.name + (object == wrong ? ", other class" : ", forged"));
        const size_t callsBefore = oxkrtTesting::waveformCalls().size();
        LStrHandle text = str("");
        EXPECT_STATUS(t.expected, r.read(t.task, object, text), text);
        EXPECT_NE(oxkrtTest::text(text).find(std::to_string(t.expected)), std::string::npos) << oxkrtTest::text(text);
        const auto calls = oxkrtTesting::waveformCalls();
        for (size_t i = callsBefore; i < calls.size(); ++i) EXPECT_NE(calls[i].object, object) << "called through it";
      }
    }
  }
}

}  // namespace
