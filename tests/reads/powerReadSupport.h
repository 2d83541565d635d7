// What the power read tests share: tasks of a supply's outputs or of
// calculated powers, made through the exports, and host arrays that the
// test gives back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <qzvyx/channelApi.h>

#include "waveformReadSupport.h"

namespace powerTest {

using namespace waveformTest;

class PowerReadTest : public WaveformReadTest {
 protected:
  void TearDown() override {
    for (UHandle h : arrays_) EXPECT_EQ(DSDisposeHandle(h), 0);
    qzvyxTesting::setPowerLoad(u"Dev3/power0", 10.0);
    WaveformReadTest::TearDown();
  }

  // A task of the supply's outputs, each sourcing the same setpoints.
  tTask* supplyTask(const std::string& physical = "Dev3/power0:1", double volts = 5.0, double amps = 1.0,
                    uint32_t enable = 1) {
    RefnumCookie refnum = newTask(nullptr);
    EXPECT_EQ(VyrCreateAIPowerChan(nullptr, refnum, str(physical), str(""), volts, amps, enable, str(""), str("")),
              0);
    return sessionOf(refnum);
  }
  // A task of powers calculated from the voltage inputs and the current inputs.
  tTask* calculatedTask(const std::string& voltages, const std::string& currents) {
    RefnumCookie refnum = newTask(nullptr);
    EXPECT_EQ(VyrCreateAICalculatedPowerChan(nullptr, refnum, str(voltages), str(currents), str(""), kTerminalDefault,
                                             -10, 10, -0.02, 0.02, nQZVYXA100::kPowerUnitsWatts,
                                             nQZVYXA100::kShuntExternal, 249.0, str(""), str(""), str("")),
              0);
    return sessionOf(refnum);
  }

  // An empty host array (of any rank up to 2), given back after the test.
  UHandle array() { return arrays_.emplace_back(DSNewHClr(16)); }
  static std::vector<int32_t> dims(UHandle h, int rank) {
    std::vector<int32_t> d(static_cast<size_t>(rank));
    std::memcpy(d.data(), *h, 4 * size_t(rank));
    return d;
  }
  // The elements of a host array: 1-D ones of 2-byte elements from byte 4,
  // the others from byte 8.
  template <class T>
  static T at(UHandle h, int rank, size_t i) {
    T value;
    const size_t offset = rank == 1 && sizeof(T) < 8 ? 4 : 8;
    std::memcpy(&value, *h + offset + i * sizeof(T), sizeof(T));
    return value;
  }

 private:
  std::vector<UHandle> arrays_;
};

}  // namespace powerTest
