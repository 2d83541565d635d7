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

  LStrHandle errorText = nullptr;
  LStrHandle taskName = hostString("acquire");
  LStrHandle physical = hostString(o.channels), noName = hostString(""), noScale = hostString("");
  LStrHandle namesOut = hostString("");
  const RefnumCookie refnum = oxkrtTesting::newRefnum("acquire");
  std::vector<tChannelData> channels;
  void* waveforms = nullptr;
  bool ok = check("VyrCreateTask110", VyrCreateTask110(refnum, taskName, nullptr, 1, noName, &errorText), errorText);
  ok = ok && check("VyrCreateAIVoltageChan",
                   VyrCreateAIVoltageChan(nullptr, refnum, physical, noName, kTerminalDefault, o.minimum, o.maximum,
                                          kVolts, noScale, namesOut, errorText),
                   errorText);
  VyrTaskHandle task = sessionOf(refnum);
  const std::vector<std::string> names = splitNames(text(namesOut));
  const bool oneChannel = names.size() == 1;
  ok = ok && check("VyrCfgSampClkTiming",
                   VyrCfgSampClkTiming(task, nullptr, o.rate, kRisingEdge, kFinite, uint64_t(o.samples), &errorText),
                   errorText);
  ok = ok && check("VyrControl start", VyrControl(task, kStart, &errorText), errorText);
  if (ok && oneChannel) {
    waveforms = CreateOXKClassInstance(kHostClassAnalogWaveform);
    ok = check("VyrRead1ChanNSampWfm", VyrRead1ChanNSampWfm(task, o.samples, o.timeout, waveforms, &errorText),
               errorText);
    tChannelData d;
    if (channelData(waveforms, names[0], d)) channels.push_back(d);
  } else if (ok) {
    waveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
    ok = check("VyrReadNChanNSamp1DWfm", VyrReadNChanNSamp1DWfm(task, o.samples, o.timeout, waveforms, &errorText),
               errorText);
    oxkrtTesting::tWaveformArrayContent array;
    if (oxkrtTesting::waveformArrayContent(waveforms, &array)) {
      for (size_t i = 0; i < array.elements.size(); ++i) {
        tChannelData d;
        const std::string name = names.size() == array.elements.size() ? names[i] : "channel " + std::to_string(i);
        if (channelData(array.elements[i], name, d)) channels.push_back(d);
      }
    }
  }
  // Stopped and destroyed whatever happened before.
  if (task) check("VyrControl stop", VyrControl(task, kStop, &errorText), errorText);
  check("VyrDestroyTask110", VyrDestroyTask110(refnum, &errorText), errorText);

  for (const tChannelData& d : channels) printSummary(d);
  if (ok && !o.csvFile.empty()) ok = writeCsv(o.csvFile, channels);

  oxkrtTesting::disposeClassInstance(waveforms);
  for (LStrHandle* h : {&errorText, &taskName, &physical, &noName, &noScale, &namesOut}) dispose(*h);
  return ok ? 0 : 1;
}
