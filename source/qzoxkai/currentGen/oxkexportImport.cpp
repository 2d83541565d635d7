/*
 * Turns a host text into a wide string, converting only once the working string has been made.
 */
#include "source/qzoxkai/currentGen/oxkexportImport.h"

#include "hostbinding/hostStrings.h"

namespace nQZOXKAI100 {

tCaseInsensitiveWString configurationText(LStrHandle text, nQZMDBG100::tStatus2& status, uint32_t line) {
  tCaseInsensitiveWString out;
  if (makeWorkingString(out, kExportImportSource, line, status)) hostStringToWideString(text, out, status);
  return out;
}

}  // namespace nQZOXKAI100
