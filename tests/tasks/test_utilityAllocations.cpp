// The channel-string and name-check exports when operator new fails
// (failingNew.h): the working string each makes first fails at the place
// given for it (codegen/statusLines.tsv), and every call returns a code with
// its text and throws nothing.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzstatus/statusLines.h>
#include <qzvyxfu_testing.h>

#include "failingNew.h"
#include "boundHostTest.h"
#include "oxkrtTestSupport.h"

namespace {

using oxkrtTest::hostString;

using UtilityAllocations = oxkrtTest::BoundHostTest;  // each sweep ends with nothing failing

void disposeNames(LStrArrayHandle& a) {
  for (int32_t i = 0; a && *a && i < (*a)->dimSize; ++i) DSDisposeHandle(reinterpret_cast<UHandle>((*a)->elements[i]));
  if (a) DSDisposeHandle(reinterpret_cast<UHandle>(a));
  a = nullptr;
}

struct tCase {
  const char* name;
  int32_t (*call)(LStrHandle text, LStrArrayHandle& names, LStrHandle* errorText);
  nStatusLine::tPlace first;  // the working string's place, which some failure must reach
};

TEST_F(UtilityAllocations, TheWorkingStringsFailAtTheirPlaces) {
  const std::vector<tCase> cases = {
      {"VyrFlattenChannelString",
       [](LStrHandle text, LStrArrayHandle&, LStrHandle* e) { return VyrFlattenChannelString(nullptr, &text, e); },
       nStatusLine::kUtilityFlattenString},
      {"VyrUnflattenChannelString",
       [](LStrHandle text, LStrArrayHandle& names, LStrHandle* e) { return VyrUnflattenChannelString(text, &names, e); },
       nStatusLine::kUtilityUnflattenString},
      {"VyrCheckName", [](LStrHandle text, LStrArrayHandle&, LStrHandle* e) { return VyrCheckName(text, 0, e); },
       nStatusLine::kUtilityCheckNameString},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    LStrHandle text = nullptr, errorText = nullptr;
    LStrArrayHandle names = nullptr;
    std::set<std::pair<std::string, uint32_t>> reported;
    auto prepare = [&] {
      if (text) oxkrtTest::dispose(text);
      if (errorText) oxkrtTest::dispose(errorText);
      disposeNames(names);
      text = hostString(c.call == cases.back().call ? "ai0" : "Dev1/ai0:2");
      errorText = hostString("");
    };
    prepare();
    c.call(text, names, &errorText);  // what is made once, on a first call, made before the sweep
    const int32_t last = failingNew::eachFailedAllocation(
        prepare, [&] { return c.call(text, names, &errorText); },
        [&](long n, int32_t code) {
          EXPECT_LT(code, 0) << "allocation " << n;
          EXPECT_FALSE(oxkrtTest::text(errorText).empty()) << "allocation " << n;
          const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
          if (code == kErrorOutOfMemory && status.code == code) reported.insert({status.file, status.line});
        });
    EXPECT_EQ(last, 0);
    std::string seen;
    for (const auto& [file, line] : reported) seen += " " + file + ":" + std::to_string(line);
    EXPECT_TRUE(reported.count({c.first.source, c.first.line})) << c.first.source << " " << c.first.line << " among"
                                                                << seen;
    oxkrtTest::dispose(text);
    oxkrtTest::dispose(errorText);
    disposeNames(names);
  }
}

}  // namespace
