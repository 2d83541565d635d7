// What the reader's tests share: a small scaling strategy in the three
// layouts (interleaved, one row per channel, one buffer per channel) over a
// test's own buffer, and tasks clocked as a test asks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include <qzvyx/iTaskReader.h>
#include <qzvyx/scalingStrategy.h>
#include <qzvyx/taskSync.h>

#include "driverTesting.h"

namespace readerTesting {

using namespace driverTesting;
using nQZMSRL100::iScaler;
using nQZMSRL100::tScaledDataFormat;

enum class tLayout { kInterleaved, kRows, kBufferPerChannel };

// Lays samples out as the library's strategies do, with elements of
// `elementBytes` (or the channels' width for formats 16 to 22), and records
// what the reader (or writer) asked of it. The same layouts serve writes,
// which take the samples from the buffer instead; only a read closes short
// rows up at its end.
class tTestStrategy final : public nQZMSRL100::tScalingStrategy {
 public:
  tTestStrategy(tScaledDataFormat format, tLayout layout, void* destination, uint32_t elementBytes)
      : tScalingStrategy(format), _layout(layout), _destination(destination), _elementBytes(elementBytes) {}
  // The buffers of the buffer-per-channel layout.
  std::vector<void*> buffers;
  // Whether endScaling closes short rows up (a read's strategy).
  bool closesUpShortRows = true;

  int scaleCalls = 0;
  int endCalls = 0;
  uint64_t endLaidOut = 0, endActual = 0;

  void scale(uint64_t rowLength, uint64_t firstSample, void* context, uint64_t& valueA, uint64_t& valueB, void*,
             tStatus2& status) override {
    ++scaleCalls;
    const size_t n = getChannelIDs().size();
    uint32_t width = iScaler::isWidthFormat(scaledDataFormat) ? _getMaximumScaledDataWidth(status) : _elementBytes;
    auto* base = static_cast<uint8_t*>(_destination);
    for (size_t k = 0; k < n; ++k) {
      iScaler* scaler = getChannelScaler(k);
      if (!scaler) continue;
      switch (_layout) {
        case tLayout::kInterleaved:
          scaler->scale(base + (firstSample * n + k) * width, uint32_t(n * width), valueA, valueB, 0, context,
                        scaledDataFormat, status);
          break;
        case tLayout::kRows:
          scaler->scale(base + (k * rowLength + firstSample) * width, width, valueA, valueB, 0, context,
                        scaledDataFormat, status);
          break;
        case tLayout::kBufferPerChannel: {
          uint32_t own = iScaler::isWidthFormat(scaledDataFormat) ? scaler->getScaledDataWidth(scaledDataFormat, status)
                                                                  : _elementBytes;
          scaler->scale(static_cast<uint8_t*>(buffers.at(k)) + firstSample * own, own, valueA, valueB, 0, context,
                        scaledDataFormat, status);
          break;
        }
      }
    }
  }
  void endScaling(uint64_t laidOut, uint64_t actual, tStatus2& status) override {
    ++endCalls;
    endLaidOut = laidOut;
    endActual = actual;
    if (!closesUpShortRows || _layout != tLayout::kRows || actual == 0 || actual >= laidOut) return;
    uint32_t width = iScaler::isWidthFormat(scaledDataFormat) ? _getMaximumScaledDataWidth(status) : _elementBytes;
    auto* base = static_cast<uint8_t*>(_destination);
    for (size_t k = 1; k < getChannelIDs().size(); ++k)
      std::memmove(base + k * actual * width, base + k * laidOut * width, actual * width);
  }

 private:
  tLayout _layout;
  void* _destination;
  uint32_t _elementBytes;
};

// A receiver of a read's waveform attributes that records them in order.
struct tRecordingReceiver final : nQZMSEL200::iMultiChannelStreamAttributes2 {
  struct tItem {
    uint32_t channel;
    std::string name;
    std::string value;
  };
  std::vector<tItem> items;
  std::vector<tSSTimeAbsolute> t0s;
  std::vector<tSSTimeAbsolute> dts;

  const void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) const override { return id == ___classID ? this : nullptr; }
  void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) override { return id == ___classID ? this : nullptr; }
  void setT0(uint32_t channel, const tSSTimeAbsolute& t0, tStatus2& status) override {
    if (status.isNotFatal()) t0s.push_back(t0), items.push_back({channel, "t0", ""});
  }
  void setDt(uint32_t channel, const tSSTimeAbsolute& dt, tStatus2& status) override {
    if (status.isNotFatal()) dts.push_back(dt), items.push_back({channel, "dt", ""});
  }
  void setTextAttribute(uint32_t channel, const char* const& name, const char* const& text, tStatus2& status) override {
    if (status.isNotFatal()) items.push_back({channel, name, text});
  }
  void setF64Attribute(uint32_t channel, const char* const& name, const double& value, tStatus2& status) override {
    if (status.isNotFatal()) items.push_back({channel, name, std::to_string(value)});
  }
  void setIntegerAttributeA(uint32_t channel, const char* const& name, int32_t value, tStatus2& status) override {
    if (status.isNotFatal()) items.push_back({channel, name, std::to_string(value)});
  }
  void setIntegerAttributeB(uint32_t channel, const char* const& name, uint32_t value, tStatus2& status) override {
    if (status.isNotFatal()) items.push_back({channel, name, std::to_string(value)});
  }
};

// The outcome of a transfer that a test runs on another thread.
struct tTransferOutcome {
  int32_t code = 0;
  uint64_t count = 0;  // samples per channel moved
  double seconds = 0;
};
// Runs `transfer(status, count)` on another thread as a caller inside the
// task does, holding a reference to the task's lock object; `begun` turns
// true just before the transfer.
template <class F>
std::future<tTransferOutcome> transferOnAnotherThread(tTask* task, std::atomic<bool>& begun, F transfer) {
  return std::async(std::launch::async, [task, &begun, transfer] {
    tTransferOutcome outcome;
    tStatus2 status;
    tMutexWrapper* reference = tTaskSyncManager::getInstance().getTaskMutex(task, status);
    if (!reference) return outcome;
    auto started = std::chrono::steady_clock::now();
    begun = true;
    transfer(status, outcome.count);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.code = status.getCode();
    reference->useCount.fetch_sub(1, std::memory_order_acq_rel);
    return outcome;
  });
}

class ReaderTest : public DriverTest {
 protected:
  // A task of the channels, clocked at `rate` (0: on demand) for `samples`
  // per channel (0: continuously).
  tTask* clockedTask(const std::u16string& channels, double rate, uint64_t samples) {
    tTask* task = makeTask(channels);
    if (task && rate > 0) {
      tStatus2 status;
      MAPICfgSampClkTiming(task, u"", rate, kEdgeRising, samples ? kAcquisitionFinite : kAcquisitionContinuous,
                           samples ? samples : 1000, status);
      EXPECT_TRUE(status.isOK()) << status.getCode();
    }
    return task;
  }
  static iTaskReader* readerOf(tTask* task) { return task ? task->getReader() : nullptr; }
  // Sets the reader's read timeout (attribute 0x1224) in seconds.
  static void setTimeout(tTask* task, double seconds) {
    tStatus2 status;
    auto* attribute = nQZORB100::orbCast<nQZMEL200::tAttribute<double>>(
        readerOf(task)->getAttribute(kAttributeReadTimeout, status));
    ASSERT_NE(attribute, nullptr);
    attribute->desiredValue = attribute->coercedValue = seconds;
  }
  // Reads `samples` of every channel of the class in the format, elements of
  // `bytes`, laid out as `layout`, into `data` (first filled with 0xEE).
  static int32_t readAs(tTask* task, uint32_t sampleClass, tScaledDataFormat format, tLayout layout, uint32_t bytes,
                        uint64_t samples, std::vector<uint8_t>& data, uint64_t& read) {
    tStatus2 status;
    uint32_t channels = readerOf(task)->getNumberOfChannels(sampleClass, status);
    data.assign(size_t(channels * samples * bytes), 0xEE);
    tTestStrategy strategy(format, layout, data.data(), bytes);
    read = 77;
    readerOf(task)->read(sampleClass, samples, &strategy, &read, nullptr, status);
    return status.getCode();
  }
  // Reads f64 samples of every analog channel, interleaved.
  static int32_t readF64(tTask* task, uint64_t samples, std::vector<double>& data, uint64_t& read) {
    tStatus2 status;
    uint32_t channels = readerOf(task)->getNumberOfChannels(kSampleClassAnalog, status);
    data.assign(size_t(channels * samples), -999.0);
    tTestStrategy strategy(iScaler::kScaledF64, tLayout::kInterleaved, data.data(), 8);
    read = 77;
    readerOf(task)->read(kSampleClassAnalog, samples, &strategy, &read, nullptr, status);
    return status.getCode();
  }
};

}  // namespace readerTesting
