// Where the store's exports raise their out-of-memory statuses: with each
// allocation of a call failing in turn (failingNew.h), the source and line
// that the caller's error text reports for each string the call makes.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <oxkrt_testing.h>

#include <qzstatus/statusCodes.h>
#include <qzvyxfu_testing.h>

#include "failingNew.h"
#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "storageExportsTesting.h"

namespace {

using namespace storageExportsTest;

// Turns one export call into the list of source lines at which it runs out of memory. A test sets
// `errorText` before calling `linesReached`, because the sweep empties that text before each run
// and the calls in the rows pass it on.
class StorePlaces : public StorageExports {
 protected:
  // Which of `lines` of `source` the call's out-of-memory failures are
  // reported at, in the order the sweep reaches them (the framework's own
  // allocations fail elsewhere).
  std::vector<uint32_t> linesReached(const std::string& source, const std::function<int32_t()>& call,
                                     const std::vector<uint32_t>& lines) {
    std::vector<uint32_t> reached;
    const int32_t code = failingNew::eachFailedAllocation(
        [&] {
          // Only the length is reset, so the handle that the rows captured stays the same and a
          // run cannot show the text of the run before it.
          if (errorText) (**errorText).cnt = 0;
        },
        call,
        [&](long, int32_t failedCode) {
          const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
          // The last reported status may come from elsewhere, so it counts only if the run itself
          // ended out of memory, the report carries the same code, and it names the source under
          // test.
          if (failedCode != kErrorOutOfMemory || reported.code != failedCode || reported.file != source) return;
          // Lines outside `lines` are dropped, so a row fails for a missing or misordered line but
          // not for an additional one.
          if (std::find(lines.begin(), lines.end(), reported.line) == lines.end()) return;
          // One line can allocate several times and so fail in several runs; it is kept once, at
          // its first appearance.
          if (std::find(reached.begin(), reached.end(), reported.line) == reached.end())
            reached.push_back(reported.line);
        });
    // Any code but out of memory will do here, so a row's call may end in an ordinary error, such
    // as for a product that is not known, once its strings have been made.
    EXPECT_NE(code, kErrorOutOfMemory) << "the call that reached no failed allocation";
    return reached;
  }
};

TEST_F(StorePlaces, EachTextOfAStoredHardwareExportFailsAtItsSourceAndLine) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  errorText = oxkrtTest::hostString("");
  LStrHandle channel = str("Dev9/ai0"), bitstream = str("a bitstream longer than a short string"), product = str("No Such Module");
  LStrHandle guid = str("11111111-0000-4000-8000-0000000000ff"), out = str(""), bench = str("Bench");
  uint32_t a = 0, b = 0, c = 0, config = 0;
  // The configuration session needs a live token before the rows run, since the last row asks for
  // its URL; it is released only after the loop.
  const std::string url = "127.0.0.1:INIFILESTORAGE=" + store.path().string();
  ASSERT_EQ(VyrStorage_getConfigUISession(url.c_str(), 0, &config), 0);
  const struct {
    const char* name;
    std::string source;
    std::function<int32_t()> call;
    std::vector<uint32_t> lines;
  } rows[] = {
      {"VyrStorage_addVirtualTeds", "oxkStorageAccessorPhysicalChannel",
       [&] { return VyrStorage_addVirtualTeds(w, channel, bitstream, &errorText); }, {41, 45}},
      {"VyrStorage_getTedsTemplateID", "oxkStorageAccessorPhysicalChannel",
       [&] { return VyrStorage_getTedsTemplateID(s, channel, &a, &b, &errorText); },
       {77}},
      {"VyrStorage_isChannelScannableForTeds", "oxkStorageAccessorPhysicalChannel",
       [&] { return VyrStorage_isChannelScannableForTeds(s, channel, &a, &errorText); }, {104}},
      {"VyrStorage_addWKVModule", "oxkStorageAccessorWKV",
       [&] { return VyrStorage_addWKVModule(w, guid, product, 1, &errorText); },
       {163}},
      {"VyrStorage_getWKVModuleAISupportCapabilities", "oxkStorageAccessorWKV",
       [&] { return VyrStorage_getWKVModuleAISupportCapabilities(s, product, &a, &b, &c, &errorText); },
       {197}},
      {"VyrStorage_createTarnbeckDevice", "oxkStorageAccessorTarnbeck",
       [&] { return VyrStorage_createTarnbeckDevice(w, guid, guid, bench, out, &errorText); }, {68}},
      {"VyrStorage_getConfigUISessionURL", "oxkConfigUIStorageAccessor",
       [&] { return VyrStorage_getConfigUISessionURL(config, 0, out, &errorText); }, {265}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The comparison includes the order. For the first row, {41, 45} means that the earliest
    // failing allocations are reported at 41 and later ones at 45; {45, 41} would fail.
    EXPECT_EQ(linesReached(row.source, row.call, row.lines), row.lines);
  }
  VyrStorage_releaseConfigUISession(config);
}

TEST_F(StorePlaces, TheHardwareInvokeStringsAreMadeFirstEachAtItsLine) {
  errorText = oxkrtTest::hostString("");
  // One set of handles serves all four calls. The integers between them need no string, so a call
  // with three handles has three lines (37 to 39) and the one with five has five (93 to 97).
  LStrHandle one = str("Rack"), two = str("No Such Product"), three = str("Dev1"), four = str("M"), five = str("");
  const struct {
    const char* name;
    std::function<int32_t()> call;
    std::vector<uint32_t> lines;
  } rows[] = {
      {"VyrHardwareInvokeAddBROVChassis",
       [&] { return VyrHardwareInvokeAddBROVChassis(&one, &two, 1, &three, 1, &errorText); }, {37, 38, 39}},
      {"VyrHardwareInvokeDeleteBROVChassis", [&] { return VyrHardwareInvokeDeleteBROVChassis(&one, &errorText); },
       {68}},
      {"VyrHardwareInvokeAddBROVModule",
       [&] { return VyrHardwareInvokeAddBROVModule(&one, &four, 1, &two, &three, 1, &five, &errorText); },
       {93, 94, 95, 96, 97}},
      {"VyrHardwareInvokeDeleteBROVModule",
       [&] { return VyrHardwareInvokeDeleteBROVModule(&one, 1, &errorText); }, {131}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(linesReached("oxkhardwareInvoke", row.call, row.lines), row.lines);
  }
}

TEST(SplitNamePlaces, TheTailsFailureComesBeforeThePlainNamesEachAtItsLine) {
  const nQZOXKAI100::tCaseInsensitiveWString qualified(
      std::u16string(u"a scale whose name is long::||::URL=") + u"a store location that is long too");
  // The line under test selects which allocation fails: the first for 146, where the tail is made,
  // and the second for 150, where the plain name is made after the tail has succeeded.
  for (const uint32_t line : {146u, 150u}) {
    SCOPED_TRACE(line);
    // Outputs and status are built before the failure is armed, so that their own allocations are
    // not counted.
    nQZOXKAI100::tCaseInsensitiveWString tail(u"kept"), plain(u"kept");
    nQZMDBG100::tStatus2 status;
    failingNew::failNew(line == 146u ? 1 : 2);
    nQZOXKAI100::splitQualifiedName(qualified, tail, plain, status);
    // Disarmed before the checks, which may allocate themselves.
    failingNew::failNew(0);
    EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
    EXPECT_STREQ(status.getFile(), "utilities");
    EXPECT_EQ(status.getLine(), line);
    EXPECT_EQ(tail.str(), u"kept") << "neither output is stored after a failure";
    EXPECT_EQ(plain.str(), u"kept");
  }
}

// The filter map's lists, with the library's and then the host's allocations
// failing in turn: the places their failures name.
TEST(FilterMapPlaces, EachListOfTheFilterMapFailsAtItsPlace) {
  // The class has one property, 3, that `allowed` leaves out, so the filter has something to
  // remove.
  oxkrtTesting::setClassPropertyIds("QZVYR", "Channel", {3, 1, 2});
  const nQZOXKAI100::tCaseInsensitiveWString className(u"Channel");
  const std::vector<int32_t> allowed{1, 2};
  UHandle ids = nullptr;
  // `call` writes `last` and `failed` reads it after the same run. A set collects the places
  // because several runs can name one place and their order does not matter here.
  std::pair<std::string, uint32_t> last;
  std::set<std::pair<std::string, uint32_t>> places;
  auto prepare = [&] {
    nQZOXKAI100::releaseAttributeFilterMap();  // each run fetches the class again
    if (ids) DSDisposeHandle(ids);
    ids = nullptr;
  };
  auto call = [&] {
    nQZMDBG100::tStatus2 status;
    nQZOXKAI100::getFilteredAttributeIds(className, allowed, &ids, status);
    // A status without a file gives a null pointer, which must not reach the std::string
    // constructor.
    last = {status.getFile() ? status.getFile() : "", status.getLine()};
    return status.getCode();
  };
  auto failed = [&](long, int32_t code) {
    if (code == kErrorOutOfMemory) places.insert(last);
  };
  EXPECT_EQ(failingNew::eachFailedAllocation(prepare, call, failed), 0);
  // The second sweep fails the host's allocations instead of operator new, with the same three
  // callbacks, so both add to `places`. The expected 0 means that the run without a failure
  // succeeds.
  EXPECT_EQ(allocationSweep::eachFailedAllocation([](long n) { oxkrtTesting::failAllocation(n); },
                                                  [] { return oxkrtTesting::allocationCount(); }, prepare, call,
                                                  failed, 100),
            0);
  for (const auto& expected : {std::pair<std::string, uint32_t>{"nOXKConvert", 1166},
                               {"tAttributeFilterMap", 103}, {"tAttributeFilterMap", 120}})
    EXPECT_TRUE(places.count(expected)) << expected.first << " " << expected.second;
  // Drops the cached class and the last run's handle, which nothing else would dispose of.
  prepare();
}

}  // namespace
