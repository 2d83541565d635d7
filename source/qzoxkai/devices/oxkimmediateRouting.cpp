// Routes between device terminals outside any task: connect a source to a
// destination (inverted or not), disconnect them, tristate an output
// terminal. Each export trims its terminal names and makes one framework
// call, which the framework makes nothing of once the status holds an error.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/deviceServicesApi.h>

#include "source/qzoxkai/devices/oxkdeviceServices.h"

using namespace nQZOXKAI100;

namespace {

constexpr const char* kSource = nStatusSource::kImmediateRouting;

// The traced label of a signal modifier; other values have none.
const char* modifierLabel(uint32_t modifySignal) {
  return modifySignal == 0 ? "InvertPolarityNo" : modifySignal == 1 ? "InvertPolarityYes" : "";
}

}  // namespace

extern "C" {

QZOXKAI_API int32_t VyrConnectTerminals(LStrHandle sourceTerminal, LStrHandle destinationTerminal,
                                        uint32_t modifySignal, LStrHandle errorText) {
  const tNameArgument names[] = {{"sourceTerminal", sourceTerminal, 42}, {"destinationTerminal", destinationTerminal, 45}};
  return runDeviceExport(
      "VyrConnectTerminals", errorText, kSource,
      [&](tTraceDescriptors& p) {
        traceNameArguments(p, names);
        traceLabel(p, "modifySignal", modifierLabel(modifySignal));
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString terminals[2];
        readNameArguments(names, terminals, tNameCleaning::kTrimmed, kSource, status);
        nQZMSAI100::MAPIVyrConnectTerminals(terminals[0].str(), terminals[1].str(), modifySignal, status);
      });
}

QZOXKAI_API int32_t VyrDisconnectTerminals(LStrHandle sourceTerminal, LStrHandle destinationTerminal,
                                           LStrHandle errorText) {
  const tNameArgument names[] = {{"sourceTerminal", sourceTerminal, 81}, {"destinationTerminal", destinationTerminal, 84}};
  return runDeviceExport(
      "VyrDisconnectTerminals", errorText, kSource, [&](tTraceDescriptors& p) { traceNameArguments(p, names); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString terminals[2];
        readNameArguments(names, terminals, tNameCleaning::kTrimmed, kSource, status);
        nQZMSAI100::MAPIVyrDisconnectTerminals(terminals[0].str(), terminals[1].str(), status);
      });
}

// Its one string, when it cannot be made, fails as its sisters' do.
QZOXKAI_API int32_t VyrTristateOutputTerminal(LStrHandle outputTerminal, LStrHandle errorText) {
  const tNameArgument names[] = {{"outputTerminal", outputTerminal, 118}};
  return runDeviceExport(
      "VyrTristateOutputTerminal", errorText, kSource, [&](tTraceDescriptors& p) { traceNameArguments(p, names); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString terminal[1];
        readNameArguments(names, terminal, tNameCleaning::kTrimmed, kSource, status);
        nQZMSAI100::MAPIVyrTristateOutputTerminal(terminal[0].str(), status);
      });
}

}  // extern "C"
