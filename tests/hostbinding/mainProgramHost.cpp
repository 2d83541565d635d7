// A host program that is itself the host run-time: it exports the probe
// name the binding looks for in the main program (gOXKRTVersion, or with
// QZ_PROBE_AZNEWHANDLE only AZNewHandle) and a StrLen that answers 100.
#include <gtest/gtest.h>

#include <qzexport.h>

#include "hostbinding/hostBinding.h"

#include <qzoxkai_nr_mbcs.h>

extern "C" {
#if defined(QZ_PROBE_AZNEWHANDLE)
QZ_DLL_EXPORT void* AZNewHandle(size_t) { return nullptr; }
#else
// The host exports its version text by address.
QZ_DLL_EXPORT extern const char* const gOXKRTVersion;
const char* const gOXKRTVersion = "26.0.0";
#endif
QZ_DLL_EXPORT int32_t StrLen(const uint8_t*) { return 100; }
}

namespace nQZOXKAI100 {
namespace {

int32_t callStrLen() {
  static tHostFunctionDescriptor descriptor{{}, "StrLen"};
  return reinterpret_cast<int32_t (*)(const uint8_t*)>(resolveHostFunction(descriptor))(nullptr);
}

TEST(MainProgramHost, TheMainProgramServesBeforeALoadedRunTimeModule) {
  HMODULE runtime = LoadLibraryExA("qzfakehost1", nullptr, 0);
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(findHostModule(), GetModuleHandleA(nullptr));
  EXPECT_EQ(callStrLen(), 100);
  // The module setting comes before the main program.
  SetOXKRTModule(reinterpret_cast<uint64_t>(runtime));
  EXPECT_EQ(callStrLen(), 1);
  SetOXKRTModule(0);
  EXPECT_EQ(callStrLen(), 100);
}

}  // namespace
}  // namespace nQZOXKAI100
