// The input scaling strategies the reads use, instantiated once.
#include "source/qzoxkai/reads/tInputScalingStrategy.h"

namespace nQZMSRL100 {

#define QZ_INTERLEAVED(T) template class tInterleavedInputScalingStrategy<T>;
#define QZ_NONINTERLEAVED(T) template class tNoninterleavedInputScalingStrategy<T>;
#define QZ_PER_CHANNEL(T) template class tArrayPerChannelInputScalingStrategy<T>;
QZ_INPUT_STRATEGY_CONTIGUOUS_TYPES(QZ_INTERLEAVED)
QZ_INPUT_STRATEGY_COUNTER_TYPES(QZ_INTERLEAVED)
QZ_INPUT_STRATEGY_CONTIGUOUS_TYPES(QZ_NONINTERLEAVED)
QZ_INPUT_STRATEGY_PER_CHANNEL_TYPES(QZ_PER_CHANNEL)

}  // namespace nQZMSRL100
