// The configuration store of a host context, read from the host
// application's settings, and the flush of a task's pending host events.
#include <gtest/gtest.h>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>

#include "allocationSweep.h"
#include "oxkrtTestSupport.h"
#include "source/qzoxkai/tasks/oxkutility.h"

namespace nQZOXKAI100 {
namespace {

const std::string kAppStore = "QZ-Vyrex.ApplicationStorageFile";
const std::string kOffline = "QZ-Vyrex.OfflineStorage";

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

tCaseInsensitiveWString scaleName(const char* text) {
  tCaseInsensitiveWString out;
  for (const char* c = text; *c; ++c) out.str().push_back(static_cast<char16_t>(*c));
  return out;
}

class StorageLocation : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    oxkrtTesting::setApplicationPath("C:\\apps\\host");
  }
  void TearDown() override {
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
  // The store of a context; every case uses an application reference of its
  // own, since a reference's application store is read once and remembered.
  std::string location(uint32_t reference, int32_t* code = nullptr) {
    tCaseInsensitiveWString url;
    tStatusRecord status;
    getStorageURLForHostContext(&reference, nullptr, url, status);
    if (code) *code = status.code;
    return narrow(url.str());
  }
};

TEST_F(StorageLocation, ApplicationStoreByKindOfPath) {
  struct Case {
    uint32_t reference;
    std::string setting, location;
  };
  const Case cases[] = {
      {11, "D:\\stores\\tasks.ini", "127.0.0.1:INIFILESTORAGE=D:\\stores\\tasks.ini"},
      {12, "\\\\server\\tasks.ini", "127.0.0.1:INIFILESTORAGE=\\\\server\\tasks.ini"},
      {13, "config\\tasks.ini", "127.0.0.1:INIFILESTORAGE=C:\\apps\\host\\config\\tasks.ini"},
      {14, "", "127.0.0.1:INIFILESTORAGE=C:\\apps\\host\\"},
  };
  for (const Case& c : cases) {
    oxkrtTesting::setConfigSetting(c.reference, kAppStore, c.setting);
    int32_t code = 1;
    EXPECT_EQ(location(c.reference, &code), c.location) << c.setting;
    EXPECT_EQ(code, 0);
  }
}

TEST_F(StorageLocation, EachHostContextKeepsItsOwnStore) {
  oxkrtTesting::setConfigSetting(21, kAppStore, "D:\\first.ini");
  oxkrtTesting::setConfigSetting(22, kAppStore, "D:\\second.ini");
  EXPECT_EQ(location(21), "127.0.0.1:INIFILESTORAGE=D:\\first.ini");
  EXPECT_EQ(location(22), "127.0.0.1:INIFILESTORAGE=D:\\second.ini");
  // Read once per context: a later change of the setting is not seen.
  oxkrtTesting::setConfigSetting(21, kAppStore, "D:\\changed.ini");
  EXPECT_EQ(location(21), "127.0.0.1:INIFILESTORAGE=D:\\first.ini");
}

TEST_F(StorageLocation, WithoutAnApplicationStoreTheOfflineStoreServes) {
  oxkrtTesting::setConfigSetting(31, kOffline, "offline://store");
  EXPECT_EQ(location(31), "offline://store");
  // The missing application setting was remembered too: it is not read again.
  oxkrtTesting::setConfigSetting(31, kAppStore, "D:\\late.ini");
  EXPECT_EQ(location(31), "offline://store");
}

TEST_F(StorageLocation, OfflineReadRefusals) {
  int32_t code = 0;
  oxkrtTesting::setConfigSetting(41, "unrelated", "x");  // a known application without settings
  EXPECT_EQ(location(41, &code), "");
  EXPECT_EQ(code, 0);
  oxkrtTesting::setConfigSettingResult(0, kOffline, 1424);
  EXPECT_EQ(location(0, &code), "");  // unknown application with reference 0: no error
  EXPECT_EQ(code, 0);
  oxkrtTesting::setConfigSetting(42, "unrelated", "x");
  oxkrtTesting::setConfigSettingResult(42, kOffline, 1424);
  location(42, &code);
  EXPECT_EQ(code, kErrorItemNotSupported);
}

// A store the host is out of memory for (the setting, its copy, the
// application's path) is not known yet: an error, and not remembered, so
// that the next call reads it again.
TEST_F(StorageLocation, AStoreThatRunsOutOfMemoryIsAnErrorAndIsReadAgain) {
  oxkrtTesting::setConfigSetting(61, kAppStore, "D:\\stores\\tasks.ini");
  oxkrtTesting::setConfigSettingResult(61, kAppStore, kHostOutOfMemory);
  int32_t code = 0;
  EXPECT_EQ(location(61, &code), "");
  EXPECT_EQ(code, kErrorOutOfMemory);
  oxkrtTesting::setConfigSettingResult(61, kAppStore, kHostNoError);
  EXPECT_EQ(location(61, &code), "127.0.0.1:INIFILESTORAGE=D:\\stores\\tasks.ini");
  EXPECT_EQ(code, 0);

  // Each host allocation of a relative store's reading failing in turn.
  oxkrtTesting::setConfigSetting(62, kAppStore, "config\\tasks.ini");
  const int32_t last = allocationSweep::eachFailedAllocation(
      oxkrtTesting::failAllocation, oxkrtTesting::allocationCount, [] {}, [&] {
        int32_t failed = 0;
        location(62, &failed);
        return failed;
      },
      [](long n, int32_t failed) { EXPECT_EQ(failed, kErrorOutOfMemory) << "allocation " << n; }, 100);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(location(62), "127.0.0.1:INIFILESTORAGE=C:\\apps\\host\\config\\tasks.ini");
}

TEST_F(StorageLocation, ProjectUrlExportWithANullReference) {
  LStrHandle url = nullptr;
  EXPECT_EQ(VyrGetProjectURLFromOXK(nullptr, &url), 0);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(oxkrtTest::text(url), "");
  oxkrtTest::dispose(url);
}

TEST_F(StorageLocation, TheVariantNamesTheApplicationReference) {
  oxkrtTesting::setConfigSetting(51, kAppStore, "D:\\variant.ini");
  OxkVariant variant = nullptr;
  const std::string name = oxkrtTest::lengthPrefixed("targetAppRef");
  ASSERT_EQ(OxkVariantPStrSetUI32Attr(&variant, oxkrtTest::asPStr(name), 51), 0);
  uint32_t reference = 0;
  tCaseInsensitiveWString url;
  tStatusRecord status;
  getStorageURLForHostContext(&reference, variant, url, status);
  EXPECT_EQ(reference, 51u);
  EXPECT_EQ(narrow(url.str()), "127.0.0.1:INIFILESTORAGE=D:\\variant.ini");
  oxkrtTesting::disposeVariant(variant);
}

TEST_F(StorageLocation, EventFlushNamesTheTaskAndTheClass) {
  EXPECT_EQ(areEventsSupported(), 1u);
  int task = 0;
  tStatusRecord status;
  flushPendingHostEvents(&task, status);
  EXPECT_EQ(status.code, 0);
  std::vector<oxkrtTesting::tObjectManagerCall> calls = oxkrtTesting::objectManagerCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, "OMFlushPendingEvents");
  EXPECT_EQ(calls.back().refnum, &task);
  EXPECT_EQ(calls.back().library, "QZVYR");
  EXPECT_EQ(calls.back().className, "Task");
  EXPECT_EQ(calls.back().code, 21);
}

TEST_F(StorageLocation, TheScaleFormOfANameAppendsTheApplicationsStore) {
  uint32_t withStore = 4101, without = 4102;
  oxkrtTesting::setConfigSetting(withStore, "QZ-Vyrex.ApplicationStorageFile", "D:\\s.ini");
  oxkrtTesting::setConfigSetting(without, "unrelated", "x");  // a known application without a store
  tStatus2 status;
  tCaseInsensitiveWString name = scaleName("Scale");
  appendAppRefURL(&withStore, name, status);
  EXPECT_EQ(narrow(name.str()), "Scale::||::URL=127.0.0.1:INIFILESTORAGE=D:\\s.ini");
  tCaseInsensitiveWString bare = scaleName("Scale");
  appendAppRefURL(&without, bare, status);
  EXPECT_EQ(narrow(bare.str()), "Scale::||::URL=");
  EXPECT_EQ(status.getCode(), 0);

  // An error already held leaves the name as it is.
  tStatus2 failed;
  failed.setCode(kErrorOutOfMemory, "test", "test", 1);
  tCaseInsensitiveWString kept = scaleName("Scale");
  appendAppRefURL(&withStore, kept, failed);
  EXPECT_EQ(narrow(kept.str()), "Scale");
}

}  // namespace
}  // namespace nQZOXKAI100
