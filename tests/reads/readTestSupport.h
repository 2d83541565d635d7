// What the read tests share: analog tasks set up through the library's own
// exports as a host program does, host arrays the reads size, and the
// values the simulated reader delivers.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <qzvyx/channelApi.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/statusCodes.h>

#include "taskTestSupport.h"

namespace readTest {

using namespace taskTest;
using nQZMSRL100::iScaler;
using nQZMSRL100::tScaledDataFormat;
using oxkrtTest::hostString;

class ReadTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    errorOut = str("");
  }
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    for (LStrHandle& handle : strings_) oxkrtTest::dispose(handle);
    for (UHandle array : arrays_) DSDisposeHandle(array);
    TaskTest::TearDown();
  }

  // A task of voltage channels made with VyrCreateTask110 and
  // VyrCreateAIVoltageChan, clocked at `rate` (0: on demand) for `samples`
  // per channel, finite or continuous.
  tTask* analogTask(const std::string& name, const std::string& channels, int32_t mode = kFinite,
                    uint64_t samples = 1000, double rate = 1000.0) {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    refnums_.push_back(refnum);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(""), &errorText), 0) << oxkrtTest::text(errorText);
    tTask* task = sessionOf(refnum);
    if (!channels.empty()) {
      EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str(channels), str(""), nQZVYXA100::kTerminalDefault, -10.0,
                                       10.0, nQZVYXA100::kVoltageUnitsVolts, str(""), str(""), errorOut),
                0)
          << oxkrtTest::text(errorOut);
    }
    if (rate > 0) {
      EXPECT_EQ(sampleClock(task, mode, samples, rate), 0) << oxkrtTest::text(errorText);
    }
    return task;
  }

  // A host string or numeric array handle freed after the test.
  LStrHandle str(const std::string& text) { return strings_.emplace_back(hostString(text)); }
  // An empty host numeric array whose dimension sizes hold `marker`.
  UHandle array(int32_t marker = 0) {
    UHandle h = DSNewHandle(8);
    int32_t sizes[2] = {marker, marker};
    std::memcpy(*h, sizes, 8);
    return arrays_.emplace_back(h);
  }
  // A 1-D host array of doubles holding `values`.
  UHandle hostReals(const std::vector<double>& values) {
    UHandle h = DSNewHandle(8 + 8 * values.size());
    const int32_t count = int32_t(values.size());
    std::memcpy(*h, &count, 4);
    if (!values.empty()) std::memcpy(*h + 8, values.data(), 8 * values.size());
    return arrays_.emplace_back(h);
  }


 public:
  static int32_t dim(UHandle a, int i) {
    int32_t size;
    std::memcpy(&size, *a + 4 * i, 4);
    return size;
  }
  // Element i of a host array of `rank` dimensions.
  template <class T>
  static T at(UHandle a, int32_t rank, size_t i) {
    const size_t offset = sizeof(T) >= 8 || rank == 2 ? 8 : 4;
    T value;
    std::memcpy(&value, *a + offset + i * sizeof(T), sizeof(T));
    return value;
  }

  static double expected(tTask* task, uint32_t channel, uint64_t sample) {
    return qzvyxTesting::expectedScaledValue(task, channel, sample);
  }

  // After a [channel][sample] read of `requested` samples per channel that
  // timed out: its error text, some but not all of the samples, and each
  // channel's row closed up for the count actually read, sample s of channel
  // c as expected(c, s).
  template <class T, class Expected>
  static void expectRowsOfATimedOutRead(UHandle data, LStrHandle errorOut, uint32_t channels, int32_t requested,
                                        Expected&& expected) {
    EXPECT_NE(oxkrtTest::text(errorOut), "");
    const int32_t got = dim(data, 1);
    ASSERT_GT(got, 0);
    ASSERT_LT(got, requested);
    EXPECT_EQ(dim(data, 0), int32_t(channels));
    for (uint32_t c = 0; c < channels; ++c)
      for (int32_t s = 0; s < got; ++s)
        ASSERT_EQ(at<T>(data, 2, size_t(c) * got + s), expected(c, s)) << c << " " << s;
  }


 protected:
  LStrHandle errorOut = nullptr;

 private:
  std::vector<RefnumCookie> refnums_;
  std::vector<LStrHandle> strings_;
  std::vector<UHandle> arrays_;
};

}  // namespace readTest
