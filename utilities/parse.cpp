/*
 * Trims names, recognises the local host and rejects malformed object names, with each rejection
 * raised as a code in a status record. validateName asks findForbidden for the first bad code unit
 * by kind, then looks at the ends of the name and, for one kind, its length.
 * validateNameReportingPosition runs that check through a bridge, waits for the record to merge
 * back, and only then reads the code to decide whether addNameReportItems is called. A status that
 * is already fatal makes the trimming, host and validating functions return early.
 */
#include "utilities/parse.h"

#include <new>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzstatus/statusSources.h>

#include "utilities/genericStatusDescription.h"

namespace nQZOXKAI100 {

namespace {

// The source every name check names.
constexpr const char* kParseSource = nStatusSource::kParse;

bool isBlank(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

template <class String>
void trim(String& text, tStatusRecord& status) {
  if (status.isFatal() || text.empty()) return;
  size_t first = 0, end = text.size();
  while (first < end && isBlank(text[first])) ++first;
  while (end > first && isBlank(text[end - 1])) --end;
  // The tail goes first because erasing the front would shift `end`. For "  ab " first is 2 and
  // end is 4: erase(4) leaves "  ab", then erase(0, 2) leaves "ab". All-blank text ends up empty.
  text.erase(end);
  text.erase(0, first);
}

// Reserved in every kind of name: the control units from 0x08, DEL, and
// " % * , . / < > ? [ \ ] |.
bool isReserved(char16_t c) {
  if ((c >= 0x08 && c <= 0x1F) || c == 0x7F) return true;
  switch (c) {
    case u'"': case u'%': case u'*': case u',': case u'.': case u'/': case u'<': case u'>':
    case u'?': case u'[': case u'\\': case u']': case u'|':
      return true;
    default:
      return false;
  }
}

// Reserved in the strict kinds besides: space and : ! # $ & ' ( ) + ; = @ ^ ` { } ~.
bool isStrictReserved(char16_t c) {
  if (isReserved(c)) return true;
  switch (c) {
    case u' ': case u':': case u'!': case u'#': case u'$': case u'&': case u'\'': case u'(': case u')':
    case u'+': case u';': case u'=': case u'@': case u'^': case u'`': case u'{': case u'}': case u'~':
      return true;
    default:
      return false;
  }
}

// The first offending code unit of a name by kind, or -1.
int64_t findForbidden(std::u16string_view name, uint32_t kind) {
  switch (kind) {
    case 0:
    case 1:
    case 5:
      // A full pass for reserved units comes before the colon pass, so "a:b?" reports index 3, not
      // the earlier lone colon at 1.
      for (size_t i = 0; i < name.size(); ++i)
        if (isReserved(name[i])) return int64_t(i);
      // A colon is allowed only as part of a pair.
      for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != u':') continue;
        // Pairs are consumed from the left: in "a:::b" the units at 1 and 2 are skipped and the
        // colon at 3 is returned.
        if (i + 1 < name.size() && name[i + 1] == u':') {
          ++i;
          continue;
        }
        return int64_t(i);
      }
      return -1;
    case 2:
    case 3:
    case 4:
      for (size_t i = 0; i < name.size(); ++i)
        if (isStrictReserved(name[i])) return int64_t(i);
      return -1;
    default:
      return 0;
  }
}

}  // namespace

void trimWhitespaceW(tCaseInsensitiveWString& text, tStatusRecord& status) { trim(text, status); }
void trimWhitespaceW(std::u16string& text, tStatusRecord& status) { trim(text, status); }

bool isLocalHost(const char16_t* name, size_t length, tStatusRecord& status) {
  if (status.isFatal()) return false;
  // Tested before the view is built, which would otherwise read through a null pointer when length
  // is not zero.
  if (!name) return true;
  std::u16string_view text(name, length);
  return text.empty() || text == u"localhost" || text == u"127.0.0.1";
}

void validateName(std::u16string_view name, uint32_t kind, tStatusRecord& status, int64_t* position) {
  if (status.isFatal()) return;
  if (position) *position = -1;
  if (name.empty()) {
    QZ_SET_STATUS_FROM(status, kErrorNameEmpty, kParseSource);
    return;
  }
  int64_t at = findForbidden(name, kind);
  // The first matching branch decides, and only this one gives a position; the later ones leave it
  // at -1. Kinds 2 to 4 report a space here, so the two space branches serve kinds 0, 1 and 5.
  if (at >= 0) {
    QZ_SET_STATUS_FROM(status, kErrorNameInvalidCharacter, kParseSource);
    if (position) *position = at;
  } else if (name.front() == u' ') {
    QZ_SET_STATUS_FROM(status, kErrorNameLeadingSpace, kParseSource);
  } else if (name.back() == u' ') {
    QZ_SET_STATUS_FROM(status, kErrorNameTrailingSpace, kParseSource);
  } else if (name.front() == u'_') {
    QZ_SET_STATUS_FROM(status, kErrorNameLeadingUnderscore, kParseSource);
  } else if (name.front() == u':' || name.back() == u':') {
    // Reached by paired colons at either end, such as "::a", which findForbidden accepts.
    QZ_SET_STATUS_FROM(status, kErrorNameInvalidCharacter, kParseSource);
  }
  // Outside the chain, so a second code may be raised here; the record's set rule decides which
  // one stays. 254 units pass, 255 do not.
  if (kind == 4 && name.size() >= 255) QZ_SET_STATUS_FROM(status, kErrorNameTooLong, kParseSource);
}

void validateNameReportingPosition(std::u16string_view name, uint32_t kind, tStatus2& status) {
  // A status that already holds an error keeps it, and its description.
  if (status.isFatal()) return;
  int64_t position = -1;
  {
    // The inner scope matters: the bridge's destructor merges the record into `status`, and
    // getCode below must run after that.
    tStatusBridge bridge(status);
    validateName(name, kind, bridge, &position);
  }
  const int32_t code = status.getCode();
  if (code >= kErrorNameLeadingUnderscore && code <= kErrorNameInvalidCharacter)
    addNameReportItems(status, name, position);
}

void addNameReportItems(tStatus2& status, std::u16string_view name, int64_t position) {
  // Built on a status of its own: a description that cannot be made leaves the
  // status with its code and no description.
  tStatus2 local;
  auto* description = new (std::nothrow) nQZQUOKKO_1_0::tGenericStatusDescription();
  if (!description) return;
  // The upper bound keeps the cast to uint32_t lossless; -1 leaves the item out.
  if (position >= 0 && position <= int64_t(UINT32_MAX)) {
    nQZMDBG100::tIntrinsicTypeReportable<uint32_t> offending(uint32_t(position), local);
    description->addReportItem(nQZMDBG100::kReportKeyPosition, offending, local);
  }
  {
    nQZMDBG100::tIntrinsicTypeReportable<nQZMDBG100::tWideString> text(nQZMDBG100::tWideString(name), local);
    description->addReportItem(nQZMDBG100::kReportKeyName, text, local);
  }
  // Either item may have failed into `local`; the description is still owned here, so it is
  // deleted.
  if (local.isFatal()) {
    delete description;
    return;
  }
  status.setDescription(description);
}

}  // namespace nQZOXKAI100
