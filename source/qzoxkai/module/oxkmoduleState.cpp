// The library's static state, constructed in this order before the module
// entry sees process attach and destroyed in reverse after process detach.
#include "source/qzoxkai/text/oxkstringPackNames.h"
#include "utilities/statusRecord.h"
#include <qzstatus/statusSources.h>

namespace nQZOXKAI100 {

namespace {

tNarrowString gStringPackClassNames[kReportLanguageCount] = {
    tNarrowString("nQZLESR100::tOXKEnglishStringPack"),
    tNarrowString("nQZLESR100::tOXKFrenchStringPack"),
    tNarrowString("nQZLESR100::tOXKGermanStringPack"),
    tNarrowString("nQZLESR100::tOXKJapaneseStringPack"),
    tNarrowString("nQZLESR100::tOXKKoreanStringPack"),
    tNarrowString("nQZLESR100::tOXKChinese_sStringPack"),
};

}  // namespace

const tNarrowString& stringPackClassName(tReportLanguage language) {
  return gStringPackClassNames[language < 0 || language >= kReportLanguageCount ? kReportEnglish : language];
}

void checkStringPackNames(nQZMDBG100::tStatus2& status) {
  static constexpr const char* kSource = nStatusSource::kStringPackClassNameAccessor;
  // Each pack raises at a line of its own, so the first failure decides the code.
  static constexpr uint32_t kLines[kReportLanguageCount] = {41, 42, 43, 44, 45, 46};
  for (int i = 0; i < kReportLanguageCount; ++i)
    if (gStringPackClassNames[i].allocationFailed() && status.isNotFatal())
      status.setCode(kErrorOutOfMemory, kComponent, kSource, kLines[i]);
}

}  // namespace nQZOXKAI100
