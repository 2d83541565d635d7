/*
 * Supports data transfers with committed settings, element sizes and deadlines. commitAttribute
 * passes committed read settings on to the variables that transfers use, the width functions
 * translate scaled formats into buffer sizes, and deadline turns the timeout attribute into a
 * point in time. A result of 0 from the size functions means that the format does not fit.
 */
#include "support/transferAttributes.h"

#include <limits>

#include <qzvyx/iTaskReader.h>
#include <qzvyx/scalingStrategy.h>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {
constexpr const char* kFile = "transferAttributes";
// Timeouts longer than this (about 31 years) wait without limit.
constexpr double kLongestTimeout = 1e9;
}  // namespace

uint32_t tTransferAttributes::commitAttribute(tAttributeBase& attribute, tStatus2& status) {
  uint32_t result = tAttributeOwner::commitAttribute(attribute, status);
  // NaN compares unequal to every number, itself included, so no timeout can match the cached one.
  // This happens even when the commit failed.
  if (attribute.identifier == _timeoutAttribute) _cachedTimeout = std::numeric_limits<double>::quiet_NaN();
  if (status.isNotFatal()) {
    // The coerced value is copied only after a commit without a fatal error, and only if a target
    // variable was given and the cast to the expected type succeeds.
    if (attribute.identifier == kAttributeReadWaveformAttributeMode && _waveformAttributeMode)
      if (auto* mode = nQZORB100::orbCast<nQZMEL200::tAttribute<int32_t>>(&attribute))
        *_waveformAttributeMode = mode->coercedValue;
    if (attribute.identifier == kAttributeReadAllAvailable && _readAllAvailable)
      if (auto* all = nQZORB100::orbCast<nQZMEL200::tAttribute<uint32_t>>(&attribute))
        *_readAllAvailable = all->coercedValue;
  }
  return result;
}

// Formats that hold a pair count both halves: two 32-bit tick counts take 8 bytes and two doubles
// take 16. Unknown formats give 0.
uint32_t elementBytes(uint32_t format) {
  using F = nQZMSRL100::iScaler;
  switch (format) {
    case F::kScaledF64: return 8;
    case F::kScaledPortU8:
    case F::kScaledDigitalLines:
    case F::kScaledDigitalWaveform: return 1;
    case F::kScaledPortU16:
    case F::kScaledUnscaledI16: return 2;
    case F::kScaledPortU32:
    case F::kScaledUnscaledI32:
    case F::kScaledU32:
    case F::kScaledPowerI16: return 4;
    case F::kScaledCounterHighLowTicksU32: return 8;
    case F::kScaledCounterDutyCycleFrequencyF64:
    case F::kScaledCounterHighLowTimesF64:
    case F::kScaledPowerF64: return 16;
    default: return 0;
  }
}

// A port format packs the lines into one element if they fit, while the line formats use one
// element per line. Twelve lines give 0 for U8, 1 for U16 and 12 for digital lines.
uint32_t digitalScaledDataWidth(uint32_t lines, uint32_t format) {
  using F = nQZMSRL100::iScaler;
  switch (format) {
    case F::kScaledPortU8: return lines <= 8 ? 1 : 0;
    case F::kScaledPortU16: return lines <= 16 ? 1 : 0;
    case F::kScaledPortU32: return lines <= 32 ? 1 : 0;
    case F::kScaledDigitalLines:
    case F::kScaledDigitalWaveform: return lines;
    default: return 0;
  }
}

uint32_t answerScaledDataWidth(uint32_t width, std::u16string_view channel, uint32_t format, int32_t code,
                               tStatus2& status) {
  if (status.isFatal()) return 0;
  // A width of 0 is turned into the caller's code here, with the channel and the format in the
  // description.
  if (!width)
    tErrorReport().context(channel).number(nQZMDBG100::kReportKeyAttributeValue, format).raise(status, code, kFile,
                                                                                                __LINE__);
  return width;
}

// Also returns the timeout through seconds, which is 10 when no attribute of type double is found.
std::chrono::steady_clock::time_point tTransferAttributes::deadline(double& seconds, tStatus2& status) const {
  using tClock = std::chrono::steady_clock;
  seconds = 10.0;
  if (auto* attribute = typed<double>(_timeoutAttribute)) seconds = attribute->coercedValue;
  // Written as a negated test so that NaN is refused too, as is -0.5. The time returned with the
  // error is now, so it asks for no waiting.
  if (!(seconds == -1.0 || seconds >= 0.0)) {
    tErrorReport().property(_timeoutAttribute).number(nQZMDBG100::kReportKeyAttributeValue, seconds)
        .raise(status, kErrorInvalidTimeout, kFile, __LINE__);
    return tClock::now();
  }
  // The upper limit also keeps the cast below in range: with nanosecond ticks, a signed 64-bit
  // count ends at about 9.2e9 seconds.
  if (seconds == -1.0 || seconds > kLongestTimeout) return tClock::time_point::max();
  return tClock::now() + std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace nQZMSAI100
