// A host program that reads a continuous acquisition in blocks: it sets up
// the task as the acquire example does, with a continuous sample clock, and
// reads one block of waveforms after the other until it has read the blocks
// asked for (--blocks, 0 for no limit) or the user presses Ctrl-C, which ends
// the loop after the block being read; then it stops and destroys the task.
// It prints a summary of every block; the CSV holds the last block.
#include <atomic>
#include <csignal>

#include "exampleSupport.h"

using namespace example;

namespace {

std::atomic<bool> gStopAsked{false};

extern "C" void askToStop(int) { gStopAsked.store(true); }

}  // namespace

int main(int argc, char** argv) {
  tOptions o;
  o.samples = 100;
  if (!parseOptions(argc, argv, o, true)) return 2;
  if (!loadLibrary()) return 1;
  if (!setUpTracing(o.traceFile)) return 1;
  std::signal(SIGINT, askToStop);

  std::printf("reading blocks of %d samples per channel of %s at %g Hz (%s)\n", o.samples, o.channels.c_str(),
              o.rate, o.blocks ? (std::to_string(o.blocks) + " blocks").c_str() : "until Ctrl-C");

  LStrHandle errorText = nullptr;
  LStrHandle taskName = hostString("continuous");
  LStrHandle physical = hostString(o.channels), empty = hostString(""), namesOut = hostString("");
  const RefnumCookie refnum = oxkrtTesting::newRefnum("continuous");
  bool ok = check("VyrCreateTask110", VyrCreateTask110(refnum, taskName, nullptr, 1, empty, &errorText), errorText);
  ok = ok && check("VyrCreateAIVoltageChan",
                   VyrCreateAIVoltageChan(nullptr, refnum, physical, empty, kTerminalDefault, o.minimum, o.maximum,
                                          kVolts, empty, namesOut, errorText),
                   errorText);
  VyrTaskHandle task = sessionOf(refnum);
  const std::vector<std::string> names = splitNames(text(namesOut));
  // The buffer holds a few blocks, so that a block read late finds its samples.
  ok = ok && check("VyrCfgSampClkTiming",
                   VyrCfgSampClkTiming(task, nullptr, o.rate, kRisingEdge, kContinuous, uint64_t(o.samples) * 4,
                                       &errorText),
                   errorText);
  ok = ok && check("VyrControl start", VyrControl(task, kStart, &errorText), errorText);

  void* waveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
  std::vector<tChannelData> channels;
  int32_t block = 0;
  while (ok && !gStopAsked.load() && (o.blocks == 0 || block < o.blocks)) {
    ok = check("VyrReadNChanNSamp1DWfm", VyrReadNChanNSamp1DWfm(task, o.samples, o.timeout, waveforms, &errorText),
               errorText);
    channels.clear();
    oxkrtTesting::tWaveformArrayContent array;
    if (oxkrtTesting::waveformArrayContent(waveforms, &array)) {
      for (size_t i = 0; i < array.elements.size(); ++i) {
        tChannelData d;
        const std::string name = names.size() == array.elements.size() ? names[i] : "channel " + std::to_string(i);
        if (channelData(array.elements[i], name, d)) channels.push_back(d);
      }
    }
    std::printf("block %d\n", block++);
    for (const tChannelData& d : channels) printSummary(d);
  }
  if (gStopAsked.load()) std::printf("stopped after %d blocks\n", block);

  if (task) check("VyrControl stop", VyrControl(task, kStop, &errorText), errorText);
  check("VyrDestroyTask110", VyrDestroyTask110(refnum, &errorText), errorText);
  if (ok && !o.csvFile.empty()) ok = writeCsv(o.csvFile, channels);

  oxkrtTesting::disposeClassInstance(waveforms);
  for (LStrHandle* h : {&errorText, &taskName, &physical, &empty, &namesOut}) dispose(*h);
  return ok ? 0 : 1;
}
