// Bridges: the bridge itself, voltages with an excitation, and force,
// pressure and torque bridges scaled by two points, a table or polynomials.
#include <algorithm>
#include <functional>
#include <vector>

#include "channels/channelRules.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;

namespace {

// A list of numbers as the call log shows it.
tWideString listText(const std::vector<double>& values) {
  // The separator goes in front of a value once the text holds something, so a single value stands
  // without a comma and an empty list gives an empty text.
  tWideString text;
  for (double value : values) text += (text.empty() ? u"" : u", ") + numberText(value);
  return text;
}

// A bridge sensor's scaling, from the physical value (in the physical
// units of the scaling) to the electrical one (in its electrical units).
using tBridgeScaling = std::function<double(double)>;

// The value of the channel's units in the scaling's physical units.
double inPhysicalUnits(int32_t units, int32_t physicalUnits, double value) {
  // Takes a value to the common unit of its quantity. One switch can serve force, pressure and
  // torque since the compiler refuses two equal case labels; a unit without a case is taken as the
  // common unit itself and keeps its value.
  auto base = [](int32_t u, double v) {
    switch (u) {
      case kForceUnitsPounds: return v * kNewtonsPerPound;
      case kPressureUnitsPSI: return v * kPascalsPerPSI;
      case kTorqueUnitsInchPounds: return v * kNewtonMetersPerInchPound;
      default: return v;
    }
  };
  // Goes through the common unit: the divisor is the size of one physical unit in it. 10 pounds
  // with newtons as physical units give 10 * kNewtonsPerPound / 1; 10 newtons with pounds give 10
  // / kNewtonsPerPound. With the same units on both sides the factor cancels.
  return base(units, value) / base(physicalUnits, 1.0);
}

// What sets one kind of bridge sensor apart from another. The list of units is used twice by
// createBridgeSensorChannels: for the units the channel may have and for those its scaling may be
// given in. A unit added to it needs a case in inPhysicalUnits too, unless it is the common unit.
struct tQuantity {
  uint32_t unitsAttribute;
  int32_t usage;
  std::vector<int32_t> units;  // the two units of the quantity, which are its physical units too
};
tQuantity quantityForce() { return {kAttributeForceUnits, kUsageForceBridge, {kForceUnitsNewtons, kForceUnitsPounds}}; }
tQuantity quantityPressure() {
  return {kAttributePressureUnits, kUsagePressureBridge, {kPressureUnitsPascals, kPressureUnitsPSI}};
}
tQuantity quantityTorque() {
  return {kAttributeTorqueUnits, kUsageTorqueBridge, {kTorqueUnitsNewtonMeters, kTorqueUnitsInchPounds}};
}

// What every bridge sensor form shares: the device, bridge, excitation and
// resistance checks, the units, and the range through `scaling`.
void createBridgeSensorChannels(const tQuantity& quantity, int32_t scaleType, tTask* task,
                                const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                                double maximum, int32_t units, int32_t bridgeConfig, int32_t excitationSource,
                                double excitationValue, double nominalBridgeResistance, int32_t electricalUnits,
                                int32_t physicalUnits, const tWideString& customScaleName,
                                const std::function<bool(const tWideString&, tStatus2&)>& checkScaling,
                                const tBridgeScaling& scaling, tChannelSettings settings,
                                tVector<tWideString>& channelList, tStatus2& status) {
  // The rules follow from the quantity's units attribute, so force, pressure and torque differ
  // here by that identifier alone.
  const tKindRules rules = inputRules(quantity.unitsAttribute);
  // `settings` comes in by value with the entries of one scaling (its points, table or
  // coefficients), and the shared ones go in front of them. The caller's list is not touched.
  settings.insert(settings.begin(),
                  {enumSetting(kAttributeAIMeasurementType, quantity.usage),
                   enumSetting(kAttributeBridgeConfiguration, bridgeConfig),
                   enumSetting(kAttributeExcitationSource, excitationSource),
                   realSetting(kAttributeExcitationValue, excitationValue),
                   realSetting(kAttributeBridgeNominalResistance, nominalBridgeResistance),
                   enumSetting(kAttributeBridgeScaleType, scaleType),
                   enumSetting(kAttributeBridgeElectricalUnits, electricalUnits),
                   enumSetting(kAttributeBridgePhysicalUnits, physicalUnits)});
  // The terminal configuration is fixed to the default, as the bridge sensor forms take none from
  // their callers. The minimum and maximum of the callback hide those of this function: the range
  // it checks is the one createSensorChannels hands it, which need not be the caller's arguments.
  // It captures by reference, so it must not be kept beyond this call.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      quantity.units, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // The order matters: each check runs only when the one before it passed, and the
        // excitation must have passed before its value is used as a factor for the signal range
        // below.
        if (!checkBridge(p, bridgeConfig, false, s) ||
            !checkExcitation(p, excitationSource, excitationValue, false, false, s))
          return;
        // Written as a negated "greater than zero" so that a NaN is refused as well: it fails the
        // comparison, where a plain test for zero or less would let it through. Infinity is caught
        // by the second half.
        if (!(nominalBridgeResistance > 0.0 && finite(nominalBridgeResistance)))
          return (void)refuseValue(p.name, kAttributeBridgeNominalResistance, nominalBridgeResistance, s);
        // The scaling is checked last but before it is called. It relies on that: two points
        // divide by the difference of their physical values, and a table is indexed without a look
        // at its size. The physical units must belong to the quantity, or inPhysicalUnits would
        // mix, say, a force with a pressure.
        if (!checkEnumeration(p.name, kAttributeBridgeElectricalUnits, electricalUnits,
                              {kBridgeElectricalMillivoltsPerVolt, kBridgeElectricalVoltsPerVolt}, s) ||
            !checkEnumeration(p.name, kAttributeBridgePhysicalUnits, physicalUnits, quantity.units, s) ||
            !checkScaling(p.name, s))
          return;
        // A bridge puts out a share of its excitation, so the electrical value becomes volts by
        // multiplying with it. With 5 V of excitation one mV/V is 1e-3 * 5 = 0.005 V, and a sensor
        // value of 2 mV/V is 0.01 V; in V/V the factor is the 5 V itself.
        double voltsPerElectrical = (electricalUnits == kBridgeElectricalMillivoltsPerVolt ? 1e-3 : 1.0) * excitationValue;
        // A scaling may fall where the range rises: both ends count.
        double low = scaling(inPhysicalUnits(units, physicalUnits, minimum)) * voltsPerElectrical;
        // Both ends take the same path: channel units to physical units, through the scaling to
        // electrical units, then to volts. With 100 N at 2 mV/V on a line through zero and 10 V of
        // excitation, a range of -100 to 100 N gives -0.02 and 0.02 V.
        double high = scaling(inPhysicalUnits(units, physicalUnits, maximum)) * voltsPerElectrical;
        // Not a conversion for just any value: it answers for the two ends of the range, giving
        // the smaller voltage for the minimum and the larger for whatever else it is asked. With a
        // falling scaling where the minimum gives 0.01 V and the maximum -0.01 V, the minimum is
        // answered with -0.01 and the maximum with 0.01, so the ends stay in order.
        std::function<double(double)> signal = [&](double v) { return v == minimum ? std::min(low, high) : std::max(low, high); };
        // The range goes in as the channel has it, with `signal` to turn its ends into the volts
        // that the device's input ranges are compared in.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, signal, s);
      },
      settings, channelList, status);
}

// The electrical value of a physical one in a table, by straight lines
// between its points (and beyond its ends along the nearest line).
double interpolate(const std::vector<double>& physical, const std::vector<double>& electrical, double value) {
  // Starts at 1 so that a point i - 1 exists, and stops at the last point at the latest, so a
  // value beyond either end uses the first or last segment. This needs two points or more, which
  // checkTable has made sure of.
  size_t i = 1;
  // A table may run downwards, and then the search has to compare the other way round. The two
  // ends are enough to tell, since checkTable accepts only tables that keep one direction
  // throughout.
  bool rising = physical.back() > physical.front();
  while (i + 1 < physical.size() && (rising ? value > physical[i] : value < physical[i])) ++i;
  // The points differ, as checkTable refuses equal neighbours, so the division below is by a
  // nonzero width. With physical {0, 50, 100} and electrical {0, 1, 3}, the value 75 falls in the
  // second segment: 1 + 25 * 2 / 50 = 2. The value 120 uses the same one: 1 + 70 * 2 / 50 = 3.8,
  // and -10 the first: 0 - 10 * 1 / 50 = -0.2.
  double x0 = physical[i - 1], x1 = physical[i];
  return electrical[i - 1] + (value - x0) * (electrical[i] - electrical[i - 1]) / (x1 - x0);
}

// Accepts a table that interpolate can work on: two points or more, as many physical values as
// electrical ones, finite numbers, and physical values that strictly rise or strictly fall. The
// electrical values may go either way or repeat.
bool checkTable(const tWideString& at, const std::vector<double>& electrical, const std::vector<double>& physical,
                tStatus2& status) {
  // Has to come first, as the code below reads physical[1] and indexes both lists with one
  // counter. A list that is too short is reported on the electrical values, one of another length
  // on the physical values. The comma makes the function return false once the error is raised.
  if (electrical.size() < 2 || electrical.size() != physical.size())
    return tErrorReport().context(at).property(electrical.size() < 2 ? kAttributeTableElectricalValues
                                                                      : kAttributeTablePhysicalValues)
               .number(nQZMDBG100::kReportKeyNameCount, uint64_t(physical.size()))
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
  // The first pair sets the direction that the rest must keep. If the two are equal this is false,
  // and the loop then refuses the second, as it is not below the first.
  bool rising = physical[1] > physical[0];
  for (size_t i = 0; i < physical.size(); ++i) {
    // Finiteness is tested ahead of the order, so a NaN or an infinity is refused for what it is
    // and does not reach the comparison as the current value.
    if (!finite(physical[i])) return refuseValue(at, kAttributeTablePhysicalValues, physical[i], status);
    if (!finite(electrical[i])) return refuseValue(at, kAttributeTableElectricalValues, electrical[i], status);
    // Negated comparisons, so that equal neighbours are refused too: they would leave interpolate
    // a segment of no width to divide by. {0, 50, 40} rises at first and is refused at 40; {0, 50,
    // 50} is refused at the second 50; {100, 50, 0} passes as falling.
    if (i > 0 && (rising ? !(physical[i] > physical[i - 1]) : !(physical[i] < physical[i - 1])))
      return refuseValue(at, kAttributeTablePhysicalValues, physical[i], status);
  }
  return true;
}

// Evaluates from the highest power down, with the constant term first in the list. For {1, 2, 3}
// at x = 2, y goes 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17, which is 1 + 2 * 2 + 3 * 4. An
// empty list would give 0; checkPolynomial refuses one before.
double polynomial(const std::vector<double>& coefficients, double x) {
  double y = 0.0;
  // The index is unsigned, so it is compared before it is decreased: the body sees size - 1 down
  // to 0 and the loop ends without running the body on a wrapped index.
  for (size_t i = coefficients.size(); i-- > 0;) y = y * x + coefficients[i];
  return y;
}

// Both directions must be given and finite, though the range check uses just the reverse one: the
// forward coefficients are kept as a setting of the channel. Whether the two are inverses of each
// other is not tested here.
bool checkPolynomial(const tWideString& at, const std::vector<double>& forward, const std::vector<double>& reverse,
                     tStatus2& status) {
  // Goes over pointers rather than copies, so that the address tells which list is at hand and the
  // error names the right attribute.
  for (const std::vector<double>* c : {&forward, &reverse}) {
    uint32_t attribute = c == &forward ? kAttributePolynomialForward : kAttributePolynomialReverse;
    // An empty list has no coefficient to show, so the report carries the attribute alone and not
    // a value as refuseValue does.
    if (c->empty())
      return tErrorReport().context(at).property(attribute).raise(status, kErrorValueNotSupported, kFile, __LINE__),
             false;
    for (double v : *c)
      if (!finite(v)) return refuseValue(at, attribute, v, status);
  }
  return true;
}

// Supplies what is particular to a line through two points: its check, its formula and its four
// settings. The rest is left to createBridgeSensorChannels.
void createTwoPoint(const char* entryPoint, const tQuantity& quantity, tTask* task, const tWideString& physicalChannel,
                    const tWideString& channelName, double minimum, double maximum, int32_t units, int32_t bridgeConfig,
                    int32_t excitationSource, double excitationValue, double nominalBridgeResistance,
                    double firstElectrical, double secondElectrical, int32_t electricalUnits, double firstPhysical,
                    double secondPhysical, int32_t physicalUnits, const tWideString& customScaleName,
                    tVector<tWideString>& channelList, tStatus2& status) {
  // The arguments are logged as they came, ahead of the checks, so a refused call shows its values
  // in the log as well.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("bridgeConfig", bridgeConfig).number("excitationSource", excitationSource)
      .number("excitationValue", excitationValue).number("nominalBridgeResistance", nominalBridgeResistance)
      .number("firstElectricalValue", firstElectrical).number("secondElectricalValue", secondElectrical)
      .number("electricalUnits", electricalUnits).number("firstPhysicalValue", firstPhysical)
      .number("secondPhysicalValue", secondPhysical).number("physicalUnits", physicalUnits)
      .text("customScaleName", customScaleName);
  // The two lambdas refer to this function's arguments, so they are good only while it runs. The
  // first guards the second: the formula is not called unless the check returned true.
  createBridgeSensorChannels(
      quantity, kBridgeScaleTwoPointLinear, task, physicalChannel, channelName, minimum, maximum, units, bridgeConfig,
      excitationSource, excitationValue, nominalBridgeResistance, electricalUnits, physicalUnits, customScaleName,
      [&](const tWideString& at, tStatus2& s) {
        for (double v : {firstElectrical, secondElectrical})
          if (!finite(v)) return refuseValue(at, kAttributeTwoPointFirstElectrical, v, s);
        // Equal physical values would make the divisor of the slope zero. Equal electrical values
        // pass and give a flat line.
        if (!finite(firstPhysical) || !finite(secondPhysical) || firstPhysical == secondPhysical)
          return refuseValue(at, kAttributeTwoPointSecondPhysical, secondPhysical, s);
        return true;
      },
      [&](double p) {
        // From physical to electrical, on the line through both points and beyond them. With 1
        // mV/V at 100 N and 3 mV/V at 300 N, 50 N gives 1 + (50 - 100) * (3 - 1) / (300 - 100) =
        // 0.5 mV/V. The second point may lie below the first, as both differences then change
        // sign.
        return firstElectrical + (p - firstPhysical) * (secondElectrical - firstElectrical) / (secondPhysical - firstPhysical);
      },
      {realSetting(kAttributeTwoPointFirstElectrical, firstElectrical),
       realSetting(kAttributeTwoPointSecondElectrical, secondElectrical),
       realSetting(kAttributeTwoPointFirstPhysical, firstPhysical),
       realSetting(kAttributeTwoPointSecondPhysical, secondPhysical)},
      channelList, status);
}

// The table form: checkTable decides whether the lists are fit to use, and interpolate serves as
// the scaling for the range check.
void createTable(const char* entryPoint, const tQuantity& quantity, tTask* task, const tWideString& physicalChannel,
                 const tWideString& channelName, double minimum, double maximum, int32_t units, int32_t bridgeConfig,
                 int32_t excitationSource, double excitationValue, double nominalBridgeResistance,
                 const std::vector<double>& electricalValues, int32_t electricalUnits,
                 const std::vector<double>& physicalValues, int32_t physicalUnits, const tWideString& customScaleName,
                 tVector<tWideString>& channelList, tStatus2& status) {
  // Both lists are logged in full, each in the units that follow it, so points of unequal number
  // can be seen in the log.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("bridgeConfig", bridgeConfig).number("excitationSource", excitationSource)
      .number("excitationValue", excitationValue).number("nominalBridgeResistance", nominalBridgeResistance)
      .text("electricalValues", listText(electricalValues)).number("electricalUnits", electricalUnits)
      .text("physicalValues", listText(physicalValues)).number("physicalUnits", physicalUnits)
      .text("customScaleName", customScaleName);
  // Mind the order of the lists: the callers give the electrical values first, while interpolate
  // takes the physical ones first, as it looks up a physical value and answers with an electrical
  // one. Swapped, it would still compile and give wrong voltages.
  createBridgeSensorChannels(
      quantity, kBridgeScaleTable, task, physicalChannel, channelName, minimum, maximum, units, bridgeConfig,
      excitationSource, excitationValue, nominalBridgeResistance, electricalUnits, physicalUnits, customScaleName,
      [&](const tWideString& at, tStatus2& s) { return checkTable(at, electricalValues, physicalValues, s); },
      [&](double p) { return interpolate(physicalValues, electricalValues, p); },
      {realsSetting(kAttributeTableElectricalValues, electricalValues),
       realsSetting(kAttributeTablePhysicalValues, physicalValues)},
      channelList, status);
}

// The polynomial form: two coefficient lists, one for each direction, and no points to search.
void createPolynomial(const char* entryPoint, const tQuantity& quantity, tTask* task,
                      const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                      double maximum, int32_t units, int32_t bridgeConfig, int32_t excitationSource,
                      double excitationValue, double nominalBridgeResistance, const std::vector<double>& forward,
                      const std::vector<double>& reverse, int32_t electricalUnits, int32_t physicalUnits,
                      const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Forward and reverse are logged under names of their own, as two lists of plain numbers could
  // not be told apart otherwise.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("bridgeConfig", bridgeConfig).number("excitationSource", excitationSource)
      .number("excitationValue", excitationValue).number("nominalBridgeResistance", nominalBridgeResistance)
      .text("forwardCoefficients", listText(forward)).text("reverseCoefficients", listText(reverse))
      .number("electricalUnits", electricalUnits).number("physicalUnits", physicalUnits)
      .text("customScaleName", customScaleName);
  // The reverse polynomial is the one that leads from physical to electrical, which is what the
  // range check needs. With reverse coefficients {0, 0.02}, 100 physical units give 0 + 0.02 * 100
  // = 2 electrical ones.
  createBridgeSensorChannels(
      quantity, kBridgeScalePolynomial, task, physicalChannel, channelName, minimum, maximum, units, bridgeConfig,
      excitationSource, excitationValue, nominalBridgeResistance, electricalUnits, physicalUnits, customScaleName,
      [&](const tWideString& at, tStatus2& s) { return checkPolynomial(at, forward, reverse, s); },
      [&](double p) { return polynomial(reverse, p); },
      {realsSetting(kAttributePolynomialForward, forward), realsSetting(kAttributePolynomialReverse, reverse)},
      channelList, status);
}

}  // namespace

// Defines the three entry points of one quantity. The word Quantity is pasted into the function
// names and into the call that fetches the tQuantity (Force gives quantityForce()), and is made a
// string for the log, so its spelling must match one of the functions above. Units is the
// quantity's own enumeration; it and the other enumerations turn into int32_t when passed on.
#define QZVYX_DEFINE_BRIDGE_SENSOR(Quantity, Units)                                                                   \
  void MAPICreateAI##Quantity##BridgeTwoPointLinChan(                                                                 \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, double firstElectricalValue,                          \
      double secondElectricalValue, tBridgeElectricalUnits electricalUnits, double firstPhysicalValue,              \
      double secondPhysicalValue, tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName,           \
      tVector<tWideString>& channelList, tStatus2& status) {                                                        \
    createTwoPoint("MAPICreateAI" #Quantity "BridgeTwoPointLinChan", quantity##Quantity(), task,                   \
                   physicalChannel, channelName, minimum, maximum, units, bridgeConfig, excitationSource,           \
                   excitationValue, nominalBridgeResistance, firstElectricalValue, secondElectricalValue,           \
                   electricalUnits, firstPhysicalValue, secondPhysicalValue, physicalUnits, customScaleName,        \
                   channelList, status);                                                                            \
  }                                                                                                                 \
  void MAPICreateAI##Quantity##BridgeTableChan(                                                                       \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, const std::vector<double>& electricalValues,          \
      tBridgeElectricalUnits electricalUnits, const std::vector<double>& physicalValues,                            \
      tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName, tVector<tWideString>& channelList,    \
      tStatus2& status) {                                                                                           \
    createTable("MAPICreateAI" #Quantity "BridgeTableChan", quantity##Quantity(), task,                            \
                physicalChannel, channelName, minimum, maximum, units, bridgeConfig, excitationSource,              \
                excitationValue, nominalBridgeResistance, electricalValues, electricalUnits, physicalValues,        \
                physicalUnits, customScaleName, channelList, status);                                               \
  }                                                                                                                 \
  void MAPICreateAI##Quantity##BridgePolynomialChan(                                                                  \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, const std::vector<double>& forwardCoefficients,       \
      const std::vector<double>& reverseCoefficients, tBridgeElectricalUnits electricalUnits,                       \
      tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName, tVector<tWideString>& channelList,    \
      tStatus2& status) {                                                                                           \
    createPolynomial("MAPICreateAI" #Quantity "BridgePolynomialChan", quantity##Quantity(), task,                  \
                     physicalChannel, channelName, minimum, maximum, units, bridgeConfig, excitationSource,         \
                     excitationValue, nominalBridgeResistance, forwardCoefficients, reverseCoefficients,            \
                     electricalUnits, physicalUnits, customScaleName, channelList, status);                         \
  }
// The list macro applies the definition to its quantities. A quantity added to that list needs a
// function that returns its tQuantity here, or the expansion does not compile.
QZVYX_BRIDGE_SENSOR_CREATORS(QZVYX_DEFINE_BRIDGE_SENSOR)
#undef QZVYX_DEFINE_BRIDGE_SENSOR

void MAPICreateAIVoltageChanWithExcit(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                      tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                      tVoltageUnits units, tBridgeConfiguration bridgeConfig,
                                      tExcitationSource excitationSource, double excitationValue,
                                      uint32_t useExcitationForScaling, const tWideString& customScaleName,
                                      tVector<tWideString>& channelList, tStatus2& status) {
  // Enumerations are cast for the log, so it shows their numbers.
  tCallLogEntry("MAPICreateAIVoltageChanWithExcit").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("bridgeConfig", int32_t(bridgeConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("useExcitationForScaling", useExcitationForScaling).text("customScaleName", customScaleName);
  // The channel measures volts, so it goes by the rules of the voltage units and not by those of a
  // bridge.
  const tKindRules rules = inputRules(kAttributeAIVoltageUnits);
  // Unlike the other bridge forms, this one passes on the caller's terminal configuration and has
  // no nominal resistance to check or store. Volts are the one unit it accepts. The scaling flag
  // counts as set for any nonzero value and is stored as 1.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kVoltageUnitsVolts}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // Checked before the range, as the excitation may be the factor that turns it into volts.
        if (!checkBridge(p, bridgeConfig, true, s) || !checkExcitation(p, excitationSource, excitationValue, false, false, s))
          return;
        // Scaled by the excitation, the range is in volts per volt of it.
        double volts = useExcitationForScaling ? excitationValue : 1.0;
        // With the flag set and 5 V of excitation, a maximum of 0.02 stands for 0.02 * 5 = 0.1 V
        // at the input; without the flag it is 0.02 V as given.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, [&](double v) { return v * volts; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageVoltageWithExcit),
       enumSetting(kAttributeBridgeConfiguration, bridgeConfig), enumSetting(kAttributeExcitationSource, excitationSource),
       realSetting(kAttributeExcitationValue, excitationValue),
       flagSetting(kAttributeUseExcitationForScaling, useExcitationForScaling ? 1u : 0u)},
      channelList, status);
}

// The bridge's ratio itself, with no sensor behind it: there is no physical quantity, so neither a
// scaling nor physical units are checked or stored.
void MAPICreateAIBridgeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                            double minimum, double maximum, tBridgeUnits units, tBridgeConfiguration bridgeConfig,
                            tExcitationSource excitationSource, double excitationValue, double nominalBridgeResistance,
                            const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIBridgeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("bridgeConfig", int32_t(bridgeConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("nominalBridgeResistance", nominalBridgeResistance).text("customScaleName", customScaleName);
  // The units attribute is the bridge's own, which sets these channels apart from the sensor
  // forms, whose units are those of a force, pressure or torque.
  const tKindRules rules = inputRules(kAttributeBridgeUnits);
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      {kBridgeUnitsMillivoltsPerVolt, kBridgeUnitsVoltsPerVolt}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // As in the sensor forms, the excitation has to pass before the range is multiplied by it.
        if (!checkBridge(p, bridgeConfig, false, s) || !checkExcitation(p, excitationSource, excitationValue, false, false, s))
          return;
        // Refuses zero, negative numbers, infinity and, through the negated comparison, NaN.
        if (!(nominalBridgeResistance > 0.0 && finite(nominalBridgeResistance)))
          return (void)refuseValue(p.name, kAttributeBridgeNominalResistance, nominalBridgeResistance, s);
        // Volts at the input for one unit of the channel. In mV/V with 2.5 V of excitation that is
        // 1e-3 * 2.5 = 0.0025, so a maximum of 2 mV/V needs 0.005 V; in V/V it is 2.5.
        double volts = (units == kBridgeUnitsMillivoltsPerVolt ? 1e-3 : 1.0) * excitationValue;
        // A plain factor is enough here, where the sensor forms must sort the ends of a scaling
        // that can fall.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, [&](double v) { return v * volts; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageBridge), enumSetting(kAttributeBridgeConfiguration, bridgeConfig),
       enumSetting(kAttributeExcitationSource, excitationSource), realSetting(kAttributeExcitationValue, excitationValue),
       realSetting(kAttributeBridgeNominalResistance, nominalBridgeResistance)},
      channelList, status);
}

}  // namespace nQZMSAI100
