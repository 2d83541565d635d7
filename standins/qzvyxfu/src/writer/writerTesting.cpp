// Test control and inspection of the simulated writer and the outputs.
#include <qzmhwcf/qzmhwcf.h>

#include "qzvyxfu_testing.h"
#include "status/frameworkStatus.h"
#include "tasks/taskRegistry.h"
#include "writer/outputLevels.h"
#include "writer/writer.h"

namespace qzvyxTesting {

using namespace nQZMSAI100;

namespace {

// Runs `f` on the writer of a live task; false for a task that is not live.
template <class F>
bool withWriter(tTask* task, F&& f) {
  nQZMDBG100::tStatus2 status;
  // The task is held through `use` until f has returned, so f must not keep the writer reference
  // for later. The status stays local: a caller learns only that the answer is false, not why.
  tTaskUse use(task, status);
  if (!use) return false;
  return f(use.task()->writerObject());
}

}  // namespace

bool outputBuffer(tTask* task, uint32_t outputIndex, tOutputBuffer& buffer) {
  return withWriter(task, [&](tTaskWriter& writer) { return writer.bufferOf(outputIndex, buffer); });
}

std::vector<tOutputSample> outputHistory(tTask* task, uint32_t outputIndex) {
  std::vector<tOutputSample> history;
  // The result is dropped, so a task that is not live gives an empty history, just like an output
  // that has put out nothing yet.
  withWriter(task, [&](tTaskWriter& writer) { return writer.historyOf(outputIndex, history); });
  return history;
}

bool outputPulses(tTask* task, uint32_t outputIndex, tOutputPulse& present,
                         std::vector<tOutputPulse>& past) {
  return withWriter(task, [&](tTaskWriter& writer) { return writer.pulsesOf(outputIndex, present, past); });
}

bool outputLevel(const std::u16string& physicalChannel, tOutputSample& level) {
  // Cleared before any lookup, so that each return of false leaves value and code at 0.
  level = tOutputSample{};
  tOutputLevels& levels = tOutputLevels::instance();
  nQZMHWCF100::tPhysicalChannel physical;
  nQZMDBG100::tStatus2 status;
  if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, physical, status))
    return false;
  if (physical.kind != nQZMHWCF100::kPhysicalPort) {
    tLevelChange change;
    // Levels are looked up by folded name, here and for the lines below.
    if (!levels.present(nQZMHWCF100::foldName(physical.name), change)) return false;
    level = tOutputSample{change.value, change.code};
    return true;
  }
  // A port: its lines as bits.
  bool any = false;
  for (uint32_t line = 0; line < physical.device->linesPerPort && line < 32; ++line) {
    tLevelChange change;
    // A line without a level is skipped and its bit stays 0; the port still answers when another
    // of its lines has one.
    if (!levels.present(nQZMHWCF100::foldName(physical.name + u"/line" + numberText(uint64_t(line))), change))
      continue;
    any = true;
    level.code |= int64_t(change.code & 1) << line;
  }
  level.value = double(level.code);
  // Tells a port whose lines were put out as 0 from one with no level at all.
  return any;
}

void resetOutputLevels() { tOutputLevels::instance().reset(); }

bool emptyOutputBuffer(tTask* task) {
  // The call returns nothing, so the comma supplies the true that withWriter passes on for a live
  // task.
  return withWriter(task, [](tTaskWriter& writer) { return writer.emptyBuffer(), true; });
}

bool forceWrittenCount(tTask* task, std::optional<uint64_t> count) {
  return withWriter(task, [&](tTaskWriter& writer) { return writer.forceWrittenCount(count), true; });
}

bool forceRawDataWidth(tTask* task, std::optional<uint32_t> width) {
  return withWriter(task, [&](tTaskWriter& writer) { return writer.forceRawDataWidth(width), true; });
}

bool hideWriteTimeout(tTask* task, bool hidden) {
  return withWriter(task, [&](tTaskWriter& writer) { return writer.hideTimeout(hidden), true; });
}

std::vector<tWriteRecord> writeRecords(tTask* task) {
  std::vector<tWriteRecord> records;
  withWriter(task, [&](tTaskWriter& writer) { return records = writer.records(), true; });
  return records;
}

bool clearWriteRecords(tTask* task) {
  return withWriter(task, [](tTaskWriter& writer) { return writer.clearRecords(), true; });
}

}  // namespace qzvyxTesting
