// The configuration-file exports as a host program calls them: a store's
// tasks, global channel and scale exported in either form and imported
// into other stores, what the framework receives, refused lines and names,
// and a failed export that leaves the file as it was.
#include <filesystem>
#include <string>
#include <vector>

#include <qzvyx/storage.h>

#include "storeTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace storeTest;
using taskTest::sessionOf;
using nQZMSAI100::tTask;
using oxkrtTest::text;

constexpr uint8_t kIni = 0, kTab = 1;

const char* const kSource =
    "[Task Alpha]\n"
    "Channels = Dev1/ai0\n"
    "Timing.Rate = 500\n"
    "\n"
    "[Task Beta]\n"
    "Channels = Volts\n"
    "\n"
    "[Chan Volts]\n"
    "PhysicalChannel = Dev1/ai1\n"
    "Minimum = -2\n"
    "Maximum = 2\n"
    "\n"
    "[Scale Table1]\n"
    "StorageClass = 3\n"
    "Value.0x1929 = I32 3\n"
    "Value.0x1930 = F64[] 0, 10\n"
    "Value.0x1931 = F64[] 0, 100\n"
    "Value.0x18F7 = I32 10348\n"
    "Value.0x195B = String \"units\"\n";

class ConfigurationFiles : public tracingTests::tTraced<StoreTest> {
 protected:
  void TearDown() override {
    for (const std::filesystem::path& p : files_) {
      std::error_code error;
      std::filesystem::remove(p, error);
      std::filesystem::remove(p.string() + ".lock", error);
    }
    tTraced::TearDown();
  }
  // A file of this test's own, removed at the end (`text`: its content).
  std::filesystem::path file(const std::string& name, const char* content = nullptr) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path p = testSupport::programDirectory() /
                              (std::string("cfg_") + info->name() + "_" + name);
    std::filesystem::remove(p);
    if (content) std::ofstream(p, std::ios::binary) << content;
    files_.push_back(p);
    return p;
  }
  LStrHandle str(const std::string& s) { return StoreTest::str(s); }
  LStrHandle str(const char* s) { return StoreTest::str(s); }
  LStrHandle str(const std::filesystem::path& p) { return StoreTest::str(p.string()); }

  int32_t exportTo(const std::filesystem::path& to, const std::filesystem::path& store, uint8_t form,
                   uint8_t flag = 0) {
    return (form == kIni ? VyrExportConfigurationIni : VyrExportConfigurationTabDelimited)(
        str(to), nullptr, nullptr, str(store), flag, &errorText);
  }
  int32_t importFrom(const std::filesystem::path& from, const std::filesystem::path& store, uint8_t form,
                     uint8_t flag = 0) {
    return (form == kIni ? VyrImportConfigurationIni : VyrImportConfigurationTabDelimited)(str(from), str(store), flag,
                                                                                          &errorText);
  }

 private:
  std::vector<std::filesystem::path> files_;
};

// Export, import into an empty store, export again: the same bytes in each
// form and across them, every object with a GUID of its new store, all in
// one change.
TEST_F(ConfigurationFiles, RoundTripsGiveTheSameObjectsAndBytes) {
  const std::filesystem::path source = file("source.ini", kSource);
  struct Road {
    const char* name;
    std::vector<uint8_t> forms;  // the form of each leg's export and import
  } roads[] = {{"INI", {kIni, kIni}}, {"tab-delimited", {kTab, kTab}}, {"INI, tab-delimited, INI", {kIni, kTab, kIni}}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::filesystem::path from = source;
    std::string firstIni;
    for (size_t leg = 0; leg < road.forms.size(); ++leg) {
      const std::filesystem::path exported = file(std::string(road.name).substr(0, 3) + std::to_string(leg) + ".txt");
      ASSERT_EQ(exportTo(exported, from, road.forms[leg]), 0) << text(errorText);
      const std::filesystem::path into = file(std::string(road.name).substr(0, 3) + std::to_string(leg) + "_into.ini");
      ASSERT_EQ(importFrom(exported, into, road.forms[leg]), 0) << text(errorText);
      const std::string stored = fileText(into);
      EXPECT_NE(stored.find("ChangeNumber = 1\n"), std::string::npos) << stored;
      EXPECT_NE(stored.find("[Scale Table1]\nGUID = {"), std::string::npos) << stored;
      const std::filesystem::path again = file(std::string(road.name).substr(0, 3) + std::to_string(leg) + "_again.txt");
      ASSERT_EQ(exportTo(again, into, road.forms[leg]), 0) << text(errorText);
      EXPECT_EQ(fileText(again), fileText(exported));
      if (road.forms[leg] == kIni) {
        if (firstIni.empty()) firstIni = fileText(exported);
        EXPECT_EQ(fileText(exported), firstIni);
      }
      from = into;
    }
  }
  const std::filesystem::path tab = file("form.txt");
  ASSERT_EQ(exportTo(tab, source, kTab), 0);
  EXPECT_EQ(fileText(tab).rfind("Task\tAlpha\nChannels\tDev1/ai0\nTiming.Rate\t500\n", 0), 0u) << fileText(tab);
  EXPECT_NE(fileText(tab).find("Scale\tTable1\nStorageClass\t3\n"), std::string::npos) << fileText(tab);
}

// An INI export is a store: a storage session on it lists the objects.
TEST_F(ConfigurationFiles, AnIniExportOpensAsAStore) {
  const std::filesystem::path source = file("source.ini", kSource), exported = file("exported.ini");
  ASSERT_EQ(exportTo(exported, source, kIni), 0) << text(errorText);
  uint32_t session = 0;
  ASSERT_EQ(VyrStorage_getSession(str(exported), &session, &errorText), 0) << text(errorText);
  for (auto [storageClass, names] : {std::pair{nQZVYXA100::kStorageClassTask, "Alpha,Beta,"},
                                     std::pair{nQZVYXA100::kStorageClassGlobalChannel, "Volts,"},
                                     std::pair{nQZVYXA100::kStorageClassScale, "Table1,"}}) {
    LStrArrayHandle list = nullptr;
    ASSERT_EQ(VyrStorage_getObjectNamesForClass(session, storageClass, &list, &errorText), 0) << text(errorText);
    std::string listed;
    const int32_t count = list ? *reinterpret_cast<int32_t*>(*list) : 0;
    LStrHandle* slots = list ? reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*list) + 8) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
      listed += text(slots[i]) + ",";
      oxkrtTest::dispose(slots[i]);
    }
    if (list) DSDisposeHandle(reinterpret_cast<UHandle>(list));
    EXPECT_EQ(listed, names);
  }
  EXPECT_EQ(VyrStorage_releaseSession(session, &errorText), 0);
}

// Imported into the default store, the task is made by name and starts,
// and the scale serves a channel's creation.
TEST_F(ConfigurationFiles, TheImportedTaskStarts) {
  const std::filesystem::path source = file("source.ini", kSource), exported = file("exported.txt");
  ASSERT_EQ(exportTo(exported, source, kTab), 0) << text(errorText);
  ASSERT_EQ(VyrImportConfigurationTabDelimited(str(exported), str(""), 0, &errorText), 0) << text(errorText);
  RefnumCookie refnum = oxkrtTesting::newRefnum("copied");
  ASSERT_EQ(VyrCreateTask110(refnum, str("copied"), str("Beta"), 1, nullptr, &errorText), 0) << text(errorText);
  tTask* task = sessionOf(refnum);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(snapshot(task).channels.size(), 1u);
  EXPECT_EQ(VyrControl(task, nQZMSAI100::kActionStart, &errorText), 0) << text(errorText);
  VyrDestroyTask110(refnum, nullptr);
  // The imported scale scales a new channel: 0..50 through the table is 0..5 V.
  RefnumCookie scaled = oxkrtTesting::newRefnum("scaled");
  EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, scaled, str("Dev1/ai2"), str("scaled"), -1, 0.0, 50.0,
                                   nQZVYXA100::kUnitsFromCustomScale, str("Table1"), nullptr, nullptr),
            0);
  VyrDestroyTask110(scaled, nullptr);
}

// The four exports as the framework receives them: the format alone tells
// the forms apart, the texts arrive untrimmed (null: empty), the flag byte
// as it is, and the two pointers of an export change nothing; none traces.
TEST_F(ConfigurationFiles, TheFrameworkReceivesTheFormatTheTextsAndTheFlag) {
  const std::filesystem::path source = file("source.ini", kSource);
  const std::filesystem::path out = file("out.ini");
  tool->clear();
  qzvyxTesting::clearCallLog();
  int pointee = 7;
  VyrExportConfigurationIni(str(" " + out.string()), &pointee, &errorText, str(source.string() + " "), 2, &errorText);
  VyrExportConfigurationTabDelimited(nullptr, nullptr, nullptr, nullptr, 0, &errorText);
  VyrImportConfigurationIni(str(" a "), nullptr, 255, &errorText);
  VyrImportConfigurationTabDelimited(nullptr, str("\tb"), 1, &errorText);
  const auto exports = qzvyxTesting::callsTo("exportTasksChannelsScalesToFile");
  const auto imports = qzvyxTesting::callsTo("importTasksChannelsScalesFromFile");
  ASSERT_EQ(exports.size(), 2u);
  ASSERT_EQ(imports.size(), 2u);
  auto args = [](const qzvyxTesting::tCall& call) {
    std::string joined;
    for (const auto& a : call.arguments) joined += a.name + "=" + a.value + ";";
    return joined;
  };
  EXPECT_EQ(args(exports[0]), "file= " + out.string() + ";store=" + source.string() + " ;format=0;replace=2;");
  EXPECT_EQ(args(exports[1]), "file=;store=;format=1;replace=0;");
  EXPECT_EQ(args(imports[0]), "file= a ;format=0;store=;replace=255;");
  EXPECT_EQ(args(imports[1]), "file=;format=1;store=\tb;replace=1;");
  EXPECT_TRUE(tool->calls().empty());
}

// A line that cannot be read is named and changes nothing; a name in use
// is refused with flag 0 and replaced with flag 1.
TEST_F(ConfigurationFiles, RefusedLinesAndNamesInUseChangeNothing) {
  const std::filesystem::path store = file("store.ini", kSource);
  const std::string before = fileText(store);
  const struct {
    const char* name;
    const char* text;
    uint8_t form;
    int32_t code;
    const char* named;  // in the error text
  } cases[] = {
      {"a line without a tab", "Task\tNew\nChannels\tDev1/ai2\n\n\n\n\nnot a key value line\n", kTab,
       kErrorConfigurationSyntax, "7"},
      {"a value that cannot be read", "[Task New]\nChannels = Dev1/ai2\n\n\n\n\nTiming.Rate = fast\n", kIni,
       kErrorConfigurationSyntax, "7"},
      {"a stored value that cannot be read", "Scale\tNew\nStorageClass\t3\nValue.0x1929\tI32 x\n", kTab,
       kErrorConfigurationSyntax, "3"},
      {"an object twice", "[Chan X]\nPhysicalChannel = Dev1/ai2\n[Chan x]\nPhysicalChannel = Dev1/ai3\n", kIni,
       kErrorConfigurationSyntax, "3"},
      {"a section of nothing known", "[Tasks New]\nChannels = Dev1/ai2\n", kIni, kErrorConfigurationSyntax, "1"},
      {"a name in use", "Task\tNew\nChannels\tDev1/ai2\nChan\tvolts\nPhysicalChannel\tDev1/ai3\n", kTab,
       kErrorStoredNameInUse, "volts"},
      {"a list that does not end", "Scale\tNew\nValue.0x1930\tF64[] \"1, 2\n", kTab, kErrorConfigurationSyntax, "2"},
      {"a number beyond its type", "[Scale New]\nValue.0x1929 = I32 99999999999\n", kIni, kErrorConfigurationSyntax,
       "2"},
      {"a name with a control character", "Chan\tNe\x01w\nPhysicalChannel\tDev1/ai2\n", kTab,
       kErrorNameInvalidCharacter, "Ne"},
      {"a channel of no device", "Chan\tNew\nPhysicalChannel\tDev9/ai0\n", kTab, kErrorDeviceNotFound, "Dev9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path bad = file("bad.txt", c.text);
    EXPECT_EQ(importFrom(bad, store, c.form), c.code);
    EXPECT_NE(text(errorText).find(c.named), std::string::npos) << text(errorText);
    EXPECT_EQ(fileText(store), before);
  }
  EXPECT_EQ(importFrom(file("none.ini"), store, kIni), kErrorFileNotReadable);
  EXPECT_EQ(VyrImportConfigurationIni(str(file("x.ini")), str(store), 0, nullptr), kErrorFileNotReadable);
  const std::filesystem::path other = file("other.txt", "Chan\tvolts\nPhysicalChannel\tDev1/ai3\n");
  ASSERT_EQ(importFrom(other, store, kTab, 1), 0) << text(errorText);
  const std::string replaced = fileText(store);
  EXPECT_NE(replaced.find("[Chan volts]\nGUID = {"), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("PhysicalChannel = Dev1/ai3\n"), std::string::npos) << replaced;
  EXPECT_EQ(replaced.find("Dev1/ai1"), std::string::npos) << replaced;
}

// An export onto an existing file without the flag, or one whose write
// fails, leaves the file as it was and no temporary file beside it.
TEST_F(ConfigurationFiles, AFailedExportLeavesTheFileAsItWas) {
  const std::filesystem::path source = file("source.ini", kSource), target = file("target.ini", "old\n");
  EXPECT_EQ(exportTo(target, source, kIni, 0), kErrorFileExists);
  EXPECT_NE(text(errorText).find(target.filename().string()), std::string::npos) << text(errorText);
  qzvyxTesting::failStoreWrites(1);
  EXPECT_EQ(exportTo(target, source, kTab, 1), kErrorFileNotWritable);
  qzvyxTesting::failStoreWrites(0);
  EXPECT_EQ(fileText(target), "old\n");
  size_t beside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
    beside += entry.path().filename().string().rfind(target.filename().string() + ".", 0) == 0;
  EXPECT_EQ(beside, 0u);
  EXPECT_EQ(exportTo(target, source, kIni, 1), 0) << text(errorText);
  EXPECT_EQ(fileText(target).substr(0, 13), "[Task Alpha]\n");
  EXPECT_EQ(VyrExportConfigurationIni(str(""), nullptr, nullptr, str(source), 1, &errorText), kErrorFileNotReadable);
}

}  // namespace
