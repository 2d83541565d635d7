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

  std::vector<tChannelData> channels;
  void* waveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
  bool ok = false;
  int32_t block = 0;
  {
    // The buffer holds a few blocks, so that a block read late finds its samples.
    tAcquisitionTask acquisition("continuous", o, kContinuous, uint64_t(o.samples) * 4);
    ok = acquisition.ok;
    while (ok && !gStopAsked.load() && (o.blocks == 0 || block < o.blocks)) {
      ok = check("VyrReadNChanNSamp1DWfm",
                 VyrReadNChanNSamp1DWfm(acquisition.task, o.samples, o.timeout, waveforms, acquisition.errorText),
                 acquisition.errorText);
      channels = arrayChannelData(waveforms, acquisition.names);
      std::printf("block %d\n", block++);
      for (const tChannelData& d : channels) printSummary(d);
    }
    if (gStopAsked.load()) std::printf("stopped after %d blocks\n", block);
  }  // stopped and destroyed

  if (ok && !o.csvFile.empty()) ok = writeCsv(o.csvFile, channels);
  oxkrtTesting::disposeClassInstance(waveforms);
  return ok ? 0 : 1;
}
