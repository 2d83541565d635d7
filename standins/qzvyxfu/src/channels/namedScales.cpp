// The custom scales' attributes by name: read from the scale model, changed
// through it (changeCustomScale checks a change as creation does).
#include "channels/namedScales.h"

#include <qzvyx/enums.h>

#include "channels/customScales.h"
#include "status/frameworkStatus.h"
#include "tasks/namedStoredObjects.h"

namespace nQZMSAI100 {

namespace {

// Reads and changes a custom scale's attributes, chosen by numeric identifier and by the
// overload's value type. The getters for scale data run a callback through readScale, while the
// setters hand an editing callback to changeCustomScale; the stored object's attributes go to
// namedStoredObjectGet instead. Numeric parameters of both directions are located by
// parameterList, which matches identifier, scale kind and value shape against one table. An
// identifier that does not fit the scale or the overload ends in notSupported, so a getter then
// leaves the caller's value untouched.
constexpr const char* kFile = "namedScales";

using nQZPAL100::tVector;

// Where a kind's parameter lives: the kind, the list, the index in it (-1:
// the whole list).
struct tParameter {
  uint32_t identifier;
  tScaleKind kind;
  // True picks the scale's `second` list, false its `first`.
  bool second;
  int index;
};
// Identifiers do not follow storage order: for map ranges 0x1230 is element 0 and 0x1229 is
// element 1. The indexes are used unchecked, so a linear scale's first list must hold at least two
// numbers and a map-ranges scale's at least four.
constexpr tParameter kParameters[] = {
    {0x1227, tScaleKind::linear, false, 0},     {0x1228, tScaleKind::linear, false, 1},
    {0x1230, tScaleKind::mapRanges, false, 0},  {0x1229, tScaleKind::mapRanges, false, 1},
    {0x1232, tScaleKind::mapRanges, false, 2},  {0x1231, tScaleKind::mapRanges, false, 3},
    {0x1234, tScaleKind::polynomial, false, -1}, {0x1235, tScaleKind::polynomial, true, -1},
    {0x1237, tScaleKind::table, false, -1},     {0x1236, tScaleKind::table, true, -1},
};

// Returns false so that a change callback can raise the error and refuse in one return statement.
bool notSupported(const tCustomScale& scale, uint32_t identifier, tStatus2& status) {
  tErrorReport().property(identifier).context(scale.name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  return false;
}

// The scale's list the parameter names, or null (raised) when the scale is of another kind.
std::vector<double>* parameterList(tCustomScale& scale, uint32_t identifier, bool wholeList, int& index,
                                   tStatus2& status) {
  for (const tParameter& p : kParameters) {
    if (p.identifier != identifier) continue;
    // An identifier stands in the table once, so a mismatch ends the search. Asking for 0x1234 as
    // a single number fails here even on a polynomial scale, because its index of -1 marks a whole
    // list.
    if (p.kind != scale.kind || (p.index < 0) != wholeList) break;
    index = p.index;
    // Points into the caller's scale, so a setter's write through it lands in the scale being
    // changed.
    return p.second ? &scale.second : &scale.first;
  }
  notSupported(scale, identifier, status);
  return nullptr;
}

int32_t scaleType(tScaleKind kind) {
  switch (kind) {
    case tScaleKind::linear: return nQZVYXA100::kScaleTypeLinear;
    case tScaleKind::mapRanges: return nQZVYXA100::kScaleTypeMapRanges;
    case tScaleKind::polynomial: return nQZVYXA100::kScaleTypePolynomial;
    case tScaleKind::table: return nQZVYXA100::kScaleTypeTable;
  }
  // Reached only by a kind outside the four cases; a new kind needs its own case above.
  return 0;
}

// Runs `read(scale)` on a copy of the named scale.
template <class Read>
void readScale(const tWideString& name, tStatus2& status, Read&& read) {
  if (status.isFatal()) return;
  std::optional<tCustomScale> scale = findCustomScale(name, tLocation{}, 0, status);
  if (scale) read(*scale);
}

}  // namespace

void namedScaleGet(uint32_t identifier, const tWideString& name, tWideString& value, tStatus2& status) {
  // Handled before the lookup because this text belongs to the stored object, not to the scale
  // model.
  if (identifier == 0x22D4) return namedStoredObjectGet(identifier, name, value, status);
  readScale(name, status, [&](tCustomScale& scale) {
    if (identifier != 0x1226 && identifier != 0x191B) return void(notSupported(scale, identifier, status));
    // Copying the text can allocate, hence the guard that reports a failure in status.
    guardAllocation(status, kFile, __LINE__,
                    [&] { value = identifier == 0x1226 ? scale.description : scale.scaledUnits; });
  });
}

void namedScaleGet(uint32_t identifier, const tWideString& name, int32_t& value, tStatus2& status) {
  readScale(name, status, [&](tCustomScale& scale) {
    if (identifier == kAttributeScalePreScaledUnits) return void(value = scale.preScaledUnits);
    if (identifier == 0x1929) return void(value = scaleType(scale.kind));
    notSupported(scale, identifier, status);
  });
}

void namedScaleGet(uint32_t identifier, const tWideString& name, double& value, tStatus2& status) {
  readScale(name, status, [&](tCustomScale& scale) {
    int index = 0;
    if (std::vector<double>* list = parameterList(scale, identifier, false, index, status)) value = (*list)[size_t(index)];
  });
}

void namedScaleGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status) {
  namedStoredObjectGet(identifier, name, value, status);
}

void namedScaleGet(uint32_t identifier, const tWideString& name, tVector<double>& value, tStatus2& status) {
  readScale(name, status, [&](tCustomScale& scale) {
    int index = 0;
    const std::vector<double>* list = parameterList(scale, identifier, true, index, status);
    if (!list) return;
    // Cleared only once the parameter is found, so a refused identifier keeps the caller's old
    // list.
    value.clear();
    for (double v : *list)
      if (!value.push_back(v)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  });
}

void namedScaleSet(uint32_t identifier, const tWideString& name, const tWideString& value, tStatus2& status) {
  changeCustomScale(name, [&](tCustomScale& scale, tStatus2& s) {
    if (identifier != 0x1226 && identifier != 0x191B) return notSupported(scale, identifier, s);
    guardAllocation(s, kFile, __LINE__, [&] { (identifier == 0x1226 ? scale.description : scale.scaledUnits) = value; });
    return s.isNotFatal();
  }, status);
}

void namedScaleSet(uint32_t identifier, const tWideString& name, int32_t value, tStatus2& status) {
  changeCustomScale(name, [&](tCustomScale& scale, tStatus2& s) {
    // The kind can be read as an integer but not set: 0x1929 is refused here.
    if (identifier != kAttributeScalePreScaledUnits) return notSupported(scale, identifier, s);
    scale.preScaledUnits = value;
    return true;
  }, status);
}

void namedScaleSet(uint32_t identifier, const tWideString& name, double value, tStatus2& status) {
  changeCustomScale(name, [&](tCustomScale& scale, tStatus2& s) {
    int index = 0;
    std::vector<double>* list = parameterList(scale, identifier, false, index, s);
    if (!list) return false;
    (*list)[size_t(index)] = value;
    return true;
  }, status);
}

void namedScaleSet(uint32_t identifier, const tWideString& name, const tVector<double>& value, tStatus2& status) {
  changeCustomScale(name, [&](tCustomScale& scale, tStatus2& s) {
    int index = 0;
    std::vector<double>* list = parameterList(scale, identifier, true, index, s);
    if (!list) return false;
    // The whole list is replaced, so its length may change. A failed allocation makes the callback
    // return false.
    guardAllocation(s, kFile, __LINE__, [&] { list->assign(value.data(), value.data() + value.size()); });
    return s.isNotFatal();
  }, status);
}

}  // namespace nQZMSAI100
