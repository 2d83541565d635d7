#include <qzpal/timing.h>

#include <chrono>
#include <thread>

namespace nQZPAL100 {

namespace {
using tTick = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;  // 100 ns
}  // namespace

uint64_t tTimerTimebasePrecise::getCounterValue() const {
  return uint64_t(std::chrono::duration_cast<tTick>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

uint32_t tTimerTimebasePrecise::getResolutionValue() const { return 1; }

tTimeUnit tTimerTimebasePrecise::getResolutionUnit() const { return kTimeUnit100Nanoseconds; }

const uint64_t tTimerUtility::conversionTable[6] = {1000000, 10000, 1000, 1, 1000, 60000};

void tThreadUtility::sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace nQZPAL100
