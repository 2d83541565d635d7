// The framework's channel creation: one function per kind of channel, each
// adding channels to a task and leaving the names of the channels it made
// in the caller's list (the task's channel-list cache), and the list
// helpers that turn such a list into one channel-list text.
//
// Every creation function does nothing when the status already holds an
// error and adds all of its channels or none. It checks what it is given as
// the hardware would: the task (kErrorInvalidTask; a running task
// kErrorTaskIsRunning), every physical channel (it exists, and suits the
// kind: kErrorPhysicalChannelKind), the range (minimum below maximum,
// kErrorInvalidRange; inside a range of the device, kErrorRangeNotSupported
// with the device's limits), the enumerations (kErrorValueNotSupported with
// the value and the values allowed), the custom scale (kErrorScaleNotFound)
// and the names (as many as channels, or one name for one channel,
// kErrorChannelNameCount; not already in the task, kErrorDuplicateChannel).
// Each refusal names the channel and the attribute it concerns.
#pragma once

#include <cstdint>
#include <vector>

#include <qzpal/tVector.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/enums.h>
#include <qzvyx/errorReporting.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/tTask.h>

namespace nQZVYXA100 {

// Units of voltage channels.
enum tVoltageUnits : int32_t {
  kVoltageUnitsVolts = 10348,
  kUnitsFromCustomScale = 10065,
};

// Units of current channels.
enum tCurrentUnits : int32_t {
  kCurrentUnitsAmps = 10342,
};

// Where the shunt resistor of a current channel sits.
enum tCurrentShuntResistorLocation : int32_t {
  kShuntInternal = 10200,  // on the device (none of the simulated devices has one)
  kShuntExternal = 10167,  // outside, of the value the caller gives
};

enum tTemperatureUnits : int32_t {
  kTemperatureDegC = 10143,
  kTemperatureDegF = 10144,
  kTemperatureKelvins = 10325,
  kTemperatureDegR = 10145,
};

enum tThermocoupleType : int32_t {
  kThermocoupleJ = 10072,
  kThermocoupleK = 10073,
  kThermocoupleN = 10077,
  kThermocoupleR = 10082,
  kThermocoupleS = 10085,
  kThermocoupleT = 10086,
  kThermocoupleB = 10047,
  kThermocoupleE = 10055,
};

// Where the cold-junction temperature of a thermocouple comes from.
enum tCJCSource : int32_t {
  kCJCBuiltIn = 10200,   // a sensor on the device (none of the simulated devices has one)
  kCJCConstant = 10116,  // the value the caller gives, in degrees Celsius
  kCJCChannel = 10113,   // a channel of the task or an analog input
};

enum tRTDType : int32_t {
  kRTDPt3750 = 12481,
  kRTDPt3851 = 10071,
  kRTDPt3911 = 12482,
  kRTDPt3916 = 10069,
  kRTDPt3920 = 10053,
  kRTDPt3928 = 12483,
  kRTDCustom = 10137,
};

// How many wires connect a resistive sensor.
enum tResistanceConfiguration : int32_t {
  kResistance2Wire = 2,
  kResistance3Wire = 3,
  kResistance4Wire = 4,
};

enum tExcitationSource : int32_t {
  kExcitationInternal = 10200,  // from the device (none of the simulated devices has one)
  kExcitationExternal = 10167,
  kExcitationNone = 10230,
};

enum tResistanceUnits : int32_t {
  kResistanceUnitsOhms = 10384,
};

enum tFrequencyUnits : int32_t {
  kFrequencyUnitsHertz = 10373,
};

// How the lines of a digital channel are grouped.
enum tLineGrouping : int32_t {
  kLineGroupingPerLine = 0,   // one channel for each line
  kLineGroupingForAll = 1,    // one channel for all lines
};

// The kinds of channel the generic creation makes.
enum tChannelType : int32_t {
  kChannelTypeAI = 10100,
  kChannelTypeAO = 10102,
  kChannelTypeDI = 10151,
  kChannelTypeDO = 10153,
  kChannelTypeCI = 10131,
  kChannelTypeCO = 10132,
  kChannelTypePower = 15985,
};

// What an analog channel measures or makes: the usage type of the generic
// creation, kept as the channel's measurement or output type.
enum tUsageType : int32_t {
  kUsageVoltage = 10322,
  kUsageCurrent = 10134,
  kUsageFuncGen = 14750,  // outputs only
  kUsageVoltageRMS = 16201,
  kUsageCurrentRMS = 16202,
  kUsageThermocouple = 16203,
  kUsageRTD = 16204,
  kUsageThermistorIex = 16205,
  kUsageThermistorVex = 16206,
  kUsageFrequencyVoltage = 16207,
  kUsageResistance = 16208,
  kUsageCharge = 16209,
  kUsageAccel4WireDCVoltage = 16210,
  kUsageAccelCharge = 16211,
  kUsageStrainGage = 16212,
  kUsageRosetteStrainGage = 16213,
  kUsageForceBridge = 16214,
  kUsagePressureBridge = 16215,
  kUsageTorqueBridge = 16216,
  kUsageVoltageWithExcit = 16217,
  kUsageBridge = 16218,
  kUsagePositionLVDT = 16219,
  kUsagePositionRVDT = 16220,
  kUsagePositionEddyCurrentProbe = 16221,
  kUsageAccel = 16222,
  kUsageVelocityIEPE = 16223,
  kUsageForceIEPE = 16224,
  kUsageSoundPressure = 16225,
  kUsageTemperatureBuiltInSensor = 16226,
};

enum tChargeUnits : int32_t {
  kChargeUnitsCoulombs = 16102,
  kChargeUnitsPicoCoulombs = 16103,
};

enum tStrainUnits : int32_t {
  kStrainUnitsStrain = 10299,
};

// How the gages of a strain bridge are wired.
enum tStrainGageBridgeType : int32_t {
  kStrainFullBridgeI = 10183,
  kStrainFullBridgeII = 10184,
  kStrainFullBridgeIII = 10185,
  kStrainHalfBridgeI = 10188,
  kStrainHalfBridgeII = 10189,
  kStrainQuarterBridgeI = 10271,
  kStrainQuarterBridgeII = 10272,
};

// How many arms of a bridge the sensor holds (the device completes the rest).
enum tBridgeConfiguration : int32_t {
  kBridgeFull = 10182,
  kBridgeHalf = 10187,
  kBridgeQuarter = 10192,
  kBridgeNone = 10200,  // no bridge: voltage channels with excitation
};

enum tBridgeUnits : int32_t {
  kBridgeUnitsMillivoltsPerVolt = 15896,
  kBridgeUnitsVoltsPerVolt = 15897,
};
// The electrical side of a bridge sensor's scaling.
enum tBridgeElectricalUnits : int32_t {
  kBridgeElectricalMillivoltsPerVolt = 15896,
  kBridgeElectricalVoltsPerVolt = 15897,
};

enum tForceUnits : int32_t {
  kForceUnitsNewtons = 15876,
  kForceUnitsPounds = 15877,
};
enum tPressureUnits : int32_t {
  kPressureUnitsPascals = 15880,
  kPressureUnitsPSI = 15881,
};
enum tTorqueUnits : int32_t {
  kTorqueUnitsNewtonMeters = 15884,
  kTorqueUnitsInchPounds = 15885,
};
// The physical side of a bridge sensor's scaling: any force, pressure or
// torque unit.
enum tBridgePhysicalUnits : int32_t {
  kBridgePhysicalNewtons = 15876,
  kBridgePhysicalPounds = 15877,
  kBridgePhysicalPascals = 15880,
  kBridgePhysicalPSI = 15881,
  kBridgePhysicalNewtonMeters = 15884,
  kBridgePhysicalInchPounds = 15885,
};

// How a bridge sensor's electrical value becomes a physical one.
enum tBridgeScaleType : int32_t {
  kBridgeScaleNone = 10447,
  kBridgeScaleTwoPointLinear = 10448,
  kBridgeScaleTable = 10449,
  kBridgeScalePolynomial = 10450,
};

enum tStrainGageRosetteType : int32_t {
  kRosetteRectangular = 15968,  // three gages at 0, 45 and 90 degrees
  kRosetteDelta = 15969,        // three gages at 0, 60 and 120 degrees
  kRosetteTee = 15970,          // two gages at 0 and 90 degrees
};

// What a rosette's calculated channel gives.
enum tStrainGageRosetteMeasurementType : int32_t {
  kRosettePrincipalStrain1 = 15971,
  kRosettePrincipalStrain2 = 15972,
  kRosettePrincipalStrainAngle = 15973,
  kRosetteCartesianStrainX = 15974,
  kRosetteCartesianStrainY = 15975,
  kRosetteCartesianShearStrainXY = 15976,
  kRosetteMaxShearStrain = 15977,
  kRosetteMaxShearStrainAngle = 15978,
};

enum tLengthUnits : int32_t {
  kLengthUnitsMeters = 10219,
  kLengthUnitsInches = 10379,
};
enum tAngleUnits : int32_t {
  kAngleUnitsDegrees = 10146,
  kAngleUnitsRadians = 10273,
};
enum tLVDTSensitivityUnits : int32_t {
  kLVDTMillivoltsPerVoltPerMillimeter = 12506,
  kLVDTMillivoltsPerVoltPerMilliInch = 12505,
};
enum tRVDTSensitivityUnits : int32_t {
  kRVDTMillivoltsPerVoltPerDegree = 12507,
  kRVDTMillivoltsPerVoltPerRadian = 12508,
};
// How many wires carry an AC excitation.
enum tACExcitWireMode : int32_t {
  kACExcit4Wire = 4,
  kACExcit5Wire = 5,
  kACExcit6Wire = 6,
};
enum tEddyCurrentProxProbeSensitivityUnits : int32_t {
  kEddyMillivoltsPerMillimeter = 14836,
  kEddyMillivoltsPerMil = 14837,
};

enum tAccelUnits : int32_t {
  kAccelUnitsG = 10186,
  kAccelUnitsMetersPerSecondSquared = 12470,
  kAccelUnitsInchesPerSecondSquared = 12471,
};
enum tAccelSensitivityUnits : int32_t {
  kAccelMillivoltsPerG = 12509,
  kAccelVoltsPerG = 12510,
};
enum tAccelChargeSensitivityUnits : int32_t {
  kAccelPicoCoulombsPerG = 16099,
  kAccelPicoCoulombsPerMetersPerSecondSquared = 16100,
};
enum tVelocityUnits : int32_t {
  kVelocityMetersPerSecond = 15959,
  kVelocityInchesPerSecond = 15960,
};
enum tVelocityIEPESensorSensitivityUnits : int32_t {
  kVelocityMillivoltsPerMillimeterPerSecond = 15961,
  kVelocityMillivoltsPerInchPerSecond = 15962,
};
enum tForceIEPESensorSensitivityUnits : int32_t {
  kForceIEPEMillivoltsPerNewton = 15891,
  kForceIEPEMillivoltsPerPound = 15892,
};
enum tSoundPressureUnits : int32_t {
  kSoundPressurePascals = 10081,
};

enum tFuncGenType : int32_t {
  kFuncGenSine = 14751,
  kFuncGenTriangle = 14752,
  kFuncGenSquare = 14753,
  kFuncGenSawtooth = 14754,
};

}  // namespace nQZVYXA100

namespace nQZMSAI100 {

using nQZPAL100::tVector;
using nQZVYXA100::tTerminalConfiguration;
using nQZVYXA100::tCurrentShuntResistorLocation;
using nQZVYXA100::tCurrentUnits;
using nQZVYXA100::tCJCSource;
using nQZVYXA100::tTemperatureUnits;
using nQZVYXA100::tThermocoupleType;
using nQZVYXA100::tExcitationSource;
using nQZVYXA100::tResistanceConfiguration;
using nQZVYXA100::tRTDType;
using nQZVYXA100::tResistanceUnits;
using nQZVYXA100::tFrequencyUnits;
using nQZVYXA100::tVoltageUnits;
using nQZVYXA100::tChannelType;
using nQZVYXA100::tUsageType;
using nQZVYXA100::tChargeUnits;
using nQZVYXA100::tStrainUnits;
using nQZVYXA100::tStrainGageBridgeType;
using nQZVYXA100::tBridgeConfiguration;
using nQZVYXA100::tBridgeUnits;
using nQZVYXA100::tBridgeElectricalUnits;
using nQZVYXA100::tForceUnits;
using nQZVYXA100::tPressureUnits;
using nQZVYXA100::tTorqueUnits;
using nQZVYXA100::tBridgePhysicalUnits;
using nQZVYXA100::tStrainGageRosetteType;
using nQZVYXA100::tStrainGageRosetteMeasurementType;
using nQZVYXA100::tLengthUnits;
using nQZVYXA100::tAngleUnits;
using nQZVYXA100::tLVDTSensitivityUnits;
using nQZVYXA100::tRVDTSensitivityUnits;
using nQZVYXA100::tACExcitWireMode;
using nQZVYXA100::tEddyCurrentProxProbeSensitivityUnits;
using nQZVYXA100::tAccelUnits;
using nQZVYXA100::tAccelSensitivityUnits;
using nQZVYXA100::tAccelChargeSensitivityUnits;
using nQZVYXA100::tVelocityUnits;
using nQZVYXA100::tVelocityIEPESensorSensitivityUnits;
using nQZVYXA100::tForceIEPESensorSensitivityUnits;
using nQZVYXA100::tSoundPressureUnits;
using nQZVYXA100::tFuncGenType;
using nQZVYXA100::tLineGrouping;

// Channel attribute identifiers: the attributes each channel holds (rows of
// codegen/attributeCatalogue.tsv), which the refusals name.
inline constexpr uint32_t kAttributePhysicalChannel = 0x18F5;
inline constexpr uint32_t kAttributeChannelName = 0x3E00;
inline constexpr uint32_t kAttributeAIMinimum = 0x17DE;
inline constexpr uint32_t kAttributeAIMaximum = 0x17DD;
inline constexpr uint32_t kAttributeAOMinimum = 0x1187;
inline constexpr uint32_t kAttributeAOMaximum = 0x1186;
inline constexpr uint32_t kAttributeAITerminalConfiguration = 0x1097;
inline constexpr uint32_t kAttributeAOTerminalConfiguration = 0x148E;
inline constexpr uint32_t kAttributeAIVoltageUnits = 0x1094;
inline constexpr uint32_t kAttributeAOVoltageUnits = 0x1184;
inline constexpr uint32_t kAttributeAIVoltageRMSUnits = 0x17E2;
inline constexpr uint32_t kAttributeAICurrentUnits = 0x0701;
inline constexpr uint32_t kAttributeAICurrentRMSUnits = 0x17E3;
inline constexpr uint32_t kAttributeShuntResistorLocation = 0x17F2;
inline constexpr uint32_t kAttributeAITemperatureUnits = 0x1033;
inline constexpr uint32_t kAttributeThermocoupleType = 0x1050;
inline constexpr uint32_t kAttributeCJCSource = 0x1035;
inline constexpr uint32_t kAttributeCJCValue = 0x1036;
inline constexpr uint32_t kAttributeCJCChannel = 0x1034;
inline constexpr uint32_t kAttributeRTDType = 0x1032;
inline constexpr uint32_t kAttributeResistanceConfiguration = 0x1881;
inline constexpr uint32_t kAttributeExcitationSource = 0x17F4;
inline constexpr uint32_t kAttributeExcitationValue = 0x17F5;
inline constexpr uint32_t kAttributeRTDR0 = 0x1030;
inline constexpr uint32_t kAttributeResistanceUnits = 0x0955;
inline constexpr uint32_t kAttributeThermistorA = 0x18C9;
inline constexpr uint32_t kAttributeThermistorB = 0x18CB;
inline constexpr uint32_t kAttributeThermistorC = 0x18CA;
inline constexpr uint32_t kAttributeThermistorR1 = 0x1061;
inline constexpr uint32_t kAttributeFrequencyUnits = 0x0806;
inline constexpr uint32_t kAttributeFrequencyLevel = 0x0801;
inline constexpr uint32_t kAttributeFrequencyHysteresis = 0x0802;
inline constexpr uint32_t kAttributeExternalShuntResistorValue = 0x17F3;
inline constexpr uint32_t kAttributeCustomScaleName = 0x17E0;
inline constexpr uint32_t kAttributeChannelType = 0x187F;
inline constexpr uint32_t kAttributeAIMeasurementType = 0x0695;
inline constexpr uint32_t kAttributeAOOutputType = 0x1108;
inline constexpr uint32_t kAttributeAOCurrentUnits = 0x1109;
inline constexpr uint32_t kAttributeAOCustomScaleName = 0x3E01;
inline constexpr uint32_t kAttributeFuncGenType = 0x2A18;
inline constexpr uint32_t kAttributeFuncGenFrequency = 0x3E02;
inline constexpr uint32_t kAttributeFuncGenAmplitude = 0x3E03;
inline constexpr uint32_t kAttributeFuncGenOffset = 0x3E04;
inline constexpr uint32_t kAttributeChargeUnits = 0x3112;
inline constexpr uint32_t kAttributeStrainUnits = 0x0981;
inline constexpr uint32_t kAttributeStrainGageConfiguration = 0x0982;
inline constexpr uint32_t kAttributeGageFactor = 0x3E06;
inline constexpr uint32_t kAttributePoissonRatio = 0x3E07;
inline constexpr uint32_t kAttributeBridgeNominalResistance = 0x3E09;
inline constexpr uint32_t kAttributeLeadWireResistance = 0x3E0A;
inline constexpr uint32_t kAttributeBridgeInitialVoltage = 0x3E0B;
inline constexpr uint32_t kAttributeBridgeConfiguration = 0x0087;
inline constexpr uint32_t kAttributeBridgeUnits = 0x2F92;
inline constexpr uint32_t kAttributeRosetteType = 0x2FFE;
inline constexpr uint32_t kAttributeRosetteGageOrientation = 0x3E0C;
inline constexpr uint32_t kAttributeRosetteMeasurementTypes = 0x3E0D;
inline constexpr uint32_t kAttributeForceUnits = 0x2F75;
inline constexpr uint32_t kAttributePressureUnits = 0x2F76;
inline constexpr uint32_t kAttributeTorqueUnits = 0x2F77;
inline constexpr uint32_t kAttributeBridgeScaleType = 0x3E0E;
inline constexpr uint32_t kAttributeBridgeElectricalUnits = 0x2F87;
inline constexpr uint32_t kAttributeBridgePhysicalUnits = 0x2F88;
inline constexpr uint32_t kAttributeTwoPointFirstElectrical = 0x3E0F;
inline constexpr uint32_t kAttributeTwoPointSecondElectrical = 0x3E10;
inline constexpr uint32_t kAttributeTwoPointFirstPhysical = 0x3E11;
inline constexpr uint32_t kAttributeTwoPointSecondPhysical = 0x3E12;
inline constexpr uint32_t kAttributeTableElectricalValues = 0x3E13;
inline constexpr uint32_t kAttributeTablePhysicalValues = 0x3E14;
inline constexpr uint32_t kAttributePolynomialForward = 0x3E15;
inline constexpr uint32_t kAttributePolynomialReverse = 0x3E16;
inline constexpr uint32_t kAttributeUseExcitationForScaling = 0x3E17;
inline constexpr uint32_t kAttributeExcitationFrequency = 0x3E1A;
inline constexpr uint32_t kAttributeACExcitWireMode = 0x18CD;
inline constexpr uint32_t kAttributeLVDTUnits = 0x0910;
inline constexpr uint32_t kAttributeLVDTSensitivityUnits = 0x219A;
inline constexpr uint32_t kAttributeLVDTSensitivity = 0x3E18;
inline constexpr uint32_t kAttributeRVDTUnits = 0x0877;
inline constexpr uint32_t kAttributeRVDTSensitivityUnits = 0x219B;
inline constexpr uint32_t kAttributeRVDTSensitivity = 0x3E19;
inline constexpr uint32_t kAttributeEddyUnits = 0x2AC0;
inline constexpr uint32_t kAttributeEddySensitivityUnits = 0x2ABF;
inline constexpr uint32_t kAttributeEddySensitivity = 0x3E1B;
inline constexpr uint32_t kAttributeAccelUnits = 0x0673;
inline constexpr uint32_t kAttributeAccelSensitivityUnits = 0x219C;
inline constexpr uint32_t kAttributeAccelChargeSensitivityUnits = 0x3114;
inline constexpr uint32_t kAttributeAccelSensitivity = 0x3E1C;
inline constexpr uint32_t kAttributeVelocityUnits = 0x2FF4;
inline constexpr uint32_t kAttributeVelocitySensitivityUnits = 0x2FF7;
inline constexpr uint32_t kAttributeVelocitySensitivity = 0x3E1D;
inline constexpr uint32_t kAttributeForceIEPESensitivityUnits = 0x2F81;
inline constexpr uint32_t kAttributeForceIEPESensitivity = 0x3E1E;
inline constexpr uint32_t kAttributeSoundPressureUnits = 0x1528;
inline constexpr uint32_t kAttributeMicrophoneSensitivity = 0x3E1F;
inline constexpr uint32_t kAttributeMaxSoundPressureLevel = 0x3E20;

// A task's cache of channel lists. Creation fills the list for
// initialization with the names of the channels it made; the caller then
// keeps their channel-list text. Used only under the task's lock.
class QZVYXFU_API tChannelListCache {
 public:
  // The list for the next creation, emptied, and without the failed
  // allocation of an earlier creation: that one was reported by its own
  // creation and must not refuse the names of the later ones.
  tVector<tWideString>& getChannelListForInitialization() {
    _initialization.clear();
    _initialization.clearAllocationFailed();
    return _initialization;
  }
  // Keeps the channel-list text of the last creation's channels. kErrorOutOfMemory.
  void initializeChannelString(const tWideString& text, tStatus2& status);
  const tWideString& getChannelString() const { return _text; }

 private:
  tVector<tWideString> _initialization;
  tWideString _text;
};

// The task's cache (a valid task, under its lock).
QZVYXFU_API tChannelListCache& getChannelListCache(tTask* task);

// Joins the names into one channel-list text, ", " between its elements,
// with runs of names that differ only in a last number going up by one
// written as a range ("Dev1/ai0:3"). kErrorOutOfMemory; kErrorOutOfMemory as well for a list
// whose own allocation failed.
QZVYXFU_API void cpListToStringW(const tVector<tWideString>& names, tWideString& text, tStatus2& status);

// --- Creation ---

QZVYXFU_API void MAPICreateAIVoltageChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                         double minimum, double maximum, tVoltageUnits units,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status);
// The RMS value of a voltage.
QZVYXFU_API void MAPICreateAIVoltageRMSChan(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                            double minimum, double maximum, tVoltageUnits units,
                                            const tWideString& customScaleName, tVector<tWideString>& channelList,
                                            tStatus2& status);
// A current measured as the voltage across a shunt resistor: the range
// times the resistance must lie inside a voltage range of the device.
QZVYXFU_API void MAPICreateAICurrentChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                         double minimum, double maximum, tCurrentUnits units,
                                         tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status);
QZVYXFU_API void MAPICreateAICurrentRMSChan(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                            double minimum, double maximum, tCurrentUnits units,
                                            tCurrentShuntResistorLocation shuntLocation, double externalShuntValue,
                                            const tWideString& customScaleName, tVector<tWideString>& channelList,
                                            tStatus2& status);
// A thermocouple: the range inside the type's (in the units given), the
// cold junction a constant (degrees Celsius) or a channel.
QZVYXFU_API void MAPICreateAIThrmcplChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, double minimum, double maximum,
                                         tTemperatureUnits units, tThermocoupleType type, tCJCSource cjcSource,
                                         double cjcValue, const tWideString& cjcChannel,
                                         tVector<tWideString>& channelList, tStatus2& status);
// A resistance temperature detector between -200 and 850 degrees Celsius,
// excited by a current: an external one, or one its device gives
// (AI.ExcitationCurrents).
QZVYXFU_API void MAPICreateAIRTDChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                     double minimum, double maximum, tTemperatureUnits units, tRTDType rtdType,
                                     tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                     double excitationValue, double r0, tVector<tWideString>& channelList,
                                     tStatus2& status);
// A resistance measured with an excitation current (external, or one the
// device gives): the range times the current must lie inside a voltage
// range of the device.
QZVYXFU_API void MAPICreateAIResistanceChan(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, double minimum, double maximum,
                                            tResistanceUnits units, tResistanceConfiguration resistanceConfig,
                                            tExcitationSource excitationSource, double excitationValue,
                                            const tWideString& customScaleName, tVector<tWideString>& channelList,
                                            tStatus2& status);
// A thermistor excited by a current (as an RTD), with the coefficients of its
// Steinhart-Hart equation; between -80 and 150 degrees Celsius.
QZVYXFU_API void MAPICreateAIThrmstrChanIex(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, double minimum, double maximum,
                                            tTemperatureUnits units, tResistanceConfiguration resistanceConfig,
                                            tExcitationSource excitationSource, double excitationValue, double a,
                                            double b, double c, tVector<tWideString>& channelList, tStatus2& status);
// The same excited by a voltage (external, or one the device gives)
// through the resistor r1.
QZVYXFU_API void MAPICreateAIThrmstrChanVex(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, double minimum, double maximum,
                                            tTemperatureUnits units, tResistanceConfiguration resistanceConfig,
                                            tExcitationSource excitationSource, double excitationValue, double a,
                                            double b, double c, double r1, tVector<tWideString>& channelList,
                                            tStatus2& status);
// The frequency of a voltage crossing `level` (with `hysteresis`), up to
// half the analog input's highest rate.
QZVYXFU_API void MAPICreateAIFreqVoltageChan(tTask* task, const tWideString& physicalChannel,
                                             const tWideString& channelName, double minimum, double maximum,
                                             tFrequencyUnits units, double level, double hysteresis,
                                             const tWideString& customScaleName, tVector<tWideString>& channelList,
                                             tStatus2& status);
QZVYXFU_API void MAPICreateAOVoltageChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                         double minimum, double maximum, tVoltageUnits units,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status);
// Digital channels on lines or ports (a port stands for its lines): one
// channel per line, or one channel over all the lines given.
QZVYXFU_API void MAPICreateDILineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateDIPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateDOLineChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateDOPortChan(tTask* task, const tWideString& lines, const tWideString& channelName,
                                      tVector<tWideString>& channelList, tStatus2& status);

// --- Sensors that need more of a device than a voltage input ---
//
// The physical channels must belong to a device that can measure the kind
// (the hardware configuration's AI.Measurements: bridges, IEPE sensors, AC
// excitation, charge, a built-in temperature sensor): kErrorPhysicalChannelKind
// otherwise. An internal excitation must be one the device gives
// (AI.ExcitationVoltages, AI.ExcitationCurrents), an external one positive;
// a bridge that is not full must be one the device completes. The range,
// turned into what the sensor gives at the input, must lie inside a range
// of the device (kErrorRangeNotSupported naming the limit in the channel's
// units). Sensitivities, gage factors and resistances must be positive.

// An accelerometer read as a DC voltage, excited by a voltage.
QZVYXFU_API void MAPICreateAIAccel4WireDCVoltageChan(
    tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
    tTerminalConfiguration terminalConfig, double minimum, double maximum, tAccelUnits units, double sensitivity,
    tAccelSensitivityUnits sensitivityUnits, tExcitationSource excitationSource, double excitationValue,
    uint32_t useExcitationForScaling, const tWideString& customScaleName, tVector<tWideString>& channelList,
    tStatus2& status);
// An accelerometer that gives a charge, and a charge itself.
QZVYXFU_API void MAPICreateAIAccelChargeChan(tTask* task, const tWideString& physicalChannel,
                                             const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                             double minimum, double maximum, tAccelUnits units, double sensitivity,
                                             tAccelChargeSensitivityUnits sensitivityUnits,
                                             const tWideString& customScaleName, tVector<tWideString>& channelList,
                                             tStatus2& status);
QZVYXFU_API void MAPICreateAIChargeChan(tTask* task, const tWideString& physicalChannel,
                                        const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                        double minimum, double maximum, tChargeUnits units,
                                        const tWideString& customScaleName, tVector<tWideString>& channelList,
                                        tStatus2& status);

// A strain gage in a bridge: the strain times the gage factor over 4, 2 or
// 1 (quarter, half, full bridge) times the excitation is the voltage.
QZVYXFU_API void MAPICreateAIStrainGageChan(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, double minimum, double maximum,
                                            tStrainUnits units, tStrainGageBridgeType strainConfig,
                                            double leadWireResistance, double initialBridgeVoltage,
                                            tExcitationSource excitationSource, double excitationValue,
                                            double gageFactor, double nominalGageResistance, double poissonRatio,
                                            const tWideString& customScaleName, tVector<tWideString>& channelList,
                                            tStatus2& status);
// A rosette of strain gages on each physical channel given: its gages
// (two for a tee, three otherwise) become strain channels named after the
// rosette's channel name (or its physical channel) with "_a", "_b", "_c",
// listed in `rawChannelList`; each measurement type becomes a channel
// calculated from them, named with the measurement's localized text from
// `callback` (kinds 1 to 8, the types in their order), listed in
// `calculatedChannelList`. An error of the callback refuses the creation.
QZVYXFU_API void MAPICreateAIRosetteStrainGageChan(
    tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum, double maximum,
    tStrainGageRosetteType rosetteType, double gageOrientation,
    const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes, tStrainGageBridgeType strainConfig,
    double leadWireResistance, tExcitationSource excitationSource, double excitationValue, double gageFactor,
    double nominalGageResistance, double poissonRatio, iLocalizedStringResourceCallback& callback,
    tVector<tWideString>& rawChannelList, tVector<tWideString>& calculatedChannelList, tStatus2& status);

// Force, pressure and torque bridges: the physical range is turned into the
// bridge's electrical value by the scaling given (a line through two
// points; a table of electrical and physical values of one length, at
// least 2, the physical values strictly monotonic; forward and reverse
// polynomials, neither empty), then into volts by the excitation.
#define QZVYX_BRIDGE_SENSOR_CREATORS(X) \
  X(Force, tForceUnits)                 \
  X(Pressure, tPressureUnits)           \
  X(Torque, tTorqueUnits)
#define QZVYX_DECLARE_BRIDGE_SENSOR(Quantity, Units)                                                                  \
  QZVYXFU_API void MAPICreateAI##Quantity##BridgeTwoPointLinChan(                                                     \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, double firstElectricalValue,                          \
      double secondElectricalValue, tBridgeElectricalUnits electricalUnits, double firstPhysicalValue,              \
      double secondPhysicalValue, tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName,           \
      tVector<tWideString>& channelList, tStatus2& status);                                                         \
  QZVYXFU_API void MAPICreateAI##Quantity##BridgeTableChan(                                                           \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, const std::vector<double>& electricalValues,          \
      tBridgeElectricalUnits electricalUnits, const std::vector<double>& physicalValues,                            \
      tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName, tVector<tWideString>& channelList,    \
      tStatus2& status);                                                                                            \
  QZVYXFU_API void MAPICreateAI##Quantity##BridgePolynomialChan(                                                      \
      tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,              \
      double maximum, Units units, tBridgeConfiguration bridgeConfig, tExcitationSource excitationSource,           \
      double excitationValue, double nominalBridgeResistance, const std::vector<double>& forwardCoefficients,       \
      const std::vector<double>& reverseCoefficients, tBridgeElectricalUnits electricalUnits,                       \
      tBridgePhysicalUnits physicalUnits, const tWideString& customScaleName, tVector<tWideString>& channelList,    \
      tStatus2& status);
QZVYX_BRIDGE_SENSOR_CREATORS(QZVYX_DECLARE_BRIDGE_SENSOR)
#undef QZVYX_DECLARE_BRIDGE_SENSOR

// A voltage measured with an excitation (a bridge of its own, or none).
QZVYXFU_API void MAPICreateAIVoltageChanWithExcit(tTask* task, const tWideString& physicalChannel,
                                                  const tWideString& channelName,
                                                  tTerminalConfiguration terminalConfig, double minimum,
                                                  double maximum, tVoltageUnits units,
                                                  tBridgeConfiguration bridgeConfig,
                                                  tExcitationSource excitationSource, double excitationValue,
                                                  uint32_t useExcitationForScaling, const tWideString& customScaleName,
                                                  tVector<tWideString>& channelList, tStatus2& status);
// A bridge read in bridge units (mV/V or V/V).
QZVYXFU_API void MAPICreateAIBridgeChan(tTask* task, const tWideString& physicalChannel,
                                        const tWideString& channelName, double minimum, double maximum,
                                        tBridgeUnits units, tBridgeConfiguration bridgeConfig,
                                        tExcitationSource excitationSource, double excitationValue,
                                        double nominalBridgeResistance, const tWideString& customScaleName,
                                        tVector<tWideString>& channelList, tStatus2& status);

// The device's own temperature sensor (a device that has one).
QZVYXFU_API void MAPICreateAITempBuiltInSensorChan(tTask* task, const tWideString& physicalChannel,
                                                   const tWideString& channelName, tTemperatureUnits units,
                                                   tVector<tWideString>& channelList, tStatus2& status);
// Differential transformers, AC excited (a device with AC excitation).
QZVYXFU_API void MAPICreateAIPosLVDTChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, double minimum, double maximum,
                                         tLengthUnits units, double sensitivity, tLVDTSensitivityUnits sensitivityUnits,
                                         tExcitationSource excitationSource, double excitationValue,
                                         double excitationFrequency, tACExcitWireMode wireMode,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status);
QZVYXFU_API void MAPICreateAIPosRVDTChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, double minimum, double maximum,
                                         tAngleUnits units, double sensitivity, tRVDTSensitivityUnits sensitivityUnits,
                                         tExcitationSource excitationSource, double excitationValue,
                                         double excitationFrequency, tACExcitWireMode wireMode,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status);
// An eddy-current proximity probe: a voltage of its sensitivity per length.
QZVYXFU_API void MAPICreateAIPosEddyCurrProxProbeChan(tTask* task, const tWideString& physicalChannel,
                                                      const tWideString& channelName, double minimum, double maximum,
                                                      tLengthUnits units, double sensitivity,
                                                      tEddyCurrentProxProbeSensitivityUnits sensitivityUnits,
                                                      const tWideString& customScaleName,
                                                      tVector<tWideString>& channelList, tStatus2& status);
// IEPE sensors (a device with IEPE inputs), excited by a current.
QZVYXFU_API void MAPICreateAIAccelChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                       tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                       tAccelUnits units, double sensitivity, tAccelSensitivityUnits sensitivityUnits,
                                       tExcitationSource excitationSource, double excitationValue,
                                       const tWideString& customScaleName, tVector<tWideString>& channelList,
                                       tStatus2& status);
QZVYXFU_API void MAPICreateAIVelocityIEPEChan(tTask* task, const tWideString& physicalChannel,
                                              const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                              double minimum, double maximum, tVelocityUnits units, double sensitivity,
                                              tVelocityIEPESensorSensitivityUnits sensitivityUnits,
                                              tExcitationSource excitationSource, double excitationValue,
                                              const tWideString& customScaleName, tVector<tWideString>& channelList,
                                              tStatus2& status);
QZVYXFU_API void MAPICreateAIForceIEPEChan(tTask* task, const tWideString& physicalChannel,
                                           const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                           double minimum, double maximum, tForceUnits units, double sensitivity,
                                           tForceIEPESensorSensitivityUnits sensitivityUnits,
                                           tExcitationSource excitationSource, double excitationValue,
                                           const tWideString& customScaleName, tVector<tWideString>& channelList,
                                           tStatus2& status);
// A microphone up to its largest sound pressure level (dB re 20 uPa); the
// range is plus and minus that pressure.
QZVYXFU_API void MAPICreateAIMicrophoneChan(tTask* task, const tWideString& physicalChannel,
                                            const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                            tSoundPressureUnits units, double sensitivity,
                                            double maxSoundPressureLevel, tExcitationSource excitationSource,
                                            double excitationValue, const tWideString& customScaleName,
                                            tVector<tWideString>& channelList, tStatus2& status);

// Current outputs (a device with AO.CurrentRanges) and function generation
// (AO.FuncGenMaxFrequency): a frequency up to the device's, an amplitude
// and offset that keep the signal inside its voltage ranges.
QZVYXFU_API void MAPICreateAOCurrentChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, double minimum, double maximum,
                                         tCurrentUnits units, const tWideString& customScaleName,
                                         tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateAOFuncGenChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, tFuncGenType type, double frequency,
                                         double amplitude, double offset, tVector<tWideString>& channelList,
                                         tStatus2& status);

// Any kind by its channel type and usage type: the usage types of analog
// inputs and outputs that need no more than a physical channel (voltage,
// current, the built-in temperature sensor) with the device's defaults,
// digital channels by line grouping (they take no custom scale:
// kErrorScaleNotFound for one named). Another pair gives
// kErrorValueNotSupported naming the channel type (0x187F) or the usage
// type's attribute.
QZVYXFU_API void MAPICreateChannel(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                                   int32_t usageType, tChannelType channelType, tLineGrouping lineGrouping,
                                   const tWideString& customScaleName, tVector<tWideString>& channelList,
                                   tStatus2& status);

}  // namespace nQZMSAI100
