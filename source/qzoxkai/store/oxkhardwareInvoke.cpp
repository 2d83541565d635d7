// The hardware-invoke exports: BROV chassis and modules added to and
// deleted from the default store by name, without a session or token. Not
// traced; no task and no lock of the library (the framework's store locks).
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/storage.h>

#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

using namespace nQZOXKAI100;

namespace {

constexpr const char* kSource = nStatusSource::kHardwareInvoke;

// The text of the caller's handle variable, trimmed of leading and trailing
// blanks; a null pointer, a null handle or a count of 0 gives an empty text.
// Nothing once the status holds an error, so the first failing text decides.
std::u16string invokeText(const LStrHandle* text, tStatus2& status) {
  tCaseInsensitiveWString wide;
  if (status.isFatal() || !text || !*text) return wide.str();
  hostStringToWideString(*text, wide, status);
  trimWideStringWithStatus(wide, status);
  return wide.str();
}

}  // namespace

QZOXKAI_API int32_t VyrHardwareInvokeAddBROVChassis(LStrHandle* chassisName, LStrHandle* productName,
                                                    uint32_t chassisNumber, LStrHandle* communicatingDevice,
                                                    int32_t communicationMode, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    const std::u16string chassis = invokeText(chassisName, status);
    const std::u16string product = invokeText(productName, status);
    const std::u16string device = invokeText(communicatingDevice, status);
    nQZMSAI100::MAPIHardwareInvokeAddBROVChassis(chassis, product, chassisNumber, device, communicationMode, status);
  });
}

QZOXKAI_API int32_t VyrHardwareInvokeDeleteBROVChassis(LStrHandle* chassisName, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    const std::u16string chassis = invokeText(chassisName, status);
    nQZMSAI100::MAPIHardwareInvokeDeleteBROVChassis(chassis, status);
  });
}

QZOXKAI_API int32_t VyrHardwareInvokeAddBROVModule(LStrHandle* chassisName, LStrHandle* moduleName, uint32_t slot,
                                                   LStrHandle* productName, LStrHandle* digitizingDevice,
                                                   int32_t digitizationMode, LStrHandle* connectedDevice,
                                                   LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    // The module's name is converted first: its error wins over the chassis's.
    const std::u16string module = invokeText(moduleName, status);
    const std::u16string chassis = invokeText(chassisName, status);
    const std::u16string product = invokeText(productName, status);
    const std::u16string digitizing = invokeText(digitizingDevice, status);
    std::u16string connected = invokeText(connectedDevice, status);
    nQZMSAI100::MAPIHardwareInvokeAddBROVModule(chassis, module, slot, product, digitizing, digitizationMode,
                                                std::move(connected), status);
  });
}

QZOXKAI_API int32_t VyrHardwareInvokeDeleteBROVModule(LStrHandle* chassisName, uint32_t slot, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    const std::u16string chassis = invokeText(chassisName, status);
    nQZMSAI100::MAPIHardwareInvokeDeleteBROVModule(chassis, slot, status);
  });
}
