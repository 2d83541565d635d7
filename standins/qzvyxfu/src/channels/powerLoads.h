// The loads the source-measure outputs of the simulated power supplies drive:
// one resistance per output ("Dev3/power0"), kept beyond every task, and the
// {voltage, current} an output delivers into it.
#pragma once

#include <cstdint>

#include <qzvyx/taskSettings.h>

namespace nQZMSAI100 {

inline constexpr double kDefaultPowerLoadOhms = 10.0;

// The load on the output (canonical name); kDefaultPowerLoadOhms until one is set.
double powerLoadOhms(const tWideString& physicalChannel);
// Sets it (a positive, finite resistance; false otherwise).
bool setPowerLoadOhms(const tWideString& physicalChannel, double ohms);

// What a supply channel into `ohms` delivers at sample k: its voltage
// setpoint and the current the load draws, or, once that would pass the
// current setpoint, the current setpoint and the voltage it makes across
// the load; each with a small fixed ripple of the sample. {0, 0} while the
// output is disabled.
inline constexpr uint64_t kPowerRipplePeriod = 4;  // samples
inline void powerSupplySample(const tPowerChannel& power, double ohms, uint64_t k, double& voltage,
                              double& current) {
  if (!power.outputEnable) {
    voltage = current = 0.0;
    return;
  }
  static constexpr double kRipple[kPowerRipplePeriod] = {0.0, 1e-3, 0.0, -1e-3};
  const double ripple = 1.0 + kRipple[k % kPowerRipplePeriod];
  const double drawn = power.voltageSetpoint / ohms;
  if (drawn <= power.currentSetpoint) {
    voltage = power.voltageSetpoint * ripple;
    current = drawn * ripple;
  } else {
    voltage = power.currentSetpoint * ohms * ripple;
    current = power.currentSetpoint * ripple;
  }
}

}  // namespace nQZMSAI100
