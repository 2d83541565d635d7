// What a traced call hands the tool, descriptor by descriptor, for every form
// of value (tool 3.0, tracing on).
#include "tracingFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <qzvyxfu_testing.h>

#include "source/qzoxkai/frame/taskNameTrace.h"

namespace {

using namespace nQZOXKAI100;
using qzpeekrTesting::tCall;
using qzpeekrTesting::tDescriptor;
using tracingTests::bytesOf;
using tracingTests::tHostBlock;
using tracingTests::tHostString;

// Fixture for one traced call or a few. The tool and the task are set up by the member
// initializers, before SetUp runs; SetUp then turns tracing on and empties the tool's recordings,
// so a test can count calls from zero and compare indices exactly.
class TracedCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tool.module(), nullptr);
    tool.setMode(1);
    // Undoes a refusal that an earlier test may have left behind; with it in force no call would
    // be traced.
    tool.refuseCookies(false);
    tool.clear();
  }
  void TearDown() override { qzvyxTesting::destroyTask(task); }

  // The one call the tool recorded.
  tCall onlyCall() {
    std::vector<tCall> calls = tool.calls();
    EXPECT_EQ(calls.size(), 1u);
    // An empty call stands in when nothing was recorded, so the caller's own size checks fail
    // instead of an index running past the end.
    return calls.empty() ? tCall{} : calls[0];
  }

  // The size is in bytes, not elements: eight f64 have elementSize 8 and size 64. The null flag
  // must be clear even when there are no bytes, so an absent text still has to arrive as a real,
  // empty value.
  static void expectDescriptor(const tDescriptor& d, int32_t index, const std::string& name, int32_t type,
                               int32_t elementSize, const std::string& bytes) {
    EXPECT_EQ(d.index, index) << name;
    EXPECT_EQ(d.name, name);
    EXPECT_EQ(d.typeCode, type) << name;
    EXPECT_EQ(d.elementSize, elementSize) << name;
    EXPECT_EQ(d.size, static_cast<int32_t>(bytes.size())) << name;
    EXPECT_EQ(d.bytes, bytes) << name;
    EXPECT_FALSE(d.nullValue) << name;
  }

  qzpeekrTesting::tTool& tool = tracingTests::toolOfVersion(3, 0);
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"Dev task");
};

// Walks one call through its full order: task name, parameters, endParams, results, function
// return. Indices start at 0 again on the result side, so "*value" is result 0 although four
// parameters came before it.
TEST_F(TracedCall, RunsInFrameOrderWithIndicesCountedPerSide) {
  tHostString source("/Dev1/PFI0");
  const double rate = 1000.5;
  const int32_t value = -7;
  const int32_t status = kErrorInvalidTask;
  {
    tTraceCall trace("VyrCfgSampClkTiming");
    ASSERT_TRUE(trace.on());
    traceTaskNameUnderLock(trace, task);
    trace.params.scalar("rate", rate, kTraceF64);
    trace.params.enumeration("activeEdge", 0x1833, 10280);
    trace.params.text("source", source.string());
    trace.endParams();
    trace.results.scalar("*value", value, kTraceI32);
    trace.results.text("extendedErrorInfoForPeekr", nullptr);
    trace.functionReturn(status);
  }
  tCall call = onlyCall();
  EXPECT_EQ(call.function, "VyrCfgSampClkTiming");
  EXPECT_EQ(call.fixed[0], 5);
  EXPECT_EQ(call.fixed[1], 1);
  EXPECT_EQ(call.fixed[2], 1);
  ASSERT_EQ(call.params.size(), 4u);
  expectDescriptor(call.params[0], 0, "taskName", 79, 1, "Dev task");
  expectDescriptor(call.params[1], 1, "rate", 19, 8, bytesOf(&rate, 1));
  // An enumeration travels as two 4-byte words, the attribute first and the value second, so its
  // descriptor has elementSize 4 but 8 bytes in total.
  const uint32_t pair[2] = {0x1833, 10280};
  expectDescriptor(call.params[2], 2, "activeEdge", 103, 4, bytesOf(pair, 2));
  expectDescriptor(call.params[3], 3, "source", 79, 1, "/Dev1/PFI0");
  // The task name counts as a parameter: 1 + 3 = 4.
  EXPECT_EQ(call.paramsEnded, 4);
  ASSERT_EQ(call.results.size(), 3u);
  expectDescriptor(call.results[0], 0, "*value", 3, 4, bytesOf(&value, 1));
  expectDescriptor(call.results[1], 1, "extendedErrorInfoForPeekr", 79, 1, "");
  const tDescriptor& ret = call.results[2];
  // The function's return takes the next result index, 2, after the two named results. It has no
  // name, which is why the name compares as empty and nullName is set, and its type code is 23
  // where a plain i32 has 3. The status is an error, so success is 0.
  EXPECT_TRUE(ret.functionReturn);
  expectDescriptor(ret, 2, "", 23, 4, bytesOf(&status, 1));
  EXPECT_TRUE(ret.nullName);
  EXPECT_EQ(ret.success, 0);
  EXPECT_EQ(call.returnsEnded, 3);  // the function's return counted
  EXPECT_EQ(tool.counts().unknownCookie, 0);
}

TEST_F(TracedCall, ACookieOfZeroTracesNothing) {
  tool.refuseCookies(true);
  tTraceCall trace("VyrRefused");
  EXPECT_FALSE(trace.on());
  traceTaskNameUnderLock(trace, task);
  trace.params.scalar("timeout", 10.0, kTraceF64);
  trace.endParams();
  trace.results.text("extendedErrorInfoForPeekr", nullptr);
  trace.functionReturn(0);
  qzpeekrTesting::tEntryCounts counts = tool.counts();
  EXPECT_EQ(counts.getCookie, 1);
  // The sum is 0 if none of the five entries was reached, so the descriptor calls above stopped
  // before the tool.
  EXPECT_EQ(counts.setParam + counts.endParams + counts.setReturn + counts.setFuncReturn + counts.endReturns, 0);
  tool.refuseCookies(false);
}

TEST_F(TracedCall, AnEmptyTaskNameIsLeftOutAndANullTaskIsNamed) {
  nQZMSAI100::tTask* unnamed = qzvyxTesting::createTask(u"");
  {
    tTraceCall trace("VyrUnnamed");
    traceTaskNameUnderLock(trace, unnamed);
    trace.params.scalar("first", int32_t{1}, kTraceI32);
    trace.endParams();
  }
  {
    tTraceCall trace("VyrNoTask");
    traceTaskNameUnderLock(trace, nullptr);
    trace.endParams();
  }
  qzvyxTesting::destroyTask(unnamed);
  std::vector<tCall> calls = tool.calls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].params.size(), 1u);
  EXPECT_EQ(calls[0].params[0].name, "first");
  // The name that was left out uses up no index, so the first real parameter is number 0.
  EXPECT_EQ(calls[0].params[0].index, 0);
  ASSERT_EQ(calls[1].params.size(), 1u);
  expectDescriptor(calls[1].params[0], 0, "taskName", 79, 1, "_invalidTask");
}

// Missing or empty text is a zero byte of size 0, never a null pointer.
TEST_F(TracedCall, TextOfEveryShape) {
  tHostString empty("");
  tHostString text("abc");
  tHostString negative("xyz");
  // Overwrites the length in the first four bytes. A negative length has to read as empty text,
  // although the characters are still there.
  negative.put(0, int32_t{-3});
  uint8_t* noBlock = nullptr;
  {
    tTraceCall trace("VyrText");
    trace.params.text("null", LStrHandle{nullptr});
    trace.params.text("noBlock", reinterpret_cast<LStrHandle>(&noBlock));
    trace.params.text("empty", empty.string());
    trace.params.text("negative", negative.string());
    // The null pointer decides here, not the length of 5.
    trace.params.text("nullBytes", nullptr, 5);
    trace.params.text("abc", text.string());
  }
  tCall call = onlyCall();
  ASSERT_EQ(call.params.size(), 6u);
  for (int i = 0; i < 5; ++i) expectDescriptor(call.params[i], i, call.params[i].name, 79, 1, "");
  expectDescriptor(call.params[5], 5, "abc", 79, 1, "abc");
}

TEST_F(TracedCall, NumericArraysGiveTheirSizesThenAtMostEightElements) {
  // 20 f64 in one dimension: elements from byte 8.
  tHostBlock f64s(8 + 20 * 8);
  f64s.put(0, int32_t{20});
  double values[20];
  // The same value goes into the block and into the array used for comparison.
  for (int i = 0; i < 20; ++i) f64s.put(8 + 8 * i, values[i] = 0.5 * i);
  // 3 i32 in one dimension: elements from byte 4.
  tHostBlock i32s(4 + 3 * 4);
  const int32_t ints[3] = {7, -8, 9};
  i32s.put(0, int32_t{3});
  for (int i = 0; i < 3; ++i) i32s.put(4 + 4 * i, ints[i]);
  // 2 x 3 u16 in two dimensions: elements from byte 8.
  tHostBlock u16s(8 + 6 * 2);
  const uint16_t shorts[6] = {1, 2, 3, 4, 5, 6};
  u16s.put(0, int32_t{2});
  u16s.put(4, int32_t{3});
  // The two counts, 2 and 3, fill bytes 0 to 7, and the six elements follow as one run.
  for (int i = 0; i < 6; ++i) u16s.put(8 + 2 * i, shorts[i]);
  // 10 records of two f64, one 16-byte element each.
  tHostBlock pairs(8 + 10 * 16);
  pairs.put(0, int32_t{10});
  // An empty array, and one without a block.
  tHostBlock none(8);
  uint8_t* noBlock = nullptr;
  {
    tTraceCall trace("VyrArrays");
    trace.params.numericArray("data", f64s.handle(), 1, 8, kTraceF64Array);
    trace.params.numericArray("ints", i32s.handle(), 1, 4, kTraceI32Array);
    trace.params.numericArray("grid", u16s.handle(), 2, 2, kTraceU16Array);
    trace.params.numericArray("pairs", pairs.handle(), 1, 16, kTraceF64Array);
    trace.params.numericArray("none", none.handle(), 1, 8, kTraceF64Array);
    trace.params.numericArray("absent", &noBlock, 1, 8, kTraceF64Array);
    trace.params.numericArray("absent", nullptr, 1, 8, kTraceF64Array);
  }
  tCall call = onlyCall();
  // Two descriptors for each one-dimensional array and three for the grid: 2 + 2 + 3 + 2 + 2 = 11.
  // Both "absent" arrays add nothing, not even a size, while the empty one still gives a size of 0
  // and a descriptor without bytes.
  ASSERT_EQ(call.params.size(), 11u);
  const int32_t twenty = 20, three = 3, two = 2, ten = 10, zero = 0;
  expectDescriptor(call.params[0], 0, "data.size", 3, 4, bytesOf(&twenty, 1));
  // The cut applies to the elements alone: 8 of 20 values are handed over, while "data.size" still
  // says 20.
  expectDescriptor(call.params[1], 1, "data", 20, 8, bytesOf(values, 8));
  expectDescriptor(call.params[2], 2, "ints.size", 3, 4, bytesOf(&three, 1));
  expectDescriptor(call.params[3], 3, "ints", 4, 4, bytesOf(ints, 3));
  expectDescriptor(call.params[4], 4, "grid.size[0]", 3, 4, bytesOf(&two, 1));
  expectDescriptor(call.params[5], 5, "grid.size[1]", 3, 4, bytesOf(&three, 1));
  expectDescriptor(call.params[6], 6, "grid", 6, 2, bytesOf(shorts, 6));
  expectDescriptor(call.params[7], 7, "pairs.size", 3, 4, bytesOf(&ten, 1));
  // The limit counts whole elements, so eight records of 16 bytes give 128 bytes, that is sixteen
  // f64 and not eight.
  expectDescriptor(call.params[8], 8, "pairs", 20, 16, std::string(8 * 16, '\0'));
  expectDescriptor(call.params[9], 9, "none.size", 3, 4, bytesOf(&zero, 1));
  expectDescriptor(call.params[10], 10, "none", 20, 8, "");
}

TEST_F(TracedCall, StringArraysGiveTheirSizeThenAtMostFiveNamedEntries) {
  std::vector<tHostString> strings;
  for (int i = 0; i < 7; ++i) strings.emplace_back("chan" + std::to_string(i));
  tHostBlock seven(8 + 7 * 8);
  seven.put(0, int32_t{7});
  // The handles are taken once the vector has its seven strings, so it does not grow after a
  // handle was stored.
  for (int i = 0; i < 7; ++i) seven.put(8 + 8 * i, strings[i].string());
  seven.put(8 + 8 * 3, LStrHandle{nullptr});  // an element without a handle
  tHostBlock two(8 + 2 * 8);
  two.put(0, int32_t{2});
  for (int i = 0; i < 2; ++i) two.put(8 + 8 * i, strings[i].string());
  const std::string longName(29, 'n');  // "nnn...[0]" is 32 characters, cut to 31
  {
    tTraceCall trace("VyrStrings");
    trace.params.stringArray("names", seven.handle());
    trace.params.stringArray(longName.c_str(), two.handle());
  }
  tCall call = onlyCall();
  // Seven strings give a size and five entries, two strings a size and two entries: 6 + 3 = 9.
  ASSERT_EQ(call.params.size(), 9u);
  const int32_t count = 7;
  expectDescriptor(call.params[0], 0, "names.size", 3, 4, bytesOf(&count, 1));
  for (int i = 0; i < 5; ++i)
    expectDescriptor(call.params[1 + i], 1 + i, "names[" + std::to_string(i) + "]", 79, 1,
                     i == 3 ? "" : "chan" + std::to_string(i));
  // The size name is not cut: 29 + 5 = 34 characters arrive whole. Entry names are held to 31, so
  // "[0]" loses its bracket but keeps the digit that tells the entries apart.
  EXPECT_EQ(call.params[6].name, longName + ".size");
  EXPECT_EQ(call.params[7].name, longName + "[0");
  EXPECT_EQ(call.params[8].name, longName + "[1");
  EXPECT_EQ(call.params[8].bytes, "chan1");
}

TEST(TraceName, AddsIndexAndFieldSuffixWithinThirtyOneCharacters) {
  EXPECT_STREQ(tTraceName("waveforms", 2, ".DeltaX"), "waveforms[2].DeltaX");
  // An index of -1 means no index, so the suffix follows the name directly.
  EXPECT_STREQ(tTraceName("waveform", -1, ".data"), "waveform.data");
  EXPECT_STREQ(tTraceName("paramValue", 4), "paramValue[4]");
  EXPECT_STREQ(tTraceName("analogWaveformArray", 12, ".DeltaX"), "analogWaveformArray[12].DeltaX");
  // 19 + 6 + 7 = 32 characters, one too many, so the X is lost; with index 12 above, 19 + 4 + 7 =
  // 30 fits.
  EXPECT_STREQ(tTraceName("analogWaveformArray", 1234, ".DeltaX"), "analogWaveformArray[1234].Delta");
}

TEST_F(TracedCall, TheFunctionReturnFlagsSuccessForWarningsToo) {
  for (int32_t status : {-1, 0, 5}) {
    tTraceCall trace("VyrStatus");
    trace.endParams();
    trace.functionReturn(status);
  }
  std::vector<tCall> calls = tool.calls();
  ASSERT_EQ(calls.size(), 3u);
  // Success means the status is not negative: -1 gives 0, while 0 and the warning 5 give 1.
  const int32_t expected[3] = {0, 1, 1};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(calls[i].results.size(), 1u);
    EXPECT_EQ(calls[i].results[0].index, 0);
    EXPECT_EQ(calls[i].results[0].success, expected[i]);
    EXPECT_EQ(calls[i].paramsEnded, 0);
    EXPECT_EQ(calls[i].returnsEnded, 1);
  }
}

TEST_F(TracedCall, TheToolWritesAReadableTraceFileWhenTold) {
  const std::string path = ::testing::TempDir() + "qz_peekr_trace.txt";
  // A file left by an earlier run could satisfy the searches below without the tool writing a
  // line.
  std::remove(path.c_str());
  tool.setTraceFile(path);
  {
    tTraceCall trace("VyrReadTimeout");
    traceTaskNameUnderLock(trace, task);
    trace.params.scalar("timeout", 2.5, kTraceF64);
    trace.params.enumeration("units", 0x1234, -1);
    trace.endParams();
    trace.functionReturn(-50103);
  }
  tool.setTraceFile("");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str();
  // The pair before "bytes" is element size by total size: eight characters of one byte give 1 x
  // 8, a single f64 gives 8 x 8. The three parameters are the task name, the timeout and the
  // units.
  for (const char* expected : {"VyrReadTimeout (5, 1, 1)", "param 0 taskName (type 79, 1 x 8 bytes) = \"Dev task\"",
                               "timeout (type 19, 8 x 8 bytes) = 2.5", "attribute 0x1234 value -1",
                               "end of params: 3", "return 0 (function, failure) = -50103", "end of returns: 1"})
    EXPECT_NE(file.find(expected), std::string::npos) << expected << "\n" << file;
}

}  // namespace
