// The waveform read cores name the line of each host operation that failed,
// so that the status says which step the host refused.
#include <iterator>
#include <string>

#include "source/qzoxkai/reads/oxkreadWaveform.h"
#include "tracingFixture.h"
#include "waveformReadSupport.h"

namespace {

using namespace waveformTest;
using nQZMDBG100::tStatus2;
using tOp = tWaveformOperation;
using tCore = void (*)(tTask*, int32_t, double, void*, tStatus2&);

// The cores in the order of kReadForms.
const tCore kCores[] = {
    [](tTask* t, int32_t n, double timeout, void* w, tStatus2& s) {
      nQZOXKAI100::readCore1ChanAnalogWaveform(t, n, timeout, static_cast<iHostWaveform*>(w), s);
    },
    [](tTask* t, int32_t n, double timeout, void* w, tStatus2& s) {
      nQZOXKAI100::readCoreNChanAnalogWaveform(t, n, timeout, static_cast<iHostWaveformArray*>(w), s);
    },
    [](tTask* t, int32_t n, double timeout, void* w, tStatus2& s) {
      nQZOXKAI100::readCore1ChanDigitalWaveform(t, n, timeout, static_cast<iHostWaveform*>(w), s);
    },
    [](tTask* t, int32_t n, double timeout, void* w, tStatus2& s) {
      nQZOXKAI100::readCoreNChanDigitalWaveform(t, n, timeout, static_cast<iHostWaveformArray*>(w), s);
    },
};

// The cores share their program with the traced reads: the tracing tool is
// there before the first export runs, as it is for those.
using WaveformCoreLines = tracingTests::tTraced<WaveformReadTest>;

TEST_F(WaveformCoreLines, EachFailedHostOperationNamesItsLine) {
  struct Case {
    tOp operation;
    long nth;
    uint32_t lines[4];  // per form of kReadForms; 0: the form does not make the call
  };
  const Case cases[] = {
      {tOp::resizeY, 1, {249, 249, 0, 0}},
      {tOp::acquireRecord, 1, {255, 255, 301, 301}},
      {tOp::acquireRecord, 2, {0, 255, 0, 301}},
      {tOp::releaseRecord, 1, {757, 349, 1048, 349}},
      {tOp::resizeArray, 1, {0, 507, 0, 802}},
      {tOp::getElement, 2, {0, 521, 0, 809}},
      {tOp::resizeDigitalData, 1, {0, 0, 295, 295}},
      {tOp::resizeDigitalData, 2, {0, 0, 0, 295}},
  };
  for (size_t f = 0; f < std::size(kReadForms); ++f) {
    const tReadForm& form = kReadForms[f];
    for (const Case& c : cases) {
      if (c.lines[f] == 0) continue;
      SCOPED_TRACE(std::string(form.name) + " operation " + std::to_string(int(c.operation)) + " call " +
                   std::to_string(c.nth));
      tTask* task = form.digital ? digitalTask(form.array ? "Dev1/port0, Dev1/port1/line2" : "Dev1/port0")
                                 : voltageTask(form.array ? "Dev1/ai0:1" : "Dev1/ai0");
      start(task, 20);
      void* object = objectFor(form);
      tStatus2 status;
      oxkrtTesting::failWaveformOperation(c.operation, c.nth);
      kCores[f](task, 20, 5.0, object, status);
      oxkrtTesting::failWaveformOperation(c.operation, 0);
      EXPECT_EQ(status.getCode(), kHostWaveformInjectedFailure);
      EXPECT_STREQ(status.getFile(), "oxkread");
      EXPECT_EQ(status.getLine(), c.lines[f]);
      VyrControl(task, 1, nullptr);
    }
  }
}

}  // namespace
