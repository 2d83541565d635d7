// Every row of the write table called once, traced, as a host program calls
// it: the writer's log shows the row's sample class, scaled data format and
// layout, the abort procedure is registered exactly where the row says, and
// the trace gives "autoStart" and the data the row's type codes. A row the
// test cannot call fails the test, so a new row needs its call here.
#include <oxkrt_testing.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <writeExportRows.h>

#include "tracingFixture.h"
#include "writeTestSupport.h"

namespace writeTest {
namespace {

using nQZVYXA100::kFrequencyUnitsHertz;
using nQZVYXA100::kLevelLow;
using nQZVYXA100::kTimeUnitsSeconds;

// One row of the table as the test reads it.
struct tRow {
  // The test matches these three by exact text: `exportName` or `shape` picks the call in
  // `caseOf`, and `element` picks the data's type.
  std::string exportName, shape, element;
  // Both are compared with the writer's record, except on raw rows; `sampleClass` also separates
  // the port rows from the counter rows of shape "nChan1Samp".
  uint32_t format = 0, sampleClass = 0;
  // This alone does not predict a registration: the test expects one only if the row's case also
  // writes 2 or more samples.
  bool abort = false;
  int32_t traceType = 0;
};

// Turns the table's text into rows: the first line that is neither empty nor a '#' comment is
// taken as the header and dropped, and each later one becomes a row.
std::vector<tRow> tableRows() {
  std::vector<tRow> rows;
  std::istringstream text(kWriteExportRows);
  std::string line;
  bool header = true;
  while (std::getline(text, line)) {
    // This runs before the header test, so comments above the header are not mistaken for it.
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    tRow row;
    std::string order, abort;
    std::getline(fields, row.exportName, '\t');
    std::getline(fields, row.shape, '\t');
    std::getline(fields, row.element, '\t');
    // `>>` splits on any white space, so these columns must be neither empty nor contain blanks,
    // or the later ones shift. `order` is read only to step over its column.
    fields >> row.format >> row.sampleClass >> order >> abort >> row.traceType;
    // Any text but exactly "yes" counts as no registration.
    row.abort = abort == "yes";
    rows.push_back(row);
  }
  return rows;
}

// What a call of one row needs: the task, the data (a host array handle, the
// address of a value, a waveform array) or the two pulse values, how the
// writer lays the data out, and the samples per channel it writes.
struct tCallCase {
  tTask* task = nullptr;
  // Stays empty when no branch of `caseOf` fits the row, which is how the test notices a row
  // without a call.
  std::function<int32_t(int32_t* written, LStrHandle error)> call;
  const char* layout = "Interleaved";  // the strategy's type holds this
  // Expected both as the count the export returns and as the samples per channel in the writer's
  // record.
  int32_t samples = 1;
};

// `Data` is deduced from the export, so one helper serves handles and value addresses alike. The
// cast from `void*` checks nothing: the caller must pair the export with data of its element type.
// The closure keeps only the pointer, so the data must live until the call is made.
template <class Data>
std::function<int32_t(int32_t*, LStrHandle)> dataCall(int32_t (*write)(VyrTaskHandle, double, uint8_t, Data,
                                                                       int32_t*, LStrHandle),
                                                      tTask* task, void* data) {
  return [=](int32_t* written, LStrHandle error) {
    return write(task, 10.0, 1, static_cast<Data>(data), written, error);
  };
}
// `Value` is deduced from the export and from both values, and these must agree: the ticks case
// passes `30u` and `70u` because a plain `30` would deduce `int` and not compile.
template <class Value>
std::function<int32_t(int32_t*, LStrHandle)> pulseCall(int32_t (*write)(VyrTaskHandle, double, uint8_t, Value, Value,
                                                                        int32_t*, LStrHandle),
                                                       tTask* task, Value first, Value second) {
  return [=](int32_t* written, LStrHandle error) { return write(task, 10.0, 1, first, second, written, error); };
}

// Builds a task and matching data for a table row, and works out the trace the row should give.
// `caseOf` only prepares the call; the test makes it later, so the values and waveform arrays it
// points to are kept in members.
class WriteRows : public tracingTests::tTraced<WriteTest> {
 protected:
  void TearDown() override {
    // The waveform arrays are disposed here and not in `caseOf`, because the prepared calls still
    // point to them after it returns.
    for (void* array : arrays_) oxkrtTesting::disposeClassInstance(array);
    tracingTests::tTraced<WriteTest>::TearDown();
  }

  // With `false` each line becomes a channel of its own, so "line0:1" gives the two channels that
  // the two-row cases need.
  tTask* lineChannels(const std::string& name, const std::u16string& lines) { return digitalOutputs(name, lines, false); }
  // Makes one channel per entry, whatever its number of lines. One status goes through all the
  // creations and is checked once after the loop.
  tTask* portChannels(const std::string& name, std::initializer_list<const char16_t*> ports) {
    tTask* task = create(name, "");
    tStatus2 status;
    nQZPAL100::tVector<nQZMSAI100::tWideString> names;
    for (const char16_t* port : ports) nQZMSAI100::MAPICreateDOPortChan(task, port, u"", names, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return task;
  }
  // An element other than "ctrTime" and "ctrTicks" gets a frequency channel. The channel is
  // created through the refnum that `create` fills in, while the timing is set through the task
  // pointer.
  tTask* counterOutputs(const std::string& name, const std::string& element, const std::string& counters,
                        uint64_t samples = 0) {
    RefnumCookie refnum = 0;
    tTask* task = create(name, "", 1, &refnum);
    int32_t code = 0;
    if (element == "ctrTime")
      code = VyrCreateCOPulseChanTime(nullptr, refnum, str(counters), str(""), kTimeUnitsSeconds, kLevelLow, 0.0,
                                      0.001, 0.001, str(""), errorOut);
    else if (element == "ctrTicks")
      code = VyrCreateCOPulseChanTicks(nullptr, refnum, str(counters), str(""), str(""), kLevelLow, 0, 100, 100,
                                       str(""), errorOut);
    else
      code = VyrCreateCOPulseChanFreq(nullptr, refnum, str(counters), str(""), kFrequencyUnitsHertz, kLevelLow, 0.0,
                                      500.0, 0.5, str(""), errorOut);
    EXPECT_EQ(code, 0) << oxkrtTest::text(errorOut);
    // Only the case that writes several pulses to one counter passes a count; with 0 the task gets
    // no implicit timing.
    if (samples) {
      EXPECT_EQ(VyrCfgImplicitTiming(task, kFinite, samples, &errorText), 0) << oxkrtTest::text(errorText);
    }
    return task;
  }
  // An array of two waveforms of `samples` samples: analog values, or
  // digital ones of 3 and 8 lines.
  void* waveforms(bool analog, int32_t samples) {
    const int32_t classCode = analog ? kHostClassAnalogWaveformArray : kHostClassDigitalWaveformArray;
    // The array is entered in `arrays_` as it is created, so `TearDown` disposes it even if a
    // later expectation fails.
    auto* array = static_cast<iHostWaveformArray*>(arrays_.emplace_back(CreateOXKClassInstance(classCode)));
    EXPECT_EQ(array->resizeArray(analog ? kHostWaveformAnalog : kHostWaveformDigital, 2, 0), 0);
    for (uint32_t i = 0; i < 2; ++i) {
      iHostWaveform* w = nullptr;
      EXPECT_EQ(array->getElement(i, &w), 0);
      // These widths must match the digital channels made in `caseOf`: "line0:2" has 3 lines and
      // the whole port 8. With 4 samples the waveforms hold 3 * 4 = 12 and 8 * 4 = 32 bytes.
      const uint32_t lines = i == 0 ? 3 : 8;
      if (analog)
        EXPECT_TRUE(oxkrtTesting::setAnalogWaveform(w, std::vector<double>(size_t(samples), 0.5 * i), 0.001));
      else
        EXPECT_TRUE(oxkrtTesting::setDigitalWaveform(w, lines, std::vector<uint8_t>(lines * samples, 1), 0.001));
      // The reference taken by `getElement` is given back once the waveform is filled; the write
      // is handed the array.
      w->release();
    }
    return array;
  }

  // Two pulses of the element's pair, in the pair's field order.
  void* twoPulses(const std::string& element) {
    // The dimension 2 counts pairs, not numbers, so four numbers are given.
    if (element == "ctrTicks") return hostArray<uint32_t>(2, 0, {30, 70, 40, 60}, 1);
    if (element == "ctrTime") return hostArray<double>(2, 0, {0.001, 0.002, 0.002, 0.001}, 1);
    // Here 0.25 comes before 1000.0, the reverse of the argument order in the single-pulse call of
    // `VyrWrite1Chan1SampCtrFreq`.
    return hostArray<double>(2, 0, {0.25, 1000.0, 0.5, 500.0}, 1);
  }

  // A port row of one of three element types (u8, u16, u32): its export's
  // call with a host array of `values`.
  template <class W8, class W16, class W32>
  std::function<int32_t(int32_t*, LStrHandle)> portCall(const std::string& e, tTask* task, int32_t rows,
                                                        int32_t columns, const std::vector<uint32_t>& values,
                                                        int32_t rank, W8 u8, W16 u16, W32 u32) {
    // The iterator pair builds a vector of the narrower type, converting each value, so `values`
    // must fit in 8 bits to reach all three element types unchanged, as 0xA5 and 0x5A do.
    if (e == "u8")
      return dataCall(u8, task, hostArray<uint8_t>(rows, columns, {values.begin(), values.end()}, rank));
    if (e == "u16")
      return dataCall(u16, task, hostArray<uint16_t>(rows, columns, {values.begin(), values.end()}, rank));
    return dataCall(u32, task, hostArray<uint32_t>(rows, columns, values, rank));
  }

  // The call of each row, by its export's name.
  tCallCase caseOf(const tRow& row) {
    // The order of the branches matters: the analog rows are taken by name first, and only then do
    // shapes decide. Shape "nChan1Samp" has two branches, class 2 for ports and class 3 for
    // counters.
    const std::string& n = row.exportName;
    const std::string& e = row.element;
    tCallCase c;
    if (n == "VyrWriteNChanNSamp2DF64" || n == "VyrWriteNChanNSamp2DI16Unscaled" ||
        n == "VyrWriteNChanNSamp2DI32Unscaled") {
      c.task = clockedOutputs(n, "Dev1/ao0:1");
      // Two rows of four columns, one row per channel, make the 8 values; the 4 columns are the
      // samples per channel expected below.
      void* data = e == "f64" ? hostArray<double>(2, 4, std::vector<double>(8, 0.5))
                   : e == "i16" ? hostArray<int16_t>(2, 4, std::vector<int16_t>(8, 100))
                                : hostArray<int32_t>(2, 4, std::vector<int32_t>(8, 100));
      c.call = n == "VyrWriteNChanNSamp2DF64"           ? dataCall(VyrWriteNChanNSamp2DF64, c.task, data)
               : n == "VyrWriteNChanNSamp2DI16Unscaled" ? dataCall(VyrWriteNChanNSamp2DI16Unscaled, c.task, data)
                                                        : dataCall(VyrWriteNChanNSamp2DI32Unscaled, c.task, data);
      c.layout = "Noninterleaved";
      c.samples = 4;
    } else if (n == "VyrWriteNChan1Samp1DF64") {
      c.task = create(n, "Dev1/ao0:1");
      c.call = dataCall(VyrWriteNChan1Samp1DF64, c.task, hostArray<double>(2, 0, {0.5, 1.5}, 1));
    } else if (n == "VyrWrite1Chan1SampF64") {
      c.task = create(n, "Dev1/ao0");
      // The address is of a fixture member because the call runs after this function has returned,
      // when a local would be gone.
      c.call = dataCall(VyrWrite1Chan1SampF64, c.task, &value_.f64);
    } else if (row.shape == "nChanNSamp") {  // the ports
      c.task = lineChannels(n, u"Dev1/port0/line0:1");
      EXPECT_EQ(sampleClock(c.task, kFinite, 1000), 0) << oxkrtTest::text(errorText);
      c.call = portCall(e, c.task, 2, 4, std::vector<uint32_t>(8, 1), 2, VyrWriteNChanNSamp2DU8Port,
                        VyrWriteNChanNSamp2DU16Port, VyrWriteNChanNSamp2DU32Port);
      c.layout = "Noninterleaved";
      c.samples = 4;
    } else if (row.shape == "nChan1Samp" && row.sampleClass == 2) {
      c.task = portChannels(n, {u"Dev1/port0", u"Dev1/port1"});
      // One value per port, so the array's two elements are two channels of one sample and
      // `samples` stays 1.
      c.call = portCall(e, c.task, 2, 0, {0xA5, 0x5A}, 1, VyrWriteNChan1Samp1DU8Port, VyrWriteNChan1Samp1DU16Port,
                        VyrWriteNChan1Samp1DU32Port);
    } else if (row.shape == "scalar") {  // the ports
      c.task = portChannels(n, {u"Dev1/port0"});
      c.call = e == "u8"    ? dataCall(VyrWrite1Chan1SampU8Port, c.task, &value_.u8)
               : e == "u16" ? dataCall(VyrWrite1Chan1SampU16Port, c.task, &value_.u16)
                            : dataCall(VyrWrite1Chan1SampU32Port, c.task, &value_.u32);
    } else if (row.shape == "line") {
      c.task = lineChannels(n, u"Dev1/port0/line0");
      c.call = dataCall(VyrWrite1Chan1Samp1LineBool, c.task, &value_.u8);
    } else if (row.shape == "oneChanNLine") {
      c.task = portChannels(n, {u"Dev1/port1/line0:7"});
      // The eight Booleans are the lines of a single channel, so they count as one sample and not
      // as eight.
      c.call = dataCall(VyrWrite1Chan1SampNLine1DBool, c.task, hostArray<uint8_t>(8, 0, std::vector<uint8_t>(8, 1), 1));
    } else if (row.shape == "nChanOneLine") {
      c.task = lineChannels(n, u"Dev1/port0/line0:1");
      c.call = dataCall(VyrWriteNChan1Samp1Line1DBool, c.task, hostArray<uint8_t>(2, 0, {1, 0}, 1));
    } else if (row.shape == "nChanNLine") {
      c.task = portChannels(n, {u"Dev1/port0", u"Dev1/port1"});
      c.call = dataCall(VyrWriteNChan1SampNLine2DBool, c.task, hostArray<uint8_t>(2, 8, std::vector<uint8_t>(16, 1)));
      // Two channels of eight lines are laid out by channel although each takes only one sample.
      c.layout = "Noninterleaved";
    } else if (row.shape == "pulse") {
      c.task = counterOutputs(n, e, "Dev1/ctr0");
      c.call = e == "ctrFreq"   ? pulseCall(VyrWrite1Chan1SampCtrFreq, c.task, 1000.0, 0.25)
               : e == "ctrTime" ? pulseCall(VyrWrite1Chan1SampCtrTime, c.task, 0.001, 0.002)
                                : pulseCall(VyrWrite1Chan1SampCtrTicks, c.task, 30u, 70u);
    } else if (row.shape == "nChan1Samp" && row.sampleClass == 3) {
      // The two pulses go to two counters, one each, so `samples` stays 1. The "oneChanNSamp"
      // branch sends the same pulses to one counter, which makes 2 samples and needs the timing.
      c.task = counterOutputs(n, e, "Dev1/ctr0:1");
      void* data = twoPulses(e);
      c.call = e == "ctrTicks"  ? dataCall(VyrWriteNChan1SampCtrTicks, c.task, data)
               : e == "ctrTime" ? dataCall(VyrWriteNChan1SampCtrTime, c.task, data)
                                : dataCall(VyrWriteNChan1SampCtrFreq, c.task, data);
    } else if (row.shape == "oneChanNSamp") {
      c.task = counterOutputs(n, e, "Dev1/ctr0", 2);
      void* data = twoPulses(e);
      c.call = e == "ctrTicks"  ? dataCall(VyrWrite1ChanNSampCtrTicks, c.task, data)
               : e == "ctrTime" ? dataCall(VyrWrite1ChanNSampCtrTime, c.task, data)
                                : dataCall(VyrWrite1ChanNSampCtrFreq, c.task, data);
      c.samples = 2;
    } else if (row.shape == "raw") {
      c.task = create(n, "Dev1/ao0");  // 2 bytes a sample: 2 samples of 4 bytes
      // The entries are closures so that only the chosen one allocates its host array. Each array
      // holds the same 4 bytes in total: 4 of one byte, 2 of two or 1 of four.
      const std::map<std::string, std::function<void()>> raws = {
          {"VyrWriteRawI8Array", [&] { c.call = dataCall(VyrWriteRawI8Array, c.task, hostArray<int8_t>(4, 0, {1, 0, 1, 0}, 1)); }},
          {"VyrWriteRawU8Array", [&] { c.call = dataCall(VyrWriteRawU8Array, c.task, hostArray<uint8_t>(4, 0, {1, 0, 1, 0}, 1)); }},
          {"VyrWriteRawI16Array", [&] { c.call = dataCall(VyrWriteRawI16Array, c.task, hostArray<int16_t>(2, 0, {1, 1}, 1)); }},
          {"VyrWriteRawU16Array", [&] { c.call = dataCall(VyrWriteRawU16Array, c.task, hostArray<uint16_t>(2, 0, {1, 1}, 1)); }},
          {"VyrWriteRawI32Array", [&] { c.call = dataCall(VyrWriteRawI32Array, c.task, hostArray<int32_t>(1, 0, {1}, 1)); }},
          {"VyrWriteRawU32Array", [&] { c.call = dataCall(VyrWriteRawU32Array, c.task, hostArray<uint32_t>(1, 0, {1}, 1)); }},
      };
      // A raw export that is not in the map leaves `c.call` empty, and the test then fails on that
      // row.
      if (auto found = raws.find(n); found != raws.end()) found->second();
      // Not compared for raw rows, since the test skips the strategy check for them.
      c.layout = "";
      c.samples = 2;
    } else if (row.shape == "nChanNSampWfm" || row.shape == "nChan1SampWfm") {
      const bool analog = e == "f64";
      c.samples = row.shape == "nChanNSampWfm" ? 4 : 1;
      // The digital channels are 3 and 8 lines wide to fit the two waveforms that `waveforms`
      // builds.
      c.task = analog ? create(n, "Dev1/ao0:1") : portChannels(n, {u"Dev1/port0/line0:2", u"Dev1/port1"});
      void* data = waveforms(analog, c.samples);
      c.call = n == "VyrWriteNChanNSamp1DWfm"      ? dataCall(VyrWriteNChanNSamp1DWfm, c.task, data)
               : n == "VyrWriteNChanNSamp1DDigWfm" ? dataCall(VyrWriteNChanNSamp1DDigWfm, c.task, data)
               : n == "VyrWriteNChan1Samp1DWfm"    ? dataCall(VyrWriteNChan1Samp1DWfm, c.task, data)
                                                   : dataCall(VyrWriteNChan1Samp1DDigWfm, c.task, data);
      c.layout = "ArrayPerChannel";
    }
    return c;
  }

  // The type codes the row's data are traced with, after "autoStart".
  static std::string expectedDataTypes(const tRow& row) {
    const std::string t = std::to_string(row.traceType);
    // Two-dimensional data have two codes before the element's, one-dimensional data one: a
    // `traceType` of 5 would give "3,3,5" here and "3,5" from the last line.
    if (row.shape == "nChanNSamp" || row.shape == "nChanNLine") return "3,3," + t;
    if (row.shape == "scalar" || row.shape == "line") return t;
    if (row.shape == "pulse") return t + "," + t;
    // The pair is repeated because `waveforms` always puts two waveforms in the array.
    if (row.shape == "nChanNSampWfm" || row.shape == "nChan1SampWfm") return "81," + t + ",81," + t;
    return "3," + t;
  }
  // Joins the type codes from index `first` on with commas and without a leading one; the result
  // is empty if there are none.
  static std::string typesFrom(const std::vector<qzpeekrTesting::tDescriptor>& params, size_t first) {
    std::string text;
    for (size_t i = first; i < params.size(); ++i) text += (text.empty() ? "" : ",") + std::to_string(params[i].typeCode);
    return text;
  }

  // The integers are 1 so that `u8` can serve both as a port value and as the Boolean of the
  // single-line write.
  struct {
    double f64 = 0.5;
    uint8_t u8 = 1;
    uint16_t u16 = 1;
    uint32_t u32 = 1;
  } value_;
  std::vector<void*> arrays_;
};

TEST_F(WriteRows, EveryRowWritesWithItsClassFormatLayoutAndTraceTypes) {
  const std::vector<tRow> rows = tableRows();
  // Without a lower bound, a table that was empty or failed to parse would pass with no row
  // called.
  ASSERT_GE(rows.size(), 37u);
  for (const tRow& row : rows) {
    SCOPED_TRACE(row.exportName);
    tCallCase c = caseOf(row);
    // A failed `ASSERT` here leaves the whole test, so the rows after this one are not tried.
    ASSERT_TRUE(c.call) << "no call of this row in the test";
    ASSERT_NE(c.task, nullptr);
    // Clears what building the task has traced, so that the lookup by export name below sees this
    // row's call alone.
    tool->clear();
    // Counted after `caseOf`, so that registrations made during the setup are not blamed on the
    // write.
    const size_t since = oxkrtTesting::cleanupCalls().size();
    // No case expects -1, so an export that does not store its count is noticed.
    written = -1;
    ASSERT_EQ(c.call(&written, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_EQ(written, c.samples);

    const tWriteRecord record = lastWrite(c.task);
    EXPECT_EQ(record.raw, row.shape == "raw");
    EXPECT_EQ(record.samplesPerChannel, uint64_t(c.samples));
    if (row.shape != "raw") {
      EXPECT_EQ(record.sampleClass, row.sampleClass);
      EXPECT_EQ(record.format, row.format);
      EXPECT_NE(record.strategyType.find(c.layout), std::string::npos) << record.strategyType;
      // The search is case-sensitive, so "Interleaved" is not found inside "Noninterleaved"; this
      // also refuses a type name that holds both.
      if (std::string(c.layout) == "Interleaved") {
        EXPECT_EQ(record.strategyType.find("Noninterleaved"), std::string::npos) << record.strategyType;
      }
    }
    // A row marked for abort still registers nothing for a single sample per channel: a waveform
    // row of 4 samples registers, one of 1 sample does not.
    const bool registers = row.abort && c.samples >= 2;
    if (registers) {
      EXPECT_TRUE(abortRegisteredAndCleared(since));
    } else {
      EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), since) << "no abort registration";
    }

    const qzpeekrTesting::tCall traced = single(row.exportName);
    // Guards the indexing of `params[2]` below; the data's codes start at index 3.
    ASSERT_GE(traced.params.size(), 3u);
    EXPECT_EQ(traced.params[0].name, "taskName");
    EXPECT_EQ(traced.params[2].name, "autoStart");
    // The raw writes of u8, u16 and u32 trace `autoStart` with another type code than the signed
    // raw writes and the scaled ones.
    const bool unsignedRaw = row.shape == "raw" && row.element[0] == 'u';
    EXPECT_EQ(traced.params[2].typeCode, unsignedRaw ? 9 : 21);
    EXPECT_EQ(typesFrom(traced.params, 3), expectedDataTypes(row));
    EXPECT_EQ(tracingTests::shape(traced.results),
              std::string("*numSamplesWritten:1,") +
                  (row.shape == "raw" ? "extendedErrorInfo" : "extendedErrorInfoForPeekr") + ":79,:23");
    // The next row's task takes the same devices.
    EXPECT_EQ(VyrDestroyTask(c.task, nullptr), 0);
  }
}

}  // namespace
}  // namespace writeTest
