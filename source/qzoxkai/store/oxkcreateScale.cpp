/*
 * Carries scale names between host strings and the library's wide strings. Inbound, scaleString
 * converts the text and qualifyScaleName adds the application's store where the name lacks one;
 * outbound, returnScaleName strips the store part before writing to the caller's handle. Failures
 * travel in the status passed through the calls.
 */
#include "source/qzoxkai/store/oxkcreateScale.h"

#include <new>

#include <qzstatus/statusCodes.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "utilities/allocationOutcome.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {
namespace {

constexpr const char* kSource = nStatusSource::kCreateScale;

// A local string with room for a short name; false (raising at `line`) when
// it cannot be made.
bool makeString(tCaseInsensitiveWString& text, nQZMDBG100::tStatus2& status, uint32_t line) {
  return makeWorkingString(text, kSource, line, status);
}

}  // namespace

tCaseInsensitiveWString scaleString(LStrHandle text, bool trim, nQZMDBG100::tStatus2& status, uint32_t line) {
  tCaseInsensitiveWString out;
  if (!makeString(out, status, line) || !text) return out;
  hostStringToWideString(text, out, status);
  if (trim) trimWideStringWithStatus(out, status);
  return out;
}

void qualifyScaleName(uint32_t* applicationReference, tCaseInsensitiveWString& name, nQZMDBG100::tStatus2& status) {
  if (!holdsQualifiedMarker(name)) appendAppRefURL(applicationReference, name, status);
}

void returnScaleName(tCaseInsensitiveWString& created, LStrHandle out, nQZMDBG100::tStatus2& status, uint32_t line) {
  // Starts clean so that an earlier error in the caller's status does not reach the cut and the
  // conversion.
  nQZMDBG100::tStatus2 own;
  tCaseInsensitiveWString storePart;
  if (!makeString(storePart, status, line)) return;
  // The caller's string is both input and result, so it is shortened even when there is no handle
  // to write to.
  splitQualifiedName(created, storePart, created, own);
  if (!out) return nQZMDBG100::mergeStatusInto(status, own);
  wideStringToHostString(created.str(), out, own);
  if (own.isFatal()) {
    // A separate status for the clearing write leaves the first error in own for the merge.
    nQZMDBG100::tStatus2 empty;
    wideStringToHostString(u"", out, empty);
  }
  nQZMDBG100::mergeStatusInto(status, own);
}

}  // namespace nQZOXKAI100
