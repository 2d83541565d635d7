// The call-log entries of the calibration entry points, written as one call
// of their (name, value) arguments.
#pragma once

#include <cstdint>
#include <type_traits>

#include "support/callLog.h"

namespace nQZMSAI100 {

// Logs a calibration entry point's call: its name, then its arguments as
// (name, value) pairs in order. A task is logged by its name, an enumeration
// or a number as a number, a list of numbers as a list, any other value as
// text. The entry is recorded before logCall returns, so before the step runs.
inline void logArguments(tCallLogEntry&) {}
template <class tValue, class... tRest>
void logArguments(tCallLogEntry& entry, const char* name, const tValue& value, const tRest&... rest) {
  if constexpr (std::is_convertible_v<const tValue&, const tTask*>)
    entry.task(name, value);
  else if constexpr (std::is_enum_v<tValue>)
    entry.number(name, int32_t(value));
  else if constexpr (std::is_arithmetic_v<tValue>)
    entry.number(name, value);
  else if constexpr (requires { entry.numbers(name, value); })
    entry.numbers(name, value);
  else
    entry.text(name, value);
  logArguments(entry, rest...);
}
template <class... tArgs>
void logCall(const char* entryPoint, const tArgs&... namesAndValues) {
  static_assert(sizeof...(tArgs) % 2 == 0, "arguments come as (name, value) pairs");
  tCallLogEntry entry(entryPoint);
  logArguments(entry, namesAndValues...);
}

}  // namespace nQZMSAI100
