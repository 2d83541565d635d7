// The traces of the typed accessors: every export under its own name with
// the parameters taskName, activeProperty, attributeID (and on set the
// value), and on get the value before the error text; lists traced by count
// and at most 8 elements, string arrays by count and at most 5 strings.
#include <map>

#include "accessorRows.h"
#include "tracingFixture.h"

namespace accessorTest {
namespace {

// What the value of a word is traced as, "name:type" joined by commas.
std::string tracedValue(const std::string& word) {
  // The order of the entries counts, because signatures are compared as whole strings: F64Vtr is
  // traced with its count first, I32EnumVtr with its elements first. WstringVtr lists two names,
  // so it fits rows whose value has two strings. A word that is not in the map is expected as one
  // text entry.
  static const std::map<std::string, std::string> values = {
      {"Bool", "*paramValue:21"}, {"F64", "*paramValue:19"}, {"F64Observable", "*paramValue:19"},
      {"F64U64", "*paramValue:19"}, {"I32", "*paramValue:3"}, {"I32Enum", "*paramValue:101"},
      {"I32EnumObservable", "*paramValue:101"}, {"Units", "*paramValue:3"}, {"U32", "*paramValue:1"},
      {"U32U64", "*paramValue:1"}, {"F64Vtr", "paramValue.size:3,paramValue:20"},
      {"I32EnumVtr", "paramValue:102,paramValue.size:3"},
      {"WstringVtr", "paramValue.size:3,paramValue[0]:79,paramValue[1]:79"}};
  auto found = values.find(word);
  return found != values.end() ? found->second : "paramValue:79";
}

// Joins the entries in traced order, "name:type" each. The function's return value is left out, so
// a caller that cares about it checks it separately.
std::string signature(const std::vector<qzpeekrTesting::tDescriptor>& descriptors) {
  std::string joined;
  for (const auto& d : descriptors)
    if (!d.functionReturn) joined += (joined.empty() ? "" : ",") + d.name + ":" + std::to_string(d.typeCode);
  return joined;
}

using TracedAccessors = tracingTests::tTraced<AccessorTest>;

TEST_F(TracedAccessors, EveryExportTracesItsParametersAndResults) {
  for (const tRow& row : accessorRows()) {
    const std::string op = std::string(row.name).substr(0, 3);
    std::vector<tAttributeOwner*> addressed = owners(row.channel);
    for (tAttributeOwner* owner : addressed) seed(*owner, row.id, row.cls, op == "set" ? "" : row.value);
    // Emptied after the seeding and before the call, so that what single looks up belongs to this
    // row.
    tool->clear();
    std::string out;
    // Timing rows get the channel selector too, which lets the activeProperty check below be the
    // same for every row.
    ASSERT_EQ(row.call(task, selector("Dev1/ai0:1"), row.id, &errorText, row.value, out), 0) << row.name;
    const qzpeekrTesting::tCall call = single(row.name);
    // The identifier is traced with type 100 on a get and 99 on a set or reset. A get of word F64
    // thus expects three parameters, then the results
    // "*paramValue:19,extendedErrorInfoForPeekr:79".
    std::string params = "taskName:79,activeProperty:79,attributeID:" + std::string(op == "get" ? "100" : "99");
    if (op == "set") params += "," + tracedValue(row.word);
    EXPECT_EQ(signature(call.params), params) << row.name;
    EXPECT_EQ(call.params[1].bytes, "Dev1/ai0:1") << row.name;
    std::string results = op == "get" ? tracedValue(row.word) + "," : "";
    EXPECT_EQ(signature(call.results), results + "extendedErrorInfoForPeekr:79") << row.name;
    ASSERT_FALSE(call.results.empty());
    EXPECT_TRUE(call.results.back().functionReturn);
  }
}

TEST_F(TracedAccessors, ListsAreTracedByCountAndTheirFirstElements) {
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F05, tClass::F64Vec, "");
  // Three doubles take 24 bytes and are traced whole; of twenty only the first eight are, 64
  // bytes.
  for (auto [count, bytes] : {std::pair{3, 24}, std::pair{20, 64}}) {
    tool->clear();
    UHandle values = keep(hostArray(std::vector<double>(size_t(count), 1.5)));
    ASSERT_EQ(setTimingF64VtrAP(task, nullptr, 0x3F05, &values, &errorText), 0);
    const qzpeekrTesting::tCall call = single("setTimingF64VtrAP");
    // Three common parameters come first, so index 3 is the count and index 4 the elements.
    ASSERT_EQ(call.params.size(), 5u);
    // The traced count is the real one, 20 in the second pass, even though only eight elements
    // follow it.
    EXPECT_EQ(call.params[3].bytes, std::string(reinterpret_cast<const char*>(&count), 4));
    EXPECT_EQ(call.params[4].size, bytes) << count;
    EXPECT_EQ(call.params[4].elementSize, 8);
  }
}

TEST_F(TracedAccessors, AStringArrayIsTracedByCountAndItsFirstFiveNames) {
  for (tAttributeOwner* owner : channels()) seed(*owner, 0x3D08, tClass::StrVec, "a;b;c;d;e;f;g");
  LStrArrayHandle names = nullptr;
  ASSERT_EQ(getChannelWstringVtrAP(task, nullptr, 0x3D08, &names, &errorText), 0);
  // The caller gets all seven names; only the trace stops after five.
  EXPECT_EQ(stringArrayText(names), "a;b;c;d;e;f;g");
  disposeStringArray(names);
  const qzpeekrTesting::tCall call = single("getChannelWstringVtrAP");
  EXPECT_EQ(signature(call.results), "paramValue.size:3,paramValue[0]:79,paramValue[1]:79,paramValue[2]:79,"
                                     "paramValue[3]:79,paramValue[4]:79,extendedErrorInfoForPeekr:79");
  // Guards the index below. Entry 0 is the count, so entry 5 is the fifth and last traced name,
  // "e".
  ASSERT_GE(call.results.size(), 6u);
  EXPECT_EQ(call.results[5].bytes, "e");
}

TEST_F(TracedAccessors, AFailedGetTracesItsPresetAndTheErrorText) {
  // Two timing objects that disagree: the preset is what the trace shows.
  seed(master(false), 0x3F06, tClass::I32, "1");
  seed(master(true), 0x3F06, tClass::I32, "1");
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  seed(*follower, 0x3F06, tClass::I32, "2");
  int32_t value = 5;
  ASSERT_EQ(getTimingI32EnumAP(task, nullptr, 0x3F06, &value, &errorText), kErrorTimingAttributesDisagree);
  EXPECT_EQ(value, -1);
  const qzpeekrTesting::tCall call = single("getTimingI32EnumAP");
  // The value, the error text and the function's return value, in that order; the checks below
  // rely on these positions.
  ASSERT_EQ(call.results.size(), 3u);
  int32_t traced = 0;
  // Copied out of the byte string, since its data need not be aligned for an int32_t.
  std::memcpy(&traced, call.results[0].bytes.data(), 4);
  EXPECT_EQ(traced, -1);
  EXPECT_NE(call.results[1].bytes.find("different"), std::string::npos) << call.results[1].bytes;
  EXPECT_EQ(call.results[2].success, 0);
}

}  // namespace
}  // namespace accessorTest
