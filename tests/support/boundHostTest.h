// A host test whose library is bound to the host stand-in's module for each
// test (SetOXKRTModule), and unbound after it: for exports that look up the
// host's own entries (its version, its event entries) by module.
#pragma once

#include <cstdint>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>

#include "oxkrtTestSupport.h"

namespace oxkrtTest {

class BoundHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  }
  void TearDown() override {
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
};

}  // namespace oxkrtTest
