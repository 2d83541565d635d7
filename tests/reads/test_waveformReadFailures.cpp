// Waveform reads when the host's waveform operations fail: each operation of
// each read in turn fails, the read returns the host's code with its error
// text, and every record and waveform it took is given back. A host that
// reports fewer values than the read asked for is refused before anything
// is written.
#include <cstring>
#include <functional>

#include "waveformReadSupport.h"

namespace {

using namespace waveformTest;
using tOp = tWaveformOperation;

class WaveformFailureTest : public WaveformReadTest {
 protected:
  // The record the host refused to take back, replaced by one handed back.
  static void clearRecord(iHostWaveform* waveform) {
    tHostWaveformRecord record{};
    ASSERT_EQ(waveform->acquireRecord(kHostRecordRead, &record), 0);
    ASSERT_EQ(waveform->releaseRecord(&record), 0);
  }
  // A started finite task of two channels of the form's kind, and the host
  // object the form reads into.
  std::pair<tTask*, void*> setUpRead(const tReadForm& form) {
    tTask* task = form.digital ? digitalTask(form.array ? "Dev1/port0, Dev1/port1/line2" : "Dev1/port0")
                               : voltageTask(form.array ? "Dev1/ai0:1" : "Dev1/ai0");
    start(task, 20);
    return {task, objectFor(form)};
  }
};

TEST_F(WaveformFailureTest, EachHostOperationFailingInTurnIsReportedAndGivesEverythingBack) {
  struct Case {
    tOp operation;
    long nth;  // the failing call of the operation within the read
    bool array, digital;  // the forms that call it (true: only those)
  };
  // The operations each read calls, with the second call where a read of
  // two channels makes two.
  const Case cases[] = {
      {tOp::resizeY, 1, false, false},      {tOp::acquireRecord, 1, false, false},
      {tOp::releaseRecord, 1, false, false}, {tOp::resizeArray, 1, true, false},
      {tOp::getElement, 2, true, false},    {tOp::acquireRecord, 2, true, false},
      {tOp::releaseRecord, 1, true, false}, {tOp::release, 1, true, false},
      {tOp::resizeDigitalData, 1, false, true}, {tOp::resizeDigitalData, 2, true, true},
  };
  for (const tReadForm& form : kReadForms) {
    for (const Case& c : cases) {
      if ((c.array && !form.array) || (c.digital && !form.digital)) continue;
      if (c.operation == tOp::resizeY && form.digital) continue;
      SCOPED_TRACE(std::string(form.name) + " operation " + std::to_string(int(c.operation)) + " call " +
                   std::to_string(c.nth));
      auto [task, object] = setUpRead(form);
      oxkrtTesting::failWaveformOperation(c.operation, c.nth);
      const int32_t code = form.read(task, 20, 5.0, object, errorText);
      oxkrtTesting::failWaveformOperation(c.operation, 0);
      EXPECT_EQ(code, kHostWaveformInjectedFailure);
      EXPECT_NE(oxkrtTest::text(errorText), "") << "an error has its text";
      // A release or hand-back the host refused leaves its reference or
      // record; every other one is given back.
      if (c.operation == tOp::release || c.operation == tOp::releaseRecord) {
        const auto elements = form.array ? elementsOf(object) : std::vector<iHostWaveform*>{};
        ASSERT_TRUE(!form.array || !elements.empty());
        iHostWaveform* first = form.array ? elements[0] : static_cast<iHostWaveform*>(object);
        if (c.operation == tOp::release) first->release();
        if (c.operation == tOp::releaseRecord) clearRecord(first);
      }
      expectNothingTaken(object);
      VyrControl(task, 1, nullptr);
    }
  }
}

TEST_F(WaveformFailureTest, AFailedHandBackStillGivesBackTheOtherWaveforms) {
  tTask* task = voltageTask("Dev1/ai0:2");
  start(task, 10);
  void* array = waveformArray();
  oxkrtTesting::failWaveformOperation(tOp::releaseRecord, 1, -77);
  EXPECT_EQ(VyrReadNChanNSamp1DWfm(task, 10, 5.0, array, errorText), -77);
  const std::vector<iHostWaveform*> elements = elementsOf(array);
  ASSERT_EQ(elements.size(), 3u);
  clearRecord(elements[0]);
  expectNothingTaken(array);
  // The second and third waveforms took their timing from their records.
  for (size_t i = 1; i < 3; ++i) EXPECT_GT(contentOf(elements[i]).dt, 0.0);
}

TEST_F(WaveformFailureTest, ATaskThatIsNotLiveIsRefusedAndTheWaveformsEmptied) {
  RefnumCookie refnum = 0;
  tTask* task = voltageTask("Dev1/ai0", &refnum);
  ASSERT_EQ(VyrDestroyTask110(refnum, &errorText), 0);
  for (const tReadForm& form : kReadForms) {
    SCOPED_TRACE(form.name);
    void* object = objectFor(form);
    if (form.array) {
      auto* array = static_cast<iHostWaveformArray*>(object);
      const uint32_t type = form.digital ? kHostWaveformDigital : kHostWaveformAnalog;
      ASSERT_EQ(array->resizeArray(type, 2, form.digital ? -1 : 3), 0);
    } else if (form.digital) {
      ASSERT_TRUE(oxkrtTesting::setDigitalWaveform(object, 1, {1, 0}));
    } else {
      ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(object, {1, 2}));
    }
    EXPECT_LT(form.read(task, 10, 1.0, object, errorText), 0);
    EXPECT_NE(oxkrtTest::text(errorText), "");
    if (form.array) {
      EXPECT_TRUE(elementsOf(object).empty());
    } else {
      EXPECT_EQ(contentOf(object).samples, 0);
    }
  }
}

TEST_F(WaveformFailureTest, HostMemoryThatCannotBeHadIsAnErrorAndNothingLeaks) {
  // The read's host allocations in order: its block of records, its block of
  // waveforms, then the values of the array's new waveforms.
  const std::pair<long, int32_t> cases[] = {
      {1, kErrorOutOfMemory}, {2, kErrorOutOfMemory}, {3, kHostWaveformOutOfMemory}};
  for (const auto& [nth, code] : cases) {
    SCOPED_TRACE(nth);
    tTask* task = voltageTask("Dev1/ai0:1");
    start(task, 10);
    void* array = waveformArray();
    oxkrtTesting::failAllocation(nth);
    EXPECT_EQ(VyrReadNChanNSamp1DWfm(task, 10, 5.0, array, errorText), code);
    oxkrtTesting::failAllocation(0);
    EXPECT_NE(oxkrtTest::text(errorText), "");
    for (iHostWaveform* w : elementsOf(array)) EXPECT_EQ(contentOf(w).samples, 0) << "emptied";
    expectNothingTaken(array);
    VyrControl(task, 1, nullptr);
  }
}

TEST_F(WaveformFailureTest, NoHostObjectIsRefusedWithAnError) {
  tTask* task = voltageTask("Dev1/ai0");
  start(task, 10);
  for (const tReadForm& form : kReadForms) {
    EXPECT_EQ(form.read(task, 10, 1.0, nullptr, errorText), kErrorNullOutput) << form.name;
    EXPECT_NE(oxkrtTest::text(errorText), "") << form.name;
    // The error text goes only into the caller's own handle: a handle of
    // the host's, or none, never one the caller would not get.
    const LStrHandle before = errorText;
    EXPECT_EQ(form.read(task, -2, 1.0, objectFor(form), errorText), kErrorSampleCountBelowAll) << form.name;
    EXPECT_EQ(errorText, before);
    EXPECT_NE(oxkrtTest::text(errorText).find("-200096"), std::string::npos) << oxkrtTest::text(errorText);
    EXPECT_EQ(form.read(task, -2, 1.0, objectFor(form), nullptr), kErrorSampleCountBelowAll) << form.name;
  }
}

// A host waveform that reports fewer values than it was sized to: the read
// must not write past them.
class tShortWaveform final : public iHostWaveform {
 public:
  MgErr getWaveformType(uint32_t* t) override { return *t = kHostWaveformAnalog, 0; }
  MgErr retain() override { return 0; }
  MgErr release() override { return 0; }
  MgErr resizeY(uint32_t) override { return 0; }
  MgErr getT0(tHostTimestamp*) override { return 0; }
  MgErr setT0(const tHostTimestamp*) override { return 0; }
  MgErr getDt(double*) override { return 0; }
  MgErr setDt(double) override { return 0; }
  MgErr getSampleCount(int32_t* n) override { return *n = 1, 0; }
  MgErr setTextAttribute(const char*, const char*) override { return 0; }
  MgErr getTextAttribute(const char*, LStrHandle*) override { return 0; }
  MgErr setIntegerAttributeB(const char*, uint32_t) override { return 0; }
  MgErr getIntegerAttributeB(const char*, uint32_t*) override { return 0; }
  MgErr setF64Attribute(const char*, double) override { return 0; }
  MgErr getF64Attribute(const char*, double*) override { return 0; }
  MgErr setIntegerAttributeA(const char*, int32_t) override { return 0; }
  MgErr getIntegerAttributeA(const char*, int32_t*) override { return 0; }
  MgErr resizeDigitalData(uint32_t, uint32_t, uint32_t) override { return 0; }
  MgErr acquireRecord(uint32_t, tHostWaveformRecord* r) override {
    *r = {};
    r->count = 1;
    r->typeCode = kHostWaveformAnalog;
    r->data = &values[1];
    ++acquired;
    return 0;
  }
  MgErr releaseRecord(tHostWaveformRecord*) override { return ++released, 0; }

  double values[3] = {-1, -1, -1};  // one value between two guards
  int acquired = 0, released = 0;
};

TEST_F(WaveformFailureTest, ARecordSmallerThanTheReadIsRefusedAndHandedBack) {
  tTask* task = voltageTask("Dev1/ai0");
  start(task, 10);
  tShortWaveform shortWaveform;
  oxkrtTesting::knowForeignInstance(&shortWaveform, kHostClassAnalogWaveform);
  EXPECT_EQ(VyrRead1ChanNSampWfm(task, 10, 5.0, &shortWaveform, errorText), kErrorBufferTooSmall);
  EXPECT_EQ(shortWaveform.values[0], -1);
  EXPECT_EQ(shortWaveform.values[1], -1) << "nothing read";
  EXPECT_EQ(shortWaveform.values[2], -1);
  EXPECT_EQ(shortWaveform.released, shortWaveform.acquired);
  oxkrtTesting::knowForeignInstance(&shortWaveform, 0);
}

// A host object of the other class (an array where one waveform is
// expected, or the reverse), or one the host does not know, is refused
// before anything is called through it: its operations are at other
// positions of its table.
TEST_F(WaveformFailureTest, AnObjectOfTheWrongClassIsRefusedWithoutACall) {
  tTask* task = voltageTask("Dev1/ai0");
  start(task, 10);
  tShortWaveform unknown;
  for (const tReadForm& form : kReadForms) {
    tReadForm other = form;
    other.array = !form.array;
    void* wrong = objectFor(other);
    EXPECT_EQ(form.read(task, 10, 1.0, wrong, errorText), kErrorWrongClass) << form.name;
    EXPECT_NE(oxkrtTest::text(errorText).find("-89000"), std::string::npos) << oxkrtTest::text(errorText);
    for (const auto& call : oxkrtTesting::waveformCalls())
      EXPECT_NE(call.object, wrong) << form.name << " called through the object";
    if (!form.array) {
      EXPECT_EQ(form.read(task, 10, 1.0, &unknown, errorText), kErrorWrongClass) << form.name;
      EXPECT_EQ(unknown.acquired, 0) << form.name;
    }
  }
}

}  // namespace
