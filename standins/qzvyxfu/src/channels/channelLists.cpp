// Channel lists as text: the names of a task's channels joined, runs of
// numbered names shortened to ranges ("Dev1/ai0:3"), and the cache the
// task keeps of that text.
#include "channels/channelRules.h"
#include "tasks/taskModel.h"

namespace nQZMSAI100 {

using namespace nChannelRules;

namespace {

// The name as a prefix and its last number; false when it ends in no digit.
bool splitLastNumber(const tWideString& name, std::u16string_view& prefix, uint64_t& number, size_t& digits) {
  size_t end = name.size(), start = end;
  while (start > 0 && name[start - 1] >= u'0' && name[start - 1] <= u'9') --start;
  digits = end - start;
  if (digits == 0 || digits > 9 || (digits > 1 && name[start] == u'0')) return false;
  number = 0;
  for (size_t i = start; i < end; ++i) number = number * 10 + uint64_t(name[i] - u'0');
  prefix = std::u16string_view(name).substr(0, start);
  return true;
}

}  // namespace

void tChannelListCache::initializeChannelString(const tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] { _text = text; });
}

tChannelListCache& getChannelListCache(tTask* task) { return task->model().channelListCache; }

void cpListToStringW(const tVector<tWideString>& names, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  if (names.allocationFailed()) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString joined;
    for (size_t i = 0; i < names.size();) {
      std::u16string_view prefix;
      uint64_t first = 0;
      size_t digits = 0;
      size_t next = i + 1;
      if (splitLastNumber(names[i], prefix, first, digits)) {
        uint64_t last = first;
        while (next < names.size()) {
          std::u16string_view nextPrefix;
          uint64_t number = 0;
          size_t nextDigits = 0;
          if (!splitLastNumber(names[next], nextPrefix, number, nextDigits) || nextPrefix != prefix ||
              number != last + 1)
            break;
          last = number;
          ++next;
        }
        if (!joined.empty()) joined += u", ";
        joined += names[i];
        if (last != first) joined += u":" + numberText(last);
      } else {
        if (!joined.empty()) joined += u", ";
        joined += names[i];
      }
      i = next;
    }
    text = std::move(joined);
  });
}

}  // namespace nQZMSAI100
