// What the device-service tests share: the host's arrays made and read, and
// a traced fixture that starts every test with the devices as configured,
// no chassis connections, cables or sessions, and an empty call log, and
// disposes of the host data a test made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <oxkrt_testing.h>
#include <qzvyxfu_testing.h>

#include "oxkrtTestSupport.h"
#include "tracingFixture.h"

namespace deviceTests {

class DeviceServicesTest : public tracingTests::tTraced<oxkrtTest::HostTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    qzvyxTesting::resetDeviceStates();
    qzvyxTesting::resetChassisSync();
    qzvyxTesting::resetOutputLevels();
    qzvyxTesting::clearCallLog();
  }
  void TearDown() override {
    for (UHandle h : owned_) DSDisposeHandle(h);
    for (LStrHandle& h : variables_)
      if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    for (LStrArrayHandle& a : nameArrays_) disposeNames(a);
    for (UHandle& h : numericArrays_)
      if (h) DSDisposeHandle(h);
    qzvyxTesting::resetDeviceStates();
    qzvyxTesting::resetChassisSync();
    SetOXKRTModule(0);
    tTraced::TearDown();
  }


 public:
  // A host string the fixture disposes of.
  LStrHandle text(const std::string& value) {
    LStrHandle h = oxkrtTest::hostString(value);
    owned_.push_back(reinterpret_cast<UHandle>(h));
    return h;
  }
  // A caller's handle variable the fixture disposes of at the end.
  LStrHandle* textVariable(const std::string& value = "") {
    variables_.push_back(value.empty() ? nullptr : oxkrtTest::hostString(value));
    return &variables_.back();
  }
  // A host string array in a caller's variable; the fixture disposes of
  // what the variable holds at the end.
  LStrArrayHandle* names(const std::vector<std::string>& texts) {
    UHandle h = DSNewHClr(8 + texts.size() * 8);
    *reinterpret_cast<int32_t*>(*h) = int32_t(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
      reinterpret_cast<LStrHandle*>(*h + 8)[i] = oxkrtTest::hostString(texts[i]);
    nameArrays_.push_back(reinterpret_cast<LStrArrayHandle>(h));
    return &nameArrays_.back();
  }
  // A host numeric array in a caller's variable (i32 from byte 4, f64 from 8).
  template <class E>
  UHandle* values(const std::vector<E>& elements) {
    const size_t offset = sizeof(E) == 8 ? 8 : 4;
    UHandle h = DSNewHClr(offset + elements.size() * sizeof(E));
    *reinterpret_cast<int32_t*>(*h) = int32_t(elements.size());
    if (!elements.empty()) std::memcpy(*h + offset, elements.data(), elements.size() * sizeof(E));
    numericArrays_.push_back(h);
    return &numericArrays_.back();
  }

  static std::string namesText(const LStrArrayHandle* array) {
    if (!array || !*array || !**array) return "<null>";
    std::string joined;
    for (int32_t i = 0; i < (**array)->dimSize; ++i) joined += (i ? ";" : "") + oxkrtTest::text((**array)->elements[i]);
    return joined;
  }
  template <class E>
  static std::vector<E> valuesOf(const UHandle* array) {
    if (!array || !*array || !**array) return {};
    const size_t offset = sizeof(E) == 8 ? 8 : 4;
    std::vector<E> read(size_t(*reinterpret_cast<const int32_t*>(**array)));
    if (!read.empty()) std::memcpy(read.data(), **array + offset, read.size() * sizeof(E));
    return read;
  }

  // An empty string-array or numeric-array variable for an output.
  LStrArrayHandle* noNames() {
    nameArrays_.push_back(nullptr);
    return &nameArrays_.back();
  }
  UHandle* noValues() {
    numericArrays_.push_back(nullptr);
    return &numericArrays_.back();
  }

 private:
  static void disposeNames(LStrArrayHandle& a) {
    if (!a) return;
    if (*a)
      for (int32_t i = 0; i < (*a)->dimSize; ++i)
        if ((*a)->elements[i]) DSDisposeHandle(reinterpret_cast<UHandle>((*a)->elements[i]));
    DSDisposeHandle(reinterpret_cast<UHandle>(a));
    a = nullptr;
  }
  std::vector<UHandle> owned_;
  std::deque<LStrHandle> variables_;
  std::deque<LStrArrayHandle> nameArrays_;
  std::deque<UHandle> numericArrays_;
};

}  // namespace deviceTests
