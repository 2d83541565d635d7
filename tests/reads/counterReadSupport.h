// What the counter read tests share: counter tasks made through the
// library's creation exports as a host program makes them.
#pragma once

#include <functional>
#include <utility>

#include <qzvyx/channelApi.h>
#include <qzvyx/scalingStrategy.h>

#include "readTestSupport.h"

namespace readTest {

using nQZMSRL100::tCounterDutyCycleAndFrequencyF64;
using nQZMSRL100::tCounterHighAndLowTicks;
using nQZMSRL100::tCounterHighAndLowTimesF64;

class CounterReadTest : public ReadTest {
 protected:
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    ReadTest::TearDown();
  }

  // The task whose channels `create` adds to the refnum's task, created on
  // the fly; clocked at `rate` for `samples` when a rate is given.
  tTask* counterTask(const std::string& name, const std::function<int32_t(RefnumCookie, LStrHandle)>& create,
                     double rate = 0.0, int32_t mode = kFinite, uint64_t samples = 1000) {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    refnums_.push_back(refnum);
    EXPECT_EQ(create(refnum, str("")), 0) << oxkrtTest::text(errorOut);
    tTask* task = sessionOf(refnum);
    if (task && rate > 0) {
      EXPECT_EQ(sampleClock(task, mode, samples, rate), 0) << oxkrtTest::text(errorText);
    }
    return task;
  }
  // Frequency channels on `counters`, each measuring its own PFI line.
  tTask* frequencyTask(const std::string& name, const std::string& counters, double rate = 1000.0,
                       uint64_t samples = 1000) {
    return counterTask(
        name,
        [&](RefnumCookie t, LStrHandle names) {
          return VyrCreateCIFreqChan(nullptr, t, str(counters), str(""), 10, 100000,
                                     nQZVYXA100::kFrequencyUnitsHertz, kRising,
                                     nQZVYXA100::kCounterLowFrequency1Counter, 0.001, 4, str(""), names, errorOut);
        },
        rate, kFinite, samples);
  }
  // Edge counters on `counters`, counting up from `initial`.
  tTask* edgeTask(const std::string& name, const std::string& counters, uint32_t initial = 0, double rate = 1000.0,
                  uint64_t samples = 1000) {
    return counterTask(
        name,
        [&](RefnumCookie t, LStrHandle names) {
          return VyrCreateCICountEdgesChan(nullptr, t, str(counters), str(""), kRising, initial,
                                           nQZVYXA100::kCountUp, names, errorOut);
        },
        rate, kFinite, samples);
  }
  // A pulse channel of the given kind (0 frequency, 1 time, 2 ticks) on a
  // counter, measuring its own PFI line on demand.
  tTask* pulseTask(const std::string& name, const std::string& counter, int kind) {
    return counterTask(name, [&](RefnumCookie t, LStrHandle names) {
      switch (kind) {
        case 0:
          return VyrCreateCIPulseChanFreq(nullptr, t, str(counter), str(""), 100, 100000,
                                          nQZVYXA100::kFrequencyUnitsHertz, names, errorOut);
        case 1:
          return VyrCreateCIPulseChanTime(nullptr, t, str(counter), str(""), 1e-6, 0.01,
                                          nQZVYXA100::kTimeUnitsSeconds, names, errorOut);
        default:
          return VyrCreateCIPulseChanTicks(nullptr, t, str(counter), str(""), str(""), 2, 1e7, names, errorOut);
      }
    });
  }
  // A continuous counter output on ctr0 of `frequency` and `dutyCycle`, and
  // a pulse channel on ctr1 whose input terminal, set through the typed
  // accessor, is the output's terminal; neither started. Null on a failure.
  std::pair<tTask*, tTask*> meteredOutput(const std::string& name, double frequency, double dutyCycle) {
    tTask* generator = counterTask(name, [&](RefnumCookie t, LStrHandle names) {
      return VyrCreateCOPulseChanFreq(nullptr, t, str("Dev1/ctr0"), str(""), nQZVYXA100::kFrequencyUnitsHertz,
                                      nQZVYXA100::kLevelLow, 0, frequency, dutyCycle, names, errorOut);
    });
    tTask* meter = pulseTask(name + "Meter", "Dev1/ctr1", 0);
    if (!generator || !meter) return {nullptr, nullptr};
    EXPECT_EQ(VyrCfgImplicitTiming(generator, kContinuous, 1000, &errorText), 0) << oxkrtTest::text(errorText);
    LStrHandle terminal = str("/Dev1/Ctr0Out");
    EXPECT_EQ(setChannelTerminalAP(meter, nullptr, nQZMSAI100::kAttributeCIInputTerminal, &terminal, &errorText), 0)
        << oxkrtTest::text(errorText);
    return {generator, meter};
  }

  // The pair a pulse channel's sample gives in `format`.
  template <class Pair>
  static Pair expectedPair(tTask* task, uint64_t sample, tScaledDataFormat format) {
    Pair pair{};
    EXPECT_TRUE(qzvyxTesting::expectedSample(task, nQZMSAI100::kSampleClassCounter, 0, sample, format, &pair));
    return pair;
  }

 private:
  std::vector<RefnumCookie> refnums_;
};

}  // namespace readTest
