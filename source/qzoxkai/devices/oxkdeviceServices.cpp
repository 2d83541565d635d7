// The name arguments of the device-service exports (oxkdeviceServices.h).
#include "source/qzoxkai/devices/oxkdeviceServices.h"

#include <qzvyx/channelStrings.h>

#include "source/qzoxkai/tasks/oxktaskArguments.h"

namespace nQZOXKAI100 {

void readNameArguments(const tNameArgument* arguments, tCaseInsensitiveWString* names, size_t count,
                       tNameCleaning cleaning, const char* source, tStatus2& status) {
  for (size_t i = 0; i < count; ++i) makeWorkingString(names[i].str(), source, arguments[i].line, status);
  for (size_t i = 0; i < count; ++i) {
    hostStringToWideString(arguments[i].handle, names[i], status);
    if (cleaning == tNameCleaning::kTrimmed)
      trimWideStringWithStatus(names[i], status);
    else
      nQZMSAI100::filterWhiteSpaceW(names[i].str(), status);
  }
}

}  // namespace nQZOXKAI100
