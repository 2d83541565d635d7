// Many host threads on the task exports at once: each with tasks of its own
// through the whole road in a loop, and several sharing one task.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <qzmhwcfu_testing.h>

#include "programDirectory.h"
#include "taskTestSupport.h"

namespace {

using namespace taskTest;

// A device per thread, so that no start finds its subsystem reserved.
std::u16string devices(int count) {
  // Each device number is a single digit: it is the twelfth and last digit of the GUID's final
  // group, so `count` must not exceed 10.
  std::string text;
  for (int d = 0; d < count; ++d)
    text += "[Device SimDev" + std::to_string(d) + "]\nGUID = {5A1D0C3E-7B42-4F0E-9C11-0000000E000" +
            std::to_string(d) +
            "}\nCategory = Multifunction\nSimulated = 1\nAI.Channels = 2\nAI.Ranges = -10:10\n"
            "AI.TerminalConfigurations = RSE\nAI.TimingTypes = OnDemand, SampleClock\n"
            "AI.SampleModes = Finite, Continuous\nAI.MinRate = 0.1\nAI.MaxRate = 250000\n";
  // Widening char by char is enough because the text is pure ASCII.
  return std::u16string(text.begin(), text.end());
}

TEST_F(TaskTest, OwnTasksAndASharedTaskFromManyThreads) {
  // SimDev0 to SimDev7 belong to the eight threads with their own tasks, and SimDev8 to the shared
  // task.
  qzmhwcfTesting::tScopedConfiguration configuration(devices(9));
  ASSERT_TRUE(configuration.loaded()) << configuration.errorLine();
  tTask* shared = create("shared", "SimDev8/ai0");
  // Continuous, so a started run goes on until another thread stops it.
  ASSERT_EQ(sampleClock(shared, kContinuous, 1000), 0);
  std::atomic<int> failures{0};
  std::atomic<bool> ownDone{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Each round creates, times, starts, waits for, stops and destroys a task. 20 samples at
      // 10000 per second take 2 ms, far below the wait's limit of 10 seconds.
      for (int i = 0; i < 10; ++i) {
        const std::string name = "own" + std::to_string(t) + "_" + std::to_string(i);
        const std::string channel = "SimDev" + std::to_string(t) + "/ai0:1";
        RefnumCookie refnum = oxkrtTesting::newRefnum(name);
        LStrHandle n = oxkrtTest::hostString(name), c = oxkrtTest::hostString(channel);
        // The threads use an error text of their own, since the fixture's `errorText` would be
        // shared among them.
        LStrHandle text = nullptr;
        int32_t code = VyrCreateTask110(refnum, n, nullptr, 1, c, &text);
        tTask* task = sessionOf(refnum);
        // The first code other than 0 skips the later steps and is kept for the check below, so a
        // round adds at most one failure.
        if (code == 0) code = VyrCfgSampClkTiming(task, nullptr, 10000, kRising, kFinite, 20, &text);
        if (code == 0) code = VyrControl(task, 0, &text);
        if (code == 0) code = VyrWaitUntilDone(task, 10.0, &text);
        if (code == 0) code = VyrControl(task, 1, &text);
        if (code != 0 || VyrDestroyTask110(refnum, &text) != 0) ++failures;
        for (LStrHandle* h : {&n, &c, &text})
          if (*h) DSDisposeHandle(reinterpret_cast<UHandle>(*h));
      }
    });
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Start, stop and wait race with each other here, so their codes depend on timing and are
      // ignored. Only the done query must not give a negative code.
      while (!ownDone.load()) {
        uint8_t done = 0;
        switch (t) {
          case 0: VyrControl(shared, 0, nullptr); break;        // start (or already running)
          case 1: VyrControl(shared, 1, nullptr); break;        // stop
          case 2: VyrWaitUntilDone(shared, 0.01, nullptr); break;
          default:
            if (VyrIsTaskDone(shared, 0, &done, nullptr) < 0) ++failures;
        }
      }
    });
  // The order matters: the sharing threads loop until `ownDone` is set, so joining them before
  // that would hang. Setting it late also keeps the shared task busy for as long as the own tasks
  // run.
  for (int t = 0; t < 8; ++t) threads[t].join();
  ownDone = true;
  for (size_t t = 8; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(failures.load(), 0);
  // After all the racing calls the shared task must still be usable enough to abort without an
  // error.
  EXPECT_EQ(VyrAbort(shared, 6, &errorText), 0);
}

// Eight threads saving tasks of their own into one store, each several
// times: every save is kept, none is lost to another's write.
TEST_F(TaskTest, SavesFromManyThreadsIntoOneStoreAllStay) {
  const std::filesystem::path store = testSupport::programDirectory() / "store_concurrentSaves.ini";
  // A file left by an earlier run would add to the change number checked at the end.
  std::filesystem::remove(store);
  qzvyxTesting::setDefaultStore(store.u16string());
  std::vector<tTask*> tasks;
  // The tasks are all created before the first thread starts. From then on the vector is only
  // read, each thread using its own element, so it needs no lock.
  for (int t = 0; t < 8; ++t) tasks.push_back(create("saver" + std::to_string(t), "Dev1/ai" + std::to_string(t)));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        // The names are unique by thread and round, such as saved3_4, so no save replaces another.
        LStrHandle name = oxkrtTest::hostString("saved" + std::to_string(t) + "_" + std::to_string(i)), text = nullptr;
        if (VyrSaveTask(tasks[t], name, nullptr, 0, 1, 1, 0, &text) != 0) ++failures;
        for (LStrHandle* h : {&name, &text})
          if (*h) DSDisposeHandle(reinterpret_cast<UHandle>(*h));
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  std::string text;
  {
    std::ifstream in(store, std::ios::binary);  // closed before the store is removed
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Looks for each section by name, since the order in which the threads wrote is not fixed.
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 5; ++i)
      EXPECT_NE(text.find("[Task saved" + std::to_string(t) + "_" + std::to_string(i) + "]"), std::string::npos);
  // Eight threads with five saves each make 40 changes. A lost update would leave the number lower
  // even if the sections were there.
  EXPECT_NE(text.find("ChangeNumber = 40"), std::string::npos) << "one change per save";
  qzvyxTesting::clearDefaultStore();
  std::filesystem::remove(store);
}

}  // namespace
