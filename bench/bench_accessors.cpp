// A typed channel accessor (getChannelF64AP) on a one-channel task, with
// tracing off: its time end to end, and against what the framework does for
// it (the verify of the task and the read of the channel's attribute, under
// the task's lock), so that the ratio is the library's own share. And an
// accessor of a device by name (get231D, the product number of Dev1 in the
// default session) against the framework's entry point it calls.
#include "benchMain.h"

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/attributes/tValue.h>
#include <qzvyx/namedAccessorsApi.h>
#include <qzvyx/timingAttributes.h>
#include <qzvyxfu_testing.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace {

using namespace nQZOXKAI100;

constexpr uint32_t kAIMax = 0x17DD;
nQZMSAI100::tTask* gTask = nullptr;

// The framework's verify and read under the task's lock: the task's
// attributes verified, the channel's attribute object, then its value.
void frameworkVerifyAndRead(benchmark::State& state) {
  double read = 0;
  for (auto _ : state) {
    tStatus2 status;
    tTaskMutexLock lock(gTask, status);
    nQZMSAI100::verifyAttributes(*gTask, status);
    nQZMSAI100::tAttributePtrList attributes;
    nQZMSAI100::getChannelAttributeList(*gTask, kAIMax, {}, attributes, status);
    nQZMSAI100::tValue value;
    if (!attributes.empty()) nQZMSAI100::getAttributeValue(*attributes[0], value, status);
    benchmark::DoNotOptimize(value);
    if (!status.isOK() || !value.get<double>()) {
      state.SkipWithError("the framework did not read the channel's maximum");
      break;
    }
    read = *value.get<double>();
  }
  if (read != 10.0) state.SkipWithError("the framework did not read the channel's maximum");
}

void getChannelF64(benchmark::State& state) {
  LStrHandle errorText = nullptr;
  double value = 0;
  for (auto _ : state) {
    value = 0;
    int32_t code = getChannelF64AP(gTask, nullptr, kAIMax, &value, &errorText);
    benchmark::DoNotOptimize(value);
    if (code != 0 || value != 10.0) {
      state.SkipWithError("getChannelF64AP did not read the channel's maximum");
      break;
    }
  }
}

// The framework's entry point of get231D, called directly.
void framework231D(benchmark::State& state) {
  const nQZMSAI100::tWideString device = u"Dev1";
  for (auto _ : state) {
    tStatus2 status;
    uint32_t value = 0;
    nQZMSAI100::get231D(device, value, status);
    benchmark::DoNotOptimize(value);
    if (!status.isOK() || value != 0x7A01) {
      state.SkipWithError("the framework did not give Dev1's product number");
      break;
    }
  }
}

void get231DByName(benchmark::State& state) {
  LStrHandle errorText = nullptr, device = nullptr;
  setHostStringBytes(device, "Dev1", 4);
  for (auto _ : state) {
    uint32_t value = 0;
    const int32_t code = get231D(nullptr, &device, 0x231D, &value, &errorText);
    benchmark::DoNotOptimize(value);
    if (code != 0 || value != 0x7A01) {
      state.SkipWithError("get231D did not read Dev1's product number");
      break;
    }
  }
  DSDisposeHandle(reinterpret_cast<UHandle>(device));
}

// Medians of five runs each: the machine may be busy with other work.
BENCHMARK(frameworkVerifyAndRead)->Repetitions(5);
BENCHMARK(getChannelF64)->Repetitions(5);
BENCHMARK(framework231D)->Repetitions(5);
BENCHMARK(get231DByName)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(LoadLibraryExA("oxkrt.dll", nullptr, 0)));
  gTask = qzvyxTesting::createTask(u"benchAccessors");
  LStrHandle errorText = nullptr, channel = nullptr;
  setHostStringBytes(channel, "Dev1/ai0", 8);
  if (VyrAddChannelsToTask(gTask, channel, &errorText) != 0) return 1;
  tTraceCall first("VyrBench");  // the tool is absent: tracing is off for good after this look
  double value = 0;
  if (getChannelF64AP(gTask, nullptr, kAIMax, &value, &errorText) != 0 || value != 10.0)
    qzBench::fail("getChannelF64AP does not read the channel's maximum (10)");
  qzBench::timeAtMost("getChannelF64", 1000.0);
  qzBench::compareAtMost("getChannelF64", "frameworkVerifyAndRead", 1.2);
  qzBench::timeAtMost("get231DByName", 1000.0);
  qzBench::compare("get231DByName", "framework231D");
  return qzBench::run(argc, argv);
}
