// Checks of the host objects a caller hands in before the library calls
// through them. The host's waveforms and arrays of waveforms are called by
// position in their tables of operations, so an object of the other class
// would take a call meant for another operation: the host is asked the
// object's class first (GetOXKClassInstanceClass, looked up by name at each
// use). A host that does not offer the question is trusted, as before it.
#pragma once

namespace nQZOXKAI100 {

// An analog or digital waveform of the host's.
bool isHostWaveform(const void* object);
// An array of analog or digital waveforms of the host's.
bool isHostWaveformArray(const void* object);

}  // namespace nQZOXKAI100
