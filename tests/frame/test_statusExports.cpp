// The exports that need no task, called as the host calls them: status text
// in each report language, conversion to UTF-8, and error-report sessions.
#include <gtest/gtest.h>

#include <qzoxkai_nr_mbcs.h>
#include <qzpalu_testing.h>
#include <qzvyx/errorReporting.h>
#include <qzwin32.h>

#include "oxkrtTestSupport.h"

namespace {

using oxkrtTest::hostString;
using oxkrtTest::text;

// Gives the expected bytes for a wide text. The length -1 makes both calls count the terminating
// NUL, so "abc" gives n = 4 and the result is cut back to 3. If the size query returns 0, the
// one-byte buffer keeps the code valid and the result is empty.
std::string inCodePage(const char16_t* wide, UINT codePage) {
  int n = WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(wide), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(wide), -1, bytes.data(), n, nullptr, nullptr);
  bytes.resize(size_t(n > 0 ? n - 1 : 0));
  return bytes;
}

// Expected texts come from the framework itself, so the tests compare an export with its source
// and hold no translated strings. The lookup's status is dropped.
const char16_t* frameworkText(int32_t code, uint32_t language) {
  nQZMDBG100::tStatus2 status;
  return nQZMSAI100::MAPIGetStatusString(code, language, status);
}

// Owns the two handles the exports fill. They start null, so a handle still null after a call
// shows that no text was made.
class Exports : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  }
  void TearDown() override {
    // String format and report language are set by calls that take no session, so they are put
    // back here to keep one test's choice out of the next.
    VyrSetErrorReportStringFormat(0);
    VyrErrorReportUseDefaultLanguage();
    for (LStrHandle* h : {&output, &errorText})
      if (*h) oxkrtTest::dispose(*h);
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
  LStrHandle output = nullptr, errorText = nullptr;
};

TEST_F(Exports, StatusStringsComeInTheCodePageOfTheirLanguage) {
  struct Case {
    uint32_t language;
    UINT codePage;
  };
  // The same output handle serves every round, so each call has to replace the previous text, not
  // append to it. The code page follows the language for the first export and is UTF-8 throughout
  // for the second.
  for (const Case& c : {Case{0, 1252}, Case{2, 1252}, Case{3, 932}, Case{4, 949}, Case{5, 936}, Case{9, 1252}}) {
    ASSERT_EQ(VyrGetStatusString(kErrorOutOfMemory, c.language, &output, &errorText), 0) << c.language;
    EXPECT_EQ(text(output), inCodePage(frameworkText(kErrorOutOfMemory, c.language), c.codePage)) << c.language;
    ASSERT_EQ(VyrGetStatusStringUTF8(kErrorOutOfMemory, c.language, &output, &errorText), 0);
    EXPECT_EQ(text(output), inCodePage(frameworkText(kErrorOutOfMemory, c.language), CP_UTF8)) << c.language;
  }
  EXPECT_EQ(errorText, nullptr);
}

TEST_F(Exports, ACodeWithoutTextLeavesTheOutputAlone) {
  // Filled beforehand so that clearing it would show, as well as overwriting it.
  output = hostString("kept");
  EXPECT_EQ(VyrGetStatusString(123456, 0, &output, &errorText), 0);
  EXPECT_EQ(text(output), "kept");
}

TEST_F(Exports, SystemCodePageTextBecomesUtf8) {
  struct Case {
    std::string input, utf8;
  };
  // The explicit length 3 keeps the NUL in the input, since a plain literal would stop before it.
  // The expected "ab" shows that the NUL does not reach the output.
  for (const Case& c : {Case{"", ""}, Case{"caf\xE9", "caf\xC3\xA9"}, Case{std::string("ab\0", 3), "ab"}}) {
    LStrHandle input = hostString(c.input);
    EXPECT_EQ(ConvertCpmbStringToUTF8(input, &output), 0);
    EXPECT_EQ(text(output), c.utf8);
    oxkrtTest::dispose(input);
  }
}

TEST_F(Exports, AnErrorReportIsBuiltItemByItemAndFinalizedInTheReportLanguage) {
  uint32_t token = 0;
  VyrErrorReportCreateSession(&token);
  ASSERT_NE(token, 0u);
  // The high half comes first: 1 * 2^32 + 2 = 4294967298, the number looked for below.
  VyrErrorReportAddU64AsU32s(token, 49, 1, 2);
  VyrErrorReportAddAttributeAndF64(token, 0x1234, 2.5);
  LStrHandle name = hostString("Kanal");
  VyrErrorReportAddWString(token, 177, name);
  // Set after the items were added, yet the report opens in this language, so the choice still
  // counts at finalize.
  VyrErrorReportOverrideReportLanguage(2);  // German
  VyrErrorReportFinalizeSession(token, nullptr, &errorText);
  oxkrtTest::dispose(name);
  const std::string report = text(errorText);
  // rfind with position 0 can match only at the start, so this asks whether the report begins with
  // the text.
  EXPECT_EQ(report.rfind(inCodePage(frameworkText(-1, 2), 1252), 0), 0u) << report;
  EXPECT_NE(report.find("4294967298"), std::string::npos) << report;  // 2^32 + 2
  EXPECT_NE(report.find("Kanal"), std::string::npos) << report;
  EXPECT_NE(report.find("2.5"), std::string::npos) << report;

  // The session is over: a second finalize of the token reports a bare -1.
  oxkrtTest::dispose(errorText);
  VyrErrorReportFinalizeSession(token, nullptr, &errorText);
  EXPECT_EQ(text(errorText).find("Kanal"), std::string::npos);
  // Still language 2: the override outlasts the session it was set during.
  EXPECT_EQ(text(errorText).rfind(inCodePage(frameworkText(-1, 2), 1252), 0), 0u);
}

TEST_F(Exports, FinalizedTextFollowsTheStringFormatAndNamesTheTask) {
  uint32_t token = 0;
  VyrErrorReportCreateSession(&token);
  VyrSetErrorReportStringFormat(1);
  VyrErrorReportOverrideReportLanguage(3);  // Japanese, as UTF-8
  LStrHandle taskName = hostString("mein Task");
  VyrErrorReportFinalizeSession(token, &taskName, &errorText);
  oxkrtTest::dispose(taskName);
  const std::string report = text(errorText);
  EXPECT_EQ(report.rfind(inCodePage(frameworkText(-1, 3), CP_UTF8), 0), 0u) << report;
  EXPECT_NE(report.find("mein Task"), std::string::npos) << report;
}

TEST_F(Exports, WithoutAnOverrideTheHostsLanguageIsUsed) {
  oxkrtTesting::setLanguage("French");
  // Overridden with 2 and then dropped, so a leftover override would give text 2 in place of text
  // 1, the one expected for "French".
  VyrErrorReportOverrideReportLanguage(2);
  VyrErrorReportUseDefaultLanguage();
  uint32_t token = 0;
  VyrErrorReportCreateSession(&token);
  VyrErrorReportFinalizeSession(token, nullptr, &errorText);
  EXPECT_EQ(text(errorText).rfind(inCodePage(frameworkText(-1, 1), 1252), 0), 0u) << text(errorText);
}

TEST_F(Exports, TokenZeroDoesNothing) {
  VyrErrorReportAddI32(0, 1, 2);
  VyrErrorReportFinalizeSession(0, nullptr, &errorText);
  EXPECT_EQ(errorText, nullptr);
}

TEST_F(Exports, FailedHostAllocationsGiveAStatusAndLeakNothing) {
  for (long n = 1; n <= 4; ++n) {
    oxkrtTesting::failAllocation(n);
    const int32_t code = VyrGetStatusString(kErrorOutOfMemory, 3, &output, &errorText);
    // Switched off before the checks, so the failure covers only the call under test. Code 0 is
    // accepted too, because not every n has to hit an allocation the call depends on.
    oxkrtTesting::failAllocation(0);
    EXPECT_TRUE(code == 0 || code == kErrorOutOfMemory) << n << ": " << code;
    for (LStrHandle* h : {&output, &errorText})
      if (*h) oxkrtTest::dispose(*h);
  }
}

TEST_F(Exports, FailedFrameworkAllocationsAreSurvived) {
  for (long n = 1; n <= 12; ++n) {
    qzpalTesting::failAllocation(n);
    uint32_t token = 0;
    // The token is not asserted: if creation fails and leaves it 0, the calls below do nothing, as
    // TokenZeroDoesNothing shows. Only the status string's code is checked.
    VyrErrorReportCreateSession(&token);
    VyrErrorReportAddAttributeAndI32(token, 0x1225, 5);
    VyrErrorReportAddWString(token, 177, nullptr);
    VyrErrorReportFinalizeSession(token, nullptr, &errorText);
    const int32_t code = VyrGetStatusString(kErrorOutOfMemory, 3, &output, &errorText);
    qzpalTesting::failAllocation(0);
    EXPECT_TRUE(code == 0 || code == kErrorOutOfMemory) << n << ": " << code;
    // Emptied each round, so the next n starts from null handles again.
    for (LStrHandle* h : {&output, &errorText})
      if (*h) oxkrtTest::dispose(*h);
  }
}

}  // namespace
