// A call on a thread of its own, so that a call that hangs fails the test
// instead of blocking it: its result is a future the test waits for.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

namespace testSupport {

class tCallOnThread {
 public:
  template <class F>
  explicit tCallOnThread(F call) : _thread([this, call] { _promise.set_value(call()); }) {}
  ~tCallOnThread() { _thread.join(); }
  tCallOnThread(const tCallOnThread&) = delete;
  tCallOnThread& operator=(const tCallOnThread&) = delete;
  bool returnedWithin(std::chrono::milliseconds limit) {
    return _result.wait_for(limit) == std::future_status::ready;
  }
  int32_t result() { return _result.get(); }

 private:
  std::promise<int32_t> _promise;
  std::future<int32_t> _result = _promise.get_future();
  std::thread _thread;
};

}  // namespace testSupport
