// The localized string packs: which language the library's text for people is
// in (the host's, or one set through the error-report exports), the objects
// that own a created pack, and the localized-string callback handed to the
// framework.
#pragma once

#include <cstdint>

#include <qzvyx/errorReporting.h>

#include "source/qzoxkai/text/oxkstringPackNames.h"

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

// The report-language settings, process-wide words read and written
// atomically. The override code (initially 0) counts only while the
// use-default flag (initially set) is clear.
// Sets the override code (0 English, 1 French, 2 German, 3 Japanese, 4 Korean,
// 5 Simplified Chinese, any other value English) and clears the flag.
void setReportLanguageOverride(uint32_t language);
// Sets the flag: the host's language is used again.
void useDefaultReportLanguage();
uint32_t getReportLanguageOverride();
bool isDefaultReportLanguageUsed();

// The string format of all extended error text (initially 0): 1 is UTF-8,
// any other value the system code page.
inline constexpr uint32_t kErrorReportFormatUTF8 = 1;
void setErrorReportStringFormat(uint32_t format);
uint32_t getErrorReportStringFormat();

// The current report language: the host's with the use-default flag set,
// else the override's.
tReportLanguage getReportLanguage();
// The string-pack class name of the current report language.
const tNarrowString& getStringPackClassName();

// The host's language (through GetLangStr, compared with PStrCmp against
// "French", "German", "Japanese", "Korean", then "ChineseS") as a code of the
// string-pack order; anything else is English. The override plays no part.
enum tHostLanguageCode : uint32_t {
  kHostEnglish = 1,
  kHostFrench = 2,
  kHostGerman = 3,
  kHostJapanese = 4,
  kHostKorean = 5,
  kHostChineseSimplified = 6,
};
uint32_t getHostLanguageCode();

// Owns one string pack of the host's language (whatever the override says),
// made on first use and destroyed through its class with the accessor.
class tZELTstringPackAccessor {
 public:
  tZELTstringPackAccessor() = default;
  virtual ~tZELTstringPackAccessor();
  tZELTstringPackAccessor(const tZELTstringPackAccessor&) = delete;
  tZELTstringPackAccessor& operator=(const tZELTstringPackAccessor&) = delete;

  // The pack, made when the accessor holds none yet; null when it could not
  // be made (the status says why: kErrorOutOfMemory for the class name, the object
  // library's code for an unknown class, kErrorWrongClass for a class without the
  // string interface).
  nQZZELT100::iStringResource* getStringPack(tStatus2& status);
  // The pack made so far, or null.
  nQZZELT100::iStringResource* getHeldStringPack() const { return _pack; }

 private:
  nQZZELT100::iStringResource* _pack = nullptr;
};

// The term of group 5 from the accessor's pack, handed to the adder: kErrorResourceNotAvailable
// when the accessor holds no pack.
void getAuxiliaryTermString(tZELTstringPackAccessor& accessor, uint32_t termId,
                            nQZDPAI100::iItemAdder<char16_t>& adder, tStatus2& status);

// A new pack of the class name, as its string interface; null when the
// status holds an error or the pack could not be made (the object library's
// code, or kErrorWrongClass for a class without the string interface, raised with
// `source`).
nQZZELT100::iStringResource* makeStringPack(const char* className, const char* source, tStatus2& status);
// Destroys a pack through its class; null does nothing.
void deleteStringPack(nQZZELT100::iStringResource* pack);

// Gives the framework the measurement names of the current report language
// (kinds 1 to 10) while a channel-creation call runs. Its pack is made in the
// constructor; a pack that could not be made answers every request kErrorMissingObject.
class tLocalizedStringResourceCallback : public virtual nQZMSAI100::iLocalizedStringResourceCallback {
 public:
  tLocalizedStringResourceCallback();
  ~tLocalizedStringResourceCallback() override;
  tLocalizedStringResourceCallback(const tLocalizedStringResourceCallback&) = delete;
  tLocalizedStringResourceCallback& operator=(const tLocalizedStringResourceCallback&) = delete;

  // Nothing when the status holds an error; kErrorMissingObject without a pack; kErrorItemNotSupported
  // for a kind outside 1 to 10. A pack that fails leaves `text` as it was and
  // the status unchanged.
  void getLocalizedString(int32_t kind, tWideString& text, tStatus2& status) override;

 private:
  nQZZELT100::iStringResource* _pack = nullptr;
};

}  // namespace nQZOXKAI100
