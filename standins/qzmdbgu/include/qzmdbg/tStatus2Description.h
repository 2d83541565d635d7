// The description attached to a status code: report items that name what
// went wrong. This base holds nothing; the descriptions with report items
// derive from it.
#pragma once

#include <qzmdbg/tStatus2.h>

namespace nQZMDBG100 {

class QZMDBGU_API tStatus2Description {
 public:
  virtual ~tStatus2Description();
  virtual tStatus2Description* clone() const = 0;
};

}  // namespace nQZMDBG100
