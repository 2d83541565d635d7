// Many threads on many tasks and on one task, and destroys while other
// threads are inside the task. Run under ThreadSanitizer as well.
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driverTesting.h"

namespace {

using namespace driverTesting;
using namespace std::chrono_literals;
using qzmhwcfTesting::tScopedConfiguration;

constexpr int kOwnThreads = 8;
constexpr int kSharedThreads = 4;
constexpr int kRounds = 30;

// Dev1 and one device for each thread of its own.
std::u16string devices() {
  // The sections are appended to the default configuration, so Dev1 stays available for the shared
  // task. Each added device has two inputs, just enough for ai0:1.
  std::string text = nQZMHWCF100::embeddedDefaultConfiguration();
  for (int i = 0; i < kOwnThreads; ++i)
    text += "\n[Device Sim" + std::to_string(i) + "]\nAI.Channels = 2\nAI.TimingTypes = OnDemand, SampleClock\n" +
            "AI.MaxRate = 1000000\n";
  return nQZMHWCF100::wideFromUtf8(text);
}

std::u16string wide(const std::string& text) { return nQZMHWCF100::wideFromUtf8(text); }

TEST(DriverThreads, EightThreadsRunTheirOwnTasksWhileFourShareOne) {
  // The configuration has to stay in scope for the whole test, since the tasks use the Sim devices
  // it adds.
  tScopedConfiguration configuration(devices());
  ASSERT_TRUE(configuration.loaded());
  // The baseline is taken before the shared task is made, so the final comparison covers that task
  // too.
  const size_t live = qzvyxTesting::liveTaskCount();

  tStatus2 made;
  tTask* shared = nullptr;
  std::u16string sharedName = u"Shared";
  MAPICreateTask(shared, sharedName, u"", u"Dev1/ai0:1", nullptr, made);
  ASSERT_TRUE(made.isOK());

  std::atomic<bool> ownDone{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kOwnThreads; ++t) {
    threads.emplace_back([t, &unexpected] {
      auto expect = [&](bool ok) {
        if (!ok) ++unexpected, ADD_FAILURE() << "own task of thread " << t;
      };
      for (int round = 0; round < kRounds; ++round) {
        tStatus2 status;
        tTask* task = nullptr;
        std::u16string name = wide("Own " + std::to_string(t) + "." + std::to_string(round));
        MAPICreateTask(task, name, u"", wide("Sim" + std::to_string(t) + "/ai0:1"), nullptr, status);
        // Every third round runs continuously and is ended by an abort, 10 of the 30; the others
        // run to their end.
        bool continuous = round % 3 == 2;
        MAPICfgSampClkTiming(task, u"", 20000.0, kEdgeRising, continuous ? kAcquisitionContinuous : kAcquisitionFinite,
                             40, status);  // 2 ms
        uint32_t flush = 1;
        MAPIControl130(task, kActionStart, flush, status);
        if (continuous) {
          MAPIAbort(task, status);
        } else {
          MAPIWaitUntilDone(task, 10.0, status);
          uint32_t done = 0;
          MAPIIsTaskDone(task, 0, done, status);
          expect(done == 1);
        }
        // The task has already finished or been aborted here, and this further stop must still
        // leave the status OK. One status goes through the whole round, so the check at its end
        // covers all the calls.
        MAPIControl130(task, kActionStop, flush, status);
        MAPIDestroyTask(task, nullptr, status);
        expect(status.isOK());
      }
    });
  }
  // These are the codes that calls in a random order may meet. kErrorInvalidTask is not among
  // them, because the shared task outlives its threads.
  const std::set<int32_t> allowed = {0,
                                     kWarningStoppedBeforeDone,
                                     kErrorTaskAlreadyRunning,
                                     kErrorTaskIsRunning,
                                     kErrorWaitUntilDoneTimedOut,
                                     kErrorTaskAborted,
                                     kErrorTaskNotRunning,
                                     kErrorSampleClockWaitTimedOut,
                                     kErrorNotSampleClockTimed};  // before the first timing: on demand
  std::atomic<int> calls{0};
  for (int t = 0; t < kSharedThreads; ++t) {
    threads.emplace_back([t, shared, &allowed, &ownDone, &unexpected, &calls] {
      // Fixed seeds give each thread the same sequence of calls in every run. They begin at 1
      // because this generator turns a seed of 0 into 1, which would make two threads alike.
      std::minstd_rand random(uint32_t(t + 1));
      tStatus2 expert;
      // This comes before the loop because case 8 uses the interface it sets up.
      shared->initializeWaitForNextSampleClockExperttInterface(expert);
      while (!ownDone.load()) {
        tStatus2 status;
        uint32_t flag = 1, value = 0;
        switch (random() % 9) {
          case 0:
            MAPICfgSampClkTiming(shared, u"", 1000.0 * (1 + random() % 50), kEdgeRising,
                                 random() % 2 ? kAcquisitionFinite : kAcquisitionContinuous, 1 + random() % 20, status);
            break;
          case 1: MAPIControl130(shared, kActionStart, flag, status); break;
          case 2: MAPIControl130(shared, kActionStop, flag, status); break;
          case 3: MAPIControl130(shared, random() % 6, flag, status); break;
          // The waits are limited to 5 ms so that a thread soon looks at ownDone again.
          case 4: MAPIWaitUntilDone(shared, 0.005, status); break;
          case 5: MAPIIsTaskDone(shared, 0, value, status); break;
          case 6: MAPIAbort(shared, status); break;
          case 7: MAPIGetTaskState(shared, &value, status); break;
          case 8: shared->getWaitForNextSampleClockExpert()->wait(0.005, value, status); break;
        }
        if (!allowed.count(status.getCode())) {
          ++unexpected;
          ADD_FAILURE() << "shared task: code " << status.getCode();
        }
        ++calls;
      }
    });
  }
  for (int t = 0; t < kOwnThreads; ++t) threads[t].join();
  // The flag is set between the two joins: the shared threads keep up the load until the others
  // have finished, and would never end without it.
  ownDone = true;
  for (size_t t = kOwnThreads; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(calls.load(), 0);
  tStatus2 status;
  MAPIDestroyTask(shared, nullptr, status);
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(qzvyxTesting::liveTaskCount(), live);
}

// Threads blocked in a task, or calling it in a loop, while another thread
// destroys it: each sees the task go (kErrorInvalidTask) and nothing it uses
// is freed under it.
TEST(DriverThreads, ADestroyWhileOthersAreInsideTheTaskEndsThemAllSafely) {
  const size_t live = qzvyxTesting::liveTaskCount();
  // Where the destroy meets the four threads is left to chance, so the round is repeated 20 times.
  for (int round = 0; round < 20; ++round) {
    tStatus2 status;
    tTask* task = nullptr;
    std::u16string name;
    MAPICreateTask(task, name, u"", u"Dev1/ai0", nullptr, status);
    // A continuous task does not finish by itself, so the destroy is what ends the unlimited waits
    // below.
    MAPICfgSampClkTiming(task, u"", 2000.0, kEdgeRising, kAcquisitionContinuous, 100, status);
    uint32_t flush = 1;
    MAPIControl130(task, kActionStart, flush, status);
    task->initializeWaitForNextSampleClockExperttInterface(status);
    ASSERT_TRUE(status.isOK());
    std::atomic<int> ended{0};
    std::vector<std::thread> inside;
    for (int t = 0; t < 4; ++t) {
      inside.emplace_back([t, task, &ended] {
        // Like every caller of a task's member operations, the thread holds
        // a reference while it uses them.
        tStatus2 lookup;
        tMutexWrapper* reference = tTaskSyncManager::getInstance().getTaskMutex(task, lookup);
        // Other codes send the thread back into the task; kErrorInvalidTask is its only way out,
        // so a destroy that went unnoticed would hang the test.
        for (int32_t code = 0; code != kErrorInvalidTask;) {
          tStatus2 local;
          uint32_t value = 0;
          switch (t) {
            case 0: MAPIWaitUntilDone(task, -1.0, local); break;
            case 1: MAPIGetTaskState(task, &value, local); break;
            case 2:
              // Without a reference the task's members must not be touched. The abort, which takes
              // the task as an argument, then supplies the code that ends the loop.
              if (reference) task->getWaitForNextSampleClockExpert()->wait(-1.0, value, local);
              else MAPIAbort(task, local);
              break;
            case 3: MAPIIsTaskDone(task, 0, value, local); break;
          }
          code = local.getCode();
        }
        // The reference is given back after the last use of the task's members, and only if the
        // lookup returned one.
        if (reference) reference->useCount.fetch_sub(1);
        ++ended;
      });
    }
    // The pause gives the threads time to get inside their calls before the task is destroyed.
    std::this_thread::sleep_for(2ms);
    MAPIDestroyTask(task, nullptr, status);
    EXPECT_TRUE(status.isOK());
    for (std::thread& thread : inside) thread.join();
    EXPECT_EQ(ended.load(), 4);
  }
  // By now all threads have returned their references, so no task may be left from any round.
  EXPECT_EQ(qzvyxTesting::liveTaskCount(), live);
}

}  // namespace
