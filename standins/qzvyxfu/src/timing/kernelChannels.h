// The channel between a task's blocking-source observer and the kernel side,
// by task name: the observer posts occurrences of the task's timing signal,
// the kernel side's blocked calls take them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace nQZMSAI100 {

class tKernelChannel {
 public:
  // The observer, on the event thread: the signal occurred `occurrences`
  // more times.
  void post(uint64_t occurrences);
  // The run stopped: blocked waits return.
  void end();
  // A new run: the count starts again and waits block again.
  void restart();

  // What one waiter has taken of the channel: occurrences it saw in run `run`.
  struct tWaiter {
    uint64_t run = 0;
    uint64_t seen = 0;
    uint64_t count = 0;  // out: the run's occurrence count when the wait ended
  };
  // A waiter that takes the occurrences posted from now on.
  tWaiter waiterFromNow() const;
  enum class tWaitEnd { occurred, ended, timedOut, cancelled };
  static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
  // Blocks until the run has occurrences the waiter has not seen, the run
  // ended, `cancelled` is set (then wake() is called) or `timeoutMs` passed
  // (kNoTimeout: no limit). Occurrences come first: a wait after the end
  // still takes the ones posted before it.
  tWaitEnd waitNext(uint32_t timeoutMs, tWaiter& waiter, const std::atomic<bool>& cancelled);
  // Wakes every wait to look at its cancel flag.
  void wake();
  // Occurrences posted in this run so far, and whether it ended.
  uint64_t count() const;
  bool ended() const;

 private:
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  uint64_t _count = 0;
  uint64_t _run = 0;  // raised by restart()
  bool _ended = false;
};

// Made on first use.
std::shared_ptr<tKernelChannel> kernelChannelFor(const std::string& taskName);

}  // namespace nQZMSAI100
