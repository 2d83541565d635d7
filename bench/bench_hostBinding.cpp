// A host function called through its stub, against a direct call through a
// function pointer to the same entry point.
#include "benchMain.h"

#include <cstdint>

#include <qzoxkai_nr_mbcs.h>

#include "hostFunctions.h"
#include "hostbinding/hostBinding.h"

namespace {

const uint8_t kText[] = "abc";
HMODULE gHost = nullptr;

void directCall(benchmark::State& state) {
  auto* volatile entry = reinterpret_cast<nQZOXKAI100::tStrLenFn>(GetProcAddress(gHost, "StrLen"));
  for (auto _ : state) benchmark::DoNotOptimize(entry(kText));
}

void stubWithModuleSetting(benchmark::State& state) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(gHost));
  for (auto _ : state) benchmark::DoNotOptimize(nQZOXKAI100::StrLen(kText));
  SetOXKRTModule(0);
}

// No setting: every call probes the main program's exports and then finds the
// host run-time module by name, which the platform layer answers from what it
// resolved on the first call.
void stubWithMainProgramProbe(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nQZOXKAI100::StrLen(kText));
}

BENCHMARK(directCall);
BENCHMARK(stubWithModuleSetting);
BENCHMARK(stubWithMainProgramProbe);

}  // namespace

int main(int argc, char** argv) {
  gHost = LoadLibraryExA("oxkrt.dll", nullptr, 0);
  if (!gHost) return 1;
  qzBench::compare("stubWithModuleSetting", "directCall");
  qzBench::compare("stubWithMainProgramProbe", "directCall");
  return qzBench::run(argc, argv);
}
