// A task's timing attributes: what the timing exports set reads back through
// the timing workers, the workers across the clock and trigger masters, and
// sample-clock timing from a host waveform.
#include <cmath>
#include <limits>
#include <vector>

#include <oxkrt/hostWaveform.h>
#include <oxkrt_testing.h>
#include <qzvyx/timingAttributes.h>

#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "taskTestSupport.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::emptyDeviceListW;
using nQZMSAI100::tAttributeOwner;
using taskTest::kContinuous;
using taskTest::kFinite;

// Checks a task's timing attributes through the exports a host calls, the typed get, set and reset
// workers, and the attribute objects behind them. The fixture's task starts with finite
// sample-clock timing of 1000 samples at 1000.0, so writing those values again is no change. A
// task has a clock master and a trigger master, and a test may add followers; list functions lead
// to the masters, whose fields are then edited directly for cases the workers would not produce.
// The call log and the task snapshot show what a worker did. The log accumulates, so it is cleared
// just before the calls to be counted.
constexpr tAttributeID kMode = 0x1300, kSamples = 0x1310, kRate = 0x1344, kType = 0x1347;
constexpr int32_t kSampleClock = 10388;
// Compares unequal to everything, itself included, which is what the bothNaN case and the refused
// waveform interval rely on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A trigger-timing identifier held as an f64 by every timing object of a test.
constexpr tAttributeID kTriggerTimed = 0x1362;
// Added by TimingGet to the timing objects that lack the identifier. The value type has to stay
// f64, because the test reaches the attribute with attributeOf<double>.
const nQZMSAI100::tAttributeCatalogueEntry kTriggerTimedEntry{
    kTriggerTimed, "TriggerTimedF64", nQZMSAI100::tAttributeOwnerKind::kTiming, nQZMSAI100::tAttributeValueType::kF64,
    false, false, false, 0, 0.0, nullptr, false, 0, 0, nullptr, 0, 1};

// The owner must hold the identifier and T must be the type its value is stored as: the cast goes
// by the runtime's own class identifier for tAttribute<T>, and its result is used directly.
template <class T>
tAttribute<T>& attributeOf(tAttributeOwner& owner, tAttributeID id) {
  iAttribute* attribute = owner.getAttribute(id);
  EXPECT_NE(attribute, nullptr) << std::hex << id;
  return *static_cast<tAttribute<T>*>(attribute->___CPPKRLDynamicCast(tAttribute<T>::___classID));
}

class TimingAttributes : public taskTest::TaskTest {
 protected:
  // The rate and count set here are what later tests count as unchanged, so other numbers here
  // would alter the expected marks.
  void SetUp() override {
    TaskTest::SetUp();
    task = create("timed");
    ASSERT_EQ(sampleClock(task, kFinite, 1000, 1000.0), 0);
  }
  // The fixture owns what waveform() made and disposes it here; a test must not dispose such a
  // waveform itself.
  void TearDown() override {
    for (void* w : waveforms_) oxkrtTesting::disposeClassInstance(w);
    TaskTest::TearDown();
  }
  // The task's timing object that the list function gives first.
  tAttributeOwner& master(bool trigger) {
    // Both list functions are asked for kRate, an identifier both masters hold, because an object
    // can be found only through an attribute it has.
    nQZMSAI100::tAttributePtrList list;
    tStatus2 status;
    if (trigger)
      nQZMSAI100::getTriggerMasterTimingAttributePtrList(*task, emptyDeviceListW(), kRate, list, status);
    else
      nQZMSAI100::getClockMasterTimingAttributePtrList(*task, emptyDeviceListW(), kRate, list, status);
    EXPECT_FALSE(list.empty());  // the master first, then its followers
    // The list holds attributes and not timing objects, so the first entry is cast to the
    // attribute base, whose owner is the object wanted.
    return *static_cast<tAttributeOwner*>(static_cast<nQZMEL200::tAttributeBase*>(
        list[0]->___CPPKRLDynamicCast(nQZMEL200::tAttributeBase::___classID))->owner);
  }
  // Counts the marks since the log was last cleared, one for each attribute entry a worker changed
  // or reset.
  size_t notVerifiedMarks() { return qzvyxTesting::callsTo("setAttributeStateNotVerified").size(); }
  void* waveform(const std::vector<double>& values, double dt) {
    void* w = CreateOXKClassInstance(kHostClassAnalogWaveform);
    EXPECT_NE(w, nullptr);
    waveforms_.push_back(w);
    EXPECT_TRUE(oxkrtTesting::setAnalogWaveform(w, values, dt));
    return w;
  }
  // Uses a status of its own, so an error the calling test expects does not mix with this read.
  // The start value -1 shows up if the get writes nothing.
  double rate() {
    tStatus2 status;
    double value = -1;
    getTimingAttributeF64(*task, emptyDeviceListW(), kRate, value, status);
    EXPECT_EQ(status.getCode(), 0);
    return value;
  }

  tTask* task = nullptr;

 private:
  std::vector<void*> waveforms_;
};

TEST_F(TimingAttributes, SampleClockTimingReadsBackThroughTheWorkers) {
  // 5000000000 is above 4294967295, the largest 32-bit count; cut to 32 bits on the way it would
  // read back as 705032704.
  ASSERT_EQ(sampleClock(task, kContinuous, 5000000000ull, 2500.0), 0);
  tStatus2 status;
  double rate = 0;
  int32_t mode = 0, type = 0;
  uint64_t samples = 0;
  getTimingAttributeF64(*task, emptyDeviceListW(), kRate, rate, status);
  getTimingAttributeI32(*task, emptyDeviceListW(), kMode, mode, status);
  getTimingAttributeU64(*task, emptyDeviceListW(), kSamples, samples, status);
  getTimingAttributeI32(*task, emptyDeviceListW(), kType, type, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(rate, 2500.0);
  EXPECT_EQ(mode, kContinuous);
  EXPECT_EQ(samples, 5000000000ull);
  EXPECT_EQ(type, kSampleClock);
}

TEST_F(TimingAttributes, AWorkerWriteIsWhatTheTaskRunsWithAndAnUnchangedOneIsSkipped) {
  // The task is verified first so that a fall back to unverified can be seen: the skipped write
  // must leave this state alone, the changing ones must not.
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionVerify, &errorText), 0);
  ASSERT_EQ(taskTest::stateOf(task), uint32_t(nQZMAS100::kTaskVerified));
  tStatus2 status;
  qzvyxTesting::clearCallLog();
  setTimingAttributeF64(*task, emptyDeviceListW(), kRate, 1000.0, status);  // both masters hold it already
  EXPECT_EQ(notVerifiedMarks(), 0u);
  EXPECT_EQ(taskTest::stateOf(task), uint32_t(nQZMAS100::kTaskVerified));

  // Each worker writes to the clock master and the trigger master alike, so two changed values
  // give 2 x 2 = 4 marks.
  setTimingAttributeF64(*task, emptyDeviceListW(), kRate, 250.0, status);
  setTimingAttributeU64(*task, emptyDeviceListW(), kSamples, 25, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(notVerifiedMarks(), 4u) << "once per changed entry: two masters, two attributes";
  EXPECT_EQ(taskTest::stateOf(task), uint32_t(nQZMAS100::kTaskUnverified));
  // The snapshot is the task's configuration as the driver side sees it, so it shows that the
  // attribute writes arrived there too.
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  EXPECT_EQ(snapshot.timing.rate, 250.0);
  EXPECT_EQ(snapshot.timing.samplesPerChannel, 25u);
  EXPECT_EQ(attributeOf<double>(master(true), kRate).coercedValue, 250.0);
}

TEST_F(TimingAttributes, SetsPassOnAttributesThatCommitAtOnceOrAreNotInState1AndResetsAlwaysMark) {
  tStatus2 status;
  // The follower has not been written yet. The set of 1000.0 below is skipped by both masters,
  // which hold it in state 1, and passes only here, moving the follower to state 1.
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);  // at its defaults, state 0
  ASSERT_NE(follower, nullptr);
  qzvyxTesting::clearCallLog();
  setTimingAttributeF64(*task, emptyDeviceListW(), kRate, 1000.0, status);
  EXPECT_EQ(notVerifiedMarks(), 1u) << "only the follower in state 0";
  EXPECT_EQ(attributeOf<double>(*follower, kRate).state, 1u);

  // A committal strategy makes the attribute commit at once, and such an entry takes the write
  // even when the value is equal. The follower is in state 1 by now and is skipped, so one mark
  // remains.
  attributeOf<double>(master(false), kRate).committalStrategy = nQZMSAI100::getOwnerCommittalStrategy();
  qzvyxTesting::clearCallLog();
  setTimingAttributeF64(*task, emptyDeviceListW(), kRate, 1000.0, status);
  EXPECT_EQ(notVerifiedMarks(), 1u) << "only the one that commits at once";
  attributeOf<double>(master(false), kRate).committalStrategy = nullptr;

  // A reset compares nothing: two masters and one follower give three marks, and each reset entry
  // goes back to state 0.
  qzvyxTesting::clearCallLog();
  resetTimingAttributeF64(*task, emptyDeviceListW(), kRate, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(notVerifiedMarks(), 3u);
  EXPECT_EQ(attributeOf<double>(*follower, kRate).state, 0u);
}

// The get across the timing objects the list function gives: a clock
// follower for the clock master's identifiers, a trigger follower for the
// trigger timing's.
struct tGetCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  tAttributeID identifier;
  double masterValue, followerValue;
  double otherMasterValue;  // the master not asked
  // The status code the get must return, 0 when the asked objects agree.
  int32_t code;
  double expected;  // the output (left at -1 on an error)
};

class TimingGet : public TimingAttributes, public ::testing::WithParamInterface<tGetCase> {};

TEST_P(TimingGet, GivesTheFirstValueWhenTheAskedMastersAgree) {
  const tGetCase& c = GetParam();
  // The identifier alone decides which master is asked, so the follower must be of the same kind
  // to take part in the comparison.
  const bool trigger = isTriggerTimingAttribute(c.identifier);
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, trigger);
  ASSERT_NE(follower, nullptr);
  tStatus2 status;
  // The masters and the follower already hold kRate, so the entry is added only in the
  // kTriggerTimed cases, to whichever of the three lacks it.
  for (tAttributeOwner* owner : {&master(false), &master(true), follower})
    if (!owner->getAttribute(c.identifier)) owner->addAttribute(kTriggerTimedEntry, status);
  ASSERT_EQ(status.getCode(), 0);
  // The values are put in directly because a set worker would write one value to all the objects
  // and could not make them disagree.
  attributeOf<double>(master(trigger), c.identifier).coercedValue = c.masterValue;
  attributeOf<double>(*follower, c.identifier).coercedValue = c.followerValue;
  attributeOf<double>(master(!trigger), c.identifier).coercedValue = c.otherMasterValue;
  for (tAttributeOwner* owner : {&master(false), &master(true), follower})
    attributeOf<double>(*owner, c.identifier).flag = 1;  // no verification of these test values

  double value = -1;
  getTimingAttributeF64(*task, emptyDeviceListW(), c.identifier, value, status);
  EXPECT_EQ(status.getCode(), c.code);
  if (c.code == kErrorTimingAttributesDisagree) {
    EXPECT_NE(status.getDescription(), nullptr);
  }
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(value));
  } else {
    // EXPECT_EQ holds for 0.0 against -0.0, so the signedZeros case proves the agreement and not
    // the sign of the result.
    EXPECT_EQ(value, c.expected);
  }
}

// The comparison is by value: 0.0 and -0.0 agree though their bits differ, and two NaNs disagree.
// The other master's value shows that it is not asked: 7 beside 500 and 500 does no harm in agree,
// and 500 does not rescue 500 against 501 in disagree.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingGet,
    ::testing::Values(tGetCase{"agree", kRate, 500, 500, 7, 0, 500},
                      tGetCase{"disagree", kRate, 500, 501, 500, kErrorTimingAttributesDisagree, -1},
                      tGetCase{"bothNaN", kRate, kNaN, kNaN, 0, kErrorTimingAttributesDisagree, -1},
                      tGetCase{"oneNaN", kRate, 500, kNaN, 500, kErrorTimingAttributesDisagree, -1},
                      tGetCase{"signedZeros", kRate, 0.0, -0.0, 1, 0, 0.0},
                      tGetCase{"triggerAgree", kTriggerTimed, 3, 3, 9, 0, 3},
                      tGetCase{"triggerDisagree", kTriggerTimed, 3, 4, 3, kErrorTimingAttributesDisagree, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimingAttributes, AnotherClassGivesTheBareWrongClassCodeAndThe32BitFormsRetryAs64Bits) {
  tStatus2 status;
  uint32_t narrow = 7;
  // The sample count is a 64-bit attribute, so the 32-bit get refuses it and leaves the output at
  // 7.
  getTimingAttributeU32(*task, emptyDeviceListW(), kSamples, narrow, status);
  EXPECT_EQ(status.getCode(), kErrorWrongClass);
  EXPECT_EQ(status.getDescription(), nullptr);
  EXPECT_EQ(narrow, 7u);

  // A fresh status, since the first one already carries the wrong-class code.
  tStatus2 retried;
  setTimingAttributeU32OrU64(*task, emptyDeviceListW(), kSamples, 77, retried);
  uint64_t wide = 0;
  getTimingAttributeU32OrU64(*task, emptyDeviceListW(), kSamples, wide, retried);
  EXPECT_EQ(retried.getCode(), 0);
  EXPECT_EQ(wide, 77u);
}

TEST_F(TimingAttributes, ObservableMembersGetOnlyObservablesButSetPlainOnesThroughThePlainPath) {
  tStatus2 status;
  double value = -1;
  // The rate is a plain attribute, so the observable get refuses it and leaves -1, while the
  // observable set below falls back to the plain path and the value arrives.
  getTimingAttributeF64Observable(*task, emptyDeviceListW(), kRate, value, status);
  EXPECT_EQ(status.getCode(), kErrorWrongClass);
  EXPECT_EQ(value, -1);
  tStatus2 set;
  setTimingAttributeF64Observable(*task, emptyDeviceListW(), kRate, 300.0, set);
  EXPECT_EQ(set.getCode(), 0);
  EXPECT_EQ(rate(), 300.0);
}

TEST_F(TimingAttributes, AWorkerWriteOutsideTheCataloguesRangeFailsTheTasksVerification) {
  // The catalogue allows 1 sample and more. (A rate the device cannot run
  // at is refused at the set already, as VyrCfgSampClkTiming refuses it.)
  tStatus2 status;
  // The set itself accepts 0; the range is checked only when the task is verified.
  setTimingAttributeU64(*task, emptyDeviceListW(), kSamples, 0, status);
  ASSERT_EQ(status.getCode(), 0);
  EXPECT_EQ(VyrControl(task, nQZMSAI100::kActionVerify, &errorText), kErrorValueNotSupported);
}

TEST_F(TimingAttributes, ARunningTaskRefusesTimingChanges) {
  // Continuous mode keeps the task running until it is stopped; 1000 samples at 1000.0 in finite
  // mode could be over before the write below.
  ASSERT_EQ(sampleClock(task, kContinuous, 1000, 1000.0), 0);
  ASSERT_EQ(VyrControl(task, nQZMSAI100::kActionStart, &errorText), 0);
  tStatus2 status;
  setTimingAttributeF64(*task, emptyDeviceListW(), kRate, 10.0, status);
  EXPECT_EQ(status.getCode(), kErrorAttributeChangeRefused);
  EXPECT_EQ(VyrControl(task, nQZMSAI100::kActionStop, &errorText), 0);
  EXPECT_EQ(rate(), 1000.0);
  // The refusal is held in the first status, so the retry after the stop gets a new one.
  tStatus2 stopped;
  setTimingAttributeF64(*task, emptyDeviceListW(), kRate, 10.0, stopped);
  EXPECT_EQ(stopped.getCode(), 0);
  EXPECT_EQ(rate(), 10.0);
}

TEST_F(TimingAttributes, AnIdentifierNoTimingObjectHoldsChangesNothing) {
  tStatus2 status;
  double value = -1;
  // With no object holding 0x1234 there is nothing to compare, write or reset, and the workers
  // treat that as success; the output keeps its -1.
  getTimingAttributeF64(*task, emptyDeviceListW(), 0x1234, value, status);
  setTimingAttributeF64(*task, emptyDeviceListW(), 0x1234, 5.0, status);
  resetTimingAttributeF64(*task, emptyDeviceListW(), 0x1234, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(value, -1);
}

TEST_F(TimingAttributes, AWaveformGivesSampleClockTimingAtItsRateForItsSamples) {
  // The rate is the inverse of the interval, 1 / 0.001 = 1000, and the count is the number of
  // values, 1000.
  void* w = waveform(std::vector<double>(1000, 0.5), 0.001);
  ASSERT_EQ(VyrTimingUseWDT(task, kContinuous, w, &errorText), 0);
  tStatus2 status;
  int32_t mode = 0, type = 0;
  uint64_t samples = 0;
  getTimingAttributeI32(*task, emptyDeviceListW(), kMode, mode, status);
  getTimingAttributeU64(*task, emptyDeviceListW(), kSamples, samples, status);
  getTimingAttributeI32(*task, emptyDeviceListW(), kType, type, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_DOUBLE_EQ(rate(), 1000.0);
  EXPECT_EQ(samples, 1000u);
  EXPECT_EQ(mode, kContinuous);
  EXPECT_EQ(type, kSampleClock);
}

TEST_F(TimingAttributes, AWaveformReadThatWarnsStillConfiguresAndGivesTheWarning) {
  void* w = waveform(std::vector<double>(8, 0.0), 0.5);
  // Makes the first record read return 42. A positive code is a warning, so the configuration goes
  // on with 1 / 0.5 = 2.0 and the export returns 42 at the end.
  oxkrtTesting::failWaveformOperation(oxkrtTesting::tWaveformOperation::acquireRecord, 1, 42);
  EXPECT_EQ(VyrTimingUseWDT(task, kFinite, w, &errorText), 42);
  EXPECT_EQ(rate(), 2.0);
  // Without a code the injected result is an error; the reported file and line below tell where it
  // was raised and have to follow when that source moves.
  oxkrtTesting::failWaveformOperation(oxkrtTesting::tWaveformOperation::acquireRecord, 1);
  EXPECT_EQ(VyrTimingUseWDT(task, kFinite, w, &errorText), kHostWaveformInjectedFailure);
  EXPECT_EQ(qzvyxTesting::lastReportedStatus().file, "oxktiming");
  EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, 75u) << "the waveform's own failure";
  oxkrtTesting::failWaveformOperation(oxkrtTesting::tWaveformOperation::acquireRecord, 0);
  tStatus2 status;
  uint64_t samples = 0;
  getTimingAttributeU64(*task, emptyDeviceListW(), kSamples, samples, status);
  EXPECT_EQ(samples, 8u);
}

TEST_F(TimingAttributes, AWaveformWithoutAUsableIntervalIsRefusedAndChangesNothing) {
  // Timing unlike the waveform's 4 samples and continuous mode, so that even a partly applied
  // configuration would show in the snapshot.
  ASSERT_EQ(sampleClock(task, kFinite, 10, 20.0), 0);
  for (double dt : {0.0, -0.001, kNaN, 1e-320 /* 1/dt is not finite */}) {
    void* w = waveform(std::vector<double>(4, 0.0), dt);
    qzvyxTesting::clearCallLog();
    EXPECT_EQ(VyrTimingUseWDT(task, kContinuous, w, &errorText), kErrorInvalidWaveformTiming) << dt;
    EXPECT_EQ(qzvyxTesting::lastReportedStatus().file, "oxktiming") << dt;
    // This place differs from that of a failed record read, so the test tells a refused interval
    // from a waveform that could not be read.
    EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, 114u) << dt;
    // No mark at all means that the interval is checked before the first attribute is written.
    EXPECT_EQ(notVerifiedMarks(), 0u) << dt;
    qzvyxTesting::tTaskSnapshot snapshot;
    ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
    EXPECT_EQ(snapshot.timing.rate, 20.0) << dt;
    EXPECT_EQ(snapshot.timing.samplesPerChannel, 10u) << dt;
    EXPECT_EQ(snapshot.timing.sampleMode, kFinite) << dt;
  }
  EXPECT_EQ(VyrTimingUseWDT(task, kContinuous, nullptr, &errorText), kErrorInvalidWaveformTiming);
  EXPECT_EQ(rate(), 20.0);
  // An array of waveforms is not called as a waveform.
  void* array = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
  EXPECT_EQ(VyrTimingUseWDT(task, kContinuous, array, &errorText), kErrorWrongClass);
  EXPECT_EQ(rate(), 20.0);
  // Made here and not by waveform(), so the fixture does not know of it.
  oxkrtTesting::disposeClassInstance(array);
}

}  // namespace
}  // namespace nQZOXKAI100
