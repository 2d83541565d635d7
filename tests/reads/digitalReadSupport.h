// What the digital read tests share: tasks of digital-input channels made
// through the library's exports, and the line states and port values the
// simulated reader delivers.
#pragma once

#include <string>
#include <vector>

#include "readTestSupport.h"

namespace readTest {

// A channel of the lines or ports given, one channel for all of them.
inline constexpr int32_t kOneChannelForAllLines = 1;
// One channel for each line.
inline constexpr int32_t kOneChannelPerLine = 0;

struct tDigitalChannels {
  std::string lines;
  int32_t grouping = kOneChannelForAllLines;
};

class DigitalReadTest : public ReadTest {
 protected:
  // A task of digital-input channels, one VyrCreateDIChan for each entry,
  // clocked at `rate` (0: on demand) for `samples` per channel.
  tTask* digitalTask(const std::string& name, const std::vector<tDigitalChannels>& channels, int32_t mode = kFinite,
                     uint64_t samples = 1000, double rate = 0.0) {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    refnums_.push_back(refnum);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(""), &errorText), 0) << oxkrtTest::text(errorText);
    tTask* task = sessionOf(refnum);
    for (const tDigitalChannels& c : channels)
      EXPECT_EQ(VyrCreateDIChan(nullptr, refnum, str(c.lines), str(""), c.grouping, str(""), errorOut), 0)
          << c.lines << ": " << oxkrtTest::text(errorOut);
    if (rate > 0) {
      EXPECT_EQ(sampleClock(task, mode, samples, rate), 0) << oxkrtTest::text(errorText);
    }
    return task;
  }
  // Three channels of eight lines, one for each port of Dev1.
  tTask* threePorts(const std::string& name, int32_t mode = kFinite, uint64_t samples = 1000, double rate = 0.0) {
    return digitalTask(name, {{"Dev1/port0"}, {"Dev1/port1"}, {"Dev1/port2"}}, mode, samples, rate);
  }

 public:
  // Channel `channel`'s lines at the run's sample as a port value, the first
  // line lowest.
  static uint32_t expectedPort(tTask* task, uint32_t channel, uint64_t sample) {
    const std::vector<uint8_t> states = qzvyxTesting::expectedLineStates(task, channel, sample);
    uint32_t value = 0;
    for (size_t line = 0; line < states.size(); ++line) value |= uint32_t(states[line]) << line;
    return value;
  }
  // The elements of a host array of `rank` dimensions as unsigned values.
  template <class T>
  static std::vector<uint32_t> elements(UHandle a, int32_t rank, size_t count) {
    std::vector<uint32_t> values;
    for (size_t i = 0; i < count; ++i) values.push_back(at<T>(a, rank, i));
    return values;
  }

 protected:
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    ReadTest::TearDown();
  }

 private:
  std::vector<RefnumCookie> refnums_;
};

}  // namespace readTest
