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

}  // namespace qzBench
