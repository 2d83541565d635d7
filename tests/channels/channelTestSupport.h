// What the channel export tests share: the host fixture of the task tests,
// host strings for the arguments, and a refnum whose task the test removes.
#pragma once

#include <functional>

#include <qzmhwcf/teds.h>
#include <qzvyx/channelApi.h>

#include "taskTestSupport.h"

namespace channelTest {

using namespace taskTest;
using oxkrtTest::hostString;

inline constexpr int32_t kVolts = nQZVYXA100::kVoltageUnitsVolts;
inline constexpr int32_t kDefault = nQZVYXA100::kTerminalDefault;

// A data sheet of `kind` over [minimum, maximum] in `units`, then `fill`'s fields.
inline nQZMHWCF100::tTedsRecord sheet(nQZMHWCF100::tTedsSensorKind kind, double minimum, double maximum,
                                      int32_t units, const std::function<void(nQZMHWCF100::tTedsRecord&)>& fill = {}) {
  nQZMHWCF100::tTedsRecord r;
  r.kind = kind;
  r.minimum = minimum;
  r.maximum = maximum;
  r.units = units;
  if (fill) fill(r);
  return r;
}

// A 1-D host array: the i32 count, then the elements from the next offset
// that is a multiple of their size (4 or 8).
template <class T>
UHandle hostArray(const std::vector<T>& values) {
  const size_t offset = sizeof(T) >= 8 ? 8 : 4;
  UHandle array = DSNewHandle(offset + values.size() * sizeof(T));
  if (!array) return nullptr;
  *reinterpret_cast<int32_t*>(*array) = int32_t(values.size());
  if (!values.empty()) MoveBlock(values.data(), *array + offset, values.size() * sizeof(T));
  return array;
}

class ChannelTest : public TaskTest {
 private:
  std::vector<RefnumCookie> refnums_;
  std::vector<LStrHandle> handles_;
  std::vector<UHandle> arrays_;

 protected:
  void SetUp() override {
    TaskTest::SetUp();
    namesOut = str("");
    errorOut = str("");
  }
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    for (LStrHandle& handle : handles_) oxkrtTest::dispose(handle);
    for (UHandle array : arrays_) EXPECT_EQ(DSDisposeHandle(array), 0);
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
  // Host arrays of doubles and of 32-bit integers, freed after the test.
  UHandle reals(const std::vector<double>& values) { return arrays_.emplace_back(hostArray(values)); }
  UHandle integers(const std::vector<int32_t>& values) { return arrays_.emplace_back(hostArray(values)); }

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
