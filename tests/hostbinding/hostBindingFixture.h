// Shared by the host binding tests: fake hosts that say who they are.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>

#include "hostFunctions.h"
#include "hostbinding/hostBinding.h"

namespace nQZOXKAI100 {

// The fatal message goes to a message box; the Linux layer also writes it to
// standard error, where the death test can read it.
#if defined(_WIN32)
#define QZ_FATAL_TEXT(text) ""
#else
#define QZ_FATAL_TEXT(text) text
#endif

inline void useHost(HMODULE module) { SetOXKRTModule(reinterpret_cast<uint64_t>(module)); }

// Calls StrLen through `descriptor`: a fake host answers its own number.
inline int32_t hostNumber(tHostFunctionDescriptor& descriptor) {
  return reinterpret_cast<int32_t (*)(const uint8_t*)>(resolveHostFunction(descriptor))(nullptr);
}

class HostBinding : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override {
    SetOXKRTModule(0);
    SetOXKRTTLSIndex(TLS_OUT_OF_INDEXES);
    for (HMODULE module : loaded)
      if (module) FreeLibrary(module);
  }
  // Loads fake host n; the test's hosts are freed when it ends, so that every
  // test starts with no fake host loaded.
  HMODULE loadHost(int n) {
    HMODULE module = LoadLibraryExA(("qzfakehost" + std::to_string(n)).c_str(), nullptr, 0);
    EXPECT_NE(module, nullptr) << n;
    loaded.push_back(module);
    return module;
  }
  std::vector<HMODULE> loaded;
  tHostFunctionDescriptor strLen{{}, "StrLen"};
};

}  // namespace nQZOXKAI100
