// The timing sources by name: the configurations' record of which task
// each source is, and its attributes read from that task.
#include "timing/namedTimingSources.h"

#include <map>
#include <mutex>

#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/enums.h>
#include <qzvyx/tConfigSessionManager.h>

#include "channels/channelAttributes.h"
#include "status/frameworkStatus.h"
#include "tasks/storeLocation.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "namedTimingSources";

struct tSources {
  std::mutex lock;
  std::map<tWideString, tNamedTimingSource> byName;  // by folded name
};
tSources& sources() {
  static auto* s = new tSources;  // outlives every caller
  return *s;
}

// Cuts the name at the session marker and trims it. Without a marker, find gives npos and the
// minimum keeps the whole length.
tWideString plainName(const tWideString& qualified) {
  std::u16string_view name = qualified;
  return tWideString(nQZMHWCF100::trimName(name.substr(0, std::min(name.find(kSessionMarker), name.size()))));
}

// What one answer sees of the source: its record, its task's configuration
// and the task's timing attributes.
struct tSourceView {
  // The members are references to locals of answerSource and to the task in use, so a view must
  // not be kept after the answer returns.
  const tNamedTimingSource& source;
  const tTaskConfiguration& configuration;
  tAttributeOwner& timing;
  const tChannel* counter() const {
    return configuration.channels.empty() ? nullptr : &configuration.channels[0];
  }
};

// Runs `answer(view)` on the named source; false from it is an attribute
// the source has not.
template <class Answer>
void answerSource(uint32_t identifier, const tWideString& qualified, tStatus2& status, Answer&& answer) {
  // Shared path of the getters: strip the name, look up the record, take the task into use, then
  // let the answer read from both. A status that is already fatal leaves the caller's value
  // untouched.
  if (status.isFatal()) return;
  tWideString name;
  guardAllocation(status, kFile, __LINE__, [&] { name = plainName(qualified); });
  if (status.isFatal()) return;
  tNamedTimingSource source;
  // Takes the failure to use the task and is not read again. A source whose task cannot be used is
  // therefore reported as not found, just like an unknown name.
  tStatus2 gone;
  if (findTimingSource(name, source)) {
    // The use lasts until the end of this block, so it covers the whole answer, including reads
    // through the reference to the timing attributes. The configuration is a copy instead, and the
    // answer works on that one state.
    if (tTaskUse use(source.task, gone); use) {
      tTaskConfiguration configuration;
      guardAllocation(status, kFile, __LINE__, [&] { configuration = use.model().configuration(); });
      if (status.isFatal()) return;
      if (!answer(tSourceView{source, configuration, use.model().clockMaster()}))
        tErrorReport().property(identifier).context(name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
      return;
    }
  }
  tErrorReport().context(name).raise(status, kErrorTimingSourceNotFound, kFile, __LINE__);
}

// Also requires a first channel, so answers that pass this test may dereference counter() without
// checking it again. The channel's attributes can still be null and need their own test.
bool isCounterSource(const tSourceView& v, int32_t type) { return v.source.type == type && v.counter(); }
// A digital-edge counter source of 2 or more edges per tick divides them in
// a pulse channel; one of 1 clocks its count with the edges themselves.
bool dividesEdges(const tSourceView& v) { return v.source.edgeCount >= 2; }

}  // namespace

void rememberTimingSource(const tWideString& name, const tNamedTimingSource& source, tStatus2& status) {
  guardAllocation(status, kFile, __LINE__, [&] {
    tSources& s = sources();
    // Stripping and folding here makes names that differ only in session part or folding share one
    // entry, and a later record replaces the earlier one. The key is built before the lock to keep
    // the locked section short.
    const tWideString key = nQZMHWCF100::foldName(plainName(name));
    std::lock_guard<std::mutex> guard(s.lock);
    s.byName[key] = source;
  });
}

// Folds the name but does not strip a session part, so callers pass a plain name, as answerSource
// does. The record is copied out under the lock and stays valid if the entry is replaced later.
bool findTimingSource(const tWideString& name, tNamedTimingSource& source) {
  tSources& s = sources();
  const tWideString key = nQZMHWCF100::foldName(name);
  std::lock_guard<std::mutex> guard(s.lock);
  auto found = s.byName.find(key);
  if (found == s.byName.end()) return false;
  source = found->second;
  return true;
}

void namedTimingSourceGet(uint32_t identifier, const tWideString& name, int32_t& value, tStatus2& status) {
  answerSource(identifier, name, status, [&](const tSourceView& v) {
    switch (identifier) {
      // The comma expression stores the value and then returns true to mark the attribute as
      // answered.
      case 0x2269: return value = v.source.type, true;
      case 0x224F: return readChannelValue(v.timing, kAttributeTimingSourceSignal, value);
      case 0x224C:
        if (!isCounterSource(v, nQZVYXA100::kTimingSourceDigitalEdgeCounter)) return false;
        // With an edge count of 1 the edge comes from the task's timing configuration; with 4, for
        // example, it comes from the timebase attribute of the counter channel.
        if (!dividesEdges(v)) return value = v.configuration.timing.activeEdge, true;
        return v.counter()->attributes &&
               readChannelValue(*v.counter()->attributes, kAttributeCOTimebaseActiveEdge, value);
      default: return false;
    }
  });
}

void namedTimingSourceGet(uint32_t identifier, const tWideString& name, double& value, tStatus2& status) {
  answerSource(identifier, name, status, [&](const tSourceView& v) {
    switch (identifier) {
      case 0x2554: return readChannelValue(v.timing, kAttributeTimingSourceSleepTime, value);
      case 0x224A: {
        double pulses = 0;
        if (!isCounterSource(v, nQZVYXA100::kTimingSourceFrequency) || !v.counter()->attributes ||
            !readChannelValue(*v.counter()->attributes, kAttributeCOFrequency, pulses))
          return false;
        // A pulse has a rising and a falling edge, so a 500 Hz pulse train is reported as 1000
        // ticks per second.
        value = pulses * 2;  // a tick at each edge of the pulse
        return true;
      }
      default: return false;
    }
  });
}

void namedTimingSourceGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status) {
  answerSource(identifier, name, status, [&](const tSourceView& v) {
    // The count comes from the record alone, yet answerSource still requires the task to be
    // usable.
    if (identifier != 0x224D || v.source.type != nQZVYXA100::kTimingSourceDigitalEdgeCounter) return false;
    value = v.source.edgeCount;
    return true;
  });
}

void namedTimingSourceGet(uint32_t identifier, const tWideString& name, tWideString& value, tStatus2& status) {
  answerSource(identifier, name, status, [&](const tSourceView& v) {
    const bool frequency = isCounterSource(v, nQZVYXA100::kTimingSourceFrequency);
    const bool edges = isCounterSource(v, nQZVYXA100::kTimingSourceDigitalEdgeCounter);
    // Collected locally first, so the caller's string is not touched when the attribute turns out
    // not to be supported.
    tWideString answer;
    switch (identifier) {
      case 0x226A:
        if (!frequency) return false;
        answer = v.counter()->physicalChannel;
        break;
      case 0x226C:
        if (!edges) return false;
        answer = v.counter()->physicalChannel;
        break;
      case 0x224E:
        if (!edges) return false;
        // Same split as for the active edge: an undivided source names the task's sample clock
        // source, a divided one the timebase source of its counter.
        if (!dividesEdges(v))
          answer = v.configuration.timing.clockSource;
        else if (!v.counter()->attributes ||
                 !readChannelValue(*v.counter()->attributes, kAttributeCOTimebaseSource, answer))
          return false;
        break;
      default: return false;
    }
    guardAllocation(status, kFile, __LINE__, [&] { value = answer; });
    return true;
  });
}

void namedTimingSourceGet(uint32_t identifier, const tWideString& name, nQZPAL100::tVector<tWideString>& value,
                          tStatus2& status) {
  answerSource(identifier, name, status, [&](const tSourceView& v) {
    if ((identifier != 0x226F && identifier != 0x2270) || v.source.type != nQZVYXA100::kTimingSourceChangeDetection)
      return false;
    const std::vector<tWideString>& lines =
        identifier == 0x226F ? v.configuration.timing.risingEdgeLines : v.configuration.timing.fallingEdgeLines;
    // Cleared only once the attribute is known to fit, so the result replaces the caller's
    // content. A task without such lines gives an empty list, which is still a valid answer.
    value.clear();
    // A failed push returns true after setting the error, because false would make answerSource
    // raise the unsupported attribute error as well. Lines added before the failure stay in the
    // vector.
    for (const tWideString& line : lines)
      if (!value.push_back(line)) return setError(status, kErrorOutOfMemory, kFile, __LINE__), true;
    return true;
  });
}

}  // namespace nQZMSAI100
