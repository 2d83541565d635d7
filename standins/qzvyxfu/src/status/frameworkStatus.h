// Errors of the task model: codes with the descriptions that say what they
// concern, in the framework's generic description (texts by report key) and
// the status library's report items.
#pragma once

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/statusCodes.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

using nQZMDBG100::tWideString;
using tWideText = std::u16string_view;

// Sets `code` with no description, by the set rule.
inline void setError(tStatus2& status, int32_t code, const char* file, uint32_t line) {
  status.setCode(code, kFrameworkComponent, file, line);
}

// A number as text: the shortest form that reads back as the same value.
tWideString numberText(double value);
tWideString numberText(uint64_t value);
tWideString numberText(int64_t value);

class tErrorReport {
 public:
  // The object the error concerns (a device, channel or terminal).
  tErrorReport& context(tWideText text) { return this->text(0, text); }
  // A text under a report key (the framework's generic entries).
  tErrorReport& text(int32_t key, tWideText text);
  template <class T>
  tErrorReport& number(int32_t key, T value) {
    if constexpr (std::is_floating_point_v<T>)
      return text(key, numberText(double(value)));
    else if constexpr (std::is_signed_v<T>)
      return text(key, numberText(int64_t(value)));
    else
      return text(key, numberText(uint64_t(value)));
  }
  // The attribute the error concerns (report item 43).
  tErrorReport& property(uint32_t attribute);
  // The value of an enumerated attribute that was refused (item 36) and the
  // values allowed (item 19).
  tErrorReport& offendingValue(uint32_t attribute, int32_t value);
  tErrorReport& allowedValues(uint32_t attribute, std::vector<int32_t> values);

  // Sets `code` with the description by the set rule (nothing when the
  // status already holds an error); a description that cannot be built
  // gives kErrorOutOfMemory instead.
  void raise(tStatus2& status, int32_t code, const char* file, uint32_t line) const;

 private:
  std::vector<std::pair<int32_t, tWideString>> _texts;
  uint32_t _property = 0;
  bool _hasProperty = false;
  uint32_t _enumAttribute = 0;
  bool _hasOffending = false;
  int32_t _offending = 0;
  bool _hasAllowed = false;
  std::vector<int32_t> _allowed;
};

// Runs `body`, turning a failed allocation into kErrorOutOfMemory at `line`.
template <class F>
void guardAllocation(tStatus2& status, const char* file, uint32_t line, F&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    setError(status, kErrorOutOfMemory, file, line);
  }
}

}  // namespace nQZMSAI100
