#include "hostbinding/hostGuidText.h"

#include <string_view>

#include "hostbinding/hostStrings.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

void guidToHostString(const tGuid& guid, LStrHandle handle, nQZMDBG100::tStatus2& status) {
  if (status.isFatal() || !handle) return;
  char text[kGuidTextLength + 1];
  int32_t code = status.getCode();
  guidToText(guid, text, &code);
  tStatusBridge bridge(status);
  convertByteStringToHostString(std::string_view(text, kGuidTextLength), handle, bridge);
}

}  // namespace nQZOXKAI100
