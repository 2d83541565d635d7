// The hand-written per-attribute accessors on the simulated driver: the
// timing timestamps and the calibration dates (absolute times passed as
// they are), the desired-value getters, the channels a read delivers, the
// task's name and the single-value getters.
#include <cmath>
#include <functional>
#include <deque>
#include <limits>
#include <set>

#include <qzvyx/attributeTransactions.h>
#include <qzvyx/singleValues.h>
#include <qzvyx/taskAttributes.h>
#include <qzvyx/timingAttributes.h>

#include <qzpalu_testing.h>
#include <qzstatus/statusLines.h>

#include "expectStatus.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/attributes/oxkchannelAttributes.h"
#include "source/qzoxkai/attributes/oxkdeviceAttributes.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "readTestSupport.h"
#include "reportedPlace.h"

namespace {

using namespace readTest;
using nQZMSAI100::tChannelNameList;
using nQZMDBG100::tStatus2;

// NaN compares unequal even to itself, so two channels that both hold it count as disagreeing,
// while a single channel has nothing to be compared with and simply returns it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kSamplesPerChannelAttribute = 0x1310;  // a u64 timing attribute
constexpr uint32_t kDevRefClkRate = 0x7A41;                // an f64 device attribute
using nQZMSAI100::kAttributeAIMaximum;
using nQZMSAI100::kAttributeAITerminalConfiguration;
using nQZOXKAI100::tF64Attribute;

// The fraction comes first and the seconds second, so timeOf(5, 6) is six seconds and a fraction
// word of 5. The checks further down on a seconds member of 6, 9 or 99 depend on this order.
tHostTimestamp timeOf(uint64_t fraction, int64_t seconds) { return {fraction, seconds}; }
// Both words take part, so two times within the same second but with different fractions are
// unequal.
bool operator==(const tHostTimestamp& a, const tHostTimestamp& b) {
  return a.fraction == b.fraction && a.seconds == b.seconds;
}

// Adds to the read fixture what the accessor tests share: host strings that outlive the calls
// using them, a count of logged state changes, and access to the attribute objects behind the
// exports, so a test can alter one object without going through a setter.
class HandWrittenAccessors : public ReadTest {
 protected:
  // Counts what the log holds since the last clearCallLog, not what the latest call did. A test
  // therefore clears the log just before the call it measures, or has first shown that the calls
  // in between added nothing.
  size_t notVerifiedMarks() { return qzvyxTesting::callsTo("setAttributeStateNotVerified").size(); }
  // A host string the fixture disposes of, at an address that stays.
  LStrHandle* selector(const std::string& text) { return &held(str(text)); }
  // Returns a reference into kept_, and callers pass its address to exports that may put another
  // handle there. Appending to a deque leaves references to its elements valid, so an earlier
  // selector stays usable when a later one is made in the same statement; a vector could move its
  // elements and leave those addresses dangling.
  LStrHandle& held(LStrHandle h) {
    kept_.push_back(h);
    return kept_.back();
  }
  // The single values live outside the task, so they are cleared here to keep a value stored by
  // one test from being read by the next. The base fixture's own teardown must still follow.
  void TearDown() override {
    qzvyxTesting::clearSingleValues();
    ReadTest::TearDown();
  }
  // The framework's objects of a channel attribute for the names given.
  static std::vector<nQZMEL200::iAttribute*> channelObjects(tTask* task, uint32_t id, const tChannelNameList& names) {
    // An empty name list stands for all channels of the task: a three-channel task gives three
    // objects, in task order. The pointers refer to the task's own attribute objects, so a change
    // made through them is what the exports then see.
    nQZMSAI100::tAttributePtrList list;
    tStatus2 status;
    nQZMSAI100::getChannelAttributeList(*task, id, names, list, status);
    // This expectation does not end the test, so a caller that indexes the result should first
    // check its size.
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return {list.begin(), list.end()};
  }
  std::deque<LStrHandle> kept_;
};

// A coercer that refuses every value as the framework's attributes do (a
// description naming the attribute), and one that halves doubles.
template <class T>
struct tRefusingCoercer final : nQZMEL200::iCoercer<T> {
  // The value is left as it came and only the status is set. The temporary attribute exists to
  // carry the identifier into the description; its own value type has no bearing on T.
  void coerce(T&, nQZMEL200::tAttributeID id, void*, tStatus2& status) override {
    nQZMEL200::tAttribute<uint32_t>(id).setStatusAndDescription(kErrorValueNotSupported, status);
  }
};
struct tHalvingCoercer final : nQZMEL200::iCoercer<double> {
  // Changes the value in place, so a set of 6.0 leaves 3.0 as the coerced value while the desired
  // value stays 6.0. The two getters can then be told apart.
  void coerce(double& v, nQZMEL200::tAttributeID, void*, tStatus2&) override { v /= 2; }
};

// --- Timing timestamps ---

TEST_F(HandWrittenAccessors, ATimeSetIsReadBackWordForWordAndAWrongIdentifierTouchesNothing) {
  tTask* task = analogTask("times", "Dev1/ai0");
  // The first fraction has different upper and lower halves, so swapped or truncated words would
  // show. The other two times cover negative seconds, down to the smallest 64-bit value, where an
  // unsigned or narrower conversion would give another number.
  for (const tHostTimestamp& t : {timeOf(0x0123456789ABCDEFull, 1700000000), timeOf(7, -5), timeOf(0, INT64_MIN)}) {
    ASSERT_STATUS(0, set304D(task, nullptr, 0x304D, &t, &errorText), errorText);
    // Starting from {1, 1}, which is none of the times set, shows that the getter wrote both
    // words. The same start value is used below wherever zero is the expected answer.
    tHostTimestamp back{1, 1};
    ASSERT_STATUS(0, get304D(task, nullptr, 0x304D, &back, &errorText), errorText);
    EXPECT_TRUE(back == t) << t.seconds;
  }
  tHostTimestamp kept = timeOf(11, 22);
  // Each getter compares the identifier with its own before it writes, so 0x304D given to get3131
  // leaves the output alone. This differs from a failure while reading the objects, which sets the
  // output to zero.
  EXPECT_EQ(get3131(task, nullptr, 0x304D, &kept, &errorText), kErrorAttributeClassMismatch);
  EXPECT_TRUE(kept == timeOf(11, 22)) << "the caller's words stay";
  EXPECT_EQ(qzvyxTesting::lastReportedStatus().file, "oxkhandWrittenAttributes");
  EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, 720u);
  // The identifier is right here, so the missing output is the only reason left for refusing the
  // call.
  EXPECT_EQ(get304D(task, nullptr, 0x304D, nullptr, &errorText), kErrorNullOutput);
  // Each export serves its own attribute only.
  EXPECT_EQ(set3137(task, nullptr, 0x3182, &kept, &errorText), kErrorAttributeClassMismatch);
}

TEST_F(HandWrittenAccessors, ATimeSetChangesMarkAndResetsRestoreTheDefault) {
  tTask* task = analogTask("marks", "Dev1/ai0");
  const tHostTimestamp t = timeOf(5, 6);
  // The first set moves the time away from its default and may mark the objects. The log is
  // cleared after it, so that only the repeated set is counted.
  ASSERT_STATUS(0, set3182(task, nullptr, 0x3182, &t, &errorText), errorText);
  qzvyxTesting::clearCallLog();
  ASSERT_STATUS(0, set3182(task, nullptr, 0x3182, &t, &errorText), errorText);
  EXPECT_EQ(notVerifiedMarks(), 0u) << "the same time again changes nothing";
  ASSERT_STATUS(0, reset3182(task, nullptr, 0x3182, &errorText), errorText);
  // The log was not cleared after the repeated set, but that set added no marks, so both belong to
  // the reset. Going from (5, 6) back to the default (0, 0) is a change in each of the two timing
  // objects.
  EXPECT_EQ(notVerifiedMarks(), 2u) << "one for each timing object: the clock and the trigger master";
  tHostTimestamp back{1, 1};
  ASSERT_STATUS(0, get3182(task, nullptr, 0x3182, &back, &errorText), errorText);
  EXPECT_TRUE(back == timeOf(0, 0));
}

TEST_F(HandWrittenAccessors, TimingObjectsThatDisagreeGiveZeroAndASetWhileRunningIsRefused) {
  tTask* task = analogTask("followers", "Dev1/ai0");
  // A second timing object gives the getter something to compare with. A task whose timing objects
  // all hold the same time cannot show the disagreement.
  nQZMSAI100::tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  auto* time = nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(follower->getAttribute(0x3137));
  ASSERT_NE(time, nullptr);
  // Written straight into the follower, because a set through the export goes to the timing
  // objects together and would leave them equal. The coerced value is the one the ordinary getter
  // compares: 99 seconds here against 0 in the other object.
  time->coercedValue.seconds = 99;
  tHostTimestamp back{1, 1};
  EXPECT_EQ(get3137(task, nullptr, 0x3137, &back, &errorText), kErrorTimingAttributesDisagree);
  EXPECT_TRUE(back == timeOf(0, 0)) << "zero after a failure";

  // A continuous task does not finish by itself, so it is still running when the set arrives. A
  // finite one could be done by then, and the refusal would depend on timing.
  tTask* running = analogTask("running", "Dev2/ai0", kContinuous);
  ASSERT_EQ(VyrControl(running, 0, &errorText), 0) << oxkrtTest::text(errorText);
  const tHostTimestamp t = timeOf(1, 2);
  EXPECT_EQ(set304D(running, nullptr, 0x304D, &t, &errorText), kErrorAttributeChangeRefused);
}

TEST_F(HandWrittenAccessors, TheRunsTimestampsAreZeroBeforeAndTheFirstSamplesTimeAfter) {
  tTask* task = analogTask("stamps", "Dev1/ai0", kFinite, 10, 1000.0);
  tHostTimestamp first{1, 1};
  ASSERT_STATUS(0, get313A(task, nullptr, 0x313A, &first, &errorText), errorText);
  // Before the start the getter succeeds with zero instead of failing, so a caller has to read a
  // zero time as "not yet known".
  EXPECT_TRUE(first == timeOf(0, 0));
  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << oxkrtTest::text(errorText);
  UHandle data = array();
  // Reads all 10 samples of the finite task, so the first sample has certainly been acquired when
  // its time is asked for again.
  ASSERT_STATUS(0, VyrReadNChanNSamp2DF64(task, 10, 10.0, data, errorOut), errorOut);
  ASSERT_STATUS(0, get313A(task, nullptr, 0x313A, &first, &errorText), errorText);
  nQZMSAI100::tSSTimeAbsolute expected;
  // Sample index 0 is the first one. The simulated driver can say exactly when it was taken, so
  // both words are compared for equality and not within a tolerance.
  ASSERT_TRUE(qzvyxTesting::expectedSampleTime(task, 0, expected));
  EXPECT_EQ(first.fraction, expected.fraction);
  EXPECT_EQ(first.seconds, expected.seconds);
  tHostTimestamp start{1, 1}, arm{1, 1};
  ASSERT_STATUS(0, get314B(task, nullptr, 0x314B, &start, &errorText), errorText);
  // For the start time the test requires only that seconds have been filled in; no exact value is
  // expected, unlike for the first sample.
  EXPECT_NE(start.seconds, 0);
  ASSERT_STATUS(0, get3134(task, nullptr, 0x3134, &arm, &errorText), errorText);
  EXPECT_TRUE(arm == timeOf(0, 0)) << "no arm-start trigger";
}

// A reset whose commit fails puts each time back as it was, as a set does.
class tFailingCommit final : public nQZMEL200::iCommittalStrategy {
 public:
  // The commit comes after the new value has been written to the attribute, so failing here makes
  // the caller undo a write already done. The fatal status is what reports the failure; the return
  // value of 0 does not.
  uint32_t commit(nQZMEL200::tAttributeBase&, tStatus2& status) override {
    status.setCode(kErrorValueNotSupported, "test", "tFailingCommit", 1);
    return 0;
  }
};

TEST_F(HandWrittenAccessors, AResetWhoseCommitFailsPutsTheTimeBack) {
  tTask* task = analogTask("resetBack", "Dev1/ai0");
  const tHostTimestamp t = timeOf(5, 6);
  ASSERT_STATUS(0, set3182(task, nullptr, 0x3182, &t, &errorText), errorText);
  nQZMSAI100::tAttributePtrList list;
  tStatus2 listed;
  nQZMSAI100::getTimingAttributePtrList(*task, nQZMSAI100::emptyDeviceListW(), 0x3182, list, listed);
  ASSERT_TRUE(listed.isOK());
  ASSERT_FALSE(list.empty());
  tFailingCommit failing;
  // Each timing object gets the strategy, so the reset fails whichever of them it commits first.
  // The strategy is a local of this test, and the attributes must let go of it before it goes out
  // of scope; the loop after the reset does that.
  for (nQZMEL200::iAttribute* a : list) nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(a)->committalStrategy = &failing;
  EXPECT_EQ(reset3182(task, nullptr, 0x3182, &errorText), kErrorValueNotSupported);
  for (nQZMEL200::iAttribute* a : list) {
    auto* time = nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(a);
    time->committalStrategy = nullptr;
    // State, desired value and coerced value must come back together. Had only the values been
    // restored, the attribute would hold 6 seconds and yet count as unset; the default would show
    // as 0.
    EXPECT_EQ(time->state, nQZMEL200::kAttributeStateSet);
    EXPECT_EQ(time->desiredValue.seconds, 6);
    EXPECT_EQ(time->coercedValue.seconds, 6);
  }
}

// Each timing worker's, channel time or desired worker's and listed devices'
// worker's attribute list that cannot be made (the platform allocator failing
// in turn) is raised at the place given for it. The observable get and reset
// make their list before they find the rate plain (-89000 without failures).
TEST_F(HandWrittenAccessors, ATimingWorkersListThatCannotBeMadeFailsAtItsPlace) {
  tTask* task = analogTask("lists", "Dev1/ai0");
  const nQZOXKAI100::tSSTimeAbsolute time{};
  // One worker call, the place at which a failed list must be raised, and the code the same call
  // gives when memory is plentiful. The calls go to the workers directly and not through the
  // exports, so the status can be examined as it was raised.
  struct tCase {
    const char* name;
    std::function<void(tStatus2&)> work;
    nStatusLine::tPlace at;
    int32_t clean = 0;  // the code of a run without failures
  };
  const auto& devices = nQZMSAI100::emptyDeviceListW();
  nQZMSAI100::tChannelNameList channels;
  ASSERT_TRUE(channels.push_back(u"Dev1/ai0"));
  // The device setters get a named device, while the timing workers above get the empty device
  // list.
  const nQZOXKAI100::tDeviceNameList dev1{u"Dev1"};
  const std::vector<tCase> cases = {
      {"get", [&](tStatus2& s) { nQZOXKAI100::tSSTimeAbsolute v{}; nQZOXKAI100::getTimingAttributeTime(*task, devices, 0x3182, v, s); },
       nStatusLine::kTimingTimeGetList},
      {"set", [&](tStatus2& s) { nQZOXKAI100::setTimingAttributeTime(*task, devices, 0x3182, time, s); },
       nStatusLine::kTimingTimeSetList},
      {"reset", [&](tStatus2& s) { nQZOXKAI100::resetTimingAttributeTime(*task, devices, 0x3182, s); },
       nStatusLine::kTimingTimeResetList},
      {"desired", [&](tStatus2& s) { double v = 0; nQZOXKAI100::getTimingAttributeDesiredF64(*task, devices, 0x1344, v, s); },
       nStatusLine::kTimingDesiredList},
      {"channel get", [&](tStatus2& s) { nQZOXKAI100::tSSTimeAbsolute v{}; nQZOXKAI100::getChannelAttributeTime(*task, channels, 0x229A, v, s); },
       nStatusLine::kChannelTimeGetList},
      {"channel set", [&](tStatus2& s) { nQZOXKAI100::setChannelAttributeTime(*task, channels, 0x229A, time, s); },
       nStatusLine::kChannelTimeSetList},
      {"channel reset", [&](tStatus2& s) { nQZOXKAI100::resetChannelAttributeTime(*task, channels, 0x229A, s); },
       nStatusLine::kChannelTimeResetList},
      {"channel desired", [&](tStatus2& s) { double v = 0; nQZOXKAI100::getChannelAttributeDesiredF64(*task, channels, 0x17DD, v, s); },
       nStatusLine::kChannelDesiredList},
      {"plain get", [&](tStatus2& s) { double v = 0; nQZOXKAI100::getTimingAttributeF64(*task, devices, 0x1344, v, s); },
       nStatusLine::kTimingTimeGetList},
      {"plain set", [&](tStatus2& s) { nQZOXKAI100::setTimingAttributeF64(*task, devices, 0x1344, 500.0, s); },
       nStatusLine::kTimingTimeSetList},
      {"plain reset", [&](tStatus2& s) { nQZOXKAI100::resetTimingAttributeF64(*task, devices, 0x1344, s); },
       nStatusLine::kTimingTimeResetList},
      {"observable get",
       [&](tStatus2& s) { double v = 0; nQZOXKAI100::getTimingAttributeF64Observable(*task, devices, 0x1344, v, s); },
       nStatusLine::kTimingObservableGetList, kErrorWrongClass},
      {"observable set",
       [&](tStatus2& s) { nQZOXKAI100::setTimingAttributeF64Observable(*task, devices, 0x1344, 500.0, s); },
       nStatusLine::kTimingObservableSetList},
      {"observable reset",
       [&](tStatus2& s) { nQZOXKAI100::resetTimingAttributeF64Observable(*task, devices, 0x1344, s); },
       nStatusLine::kTimingObservableResetList, kErrorWrongClass},
      {"devices set",
       [&](tStatus2& s) { nQZOXKAI100::setDeviceMultiAttributeF64(*task, dev1, kDevRefClkRate, 2e6, s); },
       nStatusLine::kDeviceMultiSetList},
      {"devices reset",
       [&](tStatus2& s) { nQZOXKAI100::resetDeviceMultiAttributeF64(*task, dev1, kDevRefClkRate, s); },
       nStatusLine::kDeviceMultiResetList},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool reached = false;
    // Fails the first allocation of the call, then the second, and so on until the expected place
    // is reported. If a call makes three allocations, n = 4 finds a difference of 3, which is less
    // than 4, and the loop ends. The limit of 100 only keeps a call that always allocates more
    // from looping on.
    for (long n = 1; n < 100 && !reached; ++n) {
      tStatus2 status;
      const long before = qzpalTesting::allocationCount();
      qzpalTesting::failAllocation(n);
      c.work(status);
      // Disarmed at once, so the checks, the next round and the run without failures do not meet a
      // failure meant for this call. The count test that follows relies on the failed attempt
      // having been counted as well.
      qzpalTesting::failAllocation(0);
      if (qzpalTesting::allocationCount() - before < n) break;  // nothing failed: the call is done
      reached = status.getCode() == kErrorOutOfMemory && std::string(status.getFile()) == c.at.source &&
                status.getLine() == c.at.line;
    }
    EXPECT_TRUE(reached) << c.at.source << " " << c.at.line;
    // Runs the same call again with nothing failing, which shows that the failed rounds left the
    // task usable. Warnings count as success; the two observable cases expect the wrong-class code
    // because they get past the list and then refuse the plain attribute.
    tStatus2 clean;
    c.work(clean);
    EXPECT_EQ(clean.isNotFatal() ? 0 : clean.getCode(), c.clean) << clean.getFile() << ":" << clean.getLine();
  }
}

// --- Calibration dates ---

TEST_F(HandWrittenAccessors, ChannelsWhoseDatesDifferGiveTheCodeOfHowManyWereNamed) {
  tTask* task = analogTask("dates", "Dev1/ai0:1");
  const tHostTimestamp t = timeOf(3, 4);
  // Only ai0 gets a date and ai1 keeps its default, so the two disagree in each of the queries
  // below.
  ASSERT_STATUS(0, set229A(task, selector("Dev1/ai0"), 0x229A, &t, &errorText), errorText);
  tHostTimestamp back{1, 1};
  ASSERT_STATUS(0, get229A(task, selector("Dev1/ai0"), 0x229A, &back, &errorText), errorText);
  EXPECT_TRUE(back == t);
  // The code follows the number of entries in the selector, not the number of channels they stand
  // for: two entries give one code, no selector another, and the range "Dev1/ai0:1" counts as one
  // name although it covers both channels.
  EXPECT_EQ(get229A(task, selector("Dev1/ai0, Dev1/ai1"), 0x229A, &back, &errorText), kErrorChannelsDisagree);
  EXPECT_TRUE(back == timeOf(0, 0));
  EXPECT_EQ(get229A(task, nullptr, 0x229A, &back, &errorText), kErrorChannelsDisagreeNoName);
  EXPECT_EQ(get229A(task, selector("Dev1/ai0:1"), 0x229A, &back, &errorText), kErrorChannelsDisagreeOneName);
  // The disagreement names its line by how many channels were named.
  tChannelNameList names;
  ASSERT_TRUE(names.push_back(u"Dev1/ai0") && names.push_back(u"Dev1/ai1"));
  tStatus2 status;
  nQZMEL200::tSSTimeAbsolute time;
  // Calling the worker with a ready name list leaves out the selector parsing and the export's
  // reporting, so the place can be read from the status itself.
  nQZOXKAI100::getChannelAttributeTime(*task, names, 0x229A, time, status);
  EXPECT_EQ(status.getCode(), kErrorChannelsDisagree);
  EXPECT_EQ(status.getLine(), 212u);
  // A channel without calibration dates (a digital input) has none to give.
  RefnumCookie refnum = 0;
  tTask* digital = create("noDates", "", 1, &refnum);
  ASSERT_EQ(VyrCreateDIChan(nullptr, refnum, str("Dev1/port0/line0"), str(""), 1, str(""), errorOut), 0);
  EXPECT_EQ(get229B(digital, nullptr, 0x229B, &back, &errorText), kErrorAttributeNotSupported);
}

TEST_F(HandWrittenAccessors, ASetThatFailsAtTheSecondChannelKeepsTheFirstAndNamesTheSecond) {
  tTask* task = analogTask("failing", "Dev1/ai0:2");
  const tChannelNameList none;
  const auto objects = channelObjects(task, 0x229B, none);
  ASSERT_EQ(objects.size(), 3u);
  tRefusingCoercer<nQZMEL200::tSSTimeAbsolute> refusing;
  // Only the middle of three channels refuses, so the test can tell what happens before, at and
  // after the failing object.
  nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(objects[1])->coercer = &refusing;
  qzvyxTesting::clearCallLog();
  const tHostTimestamp t = timeOf(8, 9);
  EXPECT_EQ(set229B(task, nullptr, 0x229B, &t, &errorText), kErrorValueNotSupported);
  EXPECT_NE(oxkrtTest::text(errorText).find("Dev1/ai1"), std::string::npos) << oxkrtTest::text(errorText);
  // Reads the desired value by position: 0 is ai0, 1 is ai1, 2 is ai2. After the failed set the
  // first holds 9 and is not put back, so a caller that gets this error has a partly changed task.
  auto seconds = [&](size_t i) { return nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(objects[i])->desiredValue.seconds; };
  EXPECT_EQ(seconds(0), 9);
  EXPECT_EQ(seconds(1), 0);
  EXPECT_EQ(seconds(2), 0) << "the third is not touched";
  // The marking takes the call's failed status, under which the framework
  // marks nothing.
  EXPECT_EQ(notVerifiedMarks(), 0u);
  // The transaction is closed on the failure path too. Left open, it would still be pending when
  // the next call begins its own.
  EXPECT_EQ(qzvyxTesting::callsTo("endAttributeTransaction").size(), 1u);

  // A set that changes nothing still begins and ends its transaction.
  nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(objects[1])->coercer = nullptr;
  // Brings ai0 to the wanted date whatever the failed set left there. After the log is cleared,
  // the same call is made again as the one that changes nothing.
  ASSERT_STATUS(0, set229B(task, selector("Dev1/ai0"), 0x229B, &t, &errorText), errorText);
  qzvyxTesting::clearCallLog();
  ASSERT_STATUS(0, set229B(task, selector("Dev1/ai0"), 0x229B, &t, &errorText), errorText);
  EXPECT_EQ(qzvyxTesting::callsTo("beginAttributeTransaction").size(), 1u);
  EXPECT_EQ(qzvyxTesting::callsTo("endAttributeTransaction").size(), 1u);
  EXPECT_EQ(notVerifiedMarks(), 0u);
}

// --- Desired values ---

TEST_F(HandWrittenAccessors, TheDesiredValueIsWhatWasSetNotWhatTheDriverMadeOfIt) {
  tTask* task = analogTask("desired", "Dev1/ai0:1");
  const auto objects = channelObjects(task, kAttributeAIMaximum, tChannelNameList{});
  tHalvingCoercer halving;
  // Both channels get the coercer, because coercing one alone would give 3.0 and 6.0 and the plain
  // getter would report a disagreement.
  for (auto* object : objects) nQZORB100::orbCast<tF64Attribute>(object)->coercer = &halving;
  double value = 6.0;
  ASSERT_STATUS(0, setChannelF64AP(task, nullptr, kAttributeAIMaximum, &value, &errorText), errorText);
  double coerced = 0, desired = 0;
  ASSERT_STATUS(0, getChannelF64AP(task, nullptr, kAttributeAIMaximum, &coerced, &errorText), errorText);
  ASSERT_STATUS(0, getChannelF64DesiredAP(task, nullptr, kAttributeAIMaximum, &desired, &errorText), errorText);
  EXPECT_EQ(coerced, 3.0);
  EXPECT_EQ(desired, 6.0);

  // Two NaNs disagree; one is returned.
  for (auto* object : objects) {
    // The coercer is a local of this test and is taken off both attributes. The NaN then goes
    // directly into the desired value, without passing through a setter's comparison or coercion.
    nQZORB100::orbCast<tF64Attribute>(object)->coercer = nullptr;
    nQZORB100::orbCast<tF64Attribute>(object)->desiredValue = kNaN;
  }
  EXPECT_EQ(getChannelF64DesiredAP(task, selector("Dev1/ai0, Dev1/ai1"), kAttributeAIMaximum, &desired, &errorText),
            kErrorChannelsDisagree);
  ASSERT_STATUS(0, getChannelF64DesiredAP(task, selector("Dev1/ai0"), kAttributeAIMaximum, &desired, &errorText), errorText);
  EXPECT_TRUE(std::isnan(desired));

  // A 64-bit attribute is another class; a null value selects nothing.
  uint32_t samples = 7;
  // The class is checked before anything is written, so the caller's 7 survives.
  EXPECT_EQ(getTimingU32DesiredAP(task, nullptr, kSamplesPerChannelAttribute, &samples, &errorText), kErrorWrongClass);
  EXPECT_EQ(samples, 7u);
  // A marker that a selection would overwrite. The call below names ai1 but has no output, and
  // finding "kept" afterwards shows that the null test comes before the selector is stored in the
  // task.
  nQZMSAI100::getActiveChannelString(*task) = u"kept";
  EXPECT_EQ(getChannelI32DesiredAP(task, selector("Dev1/ai1"), kAttributeAITerminalConfiguration, nullptr,
                                   &errorText),
            kErrorNullOutput);
  EXPECT_EQ(nQZMSAI100::getActiveChannelString(*task), u"kept");
}

// --- Channels to read ---

TEST_F(HandWrittenAccessors, TheChannelsToReadChooseAndOrderTheRowsOfARead) {
  tTask* task = analogTask("toRead", "Dev1/ai0:2", kFinite, 20, 1000.0);
  LStrHandle& names = held(str(""));
  // This call passes 0 as the identifier and still succeeds, unlike the time getters, which refuse
  // one that is not their own. With nothing set, the answer is each channel of the task in task
  // order.
  ASSERT_STATUS(0, get1823(task, nullptr, 0, &names, &errorText), errorText);
  EXPECT_EQ(oxkrtTest::text(names), "Dev1/ai0, Dev1/ai1, Dev1/ai2");
  // What ai2 and ai0 give, as the signals are, whatever a read delivers.
  std::vector<double> ai2(20), ai0(20);
  for (uint64_t s = 0; s < 20; ++s) {
    // The second argument is the channel's position in the task, not in the list of channels to
    // read: 2 stays ai2 even after that channel becomes the first row.
    ai2[s] = qzvyxTesting::expectedScaledValue(task, 2, s);
    ai0[s] = qzvyxTesting::expectedScaledValue(task, 0, s);
  }

  qzvyxTesting::clearCallLog();
  ASSERT_STATUS(0, set1823(task, nullptr, 0x1823, selector("Dev1/ai2, Dev1/ai0"), &errorText), errorText);
  EXPECT_EQ(notVerifiedMarks(), 1u) << "names in another order are set";
  qzvyxTesting::clearCallLog();
  ASSERT_STATUS(0, set1823(task, nullptr, 0x1823, selector("DEV1/AI2, dev1/ai0"), &errorText), errorText);
  EXPECT_EQ(notVerifiedMarks(), 0u) << "the same names in another case change nothing";
  ASSERT_STATUS(0, get1823(task, nullptr, 0x1823, &names, &errorText), errorText);
  // The spelling of the first set is kept, because the second one, equal apart from case, was not
  // stored.
  EXPECT_EQ(oxkrtTest::text(names), "Dev1/ai2, Dev1/ai0");

  ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << oxkrtTest::text(errorText);
  UHandle data = array();
  ASSERT_STATUS(0, VyrReadNChanNSamp2DF64(task, 20, 10.0, data, errorOut), errorOut);
  // Two of the three channels were chosen, so the array has two rows; ai1 is still acquired by the
  // task but not delivered.
  ASSERT_EQ(dim(data, 0), 2);
  for (uint64_t s = 0; s < 20; ++s) {
    EXPECT_EQ(at<double>(data, 2, s), ai2[s]) << s;
    // The rows lie one after the other with 20 samples each, so element 20 + s is sample s of the
    // second row. That row is ai0, since the names were given as ai2, ai0.
    EXPECT_EQ(at<double>(data, 2, 20 + s), ai0[s]) << s;
  }
  // Stopped before the next set, so that its refusal can come only from the unknown name and not
  // from the task running.
  ASSERT_EQ(VyrControl(task, 1, &errorText), 0);

  // A name the task lacks is refused and the names stay.
  EXPECT_EQ(set1823(task, nullptr, 0x1823, selector("Dev1/ai0, Dev1/ai7"), &errorText), kErrorChannelNotInTask);
  ASSERT_STATUS(0, get1823(task, nullptr, 0x1823, &names, &errorText), errorText);
  EXPECT_EQ(oxkrtTest::text(names), "Dev1/ai2, Dev1/ai0");
  ASSERT_STATUS(0, reset1823(task, nullptr, 0x1823, &errorText), errorText);
  ASSERT_STATUS(0, get1823(task, nullptr, 0x1823, &names, &errorText), errorText);
  EXPECT_EQ(oxkrtTest::text(names), "Dev1/ai0, Dev1/ai1, Dev1/ai2");

  // Without a reader: the error, and an empty text.
  RefnumCookie refnum = 0;
  tTask* outputs = create("noReader", "", 1, &refnum);
  ASSERT_EQ(VyrCreateAOVoltageChan(nullptr, refnum, str("Dev1/ao0"), str(""), -1, -10, 10, 10348, str(""),
                                   str(""), errorOut), 0);
  // Here the failed getter replaces the old list with an empty text. A caller cannot count on its
  // previous text surviving, as it can after a wrong identifier in the name getter.
  EXPECT_EQ(get1823(outputs, nullptr, 0x1823, &names, &errorText), kErrorNoReaderOrWriter);
  EXPECT_EQ(oxkrtTest::text(names), "");

  // A task whose lock cannot be had: the error, and an empty text as well.
  LStrHandle& before = held(str("before"));
  // The pointer is kept after the task is destroyed, so the getter fails before it can reach a
  // reader. The test accepts whichever negative code comes back and fixes only the emptied text.
  tTask* gone = qzvyxTesting::createTask(u"goneChannelsToRead");
  ASSERT_TRUE(qzvyxTesting::destroyTask(gone));
  EXPECT_LT(get1823(gone, nullptr, 0x1823, &before, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(before), "");
}

// --- The task's name and the single values ---

TEST_F(HandWrittenAccessors, TheTaskNameAndTheSingleValues) {
  tTask* task = analogTask("named", "Dev1/ai0");
  LStrHandle& name = held(str("before"));
  ASSERT_STATUS(0, get1276(task, 0x1276, &name, &errorText), errorText);
  EXPECT_EQ(oxkrtTest::text(name), "named");
  name = str("before");
  EXPECT_EQ(get1276(task, 0x1277, &name, &errorText), kErrorAttributeClassMismatch);
  EXPECT_EQ(oxkrtTest::text(name), "before");

  // Any value but 0 is 1 (256 has no low byte).
  qzvyxTesting::setSingleValue(0x2304, u"Dev1/ai0", 256);
  uint8_t byte = 9;
  ASSERT_STATUS(0, get2304(task, nullptr, 0x2304, &byte, &errorText), errorText);
  EXPECT_EQ(byte, 1);
  byte = 9;
  EXPECT_EQ(get2304(task, nullptr, 0x2305, &byte, &errorText), kErrorAttributeClassMismatch);
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, 86u);

  // A name with the session marker passes as it is; one without gets the
  // session's text (none for the default store).
  qzvyxTesting::clearCallLog();
  ASSERT_STATUS(0, get2307(nullptr, selector("Dev1/ai0::||::URL=far"), 0x2307, &byte, &errorText), errorText);
  // The spaces around the name are filtered off before the driver is called, whereas the name with
  // the marker above goes through unaltered.
  ASSERT_STATUS(0, get2308(nullptr, selector(" Dev1/ai0 "), 0x2308, &byte, &errorText), errorText);
  ASSERT_EQ(qzvyxTesting::callsTo("get2307").size(), 1u);
  EXPECT_EQ(qzvyxTesting::callsTo("get2307")[0]["name"], "Dev1/ai0::||::URL=far");
  EXPECT_EQ(qzvyxTesting::callsTo("get2308")[0]["name"], "Dev1/ai0");
  // A session of another store: its text follows the filtered name.
  qzvyxTesting::setTaskSessionLocation(task, u"elsewhere");
  qzvyxTesting::clearCallLog();
  // Only the name that reached the driver matters here, so the result of the call is not examined.
  get2307(task, selector(" Dev1/ai0 "), 0x2307, &byte, &errorText);
  ASSERT_EQ(qzvyxTesting::callsTo("get2307").size(), 1u);
  EXPECT_EQ(qzvyxTesting::callsTo("get2307")[0]["name"], "Dev1/ai0::||::URL=elsewhere");
  qzvyxTesting::setTaskSessionLocation(task, u"");
  // A null value and a wrong identifier: the null test comes first.
  EXPECT_EQ(get2307(nullptr, nullptr, 0x2308, nullptr, &errorText), kErrorNullOutput);
  EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, 121u);

  LStrHandle& untouched = held(str("old text"));
  // The fourth argument is null as well, yet the identifier is what gets reported, so this export
  // tests in the opposite order to get2307. The handle passed last keeps its text.
  EXPECT_EQ(get304E(nullptr, nullptr, 0x304F, nullptr, &untouched), kErrorAttributeClassMismatch);
  EXPECT_EQ(oxkrtTest::text(untouched), "old text");
}

// The refusals of the channels to read, the task's name and the single
// values name their sources and lines in the caller's status.
TEST_F(HandWrittenAccessors, TheGettersRefusalsNameTheirPlaces) {
  tTask* task = analogTask("getterPlaces", "Dev1/ai0");
  RefnumCookie refnum = 0;
  tTask* outputs = create("getterPlacesOutputs", "", 1, &refnum);
  ASSERT_EQ(VyrCreateAOVoltageChan(nullptr, refnum, str("Dev1/ao0"), str(""), -1, -10, 10, 10348, str(""), str(""),
                                   errorOut),
            0);
  LStrHandle& text = held(str(""));
  uint8_t byte = 0;
  // Each entry gives the call, its code and the source and place expected for it. Each call has a
  // single thing wrong with it, so the null test and the identifier test of one export, 121 and
  // 125 for get2307, cannot stand in for each other. The missing reader is reported from tTask and
  // not from the export's source.
  qzTestSupport::expectEachReportedAt(
      {{"get1823NoReader", [&] { return get1823(outputs, nullptr, 0x1823, &text, &errorText); },
       kErrorNoReaderOrWriter, "tTask", 33},
      {"get1276Identifier", [&] { return get1276(task, 0x1277, &text, &errorText); }, kErrorAttributeClassMismatch,
       "oxkhandWrittenAttributes", 52},
      {"get2304Identifier", [&] { return get2304(task, nullptr, 0x2305, &byte, &errorText); },
       kErrorAttributeClassMismatch, "oxkhandWrittenAttributes", 86},
      {"get2307Null", [&] { return get2307(nullptr, selector("Dev1/ai0"), 0x2307, nullptr, &errorText); },
       kErrorNullOutput, "oxkhandWrittenAttributes", 121},
      {"get2307Identifier", [&] { return get2307(nullptr, selector("Dev1/ai0"), 0x2308, &byte, &errorText); },
       kErrorAttributeClassMismatch, "oxkhandWrittenAttributes", 125},
      {"get2308Null", [&] { return get2308(nullptr, selector("Dev1/ai0"), 0x2308, nullptr, &errorText); },
       kErrorNullOutput, "oxkhandWrittenAttributes", 171},
      {"get2308Identifier", [&] { return get2308(nullptr, selector("Dev1/ai0"), 0x2307, &byte, &errorText); },
       kErrorAttributeClassMismatch, "oxkhandWrittenAttributes", 175}},
      [&] { return oxkrtTest::text(errorText); });
}

// Copies that cannot be allocated fail at their places: the reset of the
// channels to read at each name of its default and at the vector, the
// refusal of a second physical channel at the reportable of its count.
TEST_F(HandWrittenAccessors, ExportCopiesThatCannotBeMadeFailAtTheirPlaces) {
  tTask* task = analogTask("copyPlaces", "Dev1/ai0:1");
  {
    tStatus2 status;
    auto* attribute = nQZORB100::orbCast<nQZOXKAI100::tStringVectorAttribute>(
        nQZMSAI100::getReadAttributePtr(*task, 0x1823, status));
    ASSERT_NE(attribute, nullptr);
    // Reduces the default to exactly one name, so the reset has one name to copy and one vector to
    // build, and each of the two places below can be reached by a failure.
    attribute->defaultValue.clear();
    ASSERT_TRUE(attribute->defaultValue.push_back(nQZOXKAI100::tAttributeWString(u"Dev1/ai1")));
  }
  struct tCase {
    const char* name;
    std::function<int32_t()> call;
    std::vector<std::pair<std::string, uint32_t>> places;  // each reached by one of the failures
  };
  const tCase cases[] = {
      {"reset1823", [&] { return reset1823(task, nullptr, 0x1823, &errorText); },
       {{"tAttribute", 513}, {"tAttribute", 515}}},
      {"set18F5", [&] {
         // Naming two physical channels is an error by itself. The failing allocation strikes
         // while that refusal is being put together, so out of memory is reported in place of the
         // ordinary code.
         return set18F5(task, selector("Dev1/ai0"), 0x18F5, selector("Dev1/ai0, Dev1/ai1"), &errorText);
       },
       {{"tIntrinsicTypeReportable", 71}}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::pair<std::string, uint32_t>> reported;
    // Unlike the search for a single place, this loop does not stop at the first hit: reset1823
    // has two places to find, so the allocations fail in turn until a run has none left to fail.
    // That last run leaves the loop before its code is looked at.
    for (long n = 1; n < 200; ++n) {
      const long before = qzpalTesting::allocationCount();
      qzpalTesting::failAllocation(n);
      const int32_t code = c.call();
      qzpalTesting::failAllocation(0);
      if (qzpalTesting::allocationCount() - before < n) break;  // nothing failed: the call is done
      const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
      // The last reported status could stem from an earlier call, so it counts only if it carries
      // the code just returned. The set drops repeats, as several allocations may fail at the same
      // place.
      if (code == kErrorOutOfMemory && status.code == code) reported.insert({status.file, status.line});
    }
    // Each expected place must have turned up, but further ones are allowed, so a new allocation
    // elsewhere in the call does not break the test.
    for (const auto& place : c.places)
      EXPECT_TRUE(reported.count(place)) << place.first << " " << place.second;
  }
}

// Objects that disagree name the line of how many channels were named (the
// channel getters) or the timing getter's own line.
TEST_F(HandWrittenAccessors, DisagreementsNameTheirLines) {
  tTask* task = analogTask("disagreeLines", "Dev1/ai0:1");
  const tHostTimestamp t = timeOf(3, 4);
  // Three kinds of disagreement are prepared before the table is run: here the dates of the two
  // channels, then their desired maximum, then the two timing objects.
  ASSERT_STATUS(0, set229A(task, selector("Dev1/ai0"), 0x229A, &t, &errorText), errorText);
  const auto objects = channelObjects(task, kAttributeAIMaximum, tChannelNameList{});
  ASSERT_EQ(objects.size(), 2u);
  nQZORB100::orbCast<tF64Attribute>(objects[1])->desiredValue += 1.0;
  nQZMSAI100::tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  // The time getter compares coerced values and the desired getter compares desired ones, so each
  // attribute of the follower is altered in the member its getter reads. Changing the other member
  // would leave the objects agreeing as far as that getter can see.
  nQZORB100::orbCast<nQZOXKAI100::tTimeAttribute>(follower->getAttribute(0x3137))->coercedValue.seconds = 99;
  auto* rate = nQZORB100::orbCast<tF64Attribute>(follower->getAttribute(0x1344));
  ASSERT_NE(rate, nullptr);
  rate->desiredValue += 1.0;
  tHostTimestamp time{};
  double value = 0;
  struct tCase {
    const char* name;
    std::function<int32_t()> call;
    uint32_t line;
  };
  // The first six cases go through no name, one name and two names for both channel getters, with
  // a place of its own for each: 200, 206 and 212 for times, 283, 289 and 295 for desired values.
  // The timing getters have one place each, as they take no names that would need telling apart.
  const tCase cases[] = {
      {"timeNoName", [&] { return get229A(task, nullptr, 0x229A, &time, &errorText); }, 200},
      {"timeOneName", [&] { return get229A(task, selector("Dev1/ai0:1"), 0x229A, &time, &errorText); }, 206},
      {"timeNames", [&] { return get229A(task, selector("Dev1/ai0, Dev1/ai1"), 0x229A, &time, &errorText); }, 212},
      {"desiredNoName",
       [&] { return getChannelF64DesiredAP(task, nullptr, kAttributeAIMaximum, &value, &errorText); }, 283},
      {"desiredOneName",
       [&] { return getChannelF64DesiredAP(task, selector("Dev1/ai0:1"), kAttributeAIMaximum, &value, &errorText); },
       289},
      {"desiredNames",
       [&] {
         return getChannelF64DesiredAP(task, selector("Dev1/ai0, Dev1/ai1"), kAttributeAIMaximum, &value, &errorText);
       },
       295},
      {"timingTime", [&] { return get3137(task, nullptr, 0x3137, &time, &errorText); }, 1464},
      {"timingDesired", [&] { return getTimingF64DesiredAP(task, nullptr, 0x1344, &value, &errorText); }, 1554},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only a negative code is required, since the place is what tells the cases apart here.
    EXPECT_LT(c.call(), 0) << oxkrtTest::text(errorText);
    const qzvyxTesting::tReportedStatus status = qzvyxTesting::lastReportedStatus();
    EXPECT_EQ(status.file, "genericAttributes");
    EXPECT_EQ(status.line, c.line);
  }
}

}  // namespace
