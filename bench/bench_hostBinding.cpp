// A host function called through its stub, against a direct call through a
// function pointer to the same entry point: with the module set, and with no
// setting (the main program's probe and the run-time module found by name)
// on 1, 4 and 8 threads at once, each thread's time per call and the calls
// per second of all threads together.
#include "benchMain.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include <qzoxkai_nr_mbcs.h>

#include "hostFunctions.h"
#include "hostbinding/hostBinding.h"

namespace {

const uint8_t kText[] = "abc";
HMODULE gHost = nullptr;

void directCall(benchmark::State& state) {
  auto* volatile entry = reinterpret_cast<nQZOXKAI100::tStrLenFn>(GetProcAddress(gHost, "StrLen"));
  int32_t length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(length = entry(kText));
  if (length != 3) state.SkipWithError("StrLen did not count the text");
}

void stubWithModuleSetting(benchmark::State& state) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(gHost));
  int32_t length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(length = nQZOXKAI100::StrLen(kText));
  SetOXKRTModule(0);
  if (length != 3) state.SkipWithError("StrLen did not count the text");
}

// The processor time the calling thread has used, in seconds.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// No setting: every call probes the main program's exports and then finds the
// host run-time module by name. The wall time is the framework's own timer,
// which each thread starts once all threads are running and stops when its
// own calls end (the figure is that time over all threads' calls, so
// threads x figure is each thread's time per call). Each thread also times
// the processor time it got: on a machine busy with other work a thread waits
// for a processor, which the first shows and the second does not (a lock or
// a shared line written by every caller would show in both).
void stubWithMainProgramProbe(benchmark::State& state) {
  int32_t length = 0;
  const double startProcessor = threadSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(length = nQZOXKAI100::StrLen(kText));
  const double processor = threadSeconds() - startProcessor;
  if (length != 3) state.SkipWithError("StrLen did not count the text");
  state.counters["cpuNsPerCall"] =
      benchmark::Counter(processor * 1e9 / double(state.iterations()), benchmark::Counter::kAvgThreads);
}

// Medians of five (threaded: three) runs each: the machine may be busy with
// other work.
BENCHMARK(directCall)->Repetitions(5);
BENCHMARK(stubWithModuleSetting)->Repetitions(5);
BENCHMARK(stubWithMainProgramProbe)->Threads(1)->Threads(4)->Threads(8)->UseRealTime()->Repetitions(3);
// A direct call on 1 and 8 threads as well: what the machine itself gives
// eight threads that share nothing, beside the binding's figure.
BENCHMARK(directCall)->Threads(1)->Threads(8)->UseRealTime()->Repetitions(3);

std::string probeName(int threads) { return "stubWithMainProgramProbe/threads:" + std::to_string(threads); }

}  // namespace

int main(int argc, char** argv) {
  gHost = LoadLibraryExA("oxkrt.dll", nullptr, 0);
  if (!gHost) {
    std::fprintf(stderr, "the host run-time module did not load\n");
    return 1;
  }
  qzBench::extraAtMost("stubWithModuleSetting", "directCall", 20.0);
  for (int threads : {1, 4, 8}) {
    const std::string name = probeName(threads);
    qzBench::derived("main-program path, " + std::to_string(threads) + " thread(s), per call", "<= 1000 ns",
                     {name}, [name, threads](const qzBench::tResults& r) {
                       const double ns = r.at(name).nanoseconds * threads;
                       char text[64];
                       std::snprintf(text, sizeof text, "%.1f ns", ns);
                       return qzBench::tDerived{text, ns <= 1000.0};
                     });
  }
  qzBench::derived("main-program path, processor time per call, 8 threads / 1 thread", "",
                   {probeName(1), probeName(8)}, [](const qzBench::tResults& r) {
                     const double ratio = r.at(probeName(8)).counters.at("cpuNsPerCall") /
                                          r.at(probeName(1)).counters.at("cpuNsPerCall");
                     char text[96];
                     std::snprintf(text, sizeof text, "%.2f (%.1f ns, %.1f ns)", ratio,
                                   r.at(probeName(1)).counters.at("cpuNsPerCall"),
                                   r.at(probeName(8)).counters.at("cpuNsPerCall"));
                     return qzBench::tDerived{text, false};
                   });
  qzBench::derived("main-program path, calls/s of 8 threads / 1 thread", ">= 6", {probeName(1), probeName(8)},
                   [](const qzBench::tResults& r) {
                     // Calls per second of all threads together: one over the time per call.
                     const double ratio = r.at(probeName(1)).nanoseconds / r.at(probeName(8)).nanoseconds;
                     char text[64];
                     std::snprintf(text, sizeof text, "%.2f", ratio);
                     return qzBench::tDerived{text, ratio >= 6.0};
                   });
  qzBench::derived("direct call, calls/s of 8 threads / 1 thread", "",
                   {"directCall/threads:1", "directCall/threads:8"},
                   [](const qzBench::tResults& r) {
                     const double ratio = r.at("directCall/threads:1").nanoseconds /
                                          r.at("directCall/threads:8").nanoseconds;
                     char text[64];
                     std::snprintf(text, sizeof text, "%.2f", ratio);
                     return qzBench::tDerived{text, false};
                   });
  return qzBench::run(argc, argv);
}
