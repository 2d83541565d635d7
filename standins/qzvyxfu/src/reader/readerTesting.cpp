// Test control and expectations of the simulated reader.
#include "qzvyxfu_testing.h"

#include <new>

#include "channels/powerLoads.h"
#include "channels/pulseTrains.h"
#include "reader/reader.h"
#include "tasks/taskRegistry.h"

namespace qzvyxTesting {

using namespace nQZMSAI100;

// The local status is dropped, so a caller learns only that it failed: the task could not be used,
// `element` is null, or scaleOne refused the channel or format. `element` must have room for one
// sample in that format.
bool expectedSample(tTask* task, uint32_t sampleClass, uint32_t channelIndex, uint64_t sample,
                    nQZMSRL100::tScaledDataFormat format, void* element) {
  nQZMDBG100::tStatus2 status;
  tTaskUse use(task, status);
  if (!use || !element) return false;
  return use.task()->readerObject().scaleOne(sampleClass, channelIndex, sample, format, element);
}

// Running out of memory while storing the bytes becomes false instead of an exception.
bool scriptNextLineBytes(tTask* task, uint32_t channelIndex, const std::vector<uint8_t>& bytes) {
  nQZMDBG100::tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  try {
    use.task()->readerObject().scriptLineBytes(channelIndex, bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Needs a timed run that has started; `time` is untouched on false. At 1000 samples per second,
// sample 0 lies 1 ms after the start. The index is not checked against the run's length.
bool expectedSampleTime(tTask* task, uint64_t sample, tSSTimeAbsolute& time) {
  nQZMDBG100::tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  tTaskModel::tRunView view = use.model().runView();
  if (!view.run || !view.timed || !(view.rate > 0)) return false;
  time = sampleTimeOf(view, sample);
  return true;
}

bool failLogWrites(tTask* task, uint64_t n) {
  nQZMDBG100::tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  use.task()->readerObject().dataLog().failWriteAfter(n);
  return true;
}

// The code is kept in one atomic value: a second call before the read replaces the first, and 0
// withdraws it.
bool failAfterNextRead(tTask* task, int32_t code) {
  nQZMDBG100::tStatus2 status;
  tTaskUse use(task, status);
  if (!use) return false;
  use.task()->readerObject().failAfterNextRead(code);
  return true;
}

bool setPowerLoad(const std::u16string& physicalChannel, double ohms) {
  return setPowerLoadOhms(physicalChannel, ohms);
}

bool fixedPulseTrain(const std::u16string& terminal, double& frequency, double& dutyCycle) {
  return fixedTrainOf(terminal, frequency, dutyCycle);
}

}  // namespace qzvyxTesting
