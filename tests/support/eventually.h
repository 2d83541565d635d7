// Waiting in a test for what another thread brings about.
#pragma once

#include <chrono>
#include <thread>

namespace testSupport {

// Polls `done` every millisecond for up to `seconds`; whether it came to hold.
template <class F>
bool eventually(F done, double seconds = 5.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testSupport
