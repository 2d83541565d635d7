/*
 * Receives per-channel timing and named attributes from a reader and places them where the host
 * will find them. Times are written straight into the bound record; a named attribute becomes a
 * call on the channel's waveform, and that call's result code goes into the status. Records are
 * bound at construction but waveforms only through setWaveformElements, so named attributes are
 * dropped until it has run. An error already in the status turns the setters into no-ops, while a
 * warning does not.
 */
#include "source/qzoxkai/reads/tWaveformAttributesCallback.h"

#include <cstring>
#include <qzstatus/statusSources.h>

namespace nQZOXKAI100 {

namespace {

constexpr const char* kCallbackSource = nStatusSource::kWaveformAttributesCallback;

// The weights of the four 32-bit words of a 64.64 fixed-point time, from the
// lowest word up, computed once at load.
const double kWordWeights[4] = {0x1p-64, 0x1p-32, 1.0, 0x1p32};

// A host result into the status: over success any code, over a warning only
// an error; an error already held stays.
void raise(MgErr result, tStatus2& status, uint32_t line) {
  if (result != 0) status.setCode(result, kComponent, kCallbackSource, line);
}

}  // namespace

double fixedPointTimeToSeconds(const nQZMSEL200::tSSTimeRelative& time) {
  uint64_t low = time.fraction;
  uint64_t high = uint64_t(time.seconds);
  const bool negative = time.seconds < 0;
  // Example: -0.5 s arrives as seconds -1 and fraction 2^63. Negation leaves low at 2^63 and high
  // at 0, so the second word is 2^31, which weighs in as 0.5 and is returned negated.
  if (negative) {
    // Two's complement over 128 bits: invert, then add 1 with the carry
    // from the low half into the high half.
    low = ~low + 1;
    // The carry arises only when the fraction is zero: -1 s has low 0, so high becomes 0 + 1 = 1.
    high = ~high + (low == 0 ? 1 : 0);
  }
  const uint32_t words[4] = {uint32_t(low), uint32_t(low >> 32), uint32_t(high), uint32_t(high >> 32)};
  double seconds = 0;
  // A 32-bit word converts to double exactly and its weight is a power of two, so rounding can
  // occur only in the additions.
  for (int i = 0; i < 4; ++i) seconds += double(words[i]) * kWordWeights[i];
  return negative ? -seconds : seconds;
}

// Keeps the pointer, not a copy, so the array must outlive the attribute calls. A null array
// forces the count to 0, which keeps waveformFor from indexing it.
void tWaveformAttributesCallback::setWaveformElements(iHostWaveform* const* waveforms, uint32_t count) {
  _waveforms = waveforms;
  _waveformCount = waveforms ? count : 0;
}

const void* tWaveformAttributesCallback::___CPPKRLDynamicCast(nQZORB100::tClassID id) const {
  return const_cast<tWaveformAttributesCallback*>(this)->___CPPKRLDynamicCast(id);
}

void* tWaveformAttributesCallback::___CPPKRLDynamicCast(nQZORB100::tClassID id) {
  // The cast comes before the conversion to void* because the two bases lie at different
  // addresses; the caller must get the one it asked for.
  if (id == nQZMSEL200::iMultiChannelStreamAttributes2::___classID)
    return static_cast<nQZMSEL200::iMultiChannelStreamAttributes2*>(this);
  if (id == nQZMSEL200::iMultiChannelStreamAttributesUtf8::___classID)
    return static_cast<nQZMSEL200::iMultiChannelStreamAttributesUtf8*>(this);
  return nullptr;
}

void tWaveformAttributesCallback::setT0(uint32_t channel, const nQZMSEL200::tSSTimeAbsolute& t0, tStatus2& status) {
  if (status.isFatal() || channel >= _recordCount) return;
  static_assert(sizeof t0 == sizeof(tHostTimestamp), "the framework's time is the host's");
  std::memcpy(&_records[channel].t0, &t0, sizeof t0);
}

void tWaveformAttributesCallback::setDt(uint32_t channel, const nQZMSEL200::tSSTimeRelative& dt, tStatus2& status) {
  if (status.isFatal() || channel >= _recordCount) return;
  _records[channel].dt = fixedPointTimeToSeconds(dt);
}

iHostWaveform* tWaveformAttributesCallback::waveformFor(uint32_t channel, const tStatus2& status) const {
  if (status.isFatal() || channel >= _waveformCount) return nullptr;
  // An entry may itself be null; the setters test for that and drop the attribute.
  return _waveforms[channel];
}

void tWaveformAttributesCallback::setTextAttribute(uint32_t channel, const nQZMSEL200::tAttributeText& name,
                                                   const nQZMSEL200::tAttributeText& text, tStatus2& status) {
  // The number passed to raise differs per setter, so a recorded failure tells which kind of
  // attribute was refused.
  if (iHostWaveform* w = waveformFor(channel, status)) raise(w->setTextAttribute(name, text), status, 73);
}

void tWaveformAttributesCallback::setF64Attribute(uint32_t channel, const nQZMSEL200::tAttributeText& name,
                                                  const double& value, tStatus2& status) {
  if (iHostWaveform* w = waveformFor(channel, status)) raise(w->setF64Attribute(name, value), status, 98);
}

void tWaveformAttributesCallback::setIntegerAttributeA(uint32_t channel, const nQZMSEL200::tAttributeText& name,
                                                       int32_t value, tStatus2& status) {
  if (iHostWaveform* w = waveformFor(channel, status)) raise(w->setIntegerAttributeA(name, value), status, 119);
}

void tWaveformAttributesCallback::setIntegerAttributeB(uint32_t channel, const nQZMSEL200::tAttributeText& name,
                                                       uint32_t value, tStatus2& status) {
  if (iHostWaveform* w = waveformFor(channel, status)) raise(w->setIntegerAttributeB(name, value), status, 140);
}

}  // namespace nQZOXKAI100
