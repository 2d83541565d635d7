// A typed channel accessor (getChannelF64AP) on a one-channel task, with
// tracing off, against the framework's own read of the same attribute.
#include "benchMain.h"

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/attributes/tValue.h>
#include <qzvyxfu_testing.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace {

using namespace nQZOXKAI100;

constexpr uint32_t kAIMax = 0x17DD;
nQZMSAI100::tTask* gTask = nullptr;

// The framework reads the channel's attribute under the task's lock: the
// channel's attribute object, then its value.
void frameworkRead(benchmark::State& state) {
  for (auto _ : state) {
    tStatus2 status;
    tTaskMutexLock lock(gTask, status);
    nQZMSAI100::tAttributePtrList attributes;
    nQZMSAI100::getChannelAttributeList(*gTask, kAIMax, {}, attributes, status);
    nQZMSAI100::tValue value;
    if (!attributes.empty()) nQZMSAI100::getAttributeValue(*attributes[0], value, status);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(status.getCode());
  }
}

void getChannelF64(benchmark::State& state) {
  LStrHandle errorText = nullptr;
  double value = 0;
  for (auto _ : state) {
    int32_t code = getChannelF64AP(gTask, nullptr, kAIMax, &value, &errorText);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(value);
  }
  if (value != 10.0) state.SkipWithError("getChannelF64AP did not read the channel's maximum");
}

BENCHMARK(frameworkRead);
BENCHMARK(getChannelF64);

}  // namespace

int main(int argc, char** argv) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(LoadLibraryExA("oxkrt.dll", nullptr, 0)));
  gTask = qzvyxTesting::createTask(u"benchAccessors");
  LStrHandle errorText = nullptr, channel = nullptr;
  setHostStringBytes(channel, "Dev1/ai0", 8);
  if (VyrAddChannelsToTask(gTask, channel, &errorText) != 0) return 1;
  tTraceCall first("VyrBench");  // the tool is absent: tracing is off for good after this look
  qzBench::compare("getChannelF64", "frameworkRead");
  return qzBench::run(argc, argv);
}
