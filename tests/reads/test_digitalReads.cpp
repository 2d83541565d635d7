// The digital reads as a host program calls them, on digital-input tasks of
// the simulated driver: line states as Booleans through every line form,
// the [channel][line] layout, the reader's refusals of what does not fit,
// port values in every shape and width, the sample counts, the incoming
// status and the allocations of a bulk read.
#include <oxkrt_testing.h>
#include <qzmhwcfu_testing.h>

#include <functional>

#include "digitalReadSupport.h"
#include "readAllocations.h"

namespace readTest {
namespace {

// The line bytes 0 to 5 as the reader may deliver them, and the Booleans
// they stand for: only 1 and 4 are true.
const std::vector<uint8_t> kLineBytes = {0, 1, 2, 3, 4, 5};
const std::vector<uint32_t> kBooleans = {0, 1, 0, 0, 1, 0};

class DigitalReads : public DigitalReadTest {
 protected:
  static void script(tTask* task, uint32_t channel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(qzvyxTesting::scriptNextLineBytes(task, channel, bytes));
  }
  static std::vector<uint32_t> statesOf(tTask* task, uint32_t channel, uint64_t sample) {
    const std::vector<uint8_t> states = qzvyxTesting::expectedLineStates(task, channel, sample);
    return {states.begin(), states.end()};
  }
};

// Every line form turns the delivered bytes into Booleans: one channel's
// lines, one line of each channel, the [channel][line] rows and the scalar.
TEST_F(DigitalReads, LineStatesReadAsBooleansThroughEveryForm) {
  UHandle data = array();
  tTask* six = digitalTask("sixLines", {{"Dev1/port0/line0:5"}});
  script(six, 0, kLineBytes);
  ASSERT_EQ(VyrRead1Chan1SampNLine1DBool(six, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 6);
  EXPECT_EQ(elements<uint8_t>(data, 1, 6), kBooleans);
  script(six, 0, kLineBytes);
  ASSERT_EQ(VyrReadNChan1SampNLine2DBool_130(six, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 1);
  ASSERT_EQ(dim(data, 1), 6);
  EXPECT_EQ(elements<uint8_t>(data, 2, 6), kBooleans);

  tTask* perLine = digitalTask("perLine", {{"Dev1/port1/line0:5", kOneChannelPerLine}});
  for (uint32_t k = 0; k < 6; ++k) script(perLine, k, {kLineBytes[k]});
  ASSERT_EQ(VyrReadNChan1Samp1Line1DBool_130(perLine, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 6);
  EXPECT_EQ(elements<uint8_t>(data, 1, 6), kBooleans);

  tTask* one = digitalTask("oneLine", {{"Dev1/port2/line3"}});
  for (size_t k = 0; k < kLineBytes.size(); ++k) {
    script(one, 0, {kLineBytes[k]});
    uint8_t value = 9;
    ASSERT_EQ(VyrRead1Chan1Samp1LineBool(one, 10.0, &value, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_EQ(value, kBooleans[k]) << "byte " << int(kLineBytes[k]);
  }
  // Unscripted, a read gives the lines' own states.
  ASSERT_EQ(VyrRead1Chan1SampNLine1DBool(six, 10.0, data, errorOut), 0);
  EXPECT_EQ(elements<uint8_t>(data, 1, 6), statesOf(six, 0, 2));
}

// The scalar Boolean: a caller's byte is rewritten only by a delivered
// sample, and a null pointer is refused before the read, as by the port
// scalars.
TEST_F(DigitalReads, TheScalarBooleanWritesOnlyADeliveredSample) {
  tTask* none = analogTask("noReader", "", kFinite, 0, 0.0);
  uint8_t value = 2;
  EXPECT_EQ(VyrRead1Chan1Samp1LineBool(none, 10.0, &value, errorOut), kErrorNoReaderOrWriter);
  EXPECT_EQ(value, 2);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  tTask* port = digitalTask("eightLines", {{"Dev1/port0"}});
  EXPECT_EQ(VyrRead1Chan1Samp1LineBool(port, 10.0, &value, errorOut), kErrorReadDoesNotFit);
  EXPECT_EQ(value, 2);

  tTask* line = digitalTask("nullScalar", {{"Dev1/port1/line0"}});
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrRead1Chan1Samp1LineBool(line, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(VyrRead1Chan1SampU8Port(port, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(VyrRead1Chan1SampU16Port(port, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(VyrRead1Chan1SampU32Port(port, 10.0, nullptr, errorOut), kErrorNullOutput);
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
  EXPECT_NE(oxkrtTest::text(errorOut), "");
}

// [channel][line]: rows as wide as the widest channel, a narrower channel's
// row padded with false.
TEST_F(DigitalReads, TwoDimensionalLinesAreRowsOfTheWidestChannel) {
  UHandle data = array();
  tTask* port = digitalTask("onePort", {{"Dev1/port0"}});
  ASSERT_EQ(VyrReadNChan1SampNLine2DBool(port, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 1);
  ASSERT_EQ(dim(data, 1), 8);
  EXPECT_EQ(elements<uint8_t>(data, 2, 8), statesOf(port, 0, 0));
  VyrControl(port, 1, &errorText);

  tTask* mixed = digitalTask("eightAndFour", {{"Dev1/port0"}, {"Dev1/port1/line0:3"}});
  script(mixed, 1, {4, 4, 4, 4});  // true, so that a row of false would show
  ASSERT_EQ(VyrReadNChan1SampNLine2DBool_130(mixed, 10.0, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 2);
  ASSERT_EQ(dim(data, 1), 8);
  const std::vector<uint32_t> all = elements<uint8_t>(data, 2, 16);
  EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.begin() + 8), statesOf(mixed, 0, 0));
  EXPECT_EQ(std::vector<uint32_t>(all.begin() + 8, all.end()), (std::vector<uint32_t>{1, 1, 1, 1, 0, 0, 0, 0}));
}

// One channel's lines of a task without digital channels: no line count is
// asked (it would be refused for a channel that is not there), the array
// holds nothing, and the reader's own refusal comes back with its text.
TEST_F(DigitalReads, OneChannelsLinesWithoutADigitalChannel) {
  tTask* task = analogTask("analogOnly", "Dev1/ai0", kFinite, 100);
  UHandle data = array(7);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrRead1Chan1SampNLine1DBool_130(task, 10.0, 0, data, errorOut), kErrorReadNoChannels);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4);
  EXPECT_EQ(qzvyxTesting::callsTo("iTaskReader::read").size(), 1u);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
}

// What does not fit the caller's array is the reader's refusal, with the
// array holding nothing (its block as sized for the channels): one line of
// channels of eight, one channel's lines of two.
TEST_F(DigitalReads, TheReaderRefusesLinesThatDoNotFit) {
  tTask* task = digitalTask("twoPorts", {{"Dev1/port0"}, {"Dev1/port1"}});
  UHandle data = array(7);
  EXPECT_EQ(VyrReadNChan1Samp1Line1DBool(task, 10.0, data, errorOut), kErrorReadDoesNotFit);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4 + 2);
  EXPECT_EQ(VyrRead1Chan1SampNLine1DBool(task, 10.0, array(7), errorOut), kErrorReadDoesNotFit);
  EXPECT_EQ(VyrReadNChan1SampNLine2DBool(task, 10.0, data, errorOut), 0) << "both fit the rows";
}

// A resize the host refuses leaves the caller's handle as it was: the rows
// are neither cleared nor turned into Booleans.
TEST_F(DigitalReads, ARefusedResizeLeavesTheLinesUntouched) {
  tTask* task = digitalTask("refusedLines", {{"Dev1/port0"}, {"Dev1/port1/line0:3"}});
  const int32_t marker = 0x05050505;
  UHandle data = DSNewHandle(4);
  std::memcpy(*data, &marker, 4);
  oxkrtTesting::failAllocation(1);
  EXPECT_EQ(VyrReadNChan1SampNLine2DBool_130(task, 10.0, 0, data, errorOut), kErrorOutOfMemory);
  oxkrtTesting::failAllocation(0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(oxkrtTesting::handleSize(data), 4);
  EXPECT_EQ(dim(data, 0), marker);
  DSDisposeHandle(data);
}

// --- Ports ---

enum class tShape { k2D, kPerChannel, kOneChannel, kScalar };

// Every port export as one signature: the scalar and the one-sample shapes
// ignore the count, the legacy forms the incoming status.
using tPortRead = std::function<int32_t(tTask*, int32_t n, int32_t incoming, UHandle, LStrHandle)>;

struct tPortExport {
  const char* name;
  tShape shape;
  int32_t width;  // bytes of an element
  bool takesIncoming;
  tPortRead read;
};

// The scalar into a host array of one element, so that every shape is read alike.
template <class T, int32_t (*F)(VyrTaskHandle, double, T*, LStrHandle)>
tPortRead scalarIntoArray() {
  return [](tTask* t, int32_t, int32_t, UHandle d, LStrHandle e) {
    T value = 0;
    const int32_t code = F(t, 10.0, &value, e);
    DSSetHandleSize(d, 4 + sizeof value);
    const int32_t one = 1;
    std::memcpy(*d, &one, 4);
    std::memcpy(*d + 4, &value, sizeof value);
    return code;
  };
}

#define QZ_COUNTED(F) [](tTask* t, int32_t n, int32_t s, UHandle d, LStrHandle e) { return F##_130(t, n, 10.0, s, d, e); }
#define QZ_COUNTED_TWIN(F) [](tTask* t, int32_t n, int32_t, UHandle d, LStrHandle e) { return F(t, n, 10.0, d, e); }
#define QZ_ONE(F) [](tTask* t, int32_t, int32_t s, UHandle d, LStrHandle e) { return F##_130(t, 10.0, s, d, e); }
#define QZ_ONE_TWIN(F) [](tTask* t, int32_t, int32_t, UHandle d, LStrHandle e) { return F(t, 10.0, d, e); }
#define QZ_PORT_WIDTH(W, T, bytes)                                                                                   \
  {"2D" #W "_130", tShape::k2D, bytes, true, QZ_COUNTED(VyrReadNChanNSamp2D##W##Port)},                            \
      {"2D" #W, tShape::k2D, bytes, false, QZ_COUNTED_TWIN(VyrReadNChanNSamp2D##W##Port)},                         \
      {"NChan1Samp" #W "_130", tShape::kPerChannel, bytes, true, QZ_ONE(VyrReadNChan1Samp1D##W##Port)},            \
      {"NChan1Samp" #W, tShape::kPerChannel, bytes, false, QZ_ONE_TWIN(VyrReadNChan1Samp1D##W##Port)},             \
      {"1ChanNSamp" #W "_130", tShape::kOneChannel, bytes, true, QZ_COUNTED(VyrRead1ChanNSamp1D##W##Port)},        \
      {"1ChanNSamp" #W, tShape::kOneChannel, bytes, false, QZ_COUNTED_TWIN(VyrRead1ChanNSamp1D##W##Port)},         \
      {"1Chan1Samp" #W, tShape::kScalar, bytes, false, scalarIntoArray<T, VyrRead1Chan1Samp##W##Port>()}

const tPortExport kPortExports[] = {QZ_PORT_WIDTH(U8, uint8_t, 1), QZ_PORT_WIDTH(U16, uint16_t, 2),
                                    QZ_PORT_WIDTH(U32, uint32_t, 4)};

std::vector<uint32_t> elementsOf(const tPortExport& e, UHandle data, size_t count) {
  const int32_t rank = e.shape == tShape::k2D ? 2 : 1;
  switch (e.width) {
    case 1: return DigitalReadTest::elements<uint8_t>(data, rank, count);
    case 2: return DigitalReadTest::elements<uint16_t>(data, rank, count);
    default: return DigitalReadTest::elements<uint32_t>(data, rank, count);
  }
}

class PortReads : public DigitalReads {
 protected:
  // The values a read of `count` samples per channel from the run's sample
  // `first` gives in the export's layout.
  static std::vector<uint32_t> expectedValues(const tPortExport& e, tTask* task, uint32_t channels, int32_t count,
                                              uint64_t first) {
    std::vector<uint32_t> values;
    for (uint32_t c = 0; c < channels; ++c)
      for (int32_t s = 0; s < count; ++s) values.push_back(expectedPort(task, c, first + uint64_t(s)));
    return values;
  }
  tTask* taskFor(const tPortExport& e, const std::string& name) {
    if (e.shape == tShape::kOneChannel || e.shape == tShape::kScalar)
      return digitalTask(name, {{"Dev1/port1"}}, kFinite, 100, 10000.0);
    return threePorts(name, kFinite, 100, 10000.0);
  }
};

// Each shape and width reads the lines' bits, the first line lowest, in its
// layout; a second read goes on where the first ended.
TEST_F(PortReads, EveryShapeAndWidthReadsTheLinesAsBits) {
  int n = 0;
  for (const tPortExport& e : kPortExports) {
    SCOPED_TRACE(e.name);
    tTask* task = taskFor(e, "ports" + std::to_string(n++));
    const bool counted = e.shape == tShape::k2D || e.shape == tShape::kOneChannel;
    const uint32_t channels = e.shape == tShape::kOneChannel || e.shape == tShape::kScalar ? 1 : 3;
    const int32_t count = counted ? 10 : 1;
    UHandle data = array();
    for (uint64_t first : {uint64_t(0), uint64_t(count)}) {
      ASSERT_EQ(e.read(task, count, 0, data, errorOut), 0) << oxkrtTest::text(errorOut);
      if (e.shape == tShape::k2D) {
        ASSERT_EQ(dim(data, 0), int32_t(channels));
        ASSERT_EQ(dim(data, 1), count);
      } else {
        ASSERT_EQ(dim(data, 0), int32_t(channels) * count);
      }
      EXPECT_EQ(elementsOf(e, data, size_t(channels) * size_t(count)),
                expectedValues(e, task, channels, count, first));
    }
    VyrControl(task, 1, &errorText);  // the next task needs the lines
  }
}

// A channel of 24 lines (three ports' lines) fits only 32 bits; the narrower
// widths are the reader's refusal, with nothing read.
TEST_F(PortReads, AChannelWiderThanTheWidthIsRefused) {
  tTask* task = digitalTask("wide", {{"Dev1/port0, Dev1/port1, Dev1/port2"}}, kFinite, 100, 10000.0);
  UHandle data = array();
  ASSERT_EQ(VyrRead1ChanNSamp1DU32Port(task, 5, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 5);
  for (uint64_t s = 0; s < 5; ++s) EXPECT_EQ(at<uint32_t>(data, 1, s), expectedPort(task, 0, s));
  EXPECT_GT(expectedPort(task, 0, 4), 0xFFFFu) << "the lines of the third port are set";
  EXPECT_EQ(VyrRead1ChanNSamp1DU8Port(task, 5, 10.0, data, errorOut), kErrorReadFormatNotSupported);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(VyrRead1ChanNSamp1DU16Port(task, 5, 10.0, data, errorOut), kErrorReadFormatNotSupported);
  uint16_t value = 3;
  EXPECT_EQ(VyrRead1Chan1SampU16Port(task, 10.0, &value, errorOut), kErrorReadFormatNotSupported);
  EXPECT_EQ(value, 3);
}

// Lines of a high bit repeat too slowly for a table of one period: their
// port values are worked out sample by sample, and read the same.
TEST_F(PortReads, PortsOfHighLinesReadTheirBits) {
  qzmhwcfTesting::tScopedConfiguration wide(
      u"[Device Dev1]\n"
      u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D001}\n"
      u"ProductType = Simulated Digital Device\n"
      u"Category = Digital\n"
      u"Simulated = 1\n"
      u"DIO.Ports = 1\n"
      u"DIO.LinesPerPort = 32\n"
      u"DI.TimingTypes = OnDemand, SampleClock\n"
      u"DI.SampleModes = Finite, Continuous\n"
      u"DI.MaxRate = 1000000\n");
  ASSERT_TRUE(wide.loaded());
  tTask* task = digitalTask("highLines", {{"Dev1/port0/line0, Dev1/port0/line12:15, Dev1/port0/line31"}}, kFinite,
                            10000, 1000000.0);
  UHandle data = array();
  ASSERT_EQ(VyrRead1ChanNSamp1DU16Port(task, 5000, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(dim(data, 0), 5000);
  for (uint64_t s = 0; s < 5000; ++s) ASSERT_EQ(at<uint16_t>(data, 1, s), expectedPort(task, 0, s)) << s;
  // The lines count 1 kHz ticks: line 12 is first set at tick 4096, 4.096 s
  // into the run at 1 MS/s.
  EXPECT_EQ(expectedPort(task, 0, 4095999), 0b1u) << "tick 4095: line 0 only";
  EXPECT_EQ(expectedPort(task, 0, 4096000), 0b10u) << "line 12 set from tick 4096";
}

// The sample count of the 2-D port read: 1 is one scan without the host's
// abort procedure, 0 reads nothing, -1 what the run holds, below -1 and
// beyond the host's array are refused before the read.
TEST_F(PortReads, TheSampleCountOfThreePortChannels) {
  tTask* task = threePorts("counts", kFinite, 50, 10000.0);
  UHandle data = array(7);
  ASSERT_EQ(VyrReadNChanNSamp2DU8Port(task, 1, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(dim(data, 0), 3);
  EXPECT_EQ(dim(data, 1), 1);
  EXPECT_TRUE(oxkrtTesting::cleanupCalls().empty());

  ASSERT_EQ(VyrReadNChanNSamp2DU8Port(task, 0, 10.0, data, errorOut), 0);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(dim(data, 1), 0);
  EXPECT_TRUE(oxkrtTesting::cleanupCalls().empty());

  ASSERT_EQ(VyrReadNChanNSamp2DU16Port(task, -1, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(dim(data, 0), 3);
  ASSERT_EQ(dim(data, 1), 49);
  for (int32_t s = 0; s < 49; ++s) ASSERT_EQ(at<uint16_t>(data, 2, 2 * 49 + s), expectedPort(task, 2, 1 + s));
  EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), 2u) << "registered and cleared around the read";

  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrReadNChanNSamp2DU32Port(task, -2, 10.0, data, errorOut), kErrorSampleCountBelowAll);
  EXPECT_EQ(dim(data, 0), 0);
  EXPECT_EQ(dim(data, 1), 0);
  // A refused size leaves the caller's array as it was.
  data = array(7);
  EXPECT_EQ(VyrReadNChanNSamp2DU8Port(task, 0x7FFFFFFF, 10.0, data, errorOut), kErrorOutOfMemory);
  EXPECT_EQ(dim(data, 0), 7);
  EXPECT_EQ(oxkrtTesting::handleSize(data), 8);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
}

// A read that times out gives the samples that came, each channel's row
// closed up for the count actually read, and the timeout with its text.
TEST_F(PortReads, ATimeoutGivesTheRowsOfWhatCame) {
  tTask* task = threePorts("timeout", kContinuous, 1000, 1000.0);
  UHandle data = array();
  EXPECT_EQ(VyrReadNChanNSamp2DU8Port_130(task, 1000, 0.4, 0, data, errorOut), kErrorReadTimedOut);
  expectRowsOfATimedOutRead<uint8_t>(data, errorOut, 3, 1000,
                                     [&](uint32_t c, int32_t s) { return expectedPort(task, c, uint64_t(s)); });
}

// --- Both families ---

// A negative incoming status empties the output and returns 0 with nothing
// else done: no lock, no reader, no text.
TEST_F(PortReads, AnIncomingErrorEmptiesTheOutputAndCallsNothing) {
  tTask* task = threePorts("incoming");
  const std::vector<std::pair<const char*, std::function<int32_t(UHandle)>>> lineForms = {
      {"1ChanNLine", [&](UHandle d) { return VyrRead1Chan1SampNLine1DBool_130(task, 10.0, -1, d, errorOut); }},
      {"NChan1Line", [&](UHandle d) { return VyrReadNChan1Samp1Line1DBool_130(task, 10.0, -1, d, errorOut); }},
      {"NChanNLine", [&](UHandle d) { return VyrReadNChan1SampNLine2DBool_130(task, 10.0, -1, d, errorOut); }},
  };
  auto expectNothingDone = [&](const std::function<int32_t(UHandle)>& read, bool twoDimensions) {
    UHandle data = array(7);
    qzvyxTesting::clearCallLog();
    // The next lock lookup gives no lock: still the next one after the read.
    qzvyxTesting::giveNoTaskLock(1);
    EXPECT_EQ(read(data), 0);
    EXPECT_EQ(VyrReadNChan1Samp1DU8Port(task, 10.0, array(), nullptr), kErrorInvalidTask);
    qzvyxTesting::giveNoTaskLock(0);
    EXPECT_EQ(dim(data, 0), 0);
    if (twoDimensions) {
      EXPECT_EQ(dim(data, 1), 0);
    }
    EXPECT_TRUE(qzvyxTesting::callsTo("iTaskReader::read").empty());
    EXPECT_EQ(oxkrtTest::text(errorOut), "");
  };
  for (const auto& [name, read] : lineForms) {
    SCOPED_TRACE(name);
    expectNothingDone(read, std::string(name) == "NChanNLine");
  }
  for (const tPortExport& e : kPortExports) {
    if (!e.takesIncoming) continue;
    SCOPED_TRACE(e.name);
    expectNothingDone([&](UHandle d) { return e.read(task, 10, -1, d, errorOut); }, e.shape == tShape::k2D);
  }
}

// A bulk port read allocates nothing that grows with its count beyond the
// host's array: the same allocations for 16 samples as for 100000.
TEST_F(PortReads, ABulkReadAllocatesNothingInProportionToTheCount) {
  tTask* task = threePorts("allocations", kFinite, 1000000, 1000000.0);
  expectAllocationsIndependentOfTheCount(
      [&](int32_t samples, UHandle data) {
        ASSERT_EQ(VyrReadNChanNSamp2DU8Port(task, samples, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
        ASSERT_EQ(dim(data, 1), samples);
      },
      16, 100000);
}

}  // namespace
}  // namespace readTest
