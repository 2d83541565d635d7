// What the host run-time stand-in's tests share: host strings made and read,
// length-prefixed strings, and a fixture that resets the host and checks that
// a test leaves no handle, pointer block or path behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "oxkrt_testing.h"

namespace oxkrtTest {

inline LStrHandle hostString(const std::string& text) {
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + text.size()));
  if (!h) return nullptr;
  (*h)->cnt = int32_t(text.size());
  MoveBlock(text.data(), (*h)->str, text.size());
  return h;
}

inline std::string text(LStrHandle h) {
  if (!h || !*h) return "<null>";
  return std::string(reinterpret_cast<const char*>((*h)->str), size_t((*h)->cnt));
}

inline void dispose(LStrHandle& h) {
  EXPECT_EQ(DSDisposeHandle(reinterpret_cast<UHandle>(h)), 0);
  h = nullptr;
}

// A length-prefixed string; pass lengthPrefixed(s).data() through asPStr.
inline std::string lengthPrefixed(const std::string& s) { return std::string(1, char(s.size())) + s; }
inline ConstPStr asPStr(const std::string& p) { return reinterpret_cast<ConstPStr>(p.data()); }

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oxkrtTesting::reset();
    handles_ = oxkrtTesting::liveHandleCount();
    pointers_ = oxkrtTesting::livePointerCount();
    paths_ = oxkrtTesting::livePathCount();
  }
  void TearDown() override {
    oxkrtTesting::reset();
    EXPECT_EQ(oxkrtTesting::liveHandleCount(), handles_) << "handles leaked";
    EXPECT_EQ(oxkrtTesting::livePointerCount(), pointers_) << "pointer blocks leaked";
    EXPECT_EQ(oxkrtTesting::livePathCount(), paths_) << "paths leaked";
  }

 private:
  long handles_ = 0, pointers_ = 0, paths_ = 0;
};

}  // namespace oxkrtTest
