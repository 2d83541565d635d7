/*
 * Formats a GUID as fixed-length text, either into a caller's char buffer or, by way of a local
 * buffer and a status bridge, into a host string.
 */
#include "utilities/guidText.h"

#include "hostbinding/hostStrings.h"
#include "utilities/statusRecord.h"

#include <cstdio>

namespace nQZOXKAI100 {

void guidToText(const tGuid& guid, char* buffer, int32_t* status) {
  int32_t local = 0;
  if (!status) status = &local;
  if (!buffer) {
    if (*status >= 0) *status = kErrorMissingObject;
    return;
  }
  // data4 is split after two bytes: they form the fourth group, the other six the last. The size
  // leaves room for the NUL.
  std::snprintf(buffer, kGuidTextLength + 1, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0], guid.data4[1],
                guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
}

void guidToHostString(const tGuid& guid, LStrHandle handle, nQZMDBG100::tStatus2& status) {
  if (status.isFatal() || !handle) return;
  char text[kGuidTextLength + 1];
  int32_t code = status.getCode();
  guidToText(guid, text, &code);
  tStatusBridge bridge(status);
  convertByteStringToHostString(std::string_view(text, kGuidTextLength), handle, bridge);
}

}  // namespace nQZOXKAI100
