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

namespace nQZMSAI100 {

// The stored attributes of a saved scale (a "Scale <name>" object of the
// scale class): its kind (I32: 0 linear, 1 map ranges, 2 polynomial,
// 3 table), its parameters in the order the creator takes them (F64[]: the
// first list; the reverse coefficients or scaled table values as the
// second), its pre-scaled units (I32) and its scaled units (String).
inline constexpr uint32_t kAttributeScaleKind = 0x1929;
inline constexpr uint32_t kAttributeScaleParameters = 0x1930;
inline constexpr uint32_t kAttributeScaleSecondParameters = 0x1931;
inline constexpr uint32_t kAttributeScaleScaledUnits = 0x195B;

// Saves the scale of that name (in the process or already in its store) into
// its store as `saveAs` (empty: its own name), with the author and the flags
// as keys of its section. overwriteMode 0 refuses a name in use
// (kErrorStoredNameInUse); another value replaces the stored scale, keeping
// its GUID. kErrorScaleNotFound for a scale that is neither created nor
// stored.
QZVYXFU_API void MAPISaveScaleConfig(const tWideString& name, tStatus2& status);
QZVYXFU_API void MAPISaveScale(const tWideString& name, tWideString& saveAs, const tWideString& author,
                               uint32_t overwriteMode, uint32_t allowInteractiveEditing,
                               uint32_t allowInteractiveDeletion, tStatus2& status);
QZVYXFU_API void MAPISaveScale(const tWideString& name, tWideString& saveAs, const tWideString& author,
                               uint32_t overwriteMode, uint32_t allowInteractiveEditing,
                               uint32_t allowInteractiveDeletion, uint32_t isSavedFromAPI, tStatus2& status);
// Removes the scale from its store's file and from the process;
// kErrorScaleNotFound when neither holds it.
QZVYXFU_API void MAPIDeleteScaleConfig(const tWideString& name, tStatus2& status);

}  // namespace nQZMSAI100
