// What the calibration tests share: a fixture whose default store is a
// file of the test's own, drifted front ends, reads of new tasks and the
// calibration dates, all through the library's exports as a host calls them.
#pragma once

#include <oxkrt_testing.h>
#include <qzvyxfu_testing.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "readTestSupport.h"

namespace readTest {

constexpr const char* kChildVariable = "QZ_CALIBRATION_CHILD";
constexpr const char* kPassword = "calibrate";
constexpr double kDriftGain = 1.01, kDriftOffset = 0.02;

class Calibration : public ReadTest {
 protected:
  void SetUp() override {
    ReadTest::SetUp();
    qzvyxTesting::closeAllCalibrationSessions();
    qzvyxTesting::resetDeviceStates();
    qzvyxTesting::setCalibrationPointCount(3);
    if (!std::getenv(kChildVariable)) {
      storePath = std::filesystem::temp_directory_path() /
                  ("qzcal_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
      std::filesystem::remove(storePath);
      qzvyxTesting::setDefaultStore(storePath.u16string());
    }
  }
  void TearDown() override {
    qzvyxTesting::closeAllCalibrationSessions();
    qzvyxTesting::resetDeviceStates();
    if (!std::getenv(kChildVariable)) {
      qzvyxTesting::clearDefaultStore();
      std::filesystem::remove(storePath);
    }
    ReadTest::TearDown();
  }

  static void drift(const char16_t* device = u"Dev1") {
    for (uint32_t i = 0; i < 16; ++i) qzvyxTesting::setFrontEndError(device, i, kDriftGain, kDriftOffset);
  }
  // The first sample of a new on-demand task on the channel.
  double readNew(const std::string& channel = "Dev1/ai0") {
    tTask* task = analogTask("cal" + std::to_string(tasks_++), channel, kFinite, 0, 0.0);
    double value = -1000.0;
    EXPECT_EQ(VyrRead1Chan1SampF64(task, 10.0, &value, errorOut), 0) << oxkrtTest::text(errorOut);
    VyrControl(task, 1, &errorText);
    return value;
  }
  uint32_t open(const char* device = "Dev1", const char* password = kPassword) {
    uint32_t handle = 0;
    EXPECT_EQ(VyrInitExtCal(str(device), str(password), &handle, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_NE(handle, 0u);
    return handle;
  }
  // The date of attribute 0x1862 or 0x1865 of the device, in seconds.
  int64_t dateSeconds(bool external, const char* device = "Dev1") {
    uint32_t words[4] = {7, 7, 7, 7};
    LStrHandle name = str(device);
    EXPECT_EQ((external ? get1865 : get1862)(nullptr, &name, external ? 0x1865 : 0x1862, words, &errorText), 0);
    return int64_t(uint64_t(words[2]) | uint64_t(words[3]) << 32);
  }
  static int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
  std::string storeText() const {
    std::ifstream in(storePath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path storePath;
  int tasks_ = 0;
};

}  // namespace readTest
