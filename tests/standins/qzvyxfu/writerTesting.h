// What the writer's tests share: the test strategy of the reader's tests
// over a test's own samples, tasks of output channels clocked as a test
// asks, and the writer's attributes set in place.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include <qzvyx/iTaskWriter.h>
#include <qzvyx/taskAttributes.h>

#include "readerTesting.h"

namespace writerTesting {

using namespace readerTesting;
using qzvyxTesting::tOutputSample;

// A write's strategy over `samples`, laid out as `layout`.
struct tWriteStrategy {
  tWriteStrategy(tScaledDataFormat format, tLayout layout, void* samples, uint32_t elementBytes)
      : strategy(format, layout, samples, elementBytes) {
    strategy.closesUpShortRows = false;
  }
  tTestStrategy strategy;
};

class WriterTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    qzvyxTesting::resetOutputLevels();
  }

  // A task of analog outputs (or any channels of the list), clocked at
  // `rate` (0: on demand) for `samples` per channel (0: continuously).
  tTask* outputTask(const std::u16string& channels, double rate, uint64_t samples) {
    return clockedTask(channels, rate, samples);
  }
  // A task of digital output channels: one per line, or one for all.
  tTask* digitalOutputTask(const std::u16string& lines, bool perLine) {
    tTask* task = makeTask(u"");
    tStatus2 status;
    tVector<tWideString> names;
    if (perLine)
      MAPICreateDOLineChan(task, lines, u"", names, status);
    else
      MAPICreateDOPortChan(task, lines, u"", names, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return task;
  }
  static iTaskWriter* writerOf(tTask* task) { return task ? task->getWriter() : nullptr; }

  // A writer attribute, set in place as a committed set leaves it.
  template <class T>
  static void setWriterAttribute(tTask* task, uint32_t identifier, T value) {
    tStatus2 status;
    auto* attribute = nQZORB100::orbCast<nQZMEL200::tAttribute<T>>(writerOf(task)->getAttributePtr(identifier, status));
    ASSERT_NE(attribute, nullptr);
    attribute->desiredValue = attribute->coercedValue = value;
    attribute->state = nQZMEL200::kAttributeStateSet;
  }
  static void setTimeout(tTask* task, double seconds) { setWriterAttribute(task, kAttributeWriteTimeout, seconds); }
  static void allowRegeneration(tTask* task, bool allowed) {
    setWriterAttribute<int32_t>(task, kAttributeWriteRegeneration,
                                allowed ? kRegenerationAllowed : kRegenerationNotAllowed);
  }
  static void setAutoStart(tTask* task, bool on) {
    nQZMEL200::tAttribute<uint32_t>* attribute = task->autoStartAttribute();
    ASSERT_NE(attribute, nullptr);
    attribute->desiredValue = attribute->coercedValue = on ? 1 : 0;
  }

  // Writes analog f64 samples of every channel, laid out as `layout`
  // ([channel][sample] for rows).
  static int32_t writeF64(tTask* task, const std::vector<double>& samples, uint64_t perChannel, uint64_t& written,
                          tLayout layout = tLayout::kRows) {
    std::vector<double> data = samples;
    tWriteStrategy write(iScaler::kScaledF64, layout, data.data(), 8);
    tStatus2 status;
    written = 77;
    writerOf(task)->write(kSampleClassAnalog, perChannel, &write.strategy, written, status);
    return status.getCode();
  }
  // Writes one port value per channel.
  static int32_t writePorts(tTask* task, std::vector<uint32_t> values, uint64_t& written) {
    tWriteStrategy write(iScaler::kScaledPortU32, tLayout::kInterleaved, values.data(), 4);
    write.strategy.channelCount = int32_t(values.size());
    tStatus2 status;
    writerOf(task)->write(kSampleClassDigital, 1, &write.strategy, written, status);
    return status.getCode();
  }

  static std::vector<double> valuesOf(const std::vector<tOutputSample>& samples) {
    std::vector<double> values;
    for (const tOutputSample& sample : samples) values.push_back(sample.value);
    return values;
  }
  static std::vector<double> historyOf(tTask* task, uint32_t output) {
    return valuesOf(qzvyxTesting::outputHistory(task, output));
  }
  // Waits (at most 5 s) until the output channel has put out `count` samples.
  static bool waitForHistory(tTask* task, uint32_t output, size_t count) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (qzvyxTesting::outputHistory(task, output).size() < count) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // A ramp of `n` values from `first`, `step` apart.
  static std::vector<double> ramp(size_t n, double first, double step) {
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = first + step * double(i);
    return values;
  }
};

}  // namespace writerTesting
