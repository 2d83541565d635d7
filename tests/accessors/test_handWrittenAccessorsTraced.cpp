// The traces of the hand-written accessors: which parameters each gives in
// which order, and which error text its returns carry: the text made for
// the trace, or the caller's handle as it came in, before this call's text.
#include "readTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace readTest;

// An empty class of its own, so that the tTraced instantiation below is a type distinct from one
// made directly over ReadTest.
class HandWrittenTraceBase : public ReadTest {};
using TracedHandWritten = tracingTests::tTraced<HandWrittenTraceBase>;

// "name:type" of the descriptors but the function's return.
std::string signature(const std::vector<qzpeekrTesting::tDescriptor>& descriptors) {
  // A comma goes in front only when something is already joined, so a skipped function return
  // leaves no stray one: a with code 3 and b with code 79 give "a:3,b:79". The order is that of
  // the trace, so comparing the whole string also checks the order and that nothing else was
  // traced.
  std::string joined;
  for (const auto& d : descriptors)
    if (!d.functionReturn) joined += (joined.empty() ? "" : ",") + d.name + ":" + std::to_string(d.typeCode);
  return joined;
}
std::string bytesOf(const std::vector<qzpeekrTesting::tDescriptor>& descriptors, const std::string& name) {
  for (const auto& d : descriptors)
    if (d.name == name) return d.bytes;
  return "<none>";
}

// No comma at either end: a test joins the parameters before the words, or the error text after
// them, with a comma of its own.
constexpr const char* kWords = "absoluteTime.t1:3,absoluteTime.t2:3,absoluteTime.t3:3,absoluteTime.t4:3";

TEST_F(TracedHandWritten, TheTimesTraceNoTaskNameAndTheirRowsErrorText) {
  tTask* task = analogTask("tracedTimes", "Dev1/ai0");
  const tHostTimestamp t{1, 2};
  ASSERT_EQ(set304D(task, nullptr, 0x304D, &t, &errorText), 0);
  EXPECT_EQ(signature(single("setStartTimeWhen").params),
            std::string("activeDevice:79,attributeID:99,dateValuePtr:15,") + kWords);

  // A wrong identifier: the caller's words are traced as they came; get229A
  // traces the text made for the trace, get229B the caller's old text.
  tHostTimestamp kept{3, 4};
  LStrHandle before = str("old text");
  EXPECT_EQ(get229A(task, nullptr, 0x229B, &kept, &before), kErrorAttributeClassMismatch);
  qzpeekrTesting::tCall call = single("getAIChanCalCalDate");
  EXPECT_EQ(signature(call.params), "activeProperty:79,attributeID:100,dateValuePtr:15");
  EXPECT_EQ(signature(call.results), std::string(kWords) + ",extendedErrorInfoForPeekr:79");
  // Only the code is looked for, so the wording around it may change without breaking the test.
  EXPECT_NE(bytesOf(call.results, "extendedErrorInfoForPeekr").find("-200233"), std::string::npos);

  // A second handle, because the refusal above may have put its own text into the first; this one
  // is sure to hold "old text" when get229B is entered.
  LStrHandle older = str("old text");
  EXPECT_EQ(get229B(task, nullptr, 0x229A, &kept, &older), kErrorAttributeClassMismatch);
  call = single("getAIChanCalExpDate");
  EXPECT_EQ(signature(call.results), std::string(kWords) + ",extendedErrorInfo:79");
  EXPECT_EQ(bytesOf(call.results, "extendedErrorInfo"), "old text");
  EXPECT_NE(oxkrtTest::text(older), "old text") << "the new text comes after the trace";
}

TEST_F(TracedHandWritten, TheDesiredValueGettersTraceTheirParametersInTheirOrder) {
  tTask* task = analogTask("tracedDesired", "Dev1/ai0");
  double f64 = 0;
  int32_t i32 = 0;
  ASSERT_EQ(getChannelF64DesiredAP(task, nullptr, 0x17DD, &f64, &errorText), 0);
  ASSERT_EQ(getChannelI32DesiredAP(task, nullptr, 0x1097, &i32, &errorText), 0);
  qzpeekrTesting::tCall call = single("getChannelF64DesiredAP");
  // The two getters differ in order: the F64 one traces the identifier before the property, the
  // I32 one the property before the identifier.
  EXPECT_EQ(signature(call.params), "taskName:79,attributeID:100,activeProperty:79");
  EXPECT_EQ(signature(call.results), "*paramValue:19,extendedErrorInfoHdlPtr:79");
  call = single("getChannelI32DesiredAP");
  EXPECT_EQ(signature(call.params), "taskName:79,activeProperty:79,attributeID:100");
  // A null value: nothing of it is traced.
  EXPECT_EQ(getTimingF64DesiredAP(task, nullptr, 0x1344, nullptr, &errorText), kErrorNullOutput);
  // The whole signature is compared, so a left-over *paramValue entry would show.
  EXPECT_EQ(signature(single("getTimingF64DesiredAP").results), "extendedErrorInfoHdlPtr:79");
}

TEST_F(TracedHandWritten, TheChannelsToReadTheTaskNameAndTheUntracedGetters) {
  tTask* task = analogTask("tracedOthers", "Dev1/ai0");
  LStrHandle names = str("");
  // Identifier 0 is accepted here and by set1823, whereas get1276 below refuses an identifier that
  // is not its own.
  ASSERT_EQ(get1823(task, nullptr, 0, &names, &errorText), 0);
  qzpeekrTesting::tCall call = single("getReadChannelsToRead");
  EXPECT_EQ(signature(call.params), "taskName:79,channels:79");
  EXPECT_EQ(signature(call.results), "channelsToRead:79,extendedErrorInfo:79");
  LStrHandle older = str("old text");
  EXPECT_EQ(set1823(task, nullptr, 0, &names, &older), 0) << "an empty list reads every channel";
  LStrHandle unknown = str("Dev1/ai9");
  EXPECT_EQ(set1823(task, nullptr, 0, &unknown, &older), kErrorChannelNotInTask);
  const auto sets = callsOf("setReadChannelsToRead");
  ASSERT_EQ(sets.size(), 2u);
  // The second set is the one that failed. Its trace still carries "old text", which also shows
  // that the successful set before it left the caller's handle alone.
  EXPECT_EQ(bytesOf(sets[1].results, "extendedErrorInfo"), "old text");

  LStrHandle value = str("");
  ASSERT_EQ(get1276(task, 0x1276, &value, &errorText), 0);
  call = single("getTaskName");
  EXPECT_EQ(signature(call.params), "attributeID:100");
  EXPECT_EQ(signature(call.results), "taskNameValue:79,extendedErrorInfoForPeekr:79");
  EXPECT_EQ(bytesOf(call.results, "taskNameValue"), "tracedOthers");
  // A wrong identifier leaves the caller's text, and traces it.
  LStrHandle old = str("old name");
  EXPECT_EQ(get1276(task, 0x1277, &old, &errorText), kErrorAttributeClassMismatch);
  // The getter has run twice by now, so the last call is taken instead of asking for a single one.
  EXPECT_EQ(bytesOf(callsOf("getTaskName").back().results, "taskNameValue"), "old name");

  // Drops the traces of the calls above; without this the empty list expected at the end could not
  // hold.
  tool->clear();
  uint8_t byte = 0;
  ASSERT_EQ(get2304(task, nullptr, 0x2304, &byte, &errorText), 0);
  // The value is null as well, yet the answer is the mismatch: here the wrong identifier decides.
  // Neither the success nor the refusal leaves a trace.
  EXPECT_EQ(get304E(nullptr, nullptr, 0x304F, nullptr, &errorText), kErrorAttributeClassMismatch);
  EXPECT_TRUE(tool->calls().empty());
}

}  // namespace
