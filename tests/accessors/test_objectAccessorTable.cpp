// Every accessor of a task's writer, reader and devices, of the task itself
// and of device capabilities, on the object it addresses: the get gives the
// object's value, the set changes it and the reset brings it back, each
// traced under its own name; a get with a null output gives kErrorNullOutput, and an
// identifier of another type than the export's is refused (kErrorAttributeClassMismatch).
#include <ostream>

#include <oxkrt_testing.h>
#include <qzvyxfu_testing.h>

#include "objectAccessorCalls.h"
#include "objectAccessorTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace objectAccessorTest;
using accessorTest::tArrayHost;

enum tTarget { kInputs, kOutputs, kSession };

// One attribute through its get, set and reset exports (those that exist).
struct tFamily {
  const char* names[3];  // get, set, reset; null where there is none
  tCall calls[3];
  tTarget target;
  const char* selector;  // null: the export takes none
  tAttributeID id;
  tAttributeID wrongId;  // an attribute of the same object of another type
  std::string initial;   // what the get gives first, and after the reset
  std::string given;     // what the set passes
  std::string after;     // what the get gives after the set
};

void PrintTo(const tFamily& f, std::ostream* os) { *os << (f.names[0] ? f.names[0] : f.names[1]); }

#define GSR(stem, H, ...) {"get" #stem, "set" #stem, "reset" #stem}, {get<H>(&get##stem), set<H>(&set##stem), reset(&reset##stem)}, __VA_ARGS__
#define G(stem, H, ...) {"get" #stem, nullptr, nullptr}, {get<H>(&get##stem), nullptr, nullptr}, __VA_ARGS__, "", ""

using tBool = tScalarHost<uint8_t>;
using tF64 = tScalarHost<double>;
using tI32 = tScalarHost<int32_t>;
using tU32 = tScalarHost<uint32_t>;
using tU64 = tScalarHost<uint64_t>;

const char* const kTerminals = "/Dev1/PFI0;/Dev1/PFI1;/Dev1/ai/SampleClock";

const std::vector<tFamily>& families() {
  static const std::vector<tFamily> all = {
      // The writer of a task of outputs.
      {G(WriterF64U64AP, tF64, kOutputs, "", id::kWriteTotalGenerated, id::kWriteOffset, "0")},
      {GSR(WriterI32AP, tI32, kOutputs, "", id::kWriteOffset, id::kWriteTotalGenerated, "0", "-5", "-5")},
      {GSR(WriterI32EnumAP, tI32, kOutputs, "", id::kWriteRegenMode, id::kWriteNextPos, "10097", "10158", "10158")},
      {G(WriterU32AP, tU32, kOutputs, "", id::kWriteSpaceAvail, id::kWriteOffset, "0")},
      // The reader of a task of inputs.
      {GSR(ReaderBoolAP, tBool, kInputs, "", id::kReadAutoStart, id::kReadOffset, "1", "0", "0")},
      {G(ReaderF64U64AP, tF64, kInputs, "", id::kReadTotalAcquired, id::kReadOffset, "0")},
      {GSR(ReaderI32AP, tI32, kInputs, "", id::kReadOffset, id::kReadChannelsToRead, "0", "7", "7")},
      {GSR(ReaderI32EnumAP, tI32, kInputs, "", id::kReadOverWrite, id::kReadAvail, "10159", "10252", "10252")},
      {GSR(ReaderPathStringAP, tPathHost, kInputs, "", id::kLoggingFilePath, id::kReadOffset, "", "C:\\logs\\run 1.log",
           "C:\\logs\\run 1.log")},
      {GSR(ReaderU32AP, tU32, kInputs, "", id::kReadAvail, id::kReadOffset, "0", "12", "12")},
      {GSR(ReaderU64AP, tU64, kInputs, "", id::kReadTotalAcquired, id::kReadOffset, "0", "1099511627776",
           "1099511627776")},
      {GSR(ReaderWstringAP, tTextHost, kInputs, "", id::kReadChannelsToRead, id::kReadOffset, "", " Dev1/ai0 ",
           "Dev1/ai0")},
      // Every device of the task (Dev1 and Dev2), or those the selector names.
      {GSR(DeviceBoolAP, tBool, kInputs, "", id::kDevSyncEnable, id::kDevRefClkRate, "0", "2", "1")},
      {GSR(DeviceF64AP, tF64, kInputs, "", id::kDevRefClkRate, id::kDevSampleDelay, "10000000", "2000000.5", "2000000.5")},
      {GSR(DeviceI32Enum, tI32, kInputs, nullptr, id::kDevRefClkSrc, id::kDevRefClkRate, "10200", "10201", "10201")},
      {GSR(DeviceI32EnumAP, tI32, kInputs, "", id::kDevRefClkSrc, id::kDevRefClkRate, "10200", "10201", "10201")},
      {GSR(DeviceU32AP, tU32, kInputs, "", id::kDevSampleDelay, id::kDevRefClkRate, "0", "9", "9")},
      {G(DeviceWstringVtrAP, tStringArrayHost, kOutputs, "", id::kDevTerminals, id::kDevSampleDelay, kTerminals)},
      {GSR(DeviceMultiF64AP, tF64, kInputs, "Dev2", id::kDevRefClkRate, id::kDevSampleDelay, "10000000", "3000000",
           "3000000")},
      {GSR(DeviceMultiI32EnumAP, tI32, kInputs, "Dev2", id::kDevRefClkSrc, id::kDevRefClkRate, "10200", "10201",
           "10201")},
      // The task itself.
      {GSR(TaskBool, tBool, kInputs, nullptr, id::kTaskAutoStart, id::kTaskDescription, "0", "5", "1")},
      {GSR(TaskI32, tI32, kInputs, nullptr, id::kTaskStartDelay, id::kTaskDescription, "0", "250", "250")},
      {GSR(TaskI32Enum, tI32, kInputs, nullptr, id::kTaskPriority, id::kTaskDescription, "10100", "10102", "10102")},
      {GSR(TaskWstring, tTextHost, kInputs, nullptr, id::kTaskDescription, id::kTaskStartDelay, "", " nightly run ",
           "nightly run")},
      {GSR(TaskWstringVtr, tStringArrayHost, kInputs, nullptr, id::kTaskTags, id::kTaskDescription, "", "a; b",
           "a; b")},
      // The capabilities of Dev1, in the default session.
      {GSR(CapabilitiesBoolAP, tBool, kSession, "Dev1", id::kCapIsSimulated, id::kCapProductType, "1", "0", "0")},
      {GSR(CapabilitiesBoolVtrAP, tArrayHost<uint8_t>, kSession, "Dev1", id::kCapPortsBuffered, id::kCapProductType,
           "1;1", "0;7", "0;1")},
      {GSR(CapabilitiesF64AP, tF64, kSession, "Dev1", id::kCapAIMaxRate, id::kCapProductType, "250000", "1000", "1000")},
      {GSR(CapabilitiesF64VtrAP, tArrayHost<double>, kSession, "Dev1", id::kCapAIVoltageRngs, id::kCapProductType,
           "-10;10;-1;1", "1;2", "1;2")},
      {GSR(CapabilitiesI32AP, tI32, kSession, "Dev1", id::kCapAIChanCount, id::kCapProductType, "4", "-3", "-3")},
      {GSR(CapabilitiesI32VtrAP, tArrayHost<int32_t>, kSession, "Dev1", id::kCapAITermCfgs, id::kCapProductType,
           "10301;10303", "10302", "10302")},
      {GSR(CapabilitiesI32EnumAP, tI32, kSession, "Dev1", id::kCapAIDefaultTermCfg, id::kCapProductType, "10301",
           "10303", "10303")},
      {GSR(CapabilitiesI32EnumVtrAP, tArrayHost<int32_t>, kSession, "Dev1", id::kCapAISampModes, id::kCapProductType,
           "10178;10123", "10123", "10123")},
      {GSR(CapabilitiesU32AP, tU32, kSession, "Dev1", id::kCapSerialNum, id::kCapProductType, "0", "4294967295",
           "4294967295")},
      {GSR(CapabilitiesU32VtrAP, tArrayHost<uint32_t>, kSession, "Dev1", id::kCapPortWidths, id::kCapProductType,
           "8;8", "4", "4")},
      {GSR(CapabilitiesWstringAP, tTextHost, kSession, "Dev1", id::kCapProductType, id::kCapAIMaxRate,
           "Simulated Multifunction Device", " Renamed ", "Renamed")},
      {GSR(CapabilitiesWstringVtrAP, tStringArrayHost, kSession, "Dev1", id::kCapTerminals, id::kCapAIMaxRate,
           kTerminals, "x; y", "x; y")},
  };
  return all;
}

#undef G
#undef GSR

class ObjectAccessorTable : public tracingTests::tTraced<ObjectAccessorTest>,
                            public ::testing::WithParamInterface<tFamily> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    inputs = create("inputs", "Dev1/ai0, Dev2/ai0");
    outputs = create("outputs", "Dev1/ao0");
    ASSERT_TRUE(inputs && outputs);
  }
  void TearDown() override {
    if (selector) oxkrtTest::dispose(selector);
    qzvyxTesting::resetCapabilities();
    tTraced::TearDown();
  }
  // Runs one export of the family and checks that it was traced under its
  // name, with the task and the selector where it takes them.
  int32_t run(int op, tAttributeID id, const std::string& in, std::string& out) {
    const tFamily& f = GetParam();
    void* target = f.target == kSession ? nullptr : f.target == kInputs ? static_cast<void*>(inputs) : outputs;
    if (selector) oxkrtTest::dispose(selector);
    selector = f.selector ? oxkrtTest::hostString(f.selector) : nullptr;
    tool->clear();
    const int32_t code = f.calls[op](target, f.selector ? &selector : nullptr, id, &errorText, in, out);
    const auto calls = tool->calls();
    EXPECT_EQ(calls.size(), 1u);
    if (!calls.empty()) {
      EXPECT_EQ(calls.back().function, f.names[op]);
      std::string params;
      for (size_t i = 0; i < calls.back().params.size() && i < 3; ++i)
        params += (i ? "," : "") + calls.back().params[i].name;
      std::string expected = f.target == kSession ? "activeProperty,attributeID"
                             : f.selector        ? "taskName,activeProperty,attributeID"
                                                 : "taskName,attributeID";
      EXPECT_EQ(params.substr(0, expected.size()), expected) << f.names[op];
    }
    return code;
  }
  std::string got(tAttributeID id) {
    std::string out;
    EXPECT_EQ(run(0, id, "", out), 0) << oxkrtTest::text(errorText);
    return out;
  }

  tTask* inputs = nullptr;
  tTask* outputs = nullptr;
  LStrHandle selector = nullptr;
};

class ObjectAccessorTable_Path : public tracingTests::tTraced<ObjectAccessorTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    inputs = create("inputs", "Dev1/ai0");
    tool->clear();
  }
  tTask* inputs = nullptr;
};

TEST_P(ObjectAccessorTable, GetsSetsAndResetsItsObjectsAttribute) {
  const tFamily& f = GetParam();
  std::string out;
  if (f.calls[0]) {
    EXPECT_EQ(got(f.id), f.initial);
    EXPECT_EQ(run(0, f.id, "<null>", out), kErrorNullOutput);
    EXPECT_EQ(run(0, f.wrongId, "", out), kErrorAttributeClassMismatch) << oxkrtTest::text(errorText);
    EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  }
  if (!f.calls[1]) return;
  ASSERT_EQ(run(1, f.id, f.given, out), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(got(f.id), f.after);
  EXPECT_EQ(run(1, f.wrongId, f.given, out), kErrorAttributeClassMismatch);
  ASSERT_EQ(run(2, f.id, "", out), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(got(f.id), f.initial);
}

// A path is traced as its text under "pathStrTemp", a missing one as an
// empty "paramValue".
TEST_F(ObjectAccessorTable_Path, IsTracedAsItsText) {
  Path path = tPathHost::make("C:\\logs\\a.log");
  ASSERT_EQ(setReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), 0);
  auto calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].params.size(), 4u);
  EXPECT_EQ(calls[0].params[3].name, "pathStrTemp");
  EXPECT_EQ(calls[0].params[3].bytes, "C:\\logs\\a.log");
  tool->clear();
  EXPECT_EQ(setReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, nullptr, &errorText), kErrorNullOutput);
  calls = tool->calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].params.size(), 4u);
  EXPECT_EQ(calls[0].params[3].name, "paramValue");
  EXPECT_EQ(calls[0].params[3].bytes, "");

  // A get's result is the path's text; without its text there is no entry.
  auto resultNames = [&] {
    std::string names;
    const auto traced = tool->calls();
    for (const auto& r : traced.at(0).results) names += (names.empty() ? "" : ",") + r.name;
    return names;
  };
  tool->clear();
  ASSERT_EQ(getReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), 0);
  EXPECT_EQ(tool->calls().at(0).results.at(0).bytes, "C:\\logs\\a.log");
  EXPECT_EQ(resultNames().substr(0, 11), "pathStrTemp");
  tool->clear();
  oxkrtTesting::failPathToText(1, kHostArgumentError);  // the trace's conversion
  ASSERT_EQ(getReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), 0);
  oxkrtTesting::failPathToText(0);
  EXPECT_EQ(resultNames().substr(0, 25), "extendedErrorInfoForPeekr");
  tPathHost::dispose(path);
}

INSTANTIATE_TEST_SUITE_P(All, ObjectAccessorTable, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<tFamily>& info) {
                           std::string name = info.param.names[0] ? info.param.names[0] : info.param.names[1];
                           return name.substr(3);
                         });

}  // namespace
