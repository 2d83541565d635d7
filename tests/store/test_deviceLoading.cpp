// Devices saved in the default store load as configured devices of their
// class: the wait returns once one has, a task makes a channel on it; a
// device not saved times out, a GUID of no device fails at once, and the
// store serves other threads while a wait blocks.
#include <chrono>
#include <future>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskApi.h>

#include "storageExportsTesting.h"

namespace {

using namespace storageExportsTest;

const std::string kMultifunctionClass = "5a1d0c3e-7b42-4f0e-9c12-000000007a01";

class DeviceLoading : public StorageExports {
 protected:
  uint32_t defaultStore() {
    uint32_t token = 0;
    EXPECT_EQ(VyrStorage_getSession(str(""), &token, &errorText), 0) << text(errorText);
    return token;
  }
  // A device of the multifunction class, named, in the writer's copy.
  std::string createDevice(uint32_t writer, const std::string& name) {
    LStrHandle out = str("");
    EXPECT_EQ(VyrStorage_createDevice(writer, str(kMultifunctionClass), 0, out, &errorText), 0) << text(errorText);
    EXPECT_EQ(VyrStorage_setName(writer, out, str(name), 0, &errorText), 0) << text(errorText);
    return text(out);
  }
  int32_t wait(const std::string& device, uint32_t timeout) { return wait(str(device), timeout); }
  // Makes no handle of the fixture's: safe on another thread.
  static int32_t wait(LStrHandle device, uint32_t timeout) {
    LStrHandle waitText = nullptr;
    const int32_t code = VyrStorage_waitForDeviceToLoad(nullptr, device, timeout, &waitText);
    if (waitText) DSDisposeHandle(reinterpret_cast<UHandle>(waitText));
    return code;
  }
};

TEST_F(DeviceLoading, ASavedDeviceLoadsAndTakesAChannelAndLeavesWhenDeleted) {
  const uint32_t w = writer(defaultStore());
  const std::string device = createDevice(w, "Loaded7");
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);
  EXPECT_EQ(wait(device, 5000), 0);

  nQZMDBG100::tStatus2 status;
  nQZMHWCF100::tDevicePtr configured =
      nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(u"Loaded7", status);
  ASSERT_NE(configured, nullptr);
  EXPECT_EQ(configured->productNumber, 0x7A01u);
  EXPECT_TRUE(configured->simulated);
  nQZMSAI100::tTask* task = nullptr;
  nQZMSAI100::tWideString name = u"onLoaded";
  nQZMSAI100::MAPICreateTask(task, name, u"", u"Loaded7/ai0", nullptr, status);
  EXPECT_EQ(status.getCode(), 0) << "a channel on the loaded device";
  if (task) nQZMSAI100::MAPIDestroyTask(task, nullptr, status);

  // Deleted from the store: gone from the configuration at the next wait,
  // the record held here intact.
  ASSERT_EQ(VyrStorage_deleteObject(w, str(device), 1, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);
  EXPECT_EQ(wait(device, 100), kErrorStoredObjectNotFound);
  nQZMDBG100::tStatus2 gone;
  EXPECT_EQ(nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(u"Loaded7", gone), nullptr);
  EXPECT_EQ(configured->name, u"Loaded7");
}

TEST_F(DeviceLoading, AnUnsavedDeviceTimesOutAndAGuidOfNoDeviceFailsAtOnce) {
  const uint32_t w = writer(defaultStore());
  const std::string unsaved = createDevice(w, "Unsaved7");
  EXPECT_EQ(wait(unsaved, 120), kErrorDeviceLoadTimedOut);
  EXPECT_EQ(wait("99999999-0000-4000-8000-000000000000", 60000), kErrorStoredObjectNotFound);
  // A device whose name a configured device has never loads.
  const std::string clash = createDevice(w, "Dev2");
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);
  EXPECT_EQ(wait(clash, 5000), kErrorDeviceNameInUse);
}

TEST_F(DeviceLoading, OtherThreadsStoreCallsGoOnWhileAWaitBlocks) {
  const uint32_t s = defaultStore();
  const uint32_t w = writer(s);
  const std::string unsaved = createDevice(w, "Pending7");
  LStrHandle pending = str(unsaved);
  auto blocked = std::async(std::launch::async, [pending] { return wait(pending, 1500); });
  // A query and a save of another writer finish while the wait still blocks.
  LStrArrayHandle* guids = outStrings();
  EXPECT_EQ(VyrStorage_getObjectGUIDsForClass(s, 4, guids, &errorText), 0) << text(errorText);
  const uint32_t other = writer(s);
  createDevice(other, "Other7");
  EXPECT_EQ(VyrStorage_save(other, &errorText), 0) << text(errorText);
  EXPECT_EQ(blocked.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the wait still blocks";
  EXPECT_EQ(blocked.get(), kErrorDeviceLoadTimedOut);
}

}  // namespace
