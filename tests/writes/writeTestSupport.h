// What the write tests share: tasks of clocked and on-demand outputs made as
// a host program makes them, host arrays of the host's layouts, and what the
// simulated writer recorded.
#pragma once

#include <oxkrt_testing.h>

#include <cstring>
#include <string>
#include <vector>

#include <qzvyx/channelApi.h>
#include <qzvyx/iTaskWriter.h>

#include "readTestSupport.h"

namespace writeTest {

using namespace readTest;
using nQZMDBG100::tStatus2;
using qzvyxTesting::tOutputBuffer;
using qzvyxTesting::tOutputSample;
using qzvyxTesting::tWriteRecord;

class WriteTest : public ReadTest {
 protected:
  // A task of the output channels, clocked for 1000 samples and not running.
  tTask* clockedOutputs(const std::string& name, const std::string& channels) {
    tTask* task = create(name, channels);
    EXPECT_EQ(sampleClock(task, kFinite, 1000), 0) << oxkrtTest::text(errorText);
    return task;
  }
  // A task of digital output channels on demand: one per port, or one for the lines.
  tTask* digitalOutputs(const std::string& name, const std::u16string& lines, bool port) {
    tTask* task = create(name, "");
    tStatus2 status;
    nQZPAL100::tVector<nQZMSAI100::tWideString> names;
    if (port)
      nQZMSAI100::MAPICreateDOPortChan(task, lines, u"", names, status);
    else
      nQZMSAI100::MAPICreateDOLineChan(task, lines, u"", names, status);
    EXPECT_TRUE(status.isOK()) << status.getCode();
    return task;
  }

  // A host array of `rank` dimensions holding `values`, freed after the test.
  template <class T>
  UHandle hostArray(int32_t rows, int32_t columns, const std::vector<T>& values, int32_t rank = 2) {
    const size_t offset = rank == 2 || sizeof(T) >= 8 ? 8 : 4;
    UHandle h = DSNewHandle(offset + values.size() * sizeof(T) + 8);
    int32_t sizes[2] = {rows, columns};
    std::memcpy(*h, sizes, 4 * size_t(rank));
    if (!values.empty()) std::memcpy(*h + offset, values.data(), values.size() * sizeof(T));
    return held_.emplace_back(h);
  }
  void TearDown() override {
    for (UHandle h : held_) DSDisposeHandle(h);
    ReadTest::TearDown();
  }

  static tWriteRecord lastWrite(tTask* task) {
    const auto records = qzvyxTesting::writeRecords(task);
    return records.empty() ? tWriteRecord{} : records.back();
  }
  static bool noninterleaved(const tWriteRecord& record) {
    return record.strategyType.find("Noninterleaved") != std::string::npos;
  }
  // Whether the abort procedure was registered for the write and cleared before it returned.
  // `since`: the registrations made before the write.
  static bool abortRegisteredAndCleared(size_t since) {
    const auto calls = oxkrtTesting::cleanupCalls();
    return calls.size() == since + 2 && calls[since].procedure && !calls[since + 1].procedure &&
           oxkrtTesting::cleanupProcedureCount() == 0;
  }
  static std::vector<double> bufferValues(tTask* task, uint32_t channel) {
    tOutputBuffer buffer;
    std::vector<double> values;
    if (qzvyxTesting::outputBuffer(task, channel, buffer))
      for (const tOutputSample& s : buffer.samples) values.push_back(s.value);
    return values;
  }

  int32_t written = -1;

  // Sets the writer's regeneration mode in place.
  static void allowRegeneration(tTask* task, bool allowed) {
    tStatus2 status;
    auto* attribute = nQZORB100::orbCast<nQZMEL200::tAttribute<int32_t>>(
        task->getWriter()->getAttributePtr(nQZMSAI100::kAttributeWriteRegeneration, status));
    ASSERT_NE(attribute, nullptr);
    attribute->desiredValue = attribute->coercedValue =
        allowed ? nQZMSAI100::kRegenerationAllowed : nQZMSAI100::kRegenerationNotAllowed;
    attribute->state = nQZMEL200::kAttributeStateSet;
  }
  static std::vector<double> historyOf(tTask* task, uint32_t channel) {
    std::vector<double> values;
    for (const tOutputSample& s : qzvyxTesting::outputHistory(task, channel)) values.push_back(s.value);
    return values;
  }

 private:
  std::vector<UHandle> held_;
};

}  // namespace writeTest
