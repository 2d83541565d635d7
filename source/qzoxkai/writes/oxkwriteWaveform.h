// Waveform writes: an array of host waveforms, one per channel in the task's
// order, written at once through an array-per-channel strategy whose buffers
// are the waveforms' own data, used in place.
//
// On the write frame (writer first), under the task's lock:
//   1. the waveform-timing flag (timing attribute 0x30FC; unreadable: 0);
//   2. the writer (none: kErrorNoReaderOrWriter);
//   3. the waveforms unpacked: each taken from the array with its record,
//      all of the export's type, of one sample count and, with the flag, of
//      one dt (within 1e-7, absolute or relative); the task's buffer list
//      (and for digital waveforms its channel-width list) refilled;
//   4. the multi-sample forms: the host's abort procedure around a write of
//      2 or more samples per channel;
//   5. the auto-start flag and the timeout;
//   6. with the flag: applyWaveformTiming;
//   7. the one-sample forms: 2 or more samples are refused;
//   8. the write and the narrowed count;
//   9. every record taken given back and every waveform released, whatever
//      failed (the first failure of the release reported only after an
//      earlier error would have been).
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzvyx/tTask.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

struct tWaveformWriteForm {
  const char* tracedName;
  bool analog;     // waveforms of f64 values (else of line states)
  bool oneSample;  // one sample per channel, no abort registration
};

int32_t runWaveformWriteExport(const tWaveformWriteForm& form, void* task, double timeout, uint8_t autoStart,
                               void* waveformArray, int32_t* numSamplesWritten, LStrHandle extendedErrorInfo);

// The waveforms' timing as the task's: the clock master's sample clock rate
// 1/dt and samples per channel, each in state 2, and the task marked not
// verified when one changed. Nothing for a task timed on demand, nor when
// the user set the rate (state 1): then the samples per channel stay too; a
// samples per channel the user set stays alone. A dt that is not above 0, not finite or whose
// 1/dt is not finite is kErrorInvalidWaveformTiming; a task without the
// attribute kErrorAttributeNotSupported, one with several clock masters
// kErrorDevicesDisagree. Nothing while the status holds an error.
void applyWaveformTiming(nQZMSAI100::tTask& task, double dt, int64_t samplesPerChannel, tStatus2& status);

}  // namespace nQZOXKAI100
