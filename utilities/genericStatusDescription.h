// The library's own status description: a tStatus2Description with a status
// of its own (empty). Its class, copies and external form are those of
// tStatus2Description. The descriptions that name an attribute build on it
// (source/qzoxkai/text/oxkstatusDescription.h).
#pragma once

#include <qzmdbg/tStatus2.h>
#include <qzmdbg/tStatus2Description.h>

namespace nQZOXKAI100::nQZQUOKKO_1_0 {

class tGenericStatusDescription : public nQZMDBG100::tStatus2Description {
 public:
  tGenericStatusDescription() noexcept;
  ~tGenericStatusDescription() override;

 private:
  nQZMDBG100::tStatus2 _status;
};

}  // namespace nQZOXKAI100::nQZQUOKKO_1_0
