// What the channel export tests share: the host fixture of the task tests,
// host strings for the arguments, and a refnum whose task the test removes.
#pragma once

#include <qzvyx/channelApi.h>

#include "taskTestSupport.h"

namespace channelTest {

using namespace taskTest;
using oxkrtTest::hostString;

inline constexpr int32_t kVolts = nQZVYXA100::kVoltageUnitsVolts;
inline constexpr int32_t kDefault = nQZVYXA100::kTerminalDefault;

class ChannelTest : public TaskTest {
 private:
  std::vector<RefnumCookie> refnums_;
  std::vector<LStrHandle> handles_;

 protected:
  void SetUp() override {
    TaskTest::SetUp();
    namesOut = str("");
    errorOut = str("");
  }
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    for (LStrHandle& handle : handles_) oxkrtTest::dispose(handle);
    TaskTest::TearDown();
  }
  // A refnum that names no task yet; its task is destroyed after the test.
  RefnumCookie refnum(const std::string& name) {
    RefnumCookie cookie = oxkrtTesting::newRefnum(name);
    refnums_.push_back(cookie);
    return cookie;
  }
  // A host string freed after the test.
  LStrHandle str(const std::string& text) { return handles_.emplace_back(hostString(text)); }

  int32_t aiVoltage(RefnumCookie task, const std::string& physical, const std::string& names = "",
                    double minimum = -10.0, double maximum = 10.0, int32_t units = kVolts,
                    const std::string& scale = "") {
    return VyrCreateAIVoltageChan(nullptr, task, str(physical), str(names), kDefault, minimum, maximum, units,
                                  str(scale), namesOut, errorOut);
  }

  LStrHandle namesOut = nullptr;
  LStrHandle errorOut = nullptr;
};

}  // namespace channelTest
