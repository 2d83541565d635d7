// The platform library's timers: a precise timebase, the factors between
// its time units, and sleeping.
#pragma once

#include <cstdint>

#include <qzpal/qzpal.h>

namespace nQZPAL100 {

// Time units, finest first.
enum tTimeUnit : uint32_t {
  kTimeUnitNanosecond = 0,
  kTimeUnit100Nanoseconds = 1,
  kTimeUnitMicrosecond = 2,
  kTimeUnitMillisecond = 3,  // the platform's time unit
  kTimeUnitSecond = 4,
  kTimeUnitMinute = 5,
};

// A monotonic timebase: its counter counts ticks of `resolution value`
// units of its resolution unit each, from an arbitrary start.
class QZPALU_API tTimerTimebasePrecise {
 public:
  uint64_t getCounterValue() const;
  uint32_t getResolutionValue() const;
  tTimeUnit getResolutionUnit() const;
};

struct QZPALU_API tTimerUtility {
  // By unit: for a unit finer than the millisecond, how many of it make one
  // millisecond; for a coarser one, how many milliseconds make one of it;
  // 1 for the millisecond.
  static const uint64_t conversionTable[6];
};

struct QZPALU_API tThreadUtility {
  // Blocks the calling thread for at least `milliseconds`.
  static void sleep(uint32_t milliseconds);
};

// Sleeps by the platform's time-waster: `value` units of `unit`
// (100-nanosecond steps or microseconds); another unit sets *statusCode.
class QZPALU_API tTimerTimeWasterSleep {
 public:
  static void sleep(uint32_t value, tTimeUnit unit, int32_t* statusCode);
};

}  // namespace nQZPAL100
