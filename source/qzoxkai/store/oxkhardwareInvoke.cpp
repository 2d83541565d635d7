// The hardware-invoke exports: BROV chassis and modules added to and
// deleted from the default store by name, without a session or token. Not
// traced; no task and no lock of the library (the framework's store locks).
#include <array>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/storage.h>

#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

using namespace nQZOXKAI100;

namespace {

constexpr const char* kSource = nStatusSource::kHardwareInvoke;

// The strings of a call, made empty first in the call's order, each failure
// raised at its own line (the first failure wins).
template <size_t N>
std::array<tCaseInsensitiveWString, N> invokeStrings(const std::array<uint32_t, N>& lines, tStatus2& status) {
  std::array<tCaseInsensitiveWString, N> strings;
  for (size_t i = 0; i < N; ++i) makeWorkingString(strings[i], kSource, lines[i], status);
  return strings;
}

// The text of the caller's handle variable into its string, trimmed of
// leading and trailing blanks; a null pointer, a null handle or a count of 0
// gives an empty text. Nothing once the status holds an error, so the first
// failing text decides.
void invokeText(const LStrHandle* text, tCaseInsensitiveWString& wide, tStatus2& status) {
  if (status.isFatal() || !text || !*text) return;
  hostStringToWideString(*text, wide, status);
  trimWideStringWithStatus(wide, status);
}

}  // namespace

QZOXKAI_API int32_t VyrHardwareInvokeAddBROVChassis(LStrHandle* chassisName, LStrHandle* productName,
                                                    uint32_t chassisNumber, LStrHandle* communicatingDevice,
                                                    int32_t communicationMode, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    auto [chassis, product, device] = invokeStrings<3>({37, 38, 39}, status);
    invokeText(chassisName, chassis, status);
    invokeText(productName, product, status);
    invokeText(communicatingDevice, device, status);
    nQZMSAI100::MAPIHardwareInvokeAddBROVChassis(chassis.str(), product.str(), chassisNumber, device.str(),
                                                 communicationMode, status);
  });
}

QZOXKAI_API int32_t VyrHardwareInvokeDeleteBROVChassis(LStrHandle* chassisName, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    auto [chassis] = invokeStrings<1>({68}, status);
    invokeText(chassisName, chassis, status);
    nQZMSAI100::MAPIHardwareInvokeDeleteBROVChassis(chassis.str(), status);
  });
}

QZOXKAI_API int32_t VyrHardwareInvokeAddBROVModule(LStrHandle* chassisName, LStrHandle* moduleName, uint32_t slot,
                                                   LStrHandle* productName, LStrHandle* digitizingDevice,
                                                   int32_t digitizationMode, LStrHandle* connectedDevice,
                                                   LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    // The module's name is made and converted first: its error wins over the chassis's.
    auto [module, chassis, product, digitizing, connected] = invokeStrings<5>({93, 94, 95, 96, 97}, status);
    invokeText(moduleName, module, status);
    invokeText(chassisName, chassis, status);
    invokeText(productName, product, status);
    invokeText(digitizingDevice, digitizing, status);
    invokeText(connectedDevice, connected, status);
    nQZMSAI100::MAPIHardwareInvokeAddBROVModule(chassis.str(), module.str(), slot, product.str(), digitizing.str(),
                                                digitizationMode, std::move(connected.str()), status);
  });
}

QZOXKAI_API int32_t VyrHardwareInvokeDeleteBROVModule(LStrHandle* chassisName, uint32_t slot, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    auto [chassis] = invokeStrings<1>({131}, status);
    invokeText(chassisName, chassis, status);
    nQZMSAI100::MAPIHardwareInvokeDeleteBROVModule(chassis.str(), slot, status);
  });
}
