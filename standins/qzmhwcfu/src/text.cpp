// Name ranges, UTF-8 and INI text.
#include <qzmhwcf/qzmhwcf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

namespace nQZMHWCF100 {

namespace {

// Stored with `__LINE__` in each status set below, so an error code can be traced to the check
// that raised it.
constexpr const char* kFile = "hardwareText";

// Accepts only the ASCII digits, so subtracting `u'0'` from an accepted character always gives 0
// to 9.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Splits "prefix123" into "prefix" and 123; false without trailing digits or
// for a number past 32 bits.
bool splitTrailingNumber(tWideText text, tWideText& prefix, uint32_t& number, size_t& digits) {
  size_t end = text.size();
  size_t start = end;
  while (start > 0 && isDigit(text[start - 1])) --start;
  digits = end - start;
  // Limiting the text to ten digits, leading zeros included, keeps the sum at or below 9999999999,
  // so the 64-bit `value` cannot wrap before the 32-bit check. `prefix` and `number` are written
  // only on success.
  if (digits == 0 || digits > 10) return false;
  uint64_t value = 0;
  for (size_t i = start; i < end; ++i) value = value * 10 + uint32_t(text[i] - u'0');
  if (value > 0xFFFFFFFFu) return false;
  prefix = text.substr(0, start);
  number = uint32_t(value);
  return true;
}

// Collects the digits lowest first and then emits them in reverse; ten places hold the largest
// value, 4294967295. `width` is a minimum: 7 at width 3 gives "007", while 1000 stays "1000". The
// do-while makes 0 yield one digit.
void appendNumber(tWideString& name, uint32_t value, size_t width) {
  char16_t digits[10];
  size_t count = 0;
  do {
    digits[count++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t i = count; i < width; ++i) name.push_back(u'0');
  while (count) name.push_back(digits[--count]);
}

}  // namespace

// Appends to `names` and keeps what is already there. "ai0:3" appends ai0, ai1, ai2 and ai3;
// "ai3:1" counts down. An element without a range is appended as it is after trimming, even when
// empty.
void expandNameRange(tWideText element, std::vector<tWideString>& names, tStatus2& status) {
  if (status.isFatal()) return;
  element = trimName(element);
  size_t colon = element.find(u':');
  // A plain name, or a qualified one whose "::" is no range.
  if (colon == tWideText::npos || element.find(u"::") != tWideText::npos) {
    try {
      names.emplace_back(element);
    } catch (const std::bad_alloc&) {
      status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
    }
    return;
  }
  tWideText first = trimName(element.substr(0, colon));
  tWideText last = trimName(element.substr(colon + 1));
  tWideText prefix, lastPrefix;
  uint32_t from = 0, to = 0;
  size_t width = 0, lastWidth = 0;
  // The end may leave out the prefix or repeat it, as in "ai0:3" or "ai0:ai3". A second colon, a
  // missing number or a differing prefix is a syntax error. The generated names take their
  // spelling from the first prefix.
  if (last.find(u':') != tWideText::npos || !splitTrailingNumber(first, prefix, from, width) ||
      !splitTrailingNumber(last, lastPrefix, to, lastWidth) || (!lastPrefix.empty() && !namesEqual(prefix, lastPrefix))) {
    status.setCode(kErrorInvalidListSyntax, kComponent, kFile, __LINE__);
    return;
  }
  // Computed in 64 bits because 0:4294967295 holds 4294967296 names, which would wrap to 0 in 32
  // bits. The limit is checked before anything is reserved.
  uint64_t count = (from <= to ? uint64_t(to) - from : uint64_t(from) - to) + 1;
  if (count > kMaximumRangeLength) {
    status.setCode(kErrorListTooLong, kComponent, kFile, __LINE__);
    return;
  }
  // A first number written with leading zeros keeps its width.
  size_t padTo = (width > 1 && first[first.size() - width] == u'0') ? width : 0;
  try {
    // Geometric growth: a list of many ranges appends in linear time.
    if (names.capacity() < names.size() + size_t(count))
      names.reserve(std::max(names.size() + size_t(count), 2 * names.capacity()));
    for (uint64_t i = 0; i < count; ++i) {
      uint32_t value = from <= to ? uint32_t(from + i) : uint32_t(from - i);
      tWideString name(prefix);
      // For "ai08:11" the pad width is 2, giving ai08, ai09, ai10 and ai11; "ai8:11" has no
      // leading zero and starts at ai8.
      appendNumber(name, value, padTo);
      names.push_back(std::move(name));
    }
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  }
}

// Malformed input never stops the conversion: what cannot be decoded becomes U+FFFD and reading
// goes on.
tWideString wideFromUtf8(std::string_view bytes) {
  tWideString out;
  // Enough for any input: no sequence yields more UTF-16 units than it has bytes, the longest
  // turning four bytes into two.
  out.reserve(bytes.size());
  size_t i = 0;
  auto continuation = [&](size_t at) { return at < bytes.size() && (uint8_t(bytes[at]) & 0xC0) == 0x80; };
  while (i < bytes.size()) {
    uint8_t b = uint8_t(bytes[i]);
    // These defaults stand when no branch below matches. Just one byte is then consumed and the
    // next is examined afresh, so a text ending in the cut-off sequence E2 82 gives two U+FFFD.
    uint32_t code = 0xFFFD;
    size_t length = 1;
    if (b < 0x80) {
      code = b;
    } else if (b >= 0xC2 && b < 0xE0 && continuation(i + 1)) {
      code = (uint32_t(b & 0x1F) << 6) | (uint8_t(bytes[i + 1]) & 0x3F);
      length = 2;
    } else if (b >= 0xE0 && b < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
      code = (uint32_t(b & 0x0F) << 12) | (uint32_t(uint8_t(bytes[i + 1]) & 0x3F) << 6) | (uint8_t(bytes[i + 2]) & 0x3F);
      length = 3;
      // Refuses overlong forms and encoded surrogates. `length` stays 3, so the whole sequence
      // becomes a single U+FFFD.
      if (code < 0x800 || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
    } else if (b >= 0xF0 && b < 0xF5 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      code = (uint32_t(b & 0x07) << 18) | (uint32_t(uint8_t(bytes[i + 1]) & 0x3F) << 12) |
             (uint32_t(uint8_t(bytes[i + 2]) & 0x3F) << 6) | (uint8_t(bytes[i + 3]) & 0x3F);
      length = 4;
      if (code < 0x10000 || code > 0x10FFFF) code = 0xFFFD;
    }
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
      code -= 0x10000;
      out.push_back(char16_t(0xD800 + (code >> 10)));
      out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(char16_t(code));
    }
    i += length;
  }
  return out;
}

// An unpaired surrogate is written as U+FFFD, so such text does not survive a round trip through
// `wideFromUtf8`.
std::string utf8FromWide(tWideText text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Skips the low half, which has already been merged into `code`.
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out.push_back(char(code));
    } else if (code < 0x800) {
      // U+00E9 becomes C3 A9.
      out.push_back(char(0xC0 | (code >> 6)));
      out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(char(0xE0 | (code >> 12)));
      out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(char(0x80 | (code & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (code >> 18)));
      out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(char(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// The pointer refers into `entries` and is valid only until that vector changes.
const tIniEntry* tIniSection::find(tWideText key) const {
  for (const tIniEntry& entry : entries)
    if (namesEqual(entry.key, key)) return &entry;
  return nullptr;
}

// Parses into a local list and swaps it in at the end, so on any error `sections` keeps its former
// content. `errorLine` may be null and is written only for syntax errors, counting from 1.
void readIniText(tWideText text, std::vector<tIniSection>& sections, tStatus2& status, uint32_t* errorLine) {
  if (status.isFatal()) return;
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
  std::vector<tIniSection> read;
  // The caller passes its own `__LINE__`, since one taken inside the lambda would be the same for
  // every failure.
  auto fail = [&](uint32_t line, uint32_t sourceLine) {
    if (errorLine) *errorLine = line;
    status.setCode(kErrorConfigurationSyntax, kComponent, kFile, sourceLine);
  };
  try {
    uint32_t lineNumber = 0;
    size_t position = 0;
    // `position` ends up one past the size after the last line, which ends the loop whether or not
    // the text closes with a newline.
    while (position <= text.size()) {
      size_t end = text.find(u'\n', position);
      if (end == tWideText::npos) end = text.size();
      tWideText line = trimName(text.substr(position, end - position));
      position = end + 1;
      ++lineNumber;
      if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
      if (line.front() == u'[') {
        // Also refuses a lone "[", so the `size() - 2` below cannot wrap.
        if (line.back() != u']') return fail(lineNumber, __LINE__);
        read.push_back(tIniSection{tWideString(trimName(line.substr(1, line.size() - 2))), lineNumber, {}});
        continue;
      }
      size_t equals = line.find(u'=');
      // An entry needs a section above it. Only the first equals sign splits, so a value may
      // contain more.
      if (equals == tWideText::npos || read.empty()) return fail(lineNumber, __LINE__);
      tWideText key = trimName(line.substr(0, equals));
      // A key may occur once per section. Sections that repeat a name are not merged, so the same
      // key may appear in each.
      if (key.empty() || read.back().find(key)) return fail(lineNumber, __LINE__);
      read.back().entries.push_back(
          tIniEntry{tWideString(key), tWideString(trimName(line.substr(equals + 1))), lineNumber});
    }
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
    return;
  }
  sections.swap(read);
}

// `text` is assigned only after the whole file has been read and converted; on failure it keeps
// its old value.
void readTextFile(const std::filesystem::path& path, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  try {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      status.setCode(kErrorFileNotReadable, kComponent, kFile, __LINE__);
      return;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
      status.setCode(kErrorFileNotReadable, kComponent, kFile, __LINE__);
      return;
    }
    text = wideFromUtf8(bytes);
  } catch (const std::bad_alloc&) {
    status.setCode(kErrorOutOfMemory, kComponent, kFile, __LINE__);
  } catch (...) {
    status.setCode(kErrorFileNotReadable, kComponent, kFile, __LINE__);
  }
}

}  // namespace nQZMHWCF100
