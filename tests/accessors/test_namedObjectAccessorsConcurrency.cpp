// Host threads read and change one custom scale, and one switch device and
// its channels, by name at once: every call succeeds, and every read gives
// a value some thread set.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/enums.h>
#include <qzvyx/scaleApi.h>

#include "oxkrtTestSupport.h"

namespace {

constexpr int kThreads = 8, kCalls = 200;

// Runs `body(thread, failures, strangers)` on eight threads at once; none
// may count a failed call or a value no thread set.
template <class Body>
void onEightThreads(const Body& body) {
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0), strangers(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures, &strangers, &body] { body(t, failures[t], strangers[t]); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(strangers[t], 0) << "thread " << t;
  }
}

TEST(NamedObjectAccessorsConcurrency, EightThreadsReadAndChangeOneScale) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tWideString created;
  nQZMSAI100::MAPICreateLinScale(u"sharedScale", 1, 0, nQZVYXA100::kVoltageUnitsVolts, u"V", created, status);
  ASSERT_EQ(status.getCode(), 0);
  onEightThreads([](int t, int& failures, int& strangers) {
    LStrHandle name = oxkrtTest::hostString("sharedScale");
    LStrHandle errorText = nullptr;
    LStrHandle units = oxkrtTest::hostString("unit " + std::to_string(t));
    for (int i = 0; i < kCalls; ++i) {
      const double slope = 1 + t;
      double read = 0;
      failures += set1227(nullptr, &name, 0x1227, &slope, &errorText) != 0;
      failures += get1227(nullptr, &name, 0x1227, &read, &errorText) != 0;
      strangers += read < 1 || read > kThreads || read != int(read);
      failures += set191B(nullptr, &name, 0x191B, &units, &errorText) != 0;
      LStrHandle text = nullptr;
      failures += get191B(nullptr, &name, 0x191B, &text, &errorText) != 0;
      strangers += text && !oxkrtTest::text(text).starts_with("unit ") && oxkrtTest::text(text) != "V";
      if (text) oxkrtTest::dispose(text);
    }
    for (LStrHandle h : {name, errorText, units})
      if (h) oxkrtTest::dispose(h);
  });
  SetOXKRTModule(0);
}

// The switch device's settling time set and read by all, each thread's own
// channel's usage, and the relay count.
TEST(NamedObjectAccessorsConcurrency, EightThreadsReadAndChangeOneSwitch) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  onEightThreads([](int t, int& failures, int& strangers) {
    LStrHandle device = oxkrtTest::hostString("Switch1");
    LStrHandle channel = oxkrtTest::hostString("Switch1/ch" + std::to_string(t));
    LStrHandle errorText = nullptr;
    for (int i = 0; i < kCalls; ++i) {
      const double settling = 0.001 * (t + 1);
      double read = -1;
      failures += set1244(nullptr, &device, 0x1244, &settling, &errorText) != 0;
      failures += get1244(nullptr, &device, 0x1244, &read, &errorText) != 0;
      strangers += read < 0.0005 || read > 0.001 * kThreads + 0.0005;
      const int32_t usage = t;
      int32_t usageRead = -1;
      failures += set18E4(nullptr, &channel, 0x18E4, &usage, &errorText) != 0;
      failures += get18E4(nullptr, &channel, 0x18E4, &usageRead, &errorText) != 0;
      strangers += usageRead != t;
      uint32_t relays = 0;
      failures += get18E6(nullptr, &device, 0x18E6, &relays, &errorText) != 0;
      strangers += relays != 16;
    }
    for (LStrHandle h : {device, channel, errorText})
      if (h) oxkrtTest::dispose(h);
  });
  SetOXKRTModule(0);
}

}  // namespace
