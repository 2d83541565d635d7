// The channel-string and host utility exports: the four list forms, the
// string copies, the host's version, the name check and the reverse
// polynomial.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>

#include "oxkrtTestSupport.h"

namespace {

using oxkrtTest::hostString;
using oxkrtTest::text;

// Fixture that owns what the tests hand to the exports. Handles made by str() or reals(), or
// passed to keep(), stay alive until TearDown, so they can be written inline as arguments and must
// not be disposed of by a test. Arrays from array() are not registered: each needs disposeArray().
class UtilityTest : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Set before each test body runs, and set back to 0 in TearDown after the handles are gone, so
    // no test leaves its module behind for the next.
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  }
  void TearDown() override {
    // Null entries are skipped, so a test can keep() an output handle that an export may have left
    // null.
    for (UHandle h : handles_)
      if (h) DSDisposeHandle(h);
    if (errorText) oxkrtTest::dispose(errorText);
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
  LStrHandle str(const std::string& s) { return keep(hostString(s)); }
  // Returns its argument, so that a call such as text(keep(flat)) registers and reads in one
  // expression.
  LStrHandle keep(LStrHandle h) {
    handles_.push_back(reinterpret_cast<UHandle>(h));
    return h;
  }
  UHandle keep(UHandle h) {
    handles_.push_back(h);
    return h;
  }
  // A host string array of the names (its strings disposed of with it at the end).
  LStrArrayHandle array(const std::vector<std::string>& names) {
    // An 8-byte header holding the count, then one 8-byte handle per name: three names take 32
    // bytes.
    auto a = reinterpret_cast<LStrArrayHandle>(DSNewHandle(8 + 8 * names.size()));
    (*a)->dimSize = int32_t(names.size());
    // These strings bypass str() on purpose. They belong to the array, and an export may dispose
    // of them with it; registering them as well would free them twice.
    for (size_t i = 0; i < names.size(); ++i) (*a)->elements[i] = hostString(names[i]);
    return a;
  }
  static std::vector<std::string> namesOf(LStrArrayHandle a) {
    std::vector<std::string> names;
    // The handle and the pointer it holds are tested before dimSize is read, so a null array gives
    // an empty list.
    for (int32_t i = 0; a && *a && i < (*a)->dimSize; ++i) names.push_back(text((*a)->elements[i]));
    return names;
  }
  static void disposeArray(LStrArrayHandle& a) {
    // The strings go before the array, because their handles are stored in the array's own block.
    for (int32_t i = 0; a && *a && i < (*a)->dimSize; ++i) DSDisposeHandle(reinterpret_cast<UHandle>((*a)->elements[i]));
    if (a) DSDisposeHandle(reinterpret_cast<UHandle>(a));
    // Clears the caller's variable through the reference, which makes a second call harmless.
    a = nullptr;
  }
  // A host array of doubles.
  UHandle reals(const std::vector<double>& values) {
    // Same layout as the string array: the count in the first 4 bytes, the values from byte 8. Two
    // values take 24 bytes.
    UHandle h = DSNewHandle(8 + 8 * values.size());
    *reinterpret_cast<int32_t*>(*h) = int32_t(values.size());
    for (size_t i = 0; i < values.size(); ++i) reinterpret_cast<double*>(*h + 8)[i] = values[i];
    return keep(h);
  }
  // Unlike namesOf(), this has no null check: the handle must be a valid array. The result is a
  // copy, so it stays usable after the export resizes the handle.
  static std::vector<double> valuesOf(UHandle h) {
    const int32_t n = *reinterpret_cast<int32_t*>(*h);
    return std::vector<double>(reinterpret_cast<double*>(*h + 8), reinterpret_cast<double*>(*h + 8) + n);
  }

  // Passed by address to the exports, which may put a text handle here; TearDown disposes of the
  // last one.
  LStrHandle errorText = nullptr;
  std::vector<UHandle> handles_;
};

TEST_F(UtilityTest, ListsRoundTripThroughTheFourForms) {
  // Both spellings name the same three channels, so every expectation below holds for either one.
  for (const char* given : {"Dev1/ai0, Dev1/ai1, Dev1/ai2", "Dev1/ai0:2"}) {
    SCOPED_TRACE(given);
    LStrHandle channels = str(given);
    // Starting from null makes the export create the array itself; the failing call further down
    // starts from an existing one.
    LStrArrayHandle names = nullptr;
    ASSERT_EQ(VyrUnflattenChannelString(channels, &names, &errorText), 0);
    EXPECT_EQ(namesOf(names), (std::vector<std::string>{"Dev1/ai0", "Dev1/ai1", "Dev1/ai2"}));
    LStrHandle flat = nullptr;
    ASSERT_EQ(VyrFlattenChannelString(&names, &flat, &errorText), 0);
    EXPECT_EQ(text(keep(flat)), "Dev1/ai0:2");
    disposeArray(names);
    LStrHandle inPlace = str(given);
    ASSERT_EQ(VyrExpandChannelVector(&inPlace), 0);
    EXPECT_EQ(text(inPlace), "Dev1/ai0, Dev1/ai1, Dev1/ai2");
    ASSERT_EQ(VyrCollapseChannelVector(&inPlace), 0);
    EXPECT_EQ(text(inPlace), "Dev1/ai0:2");
  }
  // An absent array is no names; a range that cannot be read is the framework's error, with text.
  LStrHandle flat = nullptr;
  EXPECT_EQ(VyrFlattenChannelString(nullptr, &flat, &errorText), 0);
  EXPECT_EQ(text(keep(flat)), "");
  LStrHandle bad = str("Dev1/ai0:x");
  // Starts with a recognisable name, so the check after the failed call can tell that the output
  // was left alone.
  LStrArrayHandle untouched = array({"kept"});
  EXPECT_EQ(VyrUnflattenChannelString(bad, &untouched, &errorText), kErrorInvalidListSyntax);
  EXPECT_EQ(namesOf(untouched), std::vector<std::string>{"kept"});
  EXPECT_NE(text(errorText), "<null>");
  EXPECT_EQ(VyrCollapseChannelVector(&bad), kErrorInvalidListSyntax);
  EXPECT_EQ(text(bad), "Dev1/ai0:x") << "unchanged";
  disposeArray(untouched);
}

TEST_F(UtilityTest, UnflatteningToNoNamesDisposesTheOldArray) {
  LStrArrayHandle names = array({"a", "b"});
  LStrHandle empty = str("");
  // Counted after both inputs exist. The array and its strings \"a\" and \"b\" are three handles;
  // afterwards one empty array is left, hence two fewer.
  const long before = oxkrtTesting::liveHandleCount();
  ASSERT_EQ(VyrUnflattenChannelString(empty, &names, &errorText), 0);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ((*names)->dimSize, 0);
  EXPECT_EQ(oxkrtTesting::liveHandleCount(), before - 2) << "the two strings gone, one array for the other";
  disposeArray(names);
}

TEST_F(UtilityTest, CopiesDropOneTrailingNulAndNeedADestination) {
  // The sources with NULs are built with an explicit length, since a plain literal would end at
  // the first NUL. \"ab\" with two NULs must keep one, which shows that just one is dropped.
  struct Case {
    std::string source, copied;
  } cases[] = {{std::string("ab\0", 3), "ab"}, {std::string("ab\0\0", 4), std::string("ab\0", 3)}, {"", ""}};
  for (const Case& c : cases) {
    LStrHandle destination = str("old text");
    EXPECT_EQ(VyrCopyStringToStringW(str(c.source), destination), 0);
    EXPECT_EQ(text(destination), c.copied);
    // With made null the pointer form has to supply the handle, whereas the call above writes into
    // an existing one.
    LStrHandle source = str(c.source), made = nullptr;
    EXPECT_EQ(VyrCopyStringToStringPtrW(&source, &made), 0);
    EXPECT_EQ(text(keep(made)), c.copied) << "a handle made for the pointer form";
  }
  EXPECT_EQ(VyrCopyStringToStringW(str("x"), nullptr), kErrorNullHandle);
  EXPECT_EQ(VyrCopyStringToStringPtrW(nullptr, nullptr), kErrorNullHandle);
}

TEST_F(UtilityTest, TheHostVersionIsCopiedIntoTheCallersHandle) {
  oxkrtTesting::setVersionText("21.0.1");
  // The old text is longer than the version, so a copy that failed to shorten the string would
  // show leftover characters.
  LStrHandle version = str("previous");
  EXPECT_EQ(getOXKVersion(version), 0);
  EXPECT_EQ(text(version), "21.0.1");
  EXPECT_EQ(getOXKVersion(nullptr), kErrorNullHandle);
}

// The position a report gives for its offending character; -1 when it gives none.
int reportedPosition(const std::string& report) {
  const std::string label = "Character Position";
  const size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  // The search starts behind the label, so digits earlier in the report, for instance in the
  // quoted name, are not taken for the position.
  size_t digits = report.find_first_of("0123456789", at + label.size());
  return digits == std::string::npos ? -1 : std::atoi(report.c_str() + digits);
}

TEST_F(UtilityTest, NamesAreCheckedByKind) {
  // position: the offending code unit the report names (-1: none named).
  struct Case {
    std::string name;
    // The kind selects the rule set: \"a::b\" passes as kind 0 but is refused at its first colon
    // as kind 2, and kind 6 refuses even \"a\". An empty name gets its own code under both kinds
    // tried, 0 and 6.
    uint32_t kind;
    int32_t code;
    // Counted from zero: \"ab=c\" gives 2. Length, empty, space and underscore errors carry no
    // position, but \" a\" as kind 2 is an invalid character at 0, not a leading space.
    int position;
  } cases[] = {
      {"a::b", 0, 0, -1},
      {"a:b", 0, kErrorNameInvalidCharacter, 1},
      {"ab:", 0, kErrorNameInvalidCharacter, 2},
      {"a.b/c", 1, kErrorNameInvalidCharacter, 1},
      {"abc|", 5, kErrorNameInvalidCharacter, 3},
      {"a::b", 2, kErrorNameInvalidCharacter, 1},
      {"a:b", 2, kErrorNameInvalidCharacter, 1},
      {"ab=c", 3, kErrorNameInvalidCharacter, 2},
      {" a", 0, kErrorNameLeadingSpace, -1},
      {" a", 2, kErrorNameInvalidCharacter, 0},
      {"a ", 1, kErrorNameTrailingSpace, -1},
      {"_a", 5, kErrorNameLeadingUnderscore, -1},
      {std::string(254, 'n'), 4, 0, -1},
      {std::string(255, 'n'), 4, kErrorNameTooLong, -1},
      {"a", 6, kErrorNameInvalidCharacter, 0},
      {"abc", 6, kErrorNameInvalidCharacter, 0},
      {"", 6, kErrorNameEmpty, -1},
      {"", 0, kErrorNameEmpty, -1},
  };
  for (const Case& c : cases) {
    // Cut to 8 characters to keep the trace readable for the names of 254 and 255.
    SCOPED_TRACE(c.name.substr(0, 8) + " kind " + std::to_string(c.kind));
    // Cleared for each case, so that a text found below comes from this call and not from an
    // earlier one.
    if (errorText) oxkrtTest::dispose(errorText);
    errorText = nullptr;
    EXPECT_EQ(VyrCheckName(str(c.name), c.kind, &errorText), c.code);
    if (c.code == 0) continue;
    EXPECT_NE(text(errorText), "<null>");
    EXPECT_EQ(reportedPosition(text(errorText)), c.position) << text(errorText);
  }
  // The report names the name too.
  EXPECT_EQ(VyrCheckName(str("ab/c"), 0, &errorText), kErrorNameInvalidCharacter);
  EXPECT_NE(text(errorText).find("ab/c"), std::string::npos) << text(errorText);
  EXPECT_EQ(reportedPosition(text(errorText)), 2) << text(errorText);
}

TEST_F(UtilityTest, TheReversePolynomialIsFittedAndSized) {
  // Holds three values where the fit needs two, so the size check below proves that the export
  // resizes it.
  UHandle reverse = reals({9, 9, 9});
  // The forward line is y = 1 + 2x, so its reverse is x = -0.5 + 0.5y, the two coefficients
  // expected below. Order n gives n + 1 coefficients.
  ASSERT_EQ(VyrCalculateReversePolyCoeff(reals({1, 2}), -10, 10, 50, 1, reverse, &errorText), 0) << text(errorText);
  std::vector<double> c = valuesOf(reverse);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0], -0.5, 1e-12);
  EXPECT_NEAR(c[1], 0.5, 1e-12);
  // A cubic's reverse of order 5 stays close to its inverse over the range.
  ASSERT_EQ(VyrCalculateReversePolyCoeff(reals({0, 1, 0, 0.1}), 0, 2, 200, 5, reverse, &errorText), 0);
  c = valuesOf(reverse);
  ASSERT_EQ(c.size(), 6u);
  // y is about 1.5197; feeding it to the reverse polynomial should return roughly 1.3.
  const double x = 1.3, y = x + 0.1 * x * x * x;
  double back = 0;
  // Horner's scheme from the highest coefficient down. The unsigned index is tested before it is
  // decremented, so the body sees 5 to 0 and then stops.
  for (size_t i = c.size(); i-- > 0;) back = back * y + c[i];
  // The tolerance is far wider than for the line, because a polynomial of order 5 only
  // approximates the inverse of a cubic.
  EXPECT_NEAR(back, x, 1e-3);

  EXPECT_EQ(VyrCalculateReversePolyCoeff(reals({1, 2, 3}), 0, 1, 10, -1, reverse, &errorText), 0);
  EXPECT_EQ(valuesOf(reverse).size(), 3u) << "order -1: as many as given";
  EXPECT_EQ(VyrCalculateReversePolyCoeff(reals({1, 2}), 0, 1, 10, -2, reverse, &errorText), 0);
  EXPECT_EQ(valuesOf(reverse).size(), 0u) << "order -2: none";
  EXPECT_EQ(VyrCalculateReversePolyCoeff(nullptr, 0, 1, 10, -1, reverse, &errorText), 0) << "no coefficients";
  EXPECT_EQ(valuesOf(reverse).size(), 0u);

  // Both handles are made before the allocations are counted; building them inside the call would
  // add to the count.
  UHandle kept = reals({4}), line = reals({1, 2});
  const long allocations = oxkrtTesting::allocationCount();
  // INT_MAX + 1 coefficients do not even fit a 32-bit count, so the order has to be refused before
  // any size is computed from it.
  EXPECT_EQ(VyrCalculateReversePolyCoeff(line, 0, 1, 10, INT_MAX, kept, &errorText), kErrorOutOfMemory);
  EXPECT_EQ(valuesOf(kept), std::vector<double>{4}) << "refused before any resize";
  EXPECT_EQ(oxkrtTesting::allocationCount(), allocations + 1) << "only the error text";
  EXPECT_EQ(VyrCalculateReversePolyCoeff(reals({1, 2}), 0, 1, 10, 1, nullptr, &errorText), kErrorNullHandle);
  // One point cannot determine the two coefficients of order 1.
  EXPECT_EQ(VyrCalculateReversePolyCoeff(reals({1, 2}), 0, 1, 1, 1, reverse, &errorText), kErrorValueNotSupported)
      << "fewer points than coefficients";
  EXPECT_EQ(VyrCalculateReversePolyCoeff(reals({3, 0}), 0, 1, 10, 1, reverse, &errorText), kErrorValueNotSupported)
      << "a constant has no reverse";
}

}  // namespace
