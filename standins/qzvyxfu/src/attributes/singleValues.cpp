// The single values answered by identifier-named framework functions, as
// the testing header sets them.
#include <qzvyx/singleValues.h>

#include <map>
#include <mutex>

#include <qzmhwcf/qzmhwcf.h>

#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {
namespace {

// The lock guards `values`; the getters and the testing functions below take it around their
// access to the map.
struct tSingleValues {
  std::mutex lock;
  std::map<std::pair<uint32_t, tWideString>, uint32_t> values;  // (identifier, folded name) -> value
};
tSingleValues& singleValues() {
  static tSingleValues* values = new tSingleValues;  // outlives every caller
  return *values;
}

// A pair that was never set gives 0, the same as one set to 0. The name is folded just as
// setSingleValue folds it, so names that fold alike share a value.
uint32_t valueOf(uint32_t identifier, const tWideString& name) {
  tSingleValues& v = singleValues();
  std::lock_guard guard(v.lock);
  auto it = v.values.find({identifier, nQZMHWCF100::foldName(name)});
  return it == v.values.end() ? 0 : it->second;
}

// Logs first, then leaves `value` untouched when the status is already fatal.
void getByName(const char* entryPoint, uint32_t identifier, const tWideString& name, uint32_t& value,
               tStatus2& status) {
  tCallLogEntry(entryPoint).text("name", name);
  if (status.isFatal()) return;
  value = valueOf(identifier, name);
}

}  // namespace

// Answers for one channel: the first of the names given or, with none given, the first of the
// task. A task without channels is looked up under an empty name.
void get2304(tTask* task, const tChannelNameList& channels, uint32_t& value, tStatus2& status) {
  tCallLogEntry("get2304").task("task", task).names("channels", channels);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  tWideString first;
  if (!channels.empty()) {
    first = channels[0];
  } else {
    // The vector is copied, so it doesn't depend on the configuration object outliving this
    // statement.
    const std::vector<tChannel> all = use.model().configuration().channels.channels();
    if (!all.empty()) first = all[0].name;
  }
  value = valueOf(0x2304, first);
}

void get2307(const tWideString& qualifiedName, uint32_t& value, tStatus2& status) {
  getByName("get2307", 0x2307, qualifiedName, value, status);
}

void get2308(const tWideString& qualifiedName, uint32_t& value, tStatus2& status) {
  getByName("get2308", 0x2308, qualifiedName, value, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Replaces an earlier value for the same identifier and folded name.
void setSingleValue(uint32_t identifier, const std::u16string& name, uint32_t value) {
  nQZMSAI100::tSingleValues& v = nQZMSAI100::singleValues();
  std::lock_guard guard(v.lock);
  v.values[{identifier, nQZMHWCF100::foldName(name)}] = value;
}

void clearSingleValues() {
  nQZMSAI100::tSingleValues& v = nQZMSAI100::singleValues();
  std::lock_guard guard(v.lock);
  v.values.clear();
}

}  // namespace qzvyxTesting
