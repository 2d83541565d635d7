// The output scaling strategies: where, in the caller's memory, the samples
// of each channel that a write hands the task's writer lie. The direction of
// the conversion is the channel scalers' alone (for a write they copy from
// the address they are given into the device's buffer), so the layouts are
// those of the reads: interleaved and array per channel are the same
// classes, and the non-interleaved layout is the reads' without their
// closing up of short rows (a write never moves the caller's data).
//
// A write builds one on its stack over the host's data, in place; the
// strategy's `destination` is the caller's buffer, only read.
#pragma once

#include "source/qzoxkai/reads/tInputScalingStrategy.h"

namespace nQZMSRL100 {

template <class T>
using tInterleavedOutputScalingStrategy = tInterleavedInputScalingStrategy<T>;
template <class T>
using tNoninterleavedOutputScalingStrategy = tNoninterleavedScalingStrategy<T>;
template <class T>
using tArrayPerChannelOutputScalingStrategy = tArrayPerChannelInputScalingStrategy<T>;

}  // namespace nQZMSRL100
