// Runs the registered benchmarks and prints each figure as a difference and
// a ratio to its baseline, both measured in this run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace qzBench {

// Pairs of (benchmark name, baseline name) to compare after the run.
void compare(const std::string& figure, const std::string& baseline);

int run(int argc, char** argv);

// Baselines of the transfers: memcpy of `bytes` between two buffers each
// iteration, inside `pauses` pause-and-resume pairs of the timer as the
// figure has them (half before the copy, half after), so that their cost
// is on both sides; and one double copied.
void memcpyBaseline(benchmark::State& state, size_t bytes, int pauses = 0);
void copyOneDouble(benchmark::State& state);

}  // namespace qzBench
