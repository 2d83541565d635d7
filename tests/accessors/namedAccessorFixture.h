// The fixture of the table tests of the accessors by name: the host module
// set, the device states fresh and the call log empty around each test, and
// the host handles of the object's name and of the error text the calls use.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyxfu_testing.h>

#include "namedAccessorCalls.h"
#include "oxkrtTestSupport.h"
#include "tracingFixture.h"

namespace namedAccessorTest {

// The getter of a setter's attribute (the setter itself where none reads it).
inline const tRow& getterOf(const tRow& setter) {
  for (const tRow& r : namedAccessorRows::kRows)
    if (isGet(r) && r.identifier == setter.identifier) return r;
  return setter;
}

class tNamedAccessorTest : public tracingTests::tTraced<oxkrtTest::HostTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    qzvyxTesting::resetDeviceStates();
    qzvyxTesting::clearCallLog();
  }
  void TearDown() override {
    qzvyxTesting::resetDeviceStates();
    for (LStrHandle* h : {&errorText, &name})
      if (*h) oxkrtTest::dispose(*h);
    SetOXKRTModule(0);
    tTraced::TearDown();
  }
  // The host string of an object's name, in place of the last one.
  LStrHandle* object(const std::string& text) {
    if (name) oxkrtTest::dispose(name);
    name = oxkrtTest::hostString(text);
    return &name;
  }
  void clearText() {
    if (errorText) oxkrtTest::dispose(errorText);
  }

  LStrHandle errorText = nullptr, name = nullptr;
};

}  // namespace namedAccessorTest
