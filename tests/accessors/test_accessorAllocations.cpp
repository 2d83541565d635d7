// Accessors when operator new fails (failingNew.h): the strings a TEDS units
// get and the session-qualified single-value gets make first fail at the
// places given for them, and every call returns a code with its text and
// throws nothing.
#include <set>
#include <string>
#include <utility>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>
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
  qzvyxTesting::setTaskSessionLocation(task, u"elsewhere");  // a store text the name grows by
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
  for (const nStatusLine::tPlace& p :
       {nStatusLine::kTedsUnitsUrl, nStatusLine::kTedsUnitsName, nStatusLine::kTedsUnitsQualifiedName})
    EXPECT_TRUE(reported.count({p.source, p.line})) << p.source << " " << p.line;
  for (LStrHandle* h : {&channels, &value, &errorText}) oxkrtTest::dispose(*h);
  qzvyxTesting::setTaskSessionLocation(task, u"");
  qzvyxTesting::destroyTask(task);
}

// get2307 and get2308 make the session's text, the name's text and the
// qualified name first, each failing at its own line.
TEST_F(AccessorAllocations, TheQualifiedNameGetsStringsFailAtTheirLines) {
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"qualifiedGets");
  ASSERT_NE(task, nullptr);
  qzvyxTesting::setTaskSessionLocation(task, u"elsewhere");  // a session with a text of its own
  struct tCase {
    int32_t (*get)(void*, LStrHandle*, uint32_t, uint8_t*, LStrHandle*);
    uint32_t attribute;
    std::set<uint32_t> lines;
  };
  for (const tCase& c : {tCase{get2307, 0x2307, {132, 135, 146}}, tCase{get2308, 0x2308, {182, 185, 196}}}) {
    SCOPED_TRACE(c.attribute);
    LStrHandle name = nullptr, errorText = nullptr;
    auto prepare = [&] {
      for (LStrHandle* h : {&name, &errorText})
        if (*h) oxkrtTest::dispose(*h);
      name = hostString("Dev1/ai0");
      errorText = hostString("");
    };
    uint8_t value = 0;
    auto call = [&] { return c.get(task, &name, c.attribute, &value, &errorText); };
    prepare();
    call();
    std::set<uint32_t> reached;
    failingNew::eachFailedAllocation(prepare, call, [&](long, int32_t code) {
      const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
      if (code == kErrorOutOfMemory && status.code == code && status.file == nStatusSource::kHandWrittenAttributes)
        reached.insert(status.line);
    });
    for (uint32_t line : c.lines) EXPECT_TRUE(reached.count(line)) << line;
    for (LStrHandle* h : {&name, &errorText}) oxkrtTest::dispose(*h);
  }
  qzvyxTesting::setTaskSessionLocation(task, u"");
  qzvyxTesting::destroyTask(task);
}

}  // namespace
