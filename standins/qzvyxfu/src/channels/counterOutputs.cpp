// Counter-output channels that generate pulses, given by frequency and duty
// cycle, by high and low time, or by tick counts of a source terminal.
#include "channels/counterSettings.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;

namespace {

// Fills what the three output kinds share. Unlike the input helpers it sets no range, because the
// pulse itself is checked value by value; the idle state must be low or high.
tCounterSettings output(int32_t type, int32_t units, int32_t idleState) {
  tCounterSettings s = counterDefaults(true, type);
  s.units = units;
  s.idleState = idleState;
  return s;
}

}  // namespace

// The duty cycle is a fraction strictly between 0 and 1: 0.5 passes, while 50, 0 and 1 are
// refused. The delay may be 0 but not negative.
void MAPICreateCOPulseChanFreq(tTask* task, const tWideString& counter, const tWideString& channelName,
                               tFrequencyUnits units, tLevel idleState, double initialDelay, double freq,
                               double dutyCycle, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCOPulseChanFreq").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("units", int32_t(units)).number("idleState", int32_t(idleState))
      .number("initialDelay", initialDelay).number("freq", freq).number("dutyCycle", dutyCycle);
  tCounterSettings s = output(kCOPulseFrequency, units, idleState);
  s.initialDelay = initialDelay;
  s.frequency = freq;
  s.dutyCycle = dutyCycle;
  createCounterChannels(s, task, counter, channelName, channelList, status);
}

// Low time comes before high time in the parameters. Each must lie within kShortestTime to
// kLongestTime on its own; their sum isn't limited.
void MAPICreateCOPulseChanTime(tTask* task, const tWideString& counter, const tWideString& channelName,
                               tTimeUnits units, tLevel idleState, double initialDelay, double lowTime,
                               double highTime, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCOPulseChanTime").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("units", int32_t(units)).number("idleState", int32_t(idleState))
      .number("initialDelay", initialDelay).number("lowTime", lowTime).number("highTime", highTime);
  tCounterSettings s = output(kCOPulseTime, units, idleState);
  s.initialDelay = initialDelay;
  s.lowTime = lowTime;
  s.highTime = highTime;
  createCounterChannels(s, task, counter, channelName, channelList, status);
}

void MAPICreateCOPulseChanTicks(tTask* task, const tWideString& counter, const tWideString& channelName,
                                const tWideString& sourceTerminal, tLevel idleState, uint32_t initialDelay,
                                uint32_t lowTicks, uint32_t highTicks, tVector<tWideString>& channelList,
                                tStatus2& status) {
  tCallLogEntry("MAPICreateCOPulseChanTicks").task("task", task).text("counter", counter)
      .text("channelName", channelName).text("sourceTerminal", sourceTerminal)
      .number("idleState", int32_t(idleState)).number("initialDelay", initialDelay).number("lowTicks", lowTicks)
      .number("highTicks", highTicks);
  // Ticks have no units attribute, hence the 0.
  tCounterSettings s = output(kCOPulseTicks, 0, idleState);
  s.timebase = sourceTerminal;
  // The delay of this kind is a whole number of ticks and goes into delayTicks; initialDelay,
  // which the other two output kinds use for a time, keeps its default.
  s.delayTicks = initialDelay;
  // Low and high ticks must each be at least 2, so 1 is refused.
  s.lowTicks = lowTicks;
  s.highTicks = highTicks;
  createCounterChannels(s, task, counter, channelName, channelList, status);
}

}  // namespace nQZMSAI100
