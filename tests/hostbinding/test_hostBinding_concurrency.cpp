// Many threads calling host functions through the stubs while the host
// module setting changes.
#include <atomic>
#include <thread>
#include <vector>

#include "hostBindingFixture.h"

namespace nQZOXKAI100 {
namespace {

TEST_F(HostBinding, ConcurrentCallersGetTheirHostsEntryPoints) {
  HMODULE hosts[7] = {};
  for (int n = 1; n <= 6; ++n) hosts[n] = loadHost(n);
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  SetOXKRTTLSIndex(slot);
  useHost(hosts[5]);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      const int own = t < 8 ? t % 4 + 1 : 0;  // half follow their thread slot
      if (own) TlsSetValue(slot, hosts[own]);
      for (int i = 0; i < 20000 && !stop.load(); ++i) {
        int32_t n = hostNumber(strLen);
        if (own ? n != own : (n != 5 && n != 6)) wrong.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 2000; ++i) useHost(hosts[5 + i % 2]);  // the module setting changes meanwhile
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  TlsFree(slot);
}

}  // namespace
}  // namespace nQZOXKAI100
