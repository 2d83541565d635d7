// The framework's string packs, status texts and error reporter.
#include <gtest/gtest.h>

#include <set>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/errorReporting.h>
#include <qzvyx/tGenericStatusDescription.h>

#include "qzvyxfu_testing.h"
#include "reportingTesting.h"

namespace {

using namespace reportingTesting;
using nQZMDBG100::tIntrinsicTypeReportable;
using nQZMDBG100::tPropertyIDReportable;
using nQZMDBG100::tStatus2Description;
using nQZMSAI100::MAPIGetStatusString;
using nQZZELT100::tErrorReporter;

// The codes the library raises; each has a text in every language.
constexpr int32_t kLibraryCodes[] = {
    kErrorOutOfMemory,                kErrorWrongClass,                 kErrorValueBeyond32Bits,
    kErrorNullOutput,                 kErrorAttributeClassMismatch,     kErrorNoReaderOrWriter,
    kErrorNoSuchToken,                kErrorInvalidParameter,           kErrorNullHandle,
    kErrorBufferTooSmall,             kErrorConversionToMultiByte,      kErrorConversionToWide,
    kErrorRangeBoundsReversed,        kErrorNewerVersionRequired,       kErrorVersionTooOld,
    kErrorResourceNotAvailable,       kErrorMissingObject,              kErrorItemNotSupported,
    kErrorAttributeChangeRefused,     kErrorMoreThanOneTerminal,        kErrorChannelsDisagreeNoName,
    kErrorChannelsDisagreeOneName,    kErrorChannelsDisagree,           kErrorTimingAttributesDisagree,
    kErrorDevicesDisagree,            kErrorNameEmpty,                  kErrorNameInvalidCharacter,
    kErrorNameLeadingSpace,           kErrorNameTrailingSpace,          kErrorNameLeadingUnderscore,
    kErrorNameTooLong,                kWarningEndOfData,                kErrorMemoryFull,
    kErrorU64Conversion,              kErrorAttributeNotSupported,      kErrorAttributeHasNoValue,
    kErrorCallerReported,             kErrorRemoteSessionsNotSupported, kErrorAbortRegistration,
    kErrorSampleCountBelowAll,        kErrorInvalidWaveformTiming,      kErrorHostEventsNotSupported,
    kErrorRefnumRegistration,         kErrorRefnumUnregistration,       kErrorDigitalResize,
};

// Grouped by what character ranges can tell apart: the three Latin languages share one value,
// because no range separates them.
enum tScript { kLatin, kJapanese, kKorean, kChinese };
// Indexed by the language number, as kPackClassNames is, so both must keep one order: 0 to 2 are
// Latin, 3 is Japanese, 4 Korean and 5 Chinese.
constexpr tScript kScripts[6] = {kLatin, kLatin, kLatin, kJapanese, kKorean, kChinese};

// Hiragana and katakana are neighbouring blocks, so one range covers both.
bool isKana(char16_t c) { return c >= 0x3040 && c <= 0x30FF; }
// Precomposed syllables; single jamo lie outside this range.
bool isHangul(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
// Japanese and Chinese share these ideographs, so a hit here does not settle the language by
// itself.
bool isHan(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// Whether the text is written in the script of its language.
bool isInScript(const std::u16string& text, tScript script) {
  // The flags gather over the whole text, so one character is enough to set one, and Latin names
  // or digits inside an Asian text do no harm.
  bool kana = false, hangul = false, han = false, nonLatin = false;
  for (char16_t c : text) {
    kana |= isKana(c);
    hangul |= isHangul(c);
    han |= isHan(c);
    // Accented letters such as é (0xE9) stay below the limit, but a typographic apostrophe
    // (0x2019) lies above it and would fail a French text.
    nonLatin |= c > 0x24F;
  }
  switch (script) {
    // An empty text passes here, while the other three cases need at least one character of their
    // script.
    case kLatin: return !nonLatin;
    // Han without kana is accepted because a short Japanese text may have no kana. A Chinese text
    // would pass too, so this check alone does not tell the two apart.
    case kJapanese: return kana || han;
    // Han may appear beside hangul, but a single kana rules the text out.
    case kKorean: return hangul && !kana;
    case kChinese: return han && !kana && !hangul;
  }
  // Reached only with a value outside the enum, since each enumerator returns above.
  return false;
}

// kErrorNullOutput raised at oxkread line 120, with the attribute 0x1234 and the value 5.
tStatus2 attributeError() {
  tStatus2 build;
  auto* description = new tStatus2Description;
  // The items appear in the report in the order they are added. The reportable's type decides the
  // format: this one prints as 0x1234, the integer below as plain 5.
  description->addReportItem(nQZMDBG100::kReportKeyPropertyID, tPropertyIDReportable(0x1234, build), build);
  description->addReportItem(nQZMDBG100::kReportKeyAttributeValue, tIntrinsicTypeReportable<int32_t>(5, build),
                             build);
  EXPECT_TRUE(build.isOK());
  tStatus2 status;
  // In debug mode these arguments come out as the Component, File and Line of the report.
  status.setCode(kErrorNullOutput, "qzoxkai_nr_mbcs", "oxkread", 120, description);
  return status;
}

// Each call makes its own reporter, so neither pack nor debug mode carries over. A null taskName
// leaves the task line out, whereas an empty name still prints one.
tWideString reportOf(const char* packClass, const tStatus2& reported, const tWideString* taskName, bool debug) {
  tErrorReporter reporter(packClass);
  reporter.setDebugMode(debug);
  tWideString report;
  // Kept apart from the reported status: that one is input, this one receives a failure of the
  // reporting itself.
  tStatus2 status;
  reporter.createErrorReport(reported, taskName, report, status);
  EXPECT_TRUE(status.isOK()) << status.getCode();
  return report;
}

TEST(StringPack, EachClassIsMadeByNameAndSpeaksItsLanguage) {
  // A baseline rather than zero, so that packs alive before the test do not count against it.
  int live = qzvyxTesting::liveStringPackCount();
  for (uint32_t language = 0; language < 6; ++language) {
    int32_t code = 0;
    nQZORB100::tClass cls = nQZORB100::tClass::forName(kPackClassNames[language], code);
    nQZORB100::tObject* object = cls.newInstance(code);
    ASSERT_EQ(code, 0) << kPackClassNames[language];
    // The cast gives a second view of the same instance. The base pointer is kept as well, because
    // deleteInstance takes that one back.
    auto* pack = nQZORB100::orbCast<nQZZELT100::iStringResource>(object);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getLanguage(), language);
    // A text that is not empty shows that getString replaces the content and does not append to
    // it.
    tWideString text = u"previous";
    tStatus2 status;
    pack->getString(nQZZELT100::kStringGroupTerm, 89, status, text);
    EXPECT_EQ(text, kVoltage[language]);
    // The same text goes in again, still holding the word from the first lookup, so a failed
    // lookup that cleared it would be noticed.
    pack->getString(nQZZELT100::kStringGroupTerm, 5000, status, text);
    EXPECT_EQ(status.getCode(), kErrorItemNotSupported);
    EXPECT_EQ(text, kVoltage[language]) << "a missing entry leaves the text";
    cls.deleteInstance(object, code);
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(qzvyxTesting::liveStringPackCount(), live);
}

TEST(StatusString, EveryLibraryCodeHasATextInEachLanguageInItsScript) {
  for (int32_t code : kLibraryCodes) {
    // A set keeps equal texts once: if one language fell back to the English text, five entries
    // would remain instead of six.
    std::set<std::u16string> texts;
    for (uint32_t language = 0; language < 6; ++language) {
      tStatus2 status;
      const char16_t* text = MAPIGetStatusString(code, language, status);
      // Must stop the test on null, because the lines below build a std::u16string from the
      // pointer.
      ASSERT_NE(text, nullptr) << code << " in language " << language;
      EXPECT_TRUE(status.isOK());
      EXPECT_TRUE(isInScript(text, kScripts[language])) << code << ": " << utf8(text);
      texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 6u) << code << " has the same text in two languages";
  }
}

TEST(StatusString, OtherLanguagesAreEnglishAndUnknownCodesHaveNoText) {
  tStatus2 status;
  // The languages run from 0 to 5, so 9 and the largest uint32_t both test the fallback. Wrapping
  // the result in a string compares characters, not addresses.
  EXPECT_EQ(std::u16string(MAPIGetStatusString(kErrorOutOfMemory, 9, status)), u"Memory allocation failed.");
  EXPECT_EQ(std::u16string(MAPIGetStatusString(kErrorOutOfMemory, 0xFFFFFFFFu, status)), u"Memory allocation failed.");
  EXPECT_EQ(MAPIGetStatusString(-123456, 0, status), nullptr);
  EXPECT_EQ(MAPIGetStatusString(0, 2, status), nullptr);
  EXPECT_TRUE(status.isOK()) << "a code without text is no error";

  tStatus2 failed;
  // With a status that has already failed, even a code that has a text yields null, and the
  // earlier code must survive.
  failed.setCode(-1, "caller", "here", 1);
  EXPECT_EQ(MAPIGetStatusString(kErrorOutOfMemory, 0, failed), nullptr);
  EXPECT_EQ(failed.getCode(), -1);
}

TEST(ErrorReporter, EnglishReportLayout) {
  tStatus2 reported = attributeError();
  tWideString task = u"MyTask";
  // Blank lines part three blocks: the status text, the items with the task name, and the status
  // code. Debug mode extends the last block by component, file and line.
  EXPECT_EQ(utf8(reportOf(kPackClassNames[0], reported, &task, true)),
            "A required output pointer is null.\n"
            "\n"
            "Attribute: 0x1234\n"
            "Value: 5\n"
            "Task Name: MyTask\n"
            "\n"
            "Status Code: -200604\n"
            "Component: qzoxkai_nr_mbcs\n"
            "File: oxkread\n"
            "Line: 120");
  // Without a task name and debug mode those lines vanish, but the separation of the blocks stays.
  EXPECT_EQ(utf8(reportOf(kPackClassNames[0], reported, nullptr, false)),
            "A required output pointer is null.\n"
            "\n"
            "Attribute: 0x1234\n"
            "Value: 5\n"
            "\n"
            "Status Code: -200604");
}

TEST(ErrorReporter, ReportIsInThePackLanguageAndNamesTaskAndItems) {
  // Both label tables follow the language numbers: English, French, German, Japanese, Korean,
  // Chinese.
  const char16_t* attributeLabel[6] = {u"Attribute: ", u"Attribut: ", u"Eigenschaft: ",
                                       u"プロパティ: ", u"속성: ",     u"属性: "};
  const char16_t* taskLabel[6] = {u"Task Name: ", u"Nom de la tâche: ", u"Taskname: ",
                                  u"タスク名: ",  u"작업 이름: ",       u"任务名称: "};
  tStatus2 reported = attributeError();
  tWideString task = u"MyTask";
  std::set<tWideString> reports;
  for (uint32_t language = 0; language < 6; ++language) {
    tWideString report = reportOf(kPackClassNames[language], reported, &task, false);
    tStatus2 status;
    // The report must open up the same text that the plain lookup returns, so the two cannot drift
    // apart.
    EXPECT_TRUE(contains(report, MAPIGetStatusString(kErrorNullOutput, language, status))) << utf8(report);
    EXPECT_TRUE(contains(report, tWideString(attributeLabel[language]) + u"0x1234")) << utf8(report);
    EXPECT_TRUE(contains(report, tWideString(taskLabel[language]) + u"MyTask")) << utf8(report);
    EXPECT_TRUE(contains(report, u"-200604")) << utf8(report);
    EXPECT_FALSE(contains(report, u"oxkread")) << "where the code was raised shows in debug mode only";
    reports.insert(report);
  }
  EXPECT_EQ(reports.size(), 6u);
}

TEST(ErrorReporter, TitlesContextsUnknownKeysAndEmptyValues) {
  tStatus2 build;
  auto* description = new nQZMSTS100::tGenericStatusDescription;
  // The context gets its own line ahead of the added items, here "Kontext: Dev1/ai0".
  description->set(nQZMDBG100::kUsageErrorContext, u"Dev1/ai0", build);
  // Headers follow the status text, one line each. Id 1 has a title in the pack.
  description->addHeader(1, build);
  description->addHeader(77, build);  // no title of that id: its number
  // No label exists for key 999, so the line falls back to a general word and the number: "Eintrag
  // 999: 7".
  description->addReportItem(999, tIntrinsicTypeReportable<uint32_t>(7, build), build);
  // The empty vector must print as "(leer)", so that the label does not stand there without a
  // value.
  description->addReportItem(nQZMDBG100::kReportKeyAllowedValues,
                             nQZMDBG100::tEnumPropertyReportable(0x1225, nQZMDBG100::tVector<int32_t>{}, build),
                             build);
  ASSERT_TRUE(build.isOK());
  tStatus2 reported;
  reported.setCode(kErrorAttributeChangeRefused, "qzoxkai_nr_mbcs", "oxkattributes", 7, description);

  EXPECT_EQ(utf8(reportOf(kPackClassNames[2], reported, nullptr, false)),
            "Die Eigenschaft kann nur geändert werden, wenn die Änderung sofort übernommen wird.\n"
            "Der angeforderte Wert wird für diese Eigenschaft nicht unterstützt.\n"
            "77\n"
            "\n"
            "Kontext: Dev1/ai0\n"
            "Eintrag 999: 7\n"
            "Zulässige Werte: (leer)\n"
            "\n"
            "Statuscode: -200557");
}

TEST(ErrorReporter, CodesWithoutTextWarningsAndEmptyTaskNames) {
  tStatus2 unknown;
  unknown.setCode(-123456, "qzoxkai_nr_mbcs", "oxktask", 3);
  tWideString empty;
  // The unknown code gets a general sentence instead of an empty first line. The empty name is not
  // null, so its label is printed with nothing after it.
  EXPECT_EQ(utf8(reportOf(kPackClassNames[0], unknown, &empty, false)),
            "No description is available for this status code.\n"
            "\n"
            "Task Name: \n"
            "\n"
            "Status Code: -123456");

  tStatus2 warning;
  warning.setCode(kWarningEndOfData, "", "", 0);
  EXPECT_EQ(utf8(reportOf(kPackClassNames[1], warning, nullptr, true)),
            "Les données sérialisées se sont terminées avant qu'une valeur soit complète.\n"
            "\n"
            "Code d'état: 88800");
}

TEST(ErrorReporter, FailuresLeaveTheReportAsItWas) {
  tStatus2 reported = attributeError();
  tWideString report = u"before";

  // The constructor takes no status, so the unknown class name shows up at the first
  // createErrorReport.
  tErrorReporter noSuchPack("nQZLESR100::tOXKKlingonStringPack");
  tStatus2 status;
  noSuchPack.createErrorReport(reported, nullptr, report, status);
  EXPECT_EQ(status.getCode(), kErrorWrongClass);
  EXPECT_EQ(report, u"before");

  tErrorReporter reporter(kPackClassNames[3]);
  tStatus2 failed;
  failed.setCode(-1, "caller", "here", 1);
  reporter.createErrorReport(reported, nullptr, report, failed);
  EXPECT_EQ(failed.getCode(), -1);
  EXPECT_EQ(report, u"before");

  // Set after the reporter was constructed, so the lookup made for the report is what fails. The
  // setting lasts until it is reset with 0, which comes before the checks to keep it out of later
  // tests.
  qzvyxTesting::failStringPackLookups(kErrorOutOfMemory);
  tStatus2 lookup;
  reporter.createErrorReport(reported, nullptr, report, lookup);
  qzvyxTesting::failStringPackLookups(0);
  EXPECT_EQ(lookup.getCode(), kErrorOutOfMemory);
  EXPECT_EQ(report, u"before");
}

TEST(ErrorReporter, DestroysItsPack) {
  int live = qzvyxTesting::liveStringPackCount();
  {
    tErrorReporter reporter(kPackClassNames[4]);
    // The pack exists from construction on, not from the first report, and the end of the scope
    // must release it.
    EXPECT_EQ(qzvyxTesting::liveStringPackCount(), live + 1);
    EXPECT_TRUE(reporter.getDebugMode());
  }
  EXPECT_EQ(qzvyxTesting::liveStringPackCount(), live);
}

}  // namespace
