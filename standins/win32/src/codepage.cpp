// Code-page conversion of the Linux platform layer: GetACP, MultiByteToWideChar
// and WideCharToMultiByte for the system code page, 1252, 932, 936, 949, 950
// and UTF-8, with Windows's results and last-error codes.
//
// The single- and double-byte tables are Windows's own mappings, kept compactly
// in tables/codepages.txt (tables/codePageTables.py describes them and the
// rules applied here) and expanded once per code page on first use into static
// storage, so that no conversion allocates or fails for want of memory.
//
// What the layer leaves out: the composition flags (MB_COMPOSITE,
// WC_COMPOSITECHECK, WC_DISCARDNS, WC_SEPCHARS, WC_DEFAULTCHAR) fail with
// ERROR_INVALID_FLAGS, and code pages other than those above (the OEM and Mac
// code pages included) with ERROR_INVALID_PARAMETER.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <qzwin32.h>

#include "qzwin32_codepage_testing.h"

namespace {

struct tCodePageRun {
  uint16_t code, unit, count;
};
struct tCodePageWide {
  uint16_t unit, code;
};
struct tCodePageLeadRange {
  uint8_t first, last;
};
struct tCodePageSource {
  uint16_t codePage;
  uint8_t defaultByte;
  uint16_t uniDefault;
  const tCodePageLeadRange* leads;
  size_t leadCount;
  const tCodePageRun* runs;
  size_t runCount;
  const tCodePageWide* wide;
  size_t wideCount;
};

#include "codepageTables.inc"

constexpr size_t kPageCount = sizeof kCodePageSources / sizeof kCodePageSources[0];
constexpr size_t kMaxLeadRows = 126;  // lead bytes 0x81 to 0xFE
constexpr uint16_t kNoCode = 0xFFFF;  // a unit without a multibyte form
constexpr DWORD kWcErrInvalidChars = 0x00000080u;
constexpr DWORD kMbPrecomposed = 0x00000001u;
constexpr DWORD kMbUseGlyphChars = 0x00000004u;

// A code page's tables, expanded.
struct tCodePageTable {
  const tCodePageSource* source;
  bool doubleByte;
  uint16_t single[256];
  bool singleMapped[256];
  int16_t leadRow[256];  // -1 for a byte that leads no pair
  uint16_t pair[kMaxLeadRows][256];
  bool pairMapped[kMaxLeadRows][256];
  uint16_t wide[0x10000];  // the multibyte code of each unit (two bytes when above 0xFF)

  bool isLead(uint8_t b) const { return leadRow[b] >= 0; }

  // The unit that a code converts to with flags 0, and whether it is mapped.
  uint16_t unitOf(uint16_t code, bool* mapped) const {
    if (code < 0x100) {
      *mapped = singleMapped[code];
      return *mapped ? single[code] : source->uniDefault;
    }
    int row = leadRow[code >> 8];
    *mapped = row >= 0 && pairMapped[row][code & 0xFF];
    return *mapped ? pair[row][code & 0xFF] : source->uniDefault;
  }
};

tCodePageTable gTables[kPageCount];
std::once_flag gBuilt[kPageCount];

void build(tCodePageTable& t, const tCodePageSource& s) {
  t.source = &s;
  t.doubleByte = s.leadCount > 0;
  for (int b = 0; b < 256; ++b) {
    t.single[b] = s.uniDefault;
    t.singleMapped[b] = false;
    t.leadRow[b] = -1;
  }
  int rows = 0;
  for (size_t i = 0; i < s.leadCount; ++i)
    for (int b = s.leads[i].first; b <= s.leads[i].last && rows < int(kMaxLeadRows); ++b) t.leadRow[b] = int16_t(rows++);
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < 256; ++b) {
      t.pair[r][b] = s.uniDefault;
      t.pairMapped[r][b] = false;
    }
  for (uint32_t u = 0; u < 0x10000; ++u) t.wide[u] = kNoCode;
  // The wide table starts as the inverse of the multibyte one, where the
  // highest code wins; the exceptions follow.
  for (size_t i = 0; i < s.runCount; ++i) {
    const tCodePageRun& run = s.runs[i];
    for (uint32_t k = 0; k < run.count; ++k) {
      uint16_t code = uint16_t(run.code + k), unit = uint16_t(run.unit + k);
      if (code < 0x100) {
        t.single[code] = unit;
        t.singleMapped[code] = true;
      } else {
        int row = t.leadRow[code >> 8];
        if (row < 0) continue;
        t.pair[row][code & 0xFF] = unit;
        t.pairMapped[row][code & 0xFF] = true;
      }
      t.wide[unit] = code;
    }
  }
  for (size_t i = 0; i < s.wideCount; ++i) t.wide[s.wide[i].unit] = s.wide[i].code;
}

const tCodePageTable* tableFor(UINT codePage) {
  for (size_t i = 0; i < kPageCount; ++i)
    if (kCodePageSources[i].codePage == codePage) {
      std::call_once(gBuilt[i], [i] { build(gTables[i], kCodePageSources[i]); });
      return &gTables[i];
    }
  return nullptr;
}

std::atomic<UINT> gSystemCodePage{1252};

bool isSupported(UINT codePage) {
  if (codePage == CP_UTF8) return true;
  for (const auto& s : kCodePageSources)
    if (s.codePage == codePage) return true;
  return false;
}

// CP_ACP and CP_THREAD_ACP name the system code page.
UINT resolve(UINT codePage) { return (codePage == CP_ACP || codePage == 3) ? gSystemCodePage.load() : codePage; }

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

bool isPrivateUse(uint16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

// ---- multibyte to wide ----

// Whether every character of the text is valid in the code page.
bool allValid(const tCodePageTable& t, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (t.isLead(s[i])) {
      if (i + 1 == n) return false;
      if (!t.pairMapped[t.leadRow[s[i]]][s[i + 1]]) return false;
      ++i;
    } else if (!t.singleMapped[s[i]] || isPrivateUse(t.single[s[i]])) {
      return false;
    }
  }
  return true;
}

// Collects units into the caller's buffer or only counts them; false when the
// buffer is full.
struct tWideSink {
  LPWSTR out;
  size_t capacity;
  size_t count = 0;
  bool put(uint16_t unit) {
    if (out) {
      if (count >= capacity) return false;
      out[count] = unit;
    }
    ++count;
    return true;
  }
  bool put2(uint16_t high, uint16_t low) {
    if (out && capacity - count < 2) return false;  // a pair is never split
    return put(high) && put(low);
  }
};

bool tableToWide(const tCodePageTable& t, const uint8_t* s, size_t n, tWideSink& sink) {
  for (size_t i = 0; i < n; ++i) {
    uint16_t unit;
    if (t.isLead(s[i]) && i + 1 < n && s[i + 1] != 0) {
      int row = t.leadRow[s[i]];
      unit = t.pair[row][s[i + 1]];
      ++i;
    } else {
      unit = t.single[s[i]];  // a lead byte alone holds the default unit
    }
    if (!sink.put(unit)) return false;
  }
  return true;
}

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes UTF-8 as Windows does: each malformed part becomes one U+FFFD. A lead
// byte and a continuation byte that cannot start a valid sequence (an overlong
// form, a surrogate, a value above U+10FFFF) make one malformed part together;
// so does a valid but incomplete sequence. Returns false when the buffer is
// full, and sets *invalid (and stops) at a malformed part when asked to.
bool utf8ToWide(const uint8_t* s, size_t n, tWideSink& sink, bool stopAtInvalid, bool* invalid) {
  size_t i = 0;
  while (i < n) {
    uint8_t c = s[i];
    uint32_t value = 0;
    size_t need = 0;
    if (c < 0x80) {
      if (!sink.put(c)) return false;
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) need = 1, value = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) need = 2, value = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) need = 3, value = c & 0x07;
    size_t used = 1;
    bool ok = need > 0;
    if (ok) {
      for (size_t k = 1; k <= need; ++k) {
        if (i + k >= n || !isContinuation(s[i + k])) {
          ok = false;
          break;
        }
        value = (value << 6) | (s[i + k] & 0x3F);
        used = k + 1;
        if (k == 1) {
          // The first two bytes decide whether the sequence can be valid.
          if ((need == 2 && (value < 0x20 || (value >= 0x360 && value < 0x380))) ||
              (need == 3 && (value < 0x10 || value > 0x10F))) {
            ok = false;
            break;
          }
        }
      }
    }
    i += used;
    if (!ok) {
      if (stopAtInvalid) {
        *invalid = true;
        return true;
      }
      if (!sink.put(0xFFFD)) return false;
      continue;
    }
    if (value < 0x10000) {
      if (!sink.put(uint16_t(value))) return false;
    } else {
      value -= 0x10000;
      if (!sink.put2(uint16_t(0xD800 + (value >> 10)), uint16_t(0xDC00 + (value & 0x3FF)))) return false;
    }
  }
  return true;
}

// ---- wide to multibyte ----

struct tByteSink {
  LPSTR out;
  size_t capacity;
  size_t count = 0;
  bool put(const uint8_t* bytes, size_t n) {  // a character is never split
    if (out) {
      if (capacity - count < n) return false;
      std::memcpy(out + count, bytes, n);
    }
    count += n;
    return true;
  }
};

bool wideToUtf8(const uint16_t* s, size_t n, tByteSink& sink, bool stopAtInvalid, bool* invalid) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t value = s[i];
    if (value >= 0xD800 && value <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      value = 0x10000 + ((value - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (value >= 0xD800 && value <= 0xDFFF) {
      if (stopAtInvalid) {
        *invalid = true;
        return true;
      }
      value = 0xFFFD;
    }
    uint8_t b[4];
    size_t len;
    if (value < 0x80) {
      b[0] = uint8_t(value), len = 1;
    } else if (value < 0x800) {
      b[0] = uint8_t(0xC0 | (value >> 6)), b[1] = uint8_t(0x80 | (value & 0x3F)), len = 2;
    } else if (value < 0x10000) {
      b[0] = uint8_t(0xE0 | (value >> 12)), b[1] = uint8_t(0x80 | ((value >> 6) & 0x3F));
      b[2] = uint8_t(0x80 | (value & 0x3F)), len = 3;
    } else {
      b[0] = uint8_t(0xF0 | (value >> 18)), b[1] = uint8_t(0x80 | ((value >> 12) & 0x3F));
      b[2] = uint8_t(0x80 | ((value >> 6) & 0x3F)), b[3] = uint8_t(0x80 | (value & 0x3F)), len = 4;
    }
    if (!sink.put(b, len)) return false;
  }
  return true;
}

bool wideToTable(const tCodePageTable& t, const uint16_t* s, size_t n, bool noBestFit, const uint8_t* fallback,
                 size_t fallbackLength, tByteSink& sink, bool* usedDefault) {
  for (size_t i = 0; i < n; ++i) {
    uint16_t code = t.wide[s[i]];
    if (code != kNoCode && noBestFit) {
      bool mapped;
      if (t.unitOf(code, &mapped) != s[i]) code = kNoCode;
    }
    if (code == kNoCode) {
      *usedDefault = true;
      if (!sink.put(fallback, fallbackLength)) return false;
      continue;
    }
    uint8_t b[2] = {uint8_t(code >> 8), uint8_t(code)};
    bool ok = code < 0x100 ? sink.put(b + 1, 1) : sink.put(b, 2);
    if (!ok) return false;
  }
  return true;
}

size_t wideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

QZWIN32_API UINT GetACP(void) { return gSystemCodePage.load(); }

QZWIN32_API BOOL QzwSetSystemCodePage(UINT codePage) {
  if (codePage == CP_ACP || codePage == 3 || !isSupported(codePage)) return FALSE;
  gSystemCodePage.store(codePage);
  return TRUE;
}

QZWIN32_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int units) {
  if (!text || bytes == 0 || units < 0 || (!wide && units)) return fail(ERROR_INVALID_PARAMETER);
  codePage = resolve(codePage);
  const tCodePageTable* table = nullptr;
  if (codePage == CP_UTF8) {
    if (flags & ~MB_ERR_INVALID_CHARS) return fail(ERROR_INVALID_FLAGS);
  } else {
    table = tableFor(codePage);
    if (!table) return fail(ERROR_INVALID_PARAMETER);
    if (flags & ~(kMbPrecomposed | kMbUseGlyphChars | MB_ERR_INVALID_CHARS)) return fail(ERROR_INVALID_FLAGS);
  }
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  size_t n = bytes < 0 ? std::strlen(text) + 1 : size_t(bytes);
  const bool checkInvalid = (flags & MB_ERR_INVALID_CHARS) != 0;
  tWideSink sink{units ? wide : nullptr, size_t(units)};
  bool complete;
  if (table) {
    if (checkInvalid && !allValid(*table, s, n)) return fail(ERROR_NO_UNICODE_TRANSLATION);
    complete = tableToWide(*table, s, n, sink);
  } else {
    bool invalid = false;
    complete = utf8ToWide(s, n, sink, checkInvalid, &invalid);
    if (invalid) return fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  if (!complete) return fail(ERROR_INSUFFICIENT_BUFFER);
  return int(sink.count);
}

QZWIN32_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int units, LPSTR text, int bytes,
                                    LPCSTR defaultChar, LPBOOL usedDefault) {
  if (!wide || units == 0 || bytes < 0 || (!text && bytes)) return fail(ERROR_INVALID_PARAMETER);
  codePage = resolve(codePage);
  const auto* s = reinterpret_cast<const uint16_t*>(wide);
  size_t n = units < 0 ? wideLength(wide) + 1 : size_t(units);
  tByteSink sink{bytes ? text : nullptr, size_t(bytes)};
  if (codePage == CP_UTF8) {
    if (flags & ~kWcErrInvalidChars) return fail(ERROR_INVALID_FLAGS);
    if (defaultChar || usedDefault) return fail(ERROR_INVALID_PARAMETER);
    bool invalid = false;
    bool complete = wideToUtf8(s, n, sink, (flags & kWcErrInvalidChars) != 0, &invalid);
    if (invalid) return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (!complete) return fail(ERROR_INSUFFICIENT_BUFFER);
    return int(sink.count);
  }
  const tCodePageTable* table = tableFor(codePage);
  if (!table) return fail(ERROR_INVALID_PARAMETER);
  if (flags & ~WC_NO_BEST_FIT_CHARS) return fail(ERROR_INVALID_FLAGS);
  // The default character: the code page's own, or the caller's first
  // character (two bytes when it is a double-byte character).
  uint8_t fallback[2] = {table->source->defaultByte, 0};
  size_t fallbackLength = 1;
  if (defaultChar) {
    fallback[0] = uint8_t(defaultChar[0]);
    if (table->doubleByte && table->isLead(fallback[0]) && defaultChar[1]) {
      fallback[1] = uint8_t(defaultChar[1]);
      fallbackLength = 2;
    }
  }
  bool used = false;
  bool complete = wideToTable(*table, s, n, (flags & WC_NO_BEST_FIT_CHARS) != 0, fallback, fallbackLength, sink, &used);
  if (!complete) return fail(ERROR_INSUFFICIENT_BUFFER);
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  return int(sink.count);
}
