// What the framework's error-reporting sources share: the generated tables.
#pragma once

#include <qzvyx/errorReporting.h>

namespace nQZMSAI100 {

// The text of a code in a language (0 to 5); null when the code has none.
const char16_t* findStatusText(int32_t code, uint32_t language) noexcept;

// The string packs' entry (group, id) in a language (0 to 5); null when none.
const char16_t* findStringPackText(uint32_t group, uint32_t id, uint32_t language) noexcept;

}  // namespace nQZMSAI100
