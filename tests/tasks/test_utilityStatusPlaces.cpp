// Where the channel-string and host utility exports raise their statuses:
// each failure at the source and line given for it (codegen/statusLines.tsv),
// the host's allocations failing in turn included.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzstatus/statusLines.h>
#include <qzvyxfu_testing.h>

#include "allocationSweep.h"
#include "boundHostTest.h"
#include "oxkrtTestSupport.h"
#include "source/qzoxkai/tasks/oxkutility.h"

namespace {

using oxkrtTest::hostString;
using tPlace = std::pair<std::string, uint32_t>;

// Turns a place into a pair that can be ordered and kept in a set. The source becomes a
// std::string, so places compare by their text and not by the address of a literal.
tPlace place(const nStatusLine::tPlace& p) { return {p.source, p.line}; }

class UtilityPlaces : public oxkrtTest::BoundHostTest {
 protected:
  void TearDown() override {
    // A test that stops early could leave a failure armed. It is turned off before the base's
    // TearDown, whose own allocations might otherwise meet it.
    oxkrtTesting::failAllocation(0);
    BoundHostTest::TearDown();
  }
};

// A host array of doubles.
UHandle reals(const std::vector<double>& values) {
  // The count is followed by padding up to offset 8, where the doubles begin. An empty list still
  // gives a valid 8-byte block with a count of 0.
  UHandle h = DSNewHandle(8 + 8 * values.size());
  *reinterpret_cast<int32_t*>(*h) = int32_t(values.size());
  for (size_t i = 0; i < values.size(); ++i) reinterpret_cast<double*>(*h + 8)[i] = values[i];
  return h;
}

void disposeNames(LStrArrayHandle& a) {
  // Tolerates a null handle and an empty one, since a call that failed may have left either. The
  // count is read from the block.
  for (int32_t i = 0; a && *a && i < (*a)->dimSize; ++i) DSDisposeHandle(reinterpret_cast<UHandle>((*a)->elements[i]));
  if (a) DSDisposeHandle(reinterpret_cast<UHandle>(a));
  a = nullptr;
}

// What a call is given, made before its allocations are counted.
struct tInputs {
  LStrHandle errorText = nullptr, channels = nullptr;
  LStrArrayHandle names = nullptr;
  UHandle forward = nullptr, reverse = nullptr;
  // Runs before every attempt of a sweep and first releases what the last one left, including
  // names that a failed call had partly made. names stays null, so the export has to create the
  // array itself.
  void make(const char* list) {
    release();
    errorText = hostString("");
    channels = hostString(list);
    forward = reals({0, 1});
    reverse = reals({});
  }
  void release() {
    for (LStrHandle* h : {&errorText, &channels})
      if (*h) oxkrtTest::dispose(*h);
    disposeNames(names);
    // The handles are set to null after disposal, so a later release or make passes over them.
    for (UHandle* h : {&forward, &reverse})
      if (*h) DSDisposeHandle(*h), *h = nullptr;
  }
};

// Each export with its host allocations failing in turn: the places of the
// out-of-memory failures it reports (its error text's status).
struct tSweepCase {
  const char* name;
  const char* list;
  // A plain function pointer, so the lambdas capture nothing and get all they need through
  // tInputs.
  int32_t (*call)(tInputs&);
  // An empty list, as for VyrFlattenChannelString, demands no particular place, but whatever is
  // reported must still pass the check on sources.
  std::vector<nStatusLine::tPlace> reached;  // each must be among the reported places
};

TEST_F(UtilityPlaces, HostAllocationFailuresAreRaisedAtTheirPlaces) {
  const std::vector<tSweepCase> cases = {
      {"VyrUnflattenChannelString", "Dev1/ai0:1",
       [](tInputs& in) { return VyrUnflattenChannelString(in.channels, &in.names, &in.errorText); },
       {nStatusLine::kConvertStringArrayResize, nStatusLine::kConvertTextResize}},
      {"VyrFlattenChannelString", "previous",
       [](tInputs& in) { return VyrFlattenChannelString(nullptr, &in.channels, &in.errorText); }, {}},
      {"VyrCalculateReversePolyCoeff", "",
       [](tInputs& in) {
         // The forward coefficients are 0 and 1, and the reverse array starts empty, so the result
         // has to get its room from the host.
         return VyrCalculateReversePolyCoeff(in.forward, 0, 1, 10, 3, in.reverse, &in.errorText);
       },
       {nStatusLine::kUtilityReverseCoefficients}},
  };
  for (const tSweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<tPlace> reported;
    tInputs in;
    const int32_t last = allocationSweep::eachFailedAllocation(
        [](long n) { oxkrtTesting::failAllocation(n); }, [] { return oxkrtTesting::allocationCount(); },
        [&] { in.make(c.list); }, [&] { return c.call(in); },
        [&](long, int32_t code) {
          if (code != kErrorOutOfMemory) return;
          const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
          // The status is taken only if its code is the one the call returned, so a status left by
          // something else is not counted as this failure's place.
          if (status.code == code) reported.insert({status.file, status.line});
        },
        1000);
    EXPECT_EQ(last, 0);
    // The places listed must be among those reported, and others may be there too. The loop after
    // this one limits those to two sources.
    for (const nStatusLine::tPlace& p : c.reached)
      EXPECT_TRUE(reported.count(place(p))) << p.source << " " << p.line;
    // An allocation failure names the utilities or the conversions, never another source.
    for (const tPlace& p : reported) EXPECT_TRUE(p.first == "nOXKConvert" || p.first == "oxkutility") << p.first;
    in.release();
  }
}

// The places of the failures that are no allocation's.
TEST_F(UtilityPlaces, TheHostVersionsFailuresNameTheirPlaces) {
  struct tCase {
    const char* text;
    int32_t code;
    nStatusLine::tPlace at;
  };
  // "7" has no second part and "7." an empty one, and both fail at the same place. "7.1.2"
  // succeeds, so a third part does no harm.
  for (const tCase& c : {tCase{"7", kErrorHostVersionUnavailable, nStatusLine::kUtilityVersionPartsMissing},
                         tCase{"7.", kErrorHostVersionUnavailable, nStatusLine::kUtilityVersionPartsMissing},
                         tCase{"7.1.2", 0, {}}}) {
    SCOPED_TRACE(c.text);
    oxkrtTesting::setVersionText(c.text);
    std::string major, minor;
    nQZOXKAI100::tStatusRecord record;
    nQZOXKAI100::getHostVersionParts(major, minor, record);
    EXPECT_EQ(record.code, c.code);
    // A success has no place to compare, and its row holds only an empty one.
    if (c.code == 0) continue;
    EXPECT_STREQ(record.file, c.at.source);
    EXPECT_EQ(record.line, c.at.line);
  }
}

TEST_F(UtilityPlaces, AHostArrayResizeThatFailsIsTheConversionsOwn) {
  LStrHandle errorText = hostString("");
  LStrHandle channels = hostString("Dev1/ai0:3");
  LStrArrayHandle names = nullptr;
  // Armed after both strings have been made, since they would otherwise use up the one failure.
  oxkrtTesting::failAllocation(1);  // the array's own handle
  EXPECT_EQ(VyrUnflattenChannelString(channels, &names, &errorText), kErrorOutOfMemory);
  // Turned off before anything else is done, so that the checks and the clean-up allocate
  // normally.
  oxkrtTesting::failAllocation(0);
  const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
  EXPECT_EQ(status.file, "nOXKConvert");
  EXPECT_EQ(status.line, 867u);
  oxkrtTest::dispose(channels);
  // names may still be null after the failure, which disposeNames allows.
  disposeNames(names);
  oxkrtTest::dispose(errorText);
}

}  // namespace
