/*
 * Collects figures and their goals, runs the benchmarks, and judges each figure from the measured
 * times. Registration calls such as compareAtMost and derived only append to lists; run then hands
 * a reporter to the benchmark library, which fills a map of results, and walks the lists against
 * that map. The map key is the only link between a registered figure and its measurement, so the
 * text must match exactly, as in added/1000 or directCall/threads:8. Figures must therefore be
 * registered before run is called. The copy loops further down are benchmark bodies that serve as
 * baselines.
 */
#include "benchMain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qzBench {

namespace {

// One line of the table under the run.
struct tFigure {
  // An empty baseline marks a figure judged on its own time, as timeAtMost registers it.
  std::string figure, baseline;
  enum tGoal { kNone, kRatio, kExtra, kTime } goal = kNone;
  // A ratio for kRatio, nanoseconds for kExtra and kTime, unused for kNone.
  double limit = 0;
};

struct tDerivedFigure {
  std::string figure, goal;
  std::vector<std::string> uses;
  std::function<tDerived(const tResults&)> evaluate;
};

// The list is built on the first call, so registration works even from another file's static
// initializers.
std::vector<tFigure>& figures() {
  static std::vector<tFigure> list;
  return list;
}
std::vector<tDerivedFigure>& derivedFigures() {
  static std::vector<tDerivedFigure> list;
  return list;
}
std::vector<std::string>& failures() {
  static std::vector<std::string> list;
  return list;
}
std::vector<std::string>& notes() {
  static std::vector<std::string> list;
  return list;
}

// Keeps one result per name and still prints the usual console lines through the base class.
// Repetitions share a name, so each overwrites the one before, and the median, reported after
// them, has the last word.
class tCollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Runs of one function are told apart by their arguments and thread count.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (!run.run_name.threads.empty()) name += "/" + run.run_name.threads;
      tResult& result = results[name];
      // Nothing clears this flag again, so one failed repetition marks the whole figure as failed.
      if (run.error_occurred) {
        result.failed = true;
        result.error = run.error_message;
        continue;
      }
      // Mean, deviation and other aggregates carry the same name and would overwrite the time, so
      // they are passed over.
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        // The adjusted time is per iteration in the run's own unit: 2.5 in milliseconds becomes
        // 2.5e6 ns, which makes figures of different units comparable.
        result.nanoseconds = run.GetAdjustedRealTime() * multiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  tResults results;
};

// Why the figure has no value: it failed or did not run; empty when it has one.
std::string problemOf(const tResults& results, const std::string& name) {
  auto found = results.find(name);
  if (found == results.end()) return name + " did not run";
  if (found->second.failed) return name + " failed: " + found->second.error;
  return {};
}

void printGoal(const std::string& figure, const std::string& goal, const std::string& measured, const char* met) {
  std::printf("GOAL\t%s\t%s\t%s\t%s\n", figure.c_str(), goal.c_str(), measured.c_str(), met);
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

void compare(const std::string& figure, const std::string& baseline) { figures().push_back({figure, baseline}); }

void compareAtMost(const std::string& figure, const std::string& baseline, double maxRatio) {
  figures().push_back({figure, baseline, tFigure::kRatio, maxRatio});
}

void extraAtMost(const std::string& figure, const std::string& baseline, double maxExtraNs) {
  figures().push_back({figure, baseline, tFigure::kExtra, maxExtraNs});
}

void timeAtMost(const std::string& figure, double maxNs) { figures().push_back({figure, "", tFigure::kTime, maxNs}); }

void derived(const std::string& figure, const std::string& goal, std::vector<std::string> uses,
             std::function<tDerived(const tResults&)> evaluate) {
  // The function is called only after the benchmarks end, so whatever it captures must still be
  // alive then.
  derivedFigures().push_back({figure, goal, std::move(uses), std::move(evaluate)});
}

void fail(const std::string& what) { failures().push_back(what); }

void note(const std::string& text) { notes().push_back(text); }

namespace {

// Copies `sourceBytes` of a source over and over into `bytes` each iteration.
void copyBaseline(benchmark::State& state, size_t bytes, size_t sourceBytes, int pauses) {
  // The target starts as zeros and the source holds another value, so the check of the last byte
  // after the loop shows that the copy reached the end. That check needs `bytes` to be at least 1.
  std::vector<unsigned char> from(sourceBytes, 0x5A), to(bytes);
  auto pause = [&](int pairs) {
    for (int i = 0; i < pairs; ++i) {
      state.PauseTiming();
      state.ResumeTiming();
    }
  };
  for (auto _ : state) {
    // An odd count puts the extra pair after the copy: 5 pauses give 2 before and 3 after.
    pause(pauses / 2);
    // The last step copies only what is left: 6,400,000 bytes from a 65,536-byte source take 97
    // full copies and one of 43,008.
    for (size_t at = 0; at < bytes; at += sourceBytes)
      std::memcpy(to.data() + at, from.data(), std::min(sourceBytes, bytes - at));
    // These two calls make the compiler treat the buffer as read, so it cannot drop the copy.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    pause(pauses - pauses / 2);
  }
  if (to[bytes - 1] != 0x5A) state.SkipWithError("the copy did not arrive");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

void memcpyBaseline(benchmark::State& state, size_t bytes, int pauses) { copyBaseline(state, bytes, bytes, pauses); }

// Up to 64 KiB the source is as large as the data, and this does the same work as memcpyBaseline.
void memcpyFromTableBaseline(benchmark::State& state, size_t bytes, int pauses) {
  copyBaseline(state, bytes, std::min<size_t>(bytes, 64 * 1024), pauses);
}

void copyOneDouble(benchmark::State& state) {
  double source = 1.0, target = 0.0;
  for (auto _ : state) {
    std::memcpy(&target, &source, sizeof target);
    benchmark::ClobberMemory();
  }
  if (target != 1.0) state.SkipWithError("the copy did not arrive");
}

int run(int argc, char** argv) {
  // The repetitions of all benchmarks run in a random order, one run of each
  // at a time, so that a figure and its baseline meet the same load on a
  // machine whose load drifts; a flag given on the command line still wins.
  std::vector<char*> args(argv, argv + argc);
  static char interleaved[] = "--benchmark_enable_random_interleaving=true";
  // The flag goes right after the program name, ahead of the user's flags, because the later of
  // two equal flags takes effect.
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleaved);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  tCollectingReporter reporter;
  // After a failed setup no benchmark runs, so the registered figures below print as not run.
  if (failures().empty()) benchmark::RunSpecifiedBenchmarks(&reporter);
  const tResults& results = reporter.results;
  bool failed = !failures().empty();
  for (const std::string& failure : failures()) std::printf("FAILED: %s\n", failure.c_str());

  std::printf("\n%-40s %-28s %12s %8s\n", "figure", "baseline", "extra ns", "ratio");
  for (const tFigure& f : figures()) {
    std::string problem = problemOf(results, f.figure);
    // The figure's own problem is reported first; the baseline is looked at only when the figure
    // has a value.
    if (problem.empty() && !f.baseline.empty()) problem = problemOf(results, f.baseline);
    std::string goal = f.goal == tFigure::kRatio   ? format("ratio <= %.2f", f.limit)
                       : f.goal == tFigure::kExtra ? format("<= %.0f ns over " , f.limit) + f.baseline
                       : f.goal == tFigure::kTime  ? format("<= %.0f ns", f.limit)
                                                   : std::string();
    // An extra-time goal already names the baseline in its text, as in "<= 20 ns over directCall",
    // so the name leaves it out.
    std::string name = f.baseline.empty() || f.goal == tFigure::kExtra ? f.figure : f.figure + " / " + f.baseline;
    if (!problem.empty()) {
      std::printf("%-40s %-28s FAILED: %s\n", f.figure.c_str(), f.baseline.c_str(), problem.c_str());
      if (f.goal != tFigure::kNone) printGoal(name, goal, "FAILED", "FAILED");
      failed = true;
      continue;
    }
    const double figure = results.at(f.figure).nanoseconds;
    // This case must end here, because there is no baseline to look up below and at() would throw
    // on the empty name.
    if (f.goal == tFigure::kTime) {
      std::printf("%-40s %-28s %12.2f %8s\n", f.figure.c_str(), "(ns per call)", figure, "");
      printGoal(name, goal, format("%.1f ns", figure), figure <= f.limit ? "yes" : "no");
      continue;
    }
    const double baseline = results.at(f.baseline).nanoseconds;
    // A baseline time of 0 gives the ratio 0 instead of a division by zero.
    const double ratio = baseline > 0 ? figure / baseline : 0.0;
    std::printf("%-40s %-28s %12.2f %8.3f\n", f.figure.c_str(), f.baseline.c_str(), figure - baseline, ratio);
    if (f.goal == tFigure::kRatio) printGoal(name, goal, format("%.3f", ratio), ratio <= f.limit ? "yes" : "no");
    // With a limit of 20, a figure of 25 ns over a baseline of 10 ns gives 15 and prints yes.
    if (f.goal == tFigure::kExtra)
      printGoal(name, goal, format("%.1f ns", figure - baseline), figure - baseline <= f.limit ? "yes" : "no");
  }
  for (const tDerivedFigure& d : derivedFigures()) {
    std::string problem;
    // Only the first problem among the used figures is kept and printed.
    for (const std::string& use : d.uses)
      if (problem.empty()) problem = problemOf(results, use);
    if (!problem.empty()) {
      std::printf("%-40s FAILED: %s\n", d.figure.c_str(), problem.c_str());
      printGoal(d.figure, d.goal, "FAILED", "FAILED");
      failed = true;
      continue;
    }
    // Each name in `uses` now has a result without error, so the function may read those with
    // at().
    const tDerived value = d.evaluate(results);
    if (d.goal.empty()) {  // a figure shown beside the goals, with none of its own
      std::printf("%-40s %s\n", d.figure.c_str(), value.measured.c_str());
      printGoal(d.figure, "-", value.measured, "-");
      continue;
    }
    std::printf("%-40s %s (goal %s)\n", d.figure.c_str(), value.measured.c_str(), d.goal.c_str());
    printGoal(d.figure, d.goal, value.measured, value.met ? "yes" : "no");
  }
  for (const std::string& text : notes()) std::printf("NOTE\t%s\n", text.c_str());
  benchmark::Shutdown();
  return failed ? 1 : 0;
}

}  // namespace qzBench
