// List texts and the channel list of a task.
#include <qzvyx/channelStrings.h>

#include <memory>
#include <new>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskSettings.h>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::namesEqual;
using nQZMHWCF100::trimName;

namespace {

// Splits comma-separated list texts into names, joins names back into a text, and keeps a task's
// channels in order with lookup by name or physical channel. tChannelList holds the channels in a
// vector and, beside it, a hash index of positions in that vector, made on first need and dropped
// when a channel may change. Names match ignoring ASCII case, so folded names are hashed and a
// hash hit is confirmed by comparing the names.
constexpr const char* kFile = "channelStrings";

// Calls `each` with every comma-separated element, trimmed.
template <class F>
void forEachElement(std::u16string_view text, F&& each) {
  // The loop ends after the element that no comma follows, and empty elements are passed on too:
  // "a,,b" gives a, an empty one and b, and an empty text gives one empty element. Callers that
  // want names skip those.
  size_t start = 0;
  while (true) {
    size_t comma = text.find(u',', start);
    each(trimName(text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start)));
    if (comma == std::u16string_view::npos) return;
    start = comma + 1;
  }
}

}  // namespace

// Joins the trimmed elements with a comma and one space; empty ones stay, so "a,b ,,c" becomes "a,
// b, , c". The caller's text changes only by the swap at the end, so a failed allocation leaves it
// as it was.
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
  // A failure leaves no partial list, and the vector's own failure mark is cleared because the
  // status now carries the error.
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
    // With the room reserved here the pushes below need no more of it, which is why their results
    // are not checked.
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

namespace {

// A hash of the name as names compare (ignoring ASCII case).
size_t foldedHash(std::u16string_view text) {
  uint64_t hash = 14695981039346656037ull;
  // Each unit is folded before it is mixed in, so Dev1 and dev1 get the same hash; otherwise the
  // index would miss names that namesEqual accepts.
  for (char16_t unit : text) hash = (hash ^ nQZMHWCF100::foldNameUnit(unit)) * 1099511628211ull;
  return size_t(hash);
}

using tPositions = std::unordered_multimap<size_t, size_t>;  // folded hash -> position in the list

// The position of the channel whose `field` equals `text` ignoring case; npos when none.
template <class Field>
size_t findIn(const tPositions& positions, const std::vector<tChannel>& channels, std::u16string_view text,
              Field field) {
  auto [first, last] = positions.equal_range(foldedHash(text));
  for (auto it = first; it != last; ++it)
    if (namesEqual(channels[it->second].*field, text)) return it->second;
  return std::u16string_view::npos;
}

// The first of the channels (in their order) whose `field` equals that of
// an earlier one; npos when none. Sorted by hash, equal names are neighbours.
template <class Field>
size_t firstRepeated(const std::vector<tChannel>& channels, Field field) {
  // Keys sort by hash, then by position, so within a run a later key is a later channel. For names
  // A, B, a, b with two distinct hashes the runs hold positions 0, 2 and 1, 3 and yield 2 and 3;
  // the result is 2. The minimum is needed because runs come in hash order, not list order.
  std::vector<std::pair<size_t, size_t>> keys(channels.size());
  for (size_t i = 0; i < channels.size(); ++i) keys[i] = {foldedHash(channels[i].*field), i};
  std::sort(keys.begin(), keys.end());
  size_t first = std::u16string_view::npos;
  for (size_t run = 0; run < keys.size();) {
    size_t end = run + 1;
    while (end < keys.size() && keys[end].first == keys[run].first) ++end;
    // Within a run of one hash (in channel order), each later equal name.
    for (size_t i = run + 1; i < end; ++i)
      for (size_t j = run; j < i; ++j)
        if (namesEqual(channels[keys[i].second].*field, channels[keys[j].second].*field)) {
          first = std::min(first, keys[i].second);
          break;
        }
    run = end;
  }
  return first;
}

}  // namespace

// Every channel's position by the hash of its name and of its physical channel.
struct tChannelList::tIndex {
  tPositions names;
  tPositions physicalChannels;
};

tChannelList::tChannelList() = default;
tChannelList::tChannelList(const tChannelList& other) : _channels(other._channels) {}
tChannelList::tChannelList(tChannelList&& other) noexcept = default;
tChannelList& tChannelList::operator=(const tChannelList& other) {
  if (this != &other) {
    _channels = other._channels;
    _index.reset();
  }
  return *this;
}
tChannelList& tChannelList::operator=(tChannelList&& other) noexcept = default;
tChannelList::~tChannelList() = default;

void tChannelList::forgetIndex() noexcept { _index.reset(); }

// Fills _index although const, so lookups on one list from several threads need a common lock. The
// index is stored only when complete; without memory the result is null and the lookups scan the
// channels instead.
const tChannelList::tIndex* tChannelList::index() const {
  if (_index) return _index.get();
  try {
    auto made = std::make_unique<tIndex>();
    made->names.reserve(_channels.size());
    made->physicalChannels.reserve(_channels.size());
    for (size_t i = 0; i < _channels.size(); ++i) {
      made->names.emplace(foldedHash(_channels[i].name), i);
      made->physicalChannels.emplace(foldedHash(_channels[i].physicalChannel), i);
    }
    _index = std::move(made);
  } catch (const std::bad_alloc&) {
  }
  return _index.get();
}

const tChannel* tChannelList::find(const tWideString& name) const {
  if (const tIndex* found = index()) {
    size_t at = findIn(found->names, _channels, name, &tChannel::name);
    return at == std::u16string_view::npos ? nullptr : &_channels[at];
  }
  for (const tChannel& channel : _channels)
    if (namesEqual(channel.name, name)) return &channel;
  return nullptr;
}

// The caller may change the very fields the index is hashed from, so the index is dropped, and
// only after find, which may just have made it. The change must be done before the next lookup,
// which hashes the fields as they are then.
tChannel* tChannelList::findForChange(const tWideString& name) {
  const tChannel* found = find(name);
  forgetIndex();
  return found ? &_channels[size_t(found - _channels.data())] : nullptr;
}

bool tChannelList::usesPhysicalChannel(const tWideString& physicalChannel) const {
  if (const tIndex* found = index())
    return findIn(found->physicalChannels, _channels, physicalChannel, &tChannel::physicalChannel) !=
           std::u16string_view::npos;
  for (const tChannel& channel : _channels)
    if (namesEqual(channel.physicalChannel, physicalChannel)) return true;
  return false;
}

void tChannelList::add(const std::vector<tChannel>& added, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    // The index must exist here, since the code below extends _index directly; plain lookups can
    // do without it.
    if (!index()) throw std::bad_alloc();
    // The first new channel whose name or physical channel the list or an
    // earlier new channel has.
    size_t first = std::min(firstRepeated(added, &tChannel::name), firstRepeated(added, &tChannel::physicalChannel));
    // Looks only before a repeat already found, so the earliest offender is named: with a repeat
    // at 3 and added[1] already in the list, first becomes 1 and the loop ends.
    for (size_t i = 0; i < added.size() && i < first; ++i)
      if (find(added[i].name) || usesPhysicalChannel(added[i].physicalChannel)) first = i;
    if (first != std::u16string_view::npos)
      return tErrorReport().context(added[first].name).raise(status, kErrorDuplicateChannel, kFile, __LINE__);
    const size_t before = _channels.size();
    // Reserving just the needed size could reallocate on every add, so the room at least doubles:
    // 10 channels and 1 new ask for 20, 10 and 15 new for 25.
    _channels.reserve(std::max(before + added.size(), 2 * before));
    try {
      _channels.insert(_channels.end(), added.begin(), added.end());
    } catch (...) {
      _channels.resize(before);  // all or none
      throw;
    }
    try {
      for (size_t i = before; i < _channels.size(); ++i) {
        _index->names.emplace(foldedHash(_channels[i].name), i);
        _index->physicalChannels.emplace(foldedHash(_channels[i].physicalChannel), i);
      }
    } catch (...) {
      _index.reset();  // the channels are in; the index is made again on its next use
    }
  });
}

// Device names in the order of their first channels, each once ignoring case and in that first
// channel's spelling.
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
