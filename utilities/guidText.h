// GUIDs as text: 36 lowercase hexadecimal characters grouped 8-4-4-4-12 with
// dashes and no braces.
#pragma once

#include <cstddef>
#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>

namespace nQZOXKAI100 {

// A GUID as stored: a u32, two u16 and eight bytes, little-endian.
struct tGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(tGuid) == 16);
static_assert(offsetof(tGuid, data4) == 8);

inline constexpr size_t kGuidTextLength = 36;

// Writes the text and its NUL into `buffer` (at least 37 bytes). A null
// buffer sets kErrorMissingObject into the code (unless it holds an error) and writes
// nothing; a null `status` stands for a local code.
void guidToText(const tGuid& guid, char* buffer, int32_t* status);

// The 36 characters into an existing host string, resized in place. A null
// handle is left alone: a handle made here could not reach the caller.
void guidToHostString(const tGuid& guid, LStrHandle handle, nQZMDBG100::tStatus2& status);

}  // namespace nQZOXKAI100
