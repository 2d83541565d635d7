// Routes on two devices and switch operations from four threads each at
// once: every thread's own routes and relays end as that thread left them,
// and a route two threads race for is held by one of them only.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/deviceServicesApi.h>
#include <qzvyxfu_testing.h>

#include "oxkrtTestSupport.h"

namespace {

// The terminals and relays used below allow for this number: threads 0 to 3 take PFI1 to PFI4,
// clear of the contested PFI7, and four relays each make up k0 to k15.
constexpr int kThreads = 4;
// Has to be even: the last round is then 49, an odd number, and its route is the inverted one the
// final check expects.
constexpr int kRounds = 50;

class DeviceServicesConcurrency : public oxkrtTest::HostTest {
 protected:
  // The module is set before the device states are reset, and TearDown clears it after its own
  // reset, in the reverse order.
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    qzvyxTesting::resetDeviceStates();
  }
  void TearDown() override {
    qzvyxTesting::resetDeviceStates();
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
  // Runs `body(thread)` on kThreads threads at once.
  template <class Body>
  static void onThreads(Body body) {
    // Joining before the return is required, because the bodies capture the test's local variables
    // by reference.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
    for (std::thread& thread : threads) thread.join();
  }
};

// A call with fresh host strings, which it disposes of.
template <class Call>
int32_t withStrings(const std::vector<std::string>& texts, Call call) {
  std::vector<LStrHandle> handles;
  for (const std::string& t : texts) handles.push_back(oxkrtTest::hostString(t));
  LStrHandle errorText = oxkrtTest::hostString("");
  const int32_t code = call(handles, errorText);
  for (LStrHandle& h : handles) oxkrtTest::dispose(h);
  oxkrtTest::dispose(errorText);
  return code;
}

TEST_F(DeviceServicesConcurrency, RoutesOnTwoDevicesFromFourThreadsEach) {
  // The threads only count; the checks on these totals run on the test's own thread after the
  // join.
  std::atomic<int> failures{0}, raceWins{0};
  onThreads([&](int t) {
    for (const char* device : {"Dev1", "Dev2"}) {
      const std::string prefix = std::string("/") + device + "/PFI";
      // PFI0 is the common source, while the destination is the thread's own: thread 0 uses PFI1
      // and thread 3 uses PFI4.
      const std::string source = prefix + "0", destination = prefix + std::to_string(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        auto connect = [&](std::vector<LStrHandle>& h, LStrHandle e) { return VyrConnectTerminals(h[0], h[1], round % 2, e); };
        auto disconnect = [&](std::vector<LStrHandle>& h, LStrHandle e) { return VyrDisconnectTerminals(h[0], h[1], e); };
        if (withStrings({source, destination}, connect) != 0) ++failures;
        // The last round skips the disconnect, so 50 connects meet 49 disconnects and one route
        // per thread and device remains to be checked.
        if (round + 1 < kRounds && withStrings({source, destination}, disconnect) != 0) ++failures;
      }
      // Every thread races for the same destination.
      auto race = [&](std::vector<LStrHandle>& h, LStrHandle e) { return VyrConnectTerminals(h[0], h[1], 0, e); };
      // Each thread offers its own destination as the source for PFI7. The losers must get exactly
      // the "already routed" code; any other code counts as a failure.
      const int32_t code = withStrings({destination, prefix + "7"}, race);
      if (code == 0) ++raceWins;
      else if (code != kErrorTerminalAlreadyRouted) ++failures;
    }
  });
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(raceWins.load(), 2) << "one winner per device";
  for (const char16_t* device : {u"/Dev1/PFI", u"/Dev2/PFI"})
    for (int t = 0; t < kThreads; ++t) {
      qzvyxTesting::tTerminalCarriage c;
      // Builds the terminal's digit from u'1' + t, which works for single digits only.
      ASSERT_TRUE(qzvyxTesting::terminalCarries(device + std::u16string(1, char16_t(u'1' + t)), c));
      EXPECT_EQ(c.source, device + std::u16string(u"0"));
      EXPECT_TRUE(c.inverted) << "the last round inverts";
    }
}

TEST_F(DeviceServicesConcurrency, SwitchOperationsFromFourThreads) {
  std::atomic<int> failures{0};
  onThreads([&](int t) {
    // Each thread's own relays: k(4t) to k(4t+3); and its own connection,
    // row ch(2t) to column com(t % 2) through k(4t + t % 2).
    const std::string relays = "Switch1/k" + std::to_string(4 * t) + ":" + std::to_string(4 * t + 3);
    for (int round = 0; round < kRounds; ++round) {
      auto close = [&](std::vector<LStrHandle>& h, LStrHandle e) { return VyrSwitchCloseRelays(h[0], 0, e); };
      auto open = [&](std::vector<LStrHandle>& h, LStrHandle e) { return VyrSwitchOpenRelays(h[0], 0, e); };
      auto counts = [&](std::vector<LStrHandle>& h, LStrHandle e) {
        // Starts as an empty array, just the 4-byte count of 0, and the export has to grow it.
        UHandle array = DSNewHClr(4);
        const int32_t code = VyrSwitchGetMultipleRelayCounts(h[0], array, e);
        const int32_t n = *reinterpret_cast<int32_t*>(*array);
        const uint32_t first = n > 0 ? reinterpret_cast<uint32_t*>(*array + 4)[0] : 0;
        DSDisposeHandle(array);
        // The first relay's count must be round + 1: 1 after the first close, 50 after the last. A
        // wrong size or count becomes -1, so that it is tallied like a failed call.
        return code != 0 ? code : (n == 4 && first == uint32_t(round + 1)) ? 0 : -1;
      };
      if (withStrings({relays}, close) != 0) ++failures;
      if (withStrings({relays}, counts) != 0) ++failures;
      if (withStrings({relays}, open) != 0) ++failures;
    }
  });
  EXPECT_EQ(failures.load(), 0);
  LStrHandle all = oxkrtTest::hostString("Switch1/k0:15"), errorText = oxkrtTest::hostString("");
  UHandle counts = DSNewHClr(4);
  ASSERT_EQ(VyrSwitchGetMultipleRelayCounts(all, counts, errorText), 0);
  // 50 closes for each of the sixteen relays; a lost update would show as a smaller number, and
  // counted opens as a larger one.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(reinterpret_cast<uint32_t*>(*counts + 4)[i], uint32_t(kRounds)) << i;
  DSDisposeHandle(counts);
  oxkrtTest::dispose(all);
  oxkrtTest::dispose(errorText);
}

}  // namespace
