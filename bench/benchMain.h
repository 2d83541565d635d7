// Runs the registered benchmarks, then prints each figure against its
// baseline from the same run (the difference and the ratio) and, for the
// figures that have one, whether the goal is met.
//
// A figure whose run ended in an error (SkipWithError: a failed call, a wrong
// count or value), or whose baseline did, or that did not run, prints that and
// no ratio, and the program exits with 1. A goal that is not met is a
// measurement: it prints as not met and does not change the exit status.
//
// Every goal is also printed as one line "GOAL<TAB>figure<TAB>goal<TAB>
// measured<TAB>met" (met: yes, no or FAILED), which scripts/bench.sh gathers
// into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qzBench {

// What one run gave: the time per iteration in ns (adjusted real time, the
// median of repetitions when there are some), the counters of that run, and
// the error that ended it.
struct tResult {
  double nanoseconds = 0;
  std::map<std::string, double> counters;
  bool failed = false;
  std::string error;
};
using tResults = std::map<std::string, tResult>;

// The figure against the baseline: the difference and the ratio. With a
// goal, the ratio (figure / baseline) is to be at most `maxRatio`.
void compare(const std::string& figure, const std::string& baseline);
void compareAtMost(const std::string& figure, const std::string& baseline, double maxRatio);
// The figure's extra time over the baseline is to be at most `maxExtraNs`.
void extraAtMost(const std::string& figure, const std::string& baseline, double maxExtraNs);
// The figure's own time is to be at most `maxNs`.
void timeAtMost(const std::string& figure, double maxNs);

// A goal computed from the results after the run: `evaluate` sets the
// measured text and returns whether the goal is met; the figures it names
// must all have run without error, else the goal prints as failed. An
// empty goal makes a figure shown beside the goals, met or not saying "-".
struct tDerived {
  std::string measured;
  bool met = false;
};
void derived(const std::string& figure, const std::string& goal, std::vector<std::string> uses,
             std::function<tDerived(const tResults&)> evaluate);

// A failure found outside a timed run (a setup that did not work, a check
// after the run): printed, and the program exits with 1.
void fail(const std::string& what);

// Prints a remark under the table.
void note(const std::string& text);

int run(int argc, char** argv);

// Baselines of the transfers: memcpy of `bytes` from a source as large as
// the data into a buffer, each iteration, inside `pauses` pause-and-resume
// pairs of the timer as the figure has them (half before the copy, half
// after), so that their cost is on both sides; and one double copied.
void memcpyBaseline(benchmark::State& state, size_t bytes, int pauses = 0);
// The same, from a source of 64 KiB that stays in the cache, copied over and
// over into the `bytes` of the buffer: the work of a device that makes its
// samples from small tables and only writes the data.
void memcpyFromTableBaseline(benchmark::State& state, size_t bytes, int pauses = 0);
void copyOneDouble(benchmark::State& state);

}  // namespace qzBench
