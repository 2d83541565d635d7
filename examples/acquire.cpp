// A host program that acquires waveforms as a host program does: it loads the
// library, names itself the host run-time, creates a task under a refnum,
// adds voltage channels, sets the sample clock, starts the task, reads the
// samples as waveforms (one waveform for one channel, an array of waveforms
// for several), stops the task and destroys it. It prints each channel's t0,
// dt, sample count and a summary of its values, and can write them as CSV.
#include "exampleSupport.h"

using namespace example;

int main(int argc, char** argv) {
  tOptions o;
  if (!parseOptions(argc, argv, o, false)) return 2;
  if (!loadLibrary()) return 1;
  if (!setUpTracing(o.traceFile)) return 1;

  int32_t status = 0;
  std::printf("qzoxkai_nr_mbcs %u loaded; %d samples per channel of %s at %g Hz\n",
              unsigned(nQZOXKAI100::getCurrentVersion(status)), o.samples, o.channels.c_str(), o.rate);

  std::vector<tChannelData> channels;
  void* waveforms = nullptr;
  bool ok = false;
  {
    tAcquisitionTask acquisition("acquire", o, kFinite, uint64_t(o.samples));
    VyrTaskHandle task = acquisition.task;
    LStrHandle& errorText = acquisition.errorText;
    ok = acquisition.ok;
    if (ok && acquisition.names.size() == 1) {
      waveforms = CreateOXKClassInstance(kHostClassAnalogWaveform);
      ok = check("VyrRead1ChanNSampWfm", VyrRead1ChanNSampWfm(task, o.samples, o.timeout, waveforms, errorText),
                 errorText);
      tChannelData d;
      if (channelData(waveforms, acquisition.names[0], d)) channels.push_back(d);
    } else if (ok) {
      waveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
      ok = check("VyrReadNChanNSamp1DWfm", VyrReadNChanNSamp1DWfm(task, o.samples, o.timeout, waveforms, errorText),
                 errorText);
      channels = arrayChannelData(waveforms, acquisition.names);
    }
  }  // stopped and destroyed

  for (const tChannelData& d : channels) printSummary(d);
  if (ok && !o.csvFile.empty()) ok = writeCsv(o.csvFile, channels);
  oxkrtTesting::disposeClassInstance(waveforms);
  return ok ? 0 : 1;
}
