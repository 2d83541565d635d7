// The resets of the task's own attributes and of device capabilities; the
// rest of the work is templates in the header.
#include "source/qzoxkai/attributes/oxkobjectAttributes.h"

namespace nQZOXKAI100 {

void resetTaskValue(tTask& task, const tNameList&, tAttributeID attributeID, tStatus2& status) {
  nQZMSAI100::resetTaskAttribute(task, attributeID, status);
}

void resetCapabilitiesValue(const tAttributeWString& device, const tNameList&, tAttributeID attributeID,
                            tStatus2& status) {
  if (status.isFatal()) return;
  nQZMSAI100::resetDeviceCapabilitiesAttribute(nQZMDBG100::tWideString(device.view()), attributeID, status);
}

}  // namespace nQZOXKAI100
