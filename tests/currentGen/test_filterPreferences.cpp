// The filter-preference exports as a host program calls them: preferences
// per kind that a later process sees, the old forms as kind 0, names kept
// as they are, null and failing host data, the configured devices, and the
// filtered identifiers in the host's order.
#include <cstdlib>
#include <string>
#include <vector>

#include "allocationSweep.h"
#include "storeTestSupport.h"
#include "tracingFixture.h"

namespace {

using storeTest::StoreTest;
using oxkrtTest::text;

constexpr const char* kChildVariable = "QZ_FILTER_PREFERENCES_CHILD";

class FilterPreferences : public tracingTests::tTraced<StoreTest> {
 protected:
  void TearDown() override {
    for (LStrArrayHandle& a : arrays_) dispose(a);
    tTraced::TearDown();
  }
  static void dispose(LStrArrayHandle& a) {
    if (!a) return;
    const int32_t count = *reinterpret_cast<int32_t*>(*a);
    for (int32_t i = 0; i < count; ++i) oxkrtTest::dispose(slots(a)[i]);
    DSDisposeHandle(reinterpret_cast<UHandle>(a));
    a = nullptr;
  }
  static LStrHandle* slots(LStrArrayHandle a) { return reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*a) + 8); }
  LStrArrayHandle names(const std::vector<std::string>& texts) {
    UHandle made = DSNewHandle(8 + 8 * texts.size());
    *reinterpret_cast<int32_t*>(*made) = int32_t(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) reinterpret_cast<LStrHandle*>(*made + 8)[i] = oxkrtTest::hostString(texts[i]);
    return arrays_.emplace_back(reinterpret_cast<LStrArrayHandle>(made));
  }
  LStrArrayHandle* out() { return &arrays_.emplace_back(nullptr); }
  // The texts of an array; "(null)" for a null array.
  static std::vector<std::string> texts(LStrArrayHandle a) {
    if (!a) return {"(null)"};
    std::vector<std::string> read;
    for (int32_t i = 0; i < *reinterpret_cast<int32_t*>(*a); ++i) read.push_back(text(slots(a)[i]));
    return read;
  }
  std::deque<LStrArrayHandle> arrays_;
};

using Names = std::vector<std::string>;

TEST_F(FilterPreferences, EachKindKeepsItsValueAndNamesAndTheOldFormsAreKindZero) {
  tool->clear();
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrexSetFilterPref120(1, 0x11, names({" spaced ", "Dev1"})), 0);
  EXPECT_EQ(VyrexSetFilterPref120(7, 3, nullptr), 0);  // a null handle: no names
  EXPECT_EQ(VyrexSetFilterPref(5, names({"zero"})), 0);
  const struct {
    uint32_t kind;
    uint32_t value;
    Names names;
  } expected[] = {{0, 5, {"zero"}}, {1, 0x11, {" spaced ", "Dev1"}}, {7, 3, {}}, {9, 0, {}}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.kind);
    uint32_t value = 99;
    LStrArrayHandle* got = out();
    ASSERT_EQ(VyrexGetFilterPref120(e.kind, &value, got), 0);
    EXPECT_EQ(value, e.value);
    ASSERT_NE(*got, nullptr);  // an empty list is an array of 0 elements
    EXPECT_EQ(texts(*got), e.names);
  }
  uint32_t value = 0;
  LStrArrayHandle* old = out();
  ASSERT_EQ(VyrexGetFilterPref(&value, old), 0);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(texts(*old), Names{"zero"});
  for (const char* entryPoint : {"setFilterPref", "getFilterPref"})
    for (const auto& call : qzvyxTesting::callsTo(entryPoint))
      EXPECT_TRUE(call.arguments[0].value == "0" || call.arguments[0].value == "1" ||
                  call.arguments[0].value == "7" || call.arguments[0].value == "9")
          << entryPoint;
  EXPECT_EQ(qzvyxTesting::callsTo("setFilterPref")[2].arguments[0].value, "0");
  EXPECT_EQ(qzvyxTesting::callsTo("getFilterPref").back().arguments[0].value, "0");
  EXPECT_TRUE(tool->calls().empty());
  EXPECT_EQ(testSupport::runThisProgram("FilterPreferences.ALaterProcessSeesThePreferences", kChildVariable,
                                        path_.string()),
            0);
}

// Run by the test above as a second process on the same default store.
class ALaterProcessSeesThePreferences final : public FilterPreferences {
 public:
  void TestBody() override {
    qzvyxTesting::setDefaultStore(std::filesystem::path(std::getenv(kChildVariable)).u16string());
    uint32_t value = 0;
    LStrArrayHandle* got = out();
    ASSERT_EQ(VyrexGetFilterPref120(1, &value, got), 0);
    EXPECT_EQ(value, 0x11u);
    EXPECT_EQ(texts(*got), (Names{" spaced ", "Dev1"}));
  }
};
[[maybe_unused]] const bool kChildRegistered =
    testSupport::registerChildTest<FilterPreferences, ALaterProcessSeesThePreferences>(
        kChildVariable, "FilterPreferences", "ALaterProcessSeesThePreferences");

TEST_F(FilterPreferences, NullPointersAndTheConfiguredDevices) {
  uint32_t value = 0;
  EXPECT_EQ(VyrexGetFilterPref120(0, &value, nullptr), kErrorOutOfMemory);
  EXPECT_EQ(VyrexGetConfDevices(nullptr), kErrorOutOfMemory);
  LStrArrayHandle* kept = out();
  *kept = names({"kept"});
  arrays_.pop_back();  // disposed of through `kept`
  EXPECT_EQ(VyrexGetFilterPref120(0, nullptr, kept), kErrorNullOutput);
  EXPECT_EQ(texts(*kept), Names{"kept"});
  LStrArrayHandle* devices = out();
  ASSERT_EQ(VyrexGetConfDevices120(4, devices), 0);
  const Names listed = texts(*devices);
  ASSERT_GE(listed.size(), 3u);
  EXPECT_EQ(Names(listed.begin(), listed.begin() + 3), (Names{"Dev1", "Dev2", "Dev3"}));
}

// A host allocation that fails while the names are written: the array keeps
// its full count, the names before the failure and empty strings after it.
TEST_F(FilterPreferences, AFailedNameLeavesAFullArrayOfValidStrings) {
  ASSERT_EQ(VyrexSetFilterPref120(2, 1, names({"first", "second", "third"})), 0);
  LStrArrayHandle* got = out();
  int failures = 0;
  const int32_t last = allocationSweep::eachFailedAllocation(
      oxkrtTesting::failAllocation, oxkrtTesting::allocationCount, [&] { dispose(*got); },
      [&] {
        uint32_t value = 0;
        return VyrexGetFilterPref120(2, &value, got);
      },
      [&](long, int32_t code) {
        ++failures;
        EXPECT_EQ(code, kErrorOutOfMemory);
        if (!*got) return;
        const Names read = texts(*got);
        ASSERT_EQ(read.size(), 3u);
        const Names full{"first", "second", "third"};
        size_t written = 0;
        while (written < 3 && read[written] == full[written]) ++written;
        // A null handle is the host's empty string too.
        for (size_t i = written; i < 3; ++i) EXPECT_TRUE(read[i].empty() || read[i] == "<null>") << read[i];
      },
      40);
  EXPECT_EQ(last, 0);
  EXPECT_GE(failures, 3);
  EXPECT_EQ(texts(*got), (Names{"first", "second", "third"}));
}

// The host lists three channel attributes in an order of its own; the value
// allows two of them and one the host lacks.
TEST_F(FilterPreferences, FilteredIdentifiersComeInTheHostsOrder) {
  constexpr uint32_t kMax = 0x17DD, kMin = 0x17DE, kUnits = 0x1094;  // kMax, kMin and 0x1097 have level 2
  oxkrtTesting::setClassPropertyIds("QZVYR", "Channel", {kMax, kUnits, kMin});
  ASSERT_EQ(VyrexSetFilterPref120(3, 2, nullptr), 0);
  tool->clear();
  auto propertyListCalls = [] {
    size_t n = 0;
    for (const auto& call : oxkrtTesting::objectManagerCalls()) n += call.function == "OMGetClassPropListIds";
    return n;
  };
  // A value of 0 that stays 0: the array untouched, the host not asked.
  UHandle ids = nullptr;
  uint32_t value = 0;
  LStrHandle channel = str("Channel");
  EXPECT_EQ(VyrexGetFilteredIDs(&channel, &value, &ids), 0);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(propertyListCalls(), 0u);
  // Kind 3's stored value, and the identifiers in the host's order.
  EXPECT_EQ(VyrexGetFilteredIDs120(&channel, &value, &ids, 3), 0);
  EXPECT_EQ(value, 2u);
  ASSERT_NE(ids, nullptr);
  auto read = [&] {
    std::vector<uint32_t> listed(size_t(*reinterpret_cast<int32_t*>(*ids)));
    std::memcpy(listed.data(), *ids + 4, listed.size() * 4);
    return listed;
  };
  EXPECT_EQ(read(), (std::vector<uint32_t>{kMax, kMin}));
  value = 1;  // the common level: the units, not the others
  LStrHandle capitalised = str("CHANNEL");
  EXPECT_EQ(VyrexGetFilteredIDs120(&capitalised, &value, &ids, 3), 0);
  EXPECT_EQ(read(), std::vector<uint32_t>{kUnits});
  EXPECT_EQ(propertyListCalls(), 1u) << "one fetch per class and process";
  // An unknown class fails and still gives the value back.
  value = 0;
  LStrHandle unknown = str("nothing");
  EXPECT_EQ(VyrexGetFilteredIDs120(&unknown, &value, &ids, 3), kErrorFilterClassUnknown);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(VyrexGetFilteredIDs120(&channel, nullptr, &ids, 3), kErrorNullOutput);
  EXPECT_EQ(VyrexGetFilteredIDs120(nullptr, &value, &ids, 3), kErrorFilterClassUnknown);
  EXPECT_TRUE(tool->calls().empty());
  DSDisposeHandle(ids);
}

}  // namespace
