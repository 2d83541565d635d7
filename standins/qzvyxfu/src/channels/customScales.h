// The custom scales of the process: their model, the conversions they make
// and their lookup by name and store.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qzvyx/scaleApi.h>

#include "tasks/storeLocation.h"

namespace nQZMSAI100 {

enum class tScaleKind : int32_t { linear, mapRanges, polynomial, table };

struct tCustomScale {
  tWideString name;            // as created, without its store part
  tWideString description;
  tWideString scaledUnits;     // text, as the creator gave it
  int32_t preScaledUnits = 0;
  tScaleKind kind = tScaleKind::linear;
  // linear: slope, intercept; map ranges: engMin, engMax, rawMin, rawMax;
  // polynomial: forward coefficients (first) and reverse (second);
  // table: raw values (first) and scaled values (second).
  std::vector<double> first, second;

  // The scaled value of a pre-scaled one, and back.
  double scale(double preScaled) const;
  double reverse(double scaled) const;
};

// A table scale applied to values that move slowly through its segments, as
// a sampled signal does: the walk keeps the segment of the last value it was
// moved to and that segment's linear piece, so that a value inside it is
// scaled with no search, by the same operations in the same order as
// tCustomScale::scale, to the same bits.
struct tTableScaleWalk {
  explicit tTableScaleWalk(const tCustomScale& table) : from(table.first), to(table.second) {
    sign = from.back() > from.front() ? 1.0 : -1.0;
  }
  // Moves to the segment that tCustomScale::scale takes for x.
  void seek(double x);
  // x is in the segment: sign * x > low and sign * x <= high (false for NaN).
  bool holds(double x) const { return sign * x > low && sign * x <= high; }
  double apply(double x) const { return a + (x - b) * dy / dx; }

  const std::vector<double>& from;
  const std::vector<double>& to;
  double sign = 1.0;  // -1 for falling raw values
  double low = 0.0, high = 0.0;
  double a = 0.0, b = 0.0, dy = 0.0, dx = 1.0;  // the piece: a + (x - b) * dy / dx
};

// The scale a channel names: a qualified name's own store, else `fallback`
// (the store of the task's location). Empty with kErrorScaleNotFound naming
// the scale and the attribute that named it (0: none) when there is none.
std::optional<tCustomScale> findCustomScale(const tWideString& name, const tLocation& fallback,
                                            uint32_t scaleAttribute, tStatus2& status);

// Changes the scale of that name (found as findCustomScale finds it, a name
// without a store part in the default store) by `edit`, which raises its
// own refusal and returns false; the changed scale is checked as its
// creation checks it and then lives in the process in place of the old.
// False with the error when it is not changed.
bool changeCustomScale(const tWideString& name, const std::function<bool(tCustomScale&, tStatus2&)>& edit,
                       tStatus2& status);

// The pre-scaled range of a channel whose scaled range is [minimum, maximum]
// through the scale's reverse; kErrorScaleParameterInvalid when the reverse
// is not finite or not monotonic over that range.
bool preScaledRange(const tCustomScale& scale, double minimum, double maximum, double& low, double& high,
                    tStatus2& status);

}  // namespace nQZMSAI100
