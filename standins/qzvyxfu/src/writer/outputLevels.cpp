/*
 * Keeps a time-ordered history of level changes for each output and answers which level an output
 * had at a given time. Writers append through record; readers come in through levelAt, present or
 * measureOutputLevels, which turns levels into an input's samples. A query first lets the driving
 * task catch up, since a writer puts its clocked samples out lazily, and only then locks the map
 * and searches it. The one mutex must be free while a writer settles, because settling records new
 * changes here.
 */
#include "writer/outputLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tasks/taskRegistry.h"
#include "writer/writer.h"

namespace nQZMSAI100 {

tOutputLevels& tOutputLevels::instance() {
  static tOutputLevels* levels = new tOutputLevels;  // outlives every task
  return *levels;
}

void tOutputLevels::record(const tTask* driver, const tWideString& output, const tLevelChange* changes, size_t count) {
  std::lock_guard lock(_mutex);
  tOutput& kept = _outputs[output];
  kept.driver = driver;
  for (size_t i = 0; i < count; ++i) kept.changes.push_back(changes[i]);
  while (kept.changes.size() > kKeptChanges) kept.changes.pop_front();
}

void tOutputLevels::drive(const tTask* driver, const tWideString& output) {
  std::lock_guard lock(_mutex);
  _outputs[output].driver = driver;
}

void tOutputLevels::forget(const tTask* driver) {
  std::lock_guard lock(_mutex);
  // The histories stay as they are; with a null driver, settleDriver has no task left to ask.
  for (auto& [name, output] : _outputs)
    if (output.driver == driver) output.driver = nullptr;
}

void tOutputLevels::settleDriver(const tWideString& output) {
  const tTask* driver = nullptr;
  {
    // Only the pointer is fetched under the lock: settleNow can end in record, which locks _mutex
    // again and would deadlock.
    std::lock_guard lock(_mutex);
    auto it = _outputs.find(output);
    if (it != _outputs.end()) driver = it->second.driver;
  }
  if (!driver) return;
  tStatus2 ignored;
  tTaskUse use(driver, ignored);
  if (use) use.task()->writerObject().settleNow();
}

const tLevelChange* tOutputLevels::changeAt(const std::deque<tLevelChange>& changes, tLevelClock::time_point at) {
  // upper_bound finds the first change later than `at`, so the one before it is wanted. With
  // changes at 1, 3 and 3 ms, time 3 gives the last of them and time 0 gives null.
  auto after = std::upper_bound(changes.begin(), changes.end(), at,
                                [](tLevelClock::time_point t, const tLevelChange& c) { return t < c.at; });
  return after == changes.begin() ? nullptr : &*(after - 1);
}

bool tOutputLevels::levelAt(const tWideString& output, tLevelClock::time_point at, tLevelChange& level) {
  settleDriver(output);
  std::lock_guard lock(_mutex);
  auto it = _outputs.find(output);
  const tLevelChange* change = it == _outputs.end() ? nullptr : changeAt(it->second.changes, at);
  level = change ? *change : tLevelChange{};
  return change != nullptr;
}

bool tOutputLevels::present(const tWideString& output, tLevelChange& level) {
  return levelAt(output, tLevelClock::time_point::max(), level);
}

void tOutputLevels::reset() {
  std::lock_guard lock(_mutex);
  _outputs.clear();
}

void measureOutputLevels(const tWideString& output, tLevelClock::time_point startedAt, double rate, uint64_t first,
                         uint64_t count, double minimum, double maximum, uint8_t* at, uint64_t stride,
                         nQZMSRL100::tScaledDataFormat format) {
  using F = nQZMSRL100::iScaler;
  const double low = std::min(minimum, maximum), high = std::max(minimum, maximum);
  const double fullScale = std::max({std::fabs(low), std::fabs(high), 1e-300});
  // Read once, so that at a rate of 0 every sample of the call measures the same instant.
  const tLevelClock::time_point now = tLevelClock::now();
  auto timeOf = [&](uint64_t i) {
    if (!(rate > 0)) return now;
    return startedAt + std::chrono::duration_cast<tLevelClock::duration>(
                           std::chrono::duration<double>(double(first + i + 1) / rate));
  };
  tOutputLevels::instance().levelsAt(output, count, timeOf, [&](uint64_t i, const tLevelChange& level) {
    uint8_t* element = at + i * stride;
    const double volts = std::clamp(level.level, low, high);
    // In a range of -10 to 10, 5 V as 16 bits is 0.5 * 32767 = 16383.5, which rounds to 16384.
    auto code = [&](double top) { return std::clamp(std::nearbyint(volts / fullScale * top), -top, top); };
    switch (format) {
      case F::kScaledF64: std::memcpy(element, &volts, sizeof volts); break;
      case F::kScaledUnscaledI16: {
        const int16_t c = int16_t(code(32767.0));
        std::memcpy(element, &c, sizeof c);
        break;
      }
      case F::kScaledUnscaledI32:
      case F::kScaledU32: {
        const int32_t c = int32_t(code(2147483647.0));
        std::memcpy(element, &c, sizeof c);
        break;
      }
      default: break;
    }
  });
}

}  // namespace nQZMSAI100
