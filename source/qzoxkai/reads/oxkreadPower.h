// Power reads: the {voltage, current} pairs the reader delivers for the power
// channels of a task (sample class 1), split into the caller's two outputs,
// voltage first. Each runs the read frame (oxkread.h) in the form that
// traces its returns under the lock:
//   1. the reader, the channels of class 1 and the samples per channel
//      (-1: all available; then at most 2^31 - 1);
//   2. a pair buffer of channels x samples pairs of the export's own
//      (2^31 pairs or more: kErrorOutOfMemory before anything is made);
//   3. the host's abort procedure around a read of 2 or more samples per
//      channel, the read timeout when it changed;
//   4. the read, interleaved for one sample or one channel, else by channel
//      (a short read closed up by the strategy), into the pair buffer;
//   5. both outputs sized once to what was read, {channels, read} or one
//      size, also 0 and also after an error ended the read (the pairs read
//      before it are the caller's), then the pairs split into them.
// The one-sample form writes the caller's two values only when a sample
// was read; a null address is refused before the read.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzvyx/scalingStrategy.h>
#include <qzvyx/tTask.h>

#include "source/qzoxkai/reads/oxkread.h"

namespace nQZOXKAI100 {

using nQZMSRL100::tPowerVoltageAndCurrentF64;
using nQZMSRL100::tPowerVoltageAndCurrentI16;

// What distinguishes one power read from another.
struct tPowerReadForm {
  const char* tracedName;
  tReadShape shape;       // kNChanNSamp, kNChan1Samp, kOneChanNSamp or kScalar
  int32_t hostType;       // NumericArrayResize's type code of both outputs
  uint32_t voltageLine;   // the lines of kErrorOutOfMemory in oxkread when an output is not sized
  uint32_t currentLine;
  tTraceType traceType;   // of the outputs' elements

  constexpr int32_t rank() const { return shape == tReadShape::kNChanNSamp ? 2 : 1; }
  constexpr bool counted() const { return shape == tReadShape::kNChanNSamp || shape == tReadShape::kOneChanNSamp; }
};

// The array forms, of f64 pairs (scaled, format 15) or of i16 pairs (the
// two device codes, format 23).
template <class Pair>
int32_t runPowerArrayReadExport(const tPowerReadForm& form, tTask* task, int32_t numSampsPerChan, double timeout,
                                UHandle voltage, UHandle current, LStrHandle extendedErrorInfo);

// One sample of one channel into the caller's two values.
int32_t runPowerScalarReadExport(const tPowerReadForm& form, tTask* task, double timeout, double* voltage,
                                 double* current, LStrHandle extendedErrorInfo);

}  // namespace nQZOXKAI100
