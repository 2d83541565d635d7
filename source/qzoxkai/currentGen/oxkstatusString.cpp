// The status-string exports: the text of a status code in a language, as
// multibyte text in that language's code page or as UTF-8, host text from
// the system code page to UTF-8, and the editor's localized terms. Not
// traced; no task lock; each in the frame, so that storage a conversion
// cannot have is the call's status.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/errorReporting.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "utilities/codePage.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

// The code-page selector of a status-string language: 1252 for English,
// French and German, 932 Japanese, 949 Korean, 936 Simplified Chinese.
int32_t getStatusStringCodePageSelector(uint32_t language) {
  switch (language) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    default: return 1;
  }
}

enum class tTextForm { codePageOfLanguage, utf8 };

// The text of `code`; an error gets its text in `errorText`.
int32_t getStatusString(int32_t code, uint32_t language, LStrHandle* output, LStrHandle* errorText, tTextForm form) {
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    const char16_t* text = nQZMSAI100::MAPIGetStatusString(code, language, status);
    if (!text || status.isFatal()) return;
    std::string bytes;
    if (form == tTextForm::utf8)
      wideToUtf8StringWithStatus(text, bytes, status);
    else
      wideToMultiByteStringWithStatus(text, bytes, getStatusStringCodePageSelector(language), status);
    if (status.isFatal()) return;
    if (!output) return void(QZ_SET_STATUS(status, kErrorNullOutput));  // nowhere to put the text
    tStatusBridge bridge(status);
    convertByteStringToHostString(bytes, *output, bridge);
  });
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrGetStatusString(int32_t code, uint32_t language, LStrHandle* text, LStrHandle* errorText) {
  return getStatusString(code, language, text, errorText, tTextForm::codePageOfLanguage);
}

QZOXKAI_API int32_t VyrGetStatusStringUTF8(int32_t code, uint32_t language, LStrHandle* text,
                                           LStrHandle* errorText) {
  return getStatusString(code, language, text, errorText, tTextForm::utf8);
}

QZOXKAI_API int32_t ConvertCpmbStringToUTF8(LStrHandle input, LStrHandle* output) {
  return runUntracedExport([&](tStatus2& status) {
    std::string bytes;
    {
      tStatusBridge bridge(status);
      convertHostStringToByteString(input, bytes, bridge);
    }
    tCaseInsensitiveWString wide;
    multiByteToWideStringWithStatus(bytes, wide, status);
    std::string utf8;
    wideToUtf8StringWithStatus(wide.str(), utf8, status);
    if (status.isFatal()) return;
    if (!output) return void(QZ_SET_STATUS(status, kErrorNullOutput));
    tStatusBridge bridge(status);
    setHostStringUtf8Bytes(utf8, *output, bridge);
  });
}

}  // extern "C"

// A localized term of the editor (group 5 of the host language's pack),
// handed to the adder.
QZOXKAI_API void getAuxiliaryTermStringFromZelt(uint32_t termId, nQZDPAI100::iItemAdder<char16_t>& adder,
                                                nQZMDBG100::tStatus2& status) {
  if (status.isFatal()) return;
  // The caller's status goes through the frame's and comes back with the
  // outcome; storage the work could not have is the frame's code.
  const int32_t code = runUntracedExport([&](tStatus2& local) {
    local = status;
    tZELTstringPackAccessor accessor;
    accessor.getStringPack(local);
    if (local.isNotFatal()) getAuxiliaryTermString(accessor, termId, adder, local);
    status = local;
  });
  if (code < 0 && status.isNotFatal()) status.setCode(code, kComponent, kFrameSource, QZ_OWN_LINE);
}
