// The channel accessors: the selector names the channels (and stays in the
// task), the channels must agree on a get (the error telling how many names
// the selector held), a set or reset runs in one attribute transaction, and
// a set that fails part of the way names the failing channel.
#include <limits>

#include "accessorRows.h"

namespace accessorTest {
namespace {

constexpr tAttributeID kF64 = 0x3D02, kText = 0x3D07, kWide = 0x3D0B;

bool textHas(LStrHandle h, const std::string& part) { return oxkrtTest::text(h).find(part) != std::string::npos; }

class ChannelAccessors : public AccessorTest {
 protected:
  // Seeds one value per channel, in the task's order.
  void seedEach(tAttributeID id, tClass cls, const std::vector<std::string>& values) {
    std::vector<tAttributeOwner*> all = channels();
    // A failed ASSERT leaves only this helper; the calling test runs on with nothing seeded.
    ASSERT_EQ(all.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) seed(*all[i], id, cls, values[i]);
  }
  // Gives "value@state" for each channel in the task's order, so that one comparison covers both
  // value and state: "5@1 2@1" means both are set, the first to 5.
  std::string heldEach(tAttributeID id, tClass cls) {
    std::string joined;
    for (tAttributeOwner* owner : channels()) joined += (joined.empty() ? "" : " ") + held(*owner, id, cls);
    return joined;
  }
};

TEST_F(ChannelAccessors, TheSelectorNamesTheChannelsAndStaysInTheTask) {
  seedEach(kF64, tClass::F64, {"1", "2"});
  double value = 0;
  // Names are matched without regard to letter case, so this finds the second channel and reads 2,
  // while the task keeps the selector as it was written.
  ASSERT_EQ(getChannelF64AP(task, selector("dev1/AI1"), kF64, &value, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(value, 2.0);
  EXPECT_EQ(narrow(activeChannelString()), "dev1/AI1");
  value = 5;
  // Only the named channel is written; the second still holds its seeded 2.
  ASSERT_EQ(setChannelF64AP(task, selector("Dev1/ai0"), kF64, &value, &errorText), 0);
  EXPECT_EQ(heldEach(kF64, tClass::F64), "5@1 2@1");
  ASSERT_EQ(resetChannelF64AP(task, nullptr, kF64, &errorText), 0) << "no selector: every channel";
  EXPECT_EQ(heldEach(kF64, tClass::F64), "0@0 0@0");
  EXPECT_EQ(activeChannelString(), u"");

  // One unknown name fails the whole get. The known Dev1/ai0 is not returned in its place, and the
  // output is the preset 0.
  EXPECT_EQ(getChannelF64AP(task, selector("Dev1/ai0, Dev1/ai7"), kF64, &value, &errorText), kErrorChannelNotInTask);
  EXPECT_TRUE(textHas(errorText, "Dev1/ai7")) << oxkrtTest::text(errorText);
  EXPECT_TRUE(textHas(errorText, "not in the task")) << oxkrtTest::text(errorText);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(narrow(activeChannelString()), "Dev1/ai0, Dev1/ai7") << "kept after a failure too";
  EXPECT_EQ(getChannelF64AP(task, selector("Dev1/ai0"), 0x1234, &value, &errorText), kErrorAttributeNotSupported);
}

// All cases address the same two channels. They differ only in how many names the selector holds,
// and that alone decides the code.
struct tDisagreement {
  const char* name;
  const char* selector;
  int32_t code;
};

class ChannelDisagreement : public ChannelAccessors, public ::testing::WithParamInterface<tDisagreement> {};

// "Dev1/ai0:1" counts as one name although it expands to two channels. The second round seeds
// equal NaNs, to show that the choice of code does not depend on why the channels disagree.
TEST_P(ChannelDisagreement, TheCodeTellsHowManyNamesTheSelectorHeld) {
  const tDisagreement& c = GetParam();
  seedEach(kF64, tClass::F64, {"1", "2"});
  double value = 7;
  EXPECT_EQ(getChannelF64AP(task, selector(c.selector), kF64, &value, &errorText), c.code);
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(textHas(errorText, "Attribute")) << oxkrtTest::text(errorText);
  seedEach(kF64, tClass::F64, {"nan", "nan"});
  EXPECT_EQ(getChannelF64AP(task, selector(c.selector), kF64, &value, &errorText), c.code) << "NaN never agrees";
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelDisagreement,
                         ::testing::Values(tDisagreement{"noName", "", kErrorChannelsDisagreeNoName},
                                           tDisagreement{"oneNameForTwoChannels", "Dev1/ai0:1",
                                                         kErrorChannelsDisagreeOneName},
                                           tDisagreement{"twoNames", "Dev1/ai0, Dev1/ai1", kErrorChannelsDisagree}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelAccessors, TextsAgreeIgnoringCaseAndGiveTheFirstChannelsSpelling) {
  seedEach(kText, tClass::Str, {"/Dev1/PFI0", "/dev1/pfi0"});
  LStrHandle out = str("old");
  ASSERT_EQ(getChannelTerminalAP(task, nullptr, kText, &out, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(out), "/Dev1/PFI0");
  seedEach(kText, tClass::Str, {"/Dev1/PFI0", "/Dev1/PFI1"});
  // The output still holds the terminal of the successful get above, so the failed one must empty
  // it.
  EXPECT_EQ(getChannelWstringAP(task, nullptr, kText, &out, &errorText), kErrorChannelsDisagreeNoName);
  EXPECT_EQ(oxkrtTest::text(out), "");
  // The channel-name form takes a plain channel-name attribute too.
  seedEach(kWide, tClass::ChanName, {"Dev1/ai0", "DEV1/AI0"});
  ASSERT_EQ(getChannelWstringObservableChanAP(task, nullptr, kWide, &out, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(out), "Dev1/ai0");
}

TEST_F(ChannelAccessors, FailedListGetsLeaveEmptyOutputs) {
  // The lists share their first two elements and differ only in length, which is enough to
  // disagree.
  seedEach(0x3D03, tClass::F64Vec, {"1;2", "1;2;3"});
  UHandle values = keep(hostArray<double>({4, 5}));
  EXPECT_EQ(getChannelF64VtrAP(task, nullptr, 0x3D03, &values, &errorText), kErrorChannelsDisagreeNoName);
  EXPECT_EQ(hostArrayText<double>(values), "");
  // Now the length is the same and only the second string differs.
  seedEach(0x3D08, tClass::StrVec, {"a;b", "a;c"});
  LStrArrayHandle names = nullptr;
  ASSERT_EQ(getChannelWstringVtrAP(task, nullptr, 0x3D08, &names, &errorText), kErrorChannelsDisagreeNoName);
  EXPECT_EQ(stringArrayText(names), "");
  disposeStringArray(names);
  // Strings in lists are compared one by one without regard to letter case, and the result takes
  // the first channel's spelling: "a, B", not "A, b".
  seedEach(0x3D08, tClass::StrVec, {"a;B", "A;b"});
  LStrHandle joined = nullptr;
  ASSERT_EQ(getChannelTerminalVtrAP(task, nullptr, 0x3D08, &joined, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(joined), "a, B");
  disposeHandle(joined);
}

TEST_F(ChannelAccessors, The32BitExportsRetryWith64BitAttributes) {
  struct tCase {
    const char* value;
    int32_t code;
    int32_t out;
  };
  // The accepted range is symmetric, so -2147483648 is reported as beyond 32 bits although an
  // int32_t can hold it. The output then still carries the low 32 bits: that same number here, and
  // 5 for 4294967301, which is 2^32 + 5.
  for (const tCase& c : {tCase{"2147483647", 0, 2147483647}, tCase{"-2147483647", 0, -2147483647},
                         tCase{"-2147483648", kErrorValueBeyond32Bits, std::numeric_limits<int32_t>::min()},
                         tCase{"4294967301", kErrorValueBeyond32Bits, 5}}) {
    seedEach(0x3D0C, tClass::I64, {c.value, c.value});
    int32_t value = 9;
    EXPECT_EQ(getChannelI32AP(task, nullptr, 0x3D0C, &value, &errorText), c.code) << c.value;
    EXPECT_EQ(value, c.out) << c.value;
  }
  int32_t value = 9;
  EXPECT_EQ(getChannelI32EnumAP(task, nullptr, 0x3D0C, &value, &errorText), kErrorAttributeClassMismatch) << "no retry";
  EXPECT_EQ(value, -1);
  // Negative, so that the widening shows: without sign extension the attribute would hold
  // 4294967293.
  value = -3;
  ASSERT_EQ(setChannelI32AP(task, nullptr, 0x3D0C, &value, &errorText), 0);
  EXPECT_EQ(heldEach(0x3D0C, tClass::I64), "-3@1 -3@1") << "sign-extended";
  ASSERT_EQ(resetChannelI32AP(task, nullptr, 0x3D0C, &errorText), 0);
  EXPECT_EQ(heldEach(0x3D0C, tClass::I64), "0@0 0@0");

  // 2^32 has only zeros in its low 32 bits, so the output is 0 and the code alone tells that a
  // larger value was cut.
  seedEach(0x3D0D, tClass::U64, {"4294967296", "4294967296"});
  uint32_t u = 9;
  EXPECT_EQ(getChannelU32AP(task, nullptr, 0x3D0D, &u, &errorText), kErrorValueBeyond32Bits);
  EXPECT_EQ(u, 0u);
  u = 4000000000u;
  ASSERT_EQ(setChannelU32AP(task, nullptr, 0x3D0D, &u, &errorText), 0);
  EXPECT_EQ(heldEach(0x3D0D, tClass::U64), "4000000000@1 4000000000@1") << "zero-extended";
}

TEST_F(ChannelAccessors, TerminalSetsNameOneTerminalAtMost) {
  seedEach(kText, tClass::Str, {"/Dev1/PFI9", "/Dev1/PFI9"});
  LStrHandle two = str("/Dev1/PFI0,/Dev1/PFI1");
  EXPECT_EQ(setChannelTerminalAP(task, nullptr, kText, &two, &errorText), kErrorMoreThanOneTerminal);
  EXPECT_TRUE(textHas(errorText, "Number of Names: 2")) << oxkrtTest::text(errorText);
  EXPECT_EQ(heldEach(kText, tClass::Str), "/Dev1/PFI9@1 /Dev1/PFI9@1");
  // The plain text form accepts two names, but does not store the input as it came: the ","
  // between them becomes ", ".
  ASSERT_EQ(setChannelWstringAP(task, nullptr, kText, &two, &errorText), 0);
  EXPECT_EQ(heldEach(kText, tClass::Str), "/Dev1/PFI0, /Dev1/PFI1@1 /Dev1/PFI0, /Dev1/PFI1@1") << "filtered";
}

TEST_F(ChannelAccessors, ASetOfTheDesiredValueChangesNothingButStillRunsItsTransaction) {
  seedEach(kF64, tClass::F64, {"3", "3"});
  // Cleared after the seeding, so the counts below belong to the sets alone. It is not cleared
  // again, which makes notVerifiedMarks a running total over all three sets.
  qzvyxTesting::clearCallLog();
  double value = 3;
  ASSERT_EQ(setChannelF64AP(task, nullptr, kF64, &value, &errorText), 0);
  EXPECT_EQ(notVerifiedMarks(), 0u);
  EXPECT_EQ(qzvyxTesting::callsTo("beginAttributeTransaction").size(), 1u);
  EXPECT_EQ(qzvyxTesting::callsTo("endAttributeTransaction").size(), 1u);
  LStrHandle text = str("ABC");
  seedEach(kText, tClass::Str, {"abc", "abc"});
  ASSERT_EQ(setChannelWstringAP(task, nullptr, kText, &text, &errorText), 0);
  EXPECT_EQ(notVerifiedMarks(), 0u) << "letter case alone is no change";
  // A NaN never equals the value held, so the comparison that skips an unchanged value cannot skip
  // it. Writing it to two channels still gives one mark in all.
  value = std::numeric_limits<double>::quiet_NaN();
  seedEach(kF64, tClass::F64, {"nan", "nan"});
  ASSERT_EQ(setChannelF64AP(task, nullptr, kF64, &value, &errorText), 0);
  EXPECT_EQ(notVerifiedMarks(), 1u) << "a NaN is always set";
}

TEST_F(ChannelAccessors, ASetThatFailsAtTheSecondOfThreeChannelsNamesItAndKeepsTheFirst) {
  // Three channels are needed to have one before the failing channel and one after it. The
  // fixture's own task has two.
  tTask* three = create("three", "Dev1/ai0:2");
  std::vector<tAttributeOwner*> all;
  {
    nQZMSAI100::tAttributePtrList list;
    tStatus2 status;
    // Passing no names lists all channels of the task. The attributes serve only as a way to their
    // owners, which the seeding and the refusal switch need.
    nQZMSAI100::getChannelAttributeList(*three, 0x18F5, {}, list, status);
    ASSERT_EQ(list.size(), 3u);
    for (iAttribute* a : list)
      all.push_back(static_cast<tAttributeOwner*>(
          static_cast<tAttributeBase*>(a->___CPPKRLDynamicCast(tAttributeBase::___classID))->owner));
  }
  for (tAttributeOwner* owner : all) seed(*owner, kF64, tClass::F64, "1");
  // Only the middle channel refuses, so the set has already changed the first when it stops.
  all[1]->setRefusesChanges(true);
  qzvyxTesting::clearCallLog();
  double value = 2;
  EXPECT_EQ(setChannelF64AP(three, selector("Dev1/ai0:2"), kF64, &value, &errorText), kErrorAttributeChangeRefused);
  EXPECT_TRUE(textHas(errorText, "Dev1/ai1")) << oxkrtTest::text(errorText);
  EXPECT_EQ(held(*all[0], kF64, tClass::F64), "2@1") << "the first keeps its new value";
  EXPECT_EQ(held(*all[1], kF64, tClass::F64), "1@1");
  EXPECT_EQ(held(*all[2], kF64, tClass::F64), "1@1") << "the third is not touched";
  auto ends = qzvyxTesting::callsTo("endAttributeTransaction");
  // One transaction spans all three channels, and it is ended although the set failed inside it.
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["status"], "0") << "the transaction ends with the status it began with";
  EXPECT_EQ(notVerifiedMarks(), 1u) << "the first channel changed";
  all[1]->setRefusesChanges(false);
}

// The channels hold different values, which a reset does not mind; only a get needs them to agree.
TEST_F(ChannelAccessors, ResetsResetEveryChannelAndTheObservableFormTellsItsObserver) {
  seedEach(0x3D05, tClass::ObsI32, {"10123", "10178"});
  // Lives only as long as this test while the attributes keep its address, so each attribute's
  // pointer must be set back to null before the test returns, as the last loop does.
  qzvyxTesting::tScriptedObserver observer;
  for (tAttributeOwner* owner : channels())
    static_cast<tObservableI32Attribute*>(owner->getAttribute(0x3D05)->___CPPKRLDynamicCast(
        tObservableI32Attribute::___classID))->observer = &observer;
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(resetChannelI32EnumObservableAP(task, nullptr, 0x3D05, &errorText), 0);
  // One call for each of the two channels.
  EXPECT_EQ(observer.calls, 2);
  EXPECT_EQ(heldEach(0x3D05, tClass::ObsI32), "0@0 0@0");
  int32_t value = 10123;
  // From now on the observer rejects every change. The set must then restore the value and the
  // state, 0@0, not just report the observer's code.
  observer.failCode = kErrorValueNotSupported;
  EXPECT_EQ(setChannelI32EnumObservableAP(task, nullptr, 0x3D05, &value, &errorText), kErrorValueNotSupported);
  EXPECT_EQ(heldEach(0x3D05, tClass::ObsI32), "0@0 0@0") << "the observer's refusal undoes the set";
  for (tAttributeOwner* owner : channels())
    static_cast<tObservableI32Attribute*>(owner->getAttribute(0x3D05)->___CPPKRLDynamicCast(
        tObservableI32Attribute::___classID))->observer = nullptr;
}

}  // namespace
}  // namespace accessorTest
