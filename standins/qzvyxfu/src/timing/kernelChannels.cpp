/*
 * Counts the occurrences posted for each task name and blocks threads until that count passes what
 * they have already taken. State changes under the channel's mutex and is notified after the
 * unlock, so a woken thread can take the mutex at once and tests its condition on consistent
 * values. Each waiter keeps its own position, so waiters do not use up each other's occurrences.
 */
#include "kernelChannels.h"

#include <chrono>
#include <map>

namespace nQZMSAI100 {

void tKernelChannel::post(uint64_t occurrences) {
  if (occurrences == 0) return;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _count += occurrences;
  }
  _changed.notify_all();
}

void tKernelChannel::end() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _ended = true;
  }
  _changed.notify_all();
}

void tKernelChannel::restart() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _count = 0;
    _ended = false;
    ++_run;
  }
  _changed.notify_all();
}

tKernelChannel::tWaiter tKernelChannel::waiterFromNow() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return {_run, _count, _count};
}

void tKernelChannel::wake() { _changed.notify_all(); }

tKernelChannel::tWaitEnd tKernelChannel::waitNext(uint32_t timeoutMs, tWaiter& waiter,
                                                 const std::atomic<bool>& cancelled) {
  std::unique_lock<std::mutex> lock(_mutex);
  // A waiter left over from an earlier run starts at 0 in the current one, so it still takes what
  // was posted since the restart.
  if (waiter.run != _run) waiter = {_run, 0};
  tWaitEnd why = tWaitEnd::timedOut;
  auto done = [&] {
    // Cancellation is tested first, so a cancelled wait leaves pending occurrences untaken.
    if (cancelled.load()) {
      why = tWaitEnd::cancelled;
    } else if (_count > waiter.seen) {
      why = tWaitEnd::occurred;
    } else if (_ended) {
      why = tWaitEnd::ended;
    } else {
      return false;
    }
    return true;
  };
  if (timeoutMs == kNoTimeout) {
    _changed.wait(lock, done);
  } else if (!_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
    why = tWaitEnd::timedOut;
  }
  // One return takes everything outstanding: with seen 3 and count 5 the wait ends once, seen
  // becomes 5 and the next wait blocks.
  if (why == tWaitEnd::occurred) waiter.seen = _count;
  waiter.count = _count;
  return why;
}

uint64_t tKernelChannel::count() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _count;
}

bool tKernelChannel::ended() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _ended;
}

std::shared_ptr<tKernelChannel> kernelChannelFor(const std::string& taskName) {
  static auto* mutex = new std::mutex;
  static auto* channels = new std::map<std::string, std::shared_ptr<tKernelChannel>>;
  std::lock_guard<std::mutex> lock(*mutex);
  std::shared_ptr<tKernelChannel>& channel = (*channels)[taskName];
  if (!channel) channel = std::make_shared<tKernelChannel>();
  return channel;
}

}  // namespace nQZMSAI100
