// The host editor's I/O controls as the host calls them: name lists by the
// control's filters and their change tracking, the right-click menus, the
// menu handler running the assistant's fake template VIs with user edits
// blocked, the per-thread VI call managers, and the attribute filter map.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <fstream>
#include <thread>

#include <oxkrt/hostDataTypes.h>
#include <oxkrt_testing.h>
#include <qzvyxfu_testing.h>

#include "source/qzoxkai/currentGen/oxkcinterface.h"
#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"
#include "eventually.h"
#include "storeTestSupport.h"

namespace {

using storeTest::StoreTest;
using oxkrtTest::text;
using namespace nQZOXKAI100;
using nQZMDBG100::tStatus2;

constexpr const char* kFolder = "C:\\Program Files\\Vyrex\\Assistants\\Vyr Assistant\\common\\supportFiles\\";

// A length-prefixed host string.
std::vector<uint8_t> lengthPrefixed(const std::string& text) {
  std::vector<uint8_t> p(text.size() + 1, uint8_t(text.size()));
  for (size_t i = 0; i < text.size(); ++i) p[1 + i] = uint8_t(text[i]);
  return p;
}

// One array element read back into plain values. An attribute the variant lacks has no entry in
// numbers, so at() throws for it, and hasName tells a missing "n" from an empty one.
struct tItem {
  std::map<std::string, uint32_t> numbers;
  std::string name;
  bool hasName = false;
};

class IOControls : public StoreTest {
 protected:
  // The version text decides which library the menu handler looks in: with 21.0.1 it is
  // briskVIs210.llb, where MenuHandler registers its fakes.
  void SetUp() override {
    StoreTest::SetUp();
    oxkrtTesting::setVersionText("21.0.1");
  }
  // The array's own variants and those made by variant() are separate sets, so each is disposed
  // once, before the base fixture tears down.
  void TearDown() override {
    disposeItems(items_);
    for (OxkVariant& v : variants_) oxkrtTesting::disposeVariant(v);
    StoreTest::TearDown();
  }
  // The array starts with an int32 count and has its variants from offset 8. They are disposed
  // first, since the slots go with the handle. Clearing the reference makes a second call return
  // at once.
  static void disposeItems(UHandle& items) {
    if (!items) return;
    OxkVariant* slots = reinterpret_cast<OxkVariant*>(*items + 8);
    for (int32_t i = 0; i < count(items); ++i) oxkrtTesting::disposeVariant(slots[i]);
    DSDisposeHandle(items);
    items = nullptr;
  }
  static int32_t count(UHandle items) { return *reinterpret_cast<int32_t*>(*items); }
  // Copies each element's attributes out, so the result stays usable after the next call replaces
  // or disposes the array. Needs a non-null handle.
  static std::vector<tItem> read(UHandle items) {
    std::vector<tItem> out;
    OxkVariant* slots = reinterpret_cast<OxkVariant*>(*items + 8);
    for (int32_t i = 0; i < count(items); ++i) {
      tItem item;
      for (const char* key : {"id", "g", "f", "l", "u"}) {
        uint32_t v = 0;
        std::vector<uint8_t> name = lengthPrefixed(key);
        // A non-zero result means the attribute could not be read as a number; its key is then
        // left out instead of being stored as 0.
        if (OxkVariantPStrGetUI32Attr(&slots[i], name.data(), &v) == 0) item.numbers[key] = v;
      }
      LStrHandle n = nullptr;
      std::vector<uint8_t> nName = lengthPrefixed("n");
      item.hasName = OxkVariantPStrGetStringAttr(&slots[i], nName.data(), &n) == 0;
      // The comma keeps both steps under the if: the text is copied first, then the string that
      // the getter handed over is disposed.
      if (n) item.name = text(n), oxkrtTest::dispose(n);
      out.push_back(item);
    }
    return out;
  }
  // A deque keeps references to its elements valid when more are added at the end, so a test can
  // hold one variant while it makes the next.
  OxkVariant& variant() { return variants_.emplace_back(nullptr); }
  // A failed ASSERT leaves this helper only; the test that called it runs on with the attribute
  // unset.
  void setU32(OxkVariant& v, const std::string& key, uint32_t value) {
    std::vector<uint8_t> name = lengthPrefixed(key);
    ASSERT_EQ(OxkVariantPStrSetUI32Attr(&v, name.data(), value), 0);
  }
  void setText(OxkVariant& v, const std::string& key, const std::string& value) {
    std::vector<uint8_t> name = lengthPrefixed(key);
    LStrHandle h = str(value);
    ASSERT_EQ(OxkVariantPStrSetStringAttr(&v, name.data(), h), 0);
  }
  // Adds a task to the default store, as another program's save would.
  void storeTask(const std::string& name) {
    std::ofstream out(path_, std::ios::app);
    out << "[Task " << name << "]\nKind = AI\n";
  }
  // Passes the same items_ handle on each call, so a later call works on the earlier call's array.
  // A force of 0 lets an unchanged list answer 1 instead of being produced again.
  int32_t names(const std::string& type, OxkVariant* control, int32_t force) {
    std::vector<uint8_t> t = lengthPrefixed(type);
    return GetIOControlNames(0, t.data(), nullptr, &items_, control, force);
  }
  std::vector<std::string> listedNames() {
    std::vector<std::string> out;
    for (const tItem& item : read(items_)) out.push_back(item.name);
    return out;
  }
  UHandle items_ = nullptr;
  std::deque<OxkVariant> variants_;
};

TEST_F(IOControls, NamesByTheControlsFilters) {
  // Without "displayFilter" and "projectFilter": every class, invalid items
  // too, no device, both projects: the devices and a stored task are listed.
  storeTask("Stored1");
  EXPECT_EQ(names("VyrexTask", nullptr, 1), 0);
  EXPECT_EQ(listedNames(), std::vector<std::string>{"Stored1"});
  qzvyxTesting::tIOControlFiltersSeen seen = qzvyxTesting::lastIOControlFilters();
  EXPECT_TRUE(seen.hasBitfield && seen.hasShowInvalid && seen.hasDevice && seen.hasProject);
  EXPECT_EQ(seen.bitfield, 0x7FFFu);
  EXPECT_EQ(seen.showInvalid, 1u);
  EXPECT_EQ(seen.device, u"");
  EXPECT_EQ(seen.project, 3u);
  const std::vector<tItem> first = read(items_);
  EXPECT_EQ(first[0].numbers.at("id"), 1u);
  EXPECT_EQ(first[0].numbers.at("f"), 0x30000u) << "f carries 0x30000 beside the framework's flags";

  // Bit 2 without "device": no narrowing, success.
  OxkVariant& narrowing = variant();
  // The low part sets bit 2 (value 4), the rest is the filter: 0xFFFFF004 shifted right by twelve
  // gives 0xFFFFF, the bitfield expected below.
  setU32(narrowing, "displayFilter", 0xFFFFF000u | 4);
  EXPECT_EQ(names("VyrexPhysChan", &narrowing, 1), 0);
  const std::vector<std::string> all = listedNames();
  seen = qzvyxTesting::lastIOControlFilters();
  EXPECT_EQ(seen.bitfield, 0xFFFFFu);
  EXPECT_EQ(seen.showInvalid, 0u);
  EXPECT_EQ(seen.device, u"");
  ASSERT_FALSE(all.empty());
  // Narrowed to Dev1: its physical channels only.
  setText(narrowing, "device", "  Dev1 ");
  EXPECT_EQ(names("VyrexPhysChan", &narrowing, 1), 0);
  const std::vector<std::string> dev1 = listedNames();
  ASSERT_FALSE(dev1.empty());
  // Fewer names than before shows that the device really narrowed the list; the prefix check alone
  // would also pass if nothing had been removed.
  EXPECT_LT(dev1.size(), all.size());
  for (const std::string& n : dev1) EXPECT_EQ(n.rfind("Dev1/", 0), 0u) << n;

  // A project filter without the store's bit lists no tasks: zero names.
  OxkVariant& hardwareOnly = variant();
  // The unfiltered call sent 3, which is bits 1 and 2 together. A value of 2 lacks bit 1, so the
  // task stored above must not appear.
  setU32(hardwareOnly, "projectFilter", 2);
  EXPECT_EQ(names("VyrexTask", &hardwareOnly, 1), 0);
  ASSERT_NE(items_, nullptr);
  EXPECT_EQ(count(items_), 0);
  // An empty list is still a real array: eight bytes for the count and its padding, with no slots
  // after them.
  EXPECT_EQ(oxkrtTesting::handleSize(items_), 8);

  // A displayFilter the host cannot read: 7.
  OxkVariant& wrongType = variant();
  setText(wrongType, "displayFilter", "text");
  EXPECT_EQ(names("VyrexTask", &wrongType, 1), 7);
}

TEST_F(IOControls, AnUnforcedRepeatAnswersOneUntilTheStoreChanges) {
  storeTask("First");
  // With no earlier list to compare with, even an unforced first call produces one and answers 0.
  // That is the state the repeat below is measured against.
  ASSERT_EQ(names("VyrexTask", nullptr, 0), 0);
  UHandle before = items_;
  // Taken while one list is alive. The forced call makes an equally long list, so the same number
  // afterwards proves that the old variants were released and not just overwritten.
  const long liveVariants = oxkrtTesting::liveVariantCount();
  EXPECT_EQ(names("VyrexTask", nullptr, 0), 1);
  EXPECT_EQ(items_, before) << "an unchanged list leaves the handle";
  EXPECT_EQ(names("VyrexTask", nullptr, 1), 0) << "a forced one produces it again";
  EXPECT_EQ(oxkrtTesting::liveVariantCount(), liveVariants) << "the old items' variants went";
  storeTask("Second");
  EXPECT_EQ(names("VyrexTask", nullptr, 0), 0);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(IOControls, AFailurePartWayCountsTheItemsWritten) {
  storeTask("A");
  storeTask("B");
  // The array, the first name's text, then the second's: that one fails.
  oxkrtTesting::failAllocation(3);
  EXPECT_EQ(names("VyrexTask", nullptr, 1), 7);
  // Switched off before the array is read back, because reading the names makes host strings too.
  oxkrtTesting::failAllocation(0);
  ASSERT_NE(items_, nullptr);
  // The count has to cover finished items only: disposeItems and read go by it and would otherwise
  // visit a slot that was not completely written.
  EXPECT_EQ(count(items_), 1);
  EXPECT_EQ(listedNames(), std::vector<std::string>{"A"});
}

TEST_F(IOControls, ControlGUIDs) {
  // The name is passed by address and rewritten in place, so " dev1 " comes back trimmed and in
  // the configured spelling.
  LStrHandle name = str(" dev1 "), type = str("VyrexDevice"), url = str("");
  LStrHandle* guid = slot();
  EXPECT_EQ(GetVyrexIOControlGUID(&name, &type, &url, guid, slot()), 0);
  // Thirty-two hex digits and four hyphens, 8-4-4-4-12, without braces.
  EXPECT_EQ(text(*guid).size(), 36u);
  EXPECT_EQ(text(name), "Dev1") << "the name as the configuration spells it";
  LStrHandle unknown = str("Nothing");
  LStrHandle* error = slot();
  EXPECT_EQ(GetVyrexIOControlGUID(&name, &unknown, &url, guid, error), kErrorItemNotSupported);
  EXPECT_FALSE(text(*error).empty());
}

TEST_F(IOControls, VyrexNamesGiveTheFieldsRawInTheirArrays) {
  LStrHandle type = str("VyrexDevice"), url = str(""), device = str("");
  LStrArrayHandle listed = nullptr;
  UHandle ids = nullptr, flags = nullptr, groups = nullptr;
  LStrHandle* error = slot();
  ASSERT_EQ(GetVyrexIOControlNames(&type, &url, 3, 0x7FFF, &device, &listed, &ids, &flags, &groups, error), 0);
  EXPECT_FALSE(qzvyxTesting::lastIOControlFilters().hasShowInvalid) << "no show-invalid entry";
  ASSERT_NE(listed, nullptr);
  const int32_t n = *reinterpret_cast<int32_t*>(*listed);
  ASSERT_GT(n, 0);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(*ids), n);
  // Number arrays have their elements right after the count, at offset 4. The string array's
  // handles start at 8 because pointers are aligned to eight bytes.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(*ids + 4)[0], 1u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(*flags + 4)[0] & 0x30000u, 0u) << "no 0x30000 here";
  LStrHandle* slots = reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*listed) + 8);
  // The caller owns what came back: the strings go first, as their handles are stored inside the
  // array, then the four arrays themselves.
  for (int32_t i = 0; i < n; ++i) oxkrtTest::dispose(slots[i]);
  for (UHandle h : {reinterpret_cast<UHandle>(listed), ids, flags, groups}) DSDisposeHandle(h);
}

// One menu request and its outcome. The ids are compared in order and in full, while f lists just
// the items whose flags matter to the case.
struct tMenuCase {
  const char* type;
  int32_t flags;
  const char* text;
  bool withStore;
  std::vector<uint32_t> ids;
  std::map<uint32_t, uint32_t> f;  // expected "f" of some items
};

// The cases run one after another on the same items_, so the array also grows, shrinks and becomes
// empty between them. Item 1001 has f 0 in the row with a store and 1 in the row without. Item 17
// has f 4 for "T" with flags 8 and 5, which is 4 plus bit 0, for "a,b" with flags 0.
TEST_F(IOControls, MenusByTypeFlagsSelectionAndStore) {
  const std::vector<tMenuCase> cases = {
      {"VyrexTask", 1, "T", true, {}, {}},
      {"VyrexTask", 8, "T", true, {17, 19, 18, 20, 21}, {{17, 4}}},
      {"VyrexTask", 0, "a,b", true, {4, 1000, 1001, 1002, 1009, 17, 19, 18, 20, 21}, {{1009, 1}, {17, 5}, {1001, 0}}},
      {"VyrexTask", 4, "T", false, {4, 1000, 1001, 1002, 1009}, {{1001, 1}}},
      {"VyrexChannel", 4, "T", false, {4, 1003, 1004, 1005, 1010}, {{1004, 1}}},
      {"VyrexScale", 0, "T", false, {4, 1006, 1007, 1008, 1011}, {{1007, 1}}},
      {"VyrexDevice", 0, "", true, {4}, {}},
      {"VyrexDevice", 8, "", true, {}, {}},
      {"Other", 0, "", true, {}, {}},
  };
  for (const tMenuCase& c : cases) {
    if (c.withStore)
      oxkrtTesting::setConfigSetting(0, "QZ-Vyrex.OfflineStorage", "C:\\stores\\a.ini");
    else
      oxkrtTesting::removeConfigSetting(0, "QZ-Vyrex.OfflineStorage");
    std::vector<uint8_t> type = lengthPrefixed(c.type);
    LStrHandle current = str(c.text);
    EXPECT_EQ(GetIOControlRtClickMenuItems(0, 0, type.data(), nullptr, &current, c.flags, &items_), 0) << c.type;
    std::vector<uint32_t> ids;
    std::map<uint32_t, tItem> byId;
    // The vector keeps order and duplicates for the comparison with the expected ids; the map
    // serves the lookups by id that follow.
    for (const tItem& item : read(items_)) ids.push_back(item.numbers.at("id")), byId[item.numbers.at("id")] = item;
    EXPECT_EQ(ids, c.ids) << c.type << " flags " << c.flags;
    // Indexing creates an empty entry when the item or its "f" is absent, so a missing flag reads
    // as 0 here. The id comparison above is what proves the item present.
    for (const auto& [id, f] : c.f) EXPECT_EQ(byId[id].numbers["f"], f) << c.type << " item " << id;
    if (byId.count(17)) {
      EXPECT_FALSE(byId[17].hasName) << "group B is unlabelled";
    }
    if (byId.count(1000)) {
      EXPECT_EQ(byId[1000].name, "New Task");
    }
    if (byId.count(4)) {
      EXPECT_FALSE(byId[4].hasName);
    }
  }
  // The labels are the host's language.
  oxkrtTesting::setLanguage("German");
  std::vector<uint8_t> task = lengthPrefixed("VyrexTask");
  LStrHandle current = str("T");
  // Flags 4 give the items 4, 1000, 1001 and so on, so index 1 in the reads below is item 1000,
  // whose English label is "New Task".
  ASSERT_EQ(GetIOControlRtClickMenuItems(0, 0, task.data(), nullptr, &current, 4, &items_), 0);
  EXPECT_NE(read(items_)[1].name, "New Task");
  EXPECT_FALSE(read(items_)[1].name.empty());
}

TEST_F(IOControls, FailedLabelsLeaveTheItemsUnlabelled) {
  // The lookup of the label texts fails, not the building of the menu: the call reports the error,
  // yet the five items 4, 1000, 1001, 1002 and 1009 must still be there, each without an "n".
  qzvyxTesting::failStringPackLookups(kErrorResourceNotAvailable);
  std::vector<uint8_t> task = lengthPrefixed("VyrexTask");
  LStrHandle current = str("T");
  EXPECT_EQ(GetIOControlRtClickMenuItems(0, 0, task.data(), nullptr, &current, 4, &items_),
            kErrorResourceNotAvailable);
  qzvyxTesting::failStringPackLookups(0);
  ASSERT_EQ(count(items_), 5);
  for (const tItem& item : read(items_)) EXPECT_FALSE(item.hasName) << item.numbers.at("id");
}

TEST_F(IOControls, AMenuArrayThatCannotGrowIsLeftAlone) {
  std::vector<uint8_t> task = lengthPrefixed("VyrexTask");
  LStrHandle current = str("T");
  // Flags 8 give the five items 17, 19, 18, 20 and 21, a known size for the shrink that follows.
  ASSERT_EQ(GetIOControlRtClickMenuItems(0, 0, task.data(), nullptr, &current, 8, &items_), 0);
  ASSERT_EQ(count(items_), 5);
  // Shrinking to one item disposes the variants beyond it.
  const long variants = oxkrtTesting::liveVariantCount();
  std::vector<uint8_t> device = lengthPrefixed("VyrexDevice");
  ASSERT_EQ(GetIOControlRtClickMenuItems(0, 0, device.data(), nullptr, &current, 0, &items_), 0);
  EXPECT_EQ(count(items_), 1);
  // Five items became one, so exactly four variants must have gone.
  EXPECT_EQ(oxkrtTesting::liveVariantCount(), variants - 4);
  // A refused growth: -50352, the array as it was.
  oxkrtTesting::failAllocation(1);
  EXPECT_EQ(GetIOControlRtClickMenuItems(0, 0, task.data(), nullptr, &current, 0, &items_), kErrorOutOfMemory);
  oxkrtTesting::failAllocation(0);
  EXPECT_EQ(count(items_), 1);
  EXPECT_EQ(read(items_)[0].numbers.at("id"), 4u);
}

// Adds the fake VIs that the handler opens by path: the one that blocks user edits and the two
// templates. Tests that need another library or another effect register their own on top.
class MenuHandler : public IOControls {
 protected:
  void SetUp() override {
    IOControls::SetUp();
    oxkrtTesting::registerFakeVI(std::string(kFolder) + "briskVIs210.llb\\BlockAllowUserEdits.vit", true);
    for (const char* vi : {"vyrexNewItem.vit", "vyrexEditItem.vit"})
      oxkrtTesting::registerFakeVI(std::string(kFolder) + "briskVIs210.llb\\" + vi, false,
                                   [](const oxkrtTesting::tFakeVIRun& run) { blockedDuringRun = run.editsBlocked; });
  }
  // The default caller 77 is the number that the tests look for in the template's integer control
  // and in userEditsBlocked.
  uint32_t handle(int32_t id, uint32_t caller = 77) {
    std::vector<uint8_t> type = lengthPrefixed("VyrexTask");
    LStrHandle current = str("T");
    return HandleIOControlMenuItem(0, caller, type.data(), nullptr, &current, id, 0);
  }
  static inline bool blockedDuringRun = false;
};

TEST_F(MenuHandler, NewItemRunsTheTemplateWithEditsBlocked) {
  oxkrtTesting::setConfigSetting(0, "QZ-Vyrex.OfflineStorage", "C:\\stores\\a.ini");
  // Item 1001 leads to three runs: the blocker with true, the template, then the blocker with
  // false. The template receives the store's path in control 10 and the caller in control 11.
  EXPECT_EQ(handle(1001), 1u);
  const std::vector<oxkrtTesting::tFakeVIRun> runs = oxkrtTesting::fakeVIRuns();
  ASSERT_EQ(runs.size(), 3u) << "blocker, template, blocker";
  EXPECT_TRUE(runs[0].boolean10);
  EXPECT_EQ(runs[1].path, std::string(kFolder) + "briskVIs210.llb\\vyrexNewItem.vit");
  EXPECT_EQ(runs[1].text10, "C:\\stores\\a.ini");
  EXPECT_EQ(runs[1].integer11, 77);
  EXPECT_EQ(runs[1].option, 64u);
  EXPECT_TRUE(blockedDuringRun);
  EXPECT_FALSE(runs[2].boolean10);
  EXPECT_FALSE(oxkrtTesting::userEditsBlocked(77));
  // After the call no VI may stay open and no call context alive; either would add up with each
  // menu click.
  EXPECT_EQ(oxkrtTesting::openFakeVICount(), 0);
  EXPECT_EQ(oxkrtTesting::liveCallContexts(), 0);

  // 1002: the assistant's target host.
  EXPECT_EQ(handle(1002), 1u);
  // The second call appends its three runs at indexes 3 to 5, so its template is at 4.
  EXPECT_EQ(oxkrtTesting::fakeVIRuns()[4].text10, "localhost");
  // 1003 runs nothing; 2 and 4 are the host's.
  const size_t ran = oxkrtTesting::fakeVIRuns().size();
  // A result of 1 says that the item was taken even though nothing ran; 0 leaves it to the host.
  // The unchanged run count covers all three calls.
  EXPECT_EQ(handle(1003), 1u);
  EXPECT_EQ(handle(2), 0u);
  EXPECT_EQ(handle(4), 0u);
  EXPECT_EQ(oxkrtTesting::fakeVIRuns().size(), ran);
}

TEST_F(MenuHandler, ANewItemAddedByTheTemplateShowsInTheNextList) {
  ASSERT_EQ(names("VyrexTask", nullptr, 0), 0);
  // Shows that the list counts as current, so the 0 after the template has run can only come from
  // the task it stored.
  EXPECT_EQ(names("VyrexTask", nullptr, 0), 1);
  // Registered again under the path used in SetUp, this time with a callback that writes to the
  // store while handle() is still running.
  oxkrtTesting::registerFakeVI(std::string(kFolder) + "briskVIs210.llb\\vyrexNewItem.vit", false,
                               [this](const oxkrtTesting::tFakeVIRun&) { storeTask("MadeByTheAssistant"); });
  EXPECT_EQ(handle(1001), 1u);
  EXPECT_EQ(names("VyrexTask", nullptr, 0), 0);
  EXPECT_EQ(listedNames(), std::vector<std::string>{"MadeByTheAssistant"});
}

TEST_F(MenuHandler, TheFolderFollowsTheHostVersion) {
  // Version 21.0.1 leads to briskVIs210.llb and 20.0 to briskVIs200.llb, but 22.0.0 to
  // briskVIs.llb without a number. The fakes from SetUp are not under that path, so both needed
  // here are registered again.
  oxkrtTesting::setVersionText("22.0.0");
  oxkrtTesting::registerFakeVI(std::string(kFolder) + "briskVIs.llb\\BlockAllowUserEdits.vit", true);
  oxkrtTesting::registerFakeVI(std::string(kFolder) + "briskVIs.llb\\vyrexEditItem.vit", false);
  EXPECT_EQ(handle(1009), 1u);
  ASSERT_EQ(oxkrtTesting::fakeVIRuns().size(), 3u);
  EXPECT_EQ(oxkrtTesting::fakeVIRuns()[1].path, std::string(kFolder) + "briskVIs.llb\\vyrexEditItem.vit");
}

TEST_F(MenuHandler, ARefusedBlockerOrNoTableRunsNothing) {
  // A host without the blocker: the template that is there does not run.
  oxkrtTesting::setVersionText("20.0");
  oxkrtTesting::registerFakeVI(std::string(kFolder) + "briskVIs200.llb\\vyrexNewItem.vit", false);
  // The menu item still counts as handled: the failure shows in the empty run list, not in the
  // result.
  EXPECT_EQ(handle(1001), 1u);
  EXPECT_TRUE(oxkrtTesting::fakeVIRuns().empty());
  EXPECT_EQ(oxkrtTesting::openFakeVICount(), 0);
  oxkrtTesting::setVersionText("21.0");
  // Back on version 21 both VIs from SetUp are found, so the failing table entry is the only
  // obstacle left. Passing 0 afterwards lifts it.
  oxkrtTesting::failCInterfaceEntry(5, 7);
  EXPECT_EQ(handle(1001), 1u);
  EXPECT_TRUE(oxkrtTesting::fakeVIRuns().empty());
  oxkrtTesting::failCInterfaceEntry(5, 0);
  // A thread of its own, as the table is bound per thread.
  std::thread([&] {
    oxkrtTesting::setCInterfaceOffered(false);
    // Other threads, such as the one running the test, may have managers already, so the count is
    // compared with its earlier value and not with zero.
    const uint32_t before = threadVICallMgrCount();
    tStatus2 status;
    EXPECT_EQ(getThreadVICallMgr(status), nullptr);
    EXPECT_EQ(status.getCode(), kErrorItemNotSupported);
    EXPECT_EQ(threadVICallMgrCount(), before) << "nothing stored for the thread";
    EXPECT_EQ(handle(1001), 1u);
    // Offered again before the thread ends, so code that runs after the join finds the host's
    // table as before.
    oxkrtTesting::setCInterfaceOffered(true);
  }).join();
  EXPECT_TRUE(oxkrtTesting::fakeVIRuns().empty());
}

TEST_F(IOControls, GetInfoAndTheAssistantsHost) {
  EXPECT_EQ(GetInfo(0, nullptr, nullptr, nullptr, 2), 4u);
  oxkrtTesting::setTargetURL(0, "localhost");
  EXPECT_EQ(GetInfo(0, nullptr, nullptr, nullptr, 1), 0u);
  oxkrtTesting::setTargetURL(0, "otherhost");
  EXPECT_EQ(GetInfo(0, nullptr, nullptr, nullptr, 1), 5u);
  LStrHandle url = str("");
  LStrHandle* host = slot();
  // The target was just set to "otherhost", yet an empty url gives "localhost": the answer does
  // not follow that setting.
  EXPECT_EQ(VyrGetTargetHostnameForAssistant(&url, host, slot()), 0);
  EXPECT_EQ(text(*host), "localhost");
}

TEST(VICallManagers, OnePerThreadAndTheMapGrows) {
  oxkrtTesting::reset();
  tStatus2 status;
  tVICallMgr* mine = getThreadVICallMgr(status);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(getThreadVICallMgr(status), mine);
  // Counted after this thread has its manager, so the context behind mine is part of the baseline
  // and the check at the end concerns the other threads alone.
  const long contexts = oxkrtTesting::liveCInterfaceContexts();
  // 194 live threads: the map grows from 193 to 389 buckets, all found.
  constexpr int kThreads = 194;
  std::mutex lock;
  std::condition_variable changed;
  int ready = 0;
  bool release = false;
  int found = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      tStatus2 own;
      tVICallMgr* manager = getThreadVICallMgr(own);
      std::unique_lock<std::mutex> guard(lock);
      ++ready;
      // The main thread and the workers wait on the same condition variable. Waking a single
      // waiter could pick a worker, which would go back to sleep while the main thread missed the
      // last arrival.
      changed.notify_all();
      // A manager lives as long as its thread, so every worker is held here until all have one;
      // otherwise early ones would end and the map might not need to grow.
      changed.wait(guard, [&] { return release; });
      // Released for the second lookup, so that the threads search the grown map at the same time
      // instead of one after another.
      guard.unlock();
      tStatus2 again;
      const bool same = manager && getThreadVICallMgr(again) == manager;
      guard.lock();
      found += same;
    });
  {
    std::unique_lock<std::mutex> guard(lock);
    // From here until release is set no worker touches the map, which makes the two counts below
    // stable. The block has to end before the joins, because the workers need the lock to finish.
    changed.wait(guard, [&] { return ready == kThreads; });
    EXPECT_GE(threadVICallMgrCount(), uint32_t(kThreads));
    EXPECT_EQ(threadVICallMgrBuckets(), 389u);
    release = true;
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(found, kThreads);
  // Each ended thread's manager went, its host context released (a thread
  // may still be ending after its join on the second target).
  EXPECT_TRUE(testSupport::eventually([&] { return oxkrtTesting::liveCInterfaceContexts() == contexts; }))
      << oxkrtTesting::liveCInterfaceContexts() << " contexts, " << threadVICallMgrCount() << " managers";
  EXPECT_EQ(getThreadVICallMgr(status), mine);
}

TEST(VICallManagers, ControlsOfAFakeVI) {
  oxkrtTesting::reset();
  oxkrtTesting::registerFakeVI("C:\\vi.vit", false);
  tStatus2 status;
  tVICallMgr* manager = getThreadVICallMgr(status);
  ASSERT_NE(manager, nullptr);
  tVICall* call = manager->newVICall("C:\\vi.vit", status, nullptr);
  ASSERT_NE(call, nullptr);
  // Starts with a text so that the empty result proves the call wrote to it.
  std::string read = "stale";
  call->getString(10, read, status);
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(read, "") << "a null string control reads empty";
  call->setBoolean(3, 2, status);
  uint32_t value = 0;
  call->getBoolean(3, &value, status);
  EXPECT_EQ(value, 1u) << "setBoolean(2) stores 1";
  // Stored as UTF-16 and read back through the narrow getter in the same control, so the text must
  // survive the conversion both ways.
  call->setWideString(10, u"text", status, 1);
  call->getString(10, read, status);
  EXPECT_EQ(read, "text");
  // The host entry fails with 3, but the status must hold the framework's own error code and not
  // that number.
  oxkrtTesting::failCInterfaceEntry(34, 3);
  call->setString(10, "x", status, 0);
  EXPECT_EQ(status.getCode(), kErrorItemNotSupported);
  manager->deleteVICall(call);
  oxkrtTesting::reset();
}

TEST(AttributeFilterMap, HostOrderOneFetchAndCaseInsensitiveNames) {
  oxkrtTesting::reset();
  oxkrtTesting::setClassPropertyIds("QZVYR", "MapTask", {0x1500, 0x1200, 0x1300});
  UHandle ids = nullptr;
  tStatus2 status;
  // The allowed list is in another order than the host's on purpose. The host gives 0x1500,
  // 0x1200, 0x1300; 0x1200 is dropped as not allowed, 0x9999 as unknown to the class, and 0x1500
  // stays ahead of 0x1300.
  getFilteredAttributeIds(u"MapTask", {0x1300, 0x1500, 0x9999}, &ids, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(*reinterpret_cast<int32_t*>(*ids), 2);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(*ids + 4)[0], 0x1500u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(*ids + 4)[1], 0x1300u);
  // The handle from the first call is passed in again and must shrink to no elements: an empty
  // list allows nothing, it does not mean "no filter".
  getFilteredAttributeIds(u"MAPTASK", {}, &ids, status);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(*ids), 0) << "an empty allowed list";
  size_t fetches = 0;
  for (const auto& call : oxkrtTesting::objectManagerCalls()) fetches += call.function == "OMGetClassPropListIds";
  EXPECT_EQ(fetches, 1u) << "case-differing names share one entry, fetched once";
  DSDisposeHandle(ids);
}

}  // namespace
