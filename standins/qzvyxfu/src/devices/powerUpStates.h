// What a device reset makes of the power-up settings (powerUpStates.cpp):
// every line that powers up low or high, and every analog output, is put
// into its setting (a tristate line keeps the level it had).
#pragma once

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

void applyPowerUpStates(const nQZMHWCF100::tDevice& device, tStatus2& status);

}  // namespace nQZMSAI100
