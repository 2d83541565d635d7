// Waveform reads: the task's samples straight into host waveforms, with each
// channel's t0, dt and, as the task's waveform attribute mode asks, its named
// attributes.
//
// A core runs with the task's lock held by its export. It resolves the count
// (-1: all available), sizes the host waveforms and takes their records
// (access 2: the library fills them), registers the host's abort procedure
// for a read of two or more samples, brings the read timeout up to date,
// reads through the task's reader with a strategy that writes into the
// records' data, and hands the reader the attributes receiver when the mode
// asks for timing (10140) or timing and named attributes (10141). A short
// read sizes every waveform to what was read and fetches the attributes of
// what was read again. Every record taken is handed back (with dt 1.0 when no
// timing was asked for) and every waveform taken from an array is given
// back, whatever failed before. No record is written past its values: the
// read runs only when every record holds the samples it is to receive.
#pragma once

#include <cstdint>

#include <oxkrt/hostWaveform.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/tTask.h>

#include "hostFunctions.h"
#include "utilities/statusRecord.h"
#include "utilities/tracing.h"

namespace nQZOXKAI100 {

inline constexpr int32_t kWaveformModeTiming = 10140;               // t0 and dt
inline constexpr int32_t kWaveformModeTimingAndAttributes = 10141;  // t0, dt and named attributes

// Sizes an analog waveform to `samples` values and takes its record for
// filling; nothing when the status holds an error.
void prepareAnalogWaveform(iHostWaveform* waveform, tHostWaveformRecord* record, uint32_t samples,
                           tStatus2& status);
// Sizes an analog waveform, whatever the status holds.
void resizeAnalogWaveform(iHostWaveform* waveform, uint32_t samples, tStatus2& status);
// Sizes a digital waveform to `samples` samples of the channel's lines and
// takes its record for filling; nothing when the status holds an error.
void prepareDigitalWaveform(nQZMSAI100::iTaskReader* reader, uint32_t channel, iHostWaveform* waveform,
                            tHostWaveformRecord* record, uint32_t samples, tStatus2& status);
// Sizes a digital waveform to `samples` samples of the channel's lines,
// whatever the status holds (kErrorDigitalResize without a waveform or reader).
void resizeDigitalWaveform(nQZMSAI100::iTaskReader* reader, uint32_t channel, iHostWaveform* waveform,
                           uint32_t samples, tStatus2& status);

// The host blocks of a call on an array of waveforms: one record and one
// waveform per channel and whether its record was taken, zero-filled
// (DSNewPClr), freed at the end.
struct tChannelBlocks {
  explicit tChannelBlocks(uint32_t count) : count(count) {
    if (count == 0) return;
    recordBlock = DSNewPClr(size_t(count) * sizeof(tHostWaveformRecord));
    waveformBlock = DSNewPClr(size_t(count) * (sizeof(iHostWaveform*) + 1));
    records = reinterpret_cast<tHostWaveformRecord*>(recordBlock);
    waveforms = reinterpret_cast<iHostWaveform**>(waveformBlock);
    taken = waveformBlock ? waveformBlock + size_t(count) * sizeof(iHostWaveform*) : nullptr;
  }
  // A read or write that an exception ended still hands back every record
  // taken and gives back every waveform obtained, their results unheard
  // (giveBackWaveforms clears what it gave back).
  ~tChannelBlocks() {
    if (waveforms && taken) {
      for (uint32_t i = 0; i < count; ++i) {
        if (taken[i]) waveforms[i]->releaseRecord(&records[i]);
        if (waveforms[i]) waveforms[i]->release();
      }
    }
    if (recordBlock) DSDisposePtr(recordBlock);
    if (waveformBlock) DSDisposePtr(waveformBlock);
  }
  tChannelBlocks(const tChannelBlocks&) = delete;
  tChannelBlocks& operator=(const tChannelBlocks&) = delete;
  bool obtained() const { return count == 0 || (recordBlock && waveformBlock); }

  uint32_t count;
  UPtr recordBlock = nullptr;
  UPtr waveformBlock = nullptr;
  tHostWaveformRecord* records = nullptr;
  iHostWaveform** waveforms = nullptr;
  uint8_t* taken = nullptr;
};

// Hands every record taken back (a failure at line 349 of oxkread) and gives
// every waveform back, also after a failure, whatever the status holds; the
// first failure goes into the status by the set rule.
void giveBackWaveforms(tChannelBlocks& blocks, tStatus2& status);

// The first five waveforms of an array, each its dt (".DeltaX") and first
// eight values (".data"), read through a record handed back at once; each
// waveform taken only for the trace is given back.
void traceWaveformArray(tTraceDescriptors& descriptors, iHostWaveformArray* array, bool analog);

// The cores, called with the task's lock held.
void readCore1ChanAnalogWaveform(nQZMSAI100::tTask* task, int32_t numSampsPerChan, double timeout,
                                 iHostWaveform* waveform, tStatus2& status);
void readCore1ChanDigitalWaveform(nQZMSAI100::tTask* task, int32_t numSampsPerChan, double timeout,
                                  iHostWaveform* waveform, tStatus2& status);
void readCoreNChanAnalogWaveform(nQZMSAI100::tTask* task, int32_t numSampsPerChan, double timeout,
                                 iHostWaveformArray* waveforms, tStatus2& status);
void readCoreNChanDigitalWaveform(nQZMSAI100::tTask* task, int32_t numSampsPerChan, double timeout,
                                  iHostWaveformArray* waveforms, tStatus2& status);

// The four waveform read exports: one waveform or an array of waveforms (one
// per channel), of analog or digital values.
enum class tWaveformReadForm { k1ChanAnalog, k1ChanDigital, kNChanAnalog, kNChanDigital };

// An export's frame around its core: traces "taskName", "numSamples" and
// "timeout", takes the task's lock, runs the core and, still under the lock,
// traces each waveform's dt and first values (of an array, its first five
// waveforms), then the error text and the status; writes the error text into
// the caller's handle when the status is an error. The handle is the
// caller's own, passed by value: the text goes only into one the caller
// holds, since a new one would never reach it.
int32_t runWaveformReadExport(tWaveformReadForm form, const char* tracedName, void* task, int32_t numSampsPerChan,
                              double timeout, void* waveform, LStrHandle extendedErrorInfo);

// The same for a duration in seconds ("duration" traced in place of
// "numSamples"): under the lock, a task without a channel of the form's
// sample class is kErrorReadNoChannelOfClass at `noChannelLine` of oxkread
// before the duration is looked at; then durationToSampleCount gives the
// samples per channel. The core runs whatever the status holds (after an
// error it only empties the waveforms).
int32_t runDurationWaveformReadExport(tWaveformReadForm form, const char* tracedName, void* task, double duration,
                                      double timeout, void* waveform, uint32_t noChannelLine,
                                      LStrHandle extendedErrorInfo);

}  // namespace nQZOXKAI100
