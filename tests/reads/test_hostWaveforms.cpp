// The host's waveforms and arrays of waveforms, called through their tables
// as the library calls them: the table positions, the record, resizing,
// attributes by name and kind, arrays, references, failures on request and
// objects that have ended.
#include <cstring>
#include <functional>
#include <sstream>

#include "oxkrtTestSupport.h"

namespace {

using namespace oxkrtTesting;
using tOp = tWaveformOperation;

// The table position of a virtual operation: both targets lay out a pointer
// to a virtual member as 1 + its byte offset in the table.
template <class F>
size_t slotOf(F operation) {
  // The calculation below relies on the layout of two words, the first for the function and the
  // second for the adjustment of the object pointer. Another layout must stop the build rather
  // than give wrong positions.
  static_assert(sizeof(F) == 2 * sizeof(uintptr_t), "a pointer to member is two words");
  uintptr_t raw;
  // Copies only the first word, the one that holds 1 + the byte offset.
  std::memcpy(&raw, &operation, sizeof raw);
  // With 8-byte pointers the third virtual member has offset 16, so raw is 17 and the position is
  // (17 - 1) / 8 = 2.
  return (raw - 1) / sizeof(void*);
}

// A caller that goes through the table finds an operation by position alone, so inserting or
// reordering virtual members in either interface shifts the later ones and must fail here.
TEST(HostWaveformTable, EveryOperationSitsAtItsPosition) {
  const std::pair<size_t, size_t> waveform[] = {
      {slotOf(&iHostWaveform::getWaveformType), 0},      {slotOf(&iHostWaveform::retain), 1},
      {slotOf(&iHostWaveform::release), 2},              {slotOf(&iHostWaveform::resizeY), 3},
      {slotOf(&iHostWaveform::getT0), 4},                {slotOf(&iHostWaveform::setT0), 5},
      {slotOf(&iHostWaveform::getDt), 6},                {slotOf(&iHostWaveform::setDt), 7},
      {slotOf(&iHostWaveform::getSampleCount), 8},       {slotOf(&iHostWaveform::setTextAttribute), 9},
      {slotOf(&iHostWaveform::getTextAttribute), 10},    {slotOf(&iHostWaveform::setIntegerAttributeB), 11},
      {slotOf(&iHostWaveform::getIntegerAttributeB), 12}, {slotOf(&iHostWaveform::setF64Attribute), 13},
      {slotOf(&iHostWaveform::getF64Attribute), 14},     {slotOf(&iHostWaveform::setIntegerAttributeA), 15},
      {slotOf(&iHostWaveform::getIntegerAttributeA), 16}, {slotOf(&iHostWaveform::resizeDigitalData), 17},
      {slotOf(&iHostWaveform::acquireRecord), 18},       {slotOf(&iHostWaveform::releaseRecord), 19},
  };
  for (const auto& [slot, expected] : waveform) EXPECT_EQ(slot, expected);
  // Arrays have a table of their own, counted from 0 again; only its first three operations match
  // those of a waveform.
  const std::pair<size_t, size_t> array[] = {
      {slotOf(&iHostWaveformArray::getWaveformType), 0}, {slotOf(&iHostWaveformArray::retain), 1},
      {slotOf(&iHostWaveformArray::release), 2},         {slotOf(&iHostWaveformArray::getCount), 3},
      {slotOf(&iHostWaveformArray::getElement), 4},      {slotOf(&iHostWaveformArray::setElement), 5},
      {slotOf(&iHostWaveformArray::resizeArray), 6},
  };
  for (const auto& [slot, expected] : array) EXPECT_EQ(slot, expected);
}

// What a test can see of a waveform or an array, as text to compare.
std::string describe(const void* object) {
  // The object is tried as a waveform first, then as an array, whose elements are described by
  // recursion. Anything else gives "not live", so ended objects can be described too. Tests
  // compare the whole text or search it for pieces such as "samples 5x0", so its wording is part
  // of what they check.
  std::ostringstream s;
  tWaveformContent w;
  tWaveformArrayContent a;
  if (waveformContent(object, &w)) {
    s << "class " << w.classCode << " refs " << w.references << " t0 " << w.t0.seconds << ":" << w.t0.fraction
      << " dt " << w.dt << " samples " << w.samples << "x" << w.lines << " record " << w.recordAccess << " [";
    for (double v : w.values) s << v << " ";
    for (int v : w.states) s << v << " ";
    s << "]";
    // An attribute shows as its name and the index of the alternative its value holds.
    for (const auto& [name, value] : w.attributes) s << " " << name << "#" << value.index();
  } else if (waveformArrayContent(object, &a)) {
    s << "array " << a.classCode << " refs " << a.references << " count " << a.elements.size();
    for (iHostWaveform* e : a.elements) s << " (" << describe(e) << ")";
  } else {
    s << "not live";
  }
  return s.str();
}

// Keeps a list of the objects a test creates or fetches and ends them in TearDown, then compares
// the number of live instances with the number before the test. A test that gets an object by
// other means must release it itself, or the count fails.
class WaveformTest : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Taken after the base set-up, so instances that already exist then are not counted as left
    // over.
    instances_ = liveClassInstanceCount();
  }
  void TearDown() override {
    // An object can be listed twice, or have ended during the test; its code is then 0 and the
    // inner loop does nothing. The bound of 100 keeps an object that will not end from hanging the
    // test, and the count below then reports it.
    for (void* o : made_)
      for (int i = 0; i < 100 && classInstanceCode(o) != 0; ++i) disposeClassInstance(o);
    EXPECT_EQ(liveClassInstanceCount(), instances_) << "waveforms left";
    HostTest::TearDown();
  }
  // A new instance, ended at the end of the test whatever references it has.
  template <class T = iHostWaveform>
  T* make(int32_t classCode) {
    void* o = CreateOXKClassInstance(classCode);
    EXPECT_NE(o, nullptr) << classCode;
    made_.push_back(o);
    return static_cast<T*>(o);
  }
  iHostWaveform* analog(const std::vector<double>& values = {}) {
    iHostWaveform* w = make(kHostClassAnalogWaveform);
    EXPECT_TRUE(setAnalogWaveform(w, values));
    return w;
  }
  // getElement gives the caller a reference of its own, so each call raises the count by one until
  // the test or TearDown drops it. Tests that check reference counts have to allow for this.
  iHostWaveform* element(iHostWaveformArray* array, uint32_t i) {
    iHostWaveform* e = nullptr;
    EXPECT_EQ(array->getElement(i, &e), 0);
    made_.push_back(e);
    return e;
  }

 private:
  long instances_ = 0;
  std::vector<void*> made_;
};

// --- Records ---

TEST_F(WaveformTest, FillRecordHandsT0AndDtBackWithTheValuesInPlace) {
  iHostWaveform* w = analog({0, 0, 0});
  // The fraction comes first in the initializer and the seconds second, as the checks on the
  // acquired record show.
  const tHostTimestamp start{0x8000000000000000u, -3};
  ASSERT_EQ(w->setT0(&start), 0);
  ASSERT_EQ(w->setDt(0.5), 0);

  tHostWaveformRecord r{};
  ASSERT_EQ(w->acquireRecord(kHostRecordFill, &r), 0);
  EXPECT_EQ(r.t0.seconds, -3);
  EXPECT_EQ(r.t0.fraction, 0x8000000000000000u);
  EXPECT_EQ(r.dt, 0.5);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.sampleWidth, 0u);
  EXPECT_EQ(r.typeCode, kHostWaveformAnalog);
  ASSERT_NE(r.data, nullptr);
  const double values[] = {1.5, -2, 3.25};
  // The samples are written straight into the waveform's own block; t0 and dt, in contrast, sit in
  // the record and reach the waveform only when it is released.
  std::memcpy(r.data, values, sizeof values);
  r.t0 = {7, 1700000000};
  r.dt = 0.001;
  r.count = 99;  // the count is the waveform's, not the record's
  ASSERT_EQ(w->releaseRecord(&r), 0);

  tWaveformContent c;
  ASSERT_TRUE(waveformContent(w, &c));
  EXPECT_EQ(c.values, std::vector<double>(values, values + 3));
  EXPECT_EQ(c.t0.seconds, 1700000000);
  EXPECT_EQ(c.t0.fraction, 7u);
  EXPECT_EQ(c.dt, 0.001);
  EXPECT_EQ(c.recordAccess, 0u);
  EXPECT_EQ(w->releaseRecord(&r), kHostWaveformRecordNotOpen) << "a record goes back once";

  // A read record changes nothing when it comes back.
  ASSERT_EQ(w->acquireRecord(kHostRecordRead, &r), 0);
  // The waveform must keep the 0.001 stored by the fill record above.
  r.dt = 99;
  ASSERT_EQ(w->releaseRecord(&r), 0);
  double dt = 0;
  EXPECT_EQ(w->getDt(&dt), 0);
  EXPECT_EQ(dt, 0.001);
}

// A waveform has at most one open record, and a record returned to it must be that one. Each
// refused release leaves the open record as it was, which is why the second and the foreign record
// can still be returned at the end.
TEST_F(WaveformTest, OnlyTheWaveformsOpenRecordComesBack) {
  iHostWaveform* w = analog({1, 2});
  iHostWaveform* other = analog({1});
  tHostWaveformRecord first{}, second{}, foreign{}, zeroed{};
  ASSERT_EQ(w->acquireRecord(kHostRecordFill, &first), 0);
  // Acquiring again is not an error: it succeeds and makes the first record stale.
  ASSERT_EQ(w->acquireRecord(kHostRecordFill, &second), 0);
  ASSERT_EQ(other->acquireRecord(kHostRecordFill, &foreign), 0);
  EXPECT_EQ(w->releaseRecord(&first), kHostWaveformRecordNotOpen) << "replaced by the second";
  EXPECT_EQ(w->releaseRecord(&foreign), kHostWaveformRecordNotOpen);
  EXPECT_EQ(w->releaseRecord(&zeroed), kHostWaveformRecordNotOpen);
  EXPECT_EQ(w->releaseRecord(nullptr), kHostWaveformBadArgument);
  EXPECT_EQ(w->acquireRecord(3, &first), kHostWaveformBadArgument);
  EXPECT_EQ(w->acquireRecord(kHostRecordFill, nullptr), kHostWaveformBadArgument);
  EXPECT_EQ(w->releaseRecord(&second), 0);
  // The record refused by w is still open on the waveform it came from.
  EXPECT_EQ(other->putRecord(&foreign), 0);

  // An empty waveform's record holds nothing and leaves nothing out.
  iHostWaveform* empty = analog();
  tHostWaveformRecord r;
  // Filled with a pattern so that the count of 0 and the null data pointer must have been written
  // by the call.
  std::memset(&r, 0xCC, sizeof r);
  ASSERT_EQ(empty->acquireRecord(kHostRecordFill, &r), 0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(empty->resizeY(1000), 0) << "nothing is out, so the values may grow";
  // The empty record can still be returned, even though the waveform has grown to 1000 samples
  // since.
  EXPECT_EQ(empty->releaseRecord(&r), 0);
}

TEST_F(WaveformTest, DigitalRecordGivesSamplesLinesAndType) {
  iHostWaveform* w = make(kHostClassDigitalWaveform);
  // 4 samples of 3 lines make 12 states, all 0 at first.
  ASSERT_EQ(w->resizeDigitalData(4, 3, 0), 0);
  tHostWaveformRecord r{};
  ASSERT_EQ(w->getRecord(kHostRecordFill, &r), 0);
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.sampleWidth, 3u);
  EXPECT_EQ(r.typeCode, kHostWaveformDigital);
  // The states lie sample by sample, one byte each: index 11 is 3 * 3 + 2, the last line of the
  // last sample.
  static_cast<uint8_t*>(r.data)[11] = 1;
  ASSERT_EQ(w->releaseRecord(&r), 0);
  tWaveformContent c;
  ASSERT_TRUE(waveformContent(w, &c));
  EXPECT_EQ(c.states, std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// --- Resizing ---

TEST_F(WaveformTest, AnalogResizeKeepsValuesAndZeroesNewOnes) {
  iHostWaveform* w = analog({1, 2, 3});
  // Fetches the content anew on every call, so each check sees the waveform as it is after the
  // latest resize.
  auto values = [&] {
    tWaveformContent c;
    EXPECT_TRUE(waveformContent(w, &c));
    return c.values;
  };
  ASSERT_EQ(w->resizeY(5), 0);
  EXPECT_EQ(values(), std::vector<double>({1, 2, 3, 0, 0}));
  // Shrinking to 1 drops the 2 and the 3; growing to 3 again must not bring them back from the
  // unused part of the block.
  ASSERT_EQ(w->resizeY(1), 0);
  ASSERT_EQ(w->resizeSamples(3), 0);
  EXPECT_EQ(values(), std::vector<double>({1, 0, 0})) << "values dropped by a shrink come back as 0";
  int32_t count = -1;
  EXPECT_EQ(w->getSampleCount(&count), 0);
  EXPECT_EQ(count, 3);

  // 0x80000000 is 2147483648, one more than the int32_t sample count can express, so it is a bad
  // argument and not a lack of memory.
  EXPECT_EQ(w->resizeY(0x80000000u), kHostWaveformBadArgument);
  EXPECT_EQ(w->resizeSamples(-1), kHostWaveformBadArgument);
  // 0x10000000 samples are a valid count, but at 8 bytes each they need 2147483648 bytes, which is
  // refused for its size.
  EXPECT_EQ(w->resizeY(0x10000000u), kHostWaveformOutOfMemory) << "2^31 bytes";
  failAllocation(1);
  EXPECT_EQ(w->resizeY(1000), kHostWaveformOutOfMemory) << "the host's memory manager holds the values";
  // None of the four refused resizes may have touched the values.
  EXPECT_EQ(values(), std::vector<double>({1, 0, 0}));
  EXPECT_EQ(w->resizeDigitalData(1, 1, 0), kHostWaveformWrongType);
  EXPECT_EQ(make(kHostClassDigitalWaveform)->resizeY(1), kHostWaveformWrongType);
}

TEST_F(WaveformTest, ValuesDoNotMoveWhileARecordIsOut) {
  iHostWaveform* w = analog({1, 2, 3, 4});
  // Makes resizing move the block where it can, so that a data pointer kept across a resize would
  // not stay valid by luck.
  setMoveOnResize(true);
  tHostWaveformRecord r{};
  ASSERT_EQ(w->acquireRecord(kHostRecordFill, &r), 0);
  // Growing from 4 to 100 samples would need a larger block and leave r.data pointing at the old
  // one, so it is refused until the record is back.
  EXPECT_EQ(w->resizeY(100), kHostWaveformRecordOpen);
  ASSERT_EQ(w->resizeY(2), 0) << "a short read shrinks in place";
  // Writes through the pointer obtained before the shrink, which must still reach the waveform's
  // values.
  static_cast<double*>(r.data)[1] = 20;
  ASSERT_EQ(w->resizeY(4), 0) << "growing back within the block";
  ASSERT_EQ(w->releaseRecord(&r), 0);
  tWaveformContent c;
  ASSERT_TRUE(waveformContent(w, &c));
  // The 20 written after the shrink is kept, while the old 3 and 4 were dropped by it and return
  // as 0.
  EXPECT_EQ(c.values, std::vector<double>({1, 20, 0, 0}));
  // The growth refused above goes through once no record is open.
  EXPECT_EQ(w->resizeY(100), 0);
}

TEST_F(WaveformTest, DigitalResizeKeepsEachSamplesFirstLines) {
  iHostWaveform* w = make(kHostClassDigitalWaveform);
  // Three samples of two lines: (1,0), (0,1) and (1,1).
  ASSERT_TRUE(setDigitalWaveform(w, 2, {1, 0, 0, 1, 1, 1}));
  auto states = [&] {
    tWaveformContent c;
    EXPECT_TRUE(waveformContent(w, &c));
    return c.states;
  };
  // Each sample is widened on its own to (1,0,0), (0,1,0) and (1,1,0), and a fourth of zeros
  // follows. Merely extending the block would leave the old states under the wrong samples and
  // lines.
  ASSERT_EQ(w->resizeDigitalData(4, 3, 0), 0);
  EXPECT_EQ(states(), std::vector<uint8_t>({1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0}));
  // The first line of the first two samples remains: 1 from (1,0,0) and 0 from (0,1,0).
  ASSERT_EQ(w->resizeDigitalData(2, 1, 0), 0);
  EXPECT_EQ(states(), std::vector<uint8_t>({1, 0}));
  EXPECT_EQ(w->resizeDigitalData(2, 1, 1), kHostWaveformBadArgument) << "the third argument is 0";
  // 0x10000 * 0x10000 is 2^32 states; multiplied in 32 bits this would wrap to 0 and look like a
  // tiny request.
  EXPECT_EQ(w->resizeDigitalData(0x10000, 0x10000, 0), kHostWaveformOutOfMemory);

  tHostWaveformRecord r{};
  ASSERT_EQ(w->acquireRecord(kHostRecordFill, &r), 0);
  EXPECT_EQ(w->resizeDigitalData(2, 2, 0), kHostWaveformRecordOpen) << "another line count moves the states";
  // With the line count unchanged, fewer samples only shorten the data in place, so this is
  // allowed while the record is out.
  EXPECT_EQ(w->resizeDigitalData(1, 1, 0), 0);
  ASSERT_EQ(w->releaseRecord(&r), 0);
}

// --- Attributes ---

TEST_F(WaveformTest, AttributesReadBackByNameOnlyAsTheirKind) {
  iHostWaveform* w = analog();
  ASSERT_EQ(w->setTextAttribute("channel", "Dev1/ai0"), 0);
  ASSERT_EQ(w->setF64Attribute("gain", 2.5), 0);
  ASSERT_EQ(w->setIntegerAttributeA("offset", -7), 0);
  // This value does not fit an int32_t, and the -7 above does not fit an unsigned one, so mixing
  // up the two integer kinds would show.
  ASSERT_EQ(w->setIntegerAttributeB("lines", 0xFFFFFFF0u), 0);

  // Each getter against each name: only the kind it was set with answers.
  struct Read {
    const char* name;
    int kind;  // 0 text, 1 f64, 2 A, 3 B
  };
  for (const Read& read : {Read{"channel", 0}, Read{"gain", 1}, Read{"offset", 2}, Read{"lines", 3}}) {
    // Starts as null and is set only where the name holds a text, so the handle is disposed of
    // just in that round.
    LStrHandle text = nullptr;
    double f = 0;
    int32_t a = 0;
    uint32_t b = 0;
    // The getters stand in the order of the kind numbers, so the index of a result is the kind it
    // was asked as. Over the four names this makes 16 combinations, of which four succeed.
    const MgErr results[] = {w->getTextAttribute(read.name, &text), w->getF64Attribute(read.name, &f),
                             w->getIntegerAttributeA(read.name, &a), w->getIntegerAttributeB(read.name, &b)};
    for (int kind = 0; kind < 4; ++kind)
      EXPECT_EQ(results[kind], kind == read.kind ? 0 : kHostWaveformAttributeKind) << read.name << " as " << kind;
    if (text) {
      EXPECT_EQ(oxkrtTest::text(text), "Dev1/ai0");
      oxkrtTest::dispose(text);
    }
  }
  double f = 0;
  int32_t a = 0;
  uint32_t b = 0;
  EXPECT_EQ(w->getF64Attribute("gain", &f), 0);
  EXPECT_EQ(f, 2.5);
  EXPECT_EQ(w->getIntegerAttributeA("offset", &a), 0);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(w->getIntegerAttributeB("lines", &b), 0);
  EXPECT_EQ(b, 0xFFFFFFF0u);

  // A name set again takes the new kind; names are exact.
  ASSERT_EQ(w->setF64Attribute("channel", 1.0), 0);
  EXPECT_EQ(w->getF64Attribute("channel", &f), 0);
  EXPECT_EQ(w->getF64Attribute("Gain", &f), kHostWaveformAttributeAbsent);
  EXPECT_EQ(w->getF64Attribute(nullptr, &f), kHostWaveformBadArgument);
  // An empty name is refused, whereas an empty text is a valid value, as the last step below
  // shows.
  EXPECT_EQ(w->setF64Attribute("", 1.0), kHostWaveformBadArgument);
  EXPECT_EQ(w->setTextAttribute("note", nullptr), kHostWaveformBadArgument);
  EXPECT_EQ(w->getF64Attribute("gain", nullptr), kHostWaveformBadArgument);

  // The text lands in the caller's existing host string too.
  LStrHandle text = oxkrtTest::hostString("a much longer text than the attribute's");
  ASSERT_EQ(w->setTextAttribute("channel", ""), 0);
  // The handle passed in already holds a longer string, so the result must also shrink it to
  // length 0 rather than leave old characters behind.
  ASSERT_EQ(w->getTextAttribute("channel", &text), 0);
  EXPECT_EQ(oxkrtTest::text(text), "");
  oxkrtTest::dispose(text);
}

// --- Arrays ---

TEST_F(WaveformTest, ArrayHoldsItsWaveformsAndSizesThem) {
  auto* array = make<iHostWaveformArray>(kHostClassAnalogWaveformArray);
  uint32_t type = 0;
  int32_t count = -1;
  ASSERT_EQ(array->getWaveformType(&type), 0);
  EXPECT_EQ(type, kHostWaveformAnalog);
  ASSERT_EQ(array->getCount(&count), 0);
  EXPECT_EQ(count, 0);

  // The difference in live instances shows that sizing the array creates the three waveforms
  // itself.
  const long before = liveClassInstanceCount();
  ASSERT_EQ(array->resizeArray(kHostWaveformAnalog, 3, 5), 0);
  EXPECT_EQ(liveClassInstanceCount(), before + 3);
  ASSERT_EQ(array->getCount(&count), 0);
  EXPECT_EQ(count, 3);
  iHostWaveform* second = element(array, 1);
  tWaveformContent c;
  ASSERT_TRUE(waveformContent(second, &c));
  EXPECT_EQ(c.classCode, kHostClassAnalogWaveform);
  EXPECT_EQ(c.samples, 5);
  EXPECT_EQ(c.references, 2) << "the array's and the caller's";
  // Gives back the reference that element() took; the one left belongs to the array, so the next
  // release is refused.
  ASSERT_EQ(second->release(), 0);
  EXPECT_EQ(second->release(), kHostWaveformNoReference) << "the array's reference is not the caller's";

  // Digital is a known type but not this array's, hence the wrong-type error; 7 is no type at all
  // and counts as a bad argument.
  EXPECT_EQ(array->resizeArray(kHostWaveformDigital, 3, 5), kHostWaveformWrongType);
  EXPECT_EQ(array->resizeArray(7, 3, 5), kHostWaveformBadArgument);
  // Of the negative sample counts, -1 has a meaning, shown below, but -2 is refused.
  EXPECT_EQ(array->resizeArray(kHostWaveformAnalog, 3, -2), kHostWaveformBadArgument);
  EXPECT_EQ(array->resizeWaveformArray(kHostWaveformAnalog, 0x80000000u, 0), kHostWaveformBadArgument);

  // -1 leaves the data; new waveforms are empty.
  ASSERT_EQ(array->resizeArray(kHostWaveformAnalog, 5, -1), 0);
  iHostWaveform* last = element(array, 4);
  EXPECT_NE(describe(element(array, 0)).find("samples 5x0"), std::string::npos);
  EXPECT_NE(describe(last).find("samples 0x0"), std::string::npos);

  // A waveform dropped by the array lives on while the caller holds it.
  ASSERT_EQ(array->resizeArray(kHostWaveformAnalog, 2, 0), 0);
  ASSERT_TRUE(waveformContent(last, &c));
  EXPECT_EQ(c.references, 1);
  // Starts as a live pointer to show that a failed getElement sets it to null and does not leave
  // it alone. Index 2 is the first past the end of the two waveforms.
  iHostWaveform* out = last;
  EXPECT_EQ(array->getElement(2, &out), kHostWaveformBadArgument);
  EXPECT_EQ(out, nullptr);

  // setElement copies a live waveform of the array's type.
  iHostWaveform* source = analog({4, 5});
  ASSERT_EQ(source->setTextAttribute("unit", "V"), 0);
  ASSERT_EQ(array->setElement(0, source), 0);
  // The comparison starts at t0 because the reference counts before it differ. The offset found in
  // the source's text serves for both, which holds as long as both counts have the same number of
  // digits.
  EXPECT_EQ(describe(element(array, 0)).substr(describe(source).find(" t0")),
            describe(source).substr(describe(source).find(" t0")));
  EXPECT_EQ(array->setElement(0, make(kHostClassDigitalWaveform)), kHostWaveformWrongType);
  EXPECT_EQ(array->setElement(2, source), kHostWaveformBadArgument);
  // The address of a local variable, never created as an instance, is recognized and refused.
  EXPECT_EQ(array->setElement(0, reinterpret_cast<iHostWaveform*>(&c)), kHostWaveformNotLive);

  // The last reference to the array ends it and the waveforms only it held.
  const long held = liveClassInstanceCount();
  // The first waveform survives because the test still has references to it from element(); the
  // second was released above and ends with the array.
  disposeClassInstance(array);
  EXPECT_EQ(liveClassInstanceCount(), held - 1 - 1) << "the array and its second waveform";
}

TEST_F(WaveformTest, DigitalArraySizesEachWaveformByItsLines) {
  auto* array = make<iHostWaveformArray>(kHostClassDigitalWaveformArray);
  ASSERT_EQ(array->resizeArray(kHostWaveformDigital, 2, -1), 0);
  // The two waveforms get different line counts, 1 and 2, so that a resize applying one count to
  // the whole array would be noticed.
  for (uint32_t i = 0; i < 2; ++i) ASSERT_EQ(element(array, i)->resizeDigitalData(4, i + 1, 0), 0);
  ASSERT_EQ(array->resizeArray(kHostWaveformDigital, 2, 3), 0) << "sizing keeps each line count";
  EXPECT_NE(describe(element(array, 0)).find("samples 3x1"), std::string::npos);
  EXPECT_NE(describe(element(array, 1)).find("samples 3x2"), std::string::npos);
  EXPECT_EQ(array->resizeArray(kHostWaveformAnalog, 2, 3), kHostWaveformWrongType);
}

TEST_F(WaveformTest, ReferencesEndTheObjectAtTheLast) {
  // The count goes from 1 to 2 with retain, back to 1 with the first release, and the second
  // release ends the object.
  iHostWaveform* w = analog({1});
  ASSERT_EQ(w->retain(), 0);
  ASSERT_EQ(w->release(), 0);
  EXPECT_EQ(classInstanceCode(w), kHostClassAnalogWaveform);
  ASSERT_EQ(w->release(), 0);
  EXPECT_EQ(classInstanceCode(w), 0);
  EXPECT_EQ(w->release(), kHostWaveformNotLive) << "one release too many";
}

// --- Failures on request and ended objects ---

// The objects every operation of the table below is called on.
struct Objects {
  // These pointers are not owned here; the fixture that created the objects ends them.
  iHostWaveform *analog, *digital, *source;
  iHostWaveformArray* array;
  // Lives with the objects so that a record acquired in the preparation is still there for the
  // call that releases it.
  tHostWaveformRecord record{};
  std::string describe() const {
    // The :: is needed because this member hides the free function of the same name.
    return ::describe(analog) + ::describe(digital) + ::describe(source) + ::describe(array);
  }
};

// One entry must work when called twice in a row on the same objects, first failing on request and
// then succeeding, so a call must not use up what it needs when it fails.
struct Call {
  tOp operation;
  // Brings the objects to a state where the call can succeed: a release gets an extra reference so
  // that the object outlives it, and releaseRecord gets an open record.
  std::function<void(Objects&)> prepare;  // may be empty
  std::function<MgErr(Objects&)> call;
};

const std::vector<Call>& everyOperation() {
  // Static, so the lambdas can use it without capturing it and it stays valid as long as the
  // table.
  static const tHostTimestamp t0{5, 6};
  static const std::vector<Call> calls = {
      {tOp::getWaveformType, {}, [](Objects& o) { uint32_t t; return o.analog->getWaveformType(&t); }},
      {tOp::retain, {}, [](Objects& o) { return o.analog->retain(); }},
      {tOp::release, [](Objects& o) { o.analog->retain(); }, [](Objects& o) { return o.analog->release(); }},
      {tOp::resizeY, {}, [](Objects& o) { return o.analog->resizeY(10); }},
      {tOp::getT0, {}, [](Objects& o) { tHostTimestamp t; return o.analog->getT0(&t); }},
      {tOp::setT0, {}, [](Objects& o) { return o.analog->setT0(&t0); }},
      {tOp::getDt, {}, [](Objects& o) { double d; return o.analog->getDt(&d); }},
      {tOp::setDt, {}, [](Objects& o) { return o.analog->setDt(0.125); }},
      {tOp::getSampleCount, {}, [](Objects& o) { int32_t n; return o.analog->getSampleCount(&n); }},
      {tOp::setTextAttribute, {}, [](Objects& o) { return o.analog->setTextAttribute("text", "changed"); }},
      {tOp::getTextAttribute, {}, [](Objects& o) {
         LStrHandle h = nullptr;
         MgErr err = o.analog->getTextAttribute("text", &h);
         DSDisposeHandle(reinterpret_cast<UHandle>(h));
         return err;
       }},
      {tOp::setIntegerAttributeB, {}, [](Objects& o) { return o.analog->setIntegerAttributeB("b", 9); }},
      {tOp::getIntegerAttributeB, {}, [](Objects& o) { uint32_t v; return o.analog->getIntegerAttributeB("b", &v); }},
      {tOp::setF64Attribute, {}, [](Objects& o) { return o.analog->setF64Attribute("f64", 2.5); }},
      {tOp::getF64Attribute, {}, [](Objects& o) { double v; return o.analog->getF64Attribute("f64", &v); }},
      {tOp::setIntegerAttributeA, {}, [](Objects& o) { return o.analog->setIntegerAttributeA("a", -9); }},
      {tOp::getIntegerAttributeA, {}, [](Objects& o) { int32_t v; return o.analog->getIntegerAttributeA("a", &v); }},
      {tOp::resizeDigitalData, {}, [](Objects& o) { return o.digital->resizeDigitalData(5, 3, 0); }},
      {tOp::acquireRecord, {}, [](Objects& o) { return o.analog->acquireRecord(kHostRecordFill, &o.record); }},
      {tOp::releaseRecord, [](Objects& o) { o.analog->acquireRecord(kHostRecordFill, &o.record); },
       [](Objects& o) { return o.analog->releaseRecord(&o.record); }},
      {tOp::arrayGetWaveformType, {}, [](Objects& o) { uint32_t t; return o.array->getWaveformType(&t); }},
      {tOp::arrayRetain, {}, [](Objects& o) { return o.array->retain(); }},
      {tOp::arrayRelease, [](Objects& o) { o.array->retain(); }, [](Objects& o) { return o.array->release(); }},
      {tOp::getCount, {}, [](Objects& o) { int32_t n; return o.array->getCount(&n); }},
      {tOp::getElement, {}, [](Objects& o) {
         iHostWaveform* e = nullptr;
         MgErr err = o.array->getElement(0, &e);
         // Drops the reference getElement gave, so the call leaves no count behind; after a
         // failure the pointer is null and there is nothing to drop.
         if (e) e->release();
         return err;
       }},
      {tOp::setElement, {}, [](Objects& o) { return o.array->setElement(0, o.source); }},
      {tOp::resizeArray, {}, [](Objects& o) { return o.array->resizeArray(kHostWaveformAnalog, 4, 3); }},
  };
  return calls;
}

class WaveformFailureTest : public WaveformTest {
 protected:
  // Builds a new set for each use. The attribute names, one for each kind, are those the table's
  // getters ask for, and the array has two waveforms because getElement and setElement use index
  // 0.
  Objects objects() {
    Objects o{analog({1, 2, 3}), make(kHostClassDigitalWaveform), analog({7}),
              make<iHostWaveformArray>(kHostClassAnalogWaveformArray)};
    EXPECT_TRUE(setDigitalWaveform(o.digital, 2, {1, 0, 0, 1}));
    o.analog->setTextAttribute("text", "abc");
    o.analog->setF64Attribute("f64", 1.5);
    o.analog->setIntegerAttributeA("a", -3);
    o.analog->setIntegerAttributeB("b", 7);
    o.array->resizeArray(kHostWaveformAnalog, 2, 2);
    return o;
  }
};

TEST_F(WaveformFailureTest, EveryOperationFailsOnRequestAndChangesNothing) {
  // The numeric value of the last operation serves as the expected number of entries, so an
  // operation inserted before it without an entry in the table fails here.
  EXPECT_EQ(everyOperation().size(), size_t(tOp::resizeArray)) << "every operation but createInstance";
  for (const Call& c : everyOperation()) {
    Objects o = objects();
    if (c.prepare) c.prepare(o);
    // Taken after the preparation, which itself changes reference counts or opens a record.
    const std::string before = o.describe();
    failWaveformOperation(c.operation, 1);
    EXPECT_EQ(c.call(o), kHostWaveformInjectedFailure) << int(c.operation);
    EXPECT_EQ(o.describe(), before) << int(c.operation);
    // The same call now succeeds on the same objects, so the failed one cannot have used up the
    // reference or the record it was prepared with.
    EXPECT_EQ(c.call(o), 0) << "only the one call fails: " << int(c.operation);
  }
}

TEST_F(WaveformFailureTest, TheNthCallFailsAndAWarningStillDoesTheWork) {
  iHostWaveform* w = analog();
  // The second argument picks which call from now on is affected and the third is the code it
  // returns, so of the three resizes only the middle one gives -42.
  failWaveformOperation(tOp::resizeY, 2, -42);
  EXPECT_EQ(w->resizeY(1), 0);
  EXPECT_EQ(w->resizeY(2), -42);
  EXPECT_EQ(w->resizeY(3), 0);

  // A positive code is a warning: the caller gets the 5, but the attribute is stored all the same.
  failWaveformOperation(tOp::setF64Attribute, 1, 5);
  EXPECT_EQ(w->setF64Attribute("gain", 2.0), 5);
  double gain = 0;
  EXPECT_EQ(w->getF64Attribute("gain", &gain), 0);
  EXPECT_EQ(gain, 2.0);

  failWaveformOperation(tOp::createInstance, 1);
  EXPECT_EQ(CreateOXKClassInstance(kHostClassAnalogWaveform), nullptr);
  for (int32_t code : {0, 1, 2, 5, 6, 9, -3}) EXPECT_EQ(CreateOXKClassInstance(code), nullptr) << code;

  // The calls as recorded, arguments decoded.
  reset();
  auto* array = make<iHostWaveformArray>(kHostClassDigitalWaveformArray);
  EXPECT_EQ(array->resizeArray(kHostWaveformDigital, 3, -1), 0);
  EXPECT_EQ(w->setTextAttribute("unit", "V"), 0);
  const std::vector<tWaveformCall> calls = waveformCalls();
  // Three calls, although resizing creates three waveforms as well: those are not recorded as
  // createInstance calls of their own.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].operation, tOp::createInstance);
  EXPECT_EQ(calls[0].values[0], kHostClassDigitalWaveformArray);
  EXPECT_EQ(calls[1].operation, tOp::resizeArray);
  EXPECT_EQ(calls[1].object, array);
  EXPECT_EQ(calls[1].values[0], kHostWaveformDigital);
  EXPECT_EQ(calls[1].values[1], 3);
  EXPECT_EQ(calls[1].values[2], -1);
  EXPECT_EQ(calls[2].name, "unit");
  EXPECT_EQ(calls[2].text, "V");
}

TEST_F(WaveformFailureTest, EndedObjectsAnswerNotLiveToEveryOperation) {
  Objects o = objects();
  // Every object here has a single reference, so disposing of it once ends it.
  for (void* ended : {static_cast<void*>(o.analog), static_cast<void*>(o.digital), static_cast<void*>(o.source),
                      static_cast<void*>(o.array)})
    disposeClassInstance(ended);
  for (const Call& c : everyOperation()) {
    // The preparations run on ended objects as well; their results are not checked, only that of
    // the call itself.
    if (c.prepare) c.prepare(o);
    EXPECT_EQ(c.call(o), kHostWaveformNotLive) << int(c.operation);
  }
  // A live array refuses an ended waveform as the source of a copy.
  auto* array = make<iHostWaveformArray>(kHostClassAnalogWaveformArray);
  ASSERT_EQ(array->resizeArray(kHostWaveformAnalog, 1, 0), 0);
  EXPECT_EQ(array->setElement(0, o.source), kHostWaveformNotLive);

  // The test's own view checks before it looks, too.
  tWaveformContent c;
  // An address that was never an instance, for checking that the lookups do not take any pointer
  // for an object.
  int local = 0;
  EXPECT_FALSE(waveformContent(o.analog, &c));
  EXPECT_FALSE(waveformContent(&local, &c));
  EXPECT_FALSE(waveformContent(array, &c)) << "an array is not a waveform";
  EXPECT_FALSE(setAnalogWaveform(o.analog, {1}));
  EXPECT_EQ(classInstanceCode(&local), 0);
  // Must have no effect; an instance count changed by it would show up in TearDown.
  disposeClassInstance(&local);
}

}  // namespace
