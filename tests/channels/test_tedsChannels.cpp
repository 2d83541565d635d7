// The channels of sensors with data sheets (TEDS): the 18 exports of one
// kind each and the generic pair as traced, each kind made from a data sheet
// by its own export and by the generic one, and a channel made from a data
// sheet that reads as its plain kind.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include <qzmhwcfu_testing.h>

#include "channelTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;
using namespace nQZVYXA100;

using tracingTests::shape;

constexpr int32_t kDegC = kTemperatureDegC;
constexpr int32_t kInternal = kExcitationInternal;
constexpr int32_t kExternal = kExcitationExternal;

// The sheet covers -50 to 50 g, wider than the -5 to 5 g most callers ask for, so that only the
// sensitivity differs between sensors. At 100 mV/g a request of 5 g needs 0.5 V; at 10 mV/g it
// needs 0.05 V.
nQZMHWCF100::tTedsRecord accelerometer(double millivoltsPerG) {
  nQZMHWCF100::tTedsRecord r;
  r.kind = nQZMHWCF100::kTedsAccelerometer;
  r.sensitivity = millivoltsPerG;
  r.sensitivityUnits = kAccelMillivoltsPerG;
  r.minimum = -50;
  r.maximum = 50;
  r.units = kAccelUnitsG;
  return r;
}

// Only the second point of the line is set, and the first keeps the record's defaults. The second
// point says that 2 mV/V stands for 1000 physical units, which is also the maximum of the sheet in
// twoPointBridgeRow. The 120 is the value that row reads back, so the two have to change together.
void twoPoint(nQZMHWCF100::tTedsRecord& r, int32_t physicalUnits) {
  r.bridgeConfiguration = kBridgeFull;
  r.nominalResistance = 120;
  r.secondElectricalValue = 2;
  r.electricalUnits = kBridgeElectricalMillivoltsPerVolt;
  r.secondPhysicalValue = 1000;
  r.physicalUnits = physicalUnits;
}

// The fill of a sensor's sensitivity.
std::function<void(nQZMHWCF100::tTedsRecord&)> sensitivity(double value, int32_t units) {
  // The captures are copies because the returned function is called after the parameters value and
  // units are gone. Capturing by reference would leave it with dangling references.
  return [=](nQZMHWCF100::tTedsRecord& r) {
    r.sensitivity = value;
    r.sensitivityUnits = units;
  };
}

// The fill is shared by both thermistor rows, the one excited by current and the one excited by
// voltage. Both expect a to read back as 1.1e-3, so a new value here has to be repeated in those
// rows.
void thermistor(nQZMHWCF100::tTedsRecord& r) {
  r.a = 1.1e-3;
  r.b = 2.4e-4;
  r.c = 7e-8;
}

// The data sheet of a row's kind: the generic form's usage type of the kind,
// the physical channel the sheet is placed on, and a value only the data
// sheet gives (for a kind whose creation takes nothing more from it, its
// range, which the row's call gives alike).
struct tKindSheet {
  // This one number serves twice: the generic form takes it as its usage type, and the channel
  // made has to report it as its measurement type.
  int32_t usage;
  const char* physical;
  nQZMHWCF100::tTedsRecord record;
  // The attribute has to be one the sheet decides. An attribute that is also a parameter of the
  // creation would read back right even if the sheet were ignored, which is why the range is used
  // just for kinds that offer nothing better.
  uint32_t attribute;  // f64 unless `integer`
  double expected;
  // Rows that leave it out are read through the f64 getter. The thermocouple row sets it, because
  // its attribute is a type code that needs the I32 getter.
  bool integer = false;
};

// One row feeds several tests: the trace and framework names are checked with a call that is
// refused, and the sheet with calls that have to succeed. It is an aggregate filled by position,
// so a new field in the middle shifts the initializers of the rows below it.
struct tTedsRow {
  // The name is looked up in the trace log and also used as the task's name, which gives each row
  // a task of its own.
  const char* traced;
  const char* framework;
  // The entries are name and type code pairs joined by commas, with no comma at either end. The
  // number of parameters is counted from the commas, so a stray one breaks the count as well as
  // the comparison.
  const char* params;  // after taskName, channelNameIn and physicalChannelName
  const char* text;    // the text parameter's name in the framework's log, "" for none
  // The arguments are the task, the physical channel, the channel name, the text parameter, then
  // the outputs for the names and the error. Rows whose creation has no text parameter ignore the
  // fourth argument.
  std::function<int32_t(RefnumCookie, LStrHandle, LStrHandle, LStrHandle, LStrHandle, LStrHandle)> call;
  tKindSheet sheet;
};

// The fixture holds the check shared by the generic form and the kinds' own exports. The caller
// hands in the creation as a function, so both ways are measured against the same sheet and the
// same attribute.
class TedsChannels : public tracingTests::tTraced<ChannelTest> {
 protected:
  // With `sheet` on its physical channel, `create(task)` (naming the channel
  // "sensor") makes a channel of the sheet's usage whose attribute reads the
  // value the sheet gives.
  void makesTheKindFromItsSheet(const tKindSheet& sheet, RefnumCookie task,
                                const std::function<int32_t(RefnumCookie)>& create) {
    // Each char is widened to one char16_t, which is right for ASCII channel names such as
    // Dev2/ai0 and would garble a name with multibyte characters.
    const std::u16string physical(sheet.physical, sheet.physical + std::strlen(sheet.physical));
    // The sheet is tied to this object's scope, so it has to be declared before the creation and
    // live through the reads. Rows share physical channels, and the next row must not meet this
    // one's sheet.
    qzmhwcfTesting::tScopedTeds scoped(physical, sheet.record);
    // A failed ASSERT returns from this helper and not from the test that called it, so the
    // calling loop still goes on to its next row.
    ASSERT_TRUE(scoped.written());
    ASSERT_EQ(create(task), 0) << oxkrtTest::text(errorOut);
    LStrHandle selector = str("sensor");
    int32_t measurement = 0;
    // The measurement type is checked before the attribute, since a channel of the wrong kind
    // would make a failing attribute read hard to interpret.
    ASSERT_EQ(getChannelI32AP(sessionOf(task), &selector, nQZMSAI100::kAttributeAIMeasurementType, &measurement,
                              &errorOut),
              0)
        << oxkrtTest::text(errorOut);
    EXPECT_EQ(measurement, sheet.usage);
    double value = 0;
    if (sheet.integer) {
      int32_t integer = 0;
      ASSERT_EQ(getChannelI32AP(sessionOf(task), &selector, sheet.attribute, &integer, &errorOut), 0)
          << oxkrtTest::text(errorOut);
      // The integer is widened to double so that both branches end in the same comparison. A
      // 32-bit integer fits a double exactly, so nothing is lost.
      value = integer;
    } else {
      ASSERT_EQ(getChannelF64AP(sessionOf(task), &selector, sheet.attribute, &value, &errorOut), 0)
          << oxkrtTest::text(errorOut);
    }
    // The comparison allows four units in the last place, which leaves room for rounding of values
    // such as 2.1 or 1.1e-3 without accepting a visibly different one.
    EXPECT_DOUBLE_EQ(value, sheet.expected);
  }
};

using tBridgeExport = int32_t (*)(uint32_t*, RefnumCookie, LStrHandle, LStrHandle, double, double, int32_t, int32_t,
                                  double, LStrHandle, LStrHandle, LStrHandle);

// The row of a bridge kind of two points (force, pressure, torque): the
// same parameters and call, in the kind's units, and a data sheet whose
// nominal resistance only the sheet gives.
tTedsRow twoPointBridgeRow(const char* traced, const char* framework, tBridgeExport create, int32_t usage,
                           const char* physical, nQZMHWCF100::tTedsSensorKind kind, int32_t units,
                           int32_t physicalUnits) {
  // The call asks for -100 to 100 while the sheet covers -1000 to 1000, and the creation has no
  // parameter for the nominal resistance. Reading back 120 therefore shows that the sheet was
  // used. The lambdas copy create, units and physicalUnits, because the row outlives this
  // function's parameters.
  return {traced,
          framework,
          "minVal:19,maxVal:19,units:103,voltageExcitSource:103,voltageExcitVal:19,customScaleName:79",
          "customScaleName",
          [=](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
            // The export takes the physical channel before the channel name, although the trace
            // lists channelNameIn before physicalChannelName. Swapping p and n here would compile,
            // as both are string handles.
            return create(nullptr, t, p, n, -100, 100, units, kInternal, 2.5, x, o, e);
          },
          {usage, physical,
           sheet(kind, -1000, 1000, units, [=](nQZMHWCF100::tTedsRecord& r) { twoPoint(r, physicalUnits); }),
           nQZMSAI100::kAttributeBridgeNominalResistance, 120}};
}

// The rows in the order of the channel table, each with a data sheet of its
// kind. Called on Dev1/ai0, which has no data sheet, every creation is
// refused after its trace.
std::vector<tTedsRow> tedsRows() {
  using namespace nQZMHWCF100;
  // The order matters: the framework log is compared with the rows by index, and the test of the
  // scale name takes row 0 as the voltage row. Several rows use the same Dev2 channel, for
  // instance Dev2/ai1 for the force bridge, the bridge and the accelerometer, so their sheets can
  // only be placed one after another.
  return {
      {"VyrCreateTEDSAIVoltageChan", "MAPICreateTEDSAIVoltageChan",
       "terminalConfig:103,minVal:19,maxVal:19,units:103,customScaleName:79", "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         return VyrCreateTEDSAIVoltageChan(nullptr, t, p, n, kDefault, -5, 5, kVolts, x, o, e);
       },
       {kUsageVoltage, "Dev1/ai0", sheet(kTedsVoltage, -5, 5, kVolts), nQZMSAI100::kAttributeAIMaximum, 5}},
      {"VyrCreateTEDSAICurrentChan", "MAPICreateTEDSAICurrentChan",
       "terminalConfig:103,minVal:19,maxVal:19,units:103,shuntResistorLoc:103,extShuntResistorVal:81,"
       "customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // The external shunt of 249 ohms turns the maximum of 0.02 A into 4.98 V, so a larger
         // current or shunt also raises the voltage the device has to measure.
         return VyrCreateTEDSAICurrentChan(nullptr, t, p, n, kDefault, 0, 0.02, kCurrentUnitsAmps, kShuntExternal,
                                           249, x, o, e);
       },
       {kUsageCurrent, "Dev1/ai1", sheet(kTedsCurrent, 0, 0.02, kCurrentUnitsAmps), nQZMSAI100::kAttributeAIMaximum,
        0.02}},
      {"VyrCreateTEDSThrmcplChan", "MAPICreateTEDSAIThrmcplChan",
       "minVal:19,maxVal:19,units:103,cjcSource:103,cjcVal:19,cjcChannel:79", "cjcChannel",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // The export's name contains TEDSAI but the trace name expected in this row does not,
         // while the framework name does. The three texts are therefore not derived from each
         // other. The sheet supplies the thermocouple type, for which the call has no parameter.
         return VyrCreateTEDSAIThrmcplChan(nullptr, t, p, n, 0, 100, kDegC, kCJCConstant, 25, x, o, e);
       },
       {kUsageThermocouple, "Dev1/ai2",
        sheet(kTedsThermocouple, 0, 200, kDegC, [](tTedsRecord& r) { r.thermocoupleType = kThermocoupleJ; }),
        nQZMSAI100::kAttributeThermocoupleType, kThermocoupleJ, true}},
      {"VyrCreateTEDSAIRTDChan", "MAPICreateTEDSAIRTDChan",
       "minVal:19,maxVal:19,units:103,resistanceConfig:103,currentExcitSource:103,currentExcitVal:19", "",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle, LStrHandle o, LStrHandle e) {
         // The fourth handle is unnamed because this creation has no text parameter, which the
         // empty text entry of the row states. The two thermistor rows do the same.
         return VyrCreateTEDSAIRTDChan(nullptr, t, p, n, 0, 100, kDegC, kResistance4Wire, kExternal, 0.001, o, e);
       },
       {kUsageRTD, "Dev1/ai3",
        sheet(kTedsRTD, 0, 200, kDegC,
              [](tTedsRecord& r) {
                r.rtdType = kRTDPt3851;
                // The creation takes no resistance at zero degrees, so the 1000 read back can only
                // come from the sheet.
                r.r0 = 1000;
              }),
        nQZMSAI100::kAttributeRTDR0, 1000}},
      {"VyrCreateTEDSAIThrmstrChanIex", "MAPICreateTEDSAIThrmstrChanIex",
       "minVal:19,maxVal:19,units:103,resistanceConfig:103,currentExcitSource:103,currentExcitVal:19", "",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle, LStrHandle o, LStrHandle e) {
         // The request of 0 to 100 starts below the sheet's minimum of 20, and the tests still
         // expect the creation to succeed. The lower end of the sheet's range is thus not treated
         // as a limit on the request here.
         return VyrCreateTEDSAIThrmstrChanIex(nullptr, t, p, n, 0, 100, kDegC, kResistance4Wire, kExternal, 0.001, o,
                                              e);
       },
       {kUsageThermistorIex, "Dev1/ai4", sheet(kTedsThermistorIex, 20, 100, kDegC, thermistor),
        nQZMSAI100::kAttributeThermistorA, 1.1e-3}},
      {"VyrCreateTEDSAIThrmstrChanVex", "MAPICreateTEDSAIThrmstrChanVex",
       "minVal:19,maxVal:19,units:103,resistanceConfig:103,voltageExcitSource:103,voltageExcitVal:19,r1:19", "",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle, LStrHandle o, LStrHandle e) {
         // The reference resistor of 5000 is an argument of the call, so it is no evidence for the
         // sheet; the coefficient a is read back instead.
         return VyrCreateTEDSAIThrmstrChanVex(nullptr, t, p, n, 0, 100, kDegC, kResistance4Wire, kExternal, 2.5, 5000,
                                              o, e);
       },
       {kUsageThermistorVex, "Dev1/ai5", sheet(kTedsThermistorVex, 20, 100, kDegC, thermistor),
        nQZMSAI100::kAttributeThermistorA, 1.1e-3}},
      {"VyrCreateTEDSAIResistanceChan", "MAPICreateTEDSAIResistanceChan",
       "minVal:19,maxVal:19,units:103,resistanceConfig:103,currentExcitSrc:103,extCurrentExcitVal:19,"
       "customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // At the excitation of 0.001 A the maximum of 1000 ohms gives 1 V. The range is the same
         // in the call and the sheet, so the usage type is what tells this kind apart.
         return VyrCreateTEDSAIResistanceChan(nullptr, t, p, n, 0, 1000, kResistanceUnitsOhms, kResistance4Wire,
                                              kExternal, 0.001, x, o, e);
       },
       {kUsageResistance, "Dev1/ai6", sheet(kTedsResistance, 0, 1000, kResistanceUnitsOhms),
        nQZMSAI100::kAttributeAIMaximum, 1000}},
      {"VyrCreateTEDSAIStrainGageChan", "MAPICreateTEDSAIStrainGageChan",
       "minVal:19,maxVal:19,units:103,leadWireResist:19,initialBridgeVoltage:19,excitSource:103,excitValue:19,"
       "customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // The two zeros are the lead wire resistance and the initial bridge voltage. The gage
         // factor, Poisson ratio and bridge configuration have no parameter here and come from the
         // sheet, which is why the gage factor of 2.1 is what the row reads back.
         return VyrCreateTEDSAIStrainGageChan(nullptr, t, p, n, -0.001, 0.001, kStrainUnitsStrain, 0, 0, kInternal,
                                              2.5, x, o, e);
       },
       {kUsageStrainGage, "Dev2/ai0",
        sheet(kTedsStrainGage, -0.001, 0.001, kStrainUnitsStrain,
              [](tTedsRecord& r) {
                r.bridgeConfiguration = kStrainQuarterBridgeI;
                r.nominalResistance = 350;
                r.gageFactor = 2.1;
                r.poissonRatio = 0.3;
              }),
        nQZMSAI100::kAttributeGageFactor, 2.1}},
      twoPointBridgeRow("VyrCreateTEDSAIForceBridgeChan", "MAPICreateTEDSAIForceBridgeChan",
                        VyrCreateTEDSAIForceBridgeChan, kUsageForceBridge, "Dev2/ai1", kTedsForceBridge,
                        kForceUnitsNewtons, kBridgePhysicalNewtons),
      twoPointBridgeRow("VyrCreateTEDSAIPressureBridgeChan", "MAPICreateTEDSAIPressureBridgeChan",
                        VyrCreateTEDSAIPressureBridgeChan, kUsagePressureBridge, "Dev2/ai2", kTedsPressureBridge,
                        kPressureUnitsPascals, kBridgePhysicalPascals),
      twoPointBridgeRow("VyrCreateTEDSAITorqueBridgeChan", "MAPICreateTEDSAITorqueBridgeChan",
                        VyrCreateTEDSAITorqueBridgeChan, kUsageTorqueBridge, "Dev2/ai3", kTedsTorqueBridge,
                        kTorqueUnitsNewtonMeters, kBridgePhysicalNewtonMeters),
      {"VyrCreateTEDSAIBridgeChan", "MAPICreateTEDSAIBridgeChan",
       "minVal:19,maxVal:19,units:103,voltageExcitSource:103,voltageExcitVal:19,customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // This kind works in mV/V, so its sheet needs no pair of electrical and physical points,
         // and the fill sets the bridge configuration and nominal resistance alone. The request of
         // -1 to 1 lies inside the sheet's -2 to 2.
         return VyrCreateTEDSAIBridgeChan(nullptr, t, p, n, -1, 1, kBridgeUnitsMillivoltsPerVolt, kInternal, 2.5, x,
                                          o, e);
       },
       {kUsageBridge, "Dev2/ai1",
        sheet(kTedsBridge, -2, 2, kBridgeUnitsMillivoltsPerVolt,
              [](tTedsRecord& r) {
                r.bridgeConfiguration = kBridgeFull;
                r.nominalResistance = 120;
              }),
        nQZMSAI100::kAttributeBridgeNominalResistance, 120}},
      {"VyrCreateTEDSAIVoltageChanWithExcit", "MAPICreateTEDSAIVoltageChanWithExcit",
       "terminalConfig:103,minVal:19,maxVal:19,units:103,excitSource:103,excitVal:19,customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // The sheet names no bridge, so there is no bridge value to read back and the maximum of
         // 1 serves as the expected value, equal in the call and the sheet.
         return VyrCreateTEDSAIVoltageChanWithExcit(nullptr, t, p, n, kDefault, -1, 1, kVolts, kInternal, 2.5, x, o,
                                                    e);
       },
       {kUsageVoltageWithExcit, "Dev2/ai2",
        sheet(kTedsVoltageWithExcitation, -1, 1, kVolts, [](tTedsRecord& r) { r.bridgeConfiguration = kBridgeNone; }),
        nQZMSAI100::kAttributeAIMaximum, 1}},
      {"VyrCreateTEDSAIPosLVDTChan", "MAPICreateTEDSAIPosLVDTChan",
       "minVal:19,maxVal:19,units:103,voltageExcitSource:103,excitVal:19,excitFreq:19,ACExcitWireMode:103,"
       "customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // The range is in meters and the sensitivity in mV/V per millimeter. The end of the
         // range, 0.01 m, is 10 mm, so the sensor gives 80 x 10 = 800 mV/V there, or 2 V at the
         // excitation of 2.5 V.
         return VyrCreateTEDSAIPosLVDTChan(nullptr, t, p, n, -0.01, 0.01, kLengthUnitsMeters, kInternal, 2.5, 2500,
                                           kACExcit4Wire, x, o, e);
       },
       {kUsagePositionLVDT, "Dev2/ai3",
        sheet(kTedsLVDT, -0.01, 0.01, kLengthUnitsMeters, sensitivity(80, kLVDTMillivoltsPerVoltPerMillimeter)),
        nQZMSAI100::kAttributeLVDTSensitivity, 80}},
      {"VyrCreateTEDSAIPosRVDTChan", "MAPICreateTEDSAIPosRVDTChan",
       "minVal:19,maxVal:19,units:103,voltageExcitSource:103,excitVal:19,excitFreq:19,ACExcitWireMode:103,"
       "customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // At the end of the range the sensor gives 4 x 30 = 120 mV/V, or 0.3 V at the excitation
         // of 2.5 V.
         return VyrCreateTEDSAIPosRVDTChan(nullptr, t, p, n, -30, 30, kAngleUnitsDegrees, kInternal, 2.5, 2500,
                                           kACExcit4Wire, x, o, e);
       },
       {kUsagePositionRVDT, "Dev2/ai0",
        sheet(kTedsRVDT, -30, 30, kAngleUnitsDegrees, sensitivity(4, kRVDTMillivoltsPerVoltPerDegree)),
        nQZMSAI100::kAttributeRVDTSensitivity, 4}},
      {"VyrCreateTEDSAIAccelChan", "MAPICreateTEDSAIAccelChan",
       "terminalConfig:103,minVal:19,maxVal:19,units:103,currentExcitSrc:103,excitVal:19,customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         return VyrCreateTEDSAIAccelChan(nullptr, t, p, n, kDefault, -5, 5, kAccelUnitsG, kInternal, 0.004, x, o, e);
       },
       {kUsageAccel, "Dev2/ai1", accelerometer(100), nQZMSAI100::kAttributeAccelSensitivity, 100}},
      {"VyrCreateTEDSAIForceIEPEChan", "MAPICreateTEDSAIForceIEPEChan",
       "terminalConfig:103,minVal:19,maxVal:19,units:103,currentExcitSrc:103,excitVal:19,customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // At 2 mV per newton the limit of 100 N corresponds to 0.2 V.
         return VyrCreateTEDSAIForceIEPEChan(nullptr, t, p, n, kDefault, -100, 100, kForceUnitsNewtons, kInternal,
                                             0.004, x, o, e);
       },
       {kUsageForceIEPE, "Dev2/ai2",
        sheet(kTedsForceIEPE, -100, 100, kForceUnitsNewtons, sensitivity(2, kForceIEPEMillivoltsPerNewton)),
        nQZMSAI100::kAttributeForceIEPESensitivity, 2}},
      {"VyrCreateTEDSAIMicrophoneChan", "MAPICreateTEDSAIMicrophoneChan",
       "terminalConfig:103,units:103,maxSndPressLevel:19,currExcSrc:103,currExcVal:19,customScaleName:79",
       "customScaleName",
       [](RefnumCookie t, LStrHandle p, LStrHandle n, LStrHandle x, LStrHandle o, LStrHandle e) {
         // This creation takes a sound pressure level in place of a minimum and a maximum. A level
         // of 120 dB relative to 20 micropascals is 20 Pa, which lies inside the sheet's range of
         // -100 to 100 and gives about 1 V at 50 mV/Pa.
         return VyrCreateTEDSAIMicrophoneChan(nullptr, t, p, n, kDefault, kSoundPressurePascals, 120, kInternal,
                                              0.004, x, o, e);
       },
       {kUsageSoundPressure, "Dev2/ai3",
        sheet(kTedsMicrophone, -100, 100, kSoundPressurePascals, sensitivity(50, 0)),
        nQZMSAI100::kAttributeMicrophoneSensitivity, 50}},
  };
}

TEST_F(TedsChannels, EveryKindTracesItsRowAndReachesItsFrameworkCallWithTheTextTrimmed) {
  const std::vector<tTedsRow> rows = tedsRows();
  // The framework's log is cleared once for the whole loop and the trace log anew for every row.
  // The trace is checked inside the loop, while the framework's calls are collected and compared
  // with all rows at the end.
  qzvyxTesting::clearCallLog();
  for (const tTedsRow& row : rows) {
    SCOPED_TRACE(row.traced);
    tool->clear();
    // The channel name carries blanks at both ends and the text consists of blanks alone, so the
    // later checks can tell that the first is passed on as it is and the second is trimmed to
    // nothing. The refusal comes from the framework, after the trace and the framework call have
    // been logged.
    EXPECT_EQ(row.call(refnum(row.traced), str("Dev1/ai0"), str(" teds "), str(" \t\r\n"), namesOut, errorOut),
              kErrorTedsNotFound);
    EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai0"), std::string::npos) << oxkrtTest::text(errorOut);
    const qzpeekrTesting::tCall* call = only(row.traced);
    ASSERT_NE(call, nullptr);
    const std::string params = std::string("taskName:79,channelNameIn:79,physicalChannelName:79,") + row.params;
    EXPECT_EQ(shape(call->params), params);
    // The count is one more than the number of commas. For the voltage row the prefix adds three
    // commas and the row's five entries add four, so 7 + 1 = 8 parameters are expected.
    EXPECT_EQ(call->paramsEnded, int32_t(std::count(params.begin(), params.end(), ',') + 1));
    EXPECT_EQ(call->params[1].bytes, " teds ");
    EXPECT_EQ(shape(call->results), "channelNamesOut:79,extendedErrorInfoForPeekr:79,:23");
  }
  // In row order, each once, the names untouched and the text trimmed.
  std::vector<qzvyxTesting::tCall> made;
  // Finding the prefix at position 0 means the name starts with it. This drops the other framework
  // calls a creation leads to, such as the one that creates the task.
  for (const qzvyxTesting::tCall& call : qzvyxTesting::callLog())
    if (call.entryPoint.rfind("MAPICreateTEDS", 0) == 0) made.push_back(call);
  // This has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(made.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(made[i].entryPoint, rows[i].framework);
    EXPECT_EQ(made[i]["channelName"], " teds ");
    EXPECT_EQ(made[i]["physicalChannel"], "Dev1/ai0");
    // The first character is zero for an empty text name. Such a row has no text parameter, and
    // there is no entry of that name to compare.
    if (*rows[i].text) {
      EXPECT_EQ(made[i][rows[i].text], "") << rows[i].framework;
    }
  }
}

TEST_F(TedsChannels, AScaleNameOfBlanksANullAndAnEmptyOneAllReachTheFrameworkEmpty) {
  const tTedsRow voltage = tedsRows()[0];
  int n = 0;
  // A null handle stands between blanks and an empty string because the framework has to see the
  // same empty name for all three.
  for (LStrHandle scale : {str("  \t "), LStrHandle(nullptr), str("")}) {
    qzvyxTesting::clearCallLog();
    // The status is not checked, since Dev1/ai0 has no sheet and the creation is refused in any
    // case; what counts is the name that was passed on. The counter gives each call a task name of
    // its own.
    voltage.call(refnum("blank scale " + std::to_string(n++)), str("Dev1/ai0"), str(""), scale, namesOut, errorOut);
    SCOPED_TRACE(oxkrtTest::text(errorOut));
    auto made = qzvyxTesting::callsTo("MAPICreateTEDSAIVoltageChan");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]["customScaleName"], "");
  }
}

TEST_F(TedsChannels, TheGenericFormTracesItsSevenEntriesAndAlwaysDescribesByTheDataSheets) {
  // The groupings 0 and 1 have a word in the trace, while 2 and -1 have none and leave it empty.
  // All four numbers still reach the framework unchanged, so the trace does not filter the value.
  // Channel types other than analog input are included because the form has to pass them on too.
  const struct {
    uint32_t channelType;
    int32_t grouping;
    const char* word;
  } cases[] = {
      {kChannelTypeAI, 0, "SingleLinePerChannel"},
      {kChannelTypeAO, 1, "MultipleLinesPerChannel"},
      {kChannelTypeDI, 2, ""},
      {kChannelTypeCI, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channelType);
    tool->clear();
    qzvyxTesting::clearCallLog();
    // The generic form takes the channel name before the physical channel, the opposite of the
    // exports for one kind. The cast turns -1 into the largest uint32_t, which the framework log
    // later shows as -1 again. The status is left unchecked, as there is no sheet on Dev1/ai0.
    VyrCreateChannelAITeds140(nullptr, refnum("generic " + std::to_string(c.channelType)), str(" name "),
                              str("Dev1/ai0"), kUsageVoltage, c.channelType, uint32_t(c.grouping), str(" \tS\n"),
                              namesOut, errorOut);
    const qzpeekrTesting::tCall* call = only("VyrCreateChannelAITeds");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(shape(call->params),
              "taskName:79,channelNameIn:79,physicalChannelName:79,usageType:103,channelType:103,"
              "lineGroupingType:79,customScale:79");
    EXPECT_EQ(call->paramsEnded, 7);
    // Each of these trace entries is two 32-bit numbers, a fixed one for the parameter and then
    // the value passed. The first stays the same over all four cases, and only the channel type's
    // second number changes.
    int32_t usage[2] = {0x0695, kUsageVoltage}, type[2] = {0x187F, int32_t(c.channelType)};
    EXPECT_EQ(call->params[3].bytes, tracingTests::bytesOf(usage, 2));
    EXPECT_EQ(call->params[4].bytes, tracingTests::bytesOf(type, 2));
    EXPECT_EQ(call->params[5].bytes, c.word);
    auto made = qzvyxTesting::callsTo("MAPICreateChannel");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]["channelName"], " name ") << "the names first, untrimmed";
    EXPECT_EQ(made[0]["physicalChannel"], "Dev1/ai0");
    EXPECT_EQ(made[0]["customScaleName"], "S");
    EXPECT_EQ(made[0]["lineGrouping"], std::to_string(c.grouping));
    // The value is the same in every case, whatever the channel type or grouping, because this
    // form has no parameter by which a caller could choose another description.
    EXPECT_EQ(made[0]["description"], "1");
  }
}

// Reference 0's store is its offline one: its application store, remembered
// once asked for, may have been asked for by an earlier test of the program.
TEST_F(TedsChannels, TheOlderGenericFormCreatesItsTaskInTheStoreOfApplicationReferenceZero) {
  oxkrtTesting::setConfigSetting(0, "QZ-Vyrex.OfflineStorage", "offline://teds-zero");
  // The variable is needed because the newer form takes the application reference by address. The
  // older form has no such parameter, and the test shows that it acts as reference 0.
  uint32_t other = 7;
  oxkrtTesting::setConfigSetting(other, "QZ-Vyrex.ApplicationStorageFile", "C:\\teds\\seven.ini");
  // The helper has to be qualified here: the variable is also named sheet and is already in scope
  // within its own initializer, so the plain name would mean the variable.
  qzmhwcfTesting::tScopedTeds sheet(u"Dev2/ai0", channelTest::sheet(nQZMHWCF100::kTedsVoltage, -5, 5, kVolts));
  ASSERT_TRUE(sheet.written());
  tool->clear();
  qzvyxTesting::clearCallLog();
  ASSERT_EQ(VyrCreateChannelAITeds(refnum("teds older"), str(""), str("Dev2/ai0"), kUsageVoltage, kChannelTypeAI, 0,
                                   str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  // No channel name was given, so the channel goes by its physical channel.
  EXPECT_EQ(oxkrtTest::text(namesOut), "Dev2/ai0");
  EXPECT_NE(only("VyrCreateChannelAITeds"), nullptr) << "the older form traces as the newer one";
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPICreateAIVoltageChan").empty()) << "the plain creation is the TEDS one's own";
  ASSERT_EQ(VyrCreateChannelAITeds140(&other, refnum("teds seven"), str(""), str("Dev2/ai0"), kUsageVoltage,
                                      kChannelTypeAI, 0, str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  auto created = qzvyxTesting::callsTo("MAPIAutoCreateTask");
  // Each of the two creations has to bring its own task into being, and the entries are in call
  // order: first the older form's, then that of reference 7. The ASSERT guards the indexing.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0]["location"], "offline://teds-zero") << "reference 0's";
  EXPECT_NE(created[1]["location"].find("seven"), std::string::npos) << created[1]["location"];
  // The settings belong to the process and not to this test, so they are removed again to keep
  // later tests from finding these stores.
  oxkrtTesting::removeConfigSetting(0, "QZ-Vyrex.OfflineStorage");
  oxkrtTesting::removeConfigSetting(other, "QZ-Vyrex.ApplicationStorageFile");
}

// --- A channel made from a data sheet ---

TEST_F(TedsChannels, AnAccelerometersDataSheetGivesTheSensitivityAndTheSamplesOfThePlainForm) {
  qzmhwcfTesting::tScopedTeds sheet(u"Dev2/ai0", accelerometer(100));
  ASSERT_TRUE(sheet.written());
  // Two tasks are made on the same physical channel, one from the sheet and one from explicit
  // arguments, so their samples can be compared.
  RefnumCookie teds = refnum("accel teds"), plain = refnum("accel plain");
  ASSERT_EQ(VyrCreateTEDSAIAccelChan(nullptr, teds, str("Dev2/ai0"), str("a"), kDefault, -5, 5, kAccelUnitsG,
                                     kInternal, 0.004, str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  // The plain form takes the sensitivity of 100 mV/g as arguments, the very value the sheet holds.
  // If the two differ, the samples differ by the same ratio.
  ASSERT_EQ(VyrCreateAIAccelChan(nullptr, plain, str("Dev2/ai0"), str("a"), kDefault, -5, 5, kAccelUnitsG, 100,
                                 kAccelMillivoltsPerG, kInternal, 0.004, str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  LStrHandle selector = str("a");
  double sensitivity = 0;
  ASSERT_EQ(getChannelF64AP(sessionOf(teds), &selector, nQZMSAI100::kAttributeAccelSensitivity, &sensitivity,
                            &errorOut),
            0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(sensitivity, 100);
  int32_t measurement = 0;
  ASSERT_EQ(getChannelI32AP(sessionOf(teds), &selector, nQZMSAI100::kAttributeAIMeasurementType, &measurement,
                            &errorOut),
            0);
  EXPECT_EQ(measurement, kUsageAccel);
  std::vector<std::vector<double>> samples;
  for (RefnumCookie task : {teds, plain}) {
    UHandle data = reals({});
    ASSERT_EQ(VyrRead1ChanNSamp1DF64(sessionOf(task), 8, 1.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    // The array starts with a 32-bit count. The doubles begin at offset 8 and not 4, since they
    // are aligned to eight bytes.
    ASSERT_EQ(*reinterpret_cast<int32_t*>(*data), 8);
    const double* values = reinterpret_cast<const double*>(*data + 8);
    samples.emplace_back(values, values + 8);
  }
  // The samples are compared exactly, without a tolerance, so both channels have to apply the same
  // scaling to the same input.
  EXPECT_EQ(samples[0], samples[1]);
}

TEST_F(TedsChannels, NoDataSheetAndOneOfAnotherKindAreRefusedNamingThePhysicalChannel) {
  nQZMHWCF100::tTedsRecord microphone;
  microphone.kind = nQZMHWCF100::kTedsMicrophone;
  microphone.sensitivity = 50;
  for (bool sheet : {false, true}) {
    SCOPED_TRACE(sheet);
    // The optional lets the two ways of construction share one variable. It is destroyed at the
    // end of each pass, so the channel is released before the second pass places its sheet.
    std::optional<qzmhwcfTesting::tScopedTeds> scoped;
    if (sheet) scoped.emplace(u"Dev2/ai0", microphone);
    else scoped.emplace(u"Dev2/ai0");
    RefnumCookie task = refnum(sheet ? "other kind" : "no sheet");
    // The call is the same in both passes, so the differing status comes from the channel alone:
    // nothing to find without a sheet, and a wrong sensor kind with the microphone's.
    EXPECT_EQ(VyrCreateTEDSAIAccelChan(nullptr, task, str("Dev2/ai0"), str(""), kDefault, -5, 5, kAccelUnitsG,
                                       kInternal, 0.004, str(""), namesOut, errorOut),
              sheet ? kErrorTedsSensorKind : kErrorTedsNotFound);
    EXPECT_NE(oxkrtTest::text(errorOut).find("Dev2/ai0"), std::string::npos) << oxkrtTest::text(errorOut);
  }
}

TEST_F(TedsChannels, ChannelsOfSeveralDataSheetsAreMadeAllOrNone) {
  // Dev2/ai4 carries an accelerometer in the embedded configuration.
  qzmhwcfTesting::tScopedTeds first(u"Dev2/ai3", accelerometer(10));
  RefnumCookie task = refnum("all or none");
  // The range Dev2/ai3:4 names two physical channels, ai3 and ai4, each with its own sheet and
  // sensitivity. The names come back in the same short form.
  ASSERT_EQ(VyrCreateTEDSAIAccelChan(nullptr, task, str("Dev2/ai3:4"), str(""), kDefault, -5, 5, kAccelUnitsG,
                                     kInternal, 0.004, str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(oxkrtTest::text(namesOut), "Dev2/ai3:4");
  // A range too wide for the second sensor (100 mV/g) refuses both.
  RefnumCookie refused = refnum("refused");
  // At 150 g the first sensor, with 10 mV/g, gives 1.5 V and the second, with 100 mV/g, gives 15
  // V. The fault is found on the later channel, which is what makes the check for a leftover first
  // channel meaningful.
  EXPECT_EQ(VyrCreateTEDSAIAccelChan(nullptr, refused, str("Dev2/ai3:4"), str(""), kDefault, -150, 150, kAccelUnitsG,
                                     kInternal, 0.004, str(""), namesOut, errorOut),
            kErrorRangeNotSupported);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev2/ai4"), std::string::npos) << oxkrtTest::text(errorOut);
  qzvyxTesting::tTaskSnapshot snapshot;
  // The snapshot has to succeed, so the task itself outlasts the refusal; only its list of
  // channels has to be empty.
  ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(refused), snapshot));
  EXPECT_TRUE(snapshot.channels.empty()) << "the first channel went again";
}

}  // namespace

namespace {

// --- The generic form over every sensor kind ---

// Each usage type of a sensor with a TEDS creation makes the channel of its
// kind from the data sheet on the physical channel: its measurement type is
// the usage and a value only the data sheet gives reads back.
TEST_F(TedsChannels, TheGenericFormMakesEveryKindOfSensorFromItsDataSheet) {
  const std::vector<tTedsRow> rows = tedsRows();
  // A sensor kind added to the framework without a row here fails at this point instead of going
  // untested.
  ASSERT_EQ(rows.size(), size_t(nQZMHWCF100::kTedsSensorKindCount)) << "one row per sensor kind";
  int n = 0;
  for (const tTedsRow& row : rows) {
    const tKindSheet& sheet = row.sheet;
    SCOPED_TRACE(std::string(sheet.physical) + ", usage " + std::to_string(sheet.usage));
    // The counter keeps the tasks apart, so no row adds its channel to a task that already has one
    // named sensor.
    makesTheKindFromItsSheet(sheet, refnum("generic kind " + std::to_string(n++)), [&](RefnumCookie task) {
      return VyrCreateChannelAITeds(task, str("sensor"), str(sheet.physical), sheet.usage, kChannelTypeAI, 0, str(""),
                                    namesOut, errorOut);
    });
  }
}

// Each of the 18 creations makes its channel from a data sheet of its kind
// as the generic form does.
TEST_F(TedsChannels, EveryKindMakesItsChannelFromADataSheetOfItsKind) {
  for (const tTedsRow& row : tedsRows()) {
    SCOPED_TRACE(row.traced);
    makesTheKindFromItsSheet(row.sheet, refnum(std::string("kind ") + row.traced), [&](RefnumCookie task) {
      // The name and the physical channel go in by the row's order, and the text is empty because
      // no custom scale is meant to take part.
      return row.call(task, str(row.sheet.physical), str("sensor"), str(""), namesOut, errorOut);
    });
  }
}

TEST_F(TedsChannels, TheGenericFormRefusesAUsageWithoutSensorsAndAScaleOnATemperature) {
  // The sheet is valid and stays for all three calls. Each refusal thus comes from the one
  // argument that does not fit it, not from a lack of data.
  qzmhwcfTesting::tScopedTeds scoped(
      u"Dev1/ai2", sheet(nQZMHWCF100::kTedsThermocouple, 0, 200, kDegC,
                         [](nQZMHWCF100::tTedsRecord& r) { r.thermocoupleType = kThermocoupleJ; }));
  EXPECT_EQ(VyrCreateChannelAITeds(refnum("generic charge"), str(""), str("Dev1/ai2"), kUsageCharge, kChannelTypeAI,
                                   0, str(""), namesOut, errorOut),
            kErrorValueNotSupported);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai2"), std::string::npos) << oxkrtTest::text(errorOut);
  // Usage and sheet agree here, so the scale name is the only reason left for the refusal. The
  // message has to contain that name.
  EXPECT_EQ(VyrCreateChannelAITeds(refnum("generic scaled"), str(""), str("Dev1/ai2"), kUsageThermocouple,
                                   kChannelTypeAI, 0, str(" myScale "), namesOut, errorOut),
            kErrorScaleNotFound);
  EXPECT_NE(oxkrtTest::text(errorOut).find("myScale"), std::string::npos) << oxkrtTest::text(errorOut);
  // A sheet of another kind names the channel, as for the TEDS creations.
  EXPECT_EQ(VyrCreateChannelAITeds(refnum("generic rtd"), str(""), str("Dev1/ai2"), kUsageRTD, kChannelTypeAI, 0,
                                   str(""), namesOut, errorOut),
            kErrorTedsSensorKind);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai2"), std::string::npos) << oxkrtTest::text(errorOut);
}

}  // namespace
