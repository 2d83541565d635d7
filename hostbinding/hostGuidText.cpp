/*
 * Turns GUIDs into host strings and back. Formatting and parsing work on plain byte text, while
 * the shared host string conversions do the handle work and report through a bridge over the
 * caller's status.
 */
#include "hostbinding/hostGuidText.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <qzstatus/statusCodes.h>

#include "hostbinding/hostArrays.h"
#include "utilities/allocationOutcome.h"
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

nQZPAL100::tSSGUID guidFromHostString(LStrHandle text, nQZMDBG100::tStatus2& status) {
  nQZPAL100::tSSGUID guid;
  if (status.isFatal()) return guid;
  std::string bytes;
  {
    // The inner scope ends the bridge before the status is read again below.
    tStatusBridge bridge(status);
    convertHostStringToByteString(text, bytes, bridge);
  }
  int32_t code = status.getCode();
  // Also runs after a failed conversion; the status then already holds that error, and the check
  // below keeps the parse's code from replacing it.
  guid._fromString(bytes.c_str(), code);
  // The parse's code alone: no source of this library.
  if (code < 0 && status.isNotFatal()) status.setCode(code, nullptr, nullptr, 0);
  return guid;
}

void guidsToHostStringArray(const void* guids, size_t count, tHostStringArrayHandle* array,
                            nQZMDBG100::tStatus2& status, const char* source, uint32_t line) {
  if (status.isFatal()) return;
  std::vector<std::string> texts;
  // All texts are built before the host array is touched, so running out of memory here leaves the
  // caller's array as it was.
  const bool formatted = allocationSucceeded([&] {
    texts.resize(count);
    for (size_t i = 0; i < count; ++i) {
      char text[kGuidTextLength + 1];
      tGuid guid;
      // Copied out bytewise because the source may be another GUID type or unaligned; element 2
      // starts at byte 32.
      std::memcpy(&guid, static_cast<const unsigned char*>(guids) + i * sizeof guid, sizeof guid);
      guidToText(guid, text, nullptr);
      texts[i].assign(text, kGuidTextLength);
    }
  });
  if (!formatted) {
    status.setCode(kErrorOutOfMemory, kComponent, source, line);
    return;
  }
  tStatusBridge bridge(status);
  convertByteStringsToHostStringArray(texts, array, bridge);
}

}  // namespace nQZOXKAI100
