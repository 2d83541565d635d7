// A GUID as the platform library holds it: a u32, two u16 and eight bytes,
// the layout of the library's own GUIDs, ordered byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

#include <qzpal/qzpal.h>

namespace nQZPAL100 {

struct QZPALU_API tSSGUID {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hexadecimal digits of
  // either case, braces around it optional) into this GUID. Text that does
  // not parse sets kErrorGuidTextInvalid into `code` (unless it holds an
  // error) and leaves the GUID as it was; a code that holds an error does nothing.
  void _fromString(const char* text, int32_t& code);

  bool isNull() const { return *this == tSSGUID(); }
  friend bool operator==(const tSSGUID& a, const tSSGUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  friend bool operator<(const tSSGUID& a, const tSSGUID& b) { return std::memcmp(&a, &b, sizeof a) < 0; }
};
static_assert(sizeof(tSSGUID) == 16);

}  // namespace nQZPAL100
