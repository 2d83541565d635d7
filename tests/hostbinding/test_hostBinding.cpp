// The binding to the host run-time: which module serves, how the eight slots
// of a function follow hosts that come and go, and the fatal ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hostBindingFixture.h"

namespace nQZOXKAI100 {
namespace {

TEST_F(HostBinding, NoHostEndsTheProcess) {
  EXPECT_EXIT(hostNumber(strLen), ::testing::ExitedWithCode(1),
              QZ_FATAL_TEXT("orvixv.lib was not called from a Orvix process\\."));
}

TEST_F(HostBinding, LoadedRunTimeModulesAreFoundByNameInOrder) {
  HMODULE engine = LoadLibraryExA("oxkffrt.dll", nullptr, 0);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(findHostModule(), engine);
  EXPECT_EQ(hostNumber(strLen), 50);
  HMODULE runtime = LoadLibraryExA("oxkrt.dll", nullptr, 0);  // the host stand-in
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(findHostModule(), runtime);
  EXPECT_EQ(reinterpret_cast<int32_t (*)(const uint8_t*)>(resolveHostFunction(strLen))(
                reinterpret_cast<const uint8_t*>("abc")),
            3);
}

TEST_F(HostBinding, ModuleSettingThatNamesNoModuleIsNotKept) {
  HMODULE first = loadHost(1);
  useHost(first);
  EXPECT_EQ(findHostModule(), first);
  SetOXKRTModule(0x1234);  // no module lives there
  EXPECT_NE(findHostModule(), reinterpret_cast<HMODULE>(0x1234));
}

TEST_F(HostBinding, ThreadSlotComesFirstAndANullSlotFallsThrough) {
  HMODULE second = loadHost(2), third = loadHost(3);
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  SetOXKRTTLSIndex(slot);
  useHost(second);
  EXPECT_EQ(hostNumber(strLen), 2);  // the slot is null on this thread
  TlsSetValue(slot, third);
  EXPECT_EQ(hostNumber(strLen), 3);
  int32_t other = 0;
  std::thread([&] { other = hostNumber(strLen); }).join();
  EXPECT_EQ(other, 2);  // another thread's slot is null
  TlsSetValue(slot, nullptr);
  TlsFree(slot);
}

TEST_F(HostBinding, HostReplacedWhileAllSlotsAreInUseIsBoundAgain) {
  HMODULE hosts[10] = {};
  for (int n = 1; n <= 8; ++n) {
    hosts[n] = loadHost(n);
    useHost(hosts[n]);
    ASSERT_EQ(hostNumber(strLen), n);
  }
  hosts[9] = loadHost(9);  // loaded while host 3 still is: another address
  ASSERT_TRUE(FreeLibrary(hosts[3]));
  loaded.erase(std::find(loaded.begin(), loaded.end(), hosts[3]));
  ASSERT_EQ(GetModuleHandleA("qzfakehost3"), nullptr);
  useHost(hosts[9]);
  EXPECT_EQ(hostNumber(strLen), 9);  // the slot of the unloaded host is reclaimed
  for (int n : {1, 2, 4, 8, 9}) {
    useHost(hosts[n]);
    EXPECT_EQ(hostNumber(strLen), n);
  }
}

TEST_F(HostBinding, NinthLiveHostEndsTheProcess) {
  auto useNineHosts = [this] {
    for (int n = 1; n <= 9; ++n) {
      useHost(loadHost(n));
      hostNumber(strLen);
    }
  };
  EXPECT_EXIT(useNineHosts(), ::testing::ExitedWithCode(1),
              QZ_FATAL_TEXT("orvixv\\.lib was unable to locate a suitable location to resolve \"StrLen\"\\. "
                            "This may happen when too many instances of Orvix have been loaded into the same process\\."));
}

TEST_F(HostBinding, MissingFunctionEndsTheProcess) {
  auto callMissing = [this] {
    useHost(loadHost(1));
    DSNewHandle(16);  // the fake host has no memory manager
  };
  EXPECT_EXIT(callMissing(), ::testing::ExitedWithCode(1),
              QZ_FATAL_TEXT("orvixv\\.lib could not locate \"DSNewHandle\"\\."));
}

TEST_F(HostBinding, GeneratedStubsPassArgumentsAndResults) {
  useHost(loadHost(4));
  const uint8_t a[] = {1, 'a'};
  EXPECT_EQ(StrLen(a), 4);
  EXPECT_EQ(PStrCmp(a, a), -4);
}

}  // namespace
}  // namespace nQZOXKAI100
