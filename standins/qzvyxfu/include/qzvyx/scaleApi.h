// Custom scales: named conversions from pre-scaled values (what a device
// measures) to scaled values, created in a configuration store and named by
// channels. A name of the form "<name>::||::URL=<location>" names its store;
// any other name the default store. A created scale lives in the process
// (replacing one of its name in its store) until it is saved.
#pragma once

#include <cstdint>
#include <vector>

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// The scale's pre-scaled units attribute; the creators take its values
// (the units of voltage, current, resistance, frequency and temperature
// channels).
inline constexpr uint32_t kAttributeScalePreScaledUnits = 0x18F7;

// Each checks its parameters (finite numbers; slope not 0; distinct map
// ends; at least one forward and one reverse coefficient; tables of equal
// length of at least 2 with strictly monotonic raw and scaled values; known
// pre-scaled units), raising kErrorScaleParameterInvalid with the parameter's
// name (report key 177), or kErrorValueNotSupported for the units. An empty
// name becomes "Scale <n>". The forms with units return, in `createdName`,
// the created scale's name with its store part as given.
QZVYXFU_API void MAPICreateScaleLinear(const tWideString& name, double slope, double yIntercept, tStatus2& status);
QZVYXFU_API void MAPICreateScaleMapRanges(const tWideString& name, double engMin, double engMax, double rawMin,
                                          double rawMax, tStatus2& status);
QZVYXFU_API void MAPICreateScalePolynomial(const tWideString& name, const std::vector<double>& forward,
                                           const std::vector<double>& reverse, tStatus2& status);
QZVYXFU_API void MAPICreateScaleTable(const tWideString& name, const std::vector<double>& raw,
                                      const std::vector<double>& scaled, tStatus2& status);
QZVYXFU_API void MAPICreateLinScale(const tWideString& name, double slope, double yIntercept, int32_t preScaledUnits,
                                    const tWideString& scaledUnits, tWideString& createdName, tStatus2& status);
QZVYXFU_API void MAPICreateMapScale(const tWideString& name, double engMin, double engMax, double rawMin,
                                    double rawMax, int32_t preScaledUnits, const tWideString& scaledUnits,
                                    tWideString& createdName, tStatus2& status);
QZVYXFU_API void MAPICreatePolynomialScale(const tWideString& name, const std::vector<double>& forward,
                                           const std::vector<double>& reverse, int32_t preScaledUnits,
                                           const tWideString& scaledUnits, tWideString& createdName,
                                           tStatus2& status);
QZVYXFU_API void MAPICreateTableScale(const tWideString& name, const std::vector<double>& raw,
                                      const std::vector<double>& scaled, int32_t preScaledUnits,
                                      const tWideString& scaledUnits, tWideString& createdName, tStatus2& status);

}  // namespace nQZMSAI100
