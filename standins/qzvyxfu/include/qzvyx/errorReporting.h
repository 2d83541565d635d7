// Error reporting of the driver framework: the localized string packs, the
// error reporter that turns a status into text for people, the status texts
// by language, and the callback interfaces through which the framework's
// callers hand it text.
#pragma once

#include <cstdint>

#include <qzmdbg/iVariantReportable.h>
#include <qzmdbg/tStatus2.h>
#include <qzorb/tObject.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/iItemAdder.h>
#include <qzvyx/qzvyx.h>

namespace nQZZELT100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

// String-pack groups.
enum : uint32_t {
  kStringGroupReport = 1,    // the words of an error report
  kStringGroupReportKey = 2, // the names of report keys (id = key)
  kStringGroupTitle = 3,     // report titles (id = description header)
  kStringGroupTerm = 5,      // editor terms and measurement names
};

// The text resources of one language. The six string-pack classes
// ("nQZLESR100::tOXK<Language>StringPack") are made by name through the
// object library and used through this interface.
class QZVYXFU_API iStringResource : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  // Replaces `text` with the entry (group, id); nothing when the status holds
  // an error; kErrorItemNotSupported (text unchanged) when the pack has no such
  // entry, kErrorOutOfMemory when the text cannot be stored.
  virtual void getString(uint32_t group, uint32_t id, tStatus2& status, tWideString& text) = 0;
  // The pack's language, as a status-string language (0 English ... 5
  // Simplified Chinese).
  virtual uint32_t getLanguage() const = 0;
};

// Builds the text of a status for people, in the language of a string pack:
// the code's text, the description's titles and report items (each "name:
// value"), the task name when one is given, the code and, in debug mode, the
// component, file and line the code was raised at.
class QZVYXFU_API tErrorReporter {
 public:
  // Makes the string pack of that class; a class that cannot be made (or
  // lacks the string interface) makes every report fail with its code.
  explicit tErrorReporter(const char* stringPackClassName);
  ~tErrorReporter();
  tErrorReporter(const tErrorReporter&) = delete;
  tErrorReporter& operator=(const tErrorReporter&) = delete;

  // Debug mode (on after construction) adds where the code was raised.
  void setDebugMode(bool debugMode) noexcept { _debugMode = debugMode; }
  bool getDebugMode() const noexcept { return _debugMode; }

  // Replaces `report` with the text of `reported`, naming the task when
  // `taskName` is given (even an empty one). Nothing when `status` holds an
  // error; on failure (`status` set) `report` is left as it was.
  void createErrorReport(const tStatus2& reported, const tWideString* taskName, tWideString& report,
                         tStatus2& status) const;

 private:
  void buildReport(const tStatus2& reported, const tWideString* taskName, tWideString& report,
                   tStatus2& local) const;
  nQZORB100::tObject* _packObject = nullptr;
  iStringResource* _pack = nullptr;
  int32_t _packCode = 0;
  bool _debugMode = true;
};

}  // namespace nQZZELT100

namespace nQZMSAI100 {

using nQZMDBG100::tWideString;

// Languages of status texts.
enum tStatusStringLanguage : uint32_t {
  kStatusStringEnglish = 0,
  kStatusStringFrench = 1,
  kStatusStringGerman = 2,
  kStatusStringJapanese = 3,
  kStatusStringKorean = 4,
  kStatusStringChineseSimplified = 5,
  kStatusStringLanguageCount = 6,
};

// The text of a status code in a language (any value past the last language
// is English), NUL-terminated and valid for the life of the process; null for
// a code that has no text, and when the status holds an error.
QZVYXFU_API const char16_t* MAPIGetStatusString(int32_t code, uint32_t language, tStatus2& status);

// Handed to the framework by callers that can give it localized text while
// it runs: kinds 1 to 10 are the measurement names of its channels.
class QZVYXFU_API iLocalizedStringResourceCallback {
 public:
  virtual ~iLocalizedStringResourceCallback();
  // Replaces `text` with the text of `kind`; on failure the status says why.
  virtual void getLocalizedString(int32_t kind, tWideString& text, tStatus2& status) = 0;
};

}  // namespace nQZMSAI100
