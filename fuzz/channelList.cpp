// Fuzzes the channel-list parser with its range syntax ("Dev1/ai0:15") the
// way host text reaches it: bytes in a code page (invalid sequences
// included) converted as the library converts them, raw UTF-16 units
// (embedded NULs included), or units from an alphabet of the syntax itself,
// which reaches ranges whose ends run up to and past 2^64. The expansion is
// checked against the syntax: each element gives itself or its range, a
// refused list leaves nothing, and a list of the expanded names parses to the
// same names again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>

#include "fuzzCheck.h"
#include "qzwin32_codepage_testing.h"
#include "utilities/codePage.h"

using namespace nQZOXKAI100;
using nQZMDBG100::tStatus2;

namespace {


bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::u16string_view> elementsOf(std::u16string_view text) {
  std::vector<std::u16string_view> elements;
  for (size_t start = 0;;) {
    const size_t comma = text.find(u',', start);
    elements.push_back(trim(text.substr(start, comma == std::u16string_view::npos ? comma : comma - start)));
    if (comma == std::u16string_view::npos) return elements;
    start = comma + 1;
  }
}

// What one element expands to when the parser accepts it: the names' count
// and that each is the element's prefix then a number.
void checkExpansion(std::u16string_view element, const std::u16string* names, size_t count) {
  const size_t colon = element.find(u':');
  if (colon == std::u16string_view::npos || element.find(u"::") != std::u16string_view::npos) {
    FUZZ_CHECK(count == 1 && names[0] == element);
    return;
  }
  std::u16string_view first = trim(element.substr(0, colon));
  size_t start = first.size();
  while (start > 0 && isDigit(first[start - 1])) --start;
  const std::u16string_view prefix = first.substr(0, start);
  FUZZ_CHECK(count >= 1 && count <= nQZMHWCF100::kMaximumRangeLength);
  for (size_t i = 0; i < count; ++i) {
    FUZZ_CHECK(names[i].size() > prefix.size() && std::u16string_view(names[i]).substr(0, prefix.size()) == prefix);
    for (size_t j = prefix.size(); j < names[i].size(); ++j) FUZZ_CHECK(isDigit(names[i][j]));
  }
}

std::u16string textFrom(const uint8_t* data, size_t size, uint8_t form) {
  std::u16string text;
  switch (form % 3) {
    case 0: {  // bytes in a code page
      static const UINT kPages[] = {1252, 932, 936, 949, 950, CP_UTF8};
      QzwSetSystemCodePage(kPages[(form / 3) % (sizeof kPages / sizeof kPages[0])]);
      tStatusRecord status;
      multiByteToWideString(reinterpret_cast<const char*>(data), size, text, status);
      break;
    }
    case 1:  // UTF-16 units as they come
      for (size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
      break;
    default: {  // the syntax's own alphabet, mostly digits
      static const char16_t kAlphabet[] = u"0123456789012345678901234567890123456789:,/ \t\0aiDev1PFI\xFF10\x0660";
      for (size_t i = 0; i < size; ++i) text.push_back(kAlphabet[data[i] % (sizeof kAlphabet / 2 - 1)]);
      break;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::u16string text = textFrom(data + 1, size - 1, data[0]);

  tStatus2 status;
  nQZPAL100::tVector<std::u16string> names;
  nQZMSAI100::parseColonSyntaxStringToVectorW(text, names, status);
  const int32_t code = status.getCode();
  FUZZ_CHECK(code == 0 || code == kErrorInvalidListSyntax || code == kErrorListTooLong ||
        code == kErrorOutOfMemory);
  if (code != 0) {
    FUZZ_CHECK(names.size() == 0);
  } else {
    // Element by element, against the expansion of each on its own.
    size_t at = 0;
    for (std::u16string_view element : elementsOf(text)) {
      if (element.empty()) continue;
      std::vector<std::u16string> one;
      tStatus2 local;
      nQZMHWCF100::expandNameRange(element, one, local);
      FUZZ_CHECK(local.getCode() == 0 && at + one.size() <= names.size());
      for (size_t i = 0; i < one.size(); ++i) FUZZ_CHECK(names[at + i] == one[i]);
      checkExpansion(element, &names[at], one.size());
      at += one.size();
    }
    FUZZ_CHECK(at == names.size());

    // The names joined into a list parse to themselves.
    std::u16string joined;
    nQZMSAI100::cpVectorToStringWc(names, joined, status);
    nQZPAL100::tVector<std::u16string> again;
    nQZMSAI100::parseColonSyntaxStringToVectorW(joined, again, status);
    FUZZ_CHECK(status.getCode() == 0 && again.size() == names.size());
    for (size_t i = 0; i < names.size(); ++i) FUZZ_CHECK(again[i] == names[i]);
  }

  // The list kept as it is: trimmed elements, none empty.
  tStatus2 listStatus;
  nQZPAL100::tVector<std::u16string> elements;
  nQZMSAI100::cpStringWcToVector(text, elements, listStatus);
  FUZZ_CHECK(listStatus.getCode() == 0 && elements.size() <= elementsOf(text).size());
  for (const std::u16string& element : elements)
    FUZZ_CHECK(!element.empty() && !isSpace(element.front()) && !isSpace(element.back()));

  // White space filtered once is filtered for good.
  std::u16string filtered = text;
  nQZMSAI100::filterWhiteSpaceW(filtered, listStatus);
  std::u16string twice = filtered;
  nQZMSAI100::filterWhiteSpaceW(twice, listStatus);
  FUZZ_CHECK(listStatus.getCode() == 0 && twice == filtered);
  return 0;
}
