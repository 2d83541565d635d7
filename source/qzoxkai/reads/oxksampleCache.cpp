// The cached-sample answer (oxksampleCache.h).
#include "source/qzoxkai/reads/oxksampleCache.h"

#include <qzstatus/statusCodes.h>
#include <qzvyx/tTask.h>

#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

int32_t answerSampleCacheNotSupported(void* task, uint32_t line, LStrHandle extendedErrorInfo) noexcept {
  tStatus2 status;
  status.setCode(kErrorOperationNotSupported, kComponent, "oxksampleCache", line);
  // A text put into a handle of our own would never reach the caller.
  if (extendedErrorInfo)
    reportStatusToHost(status, static_cast<const nQZMSAI100::tTask*>(task), nullptr, &extendedErrorInfo);
  return kErrorOperationNotSupported;
}

}  // namespace nQZOXKAI100
