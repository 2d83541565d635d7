// The object accessors from several threads at once: capabilities (which
// take no task lock) on one device, and the task's own, reader and device
// accessors on one task. Every call succeeds and every value read is one
// that some thread wrote (or the starting value); run under
// ThreadSanitizer, the calls race on nothing.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "objectAccessorCalls.h"
#include "objectAccessorTestSupport.h"

namespace {

using namespace objectAccessorTest;

constexpr int kThreads = 8;
// Has to stay below 1000: both tests write thread * 1000 + round and check what they read by its
// remainder modulo 1000, which tells nothing once rounds reach into the next thread's thousand.
constexpr int kRounds = 200;

class ObjectAccessorConcurrency : public ObjectAccessorTest {
 protected:
  void TearDown() override {
    // Capabilities belong to no task, so disposing of the tasks would not restore them. The last
    // reset runs in round 190, and rounds 191 to 199 set the serial number again.
    qzvyxTesting::resetCapabilities();
    ObjectAccessorTest::TearDown();
  }
  // Runs body(thread) on every thread at once; the failures it counts.
  template <class Body>
  int onEveryThread(Body body) {
    std::atomic<int> failures{0};
    // Holds the threads that start early until the last one exists; otherwise the first could
    // finish its rounds before the others begin.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing t; the rest is
    // captured by reference, which holds since every thread is joined before this function
    // returns.
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        failures += body(t);
      });
    go = true;
    for (std::thread& thread : threads) thread.join();
    return failures.load();
  }
};

TEST_F(ObjectAccessorConcurrency, CapabilitiesOfOneDeviceFromEightThreads) {
  const int failures = onEveryThread([](int t) {
    int failed = 0;
    // Two spellings of one device, so odd and even threads have to meet on the same capabilities.
    LStrHandle device = oxkrtTest::hostString(t % 2 ? "Dev1" : " dev1 ");
    LStrHandle error = nullptr;
    UHandle ranges = nullptr;
    LStrArrayHandle terminals = nullptr;
    for (int round = 0; round < kRounds; ++round) {
      // Thread 3 in round 41 writes 3042. The added 1 keeps thread 0 from writing 0, so a 0 read
      // back can only be the default.
      const uint32_t mine = uint32_t(t * 1000 + round + 1);
      uint32_t serial = 0;
      failed += setCapabilitiesU32AP(nullptr, &device, id::kCapSerialNum, &mine, &error) != 0;
      failed += getCapabilitiesU32AP(nullptr, &device, id::kCapSerialNum, &serial, &error) != 0;
      failed += serial != 0 && serial % 1000 > kRounds;  // the default or some thread's value
      failed += getCapabilitiesF64VtrAP(nullptr, &device, id::kCapAIVoltageRngs, &ranges, &error) != 0;
      failed += accessorTest::hostArrayText<double>(ranges) != "-10;10;-1;1";
      failed += getCapabilitiesWstringVtrAP(nullptr, &device, id::kCapTerminals, &terminals, &error) != 0;
      // Runs in rounds 0, 10, up to 190, so another thread may read the default 0 between its own
      // set and get.
      if (round % 10 == 0) failed += resetCapabilitiesU32AP(nullptr, &device, id::kCapSerialNum, &error) != 0;
    }
    failed += tStringArrayHost::text(terminals) != "/Dev1/PFI0;/Dev1/PFI1;/Dev1/ai/SampleClock";
    accessorTest::disposeHandle(ranges);
    tStringArrayHost::dispose(terminals);
    oxkrtTest::dispose(device);
    if (error) oxkrtTest::dispose(error);
    return failed;
  });
  EXPECT_EQ(failures, 0);
}

TEST_F(ObjectAccessorConcurrency, TheAccessorsOfOneTaskFromEightThreads) {
  tTask* task = create("shared", "Dev1/ai0, Dev2/ai0");
  ASSERT_NE(task, nullptr);
  const int failures = onEveryThread([task](int t) {
    int failed = 0;
    LStrHandle error = nullptr;
    LStrHandle text = nullptr;
    LStrHandle mine = oxkrtTest::hostString("thread " + std::to_string(t));
    LStrHandle device = oxkrtTest::hostString(t % 2 ? "Dev1" : "Dev2");
    for (int round = 0; round < kRounds; ++round) {
      const int32_t delay = t * 1000 + round;
      // Starts at -1, which no thread writes, so a get that succeeds without storing anything is
      // counted as a failure.
      int32_t got = -1;
      failed += setTaskI32(task, id::kTaskStartDelay, &delay, &error) != 0;
      failed += getTaskI32(task, id::kTaskStartDelay, &got, &error) != 0;
      failed += got < 0 || got % 1000 >= kRounds;
      failed += setTaskWstring(task, id::kTaskDescription, &mine, &error) != 0;
      failed += getTaskWstring(task, id::kTaskDescription, &text, &error) != 0;
      // The thread has already set a description and nothing resets it, so the empty starting text
      // can no longer appear; whichever thread wrote last, the prefix is the same.
      failed += oxkrtTest::text(text).rfind("thread ", 0) != 0;
      const uint32_t available = uint32_t(round);
      failed += setReaderU32AP(task, nullptr, id::kReadAvail, &available, &error) != 0;
      const double rate = 1e6 + t;
      double gotRate = 0;
      failed += setDeviceMultiF64AP(task, &device, id::kDevRefClkRate, &rate, &error) != 0;
      failed += getDeviceMultiF64AP(task, &device, id::kDevRefClkRate, &gotRate, &error) != 0;
      // Four threads share each device, so the rate may be another thread's: 1000000 to 1000007.
      // The rate is never reset, so the default would count as a failure.
      failed += !(gotRate >= 1e6 && gotRate < 1e6 + kThreads);
      if (round % 10 == 0) failed += resetTaskI32(task, id::kTaskStartDelay, &error) != 0;
    }
    for (LStrHandle* h : {&error, &text, &mine, &device})
      if (*h) oxkrtTest::dispose(*h);
    return failed;
  });
  EXPECT_EQ(failures, 0);
}

}  // namespace
