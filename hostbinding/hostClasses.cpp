/*
 * Tells whether a host object is a waveform or a waveform array by asking the current host module
 * for its class code, looked up by name on each call.
 */
#include "hostbinding/hostClasses.h"

#include <oxkrt/hostWaveform.h>

#include "hostFunctions.h"
#include "hostbinding/hostBinding.h"

namespace nQZOXKAI100 {

namespace {

// The class the host gives the object; `trusted` when it cannot tell.
int32_t hostClassOf(const void* object, int32_t trusted) {
  auto classOf = reinterpret_cast<tGetOXKClassInstanceClassFn>(findHostFunctionByName(kGetOXKClassInstanceClassName));
  // Without a host module or its class function, each caller's own accepted code comes back, so
  // its test answers true.
  return classOf ? classOf(object) : trusted;
}

}  // namespace

bool isHostWaveform(const void* object) {
  const int32_t code = hostClassOf(object, kHostClassAnalogWaveform);
  return code == kHostClassAnalogWaveform || code == kHostClassDigitalWaveform;
}

bool isHostWaveformArray(const void* object) {
  const int32_t code = hostClassOf(object, kHostClassAnalogWaveformArray);
  return code == kHostClassAnalogWaveformArray || code == kHostClassDigitalWaveformArray;
}

}  // namespace nQZOXKAI100
