// An export's frame with tracing off, against the same work called directly.
#include "benchMain.h"

#include <qzoxkai_nr_mbcs.h>
#include <qzvyxfu_testing.h>

#include "source/qzoxkai/frame/oxkframe.h"

namespace {

using namespace nQZOXKAI100;

// Set in main before the benchmarks run; the bodies that lock it or pass it on rely on that.
nQZMSAI100::tTask* gTask = nullptr;

// The work of a small export: a check and an output.
inline void work(tStatus2& status, double rate, double* out) {
  // The benchmarks here pass a rate of 1000, so the check does not fire and the output becomes
  // 2000.
  if (rate <= 0) QZ_SET_STATUS(status, kErrorValueNotSupported);
  *out = rate * 2;
}

// The status is made inside the loop, so its construction counts in the baseline's time.
void bareWork(benchmark::State& state) {
  double out = 0;
  for (auto _ : state) {
    tStatus2 status;
    work(status, 1000.0, &out);
    benchmark::DoNotOptimize(status.getCode());
  }
}

// Does the same work as bareWork but through runExport, so the difference between the two is the
// cost of the frame.
void frameWithoutTask(benchmark::State& state) {
  double out = 0;
  LStrHandle errorText = nullptr;
  for (auto _ : state) {
    int32_t code = runExport("VyrBench", nullptr, &errorText,
                             [](tTraceDescriptors& p) { p.scalar("rate", 1000.0, kTraceF64); },
                             [&](tStatus2& status) { work(status, 1000.0, &out); });
    benchmark::DoNotOptimize(code);
  }
}

// The lock is taken anew in each iteration, which keeps locking out of the extra time shown for
// frameOnTask.
void bareWorkUnderTaskLock(benchmark::State& state) {
  double out = 0;
  for (auto _ : state) {
    tStatus2 status;
    tTaskMutexLock lock(gTask, status);
    work(status, 1000.0, &out);
    benchmark::DoNotOptimize(status.getCode());
  }
}

void frameOnTask(benchmark::State& state) {
  double out = 0;
  LStrHandle errorText = nullptr;
  for (auto _ : state) {
    int32_t code = runTaskExport("VyrBench", gTask, &errorText,
                                 [](tTraceDescriptors& p) { p.scalar("rate", 1000.0, kTraceF64); },
                                 [&](tStatus2& status) { work(status, 1000.0, &out); });
    benchmark::DoNotOptimize(code);
  }
}

// The function names become the result names, so renaming one means changing the strings in main
// too.
BENCHMARK(bareWork);
BENCHMARK(frameWithoutTask);
BENCHMARK(bareWorkUnderTaskLock);
BENCHMARK(frameOnTask);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(LoadLibraryExA("oxkrt.dll", nullptr, 0)));
  gTask = qzvyxTesting::createTask(u"benchTask");
  tTraceCall first("VyrBench");  // the tool is absent: tracing is off for good after this look
  // Neither comparison has a goal: the difference and ratio are printed, and no GOAL line.
  qzBench::compare("frameWithoutTask", "bareWork");
  qzBench::compare("frameOnTask", "bareWorkUnderTaskLock");
  return qzBench::run(argc, argv);
}
