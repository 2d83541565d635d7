// The framework's item adder: how a framework function hands its caller text
// item by item.
#pragma once

#include <qzmdbg/tStatus2.h>

namespace nQZDPAI100 {

// Collects NUL-terminated items of `tChar` (char for narrow text, char16_t
// for wide text); what it does with them is the caller's.
template <class tChar>
class iItemAdder {
 public:
  virtual ~iItemAdder() = default;
  virtual void add(const tChar* item, nQZMDBG100::tStatus2& status) = 0;
};

}  // namespace nQZDPAI100
