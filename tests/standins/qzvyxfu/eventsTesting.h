// What the tests of the framework's task events share: actions that record
// each call (its thread and arguments) and count their own deletion.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <qzvyx/events.h>

#include "driverTesting.h"
#include "eventually.h"

namespace eventsTesting {

using namespace driverTesting;

// What every recording action shares with its test, so that it outlives the action.
struct tRecord {
  std::mutex mutex;
  std::vector<uint64_t> occurrences;   // per call
  std::vector<uint32_t> sampleCounts;  // every N, per call
  std::vector<int32_t> doneCodes;      // done, per call (onDone() records 1)
  std::vector<std::thread::id> threads;
  std::atomic<int> deleted{0};
  std::atomic<int> callsRunning{0};
  std::function<void()> during;  // runs inside each call

  uint64_t total() {
    std::lock_guard lock(mutex);
    uint64_t sum = 0;
    for (uint64_t n : occurrences) sum += n;
    return sum;
  }
  size_t calls() {
    std::lock_guard lock(mutex);
    return threads.size();
  }
  void note(uint64_t n, uint32_t samples, int32_t code) {
    ++callsRunning;
    {
      std::lock_guard lock(mutex);
      occurrences.push_back(n);
      sampleCounts.push_back(samples);
      doneCodes.push_back(code);
      threads.push_back(std::this_thread::get_id());
    }
    if (during) during();
    --callsRunning;
  }
};

class tSignalRecorder final : public iSignalEventAction {
 public:
  explicit tSignalRecorder(tRecord& record) : _record(record) {}
  ~tSignalRecorder() override { ++_record.deleted; }
  void onSignal(uint64_t& occurrences) override { _record.note(occurrences, 0, 0); }

 private:
  tRecord& _record;
};

class tEveryNRecorder final : public iEveryNSamplesEventAction {
 public:
  explicit tEveryNRecorder(tRecord& record) : _record(record) {}
  ~tEveryNRecorder() override { ++_record.deleted; }
  void onEveryNSamples(uint64_t& occurrences, uint32_t& sampleCount) override {
    _record.note(occurrences, sampleCount, 0);
  }

 private:
  tRecord& _record;
};

class tDoneRecorder final : public iDoneEventAction {
 public:
  explicit tDoneRecorder(tRecord& record) : _record(record) {}
  ~tDoneRecorder() override { ++_record.deleted; }
  void onDone() override { _record.note(1, 0, 1); }
  void onDone(tStatus2& finalStatus) override { _record.note(1, 0, finalStatus.getCode()); }

 private:
  tRecord& _record;
};

using testSupport::eventually;

}  // namespace eventsTesting
