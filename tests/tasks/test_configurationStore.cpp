// The configuration store through the exports: tasks saved and made again
// in a later process, the save forms' options as stored, global channels,
// deletes, names as keys, atomic writes, configuration texts, task kinds,
// clones and the assistant's data.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include <qzmhwcfu_testing.h>
#include <qzvyx/storage.h>

#include "storeTestSupport.h"

namespace {

using namespace storeTest;
using oxkrtTest::text;

constexpr double kLevel = 1.5;

// The road of the store: a task with "temp", a sample clock and an
// analog-edge start trigger on it, and two attributes of "temp" set after
// its creation (its calibration date, a time, and its maximum, a real),
// saved under its name.
const tHostTimestamp kCalibrated{0x8000000000000001ull, 3900000000};
constexpr double kMaximum = 4.5;

tTask* savedRoundTripTask(StoreTest& test, RefnumCookie& refnum) {
  tTask* task = test.taskWithTemp("roundTrip", &refnum, 0);
  EXPECT_EQ(VyrCfgSampClkTiming(task, nullptr, 2000.0, kRising, kFinite, 250, nullptr), 0);
  EXPECT_EQ(VyrCfgAnlgEdgeStartTrig(task, test.str("temp"), nQZVYXA100::kSlopeFalling, kLevel, nullptr), 0);
  EXPECT_EQ(set229A(task, nullptr, vyx::kAttributeAICalibrationDate, &kCalibrated, &test.errorText), 0)
      << text(test.errorText);
  EXPECT_EQ(setChannelF64AP(task, nullptr, vyx::kAttributeAIMaximum, &kMaximum, &test.errorText), 0)
      << text(test.errorText);
  return task;
}

// The task's settings, then the two attributes of "temp" as the exports read them.
std::string roundTripText(StoreTest& test, tTask* task, size_t channels = size_t(-1)) {
  tHostTimestamp calibrated{};
  double maximum = 0;
  LStrHandle* selector = test.slot();
  *selector = oxkrtTest::hostString("temp");
  const int32_t dateCode = get229A(task, selector, vyx::kAttributeAICalibrationDate, &calibrated, nullptr);
  const int32_t maximumCode = getChannelF64AP(task, selector, vyx::kAttributeAIMaximum, &maximum, nullptr);
  return asText(describe(snapshot(task), channels)) + "exported calibration date = " + std::to_string(dateCode) +
         ": " + std::to_string(calibrated.seconds) + " " + std::to_string(calibrated.fraction) +
         "\nexported maximum = " + std::to_string(maximumCode) + ": " + textOf(maximum) + "\n";
}

// What names the store to the later process, which writes its report beside it.
constexpr const char* kReaderVariable = "QZ_STORE_TEST_READ";

TEST_F(StoreTest, ASavedTaskIsMadeAgainInALaterProcessByItsRefnumAndByACopy) {
  RefnumCookie refnum = 0;
  tTask* task = savedRoundTripTask(*this, refnum);
  ASSERT_EQ(VyrSaveTask(task, str("roundTrip"), str("me"), 1, 1, 1, 0, &errorText), 0) << text(errorText);
  const std::string saved = roundTripText(*this, task);
  ASSERT_EQ(snapshot(task).triggers.start.type, nQZVYXA100::kTriggerAnalogEdge);
  EXPECT_NE(saved.find("attribute 0x229A = 3900000000 9223372036854775809\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("exported maximum = 0: 4.5\n"), std::string::npos) << saved;
  const std::string written = storeText();
  EXPECT_NE(written.find("[Task roundTrip]"), std::string::npos) << written;
  EXPECT_NE(written.find("Attribute.0x229A = 3900000000 9223372036854775809"), std::string::npos) << written;

  const std::filesystem::path report = path_.string() + ".report";
  std::filesystem::remove(report);
  EXPECT_EQ(runThisProgram("StoreTest.ALaterProcessRemakesTheSavedTaskAndReportsIt", kReaderVariable,
                           path_.string()),
            0);
  EXPECT_EQ(fileText(report), "copy\n" + saved + "by name\n" + saved);
  EXPECT_EQ(storeText(), written) << "the later process only reads the store";
  std::filesystem::remove(report);
}

// The later process of the test above: the store's task made again by a
// creation that copies it and by a refnum of its name (a channel creation
// makes it on the fly, then adds "extra"), each reported. It is a test only
// in the process that test starts (the variable names the store), so that
// no run lists it as a test of its own.
class ALaterProcessRemakesTheSavedTask final : public StoreTest {
 public:
  void TestBody() override;
};

[[maybe_unused]] const bool kLaterProcessRegistered =
    testSupport::registerChildTest<StoreTest, ALaterProcessRemakesTheSavedTask>(
        kReaderVariable, "StoreTest", "ALaterProcessRemakesTheSavedTaskAndReportsIt");

void ALaterProcessRemakesTheSavedTask::TestBody() {
  const char* store = std::getenv(kReaderVariable);
  ASSERT_NE(store, nullptr);
  qzvyxTesting::setDefaultStore(std::filesystem::path(store).u16string());
  std::string report;
  // The copy first: afterwards the task of that name is live.
  RefnumCookie copied = oxkrtTesting::newRefnum("copied");
  ASSERT_EQ(VyrCreateTask110(copied, str("copied"), str("roundTrip"), 1, nullptr, &errorText), 0) << text(errorText);
  report += "copy\n" + roundTripText(*this, sessionOf(copied));
  RefnumCookie byName = oxkrtTesting::newRefnum("roundTrip");
  EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, byName, str("Dev1/ai1"), str("extra"), -1, -1.0, 1.0,
                                   nQZVYXA100::kVoltageUnitsVolts, nullptr, nullptr, nullptr),
            0);
  if (tTask* remade = sessionOf(byName)) {
    EXPECT_EQ(snapshot(remade).channels.size(), 2u);
    report += "by name\n" + roundTripText(*this, remade, 1);
  }
  std::ofstream(std::string(store) + ".report", std::ios::binary) << report;
  VyrDestroyTask110(copied, nullptr);
  VyrDestroyTask110(byName, nullptr);
}

// A saved task is a stored object of the storage sessions, and a writer's
// save of its attributes leaves it a task the creators make again by name.
TEST_F(StoreTest, ASavedTaskIsAStoredObjectThatStaysATaskAfterAWritersSave) {
  RefnumCookie refnum = 0;
  tTask* task = taskWithTemp("stored", &refnum);
  ASSERT_EQ(VyrSaveTask(task, str("stored"), str("me"), 1, 1, 1, 0, &errorText), 0) << text(errorText);
  const std::string before = asText(describe(snapshot(task)));
  uint32_t session = 0, writer = 0;
  ASSERT_EQ(VyrStorage_getSession(str(""), &session, &errorText), 0) << text(errorText);
  LStrArrayHandle names = nullptr;
  ASSERT_EQ(VyrStorage_getObjectNamesForClass(session, nQZVYXA100::kStorageClassTask, &names, &errorText), 0);
  ASSERT_NE(names, nullptr);
  const int32_t count = *reinterpret_cast<int32_t*>(*names);
  LStrHandle* slots = reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*names) + 8);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(text(slots[0]), "stored");
  for (int32_t i = 0; i < count; ++i) oxkrtTest::dispose(slots[i]);
  DSDisposeHandle(reinterpret_cast<UHandle>(names));
  LStrHandle* guid = slot();
  ASSERT_EQ(VyrStorage_getGUIDFromName(session, nQZVYXA100::kStorageClassTask, str("stored"), guid, &errorText), 0);
  ASSERT_EQ(VyrStorage_getSessionWriter(session, &writer, &errorText), 0);
  EXPECT_EQ(VyrStorage_setAttributeF64(writer, *guid, 0x77, 1.25, &errorText), 0);
  EXPECT_EQ(VyrStorage_save(writer, &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrStorage_releaseSessionWriter(writer, &errorText), 0);
  EXPECT_EQ(VyrStorage_releaseSession(session, &errorText), 0);
  EXPECT_NE(storeText().find("Value.0x77 = F64 1.25"), std::string::npos) << storeText();

  RefnumCookie copied = oxkrtTesting::newRefnum("copied");
  ASSERT_EQ(VyrCreateTask110(copied, str("copied"), str("stored"), 1, nullptr, &errorText), 0) << text(errorText);
  EXPECT_EQ(asText(describe(snapshot(sessionOf(copied)))), before);
  VyrDestroyTask110(copied, nullptr);
  VyrDestroyTask110(refnum, nullptr);
}

// --- The save forms ---

TEST_F(StoreTest, TheOlderFormsIgnoreTheirGlobalFlagsAndTheNewerPassAuthorAndOptions) {
  tTask* task = taskWithTemp("options");
  ASSERT_EQ(VyrSaveTaskConfig(task, str("options"), 1, 1, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrSaveChannelConfig(task, str("temp"), str("globalTemp"), 1, 1, &errorText), 0) << text(errorText);
  const std::string withFlags = storeTextUnnumbered();
  ASSERT_EQ(VyrSaveTaskConfig(task, str("options"), 0, 1, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrSaveChannelConfig(task, str("temp"), str("globalTemp"), 0, 1, &errorText), 0) << text(errorText);
  EXPECT_EQ(storeTextUnnumbered(), withFlags) << "saveGlobalChannels and saveAsLocalChannel change nothing";
  auto older = qzvyxTesting::callsTo("MAPISaveTask");
  ASSERT_EQ(older.size(), 2u);
  EXPECT_EQ(older[0]["author"], "");
  EXPECT_EQ(older[0]["allowInteractiveEditing"] + older[0]["allowInteractiveDeletion"] + older[0]["isSavedFromAPI"],
            "110");

  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrSaveTask(task, str("  spaced  "), str("  Ann  Lee "), 1, 0, 1, 1, &errorText), 0) << text(errorText);
  auto newer = qzvyxTesting::callsTo("MAPISaveTask");
  ASSERT_EQ(newer.size(), 1u);
  EXPECT_EQ(newer[0]["saveAs"], "spaced") << "filtered";
  EXPECT_EQ(newer[0]["author"], "  Ann  Lee ") << "as given";
  EXPECT_EQ(newer[0]["allowInteractiveEditing"] + newer[0]["allowInteractiveDeletion"] + newer[0]["isSavedFromAPI"],
            "011");
  // The store file holds the author and the options as given, and a GUID for each object.
  auto stored = [&](const std::string& title) {
    return storedValue(title, "Author") + " " + storedValue(title, "AllowInteractiveEditing") +
           storedValue(title, "AllowInteractiveDeletion") + storedValue(title, "SavedFromAPI");
  };
  EXPECT_EQ(stored("Task spaced"), "\"  Ann  Lee \" 011") << storeText();
  EXPECT_EQ(stored("Task options"), "\"\" 110") << storeText();
  EXPECT_EQ(stored("Chan globalTemp"), "\"\" 110") << storeText();
  const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  const std::string taskGuid = storedValue("Task spaced", "GUID"), channelGuid = storedValue("Chan globalTemp", "GUID");
  for (const char* title : {"Task spaced", "Task options", "Chan globalTemp"})
    EXPECT_TRUE(std::regex_match(storedValue(title, "GUID"), guid)) << title << ": " << storedValue(title, "GUID");
  EXPECT_NE(taskGuid, storedValue("Task options", "GUID"));
  auto changeNumber = [&] { return std::strtoull(storedValue("Store", "ChangeNumber").c_str(), nullptr, 10); };
  const uint64_t changes = changeNumber();
  EXPECT_GT(changes, 0u);

  // A stored name: refused without overwrite, with text naming it, the file
  // as it was; replaced with it, under its GUID, the store's change number advanced.
  const std::string beforeRefusals = storeText();
  EXPECT_EQ(VyrSaveTask(task, str("spaced"), str("other"), 0, 1, 1, 0, &errorText), kErrorStoredNameInUse);
  EXPECT_NE(text(errorText).find("spaced"), std::string::npos) << text(errorText);
  EXPECT_EQ(text(errorText).find("options"), std::string::npos) << "VyrSaveTask's text names no task";
  EXPECT_EQ(VyrSaveChannel(task, str("temp"), str("globalTemp"), nullptr, 0, 1, 1, 0, &errorText),
            kErrorStoredNameInUse);
  EXPECT_EQ(storeText(), beforeRefusals);
  EXPECT_EQ(VyrSaveTask(task, str("spaced"), str("other"), 1, 1, 1, 0, &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrSaveChannel(task, str("temp"), str("globalTemp"), str("someone"), 1, 0, 0, 1, &errorText), 0)
      << text(errorText);
  EXPECT_EQ(stored("Task spaced"), "other 110") << storeText();
  EXPECT_EQ(stored("Chan globalTemp"), "someone 001") << storeText();
  EXPECT_EQ(storedValue("Task spaced", "GUID"), taskGuid);
  EXPECT_EQ(storedValue("Chan globalTemp", "GUID"), channelGuid);
  EXPECT_EQ(changeNumber(), changes + 2);
  EXPECT_EQ(storeText().find("Ann"), std::string::npos) << "replaced";

  // A null name reaches the framework empty; it saves under the task's name.
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrSaveTask(task, nullptr, nullptr, 1, 1, 1, 0, &errorText), 0) << text(errorText);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPISaveTask").at(0)["saveAs"], "");
  EXPECT_EQ(VyrSaveChannel(task, str("nope"), str("x"), nullptr, 1, 1, 1, 0, &errorText), kErrorChannelNotInTask);
  EXPECT_NE(text(errorText).find("options"), std::string::npos) << "VyrSaveChannel names the task";
}

// --- Global channels, deletes and other systems ---

TEST_F(StoreTest, SavedChannelsServeNewTasksAndDeletedObjectsAreGone) {
  tTask* source = taskWithTemp("source");
  ASSERT_EQ(VyrSaveChannel(source, str("temp"), str("globalTemp"), str(""), 0, 1, 1, 0, &errorText), 0)
      << text(errorText);
  tTask* user = create("user", "globalTemp");
  ASSERT_NE(user, nullptr);
  const qzvyxTesting::tTaskSnapshot used = snapshot(user);
  ASSERT_EQ(used.channels.size(), 1u);
  vyx::tChannel expected = snapshot(source).channels[0];
  expected.name = u"globalTemp";
  EXPECT_EQ(differences(used.channels[0], expected), "");

  ASSERT_EQ(VyrSaveTask(source, str("stored"), nullptr, 0, 1, 1, 0, &errorText), 0);
  ASSERT_EQ(VyrDeleteChannelConfig(str("stored"), str("temp"), &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrDeleteChannelConfig(nullptr, str("globalTemp"), &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrDeleteChannelConfig(nullptr, str("globalTemp"), &errorText), kErrorStoredChannelNotFound);
  RefnumCookie refnum = oxkrtTesting::newRefnum("again");
  EXPECT_LT(VyrCreateTask110(refnum, str("again"), nullptr, 1, str("globalTemp"), &errorText), 0);
  EXPECT_NE(text(errorText).find("globalTemp"), std::string::npos) << text(errorText);

  RefnumCookie copy = oxkrtTesting::newRefnum("copy");
  ASSERT_EQ(VyrCreateTask110(copy, str("copy"), str("stored"), 1, nullptr, &errorText), 0) << text(errorText);
  EXPECT_TRUE(snapshot(sessionOf(copy)).channels.empty()) << "the task's own channel was deleted";
  VyrDestroyTask110(copy, nullptr);
  EXPECT_EQ(VyrDeleteTaskConfig(str(" stored "), &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrCreateTask110(copy, str("copy"), str("stored"), 1, nullptr, &errorText), kErrorTaskNotFound);
  EXPECT_NE(text(errorText).find("stored"), std::string::npos) << text(errorText);
  EXPECT_EQ(VyrDeleteTaskConfig120(str("stored"), str(""), &errorText), kErrorTaskNotFound);

  EXPECT_EQ(VyrDeleteTaskConfig120(str("stored"), str("otherhost"), &errorText), kErrorRemoteTargetNotSupported);
  EXPECT_NE(text(errorText).find("otherhost"), std::string::npos) << text(errorText);
  EXPECT_EQ(VyrDeleteChannelConfig120(nullptr, str("x"), str("otherhost"), &errorText),
            kErrorRemoteTargetNotSupported);
}

// A name is a key of the store, whatever it looks like: one that looks like
// a path only titles its section (no file is made by it, and the stored
// object is found by it); a control character, a bracket (which would end
// the title) and an empty name are refused, the file as it was.
TEST_F(StoreTest, NamesAreKeysOfTheStoreNeverPaths) {
  tTask* task = taskWithTemp("keys");
  ASSERT_EQ(VyrSaveChannel(task, str("temp"), str("original"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
  const struct {
    std::string name;
    int32_t code;
  } cases[] = {
      {"../x", 0},
      {"a/b\\c", 0},
      {"..\\..\\y.ini", 0},
      {"a\x01" "b", kErrorNameInvalidCharacter},
      {"a\nb", kErrorNameInvalidCharacter},
      {"a\x7F", kErrorNameInvalidCharacter},
      {"x]y", kErrorNameInvalidCharacter},
      {"", kErrorNameEmpty},
  };
  const std::filesystem::path bases[] = {path_.parent_path(), std::filesystem::current_path()};
  for (const auto& c : cases) {
    SCOPED_TRACE(textOf(std::u16string(c.name.begin(), c.name.end())));
    const std::string before = storeText();
    EXPECT_EQ(VyrCloneGlobalChannel(str("original"), str(c.name), nullptr, nullptr, &errorText), c.code)
        << text(errorText);
    // The saves take an empty name for the task's own.
    if (!c.name.empty()) {
      EXPECT_EQ(VyrSaveTask(task, str(c.name), nullptr, 0, 1, 1, 0, &errorText), c.code) << text(errorText);
      EXPECT_EQ(VyrSaveTaskToString(nullptr, task, str(c.name), 0, slot(), &errorText), c.code) << text(errorText);
    }
    if (c.code != 0) {
      EXPECT_NE(text(errorText), "<null>");
      EXPECT_EQ(storeText(), before);
      continue;
    }
    EXPECT_NE(storedValue("Task " + c.name, "GUID"), "(absent)") << storeText();
    EXPECT_NE(storedValue("Chan " + c.name, "GUID"), "(absent)") << storeText();
    for (const std::filesystem::path& base : bases)
      for (const std::string& file : {c.name, c.name + ".ini"})
        EXPECT_FALSE(std::filesystem::exists(base / file)) << (base / file);
    RefnumCookie copy = oxkrtTesting::newRefnum("copy");
    EXPECT_EQ(VyrCreateTask110(copy, str("copy"), str(c.name), 1, nullptr, &errorText), 0) << text(errorText);
    VyrDestroyTask110(copy, nullptr);
    tTask* user = create("user", c.name);
    EXPECT_EQ(snapshot(user).channels.size(), 1u) << "the global channel serves by its name";
    VyrDestroyTask(user, nullptr);
    EXPECT_EQ(VyrDeleteTaskConfig(str(c.name), &errorText), 0) << text(errorText);
    EXPECT_EQ(VyrDeleteChannelConfig(nullptr, str(c.name), &errorText), 0) << text(errorText);
  }
}

TEST_F(StoreTest, ANamedStoreIsUsedAndAFailedWriteLeavesTheOldFileByteForByte) {
  tTask* task = taskWithTemp("atomic");
  ASSERT_EQ(VyrSaveTask(task, str("first"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
  const std::string before = storeText();
  qzvyxTesting::failStoreWrites(1);
  EXPECT_EQ(VyrSaveTask(task, str("second"), nullptr, 0, 1, 1, 0, &errorText), kErrorFileNotWritable);
  EXPECT_NE(text(errorText).find(path_.filename().string()), std::string::npos) << text(errorText);
  EXPECT_EQ(storeText(), before);
  for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(path_.filename().string() + ".tmp"), std::string::npos)
        << "no temporary file left: " << entry.path();

  // A name that carries its store deletes there; the default store keeps its task.
  const std::filesystem::path other = path_.parent_path() / (path_.stem().string() + "_other.ini");
  std::filesystem::remove(other);
  {
    std::ofstream file(other, std::ios::binary);
    file << "[Task first]\nChannels = Dev1/ai5\n";
  }
  const std::string qualified = "first::||::URL=127.0.0.1:INIFILESTORAGE=" + other.string();
  EXPECT_EQ(VyrDeleteTaskConfig(str(qualified), &errorText), 0) << text(errorText);
  EXPECT_EQ(VyrDeleteTaskConfig(str(qualified), &errorText), kErrorTaskNotFound);
  EXPECT_NE(storeText().find("[Task first]"), std::string::npos);
  std::filesystem::remove(other);
}

// A name with the store marker is read the same way by save, load and
// delete: the marker names the store of all three. A store file that may not
// be written is refused and kept; one that is a symbolic link is written
// through to its target, and stays a link.
TEST_F(StoreTest, SaveLoadAndDeleteReadAStoreAlikeAndKeepWhatItsFileIs) {
  tTask* task = taskWithTemp("marked");
  const std::filesystem::path directory = path_.parent_path();
  const std::filesystem::path other = directory / (path_.stem().string() + "_marked.ini");
  std::filesystem::remove(other);
  const std::string qualified = "saved::||::URL=127.0.0.1:INIFILESTORAGE=" + other.string();
  ASSERT_EQ(VyrSaveTask(task, str(qualified), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
  EXPECT_EQ(storeText().find("saved"), std::string::npos) << "saved into the default store: " << storeText();
  EXPECT_NE(fileText(other).find("[Task saved]"), std::string::npos) << fileText(other);
  RefnumCookie copy = oxkrtTesting::newRefnum("markedCopy");
  ASSERT_EQ(VyrCreateTask110(copy, str("markedCopy"), str(qualified), 1, nullptr, &errorText), 0) << text(errorText);
  EXPECT_EQ(snapshot(sessionOf(copy)).channels.size(), 1u) << "loaded from the store the marker names";
  VyrDestroyTask110(copy, nullptr);
  EXPECT_EQ(VyrDeleteTaskConfig(str(qualified), &errorText), 0) << text(errorText);
  EXPECT_EQ(fileText(other).find("[Task saved]"), std::string::npos) << fileText(other);
  std::filesystem::remove(other);

  // Read-only: refused naming the file, which keeps its bytes and its permissions.
  ASSERT_EQ(VyrSaveTask(task, str("first"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
  const std::string before = storeText();
  using std::filesystem::perms;
  const perms readable = perms::owner_read | perms::group_read | perms::others_read;
  std::filesystem::permissions(path_, readable, std::filesystem::perm_options::replace);
  EXPECT_EQ(VyrSaveTask(task, str("second"), nullptr, 0, 1, 1, 0, &errorText), kErrorFileNotWritable);
  EXPECT_NE(text(errorText).find(path_.filename().string()), std::string::npos) << text(errorText);
  EXPECT_EQ(VyrDeleteTaskConfig(str("first"), &errorText), kErrorFileNotWritable);
  EXPECT_EQ(storeText(), before);
  EXPECT_EQ(std::filesystem::status(path_).permissions() & perms::owner_write, perms::none);
  std::filesystem::permissions(path_, readable | perms::owner_write, std::filesystem::perm_options::replace);

  // A link to a store elsewhere.
  const std::filesystem::path target = directory / (path_.stem().string() + "_target.ini");
  const std::filesystem::path link = directory / (path_.stem().string() + "_link.ini");
  std::filesystem::remove(target);
  std::filesystem::remove(link);
  { std::ofstream(target, std::ios::binary) << "[Task kept]\nChannels = Dev1/ai5\n"; }
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  if (!error) {
    const std::string throughLink = "linked::||::URL=127.0.0.1:INIFILESTORAGE=" + link.string();
    ASSERT_EQ(VyrSaveTask(task, str(throughLink), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced by a file";
    EXPECT_NE(fileText(target).find("[Task linked]"), std::string::npos) << fileText(target);
    EXPECT_NE(fileText(target).find("[Task kept]"), std::string::npos) << fileText(target);
  }
  std::filesystem::remove(link);
  std::filesystem::remove(target);
}

// --- Configuration texts ---

TEST_F(StoreTest, TheTextsReadBackIntoAnEqualTaskAndAFailedSaveLeavesTheHandle) {
  RefnumCookie refnum = 0;
  tTask* task = savedRoundTripTask(*this, refnum);
  const qzvyxTesting::tTaskSnapshot original = snapshot(task);
  struct Case {
    uint32_t format;
    bool iniExport;
  };
  for (Case c : {Case{0, false}, Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(std::to_string(c.format) + (c.iniExport ? " ini" : ""));
    LStrHandle* rendered = slot();
    const int32_t code = c.iniExport ? VyrSaveTaskToIniString(nullptr, task, str("rendered"), rendered, &errorText)
                                     : VyrSaveTaskToString(nullptr, task, str("rendered"), c.format, rendered, &errorText);
    ASSERT_EQ(code, 0) << text(errorText);
    RefnumCookie made = oxkrtTesting::newRefnum("rendered");
    ASSERT_EQ(VyrCreateTaskFromString(made, str("rendered"), c.format, *rendered, 1, &errorText), 0)
        << text(errorText) << "\n" << text(*rendered);
    EXPECT_EQ(differences(original, snapshot(sessionOf(made))), "") << text(*rendered);
    VyrDestroyTask110(made, nullptr);
  }
  // The store of the application reference, the reference 0 for a null pointer, else the offline store.
  oxkrtTesting::setConfigSetting(7, "QZ-Vyrex.ApplicationStorageFile", "seven.ini");
  oxkrtTesting::setConfigSetting(0, "QZ-Vyrex.OfflineStorage", "zero.ini");
  oxkrtTesting::setConfigSetting(8, "QZ-Vyrex.OfflineStorage", "offline.ini");
  qzvyxTesting::clearCallLog();
  uint32_t seven = 7, eight = 8;
  for (uint32_t* reference : {&seven, static_cast<uint32_t*>(nullptr), &eight})
    EXPECT_EQ(VyrSaveTaskToString(reference, task, nullptr, 0, slot(), &errorText), 0) << text(errorText);
  auto calls = qzvyxTesting::callsTo("MAPISaveTaskToString");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[0]["store"].find("seven.ini"), std::string::npos) << calls[0]["store"];
  EXPECT_NE(calls[1]["store"].find("zero.ini"), std::string::npos) << calls[1]["store"];
  EXPECT_NE(calls[2]["store"].find("offline.ini"), std::string::npos) << calls[2]["store"];

  LStrHandle* untouched = slot();
  *untouched = oxkrtTest::hostString("untouched");
  EXPECT_EQ(VyrSaveTaskToString(nullptr, task, nullptr, 5, untouched, &errorText), kErrorUnsupportedFileFormat);
  EXPECT_EQ(text(*untouched), "untouched");
  EXPECT_EQ(VyrSaveTaskToIniString(nullptr, task, str("bad[name"), untouched, &errorText), kErrorNameInvalidCharacter);
  EXPECT_EQ(text(*untouched), "untouched");

  // No address for the text: the error with its text, and nothing else
  // done (no framework call, no host allocation but the text's).
  LStrHandle name = str("rendered");
  const std::function<int32_t()> withoutAddress[] = {
      [&] { return VyrSaveTaskToString(&seven, task, name, 0, nullptr, &errorText); },
      [&] { return VyrSaveTaskToIniString(&seven, task, name, nullptr, &errorText); },
  };
  for (const auto& save : withoutAddress) {
    if (errorText) oxkrtTest::dispose(errorText);
    errorText = nullptr;
    qzvyxTesting::clearCallLog();
    const long allocations = oxkrtTesting::allocationCount();
    EXPECT_EQ(save(), kErrorNullOutput);
    EXPECT_NE(text(errorText), "<null>");
    EXPECT_EQ(oxkrtTesting::allocationCount(), allocations + 1);
    EXPECT_TRUE(qzvyxTesting::callLog().empty()) << qzvyxTesting::callLog().front().entryPoint;
  }
}

// Every trigger kind, as a start or a reference trigger, through both text
// formats into an equal task.
TEST_F(StoreTest, EveryTriggerKindSurvivesTheTexts) {
  tTask* analog = create("triggersAnalog", "Dev1/ai0:1");
  tTask* digital = create("triggersDigital", "Dev1/port0/line0:1");
  for (tTask* task : {analog, digital})
    ASSERT_EQ(VyrCfgSampClkTiming(task, nullptr, 1000.0, kRising, kFinite, 100, &errorText), 0) << text(errorText);
  nQZPAL100::tVector<int32_t> slopes;
  nQZPAL100::tVector<double> levels;
  slopes.push_back(nQZVYXA100::kSlopeRising);
  slopes.push_back(nQZVYXA100::kSlopeFalling);
  levels.push_back(0.25);
  levels.push_back(-1.0 / 3.0);
  nQZPAL100::tVector<std::u16string> lines;
  lines.push_back(u"Dev1/port0/line0");
  lines.push_back(u"Dev1/port0/line1");
  vyx::tSSTimeAbsolute when;
  when.seconds = 3900000000;
  when.fraction = 0x8000000000000001ull;
  struct Case {
    const char* kind;
    tTask* task;
    std::function<void(nQZMDBG100::tStatus2&)> configure;
  };
  const Case cases[] = {
      {"digital edge", analog,
       [&](auto& s) { vyx::MAPICfgDigEdgeStartTrig(analog, u"/Dev1/PFI3", nQZVYXA100::kEdgeFalling, s); }},
      {"analog edge reference", analog,
       [&](auto& s) { vyx::MAPICfgAnlgEdgeRefTrig(analog, u"Dev1/ai1", nQZVYXA100::kSlopeRising, 0.1, 20, s); }},
      {"analog window", analog,
       [&](auto& s) {
         vyx::MAPICfgAnlgWindowStartTrig(analog, u"Dev1/ai0", nQZVYXA100::tWindowTriggerCondition1(
                                                                  nQZVYXA100::kWindowLeavingWindow), 2.5, -1.5, s);
       }},
      {"multi-edge", analog,
       [&](auto& s) { vyx::MAPICfgAnlgMultiEdgeStartTrig(analog, u"Dev1/ai0:1", slopes, levels, s); }},
      {"time", analog,
       [&](auto& s) {
         vyx::MAPICfgTimeStartTrig(analog, when, nQZVYXA100::tTimescale(nQZVYXA100::kTimescaleIODeviceTime), s);
       }},
      {"pattern", digital,
       [&](auto& s) {
         vyx::MAPICfgDigPatternStartTrig(digital, lines, u"1X", nQZVYXA100::kPatternDoesNotMatch, s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    nQZMDBG100::tStatus2 status;
    c.configure(status);
    ASSERT_TRUE(status.isNotFatal()) << status.getCode();
    const qzvyxTesting::tTaskSnapshot configured = snapshot(c.task);
    for (uint32_t format : {0u, 1u}) {
      LStrHandle* rendered = slot();
      ASSERT_EQ(VyrSaveTaskToString(nullptr, c.task, str("kinds"), format, rendered, &errorText), 0) << text(errorText);
      RefnumCookie made = oxkrtTesting::newRefnum("kinds");
      ASSERT_EQ(VyrCreateTaskFromString(made, str("kinds"), format, *rendered, 1, &errorText), 0)
          << text(errorText) << "\n" << text(*rendered);
      EXPECT_EQ(differences(configured, snapshot(sessionOf(made))), "") << text(*rendered);
      VyrDestroyTask110(made, nullptr);
    }
    vyx::MAPIDisableStartTrig(c.task, status);
    vyx::MAPIDisableRefTrig(c.task, status);
  }
}

// --- Task kinds, scan lists, watchdogs and routes ---

// A watchdog task (its time-out, a line of its creation and an analog
// output configured after it, its expiration routed to a terminal), a
// switch task, a task of channels with its sample clock routed and a dummy
// task: each saved and rendered, then, its original gone, made again by a
// copy, from both texts and (the task of channels and the dummy task) by a
// refnum of its name.
// A copy of the live routed task takes no route.
TEST_F(StoreTest, TaskKindsScanListsWatchdogsAndRoutesComeBackFromTheStoreAndTheTexts) {
  // The default hardware, which has the switch Switch1.
  qzmhwcfTesting::tScopedConfiguration hardware(
      nQZMHWCF100::wideFromUtf8(nQZMHWCF100::embeddedDefaultConfiguration()));
  ASSERT_TRUE(hardware.loaded());
  nQZMDBG100::tStatus2 status;
  tTask* dog = nullptr;
  tTask* scan = nullptr;
  // The tasks made by the framework's calls go at the end whatever happens.
  std::shared_ptr<void> cleanup(nullptr, [&](void*) {
    for (tTask* task : {dog, scan})
      if (task) qzvyxTesting::destroyTask(task);
  });
  std::u16string dogName = u"dog";
  nQZPAL100::tVector<std::u16string> lines, outputs;
  nQZPAL100::tVector<int32_t> levels;
  nQZPAL100::tVector<double> values;
  nQZPAL100::tVector<nQZVYXA100::tWatchdogAOExpirState> aoStates;
  lines.push_back(u"Dev1/port0/line0");
  levels.push_back(nQZVYXA100::kLevelHigh);
  outputs.push_back(u"Dev1/ao0");
  values.push_back(1.5);
  aoStates.push_back(nQZVYXA100::kWatchdogAOVoltage);
  vyx::CreateWatchdogTimerTask1620(dog, dogName, u"Dev1", nullptr, 0.25, lines, levels, status);
  vyx::CfgWatchdogAOExpirStates(dog, outputs, values, aoStates, status);
  vyx::MAPIExportHWSignalMostSignals(dog, nQZVYXA100::kSignalWatchdogTimerExpiredEvent, u"PFI6", status);
  std::u16string scanName = u"scan";
  vyx::MAPICreateSwitchScanlist(scan, scanName, u"Switch1/ch0->Switch1/com0; Switch1/ch1->Switch1/com0", nullptr,
                                status);
  ASSERT_TRUE(status.isNotFatal()) << status.getCode();
  tTask* clocked = create("clocked", "Dev1/ai0");
  ASSERT_EQ(sampleClock(clocked, kFinite, 100), 0) << text(errorText);
  vyx::MAPIExportHWSignalMostSignals(clocked, nQZVYXA100::kSignalSampleClock, u"/Dev1/PFI5", status);
  ASSERT_TRUE(status.isNotFatal()) << status.getCode();
  RefnumCookie dummyRefnum = oxkrtTesting::newRefnum("dummy");
  ASSERT_EQ(VyrCreateDummyTask(nullptr, dummyRefnum, str("dummy"), nullptr, 1, str("Dev1/ai2"), &errorText), 0)
      << text(errorText);
  tTask* dummy = sessionOf(dummyRefnum);
  ASSERT_EQ(sampleClock(dummy, kContinuous, 500), 0) << text(errorText);

  struct tSaved {
    const char* name;
    qzvyxTesting::tTaskSnapshot snapshot;
    LStrHandle* ini;
    LStrHandle* tab;
  };
  std::vector<tSaved> saved;
  for (tTask* task : {dog, scan, clocked, dummy}) {
    tSaved s{"", snapshot(task), slot(), slot()};
    s.name = task == dog ? "dog" : task == scan ? "scan" : task == clocked ? "clocked" : "dummy";
    ASSERT_EQ(VyrSaveTask(task, str(s.name), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrSaveTaskToString(nullptr, task, str(s.name), 0, s.ini, &errorText), 0) << text(errorText);
    ASSERT_EQ(VyrSaveTaskToString(nullptr, task, str(s.name), 1, s.tab, &errorText), 0) << text(errorText);
    saved.push_back(s);
  }
  EXPECT_EQ(saved[0].snapshot.kind, vyx::kTaskKindWatchdog);
  ASSERT_EQ(saved[0].snapshot.watchdog.expirations.size(), 1u);
  ASSERT_EQ(saved[0].snapshot.routes.size(), 1u);
  EXPECT_EQ(saved[1].snapshot.scanList.size(), 2u);
  ASSERT_EQ(saved[2].snapshot.routes.size(), 1u);
  EXPECT_EQ(saved[3].snapshot.kind, vyx::kTaskKindDummy);
  EXPECT_NE(storeText().find("TaskKind = Watchdog"), std::string::npos) << storeText();
  EXPECT_NE(storeText().find("TaskKind = Dummy"), std::string::npos) << storeText();

  // A route to a terminal the original still routes to refuses the copy, naming it.
  RefnumCookie refused = oxkrtTesting::newRefnum("refused");
  EXPECT_EQ(VyrCreateTaskFromString(refused, str("clocked"), 0, *saved[2].ini, 1, &errorText),
            kErrorTerminalAlreadyRouted);
  EXPECT_NE(text(errorText).find("PFI5"), std::string::npos) << text(errorText);
  EXPECT_EQ(sessionOf(refused), nullptr);
  // A copy of the live task takes all but its routes: the original keeps
  // its route, and the copy claims no terminal (the store's task, which
  // routes, is made again below while the copy lives).
  RefnumCookie liveCopy = oxkrtTesting::newRefnum("liveCopy");
  ASSERT_EQ(VyrCreateTask110(liveCopy, str("liveCopy"), str("clocked"), 1, nullptr, &errorText), 0)
      << text(errorText);
  qzvyxTesting::tTaskSnapshot unrouted = saved[2].snapshot;
  unrouted.routes.clear();
  EXPECT_EQ(differences(unrouted, snapshot(sessionOf(liveCopy))), "");
  EXPECT_EQ(differences(saved[2].snapshot, snapshot(clocked)), "") << "the original keeps its route";

  for (tTask* task : {dog, scan, clocked, dummy}) EXPECT_EQ(VyrDestroyTask(task, &errorText), 0) << text(errorText);
  for (const tSaved& s : saved) {
    SCOPED_TRACE(s.name);
    using tMake = std::function<RefnumCookie()>;
    std::vector<std::pair<const char*, tMake>> ways = {
        {"copy",
         [&] {
           RefnumCookie r = oxkrtTesting::newRefnum("copy");
           EXPECT_EQ(VyrCreateTask110(r, str("copy"), str(s.name), 1, nullptr, &errorText), 0) << text(errorText);
           return r;
         }},
        {"ini",
         [&] {
           RefnumCookie r = oxkrtTesting::newRefnum(s.name);
           EXPECT_EQ(VyrCreateTaskFromString(r, str(s.name), 0, *s.ini, 1, &errorText), 0) << text(errorText);
           return r;
         }},
        {"tab",
         [&] {
           RefnumCookie r = oxkrtTesting::newRefnum(s.name);
           EXPECT_EQ(VyrCreateTaskFromString(r, str(s.name), 1, *s.tab, 1, &errorText), 0) << text(errorText);
           return r;
         }},
    };
    if (s.snapshot.kind == vyx::kTaskKindChannels || s.snapshot.kind == vyx::kTaskKindDummy)
      ways.push_back({"by name", [&] {
                        // A channel creation on a refnum of its name makes it on the fly, then adds "extra".
                        RefnumCookie r = oxkrtTesting::newRefnum(s.name);
                        EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, r, str("Dev1/ai1"), str("extra"), -1, -1.0, 1.0,
                                                         nQZVYXA100::kVoltageUnitsVolts, nullptr, nullptr, errorText),
                                  0)
                            << text(errorText);
                        return r;
                      }});
    for (const auto& [way, make] : ways) {
      SCOPED_TRACE(way);
      RefnumCookie made = make();
      tTask* task = sessionOf(made);
      ASSERT_NE(task, nullptr);
      qzvyxTesting::tTaskSnapshot remade = snapshot(task);
      if (std::string(way) == "by name") {
        ASSERT_EQ(remade.channels.size(), 2u);
        remade.channels.pop_back();
      }
      EXPECT_EQ(differences(s.snapshot, remade), "") << text(*s.ini);
      EXPECT_EQ(VyrDestroyTask110(made, nullptr), 0);
    }
  }

  EXPECT_EQ(VyrDestroyTask110(liveCopy, nullptr), 0);

  // A task written before tasks kept their kind is a task of channels.
  RefnumCookie old = oxkrtTesting::newRefnum("old");
  ASSERT_EQ(VyrCreateTaskFromString(old, str("old"), 0, str("[Task old]\nChannels = Dev1/ai0\n"), 1, &errorText), 0)
      << text(errorText);
  EXPECT_EQ(snapshot(sessionOf(old)).kind, vyx::kTaskKindChannels);
  VyrDestroyTask110(old, nullptr);
  // A kind or a route that cannot be taken refuses the text.
  const struct {
    const char* entry;
    int32_t code;
  } refusals[] = {{"TaskKind = Sometimes", kErrorConfigurationSyntax},
                  {"Route0.Signal = 5\nRoute0.Terminal = /Dev1/PFI5", kErrorSignalNotRoutable},
                  {"Route0.Signal = 12487\nRoute0.Terminal = /Dev1/PFI99", kErrorTerminalNotFound}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.entry);
    RefnumCookie bad = oxkrtTesting::newRefnum("bad");
    const std::string ini = std::string("[Task bad]\nChannels = Dev1/ai0\n") + r.entry + "\n";
    EXPECT_EQ(VyrCreateTaskFromString(bad, str("bad"), 0, str(ini), 1, &errorText), r.code) << text(errorText);
    EXPECT_EQ(sessionOf(bad), nullptr);
  }
}

// --- Clones and the assistant's data ---

TEST_F(StoreTest, ACloneIsAnEqualChannelAndTheAssistantsDataIsFound) {
  tTask* source = taskWithTemp("cloneSource");
  ASSERT_EQ(VyrSaveChannel(source, str("temp"), str("original"), str(""), 0, 1, 1, 0, &errorText), 0);
  EXPECT_EQ(VyrCloneGlobalChannel(str("original"), str(" cloned "), nullptr, str(""), &errorText), 0)
      << text(errorText);
  EXPECT_EQ(VyrCloneGlobalChannel(str("original"), str("cloned"), nullptr, nullptr, &errorText), kErrorStoredNameInUse);
  EXPECT_EQ(VyrCloneGlobalChannel(str("missing"), str("x"), nullptr, nullptr, &errorText), kErrorStoredChannelNotFound);
  tTask* fromClone = create("fromClone", "cloned");
  ASSERT_NE(fromClone, nullptr);
  vyx::tChannel expected = snapshot(source).channels[0];
  expected.name = u"cloned";
  EXPECT_EQ(differences(snapshot(fromClone).channels.at(0), expected), "");
  LStrHandle* rendered = slot();
  ASSERT_EQ(VyrSaveTaskToIniString(nullptr, fromClone, nullptr, rendered, &errorText), 0) << text(errorText);
  EXPECT_NE(text(*rendered).find("[Chan cloned]"), std::string::npos) << "the global channel it uses\n"
                                                                       << text(*rendered);

  RefnumCookie assistant = oxkrtTesting::newRefnum("assisted");
  ASSERT_EQ(VyrCreateAssistantTask(assistant, str("assisted"), nullptr, 1, str("[Task a]\nChannels = Dev1/ai3\n"),
                                   &errorText),
            0)
      << text(errorText);
  ASSERT_EQ(VyrSaveTask(sessionOf(assistant), str("assisted"), nullptr, 0, 1, 1, 0, &errorText), 0);
  ASSERT_EQ(VyrSaveChannel(sessionOf(assistant), str("Dev1/ai3"), str("assistedChannel"), nullptr, 0, 1, 1, 0,
                           &errorText),
            0);
  ASSERT_EQ(VyrSaveTask(source, str("plain"), nullptr, 0, 1, 1, 0, &errorText), 0);
  struct Case {
    const char* name;
    bool channel;
    int32_t code;
    uint32_t present;
  } cases[] = {{"assisted", false, 0, 1},
               {"plain", false, 0, 0},
               {"unknown", false, kErrorTaskNotFound, 0},
               {"assistedChannel", true, 0, 1},
               {"original", true, 0, 0},
               {"unknown", true, kErrorStoredChannelNotFound, 0}};
  for (const Case& c : cases) {
    uint32_t present = 7;
    auto test = c.channel ? VyrPersistedChannelBLObPresent : VyrPersistedTaskAssistantBLObPresent;
    EXPECT_EQ(test(str(c.name), &present, &errorText), c.code) << c.name;
    EXPECT_EQ(present, c.present) << c.name;
    EXPECT_EQ(test(str(c.name), nullptr, &errorText), c.code) << c.name << ": the status only";
  }
  VyrDestroyTask110(assistant, nullptr);
}

}  // namespace
