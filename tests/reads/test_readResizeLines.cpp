// The reads whose host output cannot be sized: each array read raises the
// out-of-memory error at its own line of oxkread, the power reads one line
// for the voltage output and one for the current output, in that order.
// Each host allocation of a read fails in turn; the lines of the failures
// that the caller's error text reports are those given for the export.
#include <functional>
#include <string>
#include <vector>

#include <oxkrt_testing.h>

#include "powerReadSupport.h"

namespace {

using namespace powerTest;

// Provokes out-of-memory refusals in a table of reads and compares the places reported with those
// expected. The test builds one set of simulated tasks and output arrays, and each table row wraps
// one export call on them. `linesOf` repeats that call, moving an injected failure one host
// allocation further each time, and collects lines from the last reported status. The injected
// failure and the allocation counter belong to the simulated host, not to a task, so the failure
// is disarmed after each call. Tasks are stopped between rows because a read leaves its task
// started.
class ReadResizeLines : public PowerReadTest {
 protected:
  // Disarms the injected failure first, so that none is left armed for the base class's teardown
  // or the next test.
  void TearDown() override {
    oxkrtTesting::failAllocation(0);
    PowerReadTest::TearDown();
  }

  // A task of the counter channels `create` adds.
  tTask* counterTask(const std::function<int32_t(RefnumCookie)>& create) {
    RefnumCookie refnum = newTask(nullptr);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; the session is returned even when adding the channel failed.
    EXPECT_EQ(create(refnum), 0) << oxkrtTest::text(errorText);
    return sessionOf(refnum);
  }
  // Clocked for more samples than the test reads; a read starts the task.
  void clock(tTask* task) { ASSERT_EQ(sampleClock(task, kFinite, 100000, 100000.0), 0) << oxkrtTest::text(errorText); }

  // The lines of oxkread at which `read` reported a failed allocation, each
  // host allocation of the call failing in turn.
  std::vector<uint32_t> linesOf(const std::function<int32_t()>& read) {
    std::vector<uint32_t> lines;
    // Twenty is only an upper bound; the loop normally ends at the break below. With two host
    // allocations in a call, n = 1 fails the first, n = 2 the second, and n = 3 is never reached.
    for (long n = 1; n <= 20; ++n) {
      const long before = oxkrtTesting::allocationCount();
      oxkrtTesting::failAllocation(n);
      const int32_t code = read();
      oxkrtTesting::failAllocation(0);
      // Fewer than n allocations means the armed failure was not met and the call ran undisturbed,
      // so larger values of n would find nothing new. This relies on the counter including the
      // refused attempt; otherwise n = 1 would already end the loop.
      if (oxkrtTesting::allocationCount() - before < n) break;
      const qzvyxTesting::tReportedStatus reported = qzvyxTesting::lastReportedStatus();
      // The last reported status may stem from an earlier call or another source, so it counts
      // only if its code is the one just returned and it names oxkread. A failed allocation that
      // does not end this way adds no line.
      if (code == kErrorOutOfMemory && reported.code == code && reported.file == "oxkread")
        lines.push_back(reported.line);
    }
    return lines;
  }
};

TEST_F(ReadResizeLines, EachReadRaisesItsRefusedResizeAtItsLine) {
  using namespace nQZVYXA100;
  tTask* analog = voltageTask("Dev1/ai0:1");
  // The one-channel exports need a task with a single channel, since the reader refuses them on
  // several; `port` and `supplyOne` below serve the same purpose.
  tTask* analogOne = voltageTask("Dev1/ai2");
  tTask* frequency = counterTask([&](RefnumCookie t) {
    return VyrCreateCIFreqChan(nullptr, t, str("Dev1/ctr0"), str(""), 10, 100000, kFrequencyUnitsHertz, kEdgeRising,
                               kCounterLowFrequency1Counter, 0.001, 4, str(""), str(""), errorText);
  });
  tTask* edges = counterTask([&](RefnumCookie t) {
    return VyrCreateCICountEdgesChan(nullptr, t, str("Dev1/ctr1"), str(""), kEdgeRising, 0, kCountUp, str(""),
                                     errorText);
  });
  tTask* pulse = counterTask([&](RefnumCookie t) {
    return VyrCreateCIPulseChanFreq(nullptr, t, str("Dev1/ctr2"), str(""), 100, 100000, kFrequencyUnitsHertz, str(""),
                                    errorText);
  });
  tTask* ports = digitalTask("Dev1/port0, Dev1/port1");
  tTask* port = digitalTask("Dev1/port2");
  tTask* supply = supplyTask();
  tTask* supplyOne = supplyTask("Dev3/power0");
  tTask* const tasks[] = {analog, analogOne, frequency, edges, pulse, ports, port, supply, supplyOne};
  // The finite run has to outlast a row: at most 20 calls of 2 samples use 40 of the 100000
  // samples per channel. The pulse task is read without this sample clock.
  for (tTask* task : tasks)
    if (task != pulse) clock(task);

  // These arrays pass from row to row in the size the previous read left, whatever its rank or
  // element type. The expected lines therefore depend on each sizing asking the host again, even
  // for a block that is already large enough.
  UHandle data = array(), voltage = array(), current = array();
  // Ample for the clocked tasks, where 2 samples at 100000 Hz take 20 microseconds, yet short
  // enough that a stalled read does not hold up the test.
  const double timeout = 0.2;
  // `lines` is compared as a whole, so a missing, additional or swapped line fails the row. When
  // the line an oxkread error reports changes, its number here has to change with it.
  const struct {
    const char* name;
    std::function<int32_t()> read;
    std::vector<uint32_t> lines;
  } rows[] = {
      {"2-D i16", [&] { return VyrReadNChanNSamp2DI16Unscaled(analog, 2, timeout, data, errorText); }, {1599}},
      {"2-D i32", [&] { return VyrReadNChanNSamp2DI32Unscaled(analog, 2, timeout, data, errorText); }, {1730}},
      {"2-D u32 core", [&] { return VyrReadNChanNSamp2DU32Unscaled(analog, 2, timeout, data, errorText); }, {401}},
      {"2-D f64 core", [&] { return VyrReadNChanNSamp2DF64(analog, 2, timeout, data, errorText); }, {1178}},
      {"1 sample per channel core", [&] { return VyrReadNChan1Samp1DF64(analog, timeout, data, errorText); }, {1095}},
      {"1 channel f64", [&] { return VyrRead1ChanNSamp1DF64(analogOne, 2, timeout, data, errorText); }, {2030}},
      {"raw", [&] { return VyrReadRawI16Array(analog, 2, timeout, data, errorText); }, {192}},
      {"counter f64", [&] { return VyrCtrRead1ChanNSamp1DF64(frequency, 2, timeout, data, errorText); }, {4119}},
      {"counter u32", [&] { return VyrCtrRead1ChanNSamp1DU32(edges, 2, timeout, data, errorText); }, {4299}},
      {"counters once", [&] { return VyrCtrReadNChan1Samp1DU32(edges, timeout, data, errorText); }, {5557}},
      {"pulse frequency", [&] { return VyrCtrRead1ChanNSamp1DFreq(pulse, 2, timeout, 0, data, errorText); }, {4637}},
      {"pulse time", [&] { return VyrCtrRead1ChanNSamp1DTime(pulse, 2, timeout, 0, data, errorText); }, {4734}},
      {"pulse ticks", [&] { return VyrCtrRead1ChanNSamp1DTicks(pulse, 2, timeout, 0, data, errorText); }, {4831}},
      {"lines of a channel", [&] { return VyrRead1Chan1SampNLine1DBool(port, timeout, data, errorText); }, {2442}},
      {"a line per channel", [&] { return VyrReadNChan1Samp1Line1DBool(ports, timeout, data, errorText); }, {2545}},
      {"lines per channel", [&] { return VyrReadNChan1SampNLine2DBool(ports, timeout, data, errorText); }, {2665}},
      {"2-D u8 ports", [&] { return VyrReadNChanNSamp2DU8Port(ports, 2, timeout, data, errorText); }, {2800}},
      {"2-D u16 ports", [&] { return VyrReadNChanNSamp2DU16Port(ports, 2, timeout, data, errorText); }, {3216}},
      {"2-D u32 ports", [&] { return VyrReadNChanNSamp2DU32Port(ports, 2, timeout, data, errorText); }, {3633}},
      {"u8 ports once", [&] { return VyrReadNChan1Samp1DU8Port(ports, timeout, data, errorText); }, {2931}},
      {"u16 ports once", [&] { return VyrReadNChan1Samp1DU16Port(ports, timeout, data, errorText); }, {3347}},
      {"u32 ports once", [&] { return VyrReadNChan1Samp1DU32Port(ports, timeout, data, errorText); }, {3765}},
      {"u8 port", [&] { return VyrRead1ChanNSamp1DU8Port(port, 2, timeout, data, errorText); }, {3035}},
      {"u16 port", [&] { return VyrRead1ChanNSamp1DU16Port(port, 2, timeout, data, errorText); }, {3451}},
      {"u32 port", [&] { return VyrRead1ChanNSamp1DU32Port(port, 2, timeout, data, errorText); }, {3869}},
      {"2-D power",
       [&] { return VyrPowerReadNChanNSamp2DF64(supply, 2, timeout, voltage, current, errorText); },
       {6084, 6092}},
      {"2-D power codes",
       [&] { return VyrPowerReadNChanNSamp2DI16Unscaled(supply, 2, timeout, voltage, current, errorText); },
       {5951, 5959}},
      {"power once", [&] { return VyrPowerReadNChan1Samp1DF64(supply, timeout, voltage, current, errorText); },
       {6437, 6445}},
      {"1 channel power",
       [&] { return VyrPowerRead1ChanNSamp1DF64(supplyOne, 2, timeout, voltage, current, errorText); },
       {6545, 6553}},
  };
  // A mismatch does not end the loop, so one run shows all rows that differ. The row's lambda
  // hides which task it read, hence all of them are stopped; the result of a stop is ignored.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(linesOf(row.read), row.lines);
    for (tTask* task : tasks) VyrControl(task, nQZMSAI100::kActionStop, nullptr);  // the next row's turn
  }
}

}  // namespace
