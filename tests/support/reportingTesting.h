// What the reporting tests share: text helpers, an item adder that keeps
// what it is given, and the texts the packs give for a few entries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qzvyx/errorReporting.h>

namespace reportingTesting {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

inline const char* const kPackClassNames[6] = {
    "nQZLESR100::tOXKEnglishStringPack",  "nQZLESR100::tOXKFrenchStringPack",
    "nQZLESR100::tOXKGermanStringPack",   "nQZLESR100::tOXKJapaneseStringPack",
    "nQZLESR100::tOXKKoreanStringPack",   "nQZLESR100::tOXKChinese_sStringPack",
};

// The measurement name "voltage" (group 5, id 89) in each language.
inline const char16_t* const kVoltage[6] = {u"Voltage", u"Tension", u"Spannung", u"電圧", u"전압", u"电压"};

// UTF-8 of a wide text, for readable failure messages.
inline std::string utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline bool contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

// Keeps every item it is given.
class tKeepingAdder : public nQZDPAI100::iItemAdder<char16_t> {
 public:
  void add(const char16_t* item, tStatus2& status) override {
    if (status.isNotFatal()) items.emplace_back(item);
  }
  std::vector<tWideString> items;
};

}  // namespace reportingTesting
