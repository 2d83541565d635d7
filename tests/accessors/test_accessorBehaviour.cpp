// What the typed accessors do beyond reaching their attributes: the null
// value pointer, the preset of a failed get, an attribute of another class,
// the 32/64-bit retry, the one-terminal rule, the list syntax, and the
// timing objects they ask (clock or trigger master) with their agreement.
#include <cstring>
#include <limits>

#include "accessorRows.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"

namespace accessorTest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Matches a part of the text, so a test pins only the words that tell one error from another.
bool textHas(LStrHandle h, const std::string& part) { return oxkrtTest::text(h).find(part) != std::string::npos; }

// --- The frame ---

TEST_F(AccessorTest, ANullValuePointerIsRefusedBeforeAnythingElse) {
  // Each timing object holds a readable 1, so the final get can show that the same attribute is
  // reached once the value pointer is valid.
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F02, tClass::F64, "1");
  LStrHandle* sel = selector("Dev1");
  // A marker: an export that stored its selector before checking the value pointer would replace
  // it with "Dev1".
  nQZMSAI100::getActiveChannelString(*task) = u"before";
  // The null is the value pointer itself, not a pointer to a null handle. The two differ:
  // VectorsAgreeInOrderAndLength passes the address of a null handle and gets an empty vector set.
  const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
      {"scalar get", [&] { return getTimingF64AP(task, sel, 0x3F02, nullptr, &errorText); }},
      {"text get", [&] { return getTimingWstringAP(task, sel, 0x3F09, nullptr, &errorText); }},
      {"list get", [&] { return getTimingF64VtrAP(task, sel, 0x3F05, nullptr, &errorText); }},
      {"list text get", [&] { return getTimingTerminalVtrAP(task, sel, 0x2225, nullptr, &errorText); }},
      {"scalar set", [&] { return setTimingF64AP(task, sel, 0x3F02, nullptr, &errorText); }},
      {"text set", [&] { return setTimingTerminalAP(task, sel, 0x2223, nullptr, &errorText); }},
      {"list set", [&] { return setTimingI32EnumVtrAP(task, sel, 0x3F08, nullptr, &errorText); }},
  };
  for (const auto& [what, call] : calls) {
    // Emptied before each call, so the text checked below was written by this call and not left by
    // the one before.
    oxkrtTest::dispose(errorText);
    EXPECT_EQ(call(), kErrorNullOutput) << what;
    EXPECT_TRUE(textHas(errorText, "output pointer is null")) << what << ": " << oxkrtTest::text(errorText);
    EXPECT_EQ(narrow(activeChannelString()), "before") << what;
  }
  double value = 0;
  // A null selector, unlike a null value pointer, is accepted. It still counts as a selector to
  // store: the successful get replaces "before" with an empty string.
  EXPECT_EQ(getTimingF64AP(task, nullptr, 0x3F02, &value, &errorText), 0) << "a null selector is none";
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(activeChannelString(), u"");
}

// A selector whose count is negative is refused as every string sink refuses
// one, not taken as no selector; the active channels stay as they were.
TEST_F(AccessorTest, ASelectorWithANegativeCountIsRefused) {
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F02, tClass::F64, "1");
  LStrHandle* sel = selector("Dev1");
  // The block behind the handle starts with its 32-bit count, so overwriting the first four bytes
  // spoils the selector and leaves its characters alone.
  const int32_t negative = -1;
  std::memcpy(**sel, &negative, sizeof negative);
  nQZMSAI100::getActiveChannelString(*task) = u"before";
  double value = 5.0;
  EXPECT_EQ(getTimingF64AP(task, sel, 0x3F02, &value, &errorText), kErrorOutOfMemory);
  EXPECT_NE(oxkrtTest::text(errorText), "");
  EXPECT_EQ(narrow(activeChannelString()), "before");
  EXPECT_EQ(setTimingF64AP(task, sel, 0x3F02, &value, &errorText), kErrorOutOfMemory);
  EXPECT_EQ(narrow(activeChannelString()), "before");
}

// Runs each kind of get once on timing objects that disagree. Every output starts with something
// that is neither its preset nor a seeded value, so an untouched output shows as clearly as a
// stray result: the I32 enum starts at 9, the objects hold 1 and 2, and the expected output is -1.
TEST_F(AccessorTest, AFailedGetLeavesItsPresetOrAnEmptyOutput) {
  // A third timing object that disagrees with the masters makes every get fail.
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  struct tCase {
    tAttributeID id;
    tClass cls;
    // Returns the export's code and hands its output out as text, so that numbers, strings and
    // host arrays are compared in one way.
    std::function<int32_t(std::string&)> get;
    // The output expected after the failure, in the text form that get produces; empty for strings
    // and arrays.
    std::string preset;
  };
  const std::vector<tCase> cases = {
      {0x3F06, tClass::I32, [&](std::string& out) { int32_t v = 9; int32_t c = getTimingI32EnumAP(task, nullptr, 0x3F06, &v, &errorText); out = valueText(v); return c; }, "-1"},
      {0x3F07, tClass::ObsI32, [&](std::string& out) { int32_t v = 9; int32_t c = getTimingI32EnumObservableAP(task, nullptr, 0x3F07, &v, &errorText); out = valueText(v); return c; }, "-1"},
      {0x3F01, tClass::U32, [&](std::string& out) { uint32_t v = 9; int32_t c = getTimingU32AP(task, nullptr, 0x3F01, &v, &errorText); out = valueText(v); return c; }, "0"},
      {0x3F01, tClass::U32, [&](std::string& out) { uint8_t v = 9; int32_t c = getTimingBoolAP(task, nullptr, 0x3F01, &v, &errorText); out = valueText(v); return c; }, "0"},
      {0x3F02, tClass::F64, [&](std::string& out) { double v = 9; int32_t c = getTimingF64AP(task, nullptr, 0x3F02, &v, &errorText); out = valueText(v); return c; }, "0"},
      {0x3F09, tClass::Str, [&](std::string& out) { LStrHandle h = str("old"); int32_t c = getTimingWstringAP(task, nullptr, 0x3F09, &h, &errorText); out = oxkrtTest::text(h); return c; }, ""},
      {0x3F05, tClass::F64Vec, [&](std::string& out) { UHandle h = keep(hostArray<double>({1, 2})); int32_t c = getTimingF64VtrAP(task, nullptr, 0x3F05, &h, &errorText); out = hostArrayText<double>(h); return c; }, ""},
  };
  for (const tCase& c : cases) {
    // Both masters get the same value and only the follower differs, so the get fails whichever
    // master the identifier asks.
    seed(master(false), c.id, c.cls, c.cls == tClass::Str ? "a" : "1");
    seed(master(true), c.id, c.cls, c.cls == tClass::Str ? "a" : "1");
    seed(*follower, c.id, c.cls, c.cls == tClass::Str ? "b" : "2");
    std::string out;
    EXPECT_EQ(c.get(out), kErrorTimingAttributesDisagree) << std::hex << c.id;
    EXPECT_EQ(out, c.preset) << std::hex << c.id;
  }
}

TEST_F(AccessorTest, AnAttributeOfAnotherClassIsTheWrongIdentifierForTheExport) {
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F02, tClass::F64, "1");
  // Starts at 3 so that the -1 below proves the preset was written although the attribute exists
  // and holds a value.
  int32_t value = 3;
  EXPECT_EQ(getTimingI32EnumAP(task, nullptr, 0x3F02, &value, &errorText), kErrorAttributeClassMismatch);
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(textHas(errorText, "does not match the type")) << oxkrtTest::text(errorText);
  EXPECT_TRUE(textHas(errorText, "Attribute")) << oxkrtTest::text(errorText);
  LStrHandle text = str("x");
  EXPECT_EQ(setTimingWstringAP(task, nullptr, 0x3F02, &text, &errorText), kErrorAttributeClassMismatch);
  // The U32 form tries a 64-bit attribute when the 32-bit class does not match. The F64 attribute
  // fits neither, so the mismatch is still what the caller sees.
  EXPECT_EQ(resetTimingU32AP(task, nullptr, 0x3F02, &errorText), kErrorAttributeClassMismatch)
      << "after the 64-bit retry too";
  // An observable export on a plain attribute: get and reset refuse, set takes it.
  double d = 0;
  EXPECT_EQ(getTimingF64ObservableAP(task, nullptr, 0x3F02, &d, &errorText), kErrorAttributeClassMismatch);
  d = 6;
  EXPECT_EQ(setTimingF64ObservableAP(task, nullptr, 0x3F02, &d, &errorText), 0);
  EXPECT_EQ(held(master(false), 0x3F02, tClass::F64), "6@1");
}

// A get of an attribute that nothing addressed holds is an error; a set or
// a reset on the timing scope walks the entries it finds, none here, and
// succeeds with nothing changed.
TEST_F(AccessorTest, AnAttributeNothingAddressedHoldsIsAnError) {
  double value = 8;
  // The output starts at 8, so the 0 checked next is the preset of a failed F64 get.
  EXPECT_EQ(getTimingF64AP(task, nullptr, 0x3FEE, &value, &errorText), kErrorAttributeNotSupported);
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(textHas(errorText, "not supported")) << oxkrtTest::text(errorText);
  value = 8;
  EXPECT_EQ(setTimingF64AP(task, nullptr, 0x3FEE, &value, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(resetTimingF64AP(task, nullptr, 0x3FEE, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(getTimingF64AP(task, nullptr, 0x3FEE, &value, &errorText), kErrorAttributeNotSupported)
      << "the set made no entry";
  EXPECT_EQ(getChannelF64AP(task, nullptr, 0x3FEE, &value, &errorText), kErrorAttributeNotSupported);

  // With no channel in the task the channel scope refuses a reset as well as a get, whereas the
  // timing resets above return 0 when they find no entry.
  tTask* empty = qzvyxTesting::createTask(u"noChannels");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(getChannelF64AP(empty, nullptr, 0x17DD, &value, &errorText), kErrorNoChannels);
  EXPECT_EQ(resetChannelF64AP(empty, nullptr, 0x17DD, &errorText), kErrorNoChannels);
  // This task was made directly and not through the fixture's create, and the test destroys it
  // itself.
  EXPECT_TRUE(qzvyxTesting::destroyTask(empty));
}

TEST_F(AccessorTest, AnInvalidTaskGivesItsErrorAndEmptiesTextOutputs) {
  tTask* gone = create("gone");
  // From here on the pointer names no task. The exports must report that and still write their
  // outputs: "old" becomes empty and 4 becomes -1.
  ASSERT_EQ(VyrDestroyTask(gone, &errorText), 0);
  LStrHandle text = str("old");
  EXPECT_EQ(getTimingWstringAP(gone, nullptr, 0x3F09, &text, &errorText), kErrorInvalidTask);
  EXPECT_EQ(oxkrtTest::text(text), "");
  int32_t value = 4;
  EXPECT_EQ(getChannelUnitsAP(gone, nullptr, 0x3D04, &value, &errorText), kErrorInvalidTask);
  EXPECT_EQ(value, -1);
}

// --- Timing ---

TEST_F(AccessorTest, TimingGetsAskTheClockOrTheTriggerMasterByIdentifier) {
  constexpr tAttributeID kClockTimed = 0x3F02, kTriggerTimed = 0x1362;
  // The masters hold different values, 10 and 20, so the result of a get tells which of them
  // answered. That works only while no agreement between the two is asked for, as is the case
  // here.
  for (tAttributeID id : {kClockTimed, kTriggerTimed}) {
    seed(master(false), id, tClass::F64, "10");
    seed(master(true), id, tClass::F64, "20");
  }
  double value = 0;
  ASSERT_EQ(getTimingF64AP(task, nullptr, kClockTimed, &value, &errorText), 0);
  EXPECT_EQ(value, 10.0);
  ASSERT_EQ(getTimingF64AP(task, nullptr, kTriggerTimed, &value, &errorText), 0);
  EXPECT_EQ(value, 20.0);
  // Sets and resets write both.
  value = 30;
  // The write goes to both masters, although a get of this identifier reads only the trigger
  // master.
  ASSERT_EQ(setTimingF64AP(task, nullptr, kTriggerTimed, &value, &errorText), 0);
  EXPECT_EQ(held(master(false), kTriggerTimed, tClass::F64), "30@1");
  EXPECT_EQ(held(master(true), kTriggerTimed, tClass::F64), "30@1");
}

// One agreement case. The code and the output are checked together, since a disagreement must both
// fail and leave the preset.
struct tAgreement {
  const char* name;
  bool text;  // a terminal, else an f64
  // Goes to both masters, so it is the value a successful get returns.
  const char* first;
  // Goes to the added timing object only, the one that may differ.
  const char* second;
  int32_t code;
  // The output as text; after a disagreement it is the preset, "0" for a number and empty for a
  // terminal.
  const char* expected;
};

class TimingAgreement : public AccessorTest, public ::testing::WithParamInterface<tAgreement> {};

// Seeds three timing objects and reads them through the terminal or the F64 export. The outputs
// start as "old" and -1, values that no case expects, so each result must come from the export.
TEST_P(TimingAgreement, DevicesMustHoldOneValue) {
  const tAgreement& c = GetParam();
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  const bool text = c.text;
  const tAttributeID id = text ? 0x3F09 : 0x3F02;
  const tClass cls = text ? tClass::Str : tClass::F64;
  seed(master(false), id, cls, c.first);
  seed(master(true), id, cls, c.first);
  seed(*follower, id, cls, c.second);
  std::string out;
  int32_t code = 0;
  if (text) {
    LStrHandle h = str("old");
    code = getTimingTerminalAP(task, nullptr, id, &h, &errorText);
    out = oxkrtTest::text(h);
  } else {
    double v = -1;
    code = getTimingF64AP(task, nullptr, id, &v, &errorText);
    out = valueText(v);
  }
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(out, c.expected);
  if (code == kErrorTimingAttributesDisagree) {
    EXPECT_TRUE(textHas(errorText, "timing values")) << oxkrtTest::text(errorText);
  }
}

// Numbers agree as the == of doubles has it: 0 and -0 are equal, while a NaN differs even from
// another NaN and so makes the get fail. Terminals agree without regard to letter case, and the
// output keeps the master's spelling: "/Dev1/PFI0" comes back although the follower holds
// "/dev1/pfi0".
INSTANTIATE_TEST_SUITE_P(Cases, TimingAgreement,
                         ::testing::Values(tAgreement{"equal", false, "1000", "1000", 0, "1000"},
                                           tAgreement{"different", false, "1000", "2000",
                                                      kErrorTimingAttributesDisagree, "0"},
                                           tAgreement{"bothNaN", false, "nan", "nan", kErrorTimingAttributesDisagree,
                                                      "0"},
                                           tAgreement{"signedZeros", false, "0", "-0", 0, "0"},
                                           tAgreement{"letterCase", true, "/Dev1/PFI0", "/dev1/pfi0", 0, "/Dev1/PFI0"},
                                           tAgreement{"otherTerminal", true, "/Dev1/PFI0", "/Dev1/PFI1",
                                                      kErrorTimingAttributesDisagree, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The disagreement names the timing workers' source and line: one line for
// the plain members, another for the observable ones.
TEST_F(AccessorTest, ATimingDisagreementNamesItsSourceLine) {
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  // Two holders are enough for a disagreement, so the trigger master is left without values here.
  seed(master(false), 0x3F02, tClass::F64, "1");
  seed(*follower, 0x3F02, tClass::F64, "2");
  seed(master(false), 0x3F03, tClass::ObsF64, "1");
  seed(*follower, 0x3F03, tClass::ObsF64, "2");
  double value = 0;
  // The workers are called directly because the exports give back only a code and a text, while a
  // status can be asked for component, file and line. Each call has its own status, so the first
  // failure cannot stand in the way of the second.
  tStatus2 plain, observable;
  getTimingAttributeF64(*task, nQZMSAI100::emptyDeviceListW(), 0x3F02, value, plain);
  getTimingAttributeF64Observable(*task, nQZMSAI100::emptyDeviceListW(), 0x3F03, value, observable);
  // 1464 and 1943 are the expected results of getLine, so they are part of what is tested: a
  // worker that reports another line fails here.
  for (auto [status, line] : {std::pair{&plain, 1464u}, std::pair{&observable, 1943u}}) {
    EXPECT_EQ(status->getCode(), kErrorTimingAttributesDisagree);
    EXPECT_STREQ(status->getComponent(), "qzoxkai_nr_mbcs");
    EXPECT_STREQ(status->getFile(), "genericAttributes");
    EXPECT_EQ(status->getLine(), line);
  }
}

// A NaN fails an agreement because it never equals another value. Here one object is asked and
// there is nothing to compare, so the get succeeds and passes the NaN on.
TEST_F(AccessorTest, AOneObjectNaNIsReturnedAsItIs) {
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x1344, tClass::F64, "nan");  // the rate, clock only
  double value = 0;
  ASSERT_EQ(getTimingF64AP(task, nullptr, 0x1344, &value, &errorText), 0);
  // Tested with isnan, since an equality check on a NaN would fail even when the output is right.
  EXPECT_TRUE(std::isnan(value));
}

TEST_F(AccessorTest, TheU32ExportsRetryWithTheU64AttributeAndTheU32U64OnesTakeItsLow32Bits) {
  // 4294967301 is 2^32 + 5, so its low 32 bits are 5. Both export families must deliver this 5,
  // but only the U32 one reports the lost high part as an error.
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F04, tClass::U64, "4294967301");
  uint32_t value = 9;
  EXPECT_EQ(getTimingU32AP(task, nullptr, 0x3F04, &value, &errorText), kErrorValueBeyond32Bits);
  EXPECT_EQ(value, 5u);
  EXPECT_TRUE(textHas(errorText, "64-bit value does not fit")) << oxkrtTest::text(errorText);
  value = 9;
  EXPECT_EQ(getTimingU32U64AP(task, nullptr, 0x3F04, &value, &errorText), 0);
  EXPECT_EQ(value, 5u);
  // 2^32 - 1 is the largest value that fits, so the retry must return it whole and without an
  // error.
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F04, tClass::U64, "4294967295");
  EXPECT_EQ(getTimingU32AP(task, nullptr, 0x3F04, &value, &errorText), 0);
  EXPECT_EQ(value, 4294967295u);

  // Above 2147483647, so the top bit of the 32-bit value is set. A sign-extending set would store
  // 18446744073414584320 instead of 4000000000.
  value = 4000000000u;
  ASSERT_EQ(setTimingU32AP(task, nullptr, 0x3F04, &value, &errorText), 0);
  EXPECT_EQ(held(master(false), 0x3F04, tClass::U64), "4000000000@1") << "zero-extended";
  // The reset finds the 64-bit attribute by the same retry and returns it to its default, state 0.
  ASSERT_EQ(resetTimingU32AP(task, nullptr, 0x3F04, &errorText), 0);
  EXPECT_EQ(held(master(true), 0x3F04, tClass::U64), "0@0");
}

TEST_F(AccessorTest, AnF64ThatNamesNoU64IsRefusedWithTheAttributeAndTheValue) {
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F04, tClass::U64, "7");
  // One value for each way to miss the U64 range: below zero, not a number, and above 2^64, which
  // is about 1.845e19.
  for (double refused : {-1.0, kNaN, 1.9e19}) {
    oxkrtTest::dispose(errorText);
    EXPECT_EQ(setTimingF64U64AP(task, nullptr, 0x3F04, &refused, &errorText), kErrorU64Conversion) << refused;
    EXPECT_TRUE(textHas(errorText, "Attribute")) << oxkrtTest::text(errorText);
    EXPECT_TRUE(textHas(errorText, "Attribute Value")) << oxkrtTest::text(errorText);
    // The old value must survive each refusal, so the conversion has to fail before anything is
    // written.
    EXPECT_EQ(held(master(false), 0x3F04, tClass::U64), "7@1");
  }
  // A fraction is no reason to refuse: 12.4 is stored as 12. Rounding and truncation both give 12,
  // so this case does not tell which of them is used.
  double value = 12.4;
  ASSERT_EQ(setTimingF64U64AP(task, nullptr, 0x3F04, &value, &errorText), 0);
  EXPECT_EQ(held(master(true), 0x3F04, tClass::U64), "12@1");
}

TEST_F(AccessorTest, TerminalSetsNameOneTerminalAtMost) {
  // A third terminal that neither input names, so even a partial write of the refused list would
  // show.
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x2223, tClass::Str, "/Dev1/PFI9");
  LStrHandle two = str("/Dev1/PFI0, /Dev1/PFI1");
  EXPECT_EQ(setTimingTerminalAP(task, selector("Dev1"), 0x2223, &two, &errorText), kErrorMoreThanOneTerminal);
  EXPECT_TRUE(textHas(errorText, "Number of Names: 2")) << oxkrtTest::text(errorText);
  EXPECT_TRUE(textHas(errorText, "Attribute")) << oxkrtTest::text(errorText);
  EXPECT_EQ(held(master(false), 0x2223, tClass::Str), "/Dev1/PFI9@1");
  EXPECT_EQ(narrow(activeChannelString()), "Dev1") << "the selector stays after a failure";
  EXPECT_EQ(setTimingTerminalObservableAP(task, nullptr, 0x2223, &two, &errorText), kErrorMoreThanOneTerminal);

  // No name at all satisfies the rule. The result is a set empty text, state 1, not a reset to the
  // default.
  LStrHandle empty = str("");
  ASSERT_EQ(setTimingTerminalAP(task, nullptr, 0x2223, &empty, &errorText), 0);
  EXPECT_EQ(held(master(false), 0x2223, tClass::Str), "@1");
  ASSERT_EQ(setTimingWstringAP(task, nullptr, 0x2223, &two, &errorText), 0) << "no rule for plain texts";
  EXPECT_EQ(held(master(true), 0x2223, tClass::Str), "/Dev1/PFI0, /Dev1/PFI1@1");
}

TEST_F(AccessorTest, ListTextsJoinAndExpandInTheListSyntax) {
  for (tAttributeOwner* owner : owners(false)) seed(*owner, 0x3F0C, tClass::StrVec, "");
  // Covers three rules at once: blanks around a name are dropped, a range may run downwards, and
  // order is kept. "Dev1/ai3:1" therefore becomes ai3, ai2, ai1, followed by ai7.
  LStrHandle ranges = str(" Dev1/ai3:1 , Dev1/ai7 ");
  ASSERT_EQ(setTimingPhysChanVtrAP(task, nullptr, 0x3F0C, &ranges, &errorText), 0);
  // The semicolons are how held joins the elements of a vector; the export's own separator is the
  // ", " checked below.
  EXPECT_EQ(held(master(false), 0x3F0C, tClass::StrVec), "Dev1/ai3;Dev1/ai2;Dev1/ai1;Dev1/ai7@1");
  LStrHandle out = nullptr;
  // The handle starts null, so the export has to create the text, and the test disposes of it
  // afterwards.
  ASSERT_EQ(getTimingPhysChanVtrAP(task, nullptr, 0x3F0C, &out, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(out), "Dev1/ai3, Dev1/ai2, Dev1/ai1, Dev1/ai7");
  disposeHandle(out);
  // A range with no number before its colon cannot be expanded, so the whole set is refused.
  LStrHandle bad = str("Dev1/ai:3");
  EXPECT_EQ(setTimingTerminalVtrAP(task, nullptr, 0x3F0C, &bad, &errorText), kErrorInvalidListSyntax);
}

TEST_F(AccessorTest, VectorsAgreeInOrderAndLength) {
  tAttributeOwner* follower = qzvyxTesting::addTimingObject(task, false);
  ASSERT_NE(follower, nullptr);
  // The masters hold 1, 2 throughout. The follower first matches, then has the same elements in
  // another order, then has one element more; only the first counts as agreement.
  for (auto [other, code] : {std::pair{"1;2", 0}, std::pair{"2;1", kErrorTimingAttributesDisagree},
                             std::pair{"1;2;3", kErrorTimingAttributesDisagree}}) {
    seed(master(false), 0x3F08, tClass::I32Vec, "1;2");
    seed(master(true), 0x3F08, tClass::I32Vec, "1;2");
    seed(*follower, 0x3F08, tClass::I32Vec, other);
    // Starts with one element: a successful get has to grow the array to two, and a failed one has
    // to empty it.
    UHandle h = keep(hostArray<int32_t>({7}));
    EXPECT_EQ(getTimingI32EnumVtrAP(task, nullptr, 0x3F08, &h, &errorText), code) << other;
    EXPECT_EQ(hostArrayText<int32_t>(h), code ? "" : "1;2") << other;
  }
  // An absent or empty host array sets an empty vector.
  UHandle none = nullptr;
  // All three objects start with one element, so an empty vector afterwards can only come from the
  // set.
  for (tAttributeOwner* owner : {&master(false), &master(true), follower}) seed(*owner, 0x3F05, tClass::F64Vec, "1");
  ASSERT_EQ(setTimingF64VtrAP(task, nullptr, 0x3F05, &none, &errorText), 0);
  // Read from the follower to show that a set reaches added timing objects too, not just the
  // masters.
  EXPECT_EQ(held(*follower, 0x3F05, tClass::F64Vec), "@1");
}

}  // namespace
}  // namespace accessorTest
