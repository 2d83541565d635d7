// The receiver of a waveform read's timing and named attributes: dt from the
// 64.64 fixed-point interval, t0 copied as it comes, named attributes passed
// to the channel's host waveform, channels beyond what the read gave it
// ignored, and the host's failures by the status rule.
#include <cmath>
#include <cstring>

#include "oxkrtTestSupport.h"
#include "source/qzoxkai/reads/tWaveformAttributesCallback.h"

namespace {

using namespace nQZOXKAI100;
using namespace oxkrtTesting;

using tTime = nQZMSEL200::tSSTimeRelative;

// The words go from least to most significant: w0 and w1 form the 64-bit fraction, w2 and w3 the
// signed seconds. So (0, 0x80000000, 0, 0) is half a second and (0, 0, 1, 0) is one second.
tTime fromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  const uint32_t words[4] = {w0, w1, w2, w3};
  return tTime::fromWords(words);
}

TEST(FixedPointTime, ConvertsToSeconds) {
  struct Case {
    tTime time;
    double seconds;
  };
  // 1.5 s, negated over 128 bits.
  const tTime minusOneAndAHalf{~(uint64_t(1) << 63) + 1, ~int64_t(1)};
  // Each expected value has an exact double, so the comparison needs no tolerance. All bits set is
  // -1 s plus a fraction of 1 - 2^-64. Rounding that fraction to a double on its own would give
  // 1.0 and a sum of 0 instead of -2^-64.
  const Case cases[] = {
      {fromWords(0, 0, 1, 0), 1.0},
      {fromWords(0, 0x80000000u, 0, 0), 0.5},
      {fromWords(1, 0, 0, 0), 0x1p-64},
      {minusOneAndAHalf, -1.5},
      {fromWords(0, 0, 0, 0x80000000u), -0x1p63},
      {fromWords(0, 0, 0, 1), 0x1p32},
      {fromWords(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), -0x1p-64},
      {fromWords(0, 4294967u, 0, 0), 4294967 * 0x1p-32},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixedPointTimeToSeconds(c.time), c.seconds) << c.time.seconds << ":" << c.time.fraction;
  // The fraction is unsigned and counts upward, so the seconds are the floor: -1.5 is held as -2
  // plus a half.
  EXPECT_EQ(minusOneAndAHalf.seconds, -2);
}

// Owns the host waveforms its tests create. waveform() lists each one and TearDown disposes of
// what is still listed, so a test that disposes of one itself must take it off the list.
class CallbackTest : public oxkrtTest::HostTest {
 protected:
  void TearDown() override {
    for (iHostWaveform* w : waveforms) disposeClassInstance(w);
    HostTest::TearDown();
  }
  iHostWaveform* waveform() {
    auto* w = static_cast<iHostWaveform*>(CreateOXKClassInstance(kHostClassAnalogWaveform));
    waveforms.push_back(w);
    return w;
  }
  // A failed lookup is recorded without ending the test, and the caller then gets empty content.
  static tWaveformContent content(iHostWaveform* w) {
    tWaveformContent c{};
    EXPECT_TRUE(waveformContent(w, &c));
    return c;
  }
  std::vector<iHostWaveform*> waveforms;
};

TEST_F(CallbackTest, StoresTimingInTheRecordsAndIgnoresChannelsBeyondThem) {
  // Three records, of which the receiver is given two: the third shows any
  // write past them.
  tHostWaveformRecord records[3];
  // The fill is not zero, so that even a write of zeros into the third record would change its
  // bytes.
  std::memset(records, 0xA5, sizeof records);
  const tHostWaveformRecord untouched = records[2];
  tWaveformAttributesCallback receiver(records, 2);
  nQZMSEL200::iMultiChannelStreamAttributes2& framework = *receiver.receiver();
  tStatus2 status;
  const tTime t0{0x123456789ABCDEF0u, -5};
  framework.setT0(1, t0, status);
  framework.setDt(0, fromWords(0, 0x40000000u, 0, 0), status);
  // Channel 2 equals the count given, the first index out of range. Its record does exist in this
  // array, so an off-by-one write lands where the comparison below sees it.
  framework.setT0(2, t0, status);
  framework.setDt(7, fromWords(0, 0, 1, 0), status);
  // No waveforms have been set on this receiver, so the attribute has nowhere to go, and that must
  // not count as an error.
  framework.setTextAttribute(0, "name", "text", status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(std::memcmp(&records[1].t0, &t0, sizeof t0), 0);
  // 0x40000000 / 2^32 = 0.25.
  EXPECT_EQ(records[0].dt, 0.25);
  EXPECT_EQ(std::memcmp(&records[2], &untouched, sizeof untouched), 0);

  // An error in the status makes every operation do nothing.
  status.setCode(-1, "test", "test", 1);
  // If this call were not ignored, dt would become 1.0.
  framework.setDt(0, fromWords(0, 0, 1, 0), status);
  EXPECT_EQ(records[0].dt, 0.25);
}

TEST_F(CallbackTest, PassesNamedAttributesToTheChannelsWaveformThroughEitherInterface) {
  iHostWaveform* ws[2] = {waveform(), waveform()};
  tHostWaveformRecord records[2] = {};
  tWaveformAttributesCallback receiver(records, 2);
  receiver.setWaveformElements(ws, 2);
  nQZMSEL200::iMultiChannelStreamAttributes2& framework = *receiver.receiver();
  // The second interface is reached by converting the receiver itself, the first through
  // receiver(). Both must end at the same waveforms.
  nQZMSEL200::iMultiChannelStreamAttributesUtf8& utf8 = receiver;
  tStatus2 status;
  const char* name = "gain";
  const double gain = 2.5;
  framework.setF64Attribute(1, name, gain, status);
  framework.setIntegerAttributeA(0, "offset", -7, status);
  // The value arrives signed, here -16, and the host keeps it unsigned. The same bits must come
  // back as 0xFFFFFFF0.
  utf8.setIntegerAttributeB(0, "lines", int32_t(0xFFFFFFF0u), status);
  utf8.setTextAttribute(1, "unit", "\xC2\xB0" "C", status);
  framework.setTextAttribute(2, "beyond", "the waveforms", status);
  ASSERT_EQ(status.getCode(), 0);
  const auto first = content(ws[0]).attributes, second = content(ws[1]).attributes;
  EXPECT_EQ(std::get<int32_t>(first.at("offset")), -7);
  EXPECT_EQ(std::get<uint32_t>(first.at("lines")), 0xFFFFFFF0u);
  EXPECT_EQ(std::get<double>(second.at("gain")), 2.5);
  EXPECT_EQ(std::get<std::string>(second.at("unit")), "\xC2\xB0" "C") << "the text passes unchanged";
  // Two attributes on each waveform: the one sent to channel 2 was not put on either of them.
  EXPECT_EQ(first.size() + second.size(), 4u);

  // Without waveforms (timing only) the attributes are dropped, the timing kept.
  tWaveformAttributesCallback timingOnly(records, 2);
  timingOnly.receiver()->setF64Attribute(0, name, gain, status);
  timingOnly.receiver()->setDt(1, fromWords(0, 0, 2, 0), status);
  EXPECT_EQ(status.getCode(), 0);
  // "gain" went to channel 1 above, so finding it on channel 0 could only come from the receiver
  // without waveforms.
  EXPECT_EQ(content(ws[0]).attributes.count("gain"), 0u);
  EXPECT_EQ(records[1].dt, 2.0);
}

TEST_F(CallbackTest, HostFailuresFollowTheStatusRule) {
  iHostWaveform* w = waveform();
  tHostWaveformRecord record{};
  tWaveformAttributesCallback receiver(&record, 1);
  receiver.setWaveformElements(&w, 1);
  auto& framework = *receiver.receiver();
  tStatus2 status;
  // The arguments are the operation, which of its coming calls fails, and the code it gives. A
  // positive code such as 5 is a warning, so the status still lets the next setter run.
  failWaveformOperation(tWaveformOperation::setF64Attribute, 1, 5);
  framework.setF64Attribute(0, "a", 1.0, status);
  failWaveformOperation(tWaveformOperation::setIntegerAttributeA, 1, 7);
  framework.setIntegerAttributeA(0, "b", 1, status);
  EXPECT_EQ(status.getCode(), 5) << "the first warning stays";
  EXPECT_STREQ(status.getFile(), "tWaveformAttributesCallback");
  // The line stays with the warning that was kept, so it is the F64 setter's, not that of the
  // later 7.
  EXPECT_EQ(status.getLine(), 98u);
  // With no code given, the failure is kHostWaveformInjectedFailure, which the status treats as an
  // error.
  failWaveformOperation(tWaveformOperation::setTextAttribute, 1);
  framework.setTextAttribute(0, "c", "x", status);
  EXPECT_EQ(status.getCode(), kHostWaveformInjectedFailure) << "an error replaces the warning";
  EXPECT_EQ(status.getLine(), 73u);
  framework.setIntegerAttributeB(0, "d", 1, status);
  EXPECT_EQ(content(w).attributes.count("d"), 0u) << "nothing more after the error";

  // Each setter's failure names its own line.
  const std::pair<tWaveformOperation, uint32_t> lines[] = {{tWaveformOperation::setIntegerAttributeA, 119},
                                                           {tWaveformOperation::setIntegerAttributeB, 140}};
  // Both setters run on a fresh status but only the armed one fails. When A fails, B does nothing
  // because of the error; when B fails, A has already succeeded. Either way the line is that of
  // the armed setter.
  for (const auto& [operation, line] : lines) {
    tStatus2 own;
    failWaveformOperation(operation, 1);
    framework.setIntegerAttributeA(0, "f", 1, own);
    framework.setIntegerAttributeB(0, "g", 1, own);
    EXPECT_EQ(own.getCode(), kHostWaveformInjectedFailure);
    EXPECT_EQ(own.getLine(), line);
  }

  // An ended waveform answers with its own error, never a crash.
  tStatus2 ended;
  disposeClassInstance(w);
  // The waveform is already disposed of, so it leaves the list or TearDown would dispose of it a
  // second time. The receiver still holds the pointer, which is the point of the next call.
  waveforms.clear();
  framework.setF64Attribute(0, "e", 1.0, ended);
  EXPECT_EQ(ended.getCode(), kHostWaveformNotLive);
}

}  // namespace
