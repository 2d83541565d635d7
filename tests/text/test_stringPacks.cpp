// The report language (the host's, or the override), the string-pack
// accessor, the localized-string callback and the auxiliary-term export.
#include <gtest/gtest.h>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/errorReporting.h>

#include "oxkrt_testing.h"
#include "qzvyxfu_testing.h"
#include "reportingTesting.h"
#include "source/qzoxkai/text/oxkstringPack.h"

namespace nQZOXKAI100 {
namespace {

using namespace reportingTesting;

// An object registered under a string-pack class name that is no string pack:
// it shadows the real class for as long as the registration lives.
class tNotAStringPack : public nQZORB100::tObject {
 public:
  // Constructor and destructor keep the count of instances, so a test can tell that a refused
  // object was destroyed.
  tNotAStringPack() { ++live; }
  ~tNotAStringPack() override { --live; }
  // Answers for its own class and leaves the rest to tObject. It does not offer the string
  // interface, so a cast to that gives null.
  const void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) const override {
    int32_t code = 0;
    return id == getClass(code).getClassID() ? this : tObject::___CPPKRLDynamicCast(id);
  }
  // Forwards to the const version so that both give the same answer. Casting const away is sound
  // because this object is not const here.
  void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) override {
    return const_cast<void*>(static_cast<const tNotAStringPack*>(this)->___CPPKRLDynamicCast(id));
  }
  // The factory the registration calls; nothrow turns a failed allocation into null instead of an
  // exception.
  static nQZORB100::tObject* make() { return new (std::nothrow) tNotAStringPack; }
  static inline int live = 0;
};

// Registers tNotAStringPack under the given name for the lifetime of this object.
struct tShadowedPackClass {
  explicit tShadowedPackClass(const char* name) : implementation{name}, registration(implementation, &tNotAStringPack::make) {}
  // Declared before registration, which refers to it: members are built in this order and
  // destroyed in reverse.
  nQZORB100::tClassImplementation implementation;
  nQZORB100::tClassRegistration registration;
};

class StringPacks : public ::testing::Test {
 protected:
  // Language, override and module are shared by the whole process, so each test starts from known
  // values. The pack count is taken last, as the baseline for TearDown.
  void SetUp() override {
    oxkrtTesting::reset();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    useDefaultReportLanguage();
    livePacks = qzvyxTesting::liveStringPackCount();
  }
  // Undoes what a test may have changed, including a forced lookup failure. The test body's locals
  // are already destroyed by now, so any pack above the baseline has leaked.
  void TearDown() override {
    useDefaultReportLanguage();
    qzvyxTesting::failStringPackLookups(0);
    oxkrtTesting::reset();
    SetOXKRTModule(0);
    EXPECT_EQ(qzvyxTesting::liveStringPackCount(), livePacks) << "a string pack was not destroyed";
    EXPECT_EQ(tNotAStringPack::live, 0);
  }
  // Returns a std::string so that comparisons look at the text and not at pointers.
  static std::string className() { return getStringPackClassName().c_str(); }

  int livePacks = 0;
};

TEST_F(StringPacks, HostLanguageNameChoosesThePack) {
  struct tCase {
    // The pack field is an index into kPackClassNames.
    const char* hostLanguage;
    int pack;
    uint32_t hostCode;
  } cases[] = {
      {"English", 0, kHostEnglish}, {"French", 1, kHostFrench},   {"German", 2, kHostGerman},
      {"Japanese", 3, kHostJapanese}, {"Korean", 4, kHostKorean}, {"ChineseS", 5, kHostChineseSimplified},
      {"Chinese", 0, kHostEnglish}, {"", 0, kHostEnglish},        {"french", 0, kHostEnglish},
      {"GermanX", 0, kHostEnglish}, {"Korea", 0, kHostEnglish},
  };
  for (const tCase& c : cases) {
    oxkrtTesting::setLanguage(c.hostLanguage);
    EXPECT_EQ(className(), kPackClassNames[c.pack]) << c.hostLanguage;
    EXPECT_EQ(getHostLanguageCode(), c.hostCode) << c.hostLanguage;
  }
}

TEST_F(StringPacks, OverrideChoosesThePackUntilTheDefaultIsUsedAgain) {
  // With a German host, pack 0 for an unknown override cannot be mistaken for the host's own
  // choice, which is pack 2.
  oxkrtTesting::setLanguage("German");
  struct tCase {
    uint32_t code;
    int pack;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}, {9, 0}, {0xFFFFFFFFu, 0}};
  for (const tCase& c : cases) {
    setReportLanguageOverride(c.code);
    EXPECT_EQ(className(), kPackClassNames[c.pack]) << c.code;
    EXPECT_EQ(getHostLanguageCode(), kHostGerman) << "the host's language ignores the override";
  }
  useDefaultReportLanguage();
  // Back to the host's German, so the last override has no lasting effect.
  EXPECT_EQ(className(), kPackClassNames[2]);
}

TEST_F(StringPacks, OverrideRulesTheErrorTextButNotTheAuxiliaryTerms) {
  oxkrtTesting::setLanguage("German");
  // Host and override differ on purpose, so each text below shows which of the two it followed.
  setReportLanguageOverride(3);

  nQZZELT100::tErrorReporter reporter(getStringPackClassName().c_str());
  reporter.setDebugMode(false);
  tStatus2 reported, status;
  reported.setCode(kErrorNullOutput, "qzoxkai_nr_mbcs", "oxkread", 12);
  tWideString report;
  reporter.createErrorReport(reported, nullptr, report, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  // The report must contain the status text in language 3, the override.
  EXPECT_TRUE(contains(report, nQZMSAI100::MAPIGetStatusString(kErrorNullOutput, 3, status))) << utf8(report);

  tKeepingAdder adder;
  getAuxiliaryTermStringFromZelt(89, adder, status);
  EXPECT_TRUE(status.isOK()) << status.getCode();
  // The term is German, the host's language, although the override is still in force.
  EXPECT_EQ(adder.items, std::vector<tWideString>{u"Spannung"});
}

TEST_F(StringPacks, AuxiliaryTermIsInTheHostLanguage) {
  const char* hosts[6] = {"English", "French", "German", "Japanese", "Korean", "ChineseS"};
  // Both hosts and kVoltage are indexed by language in the same order.
  for (int i = 0; i < 6; ++i) {
    oxkrtTesting::setLanguage(hosts[i]);
    tKeepingAdder adder;
    tStatus2 status;
    getAuxiliaryTermStringFromZelt(89, adder, status);
    EXPECT_TRUE(status.isOK()) << hosts[i];
    EXPECT_EQ(adder.items, std::vector<tWideString>{kVoltage[i]}) << hosts[i];
  }
}

TEST_F(StringPacks, AuxiliaryTermFailures) {
  tKeepingAdder adder;
  tStatus2 failed;
  failed.setCode(-1, "caller", "here", 1);
  // An error from the caller stops the export, and its code and component stay as they were.
  getAuxiliaryTermStringFromZelt(89, adder, failed);
  EXPECT_EQ(failed.getCode(), -1);
  EXPECT_STREQ(failed.getComponent(), "caller");

  tStatus2 unknown;
  getAuxiliaryTermStringFromZelt(5000, adder, unknown);
  EXPECT_EQ(unknown.getCode(), kErrorItemNotSupported);

  // An accessor that has not made its pack has nothing to look in.
  tZELTstringPackAccessor accessor;
  tStatus2 noPack;
  // getStringPack was not called first, and this function does not make the pack itself, so it
  // raises an error under the accessor's own file name.
  getAuxiliaryTermString(accessor, 27, adder, noPack);
  EXPECT_EQ(noPack.getCode(), kErrorResourceNotAvailable);
  EXPECT_STREQ(noPack.getFile(), "tZELTstringPackAccessor");
  EXPECT_EQ(noPack.getLine(), 107u);
  EXPECT_STREQ(noPack.getComponent(), "qzoxkai_nr_mbcs");
  // The adder is shared by all three calls, so this shows that none of them delivered a text.
  EXPECT_TRUE(adder.items.empty());
}

TEST_F(StringPacks, AccessorFollowsTheHostAndMakesItsPackOnce) {
  oxkrtTesting::setLanguage("Korean");
  // The override asks for French, but the accessor has to take the host's Korean.
  setReportLanguageOverride(1);
  tZELTstringPackAccessor accessor;
  tStatus2 status;
  nQZZELT100::iStringResource* pack = accessor.getStringPack(status);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->getLanguage(), nQZMSAI100::kStatusStringKorean);
  // The second call returns the same pointer, and the count confirms that only one pack was made.
  EXPECT_EQ(accessor.getStringPack(status), pack);
  EXPECT_EQ(qzvyxTesting::liveStringPackCount(), livePacks + 1);
  tKeepingAdder adder;
  getAuxiliaryTermString(accessor, 27, adder, status);
  EXPECT_EQ(adder.items, std::vector<tWideString>{u"새 작업"});
}

TEST_F(StringPacks, ClassWithoutTheStringInterfaceIsDestroyedAndRefused) {
  oxkrtTesting::setLanguage("German");
  // The host is German, so the accessor looks up exactly this name and gets the substitute. The
  // shadow has to live until the end of the test, because the callback looks the class up too.
  tShadowedPackClass shadow(kPackClassNames[2]);
  tZELTstringPackAccessor accessor;
  tStatus2 status;
  EXPECT_EQ(accessor.getStringPack(status), nullptr);
  EXPECT_EQ(status.getCode(), kErrorWrongClass);
  // The object was made before the missing interface was noticed, so the accessor must destroy it
  // when refusing.
  EXPECT_EQ(tNotAStringPack::live, 0);

  // The callback keeps no pack, and says so when asked for text.
  tLocalizedStringResourceCallback callback;
  EXPECT_EQ(tNotAStringPack::live, 0);
  tWideString text = u"kept";
  tStatus2 asked;
  callback.getLocalizedString(1, text, asked);
  EXPECT_EQ(asked.getCode(), kErrorMissingObject);
  EXPECT_EQ(text, u"kept");
}

TEST_F(StringPacks, CallbackGivesTheMeasurementNamesOfTheReportLanguage) {
  struct tCase {
    int32_t kind;
    const char16_t* name;
  } cases[] = {{1, u"Principal Strain 2"},     {2, u"Principal Strain 1"}, {3, u"Principal Strain Angle"},
               {4, u"Cartesian Strain X"},     {9, u"Strain"},             {10, u"Voltage"}};
  tLocalizedStringResourceCallback english;
  for (const tCase& c : cases) {
    // Starts with other text, so a request that did nothing would not pass.
    tWideString text = u"previous";
    tStatus2 status;
    english.getLocalizedString(c.kind, text, status);
    EXPECT_TRUE(status.isOK()) << c.kind;
    EXPECT_EQ(text, c.name) << c.kind;
  }

  // The callback follows the override, unlike the accessor.
  oxkrtTesting::setLanguage("French");
  setReportLanguageOverride(2);
  // The pack is chosen on construction. This callback is made under override 2 and keeps German
  // after the override is dropped, while the one made afterwards takes the host's French.
  tLocalizedStringResourceCallback german;
  useDefaultReportLanguage();
  tLocalizedStringResourceCallback french;
  tWideString text;
  tStatus2 status;
  german.getLocalizedString(10, text, status);
  EXPECT_EQ(text, u"Spannung");
  french.getLocalizedString(10, text, status);
  EXPECT_EQ(text, u"Tension");
}

TEST_F(StringPacks, CallbackKindsOutsideOneToTenAreRefused) {
  tLocalizedStringResourceCallback callback;
  // 0 and 11 lie just outside the range at either end. A refused kind sets an error and leaves the
  // text alone.
  for (int32_t kind : {0, 11, -1, 80}) {
    tWideString text = u"previous";
    tStatus2 status;
    callback.getLocalizedString(kind, text, status);
    EXPECT_EQ(status.getCode(), kErrorItemNotSupported) << kind;
    EXPECT_STREQ(status.getFile(), "tLocalizedStringResourceCallback");
    EXPECT_EQ(text, u"previous") << kind;
  }
}

TEST_F(StringPacks, PackThatFailsLeavesThePreviousTextAndTheStatus) {
  tLocalizedStringResourceCallback callback;
  qzvyxTesting::failStringPackLookups(kErrorOutOfMemory);
  tWideString text = u"previous";
  tStatus2 status;
  callback.getLocalizedString(3, text, status);
  // The pack's own error is not passed on: the caller sees an unchanged status and has only the
  // unchanged text to go by.
  EXPECT_TRUE(status.isOK()) << status.getCode();
  EXPECT_EQ(text, u"previous");

  tStatus2 warning;
  warning.setCode(kWarningStoppedBeforeDone, "caller", "here", 1);
  callback.getLocalizedString(3, text, warning);
  // A warning held by the caller is kept and not replaced by the pack's failure.
  EXPECT_EQ(warning.getCode(), kWarningStoppedBeforeDone);
  EXPECT_EQ(text, u"previous");

  // A caller's error stops the request before the pack is asked.
  qzvyxTesting::failStringPackLookups(0);
  tStatus2 failed;
  failed.setCode(-1, "caller", "here", 1);
  callback.getLocalizedString(3, text, failed);
  EXPECT_EQ(failed.getCode(), -1);
  EXPECT_EQ(text, u"previous");
}

}  // namespace
}  // namespace nQZOXKAI100
