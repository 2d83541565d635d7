// The name controls' exports as the host's editor calls them, on a default
// store of each test's own: the fixed control GUIDs, the GUIDs and types of
// stored objects (as the store's file holds them), query lists that stay
// current until a writer saves and are checked against the live lists, and
// the name lists, trimmed, with error text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "storeTestSupport.h"

namespace {

using storeTest::StoreTest;
using taskTest::tTask;
using oxkrtTest::text;
using Names = std::vector<std::string>;

// The kinds of stored object a query is made for. The same number comes back as each object's
// storage class.
constexpr int32_t kTasks = 1, kChannels = 2, kScales = 3;
// Selects the information read from a query. kCount concerns the whole list and is asked with
// index 0; the others belong to the object at the index.
constexpr uint32_t kName = 0, kGuid = 1, kStorageClass = 2, kChannelType = 3, kCount = 4;

class NameControls : public StoreTest {
 protected:
  void TearDown() override {
    for (LStrArrayHandle& a : arrays_) dispose(a);
    StoreTest::TearDown();
  }
  // The strings are disposed before the array, as their handles are stored in it. Clearing the
  // reference makes a repeated call harmless, and a null array is skipped.
  static void dispose(LStrArrayHandle& a) {
    if (!a) return;
    for (int32_t i = 0; i < count(a); ++i) oxkrtTest::dispose(slots(a)[i]);
    DSDisposeHandle(reinterpret_cast<UHandle>(a));
    a = nullptr;
  }
  static int32_t count(LStrArrayHandle a) { return *reinterpret_cast<int32_t*>(*a); }
  static LStrHandle* slots(LStrArrayHandle a) { return reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*a) + 8); }
  // Gives a null handle for an export to fill, which TearDown disposes. The deque keeps the
  // returned address valid when further arrays are added.
  LStrArrayHandle* array() { return &arrays_.emplace_back(nullptr); }
  // A null array reads as one marker text, so a comparison can tell it from an array that is there
  // but empty.
  static Names texts(LStrArrayHandle a) {
    if (!a) return {"(null)"};
    Names read;
    for (int32_t i = 0; i < count(a); ++i) read.push_back(text(slots(a)[i]));
    return read;
  }

  // A task "stored", a global channel "globalTemp" (an analog input), one
  // "globalOut" (an analog output) and a scale "myScale" in the store.
  void saveOneOfEach() {
    RefnumCookie refnum = 0;
    tTask* task = taskWithTemp("source", &refnum);
    ASSERT_EQ(VyrCreateAOVoltageChan(nullptr, refnum, str("Dev1/ao0"), str("out"), -1, -5.0, 5.0,
                                     nQZVYXA100::kVoltageUnitsVolts, str(""), nullptr, nullptr),
              0);
    ASSERT_EQ(VyrSaveTask(task, str("stored"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrSaveChannel(task, str("temp"), str("globalTemp"), str(""), 0, 1, 1, 0, &errorText), 0)
        << text(errorText);
    ASSERT_EQ(VyrSaveChannel(task, str("out"), str("globalOut"), str(""), 0, 1, 1, 0, &errorText), 0)
        << text(errorText);
    ASSERT_EQ(VyrCreateScaleLinear(str("myScale"), 2.0, 1.0, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrSaveScale(str("myScale"), str("myScale"), str(""), 0, 1, 1, &errorText), 0) << text(errorText);
  }
  // The GUID the store's file holds for the section, as the host reads it:
  // lower case, no braces.
  std::string storedGuid(const std::string& title) const {
    std::string guid = storedValue(title, "GUID");
    guid.erase(std::remove(guid.begin(), guid.end(), '{'), guid.end());
    guid.erase(std::remove(guid.begin(), guid.end(), '}'), guid.end());
    for (char& c : guid) c = char(std::tolower(static_cast<unsigned char>(c)));
    return guid;
  }

  std::deque<LStrArrayHandle> arrays_;
};

TEST_F(NameControls, TheControlGuidsAreCopiedByteForByteAndANullRecordIsLeftAlone) {
  const struct {
    void (*get)(VyrGUID*);
    uint8_t bytes[16];
  } cases[] = {
      {VyrexGetTaskControlGUID,
       {0x45, 0x61, 0x80, 0x0a, 0xf3, 0x1b, 0x50, 0x3a, 0x0b, 0x5e, 0xf9, 0x69, 0xf5, 0x6c, 0x8e, 0x2a}},
      {VyrexGetChannelControlGUID,
       {0x70, 0x57, 0xf0, 0xb5, 0x71, 0x7c, 0x03, 0x3a, 0xc9, 0xfb, 0xf7, 0x3f, 0x35, 0x62, 0x9f, 0xc1}},
      {VyrexGetScaleControlGUID,
       {0x97, 0x7c, 0x97, 0xbc, 0x33, 0x18, 0x51, 0x3d, 0x4e, 0xf6, 0xd8, 0x2e, 0x68, 0x38, 0xa8, 0xf3}},
  };
  for (const auto& c : cases) {
    VyrGUID guid;
    // A filler that occurs in none of the expected values, so a byte the export did not write
    // would show up in the comparison.
    std::memset(&guid, 0xEE, sizeof guid);
    c.get(&guid);
    EXPECT_EQ(std::memcmp(&guid, c.bytes, 16), 0);
    c.get(nullptr);
  }
  VyrGUID task;
  VyrexGetTaskControlGUID(&task);
  // Ties the bytes to the record's fields on a little-endian machine: 45 61 80 0a reads as
  // 0x0a806145, and f3 1b as 0x1bf3.
  EXPECT_EQ(task.data1, 0x0a806145u);
  EXPECT_EQ(task.data2, 0x1bf3);
  EXPECT_EQ(task.data3, 0x3a50);
}

TEST_F(NameControls, StoredObjectsGiveTheGuidTheirStoreHoldsAndAChannelItsType) {
  saveOneOfEach();
  // Each row pairs an export with a name, the section that holds the object in the store's file
  // and the error for an unknown name. The channel is asked for in capitals although it was saved
  // as "globalTemp", so the lookup must ignore case.
  const struct {
    int32_t (*get)(LStrHandle*, LStrHandle*);
    const char* name;
    const char* title;
    int32_t unknown;
  } cases[] = {
      {VyrexGetTaskGUID, "stored", "Task stored", kErrorTaskNotFound},
      {VyrexGetChannelGUID, "GLOBALTEMP", "Chan globalTemp", kErrorStoredChannelNotFound},
      {VyrexGetScaleGUID, "myScale", "Scale myScale", kErrorScaleNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    LStrHandle name = str(c.name);
    LStrHandle* guid = slot();
    ASSERT_EQ(c.get(&name, guid), 0);
    EXPECT_EQ(text(*guid), storedGuid(c.title));
    EXPECT_EQ(text(*guid).size(), 36u);
    // Object names reach the framework untrimmed; an unknown, empty or null
    // name is the framework's error, and the text stays as it was.
    qzvyxTesting::clearCallLog();
    LStrHandle spaced = str(std::string(" ") + c.name + " ");
    // The result is not checked, as only the name that arrives matters. The log was cleared just
    // before, so its single entry belongs to this call.
    c.get(&spaced, slot());
    ASSERT_EQ(qzvyxTesting::callLog().size(), 1u);
    EXPECT_EQ(qzvyxTesting::callLog()[0]["name"], std::string(" ") + c.name + " ");
    for (LStrHandle refused : {str("nothing"), str(""), LStrHandle(nullptr)}) {
      // Filled beforehand, so that a failing call which cleared or replaced the output would be
      // caught.
      LStrHandle* kept = slot();
      *kept = oxkrtTest::hostString("kept");
      EXPECT_EQ(c.get(&refused, kept), c.unknown);
      EXPECT_EQ(text(*kept), "kept");
    }
    // A null pointer to the name counts as an unknown name, just like a null handle; a null output
    // has an error of its own.
    EXPECT_EQ(c.get(nullptr, guid), c.unknown);
    EXPECT_EQ(c.get(&name, nullptr), kErrorNullHandle);
  }

  int32_t type = -1;
  LStrHandle channel = str("globalTemp"), output = str("globalOut"), unknown = str("nothing");
  ASSERT_EQ(VyrexGetChannelType(&channel, &type), 0);
  EXPECT_EQ(type, nQZVYXA100::kChannelTypeAI);
  ASSERT_EQ(VyrexGetChannelType(&output, &type), 0);
  EXPECT_EQ(type, nQZVYXA100::kChannelTypeAO);
  // Reset to a value that no successful call above returned, to show that the failing lookup
  // leaves the output alone.
  type = -1;
  EXPECT_EQ(VyrexGetChannelType(&unknown, &type), kErrorStoredChannelNotFound);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(VyrexGetChannelType(&channel, nullptr), kErrorNullOutput);
}

TEST_F(NameControls, AQueryIsCurrentUntilAWriterSavesAndReadsItsObjectsByIndex) {
  saveOneOfEach();
  RefnumCookie refnum = 0;
  tTask* task = taskWithTemp("another", &refnum);
  ASSERT_EQ(VyrSaveTask(task, str("Alpha"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);

  void* query = nullptr;
  // Neither 0 nor 1, so the answer below must have been written by the call.
  uint32_t current = 99;
  // A null query makes the call produce a new list and store its handle; a handle passed in later
  // is checked against the store instead.
  ASSERT_EQ(VyrexIsCurrentQuery(kTasks, 1, &query, &current), 0);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(current, 1u);
  int32_t value = -1;
  ASSERT_EQ(VyrexGetInfoObjectI32(query, 0, kCount, &value), 0);
  // "stored" and "Alpha". The task "another" was created but not saved under that name, so it does
  // not count.
  EXPECT_EQ(value, 2);
  Names names;
  for (int32_t i = 0; i < 2; ++i) {
    LStrHandle* name = slot();
    ASSERT_EQ(VyrexGetInfoObjectStr(query, i, kName, name), 0);
    names.push_back(text(*name));
    VyrGUID guid;
    ASSERT_EQ(VyrexGetInfoObjectGUID(query, i, kGuid, &guid), 0);
    LStrHandle plain = str(names.back());
    LStrHandle* byName = slot();
    ASSERT_EQ(VyrexGetTaskGUID(&plain, byName), 0);
    char expected[40];
    // Writes the record in the form of the text exports: the first three fields as numbers, the
    // last eight bytes one by one, 36 characters and the terminator in a buffer of 40.
    std::snprintf(expected, sizeof expected, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    EXPECT_EQ(text(*byName), expected);
    ASSERT_EQ(VyrexGetInfoObjectI32(query, i, kStorageClass, &value), 0);
    EXPECT_EQ(value, kTasks);
  }
  EXPECT_EQ(names, (Names{"Alpha", "stored"}));  // sorted, ignoring case

  // Errors of the list's own: an index outside it, information of another type.
  value = 7;
  // With two objects the valid indexes are 0 and 1, so 2 is the first one outside.
  EXPECT_EQ(VyrexGetInfoObjectI32(query, 2, kStorageClass, &value), kErrorControlQueryIndexInvalid);
  EXPECT_EQ(VyrexGetInfoObjectI32(query, -1, kStorageClass, &value), kErrorControlQueryIndexInvalid);
  EXPECT_EQ(VyrexGetInfoObjectI32(query, 0, kName, &value), kErrorAttributeNotSupported);
  // The channel type exists for channel lists only; a task list refuses it like information of
  // another type.
  EXPECT_EQ(VyrexGetInfoObjectI32(query, 0, kChannelType, &value), kErrorAttributeNotSupported);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(VyrexGetInfoObjectStr(query, 0, kGuid, slot()), kErrorAttributeNotSupported);
  // The output is null here as well, so this also fixes the order of the checks: unsuitable
  // information is reported before a missing output.
  EXPECT_EQ(VyrexGetInfoObjectGUID(query, 0, kName, nullptr), kErrorAttributeNotSupported);
  EXPECT_EQ(VyrexGetInfoObjectI32(query, 0, kCount, nullptr), kErrorNullOutput);

  // Current until a writer saves a new task, then not.
  ASSERT_EQ(VyrexIsCurrentQuery(kTasks, 1, &query, &current), 0);
  EXPECT_EQ(current, 1u);
  // The list was still current just before, so this save alone turns the answer to 0.
  ASSERT_EQ(VyrSaveTask(task, str("later"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrexIsCurrentQuery(kTasks, 1, &query, &current), 0);
  EXPECT_EQ(current, 0u);
  ASSERT_EQ(VyrexGetInfoObjectI32(query, 0, kCount, &value), 0);
  EXPECT_EQ(value, 2) << "a list keeps what the store held when it was made";

  // Destroyed, its handle is an error everywhere, and the answer is stored
  // with the error too.
  ASSERT_EQ(VyrexDestroyQuery(query), 0);
  current = 99;
  // The variable still holds the destroyed handle. It must be recognised as invalid by its value
  // and not be taken as a request for a new list.
  EXPECT_EQ(VyrexIsCurrentQuery(kTasks, 1, &query, &current), kErrorControlQueryInvalid);
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(VyrexGetInfoObjectStr(query, 0, kName, slot()), kErrorControlQueryInvalid);
  EXPECT_EQ(VyrexGetInfoObjectI32(query, 0, kCount, &value), kErrorControlQueryInvalid);
  EXPECT_EQ(VyrexDestroyQuery(query), kErrorControlQueryInvalid);
  // A handle the framework never made, and a new list: never the old handle.
  int32_t notAQuery = 0;
  EXPECT_EQ(VyrexDestroyQuery(&notAQuery), kErrorControlQueryInvalid);
  void* again = nullptr;
  // The last argument may be null when the caller does not want to know whether the list is
  // current.
  ASSERT_EQ(VyrexIsCurrentQuery(kTasks, 0, &again, nullptr), 0);
  EXPECT_NE(again, query);
  EXPECT_EQ(VyrexDestroyQuery(again), 0);
}

TEST_F(NameControls, ChannelAndScaleListsAndTheQueryRefusals) {
  saveOneOfEach();
  void* channels = nullptr;
  ASSERT_EQ(VyrexIsCurrentQuery(kChannels, 0, &channels, nullptr), 0);
  int32_t value = 0;
  ASSERT_EQ(VyrexGetInfoObjectI32(channels, 0, kCount, &value), 0);
  ASSERT_EQ(value, 2);
  // The query gives the channels as they were saved, globalTemp before globalOut, while the name
  // list in the next test is sorted and has them the other way round.
  LStrHandle* first = slot();
  ASSERT_EQ(VyrexGetInfoObjectStr(channels, 0, kName, first), 0);
  EXPECT_EQ(text(*first), "globalTemp");  // the store's order
  ASSERT_EQ(VyrexGetInfoObjectI32(channels, 1, kChannelType, &value), 0);
  EXPECT_EQ(value, nQZVYXA100::kChannelTypeAO);
  EXPECT_EQ(VyrexDestroyQuery(channels), 0);

  void* scales = nullptr;
  ASSERT_EQ(VyrexIsCurrentQuery(kScales, 0, &scales, nullptr), 0);
  LStrHandle* scale = slot();
  ASSERT_EQ(VyrexGetInfoObjectStr(scales, 0, kName, scale), 0);
  EXPECT_EQ(text(*scale), "myScale");
  EXPECT_EQ(VyrexDestroyQuery(scales), 0);

  void* none = nullptr;
  uint32_t current = 99;
  // The kinds end at 3, so 4 is refused: no list is made, and current is still overwritten with 0.
  EXPECT_EQ(VyrexIsCurrentQuery(4, 0, &none, &current), kErrorStorageClassNotSupported);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(VyrexIsCurrentQuery(kTasks, 0, nullptr, &current), kErrorNullOutput);
}

TEST_F(NameControls, NameListsTrimTheirTextsAndGiveErrorText) {
  LStrArrayHandle* empty = array();
  // Asked before anything is saved, with a null url: the result is an array with a count of 0, not
  // a null handle.
  ASSERT_EQ(VyrexGetTaskNames(nullptr, 1, 0, 0, empty, &errorText), 0);
  ASSERT_NE(*empty, nullptr);
  EXPECT_EQ(count(*empty), 0);

  saveOneOfEach();
  // Nothing but blanks, which trimming turns into an empty url, so the call reads the default
  // store just as with null.
  LStrHandle spaced = str(" \t ");
  LStrArrayHandle* tasks = array();
  ASSERT_EQ(VyrexGetTaskNames(&spaced, 1, 0, 0, tasks, &errorText), 0) << text(errorText);
  EXPECT_EQ(texts(*tasks), Names{"stored"});
  LStrHandle url = str(" " + path_.string() + "\n");  // the store by its path, trimmed
  LStrArrayHandle* channels = array();
  ASSERT_EQ(VyrexGetGlobalChannelNames(&url, 1, 0, 0, channels, &errorText), 0) << text(errorText);
  EXPECT_EQ(texts(*channels), (Names{"globalOut", "globalTemp"}));

  LStrHandle device = str(" Dev1 "), all = str(""), pfi = str("pfi1");
  LStrArrayHandle* terminals = array();
  ASSERT_EQ(VyrexGetTerminals(&device, &all, 0, 0, terminals, &errorText), 0) << text(errorText);
  const Names canonical = texts(*terminals);
  ASSERT_FALSE(canonical.empty());
  EXPECT_EQ(canonical[0], "/Dev1/PFI0");
  for (const std::string& t : canonical) EXPECT_EQ(t.rfind("/Dev1/", 0), 0u) << t;
  LStrArrayHandle* bare = array();
  // The filter "pfi1" matches by prefix and without regard to case: PFI1 and PFI10 to PFI15, but
  // not PFI0 or PFI2. The 1 after it asks for names without the "/Dev1/" part.
  ASSERT_EQ(VyrexGetTerminals(&device, &pfi, 1, 0, bare, &errorText), 0) << text(errorText);
  EXPECT_EQ(texts(*bare), (Names{"PFI1", "PFI10", "PFI11", "PFI12", "PFI13", "PFI14", "PFI15"}));

  // Failures: the code, the error text naming the cause, the array untouched.
  LStrHandle unknown = str("NoSuchDevice"), remote = str("otherhost:INIFILESTORAGE=x.ini");
  // One array serves the failing calls in turn, which works because each must leave it null.
  LStrArrayHandle* kept = array();
  EXPECT_EQ(VyrexGetTerminals(&unknown, &all, 0, 0, kept, &errorText), kErrorDeviceNotFound);
  EXPECT_NE(text(errorText).find("NoSuchDevice"), std::string::npos) << text(errorText);
  EXPECT_EQ(*kept, nullptr);
  EXPECT_EQ(VyrexGetTaskNames(&remote, 0, 0, 0, kept, &errorText), kErrorRemoteTargetNotSupported);
  EXPECT_FALSE(text(errorText).empty());
  EXPECT_EQ(*kept, nullptr);
  // A missing output array is an error even though the url itself would be accepted.
  EXPECT_EQ(VyrexGetTaskNames(&spaced, 0, 0, 0, nullptr, &errorText), kErrorNullHandle);
}

}  // namespace
