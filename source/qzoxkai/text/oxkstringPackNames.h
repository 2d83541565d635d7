// The class names of the six localized string packs, built at load.
#pragma once

#include <qzmdbg/tStatus2.h>

#include "utilities/narrowString.h"

namespace nQZOXKAI100 {

enum tReportLanguage : int32_t {
  kReportEnglish = 0,
  kReportFrench,
  kReportGerman,
  kReportJapanese,
  kReportKorean,
  kReportChineseSimplified,
  kReportLanguageCount
};

// The string-pack class name of a report language.
const tNarrowString& stringPackClassName(tReportLanguage language);

// kErrorOutOfMemory for the first string-pack class name whose allocation failed.
void checkStringPackNames(nQZMDBG100::tStatus2& status);

}  // namespace nQZOXKAI100
