// The cached-sample exports: each answers that the task's sample cache
// cannot be read, with its text, without a trace, without the task lock
// (they answer while another thread holds it) and leaving its further
// arguments alone.
#include <chrono>
#include <future>
#include <thread>

#include "readTestSupport.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "tracingFixture.h"

namespace readTest {
namespace {

using SampleCache = tracingTests::tTraced<ReadTest>;

// Brings an export with three arguments between task and error text to the shape of tCachedExport.
// The export is a template argument, so each instantiation is a plain function whose address fits
// the table.
template <auto F>
int32_t five(VyrTaskHandle t, void* a, LStrHandle e) {
  return F(t, a, a, a, e);
}
// The same for exports with five arguments in between; all of them get the one pointer, so a write
// through any of them lands in the caller's marker.
template <auto F>
int32_t seven(VyrTaskHandle t, void* a, LStrHandle e) {
  return F(t, a, a, a, a, a, e);
}
using tCachedExport = int32_t (*)(VyrTaskHandle, void*, LStrHandle);
struct tCachedRow {
  const char* name;
  tCachedExport call;
  // Compared exactly with the line of the status reported last, so these numbers must follow when
  // the generated source moves.
  uint32_t line;  // of oxksampleCache, as codegen/cachedSampleReads.tsv gives it
};
const tCachedRow kExports[] = {
    {"VyrGetCachedSamplesDataFormat", five<VyrGetCachedSamplesDataFormat>, 24},
    {"VyrGetCachedSamples1DWfm", seven<VyrGetCachedSamples1DWfm>, 43},
    {"VyrGetCachedSamples1DDigWfm", seven<VyrGetCachedSamples1DDigWfm>, 62},
    {"VyrGetCachedSamples2DF64", seven<VyrGetCachedSamples2DF64>, 81},
    {"VyrGetCachedSamples2DI8", seven<VyrGetCachedSamples2DI8>, 100},
    {"VyrGetCachedSamples2DI16", seven<VyrGetCachedSamples2DI16>, 119},
    {"VyrGetCachedSamples2DI32", seven<VyrGetCachedSamples2DI32>, 138},
    {"VyrGetCachedSamples2DU8", seven<VyrGetCachedSamples2DU8>, 157},
    {"VyrGetCachedSamples2DU16", seven<VyrGetCachedSamples2DU16>, 176},
    {"VyrGetCachedSamples2DU32", seven<VyrGetCachedSamples2DU32>, 195},
    {"VyrGetCachedSamples1DCtrFreq", seven<VyrGetCachedSamples1DCtrFreq>, 214},
    {"VyrGetCachedSamples1DCtrTime", seven<VyrGetCachedSamples1DCtrTime>, 233},
    {"VyrGetCachedSamples1DCtrTicks", seven<VyrGetCachedSamples1DCtrTicks>, 252},
    {"VyrGetCachedSamples1DPwrF64", seven<VyrGetCachedSamples1DPwrF64>, 271},
    {"VyrGetCachedSamples2DPwrI16", seven<VyrGetCachedSamples2DPwrI16>, 290},
    {"VyrGetCachedSamples2DPwrF64", seven<VyrGetCachedSamples2DPwrF64>, 309},
};

TEST_F(SampleCache, EveryExportAnswersThatTheCacheCannotBeRead) {
  tTask* task = analogTask("cached", "Dev1/ai0", kFinite, 100);
  // Another thread holds the task's lock throughout.
  std::promise<void> held, done;
  // Keeps the lock until done is set: the lock object lives to the end of the lambda, which waits
  // there.
  std::thread holder([&] {
    nQZMDBG100::tStatus2 status;
    nQZOXKAI100::tTaskMutexLock lock(task, status);
    held.set_value();
    done.get_future().wait();
  });
  // Without this wait the exports could answer before the lock was taken, and the test would pass
  // without proving anything.
  held.get_future().wait();
  // Runs on a thread of its own so that an export stuck on the lock shows up as a timeout below
  // instead of hanging the test.
  auto answers = std::async(std::launch::async, [&] {
    int32_t marker = 12345;
    for (const auto& [name, call, line] : kExports) {
      SCOPED_TRACE(name);
      LStrHandle text = str("");
      // A fresh handle for each export, so the text of the previous one cannot satisfy the check.
      EXPECT_EQ(call(task, &marker, text), kErrorOperationNotSupported);
      EXPECT_NE(oxkrtTest::text(text).find("-223842"), std::string::npos) << oxkrtTest::text(text);
      // Read before the second call, which may report a status of its own.
      EXPECT_EQ(qzvyxTesting::lastReportedStatus().file, "oxksampleCache");
      EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, line);
      EXPECT_EQ(call(nullptr, &marker, nullptr), kErrorOperationNotSupported) << "no handle: no text";
    }
    EXPECT_EQ(marker, 12345);
  });
  // Kept for later instead of asserted here: leaving the test now would destroy a joinable thread,
  // which terminates the program.
  const bool answered = answers.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Must come before the join, since the holder waits for it, and before the last wait, since an
  // export blocked on the lock can only finish once it is released.
  done.set_value();
  holder.join();
  answers.wait();
  EXPECT_TRUE(answered) << "an export waited for the task's lock";
  for (const auto& [name, call, line] : kExports) EXPECT_TRUE(callsOf(name).empty()) << name << " was traced";
}

}  // namespace
}  // namespace readTest
