// The receiver of a waveform read's timing and named attributes: the task's
// reader hands each channel's t0, dt and named attributes to it while it
// reads (readWithAttributes) or fetches them again (refetchAttributes). It
// stores t0 and dt into the channel's record, which the read hands back to
// the host's waveform afterwards, and passes each named attribute straight on
// to the channel's host waveform.
//
// The read builds it on its stack with its records and, only when the task
// asks for named attributes, with its waveforms; it owns none of them. A
// channel at or beyond the records (for t0 and dt) or the waveforms (for
// named attributes) is ignored, so nothing is written past what the read
// gave it: with no waveforms every named attribute is dropped while t0 and
// dt are still stored.
#pragma once

#include <cstdint>

#include <oxkrt/hostWaveform.h>
#include <qzvyx/streamAttributes.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// The host's 128-bit fixed-point time (64 bits of whole seconds, signed, over
// 64 bits of fraction) as f64 seconds: the four 32-bit words weighted 2^-64,
// 2^-32, 1 and 2^32 and added from the lowest up; a negative time is negated
// before and after.
double fixedPointTimeToSeconds(const nQZMSEL200::tSSTimeRelative& time);

class tWaveformAttributesCallback : public nQZMSEL200::iMultiChannelStreamAttributes2,
                                    public nQZMSEL200::iMultiChannelStreamAttributesUtf8 {
 public:
  tWaveformAttributesCallback(tHostWaveformRecord* records, uint32_t recordCount)
      : _records(records), _recordCount(records ? recordCount : 0) {}
  ~tWaveformAttributesCallback() override = default;
  tWaveformAttributesCallback(const tWaveformAttributesCallback&) = delete;
  tWaveformAttributesCallback& operator=(const tWaveformAttributesCallback&) = delete;

  // The waveforms that receive the named attributes, one per channel; none
  // (count 0) drops them.
  virtual void setWaveformElements(iHostWaveform* const* waveforms, uint32_t count);

  // The framework's type queries: either interface by its identity.
  const void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) const override;
  void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) override;

  // One implementation serves both interfaces: the texts pass unchanged.
  void setT0(uint32_t channel, const nQZMSEL200::tSSTimeAbsolute& t0, tStatus2& status) override;
  void setDt(uint32_t channel, const nQZMSEL200::tSSTimeRelative& dt, tStatus2& status) override;
  void setTextAttribute(uint32_t channel, const nQZMSEL200::tAttributeText& name,
                        const nQZMSEL200::tAttributeText& text, tStatus2& status) override;
  void setF64Attribute(uint32_t channel, const nQZMSEL200::tAttributeText& name, const double& value,
                       tStatus2& status) override;
  void setIntegerAttributeA(uint32_t channel, const nQZMSEL200::tAttributeText& name, int32_t value,
                            tStatus2& status) override;
  void setIntegerAttributeB(uint32_t channel, const nQZMSEL200::tAttributeText& name, uint32_t value,
                            tStatus2& status) override;

  // What the framework is handed: the receiver as its first interface.
  nQZMSEL200::iMultiChannelStreamAttributes2* receiver() { return this; }

 private:
  // The channel's waveform for a named attribute; null to drop it.
  iHostWaveform* waveformFor(uint32_t channel, const tStatus2& status) const;

  iHostWaveform* const* _waveforms = nullptr;
  uint32_t _waveformCount = 0;
  tHostWaveformRecord* _records;
  uint32_t _recordCount;
};

}  // namespace nQZOXKAI100
