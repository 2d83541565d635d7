// The custom scales of the process, one table per store, and their checks
// and conversions.
#include "channels/customScales.h"

#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyxfu_testing.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/configSessions.h"
#include "tasks/storageSessions.h"

namespace nQZMSAI100 {
namespace {

// Creates, looks up, changes, saves and deletes custom scales, and converts single values through
// them in both directions. Scales live in one process-wide table behind a mutex, keyed by store
// and name, while the store's file holds the saved ones. A lookup tries the table first and reads
// the file only on a miss, so a scale created or changed in the process hides the stored one of
// that name until it is deleted or forgotten. The creators go through createScale and the savers
// through saveScale. The conversions divide without looking, so they rely on checkParameters
// having passed the scale before it entered the table.
constexpr const char* kFile = "customScales";

using nQZMHWCF100::foldName;

// One lock guards both the map and the counter. It is a plain mutex, so code that holds it must
// not call findCustomScale, which takes it again.
struct tScaleTable {
  std::mutex lock;
  std::map<tWideString, tCustomScale> scales;  // by folded store path, '\n', folded name
  uint32_t unnamed = 0;
};
// The table is allocated once and not deleted, so calls made while static objects are being
// destroyed still find a valid mutex and map.
tScaleTable& scaleTable() {
  static tScaleTable* table = new tScaleTable;  // outlives every caller
  return *table;
}

// Both parts are folded, so spellings that foldName maps alike reach the same entry. The line
// break keeps the two parts apart: without it, different pairs of path and name could run together
// into one key.
tWideString keyOf(const tLocation& location, tWideText name) {
  return foldName(location.storePath) + u'\n' + foldName(name);
}

// Returns nothing, so the checks write `return refuseParameter(...), false` to raise the error and
// give their result in one statement.
void refuseParameter(const tWideString& scale, tWideText parameter, tStatus2& status) {
  tErrorReport()
      .context(scale)
      .text(nQZMDBG100::kReportKeyName, parameter)
      .raise(status, kErrorScaleParameterInvalid, kFile, __LINE__);
}

// Stops at the first infinity or NaN and reports the parameter, not the element. An empty list
// passes, which is why the polynomial check tests for emptiness itself.
bool finite(const tWideString& scale, tWideText parameter, const std::vector<double>& values, tStatus2& status) {
  for (double v : values)
    if (!std::isfinite(v)) return refuseParameter(scale, parameter, status), false;
  return true;
}

// Equal neighbours clear both flags: 1, 2, 2 loses `falling` at the first step and `rising` at the
// second. A NaN fails both comparisons too. Lists of fewer than two values count as monotonic, so
// the table check tests the size first.
bool strictlyMonotonic(const std::vector<double>& values) {
  bool rising = true, falling = true;
  for (size_t i = 1; i < values.size(); ++i) {
    rising = rising && values[i] > values[i - 1];
    falling = falling && values[i] < values[i - 1];
  }
  return rising || falling;
}

// The units a scale may take as its input: volts, amps, ohms, hertz and the four temperature
// units. createScale and changeCustomScale turn down other values with kErrorValueNotSupported.
bool knownPreScaledUnits(int32_t units) {
  using namespace nQZVYXA100;
  switch (units) {
    case kVoltageUnitsVolts:
    case kCurrentUnitsAmps:
    case kResistanceUnitsOhms:
    case kFrequencyUnitsHertz:
    case kTemperatureDegC:
    case kTemperatureDegF:
    case kTemperatureKelvins:
    case kTemperatureDegR:
      return true;
    default:
      return false;
  }
}

// The checks of each kind; the name is the plain one, for the reports.
bool checkParameters(const tCustomScale& s, tStatus2& status) {
  switch (s.kind) {
    case tScaleKind::linear:
      // Finiteness comes before the comparison with zero, since NaN == 0 is false and a NaN slope
      // would get past that test. A zero slope is refused because reverse divides by it.
      if (!finite(s.name, u"slope", {s.first[0]}, status)) return false;
      if (!finite(s.name, u"yIntercept", {s.first[1]}, status)) return false;
      if (s.first[0] == 0) return refuseParameter(s.name, u"slope", status), false;
      return true;
    case tScaleKind::mapRanges: {
      static constexpr tWideText kNames[] = {u"engMin", u"engMax", u"rawMin", u"rawMax"};
      for (size_t i = 0; i < 4; ++i)
        if (!finite(s.name, kNames[i], {s.first[i]}, status)) return false;
      // reverse divides by engMax - engMin, and scale by rawMax - rawMin on the next line's
      // account, so neither range may be empty. A range that runs downwards is allowed.
      if (s.first[0] == s.first[1]) return refuseParameter(s.name, u"engMax", status), false;
      if (s.first[2] == s.first[3]) return refuseParameter(s.name, u"rawMax", status), false;
      return true;
    }
    case tScaleKind::polynomial:
      // The two coefficient lists are independent: each must have an entry, but they may differ in
      // length, and nothing here compares the reverse polynomial with the forward one.
      if (s.first.empty()) return refuseParameter(s.name, u"forwardCoeffs", status), false;
      if (s.second.empty()) return refuseParameter(s.name, u"reverseCoeffs", status), false;
      return finite(s.name, u"forwardCoeffs", s.first, status) && finite(s.name, u"reverseCoeffs", s.second, status);
    case tScaleKind::table:
      // Interpolation needs at least one segment, hence two points, and reads both lists with the
      // same index, hence equal sizes. The order matters: the monotonic test below would let a
      // single point through.
      if (s.first.size() < 2) return refuseParameter(s.name, u"rawValues", status), false;
      if (s.second.size() != s.first.size()) return refuseParameter(s.name, u"engValues", status), false;
      if (!finite(s.name, u"rawValues", s.first, status) || !finite(s.name, u"engValues", s.second, status))
        return false;
      // Raw values that rise or fall strictly give tableSegment a single direction to search in
      // and keep the difference that interpolate divides by from being zero.
      if (!strictlyMonotonic(s.first)) return refuseParameter(s.name, u"rawValues", status), false;
      // Scaled values that turn back could not be inverted to a device range.
      if (!strictlyMonotonic(s.second)) return refuseParameter(s.name, u"engValues", status), false;
      return true;
  }
  return false;
}

// Checks and keeps a scale under its (qualified) name; the created name is
// the plain name with the store part as given.
void createScale(const char* entryPoint, const tWideString& qualified, tCustomScale scale, tWideString* createdName,
                 tStatus2& status) {
  // The call is logged before the status is looked at, so calls that do nothing because of an
  // earlier fatal error appear in the log as well.
  tCallLogEntry(entryPoint)
      .text("name", qualified)
      .text("scaledUnits", scale.scaledUnits)
      .number("preScaledUnits", scale.preScaledUnits);
  if (status.isFatal()) return;
  tLocation location;
  tWideString name;
  if (!parseQualifiedName(qualified, name, location, status)) return;
  // The lock is held from the choice of a name to the insertion, so two threads cannot draw the
  // same number. The returns inside leave only the lambda.
  guardAllocation(status, kFile, __LINE__, [&] {
    tScaleTable& table = scaleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    // A scale without a name becomes \"Scale 1\", \"Scale 2\" and so on. The counter is shared by
    // the scales of all stores, and a number is used up even when the checks below refuse the
    // scale.
    if (name.empty()) {
      const tWideString number = numberText(uint64_t(++table.unnamed));
      name = u"Scale " + number;
    }
    // The name must be set before the checks, because checkParameters takes it from the scale for
    // its reports.
    scale.name = name;
    scale.scaledUnits = tWideString(nQZMHWCF100::trimName(scale.scaledUnits));
    if (!checkParameters(scale, status)) return;
    if (!knownPreScaledUnits(scale.preScaledUnits))
      return tErrorReport()
          .context(name)
          .property(kAttributeScalePreScaledUnits)
          .offendingValue(kAttributeScalePreScaledUnits, scale.preScaledUnits)
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    tWideString created = name;
    // The store part as given, in whatever letter case.
    const size_t marker = qualified.find(kSessionMarker);
    if (marker != tWideString::npos) created += qualified.substr(marker);
    // An existing scale under the same key is replaced without an error. As the checks have passed
    // by now, a refused creation leaves the earlier scale as it was.
    table.scales[keyOf(location, name)] = std::move(scale);
    // Null for the creators that do not hand a name back.
    if (createdName) *createdName = std::move(created);
  });
}

// Fills in everything but the name, which createScale sets. The meaning of the positions in
// `first` and `second` depends on the kind, so each creator must pass its values in the order that
// scale and reverse read them.
tCustomScale model(tScaleKind kind, std::vector<double> first, std::vector<double> second, int32_t preScaledUnits,
                   const tWideString& scaledUnits) {
  tCustomScale scale;
  scale.kind = kind;
  scale.first = std::move(first);
  scale.second = std::move(second);
  scale.preScaledUnits = preScaledUnits;
  scale.scaledUnits = scaledUnits;
  return scale;
}

// Horner's scheme from the highest power down, with the constant term at index 0. For coefficients
// 1, 2, 3 and x = 2, y goes 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17. An empty list would give
// 0.
double polynomial(const std::vector<double>& coefficients, double x) {
  double y = 0;
  for (size_t i = coefficients.size(); i-- > 0;) y = y * x + coefficients[i];
  return y;
}

// The segment of a piecewise linear function through (from[i], to[i]) that
// holds x: i for the piece from point i - 1 to point i, the end segments
// extended beyond the table.
size_t tableSegment(const std::vector<double>& from, double x) {
  // The end points alone tell the direction, since checkParameters has made sure that the values
  // between them do not turn back.
  const bool rising = from.back() > from.front();
  // A value equal to a point belongs to the segment that ends there. In 0, 10, 20 the value 10
  // gives 1 and 15 gives 2. 25 also gives 2, because the loop stops at the last segment, and a NaN
  // stays at 1.
  size_t i = 1;
  while (i + 1 < from.size() && (rising ? x > from[i] : x < from[i])) ++i;
  return i;
}

// With points (0, 0), (10, 100), (20, 150), x = 15 gives 100 + 5 * 50 / 10 = 125, and x = 25
// continues the last piece to 175. Reversing a table only swaps the two lists: 125 then gives 10 +
// 25 * 10 / 50 = 15. tTableScaleWalk::apply repeats this formula, so the order of operations must
// stay the same in both.
double interpolate(const std::vector<double>& from, const std::vector<double>& to, double x) {
  const size_t i = tableSegment(from, x);
  return to[i - 1] + (x - from[i - 1]) * (to[i] - to[i - 1]) / (from[i] - from[i - 1]);
}

// Declared ahead because findCustomScale falls back on it, while its definition stands further
// down with the other code that works on the store.
std::optional<tCustomScale> storedScale(const tLocation& location, const tWideString& name, tStatus2& status);

}  // namespace

double tCustomScale::scale(double x) const {
  // A linear scale of slope 2 and intercept 1 takes 3 to 7. A map from raw 1..5 to scaled 0..100
  // takes 3 to 0 + (3 - 1) * 100 / 4 = 50. Values outside the raw range are not clipped but
  // continue the line.
  switch (kind) {
    case tScaleKind::linear:
      return first[0] * x + first[1];
    case tScaleKind::mapRanges:
      return first[0] + (x - first[2]) * (first[1] - first[0]) / (first[3] - first[2]);
    case tScaleKind::polynomial:
      return polynomial(first, x);
    case tScaleKind::table:
      return interpolate(first, second, x);
  }
  return x;
}

// The bounds are multiplied by the sign so that holds needs one form of comparison for rising and
// falling tables. For raw values 20, 10, 0 the sign is -1, and x = 5 lies in segment 2 with low =
// -10 and high infinite: -5 > -10 holds. The outer segments get infinite bounds because
// tableSegment extends them, and `high` is inclusive because a point belongs to the segment ending
// at it.
void tTableScaleWalk::seek(double x) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const size_t i = tableSegment(from, x);
  low = i == 1 ? -kInfinity : sign * from[i - 1];
  high = i + 1 == from.size() ? kInfinity : sign * from[i];
  a = to[i - 1];
  b = from[i - 1];
  dy = to[i] - to[i - 1];
  dx = from[i] - from[i - 1];
}

double tCustomScale::reverse(double y) const {
  // The inverse of scale for the linear, map and table kinds, up to rounding: with slope 2 and
  // intercept 1, 7 goes back to 3. A polynomial uses its second list instead, so a round trip is
  // only as good as the coefficients given.
  switch (kind) {
    case tScaleKind::linear:
      return (y - first[1]) / first[0];
    case tScaleKind::mapRanges:
      return first[2] + (y - first[0]) * (first[3] - first[2]) / (first[1] - first[0]);
    case tScaleKind::polynomial:
      return polynomial(second, y);
    case tScaleKind::table:
      return interpolate(second, first, y);
  }
  return y;
}

// Returns a copy, so the caller may use or edit it without the lock and later changes to the table
// do not reach it. A scale read from the store is not entered in the table, so the next lookup
// reads the file again.
std::optional<tCustomScale> findCustomScale(const tWideString& name, const tLocation& fallback,
                                            uint32_t scaleAttribute, tStatus2& status) {
  if (status.isFatal()) return std::nullopt;
  tLocation location;
  tWideString plain;
  if (!parseQualifiedName(name, plain, location, status)) return std::nullopt;
  // Only a name without a store part of its own is looked for in the task's.
  if (name.find(kSessionMarker) == tWideString::npos) location = fallback;
  {
    // The lock covers the table lookup only and is released before the store is read.
    tScaleTable& table = scaleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.scales.find(keyOf(location, plain));
    if (found != table.scales.end()) return found->second;
  }
  if (std::optional<tCustomScale> stored = storedScale(location, plain, status)) return stored;
  // An empty result without a fatal status means that the store has no such scale, which is
  // reported below. A fatal one is a failure to read the store and must not be covered by a
  // not-found error.
  if (status.isFatal()) return std::nullopt;
  tErrorReport report;
  report.context(plain);
  if (scaleAttribute) report.property(scaleAttribute);
  report.raise(status, kErrorScaleNotFound, kFile, __LINE__);
  return std::nullopt;
}

bool changeCustomScale(const tWideString& qualified, const std::function<bool(tCustomScale&, tStatus2&)>& edit,
                       tStatus2& status) {
  if (status.isFatal()) return false;
  tLocation location;
  tWideString plain;
  if (!parseQualifiedName(qualified, plain, location, status)) return false;
  // One change at a time, from the lookup to the table: no change is lost.
  static std::mutex changes;
  // `edit` runs with this mutex held but without the table's lock. It may therefore look scales
  // up, but calling changeCustomScale from it would deadlock.
  std::lock_guard<std::mutex> one(changes);
  std::optional<tCustomScale> scale = findCustomScale(qualified, location, 0, status);
  // The edit and the checks work on a copy, so a refusal at this point leaves the scale in the
  // table untouched.
  if (!scale || !edit(*scale, status) || status.isFatal() || !checkParameters(*scale, status)) return false;
  if (!knownPreScaledUnits(scale->preScaledUnits))
    return tErrorReport()
               .context(scale->name)
               .property(kAttributeScalePreScaledUnits)
               .offendingValue(kAttributeScalePreScaledUnits, scale->preScaledUnits)
               .raise(status, kErrorValueNotSupported, kFile, __LINE__),
           false;
  guardAllocation(status, kFile, __LINE__, [&] {
    tScaleTable& table = scaleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const tWideString key = keyOf(location, scale->name);
    // A scale that was found only in the store enters the table here. Its file keeps the old
    // version until the scale is saved.
    table.scales[key] = std::move(*scale);
  });
  return status.isNotFatal();
}

bool preScaledRange(const tCustomScale& scale, double minimum, double maximum, double& low, double& high,
                    tStatus2& status) {
  if (status.isFatal()) return false;
  // The reverse must be monotonic over the range; sampled finely enough for
  // the polynomial kind, exact for the others.
  constexpr int kSteps = 64;
  // Compares 65 evenly spaced points, each with the one before. `direction` is 0 until the first
  // step has set it to 1 or -1, and later steps must agree. A reverse polynomial y * y over -1..1
  // first falls and then rises, so it is refused. An empty range, with minimum equal to maximum,
  // is refused as well, since its steps are 0.
  double previous = scale.reverse(minimum);
  int direction = 0;
  for (int i = 1; i <= kSteps; ++i) {
    const double y = minimum + (maximum - minimum) * i / kSteps;
    const double x = scale.reverse(y);
    const int step = x > previous ? 1 : x < previous ? -1 : 0;
    if (!std::isfinite(x) || step == 0 || (direction != 0 && step != direction))
      return refuseParameter(scale.name, scale.kind == tScaleKind::polynomial ? u"reverseCoeffs" : u"scale", status),
             false;
    direction = step;
    previous = x;
  }
  // A falling scale swaps the ends: with slope -2 and intercept 0, the scaled range -10..10
  // reverses to 5 and -5, which gives low = -5 and high = 5.
  low = std::min(scale.reverse(minimum), scale.reverse(maximum));
  high = std::max(scale.reverse(minimum), scale.reverse(maximum));
  return true;
}

namespace {

// The scale the store holds under that name, read from its file.
std::optional<tCustomScale> storedScale(const tLocation& location, const tWideString& name, tStatus2& status) {
  std::vector<nQZMHWCF100::tIniSection> sections;
  readStore(location, sections, status);
  tStoreState state;
  readStoredObjects(sections, state, status);
  if (status.isFatal()) return std::nullopt;
  const tStoredObject* object = state.findByName(nQZVYXA100::kStorageClassScale, name);
  if (!object) return std::nullopt;
  tCustomScale scale;
  scale.name = object->name;
  // Copies an attribute only if it is present with exactly the type of the target. Otherwise the
  // target keeps its default, so a missing or mistyped kind stays -1 and is turned down below.
  auto get = [&](uint32_t attribute, auto& into) {
    auto found = object->attributes.find(attribute);
    using T = std::decay_t<decltype(into)>;
    if (found != object->attributes.end() && std::holds_alternative<T>(found->second))
      into = std::get<T>(found->second);
  };
  int32_t kind = -1;
  get(kAttributeScaleKind, kind);
  get(kAttributeScaleParameters, scale.first);
  get(kAttributeScaleSecondParameters, scale.second);
  get(kAttributeScalePreScaledUnits, scale.preScaledUnits);
  get(kAttributeScaleScaledUnits, scale.scaledUnits);
  // The range is tested before the cast, so that a number from the file cannot become a tScaleKind
  // without an enumerator.
  if (kind < 0 || kind > int32_t(tScaleKind::table)) return std::nullopt;
  scale.kind = tScaleKind(kind);
  // A stored scale that the creators would refuse is none.
  tStatus2 own;
  // Refusals go to a local status, so findCustomScale reports such a scale as not found and not
  // with a parameter error.
  if (!checkParameters(scale, own)) return std::nullopt;
  return scale;
}

// The stored attributes of a scale, by identifier.
std::map<uint32_t, tStoredValue> storedAttributes(const tCustomScale& scale) {
  // The kind is stored as int32_t because storedScale reads it back by that exact type.
  std::map<uint32_t, tStoredValue> attributes{
      {kAttributeScaleKind, int32_t(scale.kind)},
      {kAttributeScaleParameters, scale.first},
      {kAttributeScalePreScaledUnits, scale.preScaledUnits},
      {kAttributeScaleScaledUnits, scale.scaledUnits},
  };
  // Linear and map scales have no second list. Leaving the attribute out reads back as the same
  // empty vector.
  if (!scale.second.empty()) attributes.emplace(kAttributeScaleSecondParameters, scale.second);
  return attributes;
}

// The scale as the stored object `target` of the sections: an object of
// that name is replaced (keeping its GUID) unless `overwrite` is 0, another
// becomes a new section; author and flags are keys of its section, the rest
// is written as the storage writer writes any stored object (throws
// std::bad_alloc).
void storeScale(std::vector<nQZMHWCF100::tIniSection>& sections, const tCustomScale& scale, const tWideString& target,
                const tWideString& author, uint32_t overwrite, uint32_t editing, uint32_t deletion, uint32_t fromAPI,
                tStatus2& status) {
  tStoreState state;
  readStoredObjects(sections, state, status);
  if (status.isFatal()) return;
  const tStoredObject* found = state.findByName(nQZVYXA100::kStorageClassScale, target);
  // Refused before anything is altered, so the sections stay as they were read.
  if (found && !overwrite) return tErrorReport().context(target).raise(status, kErrorStoredNameInUse, kFile, __LINE__);
  if (!found) {
    // The new section starts with just its GUID and storage class. Reading the sections again
    // gives it a stored object with a section index, so new and replaced scales take the same path
    // from here on.
    sections.push_back({u"Scale " + target, 0,
                        {{u"GUID", newGuidText(), 0},
                         {u"StorageClass", numberText(uint64_t(nQZVYXA100::kStorageClassScale)), 0}}});
    readStoredObjects(sections, state, status);
    if (status.isFatal()) return;
    found = state.findByName(nQZVYXA100::kStorageClassScale, target);
  }
  // findByName gave a pointer to const, so the object is fetched again by its GUID for writing.
  tStoredObject* object = state.find(found->guid);
  object->name = target;
  // The whole set is replaced, not merged, so a second list left from a former polynomial or table
  // does not survive under a linear scale.
  object->attributes = storedAttributes(scale);
  object->changed = true;
  std::vector<nQZMHWCF100::tIniEntry>& entries = sections[object->section].entries;
  constexpr std::u16string_view kFlagKeys[] = {u"Author", u"AllowInteractiveEditing", u"AllowInteractiveDeletion",
                                                u"SavedFromAPI"};
  // Old values of the four keys are removed first, as the lines below append and would otherwise
  // leave each key twice in a replaced section.
  std::erase_if(entries, [&](const nQZMHWCF100::tIniEntry& e) {
    return std::any_of(std::begin(kFlagKeys), std::end(kFlagKeys),
                       [&](std::u16string_view key) { return nQZMHWCF100::namesEqual(e.key, key); });
  });
  entries.push_back({u"Author", quotedValue(author), 0});
  entries.push_back({u"AllowInteractiveEditing", numberText(uint64_t(editing)), 0});
  entries.push_back({u"AllowInteractiveDeletion", numberText(uint64_t(deletion)), 0});
  entries.push_back({u"SavedFromAPI", numberText(uint64_t(fromAPI)), 0});
  writeChangedObjects(state, sections);
}

void saveScale(const char* entryPoint, const tWideString& qualified, const tWideString& saveAs,
               const tWideString& author, uint32_t overwrite, uint32_t editing, uint32_t deletion, uint32_t fromAPI,
               tStatus2& status) {
  tCallLogEntry(entryPoint)
      .text("name", qualified)
      .text("saveAs", saveAs)
      .text("author", author)
      .number("overwriteMode", overwrite)
      .number("allowInteractiveEditing", editing)
      .number("allowInteractiveDeletion", deletion)
      .number("isSavedFromAPI", fromAPI);
  if (status.isFatal()) return;
  tLocation location;
  tWideString name;
  if (!parseQualifiedName(qualified, name, location, status)) return;
  // Finds a scale of the process or of the store, so one that exists only in the file can also be
  // saved again, for instance under a new name.
  std::optional<tCustomScale> scale = findCustomScale(qualified, location, 0, status);
  if (!scale) return;
  // An empty saveAs keeps the scale's own name. The store is in either case the one that
  // `qualified` leads to.
  const tWideString target(saveAs.empty() ? name : tWideString(nQZMHWCF100::trimName(saveAs)));
  changeStore(location, [&](std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& s) {
    guardAllocation(s, kFile, __LINE__, [&] {
      storeScale(sections, *scale, target, author, overwrite, editing, deletion, fromAPI, s);
    });
  }, status);
  // The table is touched only after the store change went through, so a failed save leaves the
  // scale in the process under its old name.
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    tScaleTable& table = scaleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    // Saved under another name, the scale goes by that name from now on.
    table.scales.erase(keyOf(location, name));
    // The erase has to come before the insertion: when the scale keeps its name both keys are
    // equal, and the other order would remove the entry just written.
    scale->name = target;
    table.scales[keyOf(location, target)] = std::move(*scale);
  });
}

}  // namespace

// This creator and the next three take no units: they assume volts, leave the scaled units empty
// and do not return the name.
void MAPICreateScaleLinear(const tWideString& name, double slope, double yIntercept, tStatus2& status) {
  createScale("MAPICreateScaleLinear", name,
              model(tScaleKind::linear, {slope, yIntercept}, {}, nQZVYXA100::kVoltageUnitsVolts, {}), nullptr, status);
}
void MAPICreateScaleMapRanges(const tWideString& name, double engMin, double engMax, double rawMin, double rawMax,
                              tStatus2& status) {
  createScale("MAPICreateScaleMapRanges", name,
              model(tScaleKind::mapRanges, {engMin, engMax, rawMin, rawMax}, {}, nQZVYXA100::kVoltageUnitsVolts, {}),
              nullptr, status);
}
void MAPICreateScalePolynomial(const tWideString& name, const std::vector<double>& forward,
                               const std::vector<double>& reverse, tStatus2& status) {
  createScale("MAPICreateScalePolynomial", name,
              model(tScaleKind::polynomial, forward, reverse, nQZVYXA100::kVoltageUnitsVolts, {}), nullptr, status);
}
void MAPICreateScaleTable(const tWideString& name, const std::vector<double>& raw, const std::vector<double>& scaled,
                          tStatus2& status) {
  createScale("MAPICreateScaleTable", name, model(tScaleKind::table, raw, scaled, nQZVYXA100::kVoltageUnitsVolts, {}),
              nullptr, status);
}
// From here on the creators take both units and return the created name, which is how a caller
// learns the number given to an unnamed scale.
void MAPICreateLinScale(const tWideString& name, double slope, double yIntercept, int32_t preScaledUnits,
                        const tWideString& scaledUnits, tWideString& createdName, tStatus2& status) {
  createScale("MAPICreateLinScale", name,
              model(tScaleKind::linear, {slope, yIntercept}, {}, preScaledUnits, scaledUnits), &createdName, status);
}
void MAPICreateMapScale(const tWideString& name, double engMin, double engMax, double rawMin, double rawMax,
                        int32_t preScaledUnits, const tWideString& scaledUnits, tWideString& createdName,
                        tStatus2& status) {
  createScale("MAPICreateMapScale", name,
              model(tScaleKind::mapRanges, {engMin, engMax, rawMin, rawMax}, {}, preScaledUnits, scaledUnits),
              &createdName, status);
}
void MAPICreatePolynomialScale(const tWideString& name, const std::vector<double>& forward,
                               const std::vector<double>& reverse, int32_t preScaledUnits,
                               const tWideString& scaledUnits, tWideString& createdName, tStatus2& status) {
  createScale("MAPICreatePolynomialScale", name,
              model(tScaleKind::polynomial, forward, reverse, preScaledUnits, scaledUnits), &createdName, status);
}
void MAPICreateTableScale(const tWideString& name, const std::vector<double>& raw, const std::vector<double>& scaled,
                          int32_t preScaledUnits, const tWideString& scaledUnits, tWideString& createdName,
                          tStatus2& status) {
  createScale("MAPICreateTableScale", name, model(tScaleKind::table, raw, scaled, preScaledUnits, scaledUnits),
              &createdName, status);
}

// Saves under the scale's own name with no author, replaces a stored scale of that name, and sets
// both permissions and the saved-from-API flag to 1.
void MAPISaveScaleConfig(const tWideString& name, tStatus2& status) {
  saveScale("MAPISaveScaleConfig", name, {}, {}, 1, 1, 1, 1, status);
}
void MAPISaveScale(const tWideString& name, tWideString& saveAs, const tWideString& author, uint32_t overwriteMode,
                   uint32_t allowInteractiveEditing, uint32_t allowInteractiveDeletion, tStatus2& status) {
  saveScale("MAPISaveScale", name, saveAs, author, overwriteMode, allowInteractiveEditing, allowInteractiveDeletion,
            1, status);
}
void MAPISaveScale(const tWideString& name, tWideString& saveAs, const tWideString& author, uint32_t overwriteMode,
                   uint32_t allowInteractiveEditing, uint32_t allowInteractiveDeletion, uint32_t isSavedFromAPI,
                   tStatus2& status) {
  saveScale("MAPISaveScale", name, saveAs, author, overwriteMode, allowInteractiveEditing, allowInteractiveDeletion,
            isSavedFromAPI, status);
}

void MAPIDeleteScaleConfig(const tWideString& qualified, tStatus2& status) {
  tCallLogEntry("MAPIDeleteScaleConfig").text("name", qualified);
  if (status.isFatal()) return;
  tLocation location;
  tWideString name;
  if (!parseQualifiedName(qualified, name, location, status)) return;
  bool inProcess = false;
  {
    // The scale leaves the process first, and `inProcess` remembers whether there was one. The
    // error below is raised only if neither the process nor the store had it, so deleting a scale
    // that was never saved succeeds.
    tScaleTable& table = scaleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    inProcess = table.scales.erase(keyOf(location, name)) > 0;
  }
  changeStore(location, [&](std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& s) {
    nQZMHWCF100::tIniSection* found = findStoredSection(sections, u"Scale", name);
    // findStoredSection returns a pointer into the vector, and its distance from data() is the
    // index that erase needs.
    if (found) sections.erase(sections.begin() + (found - sections.data()));
    else if (!inProcess) tErrorReport().context(name).raise(s, kErrorScaleNotFound, kFile, __LINE__);
  }, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Empties the table but not the counter of unnamed scales, so their numbering goes on. Stored
// scales are unaffected and are found in their files again.
void forgetCustomScales() {
  nQZMSAI100::tScaleTable& table = nQZMSAI100::scaleTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.scales.clear();
}

}  // namespace qzvyxTesting
