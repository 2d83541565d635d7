// List texts and the channel list of a task.
#include <qzvyx/channelStrings.h>

#include <new>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskSettings.h>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using nQZMHWCF100::namesEqual;
using nQZMHWCF100::trimName;

namespace {

constexpr const char* kFile = "channelStrings";

// Calls `each` with every comma-separated element, trimmed.
template <class F>
void forEachElement(std::u16string_view text, F&& each) {
  size_t start = 0;
  while (true) {
    size_t comma = text.find(u',', start);
    each(trimName(text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start)));
    if (comma == std::u16string_view::npos) return;
    start = comma + 1;
  }
}

}  // namespace

void filterWhiteSpaceW(tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString filtered;
    filtered.reserve(text.size());
    bool first = true;
    forEachElement(trimName(text), [&](std::u16string_view element) {
      if (!first) filtered += u", ";
      filtered += element;
      first = false;
    });
    text.swap(filtered);
  });
}

void cpStringWcToVector(const tWideString& text, tVector<tWideString>& names, tStatus2& status) {
  names.clear();
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    forEachElement(text, [&](std::u16string_view element) {
      if (!element.empty() && !names.push_back(tWideString(element))) throw std::bad_alloc();
    });
  });
  if (status.isFatal()) {
    names.clear();
    names.clearAllocationFailed();
  }
}

void parseColonSyntaxStringToVectorW(const tWideString& text, tVector<tWideString>& names, tStatus2& status) {
  names.clear();
  if (status.isFatal()) return;
  std::vector<tWideString> expanded;
  guardAllocation(status, kFile, __LINE__, [&] {
    forEachElement(text, [&](std::u16string_view element) {
      if (!element.empty()) nQZMHWCF100::expandNameRange(element, expanded, status);
    });
    if (status.isFatal()) return;
    if (!names.reserve(expanded.size())) throw std::bad_alloc();
    for (tWideString& name : expanded) names.push_back(std::move(name));
  });
  if (status.isFatal()) {
    names.clear();
    names.clearAllocationFailed();
  }
}

void cpVectorToStringWc(const tVector<tWideString>& names, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString joined;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i) joined += u", ";
      joined += names[i];
    }
    text.swap(joined);
  });
}

// --- tChannelList ---

const tChannel* tChannelList::find(const tWideString& name) const {
  for (const tChannel& channel : _channels)
    if (namesEqual(channel.name, name)) return &channel;
  return nullptr;
}

bool tChannelList::usesPhysicalChannel(const tWideString& physicalChannel) const {
  for (const tChannel& channel : _channels)
    if (namesEqual(channel.physicalChannel, physicalChannel)) return true;
  return false;
}

void tChannelList::add(const std::vector<tChannel>& added, tStatus2& status) {
  if (status.isFatal()) return;
  for (size_t i = 0; i < added.size(); ++i) {
    const tChannel& channel = added[i];
    bool twice = find(channel.name) || usesPhysicalChannel(channel.physicalChannel);
    for (size_t j = 0; j < i && !twice; ++j)
      twice = namesEqual(added[j].name, channel.name) || namesEqual(added[j].physicalChannel, channel.physicalChannel);
    if (twice) return tErrorReport().context(channel.name).raise(status, kErrorDuplicateChannel, kFile, __LINE__);
  }
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tChannel> grown = _channels;
    grown.insert(grown.end(), added.begin(), added.end());
    _channels.swap(grown);
  });
}

std::vector<tWideString> tChannelList::devices() const {
  std::vector<tWideString> devices;
  for (const tChannel& channel : _channels) {
    bool known = false;
    for (const tWideString& device : devices) known = known || namesEqual(device, channel.device);
    if (!known) devices.push_back(channel.device);
  }
  return devices;
}

}  // namespace nQZMSAI100
