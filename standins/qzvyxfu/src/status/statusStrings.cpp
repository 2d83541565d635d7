/*
 * Looks up localized texts in two generated tables, one keyed by status code and one by group and
 * id. Both tables are sorted constants searched by bisection, and each row holds one text per
 * language. The find functions answer null for an unknown key or language; MAPIGetStatusString
 * adds the fallback to English.
 */
#include "status/errorReportingInternal.h"

#include <algorithm>
#include <iterator>

namespace nQZMSAI100 {

namespace {

struct tStatusText {
  int32_t code;
  const char16_t* texts[kStatusStringLanguageCount];
};

constexpr tStatusText kStatusTexts[] = {
#include "qzvyx/statusStringTable.inc"
};

struct tPackText {
  uint32_t group, id;
  const char16_t* texts[kStatusStringLanguageCount];
};

constexpr tPackText kPackTexts[] = {
#include "qzvyx/stringPackTable.inc"
};

// lower_bound needs sorted input, so a table generated in the wrong order stops the build instead
// of missing entries at run time.
static_assert(std::is_sorted(std::begin(kStatusTexts), std::end(kStatusTexts),
                             [](const tStatusText& a, const tStatusText& b) { return a.code < b.code; }));
static_assert(std::is_sorted(std::begin(kPackTexts), std::end(kPackTexts), [](const tPackText& a, const tPackText& b) {
  return a.group < b.group || (a.group == b.group && a.id < b.id);
}));

}  // namespace

const char16_t* findStatusText(int32_t code, uint32_t language) noexcept {
  if (language >= kStatusStringLanguageCount) return nullptr;
  auto at = std::lower_bound(std::begin(kStatusTexts), std::end(kStatusTexts), code,
                             [](const tStatusText& entry, int32_t c) { return entry.code < c; });
  return at != std::end(kStatusTexts) && at->code == code ? at->texts[language] : nullptr;
}

const char16_t* findStringPackText(uint32_t group, uint32_t id, uint32_t language) noexcept {
  if (language >= kStatusStringLanguageCount) return nullptr;
  // Group decides first and id breaks ties: for the key (2, 5), the entries (1, 9) and (2, 4) come
  // before it and (2, 5) does not. This must match the order asserted above.
  auto before = [](const tPackText& entry, const tPackText& key) {
    return entry.group < key.group || (entry.group == key.group && entry.id < key.id);
  };
  tPackText key{group, id, {}};
  auto at = std::lower_bound(std::begin(kPackTexts), std::end(kPackTexts), key, before);
  return at != std::end(kPackTexts) && at->group == group && at->id == id ? at->texts[language] : nullptr;
}

const char16_t* MAPIGetStatusString(int32_t code, uint32_t language, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  // Only the language falls back; a code without a row still gives null.
  return findStatusText(code, language < kStatusStringLanguageCount ? language : kStatusStringEnglish);
}

}  // namespace nQZMSAI100
