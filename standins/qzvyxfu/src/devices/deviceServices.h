// What the device services share inside the framework: terminals resolved
// for routes, the routes themselves (the meta-routing sessions commit
// through them) and the endpoints of switch connections.
#pragma once

#include <string_view>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// The canonical name of a terminal ("/Dev1/PFI0") and, when asked, its
// device; false with the configuration's error, naming the terminal.
bool resolveRouteTerminal(const tWideString& name, tWideString& canonical, nQZMHWCF100::tDevicePtr* device,
                          tStatus2& status);
// A route from source to destination, held for the destination's device
// (MAPIVyrConnectTerminals); its end (MAPIVyrDisconnectTerminals).
void connectTerminals(const tWideString& source, const tWideString& destination, uint32_t modifySignal,
                      tStatus2& status);
void disconnectTerminals(const tWideString& source, const tWideString& destination, tStatus2& status);

// The configured device of that name when `isOfKind` holds for it; null
// with the configuration's error, or `notOfKind`, naming it.
nQZMHWCF100::tDevicePtr findDeviceOfKind(std::u16string_view name, bool (*isOfKind)(const nQZMHWCF100::tDevice&),
                                         int32_t notOfKind, tStatus2& status);

// The endpoints of each connection of a scan or connection list, in order
// ("Switch1/ch0->Switch1/com0" gives two); false for an entry that is not
// two endpoints or more joined by "->". `sizes` (when given) receives the
// number of endpoints of each entry.
bool scanListEndpoints(const std::vector<tWideString>& entries, std::vector<tWideString>& endpoints,
                       std::vector<size_t>* sizes = nullptr);

}  // namespace nQZMSAI100
