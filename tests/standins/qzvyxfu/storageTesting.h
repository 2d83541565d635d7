// What the storage-session tests share: a store file of the test's own,
// seeded with a few objects, and GUIDs as text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <qzvyx/storage.h>
#include <qzvyxfu_testing.h>

#include "programDirectory.h"

namespace storageTest {

using nQZMDBG100::tStatus2;
using nQZPAL100::tSSGUID;

// Text that does not parse fails the test but still returns a GUID, so the caller runs on.
inline tSSGUID guid(const char* text) {
  tSSGUID g;
  int32_t code = 0;
  g._fromString(text, code);
  EXPECT_EQ(code, 0) << text;
  return g;
}

// The objects of the seeded store.
inline const char* const kRack = "11111111-0000-4000-8000-000000000001";
// These repeat the GUIDs written in kSeed, without the braces, and must be changed together with
// it.
inline const char* const kBeta = "11111111-0000-4000-8000-000000000002";
inline const char* const kAlpha = "11111111-0000-4000-8000-000000000003";
// Its Parent is kMissing, which no section of the seed defines.
inline const char* const kOrphan = "11111111-0000-4000-8000-000000000004";
inline const char* const kVoltage = "11111111-0000-4000-8000-000000000005";
inline const char* const kBadName = "11111111-0000-4000-8000-000000000006";
// Only Beta's ClassID; no object of the seed has this GUID.
inline const char* const kClass = "22222222-0000-4000-8000-000000000001";
inline const char* const kMissing = "99999999-0000-4000-8000-000000000000";

// Beta lies under Rack and alpha depends on Beta. Beta also stands before alpha, which is in lower
// case, so the order of the file differs from an alphabetical one.
inline const char* const kSeed =
    "[Store]\n"
    "ChangeNumber = 7\n"
    "\n"
    "[Chassis Rack]\n"
    "GUID = {11111111-0000-4000-8000-000000000001}\n"
    "Simulated = 1\n"
    "\n"
    "[Device Beta]\n"
    "GUID = {11111111-0000-4000-8000-000000000002}\n"
    "Parent = {11111111-0000-4000-8000-000000000001}\n"
    "ClassID = {22222222-0000-4000-8000-000000000001}\n"
    "Value.0x10 = F64 2.5\n"
    "Value.0x11 = String \"two words\"\n"
    "\n"
    "[Device alpha]\n"
    "GUID = {11111111-0000-4000-8000-000000000003}\n"
    "Dependencies = {11111111-0000-4000-8000-000000000002}\n"
    "Value.0x10 = F64 1\n"
    "\n"
    "[Device Orphan]\n"
    "GUID = {11111111-0000-4000-8000-000000000004}\n"
    "Parent = {99999999-0000-4000-8000-000000000000}\n"
    "\n"
    "[Chan Voltage]\n"
    "GUID = {11111111-0000-4000-8000-000000000005}\n"
    "PhysicalChannel = Dev1/ai0\n"
    "\n"
    "[Device Bad]Name]\n"
    "GUID = {11111111-0000-4000-8000-000000000006}\n";

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, just as an empty file does.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A store file named for the running test, seeded (or `text`), removed at the end.
class StoreFile {
 public:
  // Has to be constructed while a test runs, since the path is built from that test's names. Two
  // files in one test need different suffixes, or the second would replace the first.
  explicit StoreFile(const std::string& text = kSeed, const std::string& suffix = "") {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = testSupport::programDirectory() /
            (std::string("storage_") + info->test_suite_name() + "_" + info->name() + suffix + ".ini");
    std::filesystem::remove(path_);
    // An empty text creates no file at all. The temporary stream closes at the end of the
    // statement, so the seed is written out before a session can open the path.
    if (!text.empty()) std::ofstream(path_, std::ios::binary) << text;
  }
  ~StoreFile() {
    std::filesystem::remove(path_);
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(lockPath(), error);
  }
  const std::filesystem::path& path() const { return path_; }
  // Appended to the whole name, so x.ini gives x.ini.lock.
  std::filesystem::path lockPath() const { return std::filesystem::path(path_.string() + ".lock"); }
  std::u16string url() const { return u"127.0.0.1:INIFILESTORAGE=" + path_.u16string(); }
  std::string text() const { return fileText(path_); }

 private:
  std::filesystem::path path_;
};

// A session and its operations, ended at the end of the scope.
struct Session {
  explicit Session(const std::u16string& url) {
    tStatus2 status;
    session = nQZDPAI100::getSession(url, status);
    // Kept for the test to check, because a failure to open is not reported here.
    code = status.getCode();
  }
  ~Session() {
    tStatus2 status;
    if (session) nQZDPAI100::releaseSession(session, status);
  }
  nQZMS100::iStorageSession* session = nullptr;
  int32_t code = 0;
};

// A read or write operation of a session, ended at the end of the scope.
template <class T, T* (*Begin)(nQZMS100::iStorageSession*, tStatus2&), void (*End)(T*, tStatus2&)>
struct Operation {
  // A failed begin is reported as a test failure but does not stop the test.
  explicit Operation(nQZMS100::iStorageSession* session) {
    tStatus2 status;
    operation = Begin(session, status);
    EXPECT_EQ(status.getCode(), 0);
  }
  // Declared after its Session, an operation is destroyed first, and so ends before the session is
  // released.
  ~Operation() {
    tStatus2 status;
    if (operation) End(operation, status);
  }
  T* operator->() const { return operation; }
  T* operation = nullptr;
};
using Reader = Operation<nQZMS100::tStorageSessionReaderWithLock, nQZDPAI100::beginReadOperation,
                         nQZDPAI100::endReadOperation>;
using Writer = Operation<nQZMS100::tStorageSessionWriterWithLock, nQZDPAI100::beginWriteOperation,
                         nQZDPAI100::endWriteOperation>;

}  // namespace storageTest
