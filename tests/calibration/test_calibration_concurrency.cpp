// Calibration sessions from several threads: sessions on two devices
// adjusted and committed side by side, and a close racing adjustments of the
// same session, which then fail with the closed session's error.
#include <oxkrt_testing.h>
#include <qzvyxfu_testing.h>

#include <atomic>
#include <thread>
#include <vector>

#include "readTestSupport.h"

namespace readTest {
namespace {

class CalibrationConcurrency : public ReadTest {
 protected:
  void SetUp() override {
    ReadTest::SetUp();
    qzvyxTesting::closeAllCalibrationSessions();
    qzvyxTesting::resetDeviceStates();
  }
  void TearDown() override {
    qzvyxTesting::closeAllCalibrationSessions();
    qzvyxTesting::resetDeviceStates();
    ReadTest::TearDown();
  }
};

TEST_F(CalibrationConcurrency, SessionsOnTwoDevicesRunSideBySide) {
  std::atomic<int> failures{0};
  auto calibrate = [&](const char* device) {
    LStrHandle name = hostString(device), password = hostString("calibrate");
    for (int round = 0; round < 20; ++round) {
      uint32_t handle = 0;
      if (VyrInitExtCal(name, password, &handle, nullptr) != 0) ++failures;
      for (int i = 0; i < 5; ++i)
        if (VyrGorlineCalAdjust(handle, 1.0 + i, nullptr) != 0) ++failures;
      if (VyrCloseExtCal(handle, round % 2, nullptr) != 0) ++failures;
    }
    oxkrtTest::dispose(name);
    oxkrtTest::dispose(password);
  };
  std::thread one(calibrate, "Dev1"), two(calibrate, "Dev2");
  one.join();
  two.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(CalibrationConcurrency, ACloseRacingAdjustmentsEndsThemWithAnError) {
  uint32_t handle = 0;
  LStrHandle name = str("Dev1"), password = str("calibrate");
  ASSERT_EQ(VyrInitExtCal(name, password, &handle, nullptr), 0);
  std::atomic<bool> closed{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> adjusters;
  for (int t = 0; t < 3; ++t)
    adjusters.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const bool wasClosed = closed.load();
        const int32_t code = VyrGorlineCalAdjust(handle, 2.0, nullptr);
        if (code != 0 && code != kErrorCalibrationSessionNotFound) ++unexpected;
        if (wasClosed && code == 0) ++unexpected;
      }
    });
  std::thread closer([&] {
    EXPECT_EQ(VyrCloseExtCal(handle, 0, nullptr), 0);
    closed = true;
  });
  closer.join();
  for (std::thread& t : adjusters) t.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(VyrGorlineCalAdjust(handle, 2.0, nullptr), kErrorCalibrationSessionNotFound);
}

}  // namespace
}  // namespace readTest
