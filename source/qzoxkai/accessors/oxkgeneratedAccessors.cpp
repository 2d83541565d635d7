// The generated accessors' shared steps and the works that are more than one
// framework call: the reader's and writer's properties, the read attributes
// the task keeps a copy of, and the channel-scope accessors.
#include "source/qzoxkai/accessors/oxkgeneratedAccessors.h"

#include "utilities/allocationOutcome.h"

#include <vector>

#include <qzvyx/channelStrings.h>
#include <qzvyx/iTaskReader.h>
#include <qzvyx/iTaskWriter.h>
#include <qzvyx/scalingStrategy.h>
#include <qzvyx/taskAttributes.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyx/timingAttributes.h>
#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostArrays.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/text/oxkstatusDescription.h"

namespace nQZOXKAI100::nGenerated {

using nQZMSAI100::iTaskReader;
using nQZMSAI100::iTaskWriter;

namespace {


iTaskWriter* taskWriter(tTask& task, tStatus2& status) {
  iTaskWriter* writer = task.getWriter();
  if (!writer) QZ_RAISE_AT(status, kErrorNoReaderOrWriter, nStatusLine::kTaskNoWriter);
  return writer;
}

// The read attribute as class A: kErrorWrongClass (bare) when it is missing
// or of another class.
template <class A>
A* readAttribute(tTask& task, uint32_t identifier, tStatus2& status) {
  iAttribute* attribute = nQZMSAI100::getReadAttributePtr(task, identifier, status);
  if (status.isFatal()) return nullptr;
  return castToAttribute<A>(attribute, status);
}

// Sets the read attribute and, when that left no error, the task's copy:
// nothing is set when the attribute holds the value already and commits
// nothing; a commit that fails puts every field of the attribute back.
template <class A>
void setReadAttribute(tTask& task, uint32_t identifier, typename A::value_type value,
                      typename A::value_type& copy, tStatus2& status) {
  A* attribute = readAttribute<A>(task, identifier, status);
  if (!attribute) return;
  const bool unchanged = attribute->state == nQZMEL200::kAttributeStateSet && !attribute->committalStrategy &&
                         attribute->desiredValue == value;
  if (!unchanged && setAttributeCommitted(*attribute, 1, value, status) && status.isNotFatal())
    nQZMSAI100::setAttributeStateNotVerified(task, status);
  if (status.isNotFatal()) copy = value;
}

// Resets the read attribute to its default and, when that left no error, the
// task's copy. A commit that fails puts the attribute's fields back, so that
// attribute and copy never disagree.
template <class A>
void resetReadAttribute(tTask& task, uint32_t identifier, typename A::value_type& copy, tStatus2& status) {
  A* attribute = readAttribute<A>(task, identifier, status);
  if (!attribute) return;
  const uint32_t changed = resetAttributeRestoring(*attribute, status);
  if (status.isFatal()) return;
  if (changed) nQZMSAI100::setAttributeStateNotVerified(task, status);
  if (status.isNotFatal()) copy = attribute->desiredValue;
}

bool holdsSessionText(const tCaseInsensitiveWString& name) {
  const std::u16string& text = name.str();
  return findCaseInsensitiveW(text.data(), text.size(), 0, nQZMSAI100::kSessionMarker.data(),
                              nQZMSAI100::kSessionMarker.size()) >= 0;
}

// The selection becomes the task's active-channel string; the channels the
// cache names for it (none after an error).
const nQZMSAI100::tChannelNameList& selectedChannels(tTask& task, LStrHandle* selection, tStatus2& status) {
  nAccessor::replaceActiveChannelString(task, selection, status);
  if (status.isFatal()) return nQZMSAI100::emptyDeviceListW();
  return nQZMSAI100::getChannelList(task, nQZMSAI100::getActiveChannelString(task), status);
}

// The caller's string after a get: the value, or empty after an error.
void textToHost(const std::u16string& text, LStrHandle& value, tStatus2& status) {
  if (status.isFatal()) return nAccessor::emptyText(&value);
  wideStringToHostString(text, value, status);
}

}  // namespace

void raiseAt(int32_t code, uint32_t line, tStatus2& status) { status.setCode(code, kComponent, kAccessorSource, line); }

void namesToHost(const tNames& names, LStrArrayHandle* array, tStatus2& status) {
  if (array) return namesToHost(names, *array, status);
  if (status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertStringArrayResize);
}

void namesToHost(const tNames& names, LStrArrayHandle& array, tStatus2& status) {
  auto* host = reinterpret_cast<tHostStringArrayHandle*>(&array);
  if (status.isFatal()) {
    resizeHostStringArray(host, 0);
    return;
  }
  if (names.allocationFailed()) return (void)QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kAccessorSource);
  std::vector<tCaseInsensitiveWString> strings;
  strings.reserve(names.size());
  for (const std::u16string& name : names) strings.emplace_back(name);
  tStatusBridge bridge(status);
  convertWideStringsToHostStringArray(strings, host, bridge);
}

// --- Reader and writer ---

void readerRawDataWidth(tTask& task, uint32_t& value, tStatus2& status) {
  if (iTaskReader* reader = getTaskReader(&task, status)) value = reader->getRawDataWidth(status);
}

void readerRawDataWidthInBits(tTask& task, uint32_t& value, tStatus2& status) {
  if (iTaskReader* reader = getTaskReader(&task, status)) value = reader->getRawDataWidthInBits(status);
}

void readerNumberOfChannels(tTask& task, uint32_t& value, tStatus2& status) {
  iTaskReader* reader = getTaskReader(&task, status);
  for (uint32_t sampleClass = 1; reader && sampleClass <= 4 && status.isNotFatal(); ++sampleClass)
    value += reader->getNumberOfChannels(sampleClass, status);
}

void readerLineBytesPerChannel(tTask& task, uint32_t& value, tStatus2& status) {
  if (iTaskReader* reader = getTaskReader(&task, status))
    value = reader->getDataWidthPerChannel(nQZMSAI100::kSampleClassDigital, nQZMSRL100::iScaler::kScaledDigitalLines,
                                           status);
}

void writerRawDataWidth(tTask& task, uint32_t& value, tStatus2& status) {
  if (iTaskWriter* writer = taskWriter(task, status)) value = writer->getRawDataWidth(status);
}

void writerNumberOfChannels(tTask& task, uint32_t& value, tStatus2& status) {
  iTaskWriter* writer = taskWriter(task, status);
  for (uint32_t sampleClass = 1; writer && sampleClass <= 3 && status.isNotFatal(); ++sampleClass)
    value += writer->getNumberOfChannels(sampleClass, status);
}

void writerLineBytesPerChannel(tTask& task, uint32_t& value, tStatus2& status) {
  if (iTaskWriter* writer = taskWriter(task, status))
    value = writer->getDataWidthPerChannel(nQZMSAI100::kSampleClassDigital, nQZMSRL100::iScaler::kScaledDigitalLines,
                                           status);
}

// --- The read attributes the task keeps a copy of ---

void getWaveformAttributeMode(tTask& task, int32_t& value, tStatus2&) { value = task.waveformAttributeMode(); }

void setWaveformAttributeMode(tTask& task, int32_t mode, tStatus2& status) {
  const tVector<int32_t> allowed{nQZMSAI100::kWaveformAttributesNone, nQZMSAI100::kWaveformAttributesTiming,
                                 nQZMSAI100::kWaveformAttributesTimingAndNamed};
  bool valid = false;
  for (int32_t value : allowed) valid = valid || value == mode;
  if (!valid) {
    tStatus2 built;
    nQZQUOKKO_1_0::tDiscreteRangeErrorDescription<int32_t> description(mode, allowed, built);
    if (built.isFatal()) {
      status = built;
      return;
    }
    status.setCode(kErrorValueNotSupported, kComponent, nStatusLine::kReadAttributesRefusedMode.source,
                   nStatusLine::kReadAttributesRefusedMode.line, description.clone());
    return;
  }
  setReadAttribute<tI32Attribute>(task, nQZMSAI100::kAttributeReadWaveformAttributeMode, mode,
                                  task.waveformAttributeMode(), status);
}

void resetWaveformAttributeMode(tTask& task, tStatus2& status) {
  resetReadAttribute<tI32Attribute>(task, nQZMSAI100::kAttributeReadWaveformAttributeMode,
                                    task.waveformAttributeMode(), status);
}

void getReadAllAvailable(tTask& task, uint32_t& value, tStatus2&) {
  value = task.readAllAvailableSamples() != 0 ? 1 : 0;
}

void setReadAllAvailable(tTask& task, uint32_t value, tStatus2& status) {
  setReadAttribute<tU32Attribute>(task, nQZMSAI100::kAttributeReadAllAvailable, value != 0 ? 1u : 0u,
                                  task.readAllAvailableSamples(), status);
}

void resetReadAllAvailable(tTask& task, tStatus2& status) {
  resetReadAttribute<tU32Attribute>(task, nQZMSAI100::kAttributeReadAllAvailable, task.readAllAvailableSamples(),
                                    status);
}

// --- Channel scope ---

void getQualified(tTask& task, LStrHandle* selection, LStrHandle& value, uint32_t, tStatus2& status,
                  tQualifiedGet get) {
  // The store text and the name are made first, so that either failing is
  // raised at its place (as is a name that cannot grow by the store text).
  std::u16string url;
  tCaseInsensitiveWString name;
  auto made = [&](std::u16string& text, const nStatusLine::tPlace& place) {
    if (allocationSucceeded([&] { text.reserve(8); })) return true;
    if (status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, place);
    return false;
  };
  if (made(url, nStatusLine::kTedsUnitsUrl) && made(name.str(), nStatusLine::kTedsUnitsName)) {
    hostStringToWideString(selection ? *selection : nullptr, name, status);
    nQZMSAI100::filterWhiteSpaceW(name.str(), status);
    if (status.isNotFatal() && !holdsSessionText(name)) {
      if (nQZMSAI100::tConfigSessionManager* manager = nQZMSAI100::tConfigSessionManager::getInstance(status))
        manager->getURLForSession(&task, url, status);
      if (status.isNotFatal() && !allocationSucceeded([&] { name.str() += url; }))
        QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kTedsUnitsQualifiedName);
    }
  }
  std::u16string units;
  get(&task, name.str(), units, status);  // the framework does nothing after an error
  textToHost(units, value, status);
}

void getThroughChannels(tTask& task, LStrHandle* selection, LStrHandle& value, uint32_t, tStatus2& status,
                        tChannelsGet get) {
  const nQZMSAI100::tChannelNameList& channels = selectedChannels(task, selection, status);
  std::u16string name;
  get(&task, channels, name, status);
  textToHost(name, value, status);
}

void setThroughChannels(tTask& task, LStrHandle* selection, const LStrHandle& value, uint32_t attributeID,
                        tStatus2& status, tChannelsSet set) {
  const nQZMSAI100::tChannelNameList& channels = selectedChannels(task, selection, status);
  tCaseInsensitiveWString name;
  hostStringToWideString(value, name, status);
  nQZMSAI100::filterWhiteSpaceW(name.str(), status);
  checkSingleTerminal(name.str(), attributeID, nStatusLine::kPhysicalChannelSeveral.source,
                      nStatusLine::kPhysicalChannelSeveral.line, status);
  if (status.isFatal()) return;
  set(&task, channels, name.str(), status);
}

}  // namespace nQZOXKAI100::nGenerated
