#include "benchMain.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace qzBench {

namespace {

std::vector<std::pair<std::string, std::string>>& comparisons() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

class tCollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace

void compare(const std::string& figure, const std::string& baseline) {
  comparisons().emplace_back(figure, baseline);
}

void memcpyBaseline(benchmark::State& state, size_t bytes, int pauses) {
  std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
  auto pause = [&](int pairs) {
    for (int i = 0; i < pairs; ++i) {
      state.PauseTiming();
      state.ResumeTiming();
    }
  };
  for (auto _ : state) {
    pause(pauses / 2);
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    pause(pauses - pauses / 2);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void copyOneDouble(benchmark::State& state) {
  double source = 1.0, target = 0.0;
  for (auto _ : state) {
    std::memcpy(&target, &source, sizeof target);
    benchmark::ClobberMemory();
  }
}

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-40s %-28s %10s %8s\n", "figure", "baseline", "extra ns", "ratio");
  for (const auto& [figure, baseline] : comparisons()) {
    auto f = reporter.nanoseconds.find(figure), b = reporter.nanoseconds.find(baseline);
    if (f == reporter.nanoseconds.end() || b == reporter.nanoseconds.end()) continue;
    std::printf("%-40s %-28s %10.2f %8.2f\n", figure.c_str(), baseline.c_str(), f->second - b->second,
                b->second > 0 ? f->second / b->second : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace qzBench
