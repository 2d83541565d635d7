// The event thread against unregistrations and destroys on other threads:
// once either returns, no call of the action runs or comes, and the action
// is gone.
#include <atomic>
#include <list>
#include <thread>
#include <vector>

#include "eventsTesting.h"

using namespace eventsTesting;

namespace {

class EventsConcurrency : public DriverTest {
 protected:
  // One task on each of two devices, its clocks called in slowly; one is
  // unregistered and the other destroyed, each on a thread of its own.
  void unregisterAndDestroyWhileCalled() {
    std::vector<tTask*> tasks;
    std::vector<tRecord*> seen;
    for (const char16_t* channel : {u"Dev1/ai0", u"Dev2/ai0"}) {
      tTask* task = makeTask(channel);
      ASSERT_NE(task, nullptr);
      ASSERT_EQ(sampleClock(task, 20000, kAcquisitionContinuous, 1000), 0);
      tRecord& record = _records.emplace_back();
      record.during = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
      tStatus2 status;
      registerSignalEvent(task, kSignalSampleClock, new tSignalRecorder(record), 0, status);
      ASSERT_TRUE(status.isOK()) << status.getCode();
      ASSERT_EQ(control(task, kActionStart), 0);
      tasks.push_back(task);
      seen.push_back(&record);
    }
    for (tRecord* record : seen) ASSERT_TRUE(eventually([&] { return record->calls() > 2; }));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < tasks.size(); ++i) {
      threads.emplace_back([&, i] {
        tStatus2 status;
        if (i == 1)
          MAPIDestroyTask(tasks[i], nullptr, status);
        else
          unregisterEvent(tasks[i], kEventTypeSignal, status);
        const size_t calls = seen[i]->calls();
        if (status.isFatal() || seen[i]->callsRunning.load() != 0 || seen[i]->deleted.load() != 1) ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (seen[i]->calls() != calls) ++failures;
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    tStatus2 status;
    MAPIDestroyTask(tasks[0], nullptr, status);
  }

 private:
  std::list<tRecord> _records;  // outlive every task
};

TEST_F(EventsConcurrency, NoCallAfterUnregisterOrDestroyReturns) {
  for (int round = 0; round < 3; ++round) unregisterAndDestroyWhileCalled();
}

}  // namespace
