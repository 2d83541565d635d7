// Accessors when operator new fails (failingNew.h): the strings a TEDS units
// get makes first fail at the places given for them (codegen/statusLines.tsv),
// and every call returns a code with its text and throws nothing.
#include <set>
#include <string>
#include <utility>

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

using AccessorAllocations = oxkrtTest::BoundHostTest;  // each sweep ends with nothing failing

TEST_F(AccessorAllocations, TheTedsUnitsGetsStringsFailAtTheirPlaces) {
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"tedsUnits");
  ASSERT_NE(task, nullptr);
  LStrHandle channels = nullptr, value = nullptr, errorText = nullptr;
  auto prepare = [&] {
    for (LStrHandle* h : {&channels, &value, &errorText})
      if (*h) oxkrtTest::dispose(*h);
    channels = hostString("Dev1/ai0");
    value = hostString("");
    errorText = hostString("");
  };
  auto call = [&] { return get21E0(task, &channels, 0x21E0, &value, &errorText); };
  prepare();
  call();  // what is made once, on a first call, made before the sweep
  std::set<std::pair<std::string, uint32_t>> reported;
  failingNew::eachFailedAllocation(prepare, call, [&](long n, int32_t code) {
    EXPECT_LT(code, 0) << "allocation " << n;
    EXPECT_FALSE(oxkrtTest::text(errorText).empty()) << "allocation " << n;
    const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
    if (code == kErrorOutOfMemory && status.code == code) reported.insert({status.file, status.line});
  });
  for (const nStatusLine::tPlace& p : {nStatusLine::kTedsUnitsUrl, nStatusLine::kTedsUnitsName})
    EXPECT_TRUE(reported.count({p.source, p.line})) << p.source << " " << p.line;
  for (LStrHandle* h : {&channels, &value, &errorText}) oxkrtTest::dispose(*h);
  qzvyxTesting::destroyTask(task);
}

}  // namespace
