// Host threads read and change one custom scale by name at once: every call
// succeeds, and every read gives a value some thread set.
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

TEST(NamedObjectAccessorsConcurrency, EightThreadsReadAndChangeOneScale) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tWideString created;
  nQZMSAI100::MAPICreateLinScale(u"sharedScale", 1, 0, nQZVYXA100::kVoltageUnitsVolts, u"V", created, status);
  ASSERT_EQ(status.getCode(), 0);
  constexpr int kThreads = 8, kCalls = 200;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0), strangers(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures, &strangers] {
      LStrHandle name = oxkrtTest::hostString("sharedScale");
      LStrHandle errorText = nullptr;
      LStrHandle units = oxkrtTest::hostString("unit " + std::to_string(t));
      for (int i = 0; i < kCalls; ++i) {
        const double slope = 1 + t;
        double read = 0;
        failures[t] += set1227(nullptr, &name, 0x1227, &slope, &errorText) != 0;
        failures[t] += get1227(nullptr, &name, 0x1227, &read, &errorText) != 0;
        strangers[t] += read < 1 || read > kThreads || read != int(read);
        failures[t] += set191B(nullptr, &name, 0x191B, &units, &errorText) != 0;
        LStrHandle text = nullptr;
        failures[t] += get191B(nullptr, &name, 0x191B, &text, &errorText) != 0;
        strangers[t] += text && !oxkrtTest::text(text).starts_with("unit ") && oxkrtTest::text(text) != "V";
        if (text) oxkrtTest::dispose(text);
      }
      for (LStrHandle h : {name, errorText, units})
        if (h) oxkrtTest::dispose(h);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(strangers[t], 0) << "thread " << t;
  }
  SetOXKRTModule(0);
}

}  // namespace
