/*
 * Implements the precise timebase on the steady clock, and the sleeps on the standard thread
 * library. The time-waster sleep also records each accepted request, which tests can read back,
 * and skips the waiting when told to. The timebase's counter and its stated resolution both rest
 * on the 100-nanosecond tick and must change together.
 */
#include <qzpal/timing.h>

#include <qzstatus/statusCodes.h>

#include "qzpalu_testing.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace nQZPAL100 {

namespace {
using tTick = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;  // 100 ns

std::atomic<bool> gInstantSleep{false};
std::mutex gSleepMutex;
std::vector<qzpalTesting::tSleepRequest>& sleepLog() {
  static auto* log = new std::vector<qzpalTesting::tSleepRequest>;
  return *log;
}
}  // namespace

uint64_t tTimerTimebasePrecise::getCounterValue() const {
  // The cast drops the remainder: 1234 ns count as 12 ticks.
  return uint64_t(std::chrono::duration_cast<tTick>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

uint32_t tTimerTimebasePrecise::getResolutionValue() const { return 1; }

tTimeUnit tTimerTimebasePrecise::getResolutionUnit() const { return kTimeUnit100Nanoseconds; }

// Finer units are divided by their factor to get milliseconds and coarser ones multiplied: 30000
// steps of 100 ns are 3 ms, 2 minutes are 120000 ms.
const uint64_t tTimerUtility::conversionTable[6] = {1000000, 10000, 1000, 1, 1000, 60000};

void tThreadUtility::sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void tTimerTimeWasterSleep::sleep(uint32_t value, tTimeUnit unit, int32_t* statusCode) {
  if (unit != kTimeUnit100Nanoseconds && unit != kTimeUnitMicrosecond) {
    if (statusCode && *statusCode >= 0) *statusCode = kErrorTimeUnitUnsupported;
    return;
  }
  {
    // Held only for recording, so that one sleeping thread does not hold up the others.
    std::lock_guard<std::mutex> lock(gSleepMutex);
    sleepLog().push_back({value, unit});
  }
  if (gInstantSleep.load()) return;
  if (unit == kTimeUnit100Nanoseconds)
    std::this_thread::sleep_for(tTick(value));
  else
    std::this_thread::sleep_for(std::chrono::microseconds(value));
}

}  // namespace nQZPAL100

namespace qzpalTesting {
using namespace nQZPAL100;

std::vector<tSleepRequest> sleepRequests() {
  std::lock_guard<std::mutex> lock(gSleepMutex);
  return sleepLog();
}
void clearSleepRequests() {
  std::lock_guard<std::mutex> lock(gSleepMutex);
  sleepLog().clear();
}
void makeSleepInstant(bool instant) { gInstantSleep.store(instant); }

}  // namespace qzpalTesting
